/*
 * Turns outlines into triangle indices, rows of pixels and a per-column record of what is hidden.
 * The sign of signedArea2 gives the winding, and isConvex decides whether triangulate can fan the
 * outline or must clip ears. Rounded rectangles skip that choice, since their triangles follow
 * from the fixed order in which the outline is built. PolygonScanner and CoverMap keep state
 * between calls: the scanner only reuses its buffers, while the map builds up cover until reset,
 * so the order of its add calls affects the result.
 */
#include "engine/platform/geometry.h"

#include <algorithm>
#include <cmath>

namespace engine::gfx {

// Sums the cross product of each point with the next, wrapping at the end. The unit square (0,0),
// (1,0), (1,1), (0,1) gives 0 + 1 + 1 + 0 = 2, and the reverse order gives -2. An empty span gives
// 0.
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
    // A sign of 0 means no corner turned at all, as when all points lie on one line. The 0.1
    // radian margin absorbs rounding summed over many corners; a five-pointed star totals 4 pi and
    // is far outside it.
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
    // Only the index ring is reversed, so the indices written out still refer to the caller's
    // point order.
    if (signedArea2(points) < 0) std::reverse(ring.begin(), ring.end());

    // Bounds the search at n * n steps, 36 for six points, so an outline that crosses itself and
    // runs out of ears cannot loop for ever.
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
                // A repeated point at the same place as a corner would count as inside, because
                // inTriangle includes the border, and would block a valid ear.
                if (p == a || p == b || p == c) continue;
                if (inTriangle(p, a, b, c)) {
                    ear = false;
                    break;
                }
            }
        } else if (turn == 0) {
            // A collinear middle point adds no area: drop it without a triangle.
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i % n));
            // The index i now names the point after the dropped one and may equal the new ring
            // size, which is why it is taken modulo n above.
            continue;
        }
        if (ear) {
            indices.insert(indices.end(), {base + ia, base + ib, base + ic});
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i % n));
            // Goes back to the point before the clipped one, whose angle has just changed. With n
            // = 6 and i = 3 this gives 7 % 5 = 2; with i = 0 it gives 4, the last of the five
            // left.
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

namespace {
constexpr int kAnchors = 8;  // corners of the inner polygon of a large convex outline
}  // namespace

void triangulate(std::span<const Vec2> points, std::vector<int>& indices, int base) {
    const int n = static_cast<int>(points.size());
    if (n < 3 || signedArea2(points) == 0) return;
    if (isConvex(points)) {
        if (n <= kAnchors) {
            for (int i = 1; i + 1 < n; ++i)
                indices.insert(indices.end(), {base, base + i, base + i + 1});
            return;
        }
        // A fan from one corner makes long slivers, each crossing many of a
        // software rasteriser's tiles. Instead: a few large triangles between
        // evenly spaced anchors, and short fans over the arcs between them.
        // The outline, and so the pixels covered, stay the same.
        int anchor[kAnchors + 1];
        // With more than eight points the anchors are all distinct. For n = 12 they are 0, 1, 3,
        // 4, 6, 7, 9, 10 and 12.
        for (int k = 0; k <= kAnchors; ++k) anchor[k] = k * n / kAnchors;
        for (int k = 1; k + 1 < kAnchors; ++k)
            indices.insert(indices.end(), {base, base + anchor[k], base + anchor[k + 1]});
        // An arc of m edges adds m - 1 triangles, so one between neighbouring points adds none.
        // For n = 12 that is 4, which with the 6 inner triangles makes the usual n - 2 = 10.
        for (int k = 0; k < kAnchors; ++k) {
            int a = anchor[k], end = anchor[k + 1];  // end == n is vertex 0 again
            for (int i = a + 1; i < end; ++i)
                indices.insert(indices.end(), {base + a, base + i, base + (i + 1) % n});
        }
        return;
    }
    earClip(points, indices, base);
}

namespace {
constexpr int kCornerSteps = 5;  // segments of a rounded corner
}  // namespace

