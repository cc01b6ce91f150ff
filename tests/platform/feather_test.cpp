// Soft edges: the band lies just outside the outline whichever way it winds,
// fades from the shape's colour to clear, follows a line within a quarter
// pixel while using few triangles, and drawn, it steps the edge through the
// colours between the shape and the ground.
#include "engine/platform/feather.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/geometry.h"
#include "engine/platform/renderer.h"

namespace {

using engine::Color;
using engine::Vec2;
using namespace engine::gfx;

// Distance from p to the outline's nearest edge, and whether p is inside (even-odd).
float distanceTo(const std::vector<Vec2>& poly, Vec2 p, bool* in) {
    float best = 1e30f;
    *in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        Vec2 a = poly[j], b = poly[i], d = b - a;
        float t = std::clamp(engine::dot(p - a, d) / engine::dot(d, d), 0.f, 1.f);
        best = std::min(best, (p - (a + d * t)).length());
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            *in = !*in;
    }
    return best;
}

TEST(Feather, BandLiesOutsideTheOutlineEitherWayItWinds) {
    const std::vector<Vec2> square{{10, 10}, {50, 10}, {50, 50}, {10, 50}};
    // An L: one corner turns inward.
    const std::vector<Vec2> ell{{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 40}, {0, 40}};
    const struct {
        const char* name;
        std::vector<Vec2> outline;
    } cases[] = {
        {"square", square},
        {"square reversed", {square.rbegin(), square.rend()}},
        {"ell", ell},
        {"ell reversed", {ell.rbegin(), ell.rend()}},
        {"square with a repeated point", {{10, 10}, {50, 10}, {50, 10}, {50, 50}, {10, 50}}}};
    const Color c{0.2f, 0.4f, 0.6f, 0.8f};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<Vertex> band;
        appendFeather(k.outline, c, band, 1.5f);
        ASSERT_EQ(band.size() % 6, 0u);
        ASSERT_GE(band.size(), 6u * 4);
        for (const Vertex& v : band) {
            bool in = false;
            const float d = distanceTo(k.outline, v.pos, &in);
            if (v.color.a > 0) {
                EXPECT_EQ(v.color, c);
                EXPECT_LT(d, 1e-4f) << "an inner corner sits on the outline";
            } else {
                EXPECT_EQ(v.color, c.withAlpha(0));
                EXPECT_FALSE(in) << v.pos.x << "," << v.pos.y;
                // At least the width out, at most the mitre's limit of twice it.
                EXPECT_GE(d, 1.5f - 1e-3f);
                EXPECT_LE(d, 3.0f + 1e-3f);
            }
        }
    }
    std::vector<Vertex> none;
    appendFeather(std::vector<Vec2>{{0, 0}, {5, 5}, {10, 10}}, c, none);  // no area
    EXPECT_TRUE(none.empty());
}

TEST(Feather, BandAlongALineFollowsItWithFewQuads) {
    const Color c{1, 1, 1, 1};
    std::vector<Vec2> straight, wave;
    for (int i = 0; i <= 100; ++i) {
        const float x = static_cast<float>(i) * 12.3f;
        straight.push_back({x, 200 + 0.3f * x});
        wave.push_back({x, 300 + 60 * std::sin(x * 0.01f)});
    }
    std::vector<Vertex> band;
    appendFeatherAlong(straight, c, band);
    EXPECT_EQ(band.size(), 6u * 4) << "one quad for each run of at most 32 points";

    band.clear();
    appendFeatherAlong(wave, c, band, true);
    EXPECT_LT(band.size(), 6u * 100) << "fewer quads than segments";
    // The quads' line-side edges pass within a quarter pixel of every point,
    // and the far side lies the width below.
    std::vector<std::pair<Vec2, Vec2>> edges;
    for (std::size_t q = 0; q < band.size(); q += 6) {
        edges.push_back({band[q].pos, band[q + 1].pos});
        EXPECT_NEAR(band[q + 2].pos.y - band[q + 1].pos.y, kFeather, 1e-4f);
    }
    EXPECT_EQ(edges.front().first, wave.front());
    EXPECT_EQ(edges.back().second, wave.back());
    for (Vec2 p : wave) {
        float best = 1e30f;
        for (auto [a, b] : edges) {
            if (p.x < a.x - 1e-3f || p.x > b.x + 1e-3f) continue;
            const Vec2 d = b - a;
            best = std::min(best, std::fabs(engine::cross(d, p - a)) / d.length());
        }
        EXPECT_LE(best, 0.25f + 1e-3f) << "at x " << p.x;
    }
}

class FeatherDrawn : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (!GetParam()) {
            r = Renderer::createOffscreen();
            return;
        }
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        WindowOptions o;
        o.vsync = false;
        o.backend = WindowBackend::OpenGL;
        try {
            r = Renderer::createWindow(o);
        } catch (const std::exception& e) {
            GTEST_SKIP() << e.what();
        }
    }
    std::unique_ptr<Renderer> r;
};

TEST_P(FeatherDrawn, ASlantedEdgeStepsThroughTheColoursBetween) {
    // A white slab with a gently slanted top over black: hard, every pixel
    // over the edge is black or white; soft, the rows across the edge hold greys.
    const std::vector<Vec2> slab{
        {100.2f, 300.4f}, {1100.7f, 340.9f}, {1100.7f, 600}, {100.2f, 600}};
    std::vector<Vertex> v;
    std::vector<int> indices;
    appendSmoothPolygon(slab, {1, 1, 1, 1}, v, indices);
    r->clear({0, 0, 0, 1});
    r->fillTriangles(v);
    Image f = r->readFrame();
    int greys = 0;
    for (int x = 150; x < 1050; x += 10)
        for (int y = 295; y < 345; ++y) {
            const int g = f.at(x, y).r;
            greys += g > 20 && g < 235 ? 1 : 0;
        }
    EXPECT_GE(greys, 60) << "a grey pixel in most columns";
    EXPECT_EQ(f.at(600, 500), (Pixel{255, 255, 255, 255})) << "the inside is the colour itself";
    EXPECT_EQ(f.at(600, 250), (Pixel{0, 0, 0, 255})) << "nothing beyond the band";
}

TEST_P(FeatherDrawn, ShadedAndFlatTrianglesKeepTheirOrder) {
    // A soft-edged shape under a flat one: where they overlap, the later wins.
    std::vector<Vertex> v{{{100, 100}, {1, 0, 0, 1}}, {{300, 100}, {1, 0, 0, 0.5f}},
                          {{100, 300}, {1, 0, 0, 1}}, {{120, 120}, {0, 0, 1, 1}},
                          {{250, 120}, {0, 0, 1, 1}}, {{120, 250}, {0, 0, 1, 1}}};
    r->clear({0, 0, 0, 1});
    r->fillTriangles(v);
    EXPECT_EQ(r->readPixel(140, 140), (Pixel{0, 0, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(Renderers, FeatherDrawn, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "OpenGL" : "Offscreen");
                         });

}  // namespace
