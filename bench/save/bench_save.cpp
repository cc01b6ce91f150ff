// Encode and decode of a realistic save record: both should take microseconds.

#include <benchmark/benchmark.h>

#include "save/codec.h"

namespace {

save::SaveRecord realistic() {
    save::SaveRecord w;
    w.setProgress(1450, std::string("Rider One"), {5, 4, 3, 5, 2, 1});
    w.setVolumes(-12.5f, -4.0f);
    // Times rise by 1.37 per level, so index 0 gets 20.0 and index 10 would get 33.7; a refused
    // time aborts, so no partly filled record is measured.
    for (int i = 0; i < save::SaveRecord::kLevelCount; ++i)
        if (!w.setBestTime(20.0f + 1.37f * static_cast<float>(i), i)) std::abort();
    return w;
}

void BM_Encode(benchmark::State& state) {
    // Built before the loop, so filling the record is not timed.
    const save::SaveRecord w = realistic();
    for (auto _ : state) benchmark::DoNotOptimize(save::encode(w));
}
BENCHMARK(BM_Encode);

void BM_Decode(benchmark::State& state) {
    const auto file = save::encode(realistic());
    for (auto _ : state) {
        auto r = save::decode(file);
        if (!r.record) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r);
    }
    // Iterations times the encoded size gives the library the total from which it reports bytes
    // per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_Decode);

}  // namespace
