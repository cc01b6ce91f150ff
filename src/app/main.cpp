// The game's executable: a window on the desktop, or the same game headless.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "app/boot.h"
#include "app/runner.h"
#include "app/window.h"
#include "engine/platform/renderer.h"
#include "engine/sound/sound.h"

namespace {

const char* kHelp = R"(Usage: scooter [options]

Ride a scooter over 20 levels against the clock.

Options:
  --level N            start level N (1-20) as a single-player race
  --scene NAME|INDEX   start the scene with this name or build index
  --headless           run without window or sound card, at a fixed 1/60 s per frame
  --frames N           stop after N frames (headless default: 600)
  --seed S             random seed (default 1)
  --script FILE        timed control actions (JSON; see the README)
  --trace FILE         write one JSON line per frame ("-" for standard output)
  --screenshot F:PATH  save a PNG of frame F (repeatable; headless draws offscreen)
  --data DIR           persistent data folder (default: $XDG_DATA_HOME/ScooterRush)
  --assets DIR         the game's data folder (default: the one it was built with)
  --window WxH         window size in pixels (default 1280x720)
  --fullscreen         start in fullscreen (F11 or Alt+Enter toggles)
  --no-vsync           do not wait for the display (frames are still capped to its rate)
  --quiet              do not echo the log to standard error
  --help               show this text
)";

[[noreturn]] void usage(const std::string& why) {
    std::cerr << "scooter: " << why << "\n(try --help)\n";
    std::exit(2);
}

long long number(const std::string& opt, const std::string& v) {
    try {
        size_t used = 0;
        long long n = std::stoll(v, &used);
        if (used != v.size()) throw std::invalid_argument(v);
        return n;
    } catch (const std::exception&) {
        usage(opt + " needs a whole number, not \"" + v + "\"");
    }
}

}  // namespace

int main(int argc, char** argv) {
    app::LaunchOptions launch;
    launch.headless = false;
    app::WindowLaunch window;
    long long frames = -1;
    std::string scriptPath, tracePath;
    std::map<std::int64_t, std::string> shots;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return 0;
        } else if (a == "--level") launch.level = static_cast<int>(number(a, value()));
        else if (a == "--scene") launch.scene = value();
        else if (a == "--headless") launch.headless = true;
        else if (a == "--frames") frames = number(a, value());
        else if (a == "--seed") launch.seed = static_cast<std::uint64_t>(number(a, value()));
        else if (a == "--script") scriptPath = value();
        else if (a == "--trace") tracePath = value();
        else if (a == "--screenshot") {
            std::string v = value();
            auto colon = v.find(':');
            if (colon == std::string::npos) usage("--screenshot takes FRAME:PATH");
            shots[number(a, v.substr(0, colon))] = v.substr(colon + 1);
        } else if (a == "--data") launch.data = value();
        else if (a == "--assets") launch.assets = value();
        else if (a == "--window") {
            std::string v = value();
            auto x = v.find('x');
            if (x == std::string::npos) usage("--window takes WIDTHxHEIGHT");
            window.width = static_cast<int>(number(a, v.substr(0, x)));
            window.height = static_cast<int>(number(a, v.substr(x + 1)));
        } else if (a == "--fullscreen") window.fullscreen = true;
        else if (a == "--no-vsync") window.vsync = false;
        else if (a == "--quiet") launch.logToStderr = false;
        else usage("unknown option " + a);
    }
    if (launch.level < 0 || launch.level > 20) usage("--level takes 1 to 20");
    if (launch.level && !launch.scene.empty()) usage("--level and --scene exclude each other");

    std::unique_ptr<engine::Game> game;
    try {
        std::unique_ptr<engine::sound::SoundSystem> sound;
        if (!launch.headless) sound = engine::sound::makeDeviceSoundSystem([](const std::string& s) { std::cerr << s << '\n'; });
        game = app::startGame(launch, std::move(sound));
    } catch (const std::exception& e) {
        std::cerr << "scooter: " << e.what() << '\n';
        return 1;
    }

    app::RunOptions run;
    if (!scriptPath.empty()) {
        std::ifstream in(scriptPath);
        if (!in) usage("cannot read the script " + scriptPath);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        try {
            run.script = app::readScript(text);
        } catch (const std::exception& e) {
            std::cerr << "scooter: " << scriptPath << ": " << e.what() << '\n';
            return 2;
        }
    }
    if (!launch.headless) {
        window.frames = frames;
        return app::runWindow(*game, window);
    }
    run.frames = frames < 0 ? 600 : frames;
    std::ofstream traceFile;
    if (tracePath == "-") run.trace = &std::cout;
    else if (!tracePath.empty()) {
        traceFile.open(tracePath);
        if (!traceFile) usage("cannot write the trace " + tracePath);
        run.trace = &traceFile;
    }
    std::unique_ptr<engine::gfx::Renderer> offscreen;
    if (!shots.empty()) {
        engine::gfx::RendererOptions ro;
        ro.fontPath = SCOOTER_FONT;
        offscreen = engine::gfx::Renderer::createOffscreen(ro);
        run.renderer = offscreen.get();
        run.screenshots = shots;
    }
    int unresolved = app::run(*game, run);
    if (offscreen) game->releaseRenderer();
    return unresolved == 0 ? 0 : 3;
}
