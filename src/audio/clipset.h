#pragma once
// Puts the game's seventeen clips into a game's clip library.

namespace engine {
class Game;
}

// Synthesizes the clips at the sound system's rate (headless: a low rate, as
// nothing is heard and only their lengths matter).
void addGameClips(engine::Game& game);
