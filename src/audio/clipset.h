#pragma once
// Puts the game's twenty clips into a game's clip library.

namespace engine {
class Game;
}

// Synthesizes the clips at the sound system's rate, packed, behind the first
// scene. A silent system (headless, or no audio device found) gets clips that
// are only timed: nothing is heard and only their lengths matter.
void addGameClips(engine::Game& game);
