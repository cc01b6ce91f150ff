#pragma once
// Frame time as game code sees it.

#include <cstdint>

namespace engine {

struct Time {
    float deltaTime = 0;            // seconds of game time in this frame (real time x timeScale)
    float unscaledDeltaTime = 0;    // seconds of real time in this frame, capped by maximumDeltaTime
    float timeScale = 1;            // factor from real to game time: 1 racing, 0 paused, 0.7 after a fall
    float fixedDeltaTime = 0.02f;   // seconds of game time per physics step
    float maximumDeltaTime = 1.0f / 3.0f;  // real seconds a single frame may account for (catch-up cap)
    double time = 0;                // seconds of game time since the game started
    double unscaledTime = 0;        // seconds of real time since the game started
    uint64_t frameCount = 0;        // rendered frames so far
    uint64_t fixedStepCount = 0;    // physics steps so far
};

}  // namespace engine
