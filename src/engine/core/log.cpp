/*
 * Writes each line to stderr and, with a time stamp, to a file of limited size, and keeps the
 * latest lines in memory. openRun() shifts the older files before it starts a new one and resets
 * the byte count that line() checks.
 */
#include "engine/core/log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>

namespace engine {

namespace {
constexpr size_t kRecentLines = 1000;  // enough for a test to look back over a race

// "2027-01-02T16:20:01.123Z ": UTC, so lines of runs in other time zones still sort.
std::string stamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char buf[40];
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &utc);
    // Continues at the end of what strftime wrote; the milliseconds are padded to three digits so
    // that stamps sort as text.
    std::snprintf(buf + n, sizeof buf - n, ".%03dZ ", static_cast<int>(ms));
    return buf;
}
}  // namespace

Log::Log(const std::string& filePath, bool toStderr) : toStderr_(toStderr) {
    if (!filePath.empty()) file_.open(filePath, std::ios::app);
}

void Log::openRun(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto numbered = [&](int n) {
        fs::path p = path;
        p += "." + std::to_string(n);
        return p;
    };
    fs::remove(numbered(kKeptRuns - 1), ec);
    // From the oldest down, so no rename overwrites a file not yet moved: .3 to .4, .2 to .3, .1
    // to .2. Errors are ignored, as early runs lack some files.
    for (int n = kKeptRuns - 2; n >= 1; --n) fs::rename(numbered(n), numbered(n + 1), ec);
    fs::rename(path, numbered(1), ec);
    if (file_.is_open()) file_.close();
    file_.open(path, std::ios::trunc);
    written_ = 0;
}

void Log::line(std::string_view text) {
    if (toStderr_) std::cerr << text << '\n';
    if (file_.is_open()) {
        // 26 is the 25 characters of the stamp plus the newline.
        if (written_ + text.size() + 26 > kMaxRunBytes) {
            file_ << stamp() << "(the log of this run stops here: it reached "
                  << (kMaxRunBytes >> 20) << " MiB)\n";
            file_.close();
        } else {
            const std::string at = stamp();
            file_ << at << text << '\n';
            file_.flush();
            written_ += at.size() + text.size() + 1;
        }
    }
    // Dropping the older 500 at once spares shifting the whole vector on every line.
    if (recent_.size() == kRecentLines)
        recent_.erase(recent_.begin(), recent_.begin() + kRecentLines / 2);
    recent_.emplace_back(text);
}

}  // namespace engine
