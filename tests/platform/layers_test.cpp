// Large fills for scenery layers: they paint exactly their outline's pixels,
// neighbours meet without cracks or double blends, and a layer drawn behind
// others may leave out what they cover without changing the picture. Each
// runs offscreen (software) and, where there is a display (e.g. under
// xvfb-run -a), through OpenGL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/renderer.h"

namespace {

using namespace engine;
using namespace engine::gfx;

class Layers : public ::testing::TestWithParam<bool> {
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

// A wavy line across the frame at fractional positions, x increasing.
std::vector<Vec2> ridge(float base, float amp, float step, float phase) {
    std::vector<Vec2> out;
    for (float x = -20.3f; x < 1300; x += step)
        out.push_back({x, base + amp * std::sin(x * 0.013f + phase) + 0.37f * std::sin(x * 0.21f)});
    return out;
}

int differing(const Image& a, const Image& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        n += a.pixels[i] == b.pixels[i] ? 0 : 1;
    return n + static_cast<int>(a.pixels.size() > b.pixels.size()
                                    ? a.pixels.size() - b.pixels.size()
                                    : b.pixels.size() - a.pixels.size());
}

TEST_P(Layers, FlatTrianglesMeetWithoutCracksOrDoubleBlends) {
    // Quads of two triangles side by side at fractional x, half transparent:
    // every pixel between them is blended exactly once.
    r->clear({0, 0, 0, 1});
    std::vector<Vertex> v;
    Color c{1, 1, 1, 0.5f};
    for (float x = 100.3f; x < 1100; x += 17.37f) {
        Vec2 a{x, 200.4f}, b{x + 17.37f, 210.9f}, d{x + 17.37f, 500.2f}, e{x, 500.2f};
        v.insert(v.end(), {{a, c}, {b, c}, {d, c}, {a, c}, {d, c}, {e, c}});
    }
    r->fillTriangles(v);
    Image f = r->readFrame();
    int wrong = 0;
    for (int y = 215; y < 495; y += 3)
        for (int x = 102; x < 1090; ++x) wrong += std::abs(f.at(x, y).r - 128) > 1 ? 1 : 0;
    EXPECT_EQ(wrong, 0);
}

TEST_P(Layers, FillUnderAndBandPaintTheirOutline) {
    auto top = ridge(300, 80, 18.1f, 0.4f);
    auto low = top;
    for (Vec2& p : low) p.y += 41.7f;
    std::vector<Vec2> under = top;
    under.push_back({top.back().x, 722});
    under.push_back({top.front().x, 722});
    std::vector<Vec2> band = top;
    for (std::size_t k = low.size(); k-- > 0;) band.push_back(low[k]);
    struct Case {
        const char* name;
        std::vector<Vec2>* outline;
        bool isBand;
    } cases[] = {{"under", &under, false}, {"band", &band, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r->clear({0, 0, 0, 1});
        r->fillPolygon(*c.outline, {0.2f, 0.6f, 0.3f, 1});
        Image want = r->readFrame();
        r->clear({0, 0, 0, 1});
        if (c.isBand)
            r->fillBand(top, low, {0.2f, 0.6f, 0.3f, 1});
        else
            r->fillUnder(top, 722, {0.2f, 0.6f, 0.3f, 1});
        EXPECT_EQ(differing(want, r->readFrame()), 0);
    }
}

TEST_P(Layers, LeavingOutWhatTheFrontLayerCoversChangesNothing) {
    auto back = ridge(150, 60, 23.3f, 1.1f), front = ridge(420, 90, 18.7f, 2.3f);
    Color backC{0.5f, 0.6f, 0.8f, 1}, frontC{0.3f, 0.5f, 0.2f, 1};
    r->clear({0, 0, 0, 1});
    r->fillUnder(back, 722, backC);
    r->fillUnder(front, 722, frontC);
    Image whole = r->readFrame();

    CoverMap cover(1280, 720);
    cover.addUnder(front, 722);
    ASSERT_TRUE(cover.any());
    r->clear({0, 0, 0, 1});
    r->fillUnder(back, 722, backC, &cover);
    // Something was left out: low in the frame the back layer is missing.
    EXPECT_EQ(r->readPixel(640, 715), (Pixel{0, 0, 0, 255}));
    r->fillUnder(front, 722, frontC);
    EXPECT_EQ(differing(whole, r->readFrame()), 0);
}

TEST_P(Layers, RoundedRectsPaintTheirOutlineBlendedOnce) {
    // Panels and buttons: wide, tall, a pill, a tiny radius, at fractional places,
    // half transparent so that a pixel filled twice would show.
    const struct {
        Rect rect;
        float radius;
    } cases[] = {{{30.4f, 560.2f, 200, 140}, 16},
                 {{300.7f, 40.1f, 90.5f, 300}, 22.5f},
                 {{500.2f, 400.6f, 420, 36}, 18},
                 {{980.5f, 200.5f, 150, 90}, 0.6f}};
    Color c{0.9f, 0.3f, 0.2f, 0.5f};
    std::vector<Vec2> outline;
    r->clear({0, 0, 0, 1});
    for (const auto& k : cases) {
        roundedRectOutline(k.rect, k.radius, outline);
        r->fillPolygon(outline, c);
    }
    Image want = r->readFrame();
    r->clear({0, 0, 0, 1});
    for (const auto& k : cases) r->fillRoundedRect(k.rect, k.radius, c);
    EXPECT_EQ(differing(want, r->readFrame()), 0);
}

TEST_P(Layers, APictureCopiesAsItsPartsDrewWithSmoothEdges) {
    // Two overlapping half-transparent discs over an opaque one, drawn into
    // a picture at twice the size and copied down onto a coloured frame: the
    // inside takes the colours the parts give when drawn straight onto it
    // (blended once, not darkened), and the rim is a blend, not a hard step.
    auto parts = [](Renderer& rr, float k) {
        rr.fillCircle({60 * k, 60 * k}, 50 * k, {0.9f, 0.2f, 0.1f, 1});
        rr.fillCircle({90 * k, 60 * k}, 40 * k, {1, 1, 1, 0.5f});
        rr.fillCircle({100 * k, 60 * k}, 30 * k, {1, 1, 1, 0.5f});
    };
    const Color ground{0.1f, 0.3f, 0.6f, 1};
    r->clear(ground);
    TextureId pic = r->renderPicture(300, 240, [&](Renderer& rr) { parts(rr, 2); });
    r->drawTexture(pic, {200, 200, 150, 120});
    Image copied = r->readFrame();
    r->clear(ground);
    r->fillCircle({260, 260}, 50, {0.9f, 0.2f, 0.1f, 1});
    r->fillCircle({290, 260}, 40, {1, 1, 1, 0.5f});
    r->fillCircle({300, 260}, 30, {1, 1, 1, 0.5f});
    Image direct = r->readFrame();
    const int w = direct.width;
    auto at = [&](const Image& im, int x, int y) {
        return im.pixels[static_cast<std::size_t>(y) * w + x];
    };
    struct Probe {
        const char* what;
        int x, y;
    };
    for (Probe p :
         {Probe{"opaque disc alone", 230, 260}, Probe{"one white over it", 285, 230},
          Probe{"both whites over it", 300, 260}, Probe{"both whites over the ground", 325, 260},
          Probe{"the ground", 400, 400}}) {
        SCOPED_TRACE(p.what);
        Pixel a = at(copied, p.x, p.y), b = at(direct, p.x, p.y);
        EXPECT_NEAR(a.r, b.r, 3);
        EXPECT_NEAR(a.g, b.g, 3);
        EXPECT_NEAR(a.b, b.b, 3);
    }
    // Across the opaque disc's left rim 20 pixels below its centre, at x =
    // 214.4, the copy steps through a colour between the ground and the disc.
    int between = 0;
    for (int x = 210; x <= 222; ++x) {
        Pixel q = at(copied, x, 280);
        between += q.r > 40 && q.r < 215 ? 1 : 0;
    }
    EXPECT_GE(between, 1);
    r->destroyTexture(pic);
}

INSTANTIATE_TEST_SUITE_P(Renderers, Layers, ::testing::Values(false, true), [](const auto& info) {
    return std::string(info.param ? "OpenGL" : "Offscreen");
});

TEST(CoverMap, CountsOnlyWhatReachesTheCoveredPartBelow) {
    CoverMap m(64, 100);  // four columns of 16 pixels
    EXPECT_FALSE(m.any());
    EXPECT_EQ(m.coveredFrom(0, 63), 100);
    m.add(0, 64, 70, 100);  // reaches the bottom: all four columns from row 70
    m.add(0, 40, 20, 60);   // floats above the covered part: ignored
    m.add(8, 64, 50, 70);   // joins it, but spans columns 1 to 3 only whole
    EXPECT_TRUE(m.any());
    EXPECT_EQ(m.coveredFrom(0, 15), 70);
    EXPECT_EQ(m.coveredFrom(16, 63), 50);
    EXPECT_EQ(m.coveredFrom(0, 63), 70);  // the least covered column decides
    // Under a line: each column from its lowest point over it, plus a pixel.
    CoverMap u(64, 100);
    std::vector<Vec2> line = {{0, 10}, {32, 40}, {64, 10}};
    u.addUnder(line, 100);
    EXPECT_NEAR(u.coveredFrom(0, 15), 26, 1e-4);
    EXPECT_NEAR(u.coveredFrom(16, 31), 41, 1e-4);
    EXPECT_NEAR(u.coveredFrom(48, 63), 26, 1e-4);
}

}  // namespace
