#pragma once
// What a person's hands can do on the pedals: the limits every reference ride
// keeps, so that a player can ride what the bot rode. A key stays pressed,
// and stays released, at least kMinHoldFrames; the controls change (a press
// or a release of any key) at most kMaxChangesPerSecond times in any second.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "app/runner.h"

namespace app {

inline constexpr std::int64_t kMinHoldFrames = 9;  // 0.15 s at 60 frames a second
inline constexpr int kMaxChangesPerSecond = 3;
inline constexpr std::int64_t kFramesPerSecond = 60;

// A pair of hands working the controls: asked before each press or release
// whether a person could make it on that frame, and told of each one made.
class Hands {
  public:
    // Whether a change of `control` at `frame` keeps both limits (frames never go back).
    bool allows(std::int64_t frame, const std::string& control) const {
        return fault(frame, control).empty();
    }
    // Why a change of `control` at `frame` breaks a limit; empty when it keeps both.
    std::string fault(std::int64_t frame, const std::string& control) const;
    // A change of `control` made at `frame`.
    void record(std::int64_t frame, const std::string& control);

  private:
    std::map<std::string, std::int64_t> last_;  // control -> frame of its last change
    std::deque<std::int64_t> recent_;           // frames of the changes in the last second
};

// The first place where a script's presses and releases break the limits, as
// a sentence naming the frame and the control; empty when it keeps them all.
std::string handsFault(const std::vector<ScriptAction>& script);

}  // namespace app
