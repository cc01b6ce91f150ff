#pragma once
// The headless runner: drives a game frame by frame from a script of timed
// control actions, writes a trace of what the player would see and takes
// screenshots. Tests, level checks, benchmarks and replays are built on it.

#include <chrono>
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

// One scripted action, at a frame (frames count from 0 after start-up; the
// level asked for on the command line is active from frame 1). An action on a
// button that is not there yet waits for it, holding the actions after it, for
// at most kButtonWaitFrames; then it fails.
//   {"frame": 200, "press": "accelerator"}   press / release / click a button by object name
//   {"frame": 300, "key": "Right"}            control down ("Right", "Escape", "pad:A", ...)
//   {"frame": 320, "keyup": "Right"}          control up
//   {"frame": 400, "tap": [640, 360]}         pointer down and up at a logical pixel
//   {"frame": 410, "down": [640, 360]}        the mouse button down there ("move", "up" alike:
//                                             a drag is a down, moves and an up)
//   {"frame": 420, "wheel": [640, 360, 1]}    the mouse wheel turned there, steps up above 0
//   {"frame": 430, "text": "Hill run"}        typed characters (a name field)
//   "time": 3.5 may stand for "frame" (seconds at 60 frames a second)
struct ScriptAction {
    std::int64_t frame = 0;
    std::string verb;     // press, release, click, key, keyup, text, tap, down, move, up, wheel
    std::string target;   // object or control name, or the typed text
    double x = 0, y = 0;  // pointer position, logical pixels
    double steps = 0;     // wheel steps, up above 0
};

inline constexpr std::int64_t kButtonWaitFrames = 120;  // 2 s: a scene load and a loading screen
inline constexpr double kMaxScriptSeconds = 1e7;        // about 115 days of frames

// Reads a script: a JSON array of actions, or one action per line. Throws
// std::runtime_error naming the line or entry at fault (also for an unknown
// control name, a frame or time out of range, or an unknown key).
std::vector<ScriptAction> readScript(const std::string& text);

// What the player sees this frame, as one JSON object.
nlohmann::json traceFrame(engine::Game& game, std::int64_t frame);

struct RunOptions {
    std::int64_t frames = 600;                        // frames to run
    std::vector<ScriptAction> script;                 // sorted by frame
    std::ostream* trace = nullptr;                    // JSON lines, one per frame
    std::map<std::int64_t, std::string> screenshots;  // frame -> PNG path
    engine::gfx::Renderer* renderer = nullptr;        // needed for screenshots
    // Above 0: at most pace x 60 frames a second of real time, so games racing
    // each other online wait for the network as a player's game would.
    double pace = 0;
};

// The headless frame clock at a pace: pace x 60 frames a second of real time. After a stall
// it runs at most engine::FrameScheduler::kMaxCatchUp frames back to back, as a window's frame
// clock does, and gives the rest up: a starved game runs behind real time from then on, never
// faster than its pace (a race it ran faster would finish sooner than the server's clock of it
// allows).
class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;
    FramePacer(double pace, Clock::time_point start);
    // When the next frame is due, it being `now`: the caller waits until then.
    Clock::time_point next(Clock::time_point now);
    // Frames given up so far.
    std::int64_t givenUp() const { return givenUp_; }

  private:
    double period_;  // real seconds a frame
    Clock::time_point start_;
    std::int64_t frames_ = 0;  // frames due since start_, those given up included
    std::int64_t givenUp_ = 0;
};

struct RunResult {
    int unresolved = 0;      // script actions whose button never came
    std::string loadError;   // a scene that failed to load: the run stopped there
    std::string writeError;  // a screenshot or the trace that could not be written
};

// Runs the frames; stops at the first failed scene load (also one that failed
// during start-up) or failed write. Each fault is logged and, when the log
// does not echo to standard error, written there too.
RunResult run(engine::Game& game, const RunOptions& options);

// Whether a key / keyup action names a control the game knows.
bool knownControl(const std::string& name);

// Applies one action to the game's input.
bool apply(engine::Game& game, const ScriptAction& action);

}  // namespace app
