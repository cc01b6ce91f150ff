#include "engine/platform/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using engine::Vec2;
using namespace engine::gfx;

// Even-odd point-in-polygon test, for checking triangles stay inside the outline.
bool inside(const std::vector<Vec2>& poly, Vec2 p) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        Vec2 a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

std::vector<Vec2> reversed(std::vector<Vec2> v) {
    return {v.rbegin(), v.rend()};
}

struct PolyCase {
    std::string name;
    std::vector<Vec2> points;
    bool convex;
};
void PrintTo(const PolyCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<PolyCase> polyCases() {
    std::vector<PolyCase> cases = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
        {"square_with_collinear_points",
         {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}},
         true},
        {"L_shape", {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}, false},
        {"chevron", {{0, 0}, {5, 3}, {10, 0}, {5, 10}}, false},
        // A hill profile like the road's ground: many reflex corners along the top.
        {"ground_strip",
         {{0, 20}, {0, 8}, {3, 5}, {6, 9}, {9, 2}, {12, 7}, {15, 6}, {18, 12}, {18, 20}},
         false},
        {"comb",
         {{0, 0},
          {9, 0},
          {9, 9},
          {7, 9},
          {7, 2},
          {5, 2},
          {5, 9},
          {3, 9},
          {3, 2},
          {1, 2},
          {1, 9},
          {0, 9}},
         false},
    };
    // Large convex outlines are split around an inner polygon, not fanned.
    for (int n : {9, 40, 41}) {
        std::vector<Vec2> circle;
        for (Vec2 p : unitCircle(n)) circle.push_back(p * 10.f);
        cases.push_back({"circle_of_" + std::to_string(n), circle, true});
    }
    std::size_t n = cases.size();
    for (std::size_t i = 0; i < n; ++i)
        cases.push_back({cases[i].name + "_reversed", reversed(cases[i].points), cases[i].convex});
    return cases;
}

class Triangulate : public ::testing::TestWithParam<PolyCase> {};

TEST_P(Triangulate, CoversExactlyThePolygon) {
    const PolyCase& c = GetParam();
    EXPECT_EQ(isConvex(c.points), c.convex);
    std::vector<int> idx;
    triangulate(c.points, idx, 7);
    ASSERT_FALSE(idx.empty());
    ASSERT_EQ(idx.size() % 3, 0u);
    float area = 0;
    for (std::size_t t = 0; t < idx.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(idx[t + k], 7);
            ASSERT_LT(idx[t + k], 7 + static_cast<int>(c.points.size()));
        }
        Vec2 a = c.points[idx[t] - 7], b = c.points[idx[t + 1] - 7], d = c.points[idx[t + 2] - 7];
        float tri = std::fabs(engine::cross(b - a, d - a)) * 0.5f;
        area += tri;
        if (tri > 1e-4f) {
            Vec2 centroid{(a.x + b.x + d.x) / 3, (a.y + b.y + d.y) / 3};
            EXPECT_TRUE(inside(c.points, centroid)) << "triangle " << t / 3 << " lies outside";
        }
    }
    // Triangles that overlap or spill out would change the total area.
    EXPECT_NEAR(area, std::fabs(signedArea2(c.points)) * 0.5f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Triangulate, ::testing::ValuesIn(polyCases()),
                         [](const auto& info) { return info.param.name; });

TEST(Triangulate, RoundedRectTrianglesTileTheOutline) {
    // Wide, tall, a pill (radius half the height) and a radius under a pixel.
    const struct {
        engine::Rect rect;
        float radius;
    } cases[] = {{{30.4f, 560.2f, 200, 140}, 16},
                 {{3, 4, 90.5f, 300}, 22.5f},
                 {{5, 6, 420, 36}, 18},
                 {{1, 2, 150, 90}, 0.6f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        std::vector<Vec2> outline, pts;
        std::vector<int> idx;
        roundedRectOutline(c.rect, c.radius, outline);
        roundedRectTriangles(c.rect, c.radius, pts, idx);
        ASSERT_GE(pts.size(), outline.size());
        for (std::size_t i = 0; i < outline.size(); ++i) EXPECT_EQ(pts[i], outline[i]);
        float area = 0;
        for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
            Vec2 a = pts[static_cast<std::size_t>(idx[t])],
                 b = pts[static_cast<std::size_t>(idx[t + 1])],
                 d = pts[static_cast<std::size_t>(idx[t + 2])];
            float tri = std::fabs(engine::cross(b - a, d - a)) * 0.5f;
            area += tri;
            if (tri > 1e-3f) {
                EXPECT_TRUE(inside(outline, {(a.x + b.x + d.x) / 3, (a.y + b.y + d.y) / 3}))
                    << "triangle " << t / 3;
            }
        }
        EXPECT_NEAR(area, std::fabs(signedArea2(outline)) * 0.5f, 0.05f);
    }
}

TEST(Triangulate, DegenerateInputAddsNothing) {
    std::vector<int> idx;
    triangulate(std::vector<Vec2>{{0, 0}, {1, 1}}, idx);
    triangulate(std::vector<Vec2>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}, idx);
    EXPECT_TRUE(idx.empty());
}

