// The street levels as the player gets them, ridden with the accelerator held:
// level 2 with its ten traffic cars, three lights and their zones on the road,
// level 3 with the police pursuer chasing.
//   BM_StreetGameOverBare/L  blocks of headless game frames (no drawing) and of
//                    the same bodies copied onto bare Box2D, taking turns over
//                    the same stretch of road: their ratio;
//   BM_StreetDraw/L  a frame drawn at 1280x720 with the HUD in a window with
//                    vsync off (needs a display, e.g. `xvfb-run -a`).
// Targets: at most 1.3 times the bare physics; at most 8 ms a drawn frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bare_level.h"
#include "drawn_ride.h"
#include "engine/platform/renderer.h"
#include "ride.h"

namespace {

using game_bench::BareLevel;
using game_bench::Clock;
using game_bench::micros;
using game_bench::Ride;

constexpr int kBlock = 50;  // frames per block
constexpr int kWarm = 3;    // untimed frames of each fresh bare copy (its first contacts)

void BM_StreetGameOverBare(benchmark::State& state) {
    Ride ride(static_cast<int>(state.range(0)));
    ride.restart();
    double gameUs = 0, bareUs = 0;
    int bodies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (ride.ridden() + kBlock > Ride::kRideFrames) ride.restart();
        BareLevel bare(ride.game());
        for (int f = 0; f < kWarm; ++f) bare.frame();
        bodies = bare.bodyCount();
        state.ResumeTiming();
        auto t0 = Clock::now();
        for (int f = 0; f < kBlock; ++f) ride.frame();
        auto t1 = Clock::now();
        for (int f = 0; f < kBlock; ++f) bare.frame();
        auto t2 = Clock::now();
        gameUs += micros(t1 - t0);
        bareUs += micros(t2 - t1);
    }
    double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["game_us"] = gameUs / frames;
    state.counters["bare_us"] = bareUs / frames;
    state.counters["ratio"] = bareUs > 0 ? gameUs / bareUs : 0;
    state.counters["bodies"] = bodies;
}

void BM_StreetDraw(benchmark::State& state) {
    auto renderer = game_bench::openRenderer(state, 1);
    if (!renderer) return;
    Ride ride(static_cast<int>(state.range(0)));
    game_bench::drawRide(state, ride, *renderer, 600);  // mid-race: traffic and police in view
}

BENCHMARK(BM_StreetGameOverBare)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(3 * Ride::kRideFrames / kBlock)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreetDraw)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(600)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
