#pragma once
// Frame time as game code sees it. A game frame stands for 1/60 s of real
// time everywhere, headless or in a window, so every rule that acts once per
// frame acts the same on every display.

#include <cstdint>

namespace engine {

struct Time {
    float deltaTime = 0;          // seconds of game time in this frame (1/60 x timeScale)
    float unscaledDeltaTime = 0;  // seconds of real time in this frame: 1/60
    float timeScale = 1;  // factor from real to game time: 1 racing, 0 paused, 0.7 after a fall
    float fixedDeltaTime = 0.02f;  // seconds of game time per physics step
    double time = 0;               // seconds of game time since the game started
    double unscaledTime = 0;       // seconds of real time since the game started, in game frames
    uint64_t frameCount = 0;       // game frames so far
    uint64_t fixedStepCount = 0;   // physics steps so far
};

}  // namespace engine
