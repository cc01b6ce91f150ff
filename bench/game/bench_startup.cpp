// Start-up and peak memory of the real game binary: runs `scooter --level 1
// --frames 1` again and again, headless and (when there is a display, e.g.
// under `xvfb-run -a`) in a window, and reports medians. Headless, the time
// runs from exec to exit, right after the first frame. In a window it runs
// from exec to the return of the first present, which a preloaded probe
// notes (exec to exit is shown beside it). Peak memory is the resident peak.
// Targets: headless at most 60 ms and 60 MiB; in a window 300 ms and 130 MiB.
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
    double exitMs = 0;   // wall time, exec to exit
    double firstMs = 0;  // exec to the return of the first present; 0 if none was seen
    double mib = 0;      // peak resident set
};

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
    long long ns = 0;
    if (!probe.empty() && (std::ifstream(mark) >> ns)) {
        auto start = std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch());
        out.firstMs = static_cast<double>(ns - start.count()) / 1e6;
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

void measure(const char* what, const std::vector<std::string>& args, const std::string& probe,
             const std::filesystem::path& mark, int runs, double msTarget, double mibTarget) {
    Sample s;
    if (!runOnce(args, probe, mark, s)) {  // also warms the file cache
        std::printf("%-9s failed to run: %s\n", what, args[0].c_str());
        return;
    }
    std::vector<double> exitMs, firstMs, mib;
    for (int i = 0; i < runs; ++i) {
        if (!runOnce(args, probe, mark, s)) {
            std::printf("%-9s run %d failed\n", what, i);
            return;
        }
        exitMs.push_back(s.exitMs);
        firstMs.push_back(s.firstMs);
        mib.push_back(s.mib);
    }
    Stats exit = stats(exitMs), t = probe.empty() ? exit : stats(firstMs), m = stats(mib);
    std::printf("%-9s start-up median %6.1f ms (min %6.1f, max %6.1f; target <= %3.0f: %s)", what,
                t.median, t.min, t.max, msTarget, t.median <= msTarget ? "met" : "MISSED");
    if (!probe.empty()) std::printf("; exec to exit %6.1f ms", exit.median);
    std::printf("\n%-9s peak memory median %6.1f MiB (max %6.1f; target <= %3.0f: %s)\n", what,
                m.median, m.max, mibTarget, m.median <= mibTarget ? "met" : "MISSED");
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

    auto headless = common;
    headless.push_back("--headless");
    measure("headless", headless, "", {}, runs, 60, 60);
    if (std::getenv("DISPLAY")) {
        auto window = common;
        window.push_back("--no-vsync");
        measure("window", window, SCOOTER_PROBE, data / "first-frame", runs, 300, 130);
    } else {
        std::printf("window    skipped: no DISPLAY (run under xvfb-run -a)\n");
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return 0;
}