TEST(Convexity, SelfCrossingStarIsNotConvex) {
    // A pentagram turns the same way at every corner but winds twice.
    std::vector<Vec2> star;
    for (int i = 0; i < 5; ++i) {
        float t = engine::kPi / 2 + i * 4 * engine::kPi / 5;
        star.push_back({std::cos(t), std::sin(t)});
    }
    EXPECT_FALSE(isConvex(star));
}

TEST(CircleSegments, GrowWithRadiusWithinBounds) {
    EXPECT_EQ(circleSegments(0), 8);
    EXPECT_EQ(circleSegments(-3), 8);
    EXPECT_EQ(circleSegments(1e6f), 256);
    int previous = 0;
    for (float r : {2.0f, 8.0f, 30.0f, 100.0f, 400.0f}) {
        int n = circleSegments(r);
        EXPECT_GE(n, previous);
        // The chord's sagitta r(1 - cos(pi/n)) stays within a third of a pixel.
        EXPECT_LE(r * (1 - std::cos(engine::kPi / n)), 1.0f / 3.0f + 1e-4f) << r;
        previous = n;
    }
}

}  // namespace

namespace {

// How often each pixel of a w x h grid is covered by the given outlines.
std::vector<int> coverage(const std::vector<std::vector<Vec2>>& shapes, int w, int h) {
    std::vector<int> hits(static_cast<std::size_t>(w) * h, 0);
    PolygonScanner scanner;
    std::vector<Span> spans;
    for (const auto& s : shapes) {
        spans.clear();
        scanner.scan(s, w, h, spans);
        for (const Span& sp : spans) {
            EXPECT_GE(sp.x0, 0);
            EXPECT_LE(sp.x1, w);
            EXPECT_LT(sp.x0, sp.x1);
            for (int x = sp.x0; x < sp.x1; ++x) ++hits[static_cast<std::size_t>(sp.y) * w + x];
        }
    }
    return hits;
}

TEST(ScanPolygon, CoversPixelsWhoseCentresAreInside) {
    // [2.4, 7.6) x [1.5, 3.5) holds the centres of columns 2..7 and rows 1..2.
    auto hits = coverage({{{2.4f, 1.5f}, {7.6f, 1.5f}, {7.6f, 3.5f}, {2.4f, 3.5f}}}, 10, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(hits[y * 10 + x], (x >= 2 && x <= 7 && y >= 1 && y <= 2) ? 1 : 0)
                << x << "," << y;
}

TEST(ScanPolygon, NeighboursShareEdgesWithoutGapsOrOverlap) {
    // A 30x20 block cut into a fan of slivers, a concave piece and what is left,
    // all meeting on slanted edges: every pixel is filled exactly once.
    std::vector<std::vector<Vec2>> pieces = {
        {{0, 0}, {13.3f, 0}, {7.1f, 9.7f}},
        {{13.3f, 0}, {30, 0}, {30, 6.2f}, {19.5f, 4.4f}, {7.1f, 9.7f}},
        {{0, 0}, {7.1f, 9.7f}, {19.5f, 4.4f}, {30, 6.2f}, {30, 20}, {0, 20}},
    };
    auto hits = coverage(pieces, 30, 20);
    for (std::size_t i = 0; i < hits.size(); ++i) ASSERT_EQ(hits[i], 1) << i % 30 << "," << i / 30;
}

TEST(ScanPolygon, ConcaveRowsSplitAndOutsideIsClipped) {
    // A U shape: rows through the notch give two runs.
    std::vector<Vec2> u = {{0, 0}, {3, 0}, {3, 6}, {7, 6}, {7, 0}, {10, 0}, {10, 10}, {0, 10}};
    PolygonScanner scanner;
    std::vector<Span> spans;
    scanner.scan(u, 100, 100, spans);
    ASSERT_FALSE(spans.empty());
    EXPECT_EQ(spans[0].y, 0);
    EXPECT_EQ(spans[0].x1, 3);
    EXPECT_EQ(spans[1].x0, 7);
    EXPECT_EQ(spans.back().y, 9);
    EXPECT_EQ(spans.back().x1 - spans.back().x0, 10);

    // Far off-frame shapes and degenerate input produce nothing; big ones are clipped.
    spans.clear();
    scanner.scan(std::vector<Vec2>{{-50, -50}, {-10, -50}, {-10, -10}}, 100, 100, spans);
    scanner.scan(std::vector<Vec2>{{1, 1}, {5, 5}}, 100, 100, spans);
    EXPECT_TRUE(spans.empty());
    scanner.scan(std::vector<Vec2>{{-1e5f, -1e5f}, {1e5f, -1e5f}, {0, 1e5f}}, 8, 4, spans);
    EXPECT_EQ(spans.size(), 4u);
    for (const Span& s : spans) EXPECT_EQ(s.x1 - s.x0, 8);
}

}  // namespace
