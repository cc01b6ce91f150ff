#include "app/window.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <variant>

#include "app/replay_viewer.h"
#include "common/names.h"
#include "engine/core/frame_scheduler.h"
#include "engine/core/game.h"
#include "engine/core/ui.h"
#include "engine/platform/desktop.h"
#include "engine/platform/event_pump.h"
#include "engine/platform/frame_clock.h"
#include "engine/platform/renderer.h"
#include "engine/platform/window_desktop.h"
#include "engine/sound/sound.h"
#include "menus/game_settings.h"
#include "race/race_controller.h"

namespace app {

namespace {

// The window's own keys, beside the game's controls.
struct WindowKeys {
    bool screenshot = false;  // F12: keep the next drawn frame as a PNG
};

struct Translate {
    engine::Game& game;
    WindowKeys& keys;
    void operator()(const engine::input::KeyDown& e) {
        if (e.repeat) return;
        if (e.key == engine::input::Key::F12) keys.screenshot = true;
        // F3: the drawn frames per second, top left; a setting, so it stays on.
        if (e.key == engine::input::Key::F3)
            if (auto* g = GameSettings::find(game)) g->toggleframerate();
        game.input().controlDown(std::string(engine::input::keyName(e.key)));
    }
    void operator()(const engine::input::KeyUp& e) {
        game.input().controlUp(std::string(engine::input::keyName(e.key)));
    }
    void operator()(const engine::input::TextInput& e) { game.input().textInput(e.utf8); }
    void operator()(const engine::input::PointerDown& e) {
        if (e.button == 1) game.input().pointerDown(e.id, e.pos);
    }
    void operator()(const engine::input::PointerMove& e) { game.input().pointerMove(e.id, e.pos); }
    void operator()(const engine::input::Wheel& e) { game.input().wheel(e.pos, e.steps); }
    void operator()(const engine::input::PointerUp& e) {
        if (e.button == 1) game.input().pointerUp(e.id, e.pos);
    }
    void operator()(const engine::input::GamepadButtonDown& e) {
        game.input().controlDown(std::string(engine::input::padName(e.button)));
    }
    void operator()(const engine::input::GamepadButtonUp& e) {
        game.input().controlUp(std::string(engine::input::padName(e.button)));
    }
    void operator()(const engine::input::FocusChanged& e) {
        if (!e.focused) pauseOnFocusLoss(game);
    }
    void operator()(const engine::input::Quit&) { game.requestQuit(); }
    template <class T>
    void operator()(const T&) {}
};

}  // namespace

std::filesystem::path takeScreenshot(engine::Game& game, engine::gfx::Renderer& renderer) {
    const auto path =
        game.files().screenshotFile(game.options().gameName, std::chrono::system_clock::now());
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    try {
        renderer.screenshot(path.string());
        game.log().line("Screenshot saved as " + path.string());
        return path;
    } catch (const std::exception& e) {
        game.log().line(std::string("Screenshot not saved: ") + e.what());
        return {};
    }
}

void pauseOnFocusLoss(engine::Game& game) {
    engine::GameObject* obj = game.scene().findWithTag(names::kRaceControllerTag);
    auto* race = obj ? obj->get<RaceController>() : nullptr;
    if (!race || race->paused || !race->pauseButton) return;
    // Inactive (countdown over, a fall, the results) it ignores the click.
    if (auto* button = race->pauseButton->get<engine::Button>()) game.input().clickButton(button);
}

int runWindow(engine::Game& game, const WindowLaunch& launch) {
    engine::gfx::WindowOptions wo;
    wo.title = game.options().gameName;
    wo.width = launch.width;
    wo.height = launch.height;
    wo.fullscreen = launch.fullscreen;
    wo.vsync = launch.vsync;
    wo.placed = launch.placed;
    wo.x = launch.x;
    wo.y = launch.y;
    wo.realDisplayOnly = true;  // a window nobody sees would run the game for no one
    std::unique_ptr<engine::gfx::Renderer> renderer;
    try {
        engine::gfx::RendererOptions ro;
        ro.fontPath = SCOOTER_FONT;
        renderer = engine::gfx::Renderer::createWindow(wo, ro);
    } catch (const std::exception& e) {
        const std::string line = std::string("Cannot open a window: ") + e.what() +
                                 " (use --headless without a display)";
        game.log().line(line);
        if (!game.options().logToStderr) std::cerr << "scooter: " << line << '\n';
        return 1;
    }
    game.provide<engine::Desktop>(engine::gfx::makeWindowDesktop(*renderer, ""));
    // Made once the first frame is shown (no input is read before it): its
    // game controllers take a while to look for.
    std::unique_ptr<engine::input::EventPump> pump;
    engine::gfx::FrameClock clock(renderer->refreshRateHz(), !renderer->vsyncActive());
    engine::FrameScheduler scheduler;
    WindowKeys keys;
    Translate translate{game, keys};
    // Drawn frames counted over each second of real time, for F3.
    double rateSeconds = 0;
    int rateFrames = 0, shownRate = 0;
    auto readInput = [&] {
        if (!pump) pump = std::make_unique<engine::input::EventPump>(renderer.get());
        for (const auto& ev : pump->poll()) std::visit(translate, ev);
    };
    bool started = false;
    for (long long ran = 0; !game.quitRequested() && (launch.frames < 0 || ran < launch.frames);) {
        const double realSeconds = clock.tick();
        ran += runDueFrames(game, scheduler, realSeconds, readInput,
                            launch.frames < 0 ? -1 : launch.frames - ran);
        game.render(*renderer, scheduler.fraction());
        if (keys.screenshot) {
            keys.screenshot = false;
            takeScreenshot(game, *renderer);
        }
        ++rateFrames;
        rateSeconds += realSeconds;
        if (rateSeconds >= 1) {
            shownRate = static_cast<int>(rateFrames / rateSeconds + 0.5);
            rateFrames = 0;
            rateSeconds = 0;
        }
        // The settings screen's switch changes vsync while the game runs.
        if (const bool paced = renderer->vsyncActive(); clock.capping() == paced)
            clock.setCapping(!paced);
        const auto* settings = GameSettings::find(game);
        if (settings && settings->settings.frameRate) {
            renderer->fillRect({8, 8, 120, 30}, {0, 0, 0, 0.6f});
            renderer->drawText(std::to_string(shownRate) + " FPS", 20, {68, 23}, {1, 1, 1, 1},
                               engine::gfx::Align::Center, engine::gfx::VAlign::Middle);
        }
        renderer->present();
        if (!started) {
            // What the first frame need not wait for: the sound device (the
            // sound server can take a while to answer), the window's icon and
            // the input (the game's first frames come after it).
            started = true;
            game.sound().startOutput();
            engine::gfx::setWindowIcon(*renderer, game.files().asset("icon.png").string());
            if (!pump) pump = std::make_unique<engine::input::EventPump>(renderer.get());
        }
    }
    // The next start opens the window where the player left it.
    if (auto* g = GameSettings::find(game); g && !renderer->isFullscreen()) {
        const engine::Vec2 at = renderer->windowPosition(), size = renderer->windowSize();
        const menus::WindowPlace place{true, static_cast<int>(at.x), static_cast<int>(at.y),
                                       static_cast<int>(size.x), static_cast<int>(size.y)};
        if (!(g->settings.window == place)) {
            g->settings.window = place;
            g->changed();
        }
    }
    game.releaseRenderer();
    game.provide<engine::Desktop>(std::make_unique<engine::RecordingDesktop>());  // the window goes
    return 0;
}

int runDueFrames(engine::Game& game, engine::FrameScheduler& scheduler, double realSeconds,
                 const std::function<void()>& readInput, long long maxFrames) {
    int due = scheduler.advance(realSeconds);
    // A replay being watched runs at the viewer's speed, and its jumps run between frames.
    if (auto* viewer = game.platform<ReplayViewer>(); viewer && viewer->isOpen()) {
        viewer->service();
        due = viewer->pace(due);
        if (due == 0) {
            readInput();
            viewer->dispatchPaused();
            return 0;
        }
    }
    int ran = 0;
    for (; ran < due && (maxFrames < 0 || ran < maxFrames) && !game.quitRequested(); ++ran) {
        readInput();
        game.frame();
    }
    return ran;
}

}  // namespace app
