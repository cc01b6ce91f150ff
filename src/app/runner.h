#pragma once
// The headless runner: drives a game frame by frame from a script of timed
// control actions, writes a trace of what the player would see and takes
// screenshots. Tests, level checks, benchmarks and replays are built on it.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class Game;
namespace gfx {
class Renderer;
}
}  // namespace engine

namespace app {

// One scripted action, at a frame (frames count from 0 after start-up).
//   {"frame": 200, "press": "accelerator"}   press / release / click a button by object name
//   {"frame": 300, "key": "Right"}            control down ("Right", "Escape", "pad:A", ...)
//   {"frame": 320, "keyup": "Right"}          control up
//   {"frame": 400, "tap": [640, 360]}         pointer down and up at a logical pixel
//   "time": 3.5 may stand for "frame" (seconds at 60 frames a second)
struct ScriptAction {
    std::int64_t frame = 0;
    std::string verb;    // press, release, click, key, keyup, tap
    std::string target;  // object or control name
    double x = 0, y = 0; // tap position, logical pixels
};

// Reads a script: a JSON array of actions, or one action per line. Throws
// std::runtime_error naming the line or entry at fault.
std::vector<ScriptAction> readScript(const std::string& text);

// What the player sees this frame, as one JSON object.
nlohmann::json traceFrame(engine::Game& game, std::int64_t frame);

struct RunOptions {
    std::int64_t frames = 600;                         // frames to run
    std::vector<ScriptAction> script;                  // sorted by frame
    std::ostream* trace = nullptr;                     // JSON lines, one per frame
    std::map<std::int64_t, std::string> screenshots;   // frame -> PNG path
    engine::gfx::Renderer* renderer = nullptr;         // needed for screenshots
};

// Runs the frames. Returns the number of script actions that named nothing
// (each is also logged).
int run(engine::Game& game, const RunOptions& options);

// Applies one action to the game's input.
bool apply(engine::Game& game, const ScriptAction& action);

}  // namespace app
