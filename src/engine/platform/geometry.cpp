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
