#include "engine/core/frame_scheduler.h"

#include <algorithm>
#include <cmath>

namespace engine {

int FrameScheduler::advance(double realSeconds) {
    if (realSeconds > 0) owed_ += realSeconds;
    // A whole frame owed to within rounding is due: 144 Hz ticks summed in
    // doubles land a hair under 1/60 s.
    constexpr double kSlack = 1e-9;
    auto whole = static_cast<std::int64_t>(std::floor((owed_ + kSlack) / kFrameSeconds));
    owed_ = std::max(0.0, owed_ - static_cast<double>(whole) * kFrameSeconds);
    // Frames beyond the catch-up go; what is left of the next frame stays, so
    // the drawing goes on smoothly.
    std::int64_t due = std::min<std::int64_t>(whole, kMaxCatchUp);
    givenUp_ += static_cast<std::uint64_t>(whole - due);
    return static_cast<int>(due);
}

}  // namespace engine
