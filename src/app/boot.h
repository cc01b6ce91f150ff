#pragma once
// Builds a running game: services, component types, clips, and the first
// scene of the build list, which creates the persistent objects. A level or a
// scene asked for on the command line is then reached through that same start.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/game.h"
#include "engine/sound/sound.h"
#include "save/save_record.h"

namespace app {

struct LaunchOptions {
    bool headless = true;                             // fixed 1/60 s frames, no device
    std::uint64_t seed = 1;                           // random seed
    std::filesystem::path assets = SCOOTER_DATA_DIR;  // the shipped data folder
    std::filesystem::path data;  // persistent data folder; empty for the default
    int level = 0;               // 1..the levels' count: launch that level single-player
    bool online = false;         // launch the level as an online quick game instead
    std::string scene;           // a scene name or build index to load instead
    std::string server;          // game server HOST:PORT; empty: the settings file's
    // A level file to open in the editor (see levelFilePath); empty: none.
    std::string edit;
    // A level file to play as a single-player race (--level-file); empty: none.
    std::string levelFile;
    bool logToStderr = true;
    // The scooter program that rides a downloaded top-ten run again before it is raced as a
    // ghost (a child process: the race state and the sound are one a process); empty: such
    // runs are refused. The scooter program gives itself.
    std::filesystem::path rider;
};

// Creates the game and runs its first frame. Throws on a broken build list.
std::unique_ptr<engine::Game> startGame(
    const LaunchOptions& options, std::unique_ptr<engine::sound::SoundSystem> sound = nullptr);

// Empties `data`, writes a save at upgrade level 0 into it and gives the quiet
// headless launch of `level` there: the start every reference ride is
// recorded and replayed from. Throws when the folder or the save cannot be
// written.
LaunchOptions stockSaveLaunch(const std::filesystem::path& data, int level);

// The same start with `record` as the save: the scooter rides with its upgrade levels.
LaunchOptions saveLaunch(const std::filesystem::path& data, int level,
                         const save::SaveRecord& record);

// Runs frames until the scene named (or any level, for "") is active; at most maxFrames.
bool runUntilScene(engine::Game& game, const std::string& name, int maxFrames = 10);

}  // namespace app