void roundedRectOutline(Rect r, float radius, std::vector<Vec2>& pts) {
    pts.clear();
    radius = std::clamp(radius, 0.f, std::min(r.w, r.h) * 0.5f);
    if (radius < 1) {
        pts = {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
        return;
    }
    const Vec2 centers[4] = {{r.x + r.w - radius, r.y + radius},
                             {r.x + r.w - radius, r.y + r.h - radius},
                             {r.x + radius, r.y + r.h - radius},
                             {r.x + radius, r.y + radius}};
    for (int corner = 0; corner < 4; ++corner) {
        // The corners start at -90, 0, 90 and 180 degrees, which runs clockwise with y down. This
        // must match the order of centers: top right, bottom right, bottom left, top left.
        float a0 = -kPi / 2 + static_cast<float>(corner) * kPi / 2;
        for (int i = 0; i <= kCornerSteps; ++i) {
            float a = a0 + (kPi / 2) * static_cast<float>(i) / kCornerSteps;
            pts.push_back({centers[corner].x + radius * std::cos(a),
                           centers[corner].y + radius * std::sin(a)});
        }
    }
}

void roundedRectTriangles(Rect r, float radius, std::vector<Vec2>& points,
                          std::vector<int>& indices) {
    indices.clear();
    roundedRectOutline(r, radius, points);
    const int n = static_cast<int>(points.size());
    // Four points mean the outline fell back to plain corners; a rounded one has 4 * 6 = 24.
    if (n == 4) {
        indices = {0, 1, 2, 0, 2, 3};
        return;
    }
    // The same clamp as in roundedRectOutline, so that the centres added here are the ones its
    // arcs were drawn around. They take indices 24 to 27, in the same corner order.
    radius = std::clamp(radius, 0.f, std::min(r.w, r.h) * 0.5f);
    points.insert(points.end(), {{r.x + r.w - radius, r.y + radius},
                                 {r.x + r.w - radius, r.y + r.h - radius},
                                 {r.x + radius, r.y + r.h - radius},
                                 {r.x + radius, r.y + radius}});
    constexpr int kPer = kCornerSteps + 1;  // outline points a corner
    auto arc = [&](int corner, int i) { return corner * kPer + i; };
    auto centre = [&](int corner) { return n + corner; };
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < kCornerSteps; ++i)
            indices.insert(indices.end(), {centre(c), arc(c, i), arc(c, i + 1)});
        // The side from this corner's last point to the next corner's first.
        int d = (c + 1) % 4;
        indices.insert(indices.end(), {arc(c, kCornerSteps), arc(d, 0), centre(d),
                                       arc(c, kCornerSteps), centre(d), centre(c)});
    }
    indices.insert(indices.end(),
                   {centre(0), centre(1), centre(2), centre(0), centre(2), centre(3)});
}

// Walks down the rows with a list of the edges that cross the current row centre, sorts their x
// positions and fills between each pair. Runs are added to out without clearing it, and a point
// that is not finite ends the call before any run is added.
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
    // Sorting by top lets next move forward only. It has to come before the row loop, because
    // active holds pointers into edges.
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.y0 < r.y0; });
    // Rows whose centre y + 0.5 lies in [minY, maxY).
    int row0 = std::max(0, static_cast<int>(std::ceil(minY - 0.5f)));
    int row1 = std::min(height, static_cast<int>(std::ceil(maxY - 0.5f)));
    std::size_t next = 0;
    for (int y = row0; y < row1; ++y) {
        float yc = static_cast<float>(y) + 0.5f;
        while (next < edges.size() && edges[next].y0 <= yc) active.push_back(&edges[next++]);
        // An edge counts for y0 <= yc < y1, so where one edge ends and the next begins exactly on
        // a row centre, only one of them is counted and the crossings stay paired.
        std::erase_if(active, [yc](const Edge* e) { return e->y1 <= yc; });
        xs.clear();
        for (const Edge* e : active)
            if (e->y0 <= yc) xs.push_back(e->x0 + (yc - e->y0) * e->slope);
        std::sort(xs.begin(), xs.end());
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
            // Pixel x is covered when its centre x + 0.5 lies in [left, right).
            int x0 = std::max(0, static_cast<int>(std::ceil(xs[k] - 0.5f)));
            // Crossings at 3.5 and 6.5 give pixels 3, 4 and 5; a neighbour starting at 6.5 begins
            // at pixel 6.
            int x1 = std::min(width, static_cast<int>(std::ceil(xs[k + 1] - 0.5f)));
            if (x1 > x0) out.push_back({y, x0, x1});
        }
    }
}

void CoverMap::reset(float width, float height) {
    width_ = width;
    height_ = height;
    any_ = false;
    // A column holding height has no cover. A width of 100 makes ceil(6.25) = 7 columns, the last
    // one partly outside the frame.
    from_.assign(static_cast<std::size_t>(std::max(0.f, std::ceil(width / kColumn))), height);
}

