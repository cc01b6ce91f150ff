#pragma once
// What the game benchmarks share for timing and drawing: a clock in
// microseconds, percentiles, the renderer a drawing benchmark draws into, and
// the loop that draws a ride frame by frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/runner.h"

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

// A level's reference ride (tools/levels/courses/levelN.ride.jsonl) replayed
// from a save at upgrade level 0, as the ride tests replay it.
class ReferenceRide {
  public:
    explicit ReferenceRide(int level);
    ~ReferenceRide();
    ReferenceRide(const ReferenceRide&) = delete;
    ReferenceRide& operator=(const ReferenceRide&) = delete;

    engine::Game& game() { return *game_; }
    // One game frame with the ride's actions due at it; false once the ride
    // has reached its recorded finish frame.
    bool frame();
    // Frames since start-up, as the runner counts them.
    std::int64_t frameNumber() const { return frame_; }
    // True once the level's scene is the active one.
    bool inLevel();

  private:
    std::filesystem::path data_;
    std::unique_ptr<engine::Game> game_;
    std::string scene_;
    std::vector<app::ScriptAction> script_;
    std::size_t next_ = 0;
    std::int64_t frame_ = 0, finish_ = 0;
};

// Every frame of a level's reference ride drawn in the renderer from its
// first frame in the level, once per iteration; reports the drawn frame's
// (render and present) p50, p99 and max in milliseconds, the ride's frame
// that drew slowest, and the mean CPU time of the process (every thread) a
// drawn frame.
// With effects false the ride's particles and suspension are not drawn, for
// the effects' share of the frame. Also reports the most particles alive.
void drawReferenceRide(benchmark::State& state, int level, engine::gfx::Renderer& renderer,
                       bool effects = true);

}  // namespace game_bench
