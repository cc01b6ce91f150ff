// Start-up and peak memory of the real game binary: runs `scooter --level 1
// --frames 1` again and again, headless and (when there is a display, e.g.
// under `xvfb-run -a`) in a window, and reports medians:
//   headless, exec to exit after one simulated frame, nothing drawn;
//   headless, exec to the first frame drawn offscreen (the frame read back
//     for a screenshot, noted by the preloaded probe before the PNG is written);
//   window, exec to the return of the first present (the probe notes it),
//     and from there to the second present (target: at most 20 ms: no frame
//     waits for the sound's synthesis), beside min_window, a minimal SDL program that opens the
//     same window and presents one frame with content.
// Peak memory is the resident peak. Targets: headless at most 20 ms; in a
// window at most 210 ms and within 30 ms of the minimal program, with peak
// memory at most the minimal program's plus 20 MiB. The window figures are
// refused (exit status 1) when SDL draws on a driver that is no real display.
//
//   bench_startup [--runs N] [--binary PATH] [--splash 1]
// With --splash 1 the game starts as a player starts it (no --level): the
// first frame drawn is the splash screen.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    double exitMs = 0;    // wall time, exec to exit
    double firstMs = 0;   // exec to the return of the first present; 0 if none was seen
    double secondMs = 0;  // the first present's return to the second's; 0 if none was seen
    double mib = 0;       // peak resident set
    std::string driver;   // SDL's video driver at the first frame, as the probe saw it
};

// Drivers that draw nowhere: a window figure made on one is no window's.
bool realDisplay(const std::string& driver) {
    return !driver.empty() && driver != "none" && driver != "offscreen" && driver != "dummy" &&
           driver != "evdev";
}

