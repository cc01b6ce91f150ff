#pragma once
// Paces the frame loop when presenting does not wait for the display.

#include <cstdint>

namespace engine::gfx {

class FrameClock {
  public:
    // capHz: most frames per second when capping (the display's rate; 60 if unknown).
    explicit FrameClock(int capHz = 60, bool capping = true);

    // Waits, if capping, until one period has passed since the previous
    // frame's start, then starts a new frame. Returns real seconds since the
    // previous tick (0 on the first call).
    double tick();

    // Turn the cap off when vsync already paces present().
    void setCapping(bool on) { capping_ = on; }
    bool capping() const { return capping_; }
    void setCapHz(int hz);                     // frames per second, at least 1
    double period() const { return period_; }  // seconds per capped frame
    double secondsSinceTick() const;           // real seconds since the last tick

  private:
    double period_;
    bool capping_;
    std::uint64_t last_ = 0;
    std::uint64_t frequency_;
};

}  // namespace engine::gfx
