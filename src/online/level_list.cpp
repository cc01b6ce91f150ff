/*
 * Counts the levels by walking the build list until the names stop following in order, and maps
 * level numbers to leaderboard identifiers.
 */
#include "online/level_list.h"

#include "common/names.h"
#include "engine/core/scenes.h"
#include "online/leaderboard_ids.h"

namespace online {

int levelCount(const engine::SceneManager& scenes) {
    int n = 0;
    while (const engine::SceneEntry* e = scenes.entry(names::levelIndex(n + 1))) {
        // A gap ends the count: level1, level2, level4 in a row gives 2.
        if (e->name != "level" + std::to_string(n + 1)) break;
        ++n;
    }
    return n;
}

bool isSavedLevel(int level) {
    return level >= 1 && level <= names::kLevelCount;
}

std::string leaderboardId(int level) {
    if (level >= 1 && level <= static_cast<int>(kLevelLeaderboards.size()))
        return std::string(kLevelLeaderboards[static_cast<std::size_t>(level - 1)]);
    // The identifiers' scheme: 18 characters.
    if (level > static_cast<int>(kLevelLeaderboards.size()) && level <= 99)
        return "scooterrushlevel" + std::to_string(level);
    // Levels below 1 or above 99 end here, and postLevelTime then reports nothing.
    return "";
}

}  // namespace online
