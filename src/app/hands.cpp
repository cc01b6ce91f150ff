/*
 * Judges each control change against the history that record() keeps, so fault() has to be asked
 * before the change is recorded, or the change would be measured against itself.
 */
#include "app/hands.h"

namespace app {

std::string Hands::fault(std::int64_t frame, const std::string& control) const {
    // With a minimum of 9, a control changed at frame 100 is refused at 108 and accepted at 109.
    if (auto it = last_.find(control); it != last_.end() && frame - it->second < kMinHoldFrames)
        return control + " held for only " + std::to_string(frame - it->second) + " frames";
    int inSecond = 0;
    // Counted afresh because recent_ is trimmed only by record(). After changes at 0, 20 and 40,
    // frame 59 is refused and 60 accepted.
    for (std::int64_t f : recent_)
        if (frame - f < kFramesPerSecond) ++inSecond;
    if (inSecond >= kMaxChangesPerSecond)
        return "more than " + std::to_string(kMaxChangesPerSecond) + " changes within a second";
    return "";
}

void Hands::record(std::int64_t frame, const std::string& control) {
    last_[control] = frame;
    recent_.push_back(frame);
    while (!recent_.empty() && frame - recent_.front() >= kFramesPerSecond) recent_.pop_front();
}

std::string handsFault(const std::vector<ScriptAction>& script) {
    Hands hands;
    for (const ScriptAction& a : script) {
        if (a.verb != "press" && a.verb != "release" && a.verb != "key" && a.verb != "keyup")
            continue;
        if (std::string why = hands.fault(a.frame, a.target); !why.empty())
            return "frame " + std::to_string(a.frame) + ", " + a.verb + " " + a.target + ": " + why;
        hands.record(a.frame, a.target);
    }
    return "";
}

}  // namespace app