void CoverMap::add(float x0, float x1, float top, float bottom) {
    if (!(x1 > x0) || !(bottom > top) || from_.empty()) return;
    // Rounds inwards to whole columns: 10 to 50 covers columns 1 and 2, which is 16 to 48.
    int c0 = std::max(0, static_cast<int>(std::ceil(x0 / kColumn)));
    int c1 = std::min(static_cast<int>(from_.size()), static_cast<int>(std::floor(x1 / kColumn)));
    for (int c = c0; c < c1; ++c) {
        float& f = from_[static_cast<std::size_t>(c)];
        // The area must touch the existing cover, so shapes have to be added from the bottom up.
        // On a 720 high frame, 500 to 720 moves the row to 500 and then 300 to 500 moves it to
        // 300, but 300 to 499 would leave a gap and is ignored.
        if (bottom >= f && top < f) {
            f = std::max(0.f, top);
            any_ = true;
        }
    }
}

void CoverMap::addUnder(std::span<const Vec2> line, float bottom) {
    if (line.size() < 2 || from_.empty()) return;
    auto at = [&](std::size_t k, float x) {
        Vec2 a = line[k], b = line[k + 1];
        float t = b.x > a.x ? (x - a.x) / (b.x - a.x) : 0;
        return a.y + (b.y - a.y) * std::clamp(t, 0.f, 1.f);
    };
    int c0 = std::max(0, static_cast<int>(std::ceil(line.front().x / kColumn)));
    int c1 = std::min(static_cast<int>(from_.size()),
                      static_cast<int>(std::floor(line.back().x / kColumn)));
    // k carries over from column to column, which relies on the x values increasing.
    std::size_t k = 0;
    for (int c = c0; c < c1; ++c) {
        float x0 = static_cast<float>(c) * kColumn, x1 = x0 + kColumn;
        while (k + 2 < line.size() && line[k + 1].x <= x0) ++k;
        // The line is straight between points, so its lowest place over a column is at a column
        // edge or at a point in between. Heights of 400 and 395 at the edges with a point at 410
        // between them give 410, and cover from 411.
        float low = at(k, x0);
        std::size_t j = k;
        while (j + 1 < line.size() && line[j + 1].x < x1) {
            low = std::max(low, line[j + 1].y);
            ++j;
        }
        low = std::max(low, at(std::min(j, line.size() - 2), x1));
        add(x0, x1, low + 1, bottom);
    }
}

// Takes the largest row among the columns touched, since one uncovered column means the range is
// not hidden. Columns at 500 and 720 give 720. x0 must not exceed x1, or the loop may not run and
// 0 would claim that everything is hidden.
float CoverMap::coveredFrom(float x0, float x1) const {
    if (from_.empty()) return height_;
    int last = static_cast<int>(from_.size()) - 1;
    int c0 = std::clamp(static_cast<int>(std::floor(x0 / kColumn)), 0, last);
    int c1 = std::clamp(static_cast<int>(std::floor(x1 / kColumn)), 0, last);
    float f = 0;
    for (int c = c0; c <= c1; ++c) f = std::max(f, from_[static_cast<std::size_t>(c)]);
    return f;
}

int circleSegments(float radiusPx) {
    constexpr float kTolerancePx = 1.0f / 3.0f;
    // Keeps the acos argument below within its domain, and also catches zero, negative and NaN
    // radii.
    if (!(radiusPx > kTolerancePx)) return 8;
    // A chord over angle step strays radius * (1 - cos(step / 2)) from the arc; this solves that
    // for the tolerance. A radius of 30 gives a step of about 0.298 and so 22 segments.
    float step = 2 * std::acos(1 - kTolerancePx / radiusPx);
    int n = static_cast<int>(std::ceil(2 * kPi / step));
    return std::clamp(n, 8, 256);
}

// The first point is not repeated at the end, and fewer than 3 segments are raised to 3. Four
// segments give (1,0), (0,1), (-1,0) and (0,-1), up to rounding.
std::vector<Vec2> unitCircle(int segments) {
    std::vector<Vec2> out(static_cast<std::size_t>(std::max(segments, 3)));
    for (std::size_t i = 0; i < out.size(); ++i) {
        float t = 2 * kPi * static_cast<float>(i) / static_cast<float>(out.size());
        out[i] = {std::cos(t), std::sin(t)};
    }
    return out;
}

}  // namespace engine::gfx
