// Building each shipped level's scene from its file: the read of the level
// file and the builder, as the game does when a level loads (target: 50 ms a
// level). Run with -DCMAKE_BUILD_TYPE=Release:
//   taskset -c 2 build/bench/game/bench_levels --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true   (one line)

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "levels/builder.h"
#include "levels/level.h"

namespace {

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void BM_BuildLevel(benchmark::State& state) {
    const std::string name = "level" + std::to_string(state.range(0)) + ".json";
    const std::string text =
        readFile(std::filesystem::path(SCOOTER_SOURCE_DIR) / "data/levels" / name);
    std::size_t objects = 0;
    for (auto _ : state) {
        const nlohmann::json scene = levels::buildScene(levels::parse(text, name), name);
        objects = scene["objects"].size();
        benchmark::DoNotOptimize(objects);
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["file_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_BuildLevel)->DenseRange(1, 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
