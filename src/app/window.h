#pragma once
// The desktop loop: a window, the platform's input turned into the game's
// controls, game frames at 60 a second of real time and the picture drawn at
// the display's own rate in between.

#include <filesystem>
#include <functional>

namespace engine {
class Game;
class FrameScheduler;
namespace gfx {
class Renderer;
}
}  // namespace engine

namespace app {

struct WindowLaunch {
    int width = 1280;  // initial window size, pixels
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool placed = false;  // at x, y (screen pixels) rather than centred
    int x = 0, y = 0;
    long long frames = -1;  // stop after this many game frames (-1: until closed)
};

// One drawn frame's share of the game, apart from the window: runs the game
// frames that `realSeconds` (the real time since the previous drawn frame)
// made due, calling readInput before each, so input is read once per game
// frame; at most maxFrames of them (-1: no limit). Returns how many ran. The
// caller then draws at scheduler.fraction().
int runDueFrames(engine::Game& game, engine::FrameScheduler& scheduler, double realSeconds,
                 const std::function<void()>& readInput, long long maxFrames = -1);

// The window lost the keyboard's focus: a race under way pauses as a press of
// its pause button would, since the player has looked away. Getting the focus
// back leaves it paused; the player resumes it.
void pauseOnFocusLoss(engine::Game& game);

// F12: the frame just drawn as a PNG in the pictures folder (Files::screenshotFile);
// returns its path, or an empty one (and a log line) when it could not be written.
std::filesystem::path takeScreenshot(engine::Game& game, engine::gfx::Renderer& renderer);

// Runs until the window closes. Returns the process exit status.
int runWindow(engine::Game& game, const WindowLaunch& launch);

}  // namespace app
