#include "engine/platform/geometry.h"

#include <algorithm>
#include <cmath>

namespace engine::gfx {

float signedArea2(std::span<const Vec2> points) {
    float sum = 0;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) sum += cross(points[i], points[(i + 1) % n]);
    return sum;
}

bool isConvex(std::span<const Vec2> points) {
    const std::size_t n = points.size();
    if (n < 3) return false;
    int sign = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 a = points[i], b = points[(i + 1) % n], c = points[(i + 2) % n];
        float turn = cross(b - a, c - b);
        if (turn == 0) continue;
        int s = turn > 0 ? 1 : -1;
        if (sign == 0)
            sign = s;
        else if (s != sign)
            return false;
    }
    // A star drawn with consistent turns still winds twice: total turning must be one revolution.
    float total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 a = points[i], b = points[(i + 1) % n], c = points[(i + 2) % n];
        Vec2 d1 = b - a, d2 = c - b;
        if (d1 == Vec2{} || d2 == Vec2{}) continue;
        total += std::atan2(cross(d1, d2), dot(d1, d2));
    }
    return sign != 0 && std::fabs(std::fabs(total) - 2 * kPi) < 0.1f;
}

namespace {

// True if p lies inside or on triangle abc, which winds counter-clockwise (area > 0).
bool inTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return cross(b - a, p - a) >= 0 && cross(c - b, p - b) >= 0 && cross(a - c, p - c) >= 0;
}

void earClip(std::span<const Vec2> points, std::vector<int>& indices, int base) {
    // Work on a counter-clockwise (positive area) ring.
    std::vector<int> ring(points.size());
    for (std::size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<int>(i);
    if (signedArea2(points) < 0) std::reverse(ring.begin(), ring.end());

    std::size_t guard = ring.size() * ring.size();
    std::size_t i = 0;
    while (ring.size() > 3 && guard-- > 0) {
        const std::size_t n = ring.size();
        int ia = ring[(i + n - 1) % n], ib = ring[i % n], ic = ring[(i + 1) % n];
        Vec2 a = points[ia], b = points[ib], c = points[ic];
        float turn = cross(b - a, c - b);
        bool ear = false;
        if (turn > 0) {
            ear = true;
            for (int j : ring) {
                if (j == ia || j == ib || j == ic) continue;
                Vec2 p = points[j];
                if (p == a || p == b || p == c) continue;
                if (inTriangle(p, a, b, c)) {
                    ear = false;
                    break;
                }
            }
        } else if (turn == 0) {
            // A collinear middle point adds no area: drop it without a triangle.
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i % n));
            continue;
        }
        if (ear) {
            indices.insert(indices.end(), {base + ia, base + ib, base + ic});
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i % n));
            i = (i + n - 2) % (n - 1);
        } else {
            i = (i + 1) % n;
        }
    }
    if (ring.size() == 3) {
        Vec2 a = points[ring[0]], b = points[ring[1]], c = points[ring[2]];
        if (cross(b - a, c - b) != 0)
            indices.insert(indices.end(), {base + ring[0], base + ring[1], base + ring[2]});
    }
}

}  // namespace

void triangulate(std::span<const Vec2> points, std::vector<int>& indices, int base) {
    const int n = static_cast<int>(points.size());
    if (n < 3 || signedArea2(points) == 0) return;
    if (isConvex(points)) {
        for (int i = 1; i + 1 < n; ++i)
            indices.insert(indices.end(), {base, base + i, base + i + 1});
        return;
    }
    earClip(points, indices, base);
}

void PolygonScanner::scan(std::span<const Vec2> points, int width, int height,
                          std::vector<Span>& out) {
    const std::size_t n = points.size();
    if (n < 3 || width <= 0 || height <= 0) return;
    auto& edges = edges_;
    auto& active = active_;
    auto& xs = xs_;
    edges.clear();
    active.clear();
    float minY = points[0].y, maxY = points[0].y;
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 a = points[i], b = points[(i + 1) % n];
        if (!std::isfinite(a.x) || !std::isfinite(a.y)) return;
        minY = std::min(minY, a.y);
        maxY = std::max(maxY, a.y);
        if (a.y == b.y) continue;  // horizontal edges cross no row centre
        if (a.y > b.y) std::swap(a, b);
        edges.push_back({a.y, b.y, a.x, (b.x - a.x) / (b.y - a.y)});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.y0 < r.y0; });
    // Rows whose centre y + 0.5 lies in [minY, maxY).
    int row0 = std::max(0, static_cast<int>(std::ceil(minY - 0.5f)));
    int row1 = std::min(height, static_cast<int>(std::ceil(maxY - 0.5f)));
    std::size_t next = 0;
    for (int y = row0; y < row1; ++y) {
        float yc = static_cast<float>(y) + 0.5f;
        while (next < edges.size() && edges[next].y0 <= yc) active.push_back(&edges[next++]);
        std::erase_if(active, [yc](const Edge* e) { return e->y1 <= yc; });
        xs.clear();
        for (const Edge* e : active)
            if (e->y0 <= yc) xs.push_back(e->x0 + (yc - e->y0) * e->slope);
        std::sort(xs.begin(), xs.end());
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
            // Pixel x is covered when its centre x + 0.5 lies in [left, right).
            int x0 = std::max(0, static_cast<int>(std::ceil(xs[k] - 0.5f)));
            int x1 = std::min(width, static_cast<int>(std::ceil(xs[k + 1] - 0.5f)));
            if (x1 > x0) out.push_back({y, x0, x1});
        }
    }
}

int circleSegments(float radiusPx) {
    constexpr float kTolerancePx = 1.0f / 3.0f;
    if (!(radiusPx > kTolerancePx)) return 8;
    float step = 2 * std::acos(1 - kTolerancePx / radiusPx);
    int n = static_cast<int>(std::ceil(2 * kPi / step));
    return std::clamp(n, 8, 256);
}

std::vector<Vec2> unitCircle(int segments) {
    std::vector<Vec2> out(static_cast<std::size_t>(std::max(segments, 3)));
    for (std::size_t i = 0; i < out.size(); ++i) {
        float t = 2 * kPi * static_cast<float>(i) / static_cast<float>(out.size());
        out[i] = {std::cos(t), std::sin(t)};
    }
    return out;
}

}  // namespace engine::gfx
