#pragma once
// Loads a scene text into a running game the way the scene manager would, runs
// a few frames of it (drawing the last when a renderer is given) and removes every
// object it made, persistent ones included. The scene-loader fuzz target and
// the mutation test are built on it: any text must either load and run, or
// fail with the loader's error.

#include <string>

namespace engine {
class Game;
namespace gfx {
class Renderer;
}
}  // namespace engine

namespace app {

// Returns the loader's message, or "" when the text loaded and ran. A text
// holding one object entry (as a prefab file does) is loaded as a scene of
// that one object.
std::string probeScene(engine::Game& game, const std::string& text, int frames,
                       engine::gfx::Renderer* renderer = nullptr);

}  // namespace app