// Runs the command with its output discarded; false if it did not exit with 0.
// With a probe, the child preloads it and reports its first present in `mark`.
bool runOnce(const std::vector<std::string>& args, const std::string& probe,
             const std::filesystem::path& mark, Sample& out) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    if (!probe.empty()) {
        env.push_back("LD_PRELOAD=" + probe);
        env.push_back("BENCH_FIRST_FRAME_FILE=" + mark.string());
        std::filesystem::remove(mark);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    auto t0 = Clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    out.exitMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    out.mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // reported in KiB
    out.firstMs = 0;
    out.secondMs = 0;
    out.driver.clear();
    long long ns = 0, second = 0;
    std::ifstream noted(mark);
    if (!probe.empty() && (noted >> ns)) {
        noted >> out.driver;
        auto start = std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch());
        out.firstMs = static_cast<double>(ns - start.count()) / 1e6;
        if (noted >> second) out.secondMs = static_cast<double>(second - ns) / 1e6;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Stats {
    double median = 0, min = 0, max = 0;
};

Stats stats(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

struct Figures {
    bool ok = false;
    bool refused = false;  // drawn on a driver that is no real display
    Stats time;            // exec to the probe's mark, or to exit without a probe; ms
    Stats exit;            // exec to exit, ms
    Stats second;          // the first present to the second, ms (none: all 0)
    Stats mib;             // peak resident set
};

// Runs the command `runs` times (after one run that warms the file cache).
// With window set, a run whose frame SDL drew on a driver that is no real
// display ends the whole benchmark: its figures would be bogus.
Figures measure(const char* what, const std::vector<std::string>& args, const std::string& probe,
                const std::filesystem::path& mark, int runs, bool window = false) {
    Figures f;
    Sample s;
    if (!runOnce(args, probe, mark, s)) {
        std::printf("%s: failed to run %s\n", what, args[0].c_str());
        return f;
    }
    if (window && !realDisplay(s.driver)) {
        std::fprintf(stderr,
                     "%s: refused: SDL drew on the \"%s\" video driver, which is no real display "
                     "(DISPLAY=%s); run under xvfb-run -a or on a desktop\n",
                     what, s.driver.c_str(),
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "unset");
        f.refused = true;
        return f;
    }
    std::vector<double> exitMs, firstMs, secondMs, mib;
    for (int i = 0; i < runs; ++i) {
        if (!runOnce(args, probe, mark, s)) {
            std::printf("%s: run %d failed\n", what, i);
            return f;
        }
        if (!probe.empty() && s.firstMs <= 0) {
            std::printf("%s: the probe saw no frame\n", what);
            return f;
        }
        exitMs.push_back(s.exitMs);
        firstMs.push_back(s.firstMs);
        secondMs.push_back(s.secondMs);
        mib.push_back(s.mib);
    }
    f.ok = true;
    f.exit = stats(exitMs);
    f.time = probe.empty() ? f.exit : stats(firstMs);
    f.mib = stats(mib);
    f.second = stats(secondMs);
    return f;
}

void report(const char* what, const Figures& f, double msTarget) {
    if (!f.ok) return;
    std::printf("%s: median %6.1f ms (min %6.1f, max %6.1f)", what, f.time.median, f.time.min,
                f.time.max);
    if (msTarget > 0)
        std::printf("; target <= %.0f: %s", msTarget, f.time.median <= msTarget ? "met" : "MISSED");
    std::printf("; exec to exit %.1f ms; peak memory %.1f MiB\n", f.exit.median, f.mib.median);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 21;
    std::string binary = SCOOTER_BINARY;
    bool splash = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--binary")
            binary = argv[i + 1];
        else if (a == "--splash")
            splash = std::atoi(argv[i + 1]) != 0;
    }
    // A data folder of its own that already exists, as on any start after the first.
    auto data =
        std::filesystem::temp_directory_path() / ("scooter-startup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data);
    std::vector<std::string> common = {binary, "--level", "1",      "--frames",
                                       "1",    "--quiet", "--data", data.string()};
    if (splash) common.erase(common.begin() + 1, common.begin() + 3);

    std::printf("%d runs each, medians\n", runs);
    auto headless = common;
    headless.push_back("--headless");
    report("Start-up headless, exec to exit after one simulated frame (nothing drawn)",
           measure("headless", headless, "", {}, runs), 20);
    auto drawn = headless;
    drawn.push_back("--screenshot");
    drawn.push_back("0:" + (data / "first.png").string());
    report("Start-up headless, exec to the first frame drawn offscreen",
           measure("headless drawn", drawn, SCOOTER_PROBE, data / "first-frame", runs), 0);
    if (std::getenv("DISPLAY")) {
        // Two frames: the second present's distance from the first says
        // whether the race's first frames wait for anything (the sound).
        auto window = common;
        *(std::find(window.begin(), window.end(), "--frames") + 1) = "2";
        window.push_back("--no-vsync");
        Figures game = measure("window", window, SCOOTER_PROBE, data / "first-frame", runs, true);
        Figures bare = measure("minimal window", {MIN_WINDOW}, SCOOTER_PROBE, data / "first-frame",
                               runs, true);
        if (game.refused || bare.refused) {
            std::error_code ec;
            std::filesystem::remove_all(data, ec);
            return 1;
        }
        report("Start-up in a window, exec to the first present", game, 210);
        if (game.ok && game.second.median > 0)
            std::printf(
                "  its second frame presented %.1f ms after the first (min %.1f, max %.1f); "
                "target <= 20: %s\n",
                game.second.median, game.second.min, game.second.max,
                game.second.median <= 20 ? "met" : "MISSED");
        report("Minimal SDL program, same window, exec to its first present", bare, 0);
        if (game.ok && bare.ok)
            std::printf(
                "Window against the minimal program: %+.1f ms (target <= +30: %s), peak memory "
                "%+.1f MiB (target <= +20: %s)\n",
                game.time.median - bare.time.median,
                game.time.median - bare.time.median <= 30 ? "met" : "MISSED",
                game.mib.median - bare.mib.median,
                game.mib.median - bare.mib.median <= 20 ? "met" : "MISSED");
    } else {
        std::printf("Start-up in a window skipped: no DISPLAY (run under xvfb-run -a)\n");
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return 0;
}
