#pragma once
// The game's levels as its data lists them: "level1", "level2", ... in the
// build list from names::kFirstLevelIndex on, as many as follow in order, so
// a level file and its entry added to data/ make a 21st level.

#include <string>

namespace engine {
class SceneManager;
}

namespace online {

int levelCount(const engine::SceneManager& scenes);

// One of the twenty levels whose best times the save file keeps and whose
// finishes count for the achievements (a level past them, or one played from
// a file, keeps its records in the game-services store).
bool isSavedLevel(int level);

// The leaderboard of level n: the configured identifier for the twenty,
// "scooterrushlevelNN" after them up to level 99; empty past that.
std::string leaderboardId(int level);

}  // namespace online
