#include "engine/core/files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace engine {

Files::Files(std::filesystem::path dataFolder, std::filesystem::path assetFolder)
    : data_(std::move(dataFolder)), assets_(std::move(assetFolder)) {
    std::error_code ec;
    std::filesystem::create_directories(data_, ec);  // a failure shows later, when a write fails
}

std::filesystem::path Files::defaultDataFolder(const std::string& gameName) {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / gameName;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / gameName;
    return std::filesystem::current_path() / ("." + gameName);
}

bool Files::exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::optional<std::string> Files::readAll(const std::filesystem::path& path) {
    // A folder or a FIFO opens, then reads as nothing or blocks.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace engine
