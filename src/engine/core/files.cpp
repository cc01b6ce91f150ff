/*
 * Decides where a game keeps its data, settings, log and screenshots, and guards the data folder
 * against a second running game. Folders holds the paths, either one folder for everything or the
 * XDG ones with fallbacks, and Files is built from it. The Files constructor makes the folders and
 * takes a lock that lasts until the destructor. Most file-system errors go into an error_code, to
 * be returned as text or ignored; exceptions are kept for having no usable folder and for a folder
 * already in use.
 */
#include "engine/core/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>

namespace engine {

namespace {

// An XDG variable's folder: only an absolute path counts.
std::optional<std::filesystem::path> absoluteVar(const std::function<const char*(const char*)>& env,
                                                 const char* name) {
    const char* v = env(name);
    // Unset, empty and relative values all count as not given, which sends the caller to its next
    // choice.
    if (!v || !*v || v[0] != '/') return std::nullopt;
    return std::filesystem::path(v);
}

// XDG_PICTURES_DIR from user-dirs.dirs: a line XDG_PICTURES_DIR="$HOME/Pictures"
// or an absolute path in quotes.
std::optional<std::filesystem::path> userDirsPictures(const std::filesystem::path& configHome,
                                                      const std::filesystem::path& home) {
    std::ifstream in(configHome / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=\"";
    while (std::getline(in, line)) {
        // Matches only at the very start of a line, so a line commented out with '#' is skipped.
        // The first match decides, even if its value turns out unusable.
        if (line.rfind(key, 0) != 0) continue;
        auto end = line.find('"', key.size());
        if (end == std::string::npos) return std::nullopt;
        std::string value = line.substr(key.size(), end - key.size());
        // Only a leading $HOME is expanded: with home /home/u, "$HOME/Pictures" loses its first 5
        // characters and becomes /home/u/Pictures.
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty()) return std::nullopt;
            value = home.string() + value.substr(5);
        }
        if (value.empty() || value[0] != '/') return std::nullopt;
        // "$HOME/" alone means "no pictures folder" to xdg-user-dirs.
        if (std::filesystem::path(value).lexically_normal() ==
            std::filesystem::path(home.string() + "/").lexically_normal())
            return std::nullopt;
        return std::filesystem::path(value);
    }
    // Also reached when the file doesn't exist, since getline fails at once on a stream that
    // didn't open.
    return std::nullopt;
}

}  // namespace

// The final false marks this as not XDG, which makes moveOldFiles do nothing.
Folders Folders::single(const std::filesystem::path& dir) {
    return {dir, dir, dir, dir, false};
}

Folders Folders::xdgFor(const std::string& gameName, std::string* note) {
    return xdgFor(
        gameName, [](const char* name) { return std::getenv(name); }, note);
}

