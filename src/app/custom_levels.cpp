/*
 * Turns a level file into a playable scene and hands that ability to MY LEVELS. A file is read and
 * parsed before anything in the game changes, so a refused one leaves the scenes and the race
 * state as they were. An accepted one is entered under the shared level-file scene name, its key
 * is recorded for that name, and only then is the race launched.
 */
#include "app/custom_levels.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "app/editing.h"
#include "app/level_scenes.h"
#include "common/names.h"
#include "engine/core/game.h"
#include "engine/net/secure_channel.h"
#include "levels/level.h"
#include "menus/my_levels.h"
#include "online/custom_race.h"
#include "online/online_race.h"

namespace app {

namespace {

std::optional<std::vector<std::uint8_t>> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

bool playLevelFile(engine::Game& game, const std::filesystem::path& file, bool authored,
                   std::string* error) {
    std::error_code ec;
    const std::string path = std::filesystem::absolute(file, ec).string();
    auto bytes = readBytes(path);
    if (!bytes) {
        if (error) *error = path + ": cannot be read";
        return false;
    }
    // Refused at once with its reason, rather than as a level that fails to load.
    try {
        levels::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                      path);
    } catch (const levels::LevelError& e) {
        if (error) *error = e.what();
        return false;
    }
    // The key comes from the bytes alone: a renamed or moved file keeps its key, while a single
    // changed byte gives a new one.
    const engine::LevelKey key = engine::net::sha256(*bytes);
    const std::string scene = kLevelFileScene;
    const int index = game.scenes().addScene(scene, path, kLevelBuilder);
    if (!game.platform<online::CustomRaces>())
        game.provide(std::make_unique<online::CustomRaces>());
    // Every level file uses the same scene name, so this replaces the entry of the file played
    // before.
    game.platform<online::CustomRaces>()->byScene[scene] = {key, authored};
    if (OnlineRace::instance) {
        OnlineRace::instance->single = true;
        // launchSingle takes a level number, so the build index is converted first; the plain load
        // below takes the index itself.
        OnlineRace::instance->launchSingle(names::levelAt(index));
    } else {
        game.scenes().load(index);
    }
    return true;
}

void installMyLevels(engine::Game& game) {
    MyLevels::setRide(game, [](engine::Game& g, const std::filesystem::path& file, bool authored,
                               std::string* why) { return playLevelFile(g, file, authored, why); });
    // The false is quitOnClose: leaving an editor opened from here returns to the game instead of
    // ending it.
    MyLevels::setEditor(game, [](engine::Game& g, const std::filesystem::path& file,
                                 std::string* why) { return openEditor(g, file, false, why); });
}

}  // namespace app
