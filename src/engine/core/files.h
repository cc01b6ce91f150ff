#pragma once
// The game's persistent data folder and the read-only asset folder.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// Thrown when another game holds the data folder.
class FolderInUse : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The folders a game keeps its files in, by kind.
struct Folders {
    std::filesystem::path data;      // the save, the services' database, account tokens
    std::filesystem::path config;    // settings.json
    std::filesystem::path state;     // the log
    std::filesystem::path pictures;  // screenshots
    bool xdg = false;                // laid out as the XDG base directories (not --data)

    // Everything in one folder, as --data DIR asks.
    static Folders single(const std::filesystem::path& dir);
    // The XDG base directories of gameName: $XDG_DATA_HOME/<game> (default
    // ~/.local/share), $XDG_CONFIG_HOME/<game> (~/.config), $XDG_STATE_HOME/<game>
    // (~/.local/state) and $XDG_PICTURES_DIR (also read from user-dirs.dirs; else
    // the data folder). A relative value counts as unset. Without HOME the
    // account's home folder is used and *note says so; throws std::runtime_error
    // when no folder can be found at all. env looks a variable up (getenv).
    static Folders xdgFor(const std::string& gameName,
                          const std::function<const char*(const char*)>& env, std::string* note);
    static Folders xdgFor(const std::string& gameName, std::string* note = nullptr);
};

class Files {
  public:
    // dataFolder: where saves, the log and databases live; created if missing,
    // and held for this game alone (an exclusive advisory lock on the folder)
    // until the Files goes. Throws FolderInUse when another game (in this
    // process or another) holds it. A folder that cannot be opened is not
    // locked; writeProblem() says why nothing can be saved there.
    // assetFolder: the shipped data/ folder (scenes, prefabs, images).
    Files(std::filesystem::path dataFolder, std::filesystem::path assetFolder);
    // The same with each kind of file in its own folder (each created if missing).
    Files(Folders folders, std::filesystem::path assetFolder);
    ~Files();
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    // Why files cannot be written in the data folder (it is a file, or not
    // writable), or "" when they can. Tries a file of its own there.
    std::string writeProblem() const;

    // Moves the files an older game kept in the data folder (settings.json,
    // game.log) to their XDG folders, once: only where the new place has none.
    // Returns a line for the log per file moved or left.
    std::vector<std::string> moveOldFiles();

    // Persistent data folder, as a string path without a trailing slash.
    std::string persistentDataPath() const { return data_.string(); }
    const std::filesystem::path& dataFolder() const { return data_; }
    const std::filesystem::path& assetFolder() const { return assets_; }
    const Folders& folders() const { return folders_; }
    // Each file the game writes outside the save module, built in one place.
    std::filesystem::path settingsFile() const { return folders_.config / "settings.json"; }
    std::filesystem::path logFile() const { return folders_.state / "game.log"; }
    // A screenshot taken at `when`: "<game>-YYYYMMDD-HHMMSS.png" in the pictures
    // folder, with "-2", "-3", ... when that name is taken.
    std::filesystem::path screenshotFile(const std::string& gameName,
                                         std::chrono::system_clock::time_point when) const;
    std::filesystem::path asset(const std::string& relative) const { return assets_ / relative; }

    static bool exists(const std::string& path);
    // Whole-file read; nullopt when the file cannot be opened.
    static std::optional<std::string> readAll(const std::filesystem::path& path);

  private:
    Folders folders_;
    std::filesystem::path data_;
    std::filesystem::path assets_;
    int lockFd_ = -1;  // the data folder, opened to hold its lock
};

}  // namespace engine
