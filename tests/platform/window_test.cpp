// A window draws the same frame as the offscreen renderer, scaled into the
// window with bars. The dummy video driver gives a real window surface without
// a display; the X test runs only where one is (e.g. under xvfb-run -a).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/platform/renderer.h"
#include "scoped_env.h"

namespace {

using namespace engine;
using namespace engine::gfx;

using platform_test::ScopedEnv;

constexpr Pixel kBlack{0, 0, 0, 255};
constexpr Pixel kRed{255, 0, 0, 255};

TEST(Window, ScaledFrameHasNoSeamsAndKeepsEdgesInPlace) {
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    // 1920x1200 shows the frame at 1.5x with 60-pixel bars above and below.
    WindowOptions o;
    o.width = 1920;
    o.height = 1200;
    o.vsync = false;
    auto w = Renderer::createWindow(o);
    EXPECT_FALSE(w->isOffscreen());

    w->clear({0, 0, 0, 1});
    Vec2 leftHalf[] = {{0, 0}, {640, 0}, {640, 720}, {0, 720}};
    w->fillPolygon(leftHalf, {1, 0, 0, 1});
    w->fillCircle({960, 360}, 100, {1, 0, 0, 1});
    Image frame = w->readFrame();
    ASSERT_EQ(frame.width, 1920);
    ASSERT_EQ(frame.height, 1080);
    // Every output row of the filled half is solid: no gaps from the scaling.
    for (int y = 0; y < frame.height; ++y) {
        ASSERT_EQ(frame.at(0, y), kRed) << y;
        ASSERT_EQ(frame.at(959, y), kRed) << y;
        ASSERT_EQ(frame.at(960, y), kBlack) << y;
    }
    // The circle is drawn at output resolution: 150 output pixels of radius.
    EXPECT_EQ(frame.at(1440 + 148, 540), kRed);
    EXPECT_EQ(frame.at(1440 + 152, 540), kBlack);
    EXPECT_EQ(w->readPixel(100, 100), kRed);
    EXPECT_EQ(w->readPixel(700, 100), kBlack);
    EXPECT_EQ(w->windowToLogical({960, 60 + 540}), (Vec2{640, 360}));
    w->present();
}

// Benchmarks ask for a real display: SDL's drivers that draw nowhere are
// refused by name, while a window without the demand still opens on them.
// (The offscreen driver is refused the same way; its EGL start-up leaks
// inside Mesa, which a leak-checking build would report, so it is not opened here.)
TEST(Window, ARealDisplayDemandRefusesDriversThatDrawNowhere) {
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    WindowOptions o;
    o.vsync = false;
    o.realDisplayOnly = true;
    try {
        Renderer::createWindow(o);
        ADD_FAILURE() << "the dummy driver was taken for a display";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("\"dummy\""), std::string::npos) << e.what();
    }
    o.realDisplayOnly = false;
    EXPECT_NO_THROW(Renderer::createWindow(o));
}

TEST(Window, RealDisplayWhenAvailable) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        GTEST_SKIP() << "no DISPLAY; run under xvfb-run -a";
    WindowOptions o;
    o.vsync = false;
    for (WindowBackend b : {WindowBackend::Software, WindowBackend::OpenGL}) {
        o.backend = b;
        auto w = Renderer::createWindow(o);
        SCOPED_TRACE(w->backendName());
        w->clear({0, 0, 0, 1});
        w->fillCircle({640, 360}, 80, {1, 0, 0, 1});
        w->drawText("GO", 48, {640, 360}, {1, 1, 1, 1}, Align::Center, VAlign::Middle);
        EXPECT_EQ(w->readPixel(560 + 5, 360), kRed);
        EXPECT_EQ(w->readPixel(100, 100), kBlack);
        EXPECT_GT(w->refreshRateHz(), 0);
        w->present();
    }
}

}  // namespace
