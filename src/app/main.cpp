// The game's executable: a window on the desktop, or the same game headless.

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/boot.h"
#include "app/replay_run.h"
#include "app/replay_viewer.h"
#include "app/runner.h"
#include "app/window.h"
#include "engine/net/address.h"
#include "engine/platform/renderer.h"
#include "engine/sound/sound.h"
#include "menus/game_settings.h"

namespace {

// Printed for --help in place of the text CLI11 would generate from the descriptions in main, so
// an option added or changed there has to be changed here too.
const char* kHelp = R"(Usage: scooter [options]

Ride a scooter over 20 levels against the clock.

Options:
  --level N            start level N (1-20 shipped) as a single-player race
  --level-file FILE    play a level file (made in the editor) as a single-player race
  --online             with --level: race level N online, in a quick game (from the level select)
  --scene NAME|INDEX   start the scene with this name or build index
  --edit FILE          open the level editor on FILE (a bare name: the data folder's
                       levels/NAME.json; a new file is made on the first save)
  --headless           run without window or sound card, at a fixed 1/60 s per frame
  --frames N           stop after N frames (headless default: 600)
  --seed S             random seed (default 1)
  --script FILE        timed control actions (JSON; see the README)
  --trace FILE         write one JSON line per frame ("-" for standard output)
  --screenshot F:PATH  save a PNG of frame F (repeatable; headless draws offscreen)
  --data DIR           persistent data folder (default: $XDG_DATA_HOME/ScooterRush)
  --assets DIR         the game's data folder (default: the one it was built with)
  --server HOST:PORT   the game server for online races and leaderboards
                       (default: "server" in settings.json; none: offline)
  --window WxH         window size in pixels (default 1280x720)
  --fullscreen         start in fullscreen (F11 or Alt+Enter toggles)
  --no-vsync           do not wait for the display (frames are still capped to its rate)
  --pace X             headless: at most X times real time (60 X frames a second)
  --quiet              do not echo the log to standard error
  --replay FILE        watch a recorded race
  --verify-replay FILE ride a recorded race again headless and print what it reproduces (JSON)
  --ghost-track FILE   with --verify-replay: write the poses of a ride that matches, for its ghost
  --version            print the game's version
  --help               show this text
)";

// Ends the process with status 2. Since it does not return, the code after a failed check can rely
// on the value without an else branch.
[[noreturn]] void usage(const std::string& why) {
    std::cerr << "scooter: " << why << "\n(try --help)\n";
    std::exit(2);
}

// A whole number in [lo, hi], the whole of the text; anything else is a usage error.
long long number(const std::string& opt, const std::string& v, long long lo, long long hi) {
    long long n = 0;
    // from_chars skips no leading spaces, takes no plus sign and ignores the locale. It also stops
    // quietly at the first character that does not fit, so end has to be compared with the end of
    // the text.
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The range is judged first so that a number too big for long long still gets the message
    // naming the limits. For --level, "1500" is told the range here, while "12x" stops early,
    // passes this test by and is told below that it is not a whole number.
    if (ec == std::errc::result_out_of_range ||
        (ec == std::errc() && end == v.data() + v.size() && (n < lo || n > hi)))
        usage(opt + " takes " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " + v);
    if (ec != std::errc() || end != v.data() + v.size() || v.empty())
        usage(opt + " needs a whole number, not \"" + v + "\"");
    return n;
}

// A decimal number in (0, hi], the whole of the text.
double positive(const std::string& opt, const std::string& v, double hi) {
    double n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // Written as a negated range so that "nan", which from_chars accepts, is refused as well: each
    // comparison with it is false.
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !(n > 0 && n <= hi))
        usage(opt + " takes a number above 0 and up to " + std::to_string(static_cast<int>(hi)) +
              ", not \"" + v + "\"");
    return n;
}

std::uint64_t unsignedNumber(const std::string& opt, const std::string& v) {
    std::uint64_t n = 0;
    // For an unsigned type from_chars takes no minus sign, so "-1" is an error rather than
    // wrapping round to the largest seed.
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || end != v.data() + v.size() || v.empty())
        usage(opt + " needs a whole number from 0 to 18446744073709551615, not \"" + v + "\"");
    return n;
}

