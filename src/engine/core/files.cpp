#include "engine/core/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace engine {

Files::Files(std::filesystem::path dataFolder, std::filesystem::path assetFolder)
    : data_(std::move(dataFolder)), assets_(std::move(assetFolder)) {
    std::error_code ec;
    std::filesystem::create_directories(data_, ec);  // a failure shows in writeProblem()
    // Two games on one folder would each rewrite the save from their own
    // record, and the later write would undo the earlier one's results.
    lockFd_ = ::open(data_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(lockFd_);
        lockFd_ = -1;
        if (err == EWOULDBLOCK)
            throw FolderInUse("the data folder " + data_.string() +
                              " is in use by another game; close that one, or give this one "
                              "another folder with --data");
    }
}

Files::~Files() {
    if (lockFd_ >= 0) ::close(lockFd_);
}

std::string Files::writeProblem() const {
    std::error_code ec;
    if (!std::filesystem::is_directory(data_, ec))
        return data_.string() +
               (std::filesystem::exists(data_, ec) ? " is not a folder" : " cannot be made");
    const auto probe = data_ / (".write-test-" + std::to_string(::getpid()));
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {  // left by a killed game that had our process id
        ::unlink(probe.c_str());
        fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    if (fd < 0) return "cannot write in " + data_.string() + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return "";
}

std::filesystem::path Files::defaultDataFolder(const std::string& gameName) {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / gameName;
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