// Takes the environment as a function, so a caller can supply its own variables. Throws only if a
// folder is needed that neither its variable nor a home folder can provide.
Folders Folders::xdgFor(const std::string& gameName,
                        const std::function<const char*(const char*)>& env, std::string* note) {
    std::filesystem::path home;
    if (const char* h = env("HOME"); h && h[0] == '/') {
        home = h;
    } else {
        // Started without HOME (a service, env -i): the account's own home folder,
        // said aloud so that nobody looks for the files in the current folder.
        const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf gives -1 when the system names no size, hence the fixed fallback. The strings in
        // pw point into this buffer, so pw_dir has to be copied into home before the block ends.
        std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
        struct passwd pw {};
        struct passwd* found = nullptr;
        // getpwuid_r returns 0 even when the user has no entry; only a null found tells that case
        // apart.
        if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir && found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    auto base = [&](const char* var, const char* underHome) -> std::filesystem::path {
        if (auto p = absoluteVar(env, var)) return *p;
        if (home.empty())
            throw std::runtime_error(
                std::string("no folder for the game's files: neither HOME nor ") + var +
                " is set and the account has no home folder; set HOME, or give a folder with "
                "--data DIR");
        return home / underHome;
    };
    Folders f;
    f.xdg = true;
    f.data = base("XDG_DATA_HOME", ".local/share") / gameName;
    // Kept without the game's name because user-dirs.dirs lies directly in the configuration
    // folder.
    const std::filesystem::path configHome = base("XDG_CONFIG_HOME", ".config");
    f.config = configHome / gameName;
    f.state = base("XDG_STATE_HOME", ".local/state") / gameName;
    // The environment wins over user-dirs.dirs, and the data folder is the last resort, so
    // pictures is always set.
    if (auto p = absoluteVar(env, "XDG_PICTURES_DIR"))
        f.pictures = *p;
    else if (auto q = userDirsPictures(configHome, home))
        f.pictures = *q;
    else
        f.pictures = f.data;
    // HOME is asked for again because home may by now hold the account's folder. With a usable
    // HOME, *note is left untouched.
    const char* h = env("HOME");
    if (note && !(h && h[0] == '/'))
        *note = "HOME is not set: the game keeps its data in " + f.data.string() +
                ", its settings in " + f.config.string() + " and its log in " + f.state.string();
    return f;
}

Files::Files(std::filesystem::path dataFolder, std::filesystem::path assetFolder)
    : Files(Folders::single(dataFolder), std::move(assetFolder)) {}

// data_ is initialised from folders_, so folders_ must stay declared before it in the class.
Files::Files(Folders folders, std::filesystem::path assetFolder)
    : folders_(std::move(folders)), data_(folders_.data), assets_(std::move(assetFolder)) {
    std::error_code ec;
    std::filesystem::create_directories(data_, ec);  // a failure shows in writeProblem()
    // The others fail quietly: the log and the settings say so when written.
    for (const auto* dir : {&folders_.config, &folders_.state})
        if (*dir != data_) std::filesystem::create_directories(*dir, ec);
    // Two games on one folder would each rewrite the save from their own
    // record, and the later write would undo the earlier one's results.
    lockFd_ = ::open(data_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // LOCK_NB makes a taken lock fail at once instead of waiting. Only EWOULDBLOCK stops the game;
    // if the folder can't be opened, or locking fails for another reason, it runs on without a
    // lock.
    if (lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close may overwrite errno. The close is needed here because the
        // destructor doesn't run when this constructor throws.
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
    // Closing the descriptor also releases the lock.
    if (lockFd_ >= 0) ::close(lockFd_);
}

// Creates and removes a real file, which also catches cases that permission bits don't show, such
// as a read-only mount. An empty result means the write worked.
std::string Files::writeProblem() const {
    std::error_code ec;
    if (!std::filesystem::is_directory(data_, ec))
        return data_.string() +
               (std::filesystem::exists(data_, ec) ? " is not a folder" : " cannot be made");
    const auto probe = data_ / (".write-test-" + std::to_string(::getpid()));
    // O_EXCL refuses a name that already exists, so the probe never opens somebody else's file or
    // follows a link.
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

// Brings settings and log from the data folder to their XDG places. Returns one message for each
// file it tried to move, so a later start with nothing left to move returns an empty list.
std::vector<std::string> Files::moveOldFiles() {
    std::vector<std::string> said;
    if (!folders_.xdg) return said;
    namespace fs = std::filesystem;
    for (const auto& [name, to] : {std::pair{std::string("settings.json"), settingsFile()},
                                   std::pair{std::string("game.log"), logFile()}}) {
        const fs::path from = data_ / name;
        std::error_code ec;
        if (from == to || !fs::is_regular_file(from, ec)) continue;
        if (fs::exists(to, ec)) continue;  // moved before; the old one is left alone
        fs::rename(from, to, ec);
        // rename can't cross file systems. The old file is removed only after copy_file succeeds,
        // and ec then holds the result of the last step for the message below.
        if (ec == std::errc::cross_device_link) {
            // Another file system: copied whole first, so nothing is lost on the way.
            if (fs::copy_file(from, to, ec)) fs::remove(from, ec);
        }
        said.push_back(ec ? "Cannot move " + from.string() + " to " + to.string() + ": " +
                                ec.message()
                          : "Moved " + from.string() + " to " + to.string() +
                                " (the desktop's folder for it)");
    }
    return said;
}

// The stamp is local time to the second, so a second shot within that second finds its name taken
// and gets "-2", then "-3" and so on. Only a path is chosen; nothing is created.
std::filesystem::path Files::screenshotFile(const std::string& gameName,
                                            std::chrono::system_clock::time_point when) const {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    ::localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = gameName + "-" + stamp;
    std::error_code ec;
    std::filesystem::path p = folders_.pictures / (base + ".png");
    for (int n = 2; std::filesystem::exists(p, ec) && n < 1000; ++n)
        p = folders_.pictures / (base + "-" + std::to_string(n) + ".png");
    return p;
}

// False for folders, and also when the path can't be examined.
bool Files::exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// An empty file gives an empty string, while nullopt means it isn't a regular file or can't be
// opened.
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
