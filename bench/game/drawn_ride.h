#pragma once
// What the game benchmarks share for timing and drawing: a clock in
// microseconds, percentiles, the renderer a drawing benchmark draws into, and
// the loop that draws a ride frame by frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/platform/renderer.h"
#include "ride.h"

namespace game_bench {

using Clock = std::chrono::steady_clock;

inline double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// Percentile of a sample, in the sample's unit (sorts a copy).
double percentile(std::vector<double> v, double p);

// What a drawing benchmark draws into: offscreen (0), a window with vsync off
// (1), or such a window on the software backend (2). Null, and the benchmark
// skipped, when it cannot be opened (a window needs a display).
std::unique_ptr<engine::gfx::Renderer> openRenderer(benchmark::State& state, std::int64_t kind);

// One game frame and one drawn frame per iteration, from `from` frames after
// the accelerator went down (the ride starts again before its finish);
// reports the drawing's (render and present) p50 and p99 in milliseconds.
void drawRide(benchmark::State& state, Ride& ride, engine::gfx::Renderer& renderer, int from);

}  // namespace game_bench
