#pragma once
// Puts the game's seventeen clips into a game's clip library.

namespace engine {
class Game;
}

// Synthesizes the clips at the sound system's rate. A silent one (headless,
// or no audio device found) gets a low rate: nothing is heard and only the
// clips' lengths matter.
void addGameClips(engine::Game& game);
