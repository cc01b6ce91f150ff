#pragma once
// The level editor in the game: opened by `scooter --edit FILE` and from MY
// LEVELS, its levels kept in the data folder's levels/, its test rides run in
// this same game.

#include <filesystem>
#include <string>

#include "editor/level_rules.h"

namespace engine {
class Game;
}

namespace app {

// Gives the game its editor (a platform: game.platform<editor::Editor>()).
void installEditor(engine::Game& game);

// Opens the editor on a level file over whatever the game shows. With
// quitOnClose (the command line's --edit) leaving the editor ends the game;
// else the game goes back to the scene it was opened over. False with the
// reason when the file is not a level the editor can read.
bool openEditor(engine::Game& game, const std::filesystem::path& file, bool quitOnClose,
                std::string* error);

// The folder the editor saves levels in: the data folder's levels/.
std::filesystem::path levelsFolder(engine::Game& game);
// A level named on the command line: a bare name lies in levelsFolder() (".json"
// added when it has no extension), anything with a folder in it is taken as given.
std::filesystem::path levelFilePath(engine::Game& game, const std::string& name);

// How far the stock scooter flies at top speed off a ramp like a level's
// jumps, measured by riding one in a game of its own on the game's physics.
editor::JumpReach measureJumpReach(const std::filesystem::path& assets);

}  // namespace app
