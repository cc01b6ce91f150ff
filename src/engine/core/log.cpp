#include "engine/core/log.h"

#include <iostream>

namespace engine {

namespace {
constexpr size_t kRecentLines = 1000;  // enough for a test to look back over a race
}

Log::Log(const std::string& filePath, bool toStderr) : toStderr_(toStderr) {
    if (!filePath.empty()) file_.open(filePath, std::ios::app);
}

void Log::line(std::string_view text) {
    if (toStderr_) std::cerr << text << '\n';
    if (file_.is_open()) {
        file_ << text << '\n';
        file_.flush();
    }
    if (recent_.size() == kRecentLines)
        recent_.erase(recent_.begin(), recent_.begin() + kRecentLines / 2);
    recent_.emplace_back(text);
}

}  // namespace engine
