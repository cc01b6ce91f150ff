// Start-up and peak memory of the real game binary: runs `scooter --level 1
// --frames 1` again and again, headless and (when there is a display, e.g.
// under `xvfb-run -a`) in a window, and reports the medians of the wall time
// from exec to exit and of the peak resident memory. Exit comes right after
// the first frame with content, so the time is an upper bound of the start-up.
// Targets: headless at most 60 ms and 60 MiB; in a window 300 ms and 130 MiB.
//
//   bench_startup [--runs N] [--binary PATH]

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
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Sample {
    double ms = 0;   // wall time, exec to exit
    double mib = 0;  // peak resident set
};

// Runs the command with its output discarded; false if it did not exit with 0.
bool runOnce(const std::vector<std::string>& args, Sample& out) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    out.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    out.mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // reported in KiB
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void measure(const char* what, const std::vector<std::string>& args, int runs, double msTarget,
             double mibTarget) {
    Sample s;
    if (!runOnce(args, s)) {  // also warms the file cache
        std::printf("%-9s failed to run: %s\n", what, args[0].c_str());
        return;
    }
    std::vector<double> ms, mib;
    for (int i = 0; i < runs; ++i) {
        if (!runOnce(args, s)) {
            std::printf("%-9s run %d failed\n", what, i);
            return;
        }
        ms.push_back(s.ms);
        mib.push_back(s.mib);
    }
    double t = median(ms), m = median(mib);
    std::printf(
        "%-9s start-up median %6.1f ms (min %6.1f, max %6.1f; target <= %3.0f: %s)   "
        "peak memory median %6.1f MiB (max %6.1f; target <= %3.0f: %s)\n",
        what, t, *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
        msTarget, t <= msTarget ? "met" : "MISSED", m, *std::max_element(mib.begin(), mib.end()),
        mibTarget, m <= mibTarget ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 21;
    std::string binary = SCOOTER_BINARY;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--binary")
            binary = argv[i + 1];
    }
    // A data folder of its own that already exists, as on any start after the first.
    auto data =
        std::filesystem::temp_directory_path() / ("scooter-startup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data);
    std::vector<std::string> common = {binary, "--level", "1",      "--frames",
                                       "1",    "--quiet", "--data", data.string()};

    auto headless = common;
    headless.push_back("--headless");
    measure("headless", headless, runs, 60, 60);
    if (std::getenv("DISPLAY")) {
        auto window = common;
        window.push_back("--no-vsync");
        measure("window", window, runs, 300, 130);
    } else {
        std::printf("window    skipped: no DISPLAY (run under xvfb-run -a)\n");
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return 0;
}