// Why a file cannot be written at path, or "" when it can (checked before a
// run, so a bad path fails at once rather than after minutes of frames).
std::string unwritable(const std::string& path) {
    namespace fs = std::filesystem;
    // Passing an error code makes the filesystem calls answer false on trouble instead of
    // throwing. Its value is not looked at, because the tests below put the reason into words.
    std::error_code ec;
    if (path.empty()) return "no path given";
    if (fs::is_directory(path, ec)) return path + " is a folder";
    fs::path dir = fs::path(path).parent_path();
    // A bare name such as "trace.json" has an empty parent path, which stands for the current
    // folder.
    if (dir.empty()) dir = ".";
    if (!fs::is_directory(dir, ec)) return "there is no folder " + dir.string();
    // The folder has to be writable even when the file already exists, since writeWhole makes its
    // temporary file there.
    if (::access(dir.c_str(), W_OK) != 0)
        return "cannot write in " + dir.string() + ": " + std::strerror(errno);
    if (fs::exists(path, ec) && ::access(path.c_str(), W_OK) != 0)
        return path + ": " + std::strerror(errno);
    return "";
}

// Writes bytes whole under a temporary name beside path, then renames it into place, so a
// reader never meets half a file.
bool writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // The process id keeps two runs writing the same path from sharing a temporary file. Staying
    // in the same folder keeps the rename within one file system, where it replaces the old file
    // in a single step.
    const std::string temp = path + ".tmp-" + std::to_string(::getpid());
    bool ok = false;
    {
        // The inner block closes the stream before the file is renamed.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // The flush pushes out what the stream still buffers, so a full disk shows in ok before
        // the rename is tried.
        ok = static_cast<bool>(out.flush());
    }
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, path, ec);
    if (!ok || ec) std::filesystem::remove(temp, ec);
    return ok && !ec;
}

}  // namespace

