#pragma once
// The diagnostic log: plain text lines, written to stderr and to a file. Lines
// carry no level or format; the game's messages are read as they stand. In the
// file each line starts with its UTC time, and each run starts a file of its
// own, the last few runs kept beside it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log {
  public:
    // Runs kept: this run's file and the previous ones as <name>.1 (the last) to <name>.4.
    static constexpr int kKeptRuns = 5;
    // Bytes one run writes at most into its file; past them one line says so and
    // the rest goes to stderr alone, so a run gone wrong cannot fill the disk.
    static constexpr std::uintmax_t kMaxRunBytes = 4u << 20;

    Log() = default;
    // Opens (appending) the log file; an empty path logs to stderr only.
    explicit Log(const std::string& filePath, bool toStderr = true);

    // Starts this run's file at path: the files of earlier runs move one place
    // back (path.1, path.2, ...) and the oldest beyond kKeptRuns goes.
    void openRun(const std::filesystem::path& path);

    // Writes one line.
    void line(std::string_view text);

    // Every line written so far, kept for tests and the headless trace (bounded).
    const std::vector<std::string>& recent() const { return recent_; }
    void setEcho(bool toStderr) { toStderr_ = toStderr; }

  private:
    std::ofstream file_;
    bool toStderr_ = true;
    std::uintmax_t written_ = 0;  // bytes written to file_ by this run
    std::vector<std::string> recent_;
};

}  // namespace engine
