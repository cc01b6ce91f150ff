#include "engine/platform/frame_clock.h"

#include <SDL.h>

#include <algorithm>

namespace engine::gfx {

FrameClock::FrameClock(int capHz, bool capping)
    : period_(1.0 / std::max(capHz, 1)),
      capping_(capping),
      frequency_(SDL_GetPerformanceFrequency()) {}

void FrameClock::setCapHz(int hz) {
    period_ = 1.0 / std::max(hz, 1);
}

double FrameClock::secondsSinceTick() const {
    if (last_ == 0) return 0;
    return static_cast<double>(SDL_GetPerformanceCounter() - last_) /
           static_cast<double>(frequency_);
}

double FrameClock::tick() {
    if (last_ == 0) {
        last_ = SDL_GetPerformanceCounter();
        return 0;
    }
    if (capping_) {
        // Sleep in whole milliseconds while more than 2 ms remain (the sleep can
        // overshoot by about one), then spin the rest on the high-resolution counter.
        for (;;) {
            double left = period_ - secondsSinceTick();
            if (left <= 0) break;
            if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000.0));
        }
    }
    std::uint64_t now = SDL_GetPerformanceCounter();
    double elapsed = static_cast<double>(now - last_) / static_cast<double>(frequency_);
    last_ = now;
    return elapsed;
}

}  // namespace engine::gfx
