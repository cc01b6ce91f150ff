// Pictures of a headless ride drawn through a real window's renderer (OpenGL
// where there is one), to compare the window's drawing before and after a
// change, pixel for pixel:
//
//   window_shot [--level N] [--assets DIR] [--window WxH] [--software]
//               [--edit FILE [--script FILE]] FRAME:PATH...
//
// The ride holds the accelerator from frame 180, as the ride test does (with
// --edit the level editor opens on FILE instead, driven by the script); frames
// count from start-up, as the runner's --screenshot does. Needs a display
// (e.g. `xvfb-run -a`).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "app/boot.h"
#include "app/runner.h"
#include "engine/platform/renderer.h"

int main(int argc, char** argv) {
    app::LaunchOptions launch;
    launch.level = 1;
    launch.logToStderr = false;
    engine::gfx::WindowOptions wo;
    wo.vsync = false;
    wo.realDisplayOnly = true;  // pictures of a real window's drawing, or none
    app::RunOptions run;
    std::string scriptText = R"([{"frame": 180, "press": "accelerator"}])";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--level" && i + 1 < argc) {
            launch.level = std::atoi(argv[++i]);
        } else if (a == "--assets" && i + 1 < argc) {
            launch.assets = argv[++i];
        } else if (a == "--window" && i + 1 < argc) {
            std::string v = argv[++i];
            wo.width = std::atoi(v.c_str());
            wo.height = std::atoi(v.substr(v.find('x') + 1).c_str());
        } else if (a == "--edit" && i + 1 < argc) {
            launch.level = 0;
            launch.edit = argv[++i];
        } else if (a == "--script" && i + 1 < argc) {
            std::ifstream in(argv[++i]);
            scriptText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else if (a == "--software") {
            wo.backend = engine::gfx::WindowBackend::Software;
        } else if (auto colon = a.find(':'); colon != std::string::npos && colon > 0) {
            run.screenshots[std::atoll(a.substr(0, colon).c_str())] = a.substr(colon + 1);
        } else {
            std::fprintf(stderr,
                         "usage: window_shot [--level N] [--assets DIR] [--window WxH] "
                         "[--software] [--edit FILE [--script FILE]] FRAME:PATH...\n");
            return 2;
        }
    }
    if (run.screenshots.empty()) {
        std::fprintf(stderr, "window_shot: no FRAME:PATH given\n");
        return 2;
    }
    auto data =
        std::filesystem::temp_directory_path() / ("scooter-shot-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data);
    launch.data = data;
    int rc = 0;
    try {
        engine::gfx::RendererOptions ro;
        ro.fontPath = SCOOTER_FONT;
        auto renderer = engine::gfx::Renderer::createWindow(wo, ro);
        auto game = app::startGame(launch);
        run.frames = run.screenshots.rbegin()->first + 1;
        run.script = app::readScript(scriptText);
        run.renderer = renderer.get();
        app::RunResult result = app::run(*game, run);
        if (!result.loadError.empty() || !result.writeError.empty() || result.unresolved != 0) {
            std::fprintf(stderr, "window_shot: %s%s%s\n", result.loadError.c_str(),
                         result.writeError.c_str(),
                         result.unresolved ? "a scripted button never came" : "");
            rc = 1;
        }
        game->releaseRenderer();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window_shot: %s\n", e.what());
        rc = 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return rc;
}
