#pragma once
// Levels made from their files: the scene builder the game registers for
// build-list entries of kind "level", and what it tells of a level file.

#include <string>

#include <nlohmann/json.hpp>

namespace engine {
class Game;
}

namespace app {

// The build-list kind of a level file's entry ("build": "level").
inline constexpr const char* kLevelBuilder = "level";
// The scene name of a level played from a file (MY LEVELS' PLAY, scooter --level-file): every
// such race rides under it (the entry pointed at the file played), as its replay names it, and
// the game server proves a player's level's replay on its file under the same name.
inline constexpr const char* kLevelFileScene = "levelfile";

// The scene of a level file's text; a fault throws engine::SceneError naming
// the file, the piece and the reason.
nlohmann::json levelScene(const std::string& text, const std::string& file);

// Gives the game's scene list the level builder.
void installLevelBuilder(engine::Game& game);

}  // namespace app
