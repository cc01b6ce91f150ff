#pragma once
// Game frames at a fixed rate of real time, whatever the display's rate: the
// window loop feeds it the real seconds of each drawn frame and runs the game
// frames that fell due, then draws between the last two of them.

#include <cstdint>

namespace engine {

class FrameScheduler {
  public:
    // Real seconds per game frame: the rate the rules are written for.
    static constexpr double kFrameSeconds = 1.0 / 60.0;
    // Game frames one drawn frame may run to catch up (about 67 ms); real
    // time beyond that is given up, and the game runs slower instead of
    // skipping ahead.
    static constexpr int kMaxCatchUp = 4;

    // The first call to advance() runs one game frame at once.
    FrameScheduler() = default;

    // Adds the real seconds since the last drawn frame; returns the game
    // frames now due, at most kMaxCatchUp. Negative times count as 0.
    int advance(double realSeconds);

    // How far real time has gone towards the next game frame, 0 to 1 (below 1):
    // where the drawing stands between the last two game frames.
    double fraction() const { return owed_ / kFrameSeconds; }

    // Game frames given up so far: real time the game ran behind, in frames.
    std::uint64_t framesGivenUp() const { return givenUp_; }

  private:
    double owed_ = kFrameSeconds;  // real seconds not yet turned into game frames
    std::uint64_t givenUp_ = 0;
};

}  // namespace engine
