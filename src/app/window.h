#pragma once
// The desktop loop: a window, the platform's input turned into the game's
// controls, frames paced to the display.

namespace engine {
class Game;
}

namespace app {

struct WindowLaunch {
    int width = 1280;        // initial window size, pixels
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    long long frames = -1;   // stop after this many frames (-1: until closed)
};

// Runs until the window closes. Returns the process exit status.
int runWindow(engine::Game& game, const WindowLaunch& launch);

}  // namespace app
