#pragma once
// Levels played from their files (MY LEVELS' PLAY, scooter --level-file): the build list's
// kLevelFileScene entry pointed at the file, and its finish kept in the game-services store
// under the file's SHA-256.

#include <filesystem>
#include <string>

namespace engine {
class Game;
}

namespace app {

// Starts a single-player race of the level file. `authored`: the player made it, so their best
// finish is its author's time. False with the file, the piece and the reason when the file is
// no level.
bool playLevelFile(engine::Game& game, const std::filesystem::path& file, bool authored,
                   std::string* error);

// Gives the game MY LEVELS' PLAY, EDIT and NEW.
void installMyLevels(engine::Game& game);

}  // namespace app
