// Cost of one fixed physics step: the engine's layer against bare Box2D on
// the same scenes. The layer should cost at most 1.3 times the bare step.
// Also counts heap allocations made by C++ code during steps (Box2D itself
// allocates through malloc and is not counted): the layer should make none.

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "scene_layout.h"

namespace {

using physics_bench::Scene;

// Drives for 10 s of game time, then starts again, so the scooter stays on the road.
constexpr int kStepsPerRun = 500;

void runSteps(benchmark::State& state, std::unique_ptr<Scene> (*make)(bool)) {
    const bool traffic = state.range(0) != 0;
    auto scene = make(traffic);
    // Warm up: the first steps allocate contacts and buffers.
    for (int i = 0; i < 50; ++i) scene->step();
    int n = 50;
    long steps = 0;
    long allocs = 0;
    for (auto _ : state) {
        if (n == kStepsPerRun) {
            state.PauseTiming();
            scene = make(traffic);
            for (int i = 0; i < 50; ++i) scene->step();
            n = 50;
            state.ResumeTiming();
        }
        long before = physics_bench::allocationCount();
        scene->step();
        allocs += physics_bench::allocationCount() - before;
        ++n;
        ++steps;
    }
    state.counters["allocs/step"] = static_cast<double>(allocs) / static_cast<double>(steps);
    state.counters["chassisX"] = scene->chassisX();
}

void BM_EngineStep(benchmark::State& state) {
    runSteps(state, physics_bench::makeEngineScene);
}
void BM_BareBox2DStep(benchmark::State& state) {
    runSteps(state, physics_bench::makeBareScene);
}

}  // namespace

// Arg 0: the scooter on 2,000 road segments. Arg 1: plus 20 cars and 200 coins.
BENCHMARK(BM_EngineStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBox2DStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
