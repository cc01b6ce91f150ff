// A vertical gradient fill gives the very rows of a gradient texture, on the
// software path offscreen and on the OpenGL path in a real window (the latter
// only where there is a display, e.g. under xvfb-run -a).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/platform/renderer.h"

namespace {

using namespace engine;
using namespace engine::gfx;

struct GradientCase {
    const char* name;
    Color top;
    Color bottom;
    int tolerance;  // per channel, 0..255
};

// SDL's software renderer blends a texture copy with a shift where it
// divides a fill by 255, so translucent rows may differ by a level or two.
const GradientCase kCases[] = {
    {"opaque sky", {0.35f, 0.6f, 0.95f, 1}, {0.85f, 0.93f, 1, 1}, 0},
    // Ends exact in 8 bits (#3a7bd5 to #cfe9ff): one shaded quad through OpenGL.
    {"8-bit sky", {58 / 255.f, 123 / 255.f, 213 / 255.f, 1}, {207 / 255.f, 233 / 255.f, 1, 1}, 0},
    {"translucent ends", {1, 0, 0, 0.2f}, {0, 0.5f, 1, 0.9f}, 2},
};

// Texture rows drawn unscaled on the left, the fill on the right, both over
// the same background; every row must match, and so must the rows just
// above and below, which neither may touch.
void expectFillMatchesTexture(Renderer& r) {
    for (const GradientCase& c : kCases) {
        SCOPED_TRACE(c.name);
        r.clear({0.1f, 0.2f, 0.3f, 1});
        TextureId reference = r.makeGradientTexture(200, 300, c.top, c.bottom);
        r.drawTexture(reference, {100, 50, 200, 300});
        r.fillVerticalGradient({400, 50, 200, 300}, c.top, c.bottom);
        Image frame = r.readFrame();
        ASSERT_EQ(frame.width, kLogicalWidth);
        int mismatched = 0;
        for (int y = 45; y < 355; ++y) {
            for (int dx : {0, 100, 199}) {
                Pixel want = frame.at(100 + dx, y), got = frame.at(400 + dx, y);
                auto near = [&c](int a, int b) { return std::abs(a - b) <= c.tolerance; };
                if (!near(want.r, got.r) || !near(want.g, got.g) || !near(want.b, got.b))
                    ++mismatched;
            }
        }
        EXPECT_EQ(mismatched, 0);
        EXPECT_NE(frame.at(450, 50), frame.at(450, 349));  // it is a gradient
        r.destroyTexture(reference);
    }
}

TEST(Gradient, FillMatchesTextureRowsOffscreen) {
    auto r = Renderer::createOffscreen();
    expectFillMatchesTexture(*r);
}

TEST(Gradient, FillMatchesTextureRowsThroughOpenGL) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    WindowOptions o;
    o.vsync = false;
    o.backend = WindowBackend::OpenGL;
    std::unique_ptr<Renderer> r;
    try {
        r = Renderer::createWindow(o);
    } catch (const std::exception& e) {
        GTEST_SKIP() << e.what();
    }
    expectFillMatchesTexture(*r);
}

}  // namespace