// Works in stages: read the words, check each value, check which options go together, then either
// verify a replay and leave or start the game and run it in a window or headless. Bad options and
// scripts end with 2, failures to start, read or write and replays that do not match with 1, and a
// headless run with a nonzero unresolved count with 3. A windowed run returns the status runWindow
// gives.
int main(int argc, char** argv) {
    app::LaunchOptions launch;
    launch.headless = false;
    app::WindowLaunch window;
    // Below zero means --frames was not given, because 0 is a value the option accepts. A windowed
    // run is handed the -1 as it is, and a headless one turns it into 600.
    long long frames = -1;
    double pace = 0;  // headless frames per real second / 60; 0: as fast as they run
    std::string scriptPath, tracePath;
    std::map<std::int64_t, std::string> shots;
    // CLI11 reads the words (names, values, --help, --version); the values are
    // checked here, each with a message that names its option and its range.
    CLI::App cli("Ride a scooter over 20 levels against the clock.", "scooter");
    cli.set_version_flag("--version", std::string("scooter ") + SCOOTER_VERSION);
    // Numbers are first taken as text, so that an empty string can mean "not given" and number()
    // and its kin can word the errors.
    std::string level, frameText, seed, window2, pace2;
    std::vector<std::string> screenshotArgs;
    bool headless = false, online = false, fullscreen = false, noVsync = false, quiet = false;
    cli.add_option("--level", level, "start level N as a single-player race");
    cli.add_option("--level-file", launch.levelFile, "play a level file as a single-player race");
    cli.add_flag("--online", online, "with --level: race level N online, in a quick game");
    cli.add_option("--scene", launch.scene, "start the scene with this name or build index");
    cli.add_option("--edit", launch.edit, "open the level editor on a level file");
    cli.add_flag("--headless", headless, "run without window or sound card, 1/60 s a frame");
    cli.add_option("--frames", frameText, "stop after N frames (headless default: 600)");
    cli.add_option("--seed", seed, "random seed, 0 to 2^64-1 (default 1)");
    cli.add_option("--script", scriptPath, "timed control actions (JSON; see the README)");
    cli.add_option("--trace", tracePath, "one JSON line per frame (\"-\": standard output)");
    // An option that fills a vector would otherwise go on taking the words after its first value.
    // This holds it to one value each time --screenshot appears.
    cli.add_option("--screenshot", screenshotArgs, "F:PATH: a PNG of frame F (repeatable)")
        ->allow_extra_args(false);
    std::string dataDir, assetsDir;
    cli.add_option("--data", dataDir,
                   "one folder for all the game's files (default: the desktop's XDG folders)");
    cli.add_option("--assets", assetsDir, "the game's data folder");
    cli.add_option("--server", launch.server, "HOST:PORT of the game server");
    cli.add_option("--window", window2, "WxH: window size in pixels (default 1280x720)");
    cli.add_flag("--fullscreen", fullscreen, "start in fullscreen (F11 or Alt+Enter toggles)");
    cli.add_flag("--no-vsync", noVsync, "do not wait for the display");
    cli.add_option("--pace", pace2, "headless: at most X times real time");
    cli.add_flag("--quiet", quiet, "do not echo the log to standard error");
    std::string replayPath, verifyPath, ghostTrackPath;
    cli.add_option("--replay", replayPath, "watch a recorded race");
    cli.add_option("--verify-replay", verifyPath, "ride a recorded race again and report it");
    cli.add_option("--ghost-track", ghostTrackPath,
                   "with --verify-replay: write the poses of a ride that matches");
    try {
        // In CLI11 Success derives from ParseError, so its handler has to come first, or --help
        // and --version would end as usage errors.
        cli.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help, --version
        // Only help is answered here, with kHelp. The version is left to CLI11, whose exit()
        // prints it and gives status 0.
        if (dynamic_cast<const CLI::CallForHelp*>(&e)) {
            std::cout << kHelp;
            return 0;
        }
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        usage(e.what());
    }
    launch.headless = headless;
    // This very program rides downloaded ghosts' replays again, in a child of its own (by the
    // kernel's link to it, which holds even when a package update has replaced the file since).
    launch.rider = "/proc/self/exe";
    // Assigned only when given, so that the defaults in LaunchOptions stand otherwise.
    if (!dataDir.empty()) launch.data = dataDir;
    if (!assetsDir.empty()) launch.assets = assetsDir;
    launch.online = online;
    window.fullscreen = fullscreen;
    window.vsync = !noVsync;
    launch.logToStderr = !quiet;
    // The levels' count is the data's: a level past it is told when the game starts.
    if (!level.empty()) launch.level = static_cast<int>(number("--level", level, 1, 999));
    if (!frameText.empty())
        frames = number("--frames", frameText, 0, std::numeric_limits<std::int64_t>::max());
    if (!seed.empty()) launch.seed = unsignedNumber("--seed", seed);
    if (!pace2.empty()) pace = positive("--pace", pace2, 1000);
    if (!launch.server.empty() && !engine::net::parseServerAddress(launch.server))
        usage("--server takes HOST:PORT");
    if (!window2.empty()) {
        // "1280x720" splits at index 4 into "1280" and "720". A missing side, as in "1280x",
        // leaves an empty text, and a second x, as in "1280x720x2", stays in the height; number()
        // refuses both.
        auto x = window2.find('x');
        if (x == std::string::npos) usage("--window takes WIDTHxHEIGHT");
        window.width = static_cast<int>(number("--window", window2.substr(0, x), 1, 16384));
        window.height = static_cast<int>(number("--window", window2.substr(x + 1), 1, 16384));
    }
    for (const std::string& v : screenshotArgs) {
        // The first colon ends the frame number, so the path may hold colons itself:
        // "120:out:a.png" is frame 120 written to "out:a.png".
        auto colon = v.find(':');
        if (colon == std::string::npos) usage("--screenshot takes FRAME:PATH");
        std::string path = v.substr(colon + 1);
        if (std::string why = unwritable(path); !why.empty())
            usage("--screenshot " + v + ": " + why);
        // The map keeps the shots in order of frame, which the check of the last one relies on.
        // Two shots of the same frame leave only the later path.
        shots[number("--screenshot", v.substr(0, colon), 0,
                     std::numeric_limits<std::int64_t>::max())] = path;
    }
    if (launch.level && !launch.scene.empty()) usage("--level and --scene exclude each other");
    if (!launch.edit.empty() && (launch.level || !launch.scene.empty() || launch.online))
        usage("--edit opens the editor alone (no --level, --scene or --online)");
    if (launch.online && !launch.level) usage("--online needs --level N");
    if (!shots.empty() && !launch.headless) usage("--screenshot works with --headless");
    // Worked out here because both the screenshot check and the headless run need the final count.
    std::int64_t runFrames = frames < 0 ? 600 : frames;
    // The last key is the highest frame asked for. Frames count from 0, so a run of 600 takes a
    // shot of frame 599 but not of 600.
    if (!shots.empty() && shots.rbegin()->first >= runFrames)
        usage("--screenshot " + std::to_string(shots.rbegin()->first) +
              ": the run has frames 0 to " + std::to_string(runFrames - 1));
    // Handled before the script is read and the game is started, as this branch always leaves
    // main.
    if (!verifyPath.empty()) {
        // Nothing else runs: a game of its own rides the replay, headless.
        if (!replayPath.empty() || launch.level || !launch.scene.empty() || !scriptPath.empty() ||
            !launch.edit.empty())
            usage("--verify-replay runs alone (no --replay, --level, --scene, --edit or --script)");
        auto read = replay::readFile(verifyPath);
        if (!read.replay) {
            std::cerr << "scooter: " << read.error << '\n';
            return 1;
        }
        // Tested before the ride, so that a bad path costs no time.
        if (!ghostTrackPath.empty())
            if (std::string why = unwritable(ghostTrackPath); !why.empty())
                usage("--ghost-track " + ghostTrackPath + ": " + why);
        const app::Verdict v = app::verify(*read.replay, launch.assets, !ghostTrackPath.empty());
        // A track is written only for a ride that matches, packed together with the replay's own
        // encoded bytes. If the writing fails, main leaves before the verdict is printed, so
        // standard output then holds no JSON.
        if (v.matches && !ghostTrackPath.empty()) {
            if (!writeWhole(ghostTrackPath,
                            replay::encodeTrack(replay::encode(*read.replay), v.track))) {
                std::cerr << "scooter: cannot write the ghost track " << ghostTrackPath << '\n';
                return 1;
            }
        }
        std::cout << app::verdictJson(*read.replay, v).dump(2) << '\n';
        // A replay that does not match shares status 1 with one that cannot be read; the printed
        // verdict tells them apart.
        return v.matches ? 0 : 1;
    }
    // The branch above has returned if --verify-replay was given, so a track path still set at
    // this point has no ride to go with.
    if (!ghostTrackPath.empty()) usage("--ghost-track goes with --verify-replay");
    std::optional<replay::Replay> watched;
    if (!replayPath.empty()) {
        if (launch.level || !launch.scene.empty() || !scriptPath.empty() || !launch.edit.empty())
            usage("--replay plays the race it holds (no --level, --scene, --edit or --script)");
        auto read = replay::readFile(replayPath);
        if (!read.replay) {
            std::cerr << "scooter: " << read.error << '\n';
            return 1;
        }
        watched = std::move(read.replay);
        // The recorded seed makes the race draw the same random numbers again. A --seed on the
        // command line still wins.
        if (seed.empty()) launch.seed = watched->seed;
    }
    std::string scriptText;
    if (!scriptPath.empty()) {
        std::error_code ec;
        // A folder can be opened as a stream on Linux and fails only when read, so the kind of
        // file is checked first to give a clear message.
        if (!std::filesystem::is_regular_file(scriptPath, ec))
            usage("the script " + scriptPath + " is not a file");
        std::ifstream in(scriptPath);
        if (!in) usage("cannot read the script " + scriptPath + ": " + std::strerror(errno));
        // The text is read before the game starts, so a missing script fails early; it is parsed
        // further down, once the game is up.
        scriptText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) usage("cannot read the script " + scriptPath);
    }

    // The final 0 in the setenv calls leaves a variable alone when the environment already sets
    // it.
    if (!launch.headless) {
        // The window's class is the game's name, which the .desktop entry's
        // StartupWMClass names, so docks group the window with its launcher.
        ::setenv("SDL_APP_NAME", SCOOTER_GAME_NAME, 0);
        ::setenv("SDL_VIDEO_X11_WMCLASS", SCOOTER_GAME_NAME, 0);
        ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", SCOOTER_GAME_NAME, 0);
        // Checked before anything starts, so a game started where nobody can
        // see it stops at once rather than racing unseen.
        if (std::string why = engine::gfx::displayProblem(); !why.empty()) {
            std::cerr << "scooter: no display: set DISPLAY or use --headless (" << why << ")\n";
            return 1;
        }
    }

    std::unique_ptr<engine::Game> game;
    try {
        std::unique_ptr<engine::sound::SoundSystem> sound;
        // A headless run leaves the pointer null, and startGame is then handed no sound system.
        if (!launch.headless) {
            // The window opens the device once its first frame is shown.
            engine::sound::DeviceSettings device;
            device.openLater = true;
            sound = engine::sound::makeDeviceSoundSystem(
                [](const std::string& s) { std::cerr << s << '\n'; }, device);
        }
        game = app::startGame(launch, std::move(sound));
    } catch (const std::exception& e) {
        std::cerr << "scooter: " << e.what() << '\n';
        return 1;
    }

    if (watched) {
        std::string why;
        // The viewer may be absent, in which case the replay is played straight into the game by
        // startPlayback. Either way a failure fills why, and the run stops before its first frame.
        auto* viewer = game->platform<app::ReplayViewer>();
        // Headless the race plays through at its own pace, the strip drawn in screenshots.
        if (viewer) viewer->setQuitOnClose(true);
        if (!(viewer ? viewer->open(*watched, &why) : app::startPlayback(*game, *watched, &why))) {
            std::cerr << "scooter: " << replayPath << ": " << why << '\n';
            return 1;
        }
    }
    app::RunOptions run;
    if (!scriptPath.empty()) {
        try {
            // A fault in the script ends with status 2, like a bad option, and not with the 1 of a
            // game that cannot start.
            run.script = app::readScript(scriptText);
        } catch (const std::exception& e) {
            std::cerr << "scooter: " << scriptPath << ": " << e.what() << '\n';
            return 2;
        }
    }
    if (!launch.headless) {
        // The settings' window and vsync, unless the command line says otherwise.
        if (auto* g = GameSettings::find(*game)) {
            // A saved place counts only when it is known and --window is absent. A size from the
            // command line therefore drops the saved position too, since both are taken together.
            const menus::WindowPlace& place = g->settings.window;
            if (place.known && window2.empty()) {
                window.width = place.width;
                window.height = place.height;
                window.placed = true;
                window.x = place.x;
                window.y = place.y;
            }
            // The saved choice replaces the default, but --no-vsync holds whatever the settings
            // say.
            if (!noVsync) window.vsync = g->settings.vsync;
        }
        window.frames = frames;
        return app::runWindow(*game, window);
    }
    run.frames = runFrames;
    run.pace = pace;
    std::ofstream traceFile;
    if (tracePath == "-")
        run.trace = &std::cout;
    else if (!tracePath.empty()) {
        // Device paths such as /dev/stdout skip the folder test, because /dev itself is usually
        // not writable for a player although the device is. The open below still catches one that
        // cannot be written.
        if (std::string why = unwritable(tracePath);
            !why.empty() && tracePath.rfind("/dev/", 0) != 0)
            usage("cannot write the trace " + tracePath + ": " + why);
        traceFile.open(tracePath);
        if (!traceFile) usage("cannot write the trace " + tracePath + ": " + std::strerror(errno));
        run.trace = &traceFile;
    }
    std::unique_ptr<engine::gfx::Renderer> offscreen;
    // A renderer is made only when there is something to draw, so a headless run without
    // screenshots needs no graphics at all. The run borrows it by plain pointer, so offscreen has
    // to outlive the run.
    if (!shots.empty()) {
        engine::gfx::RendererOptions ro;
        ro.fontPath = SCOOTER_FONT;
        offscreen = engine::gfx::Renderer::createOffscreen(ro);
        run.renderer = offscreen.get();
        run.screenshots = shots;
    }
    app::RunResult result = app::run(*game, run);
    // Locals are destroyed in reverse order, so offscreen goes before game. The game has to let go
    // of the renderer while it still exists.
    if (offscreen) game->releaseRenderer();
    if (run.trace) {
        // Stream errors can stay hidden in the buffer until it is written out, so the flush comes
        // before the test. A trace cut short by a full disk then fails the run.
        run.trace->flush();
        if (!*run.trace) {
            std::cerr << "scooter: cannot write the trace " << tracePath << " ("
                      << std::strerror(errno) << ")\n";
            return 1;
        }
    }
    // Load and write errors take precedence over the unresolved count, so status 3 means that the
    // run had neither.
    if (!result.loadError.empty() || !result.writeError.empty()) return 1;
    return result.unresolved == 0 ? 0 : 3;
}
