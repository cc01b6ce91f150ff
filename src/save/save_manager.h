#pragma once
// The one writer of the save file. It keeps the record that mirrors the file, patches it on
// every save operation and rewrites the whole file from it. The first copy survives every
// scene load; any later copy removes itself.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "engine/core/component.h"
#include "save/save_record.h"

namespace engine {
class TypeRegistry;
}

namespace save {

// What the store and a level end save: the coin balance, the player's name, the upgrade levels.
struct Progress {
    int coins = 0;
    std::string name;
    Upgrades upgrades;
};

// The two volume settings, decibels.
struct Volumes {
    float music = 0;
    float sound = 0;
};

// A finished level's time to keep: slot is the level's number minus 1 (0 to 19).
struct LevelTime {
    int slot = 0;
    float seconds = 0;
};

}  // namespace save

class SaveManager : public engine::Component {
  public:
    // The surviving save manager; null before the first one is created.
    static SaveManager* instance() { return instance_; }

    // The record that is written: a new record until the main menu's first save.
    save::SaveRecord record;

    // Clears instance() when the surviving manager goes with its game.
    ~SaveManager() override;
    // Removes this object when a save manager already exists; otherwise keeps it on loads.
    void awake() override;
    // Takes the save path from the game's data folder.
    void start() override;

    // Each save operation below rewrites the whole file from record. A save file there that holds
    // no record is first kept aside as keepUnreadable() does; one that cannot be read at all,
    // or cannot be moved, is never replaced. A save that fails (that, the folder cannot be
    // written, an argument out of range) logs why and returns false, and leaves both record and
    // the file as they were; the caller may go on or stop.

    // A fresh record: coins and name, every upgrade level, time and volume 0.
    bool saveFresh(int coins, const std::string& name);
    // The two volume settings, decibels; everything else as record holds it.
    bool saveVolumes(float music, float sound);
    // Coins, name and upgrade levels, but only while the file exists: without a file nothing
    // is written and record stays as it is (true: nothing went wrong).
    bool saveProgress(const save::Progress& progress);
    // Every field; score needs at least 20 entries (seconds, entry i is level i + 1), which
    // are copied into record's own array.
    bool saveAll(const save::Progress& progress, save::Volumes volumes,
                 std::span<const float> score);
    // A finished level: coins, name, upgrade levels and the level's time to keep. record then
    // becomes the record read back from the file.
    bool saveLevelEnd(const save::Progress& progress, save::LevelTime best);

    // For a save file that is there but holds no record: renames it to
    // "save.dat.unreadable-<UTC time>" beside it (kept, never deleted) and logs what was
    // wrong, so that a fresh record can be written. Returns the new path; nullopt, moving
    // nothing, when the file is missing, readable, cannot be read at all, or cannot be moved.
    std::optional<std::filesystem::path> keepUnreadable();

    // Why the last save operation failed, in the player's words ("no space left on the
    // disk"); empty after one that succeeded.
    const std::string& failure() const { return failure_; }

    // The save path in use ("<data folder>/save.dat"); empty before start.
    const std::string& savePath() const { return path_; }

  private:
    // Moves the unreadable file at path aside and logs it with why (the reader's error).
    std::optional<std::filesystem::path> setAside(const std::string& path, const std::string& why);
    // Takes every field of the file's record into the kept one.
    void adopt(const save::SaveRecord& file);
    template <class Patch>
    bool rewrite(const char* operation, const std::string& path, Patch patch);

    static SaveManager* instance_;
    std::string path_;
    // record mirrors the file: set by the first save that writes every field (the main
    // menu's start-up) or by any save at all. Until then a save first takes the fields
    // it is not given from the file, so a level reached without the menu loses nothing.
    bool synced_ = false;
    std::string failure_;
};

// Makes "saveman" available to scene files.
void registerSaveManagerType(engine::TypeRegistry& types);
