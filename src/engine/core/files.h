#pragma once
// The game's persistent data folder and the read-only asset folder.

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

class Files {
public:
    // dataFolder: where saves, the log and databases live; created if missing.
    // assetFolder: the shipped data/ folder (scenes, prefabs, images).
    Files(std::filesystem::path dataFolder, std::filesystem::path assetFolder);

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
};

}  // namespace engine
