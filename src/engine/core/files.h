#pragma once
// The game's persistent data folder and the read-only asset folder.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace engine {

// Thrown when another game holds the data folder.
class FolderInUse : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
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
    ~Files();
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    // Why files cannot be written in the data folder (it is a file, or not
    // writable), or "" when they can. Tries a file of its own there.
    std::string writeProblem() const;

    // The default data folder: $XDG_DATA_HOME/<game>, else ~/.local/share/<game>.
    static std::filesystem::path defaultDataFolder(const std::string& gameName);

    // Persistent data folder, as a string path without a trailing slash.
    std::string persistentDataPath() const { return data_.string(); }
    const std::filesystem::path& dataFolder() const { return data_; }
    const std::filesystem::path& assetFolder() const { return assets_; }
    std::filesystem::path asset(const std::string& relative) const { return assets_ / relative; }

    static bool exists(const std::string& path);
    // Whole-file read; nullopt when the file cannot be opened.
    static std::optional<std::string> readAll(const std::filesystem::path& path);

  private:
    std::filesystem::path data_;
    std::filesystem::path assets_;
    int lockFd_ = -1;  // the data folder, opened to hold its lock
};

}  // namespace engine
