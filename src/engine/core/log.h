#pragma once
// The diagnostic log: plain text lines, written to stderr and to a file in the
// data folder. Lines carry no level or format; the game's messages are read as
// they stand.

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log {
  public:
    Log() = default;
    // Opens (appending) the log file; an empty path logs to stderr only.
    explicit Log(const std::string& filePath, bool toStderr = true);

    // Writes one line.
    void line(std::string_view text);

    // Every line written so far, kept for tests and the headless trace (bounded).
    const std::vector<std::string>& recent() const { return recent_; }
    void setEcho(bool toStderr) { toStderr_ = toStderr; }

  private:
    std::ofstream file_;
    bool toStderr_ = true;
    std::vector<std::string> recent_;
};

}  // namespace engine
