#include "engine/platform/feather.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/geometry.h"

namespace engine::gfx {

namespace {

// The outline without repeated neighbours (first and last included), whose
// zero-length edges have no direction to offset along.
void distinct(std::span<const Vec2> outline, std::vector<Vec2>& out) {
    out.clear();
    for (Vec2 p : outline)
        if (out.empty() || !(p == out.back())) out.push_back(p);
    while (out.size() > 1 && out.front() == out.back()) out.pop_back();
}

void pushQuad(std::vector<Vertex>& out, Vec2 a, Vec2 b, Vec2 bOut, Vec2 aOut, Color in,
              Color clear) {
    out.insert(out.end(), {{a, in}, {b, in}, {bOut, clear}, {a, in}, {bOut, clear}, {aOut, clear}});
}

}  // namespace

void appendFeather(std::span<const Vec2> outline, Color c, std::vector<Vertex>& out, float width) {
    std::vector<Vec2> ring, offset;
    distinct(outline, ring);
    const std::size_t n = ring.size();
    if (n < 3 || !(width > 0)) return;
    const float area = signedArea2(ring);
    if (area == 0) return;
    // Outward normal of edge d: (d.y, -d.x) for a positive signed area.
    const float side = area > 0 ? 1.f : -1.f;
    auto normal = [&](Vec2 d) {
        float len = d.length();
        return Vec2{d.y, -d.x} * (side / len);
    };
    offset.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 n0 = normal(ring[i] - ring[(i + n - 1) % n]);
        Vec2 n1 = normal(ring[(i + 1) % n] - ring[i]);
        Vec2 m = n0 + n1;
        float len = m.length();
        // A point where the outline turns back on itself: along the next edge's normal.
        if (!(len > 1e-4f)) m = n1, len = 1;
        m = m * (1 / len);
        // The mitre keeps the band `width` wide along both edges, up to twice that.
        float k = std::max(dot(m, n1), 0.5f);
        offset[i] = ring[i] + m * (width / k);
    }
    const Color clear = c.withAlpha(0);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t j = (i + 1) % n;
        pushQuad(out, ring[i], ring[j], offset[j], offset[i], c, clear);
    }
}

void appendSmoothPolygon(std::span<const Vec2> outline, Color c, std::vector<Vertex>& out,
                         std::vector<int>& indices, float width) {
    indices.clear();
    triangulate(outline, indices);
    for (int i : indices) out.push_back({outline[static_cast<std::size_t>(i)], c});
    if (!indices.empty()) appendFeather(outline, c, out, width);
}

void appendFeatherAlong(std::span<const Vec2> line, Color c, std::vector<Vertex>& out, bool below,
                        float width) {
    if (line.size() < 2 || !(width > 0)) return;
    const Vec2 shift{0, below ? width : -width};
    const Color clear = c.withAlpha(0);
    // Straight runs of the line go in one quad: llvmpipe pays for every
    // triangle, and a chord within a quarter pixel of the points it skips
    // leaves the band where the line's own edge is.
    constexpr float kStray = 0.25f;   // logical pixels
    constexpr std::size_t kRun = 32;  // points a quad may span at most
    auto straight = [&](std::size_t i, std::size_t j) {
        const Vec2 a = line[i], d = line[j] - a;
        const float len = d.length();
        if (!(len > 0)) return false;
        for (std::size_t k = i + 1; k < j; ++k)
            if (std::fabs(cross(d, line[k] - a)) > kStray * len) return false;
        return true;
    };
    std::size_t i = 0;
    while (i + 1 < line.size()) {
        std::size_t j = i + 1;
        while (j + 1 < line.size() && j + 1 - i <= kRun && straight(i, j + 1)) ++j;
        Vec2 a = line[i], b = line[j];
        pushQuad(out, a, b, b + shift, a + shift, c, clear);
        i = j;
    }
}

}  // namespace engine::gfx
