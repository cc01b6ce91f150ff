// Costs of the sound module: the mix as a share of one core at 48 kHz stereo,
// and the start-up synthesis of the game's clips.

#include <benchmark/benchmark.h>

#include "audio/clips/game_clips.h"
#include "engine/sound/sound.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 1024;  // frames per device callback

const std::vector<engine::sound::Clip>& clips() {
    static const auto all = audio::synthesizeGameClips(kRate);
    return all;
}

const engine::sound::Clip& named(std::string_view name) {
    for (const auto& c : clips()) {
        if (c.name == name) return c;
    }
    std::abort();
}

// The clips as the game keeps them for a run: effects packed, music rendered as it plays.
const std::vector<engine::sound::Clip>& keptClips() {
    static const auto all = audio::synthesizeGameClips(kRate, true);
    return all;
}

// The race's busiest moment: music and chase music, engine, siren and a power
// effect, all five sources playing. `clipRate` != kRate makes every clip
// resample; `kept` mixes the clips as the game keeps them.
void mixFiveSources(benchmark::State& state, int clipRate, bool kept = false) {
    std::vector<engine::sound::Clip> resampled;
    const char* names[] = {"gameplaymusic", "chasedmusic", "scooter", "police", "powerstart"};
    for (const char* n : names) {
        if (kept) {
            for (const auto& c : keptClips())
                if (c.name == n) resampled.push_back(c);
        } else {
            resampled.push_back(clipRate == kRate ? named(n)
                                                  : audio::synthesizeGameClip(n, clipRate));
        }
    }
    auto system = engine::sound::makeOfflineSoundSystem(kRate);
    system->mixer().setFloat("musicvol", -6.0f);
    for (std::size_t i = 0; i < resampled.size(); ++i) {
        auto* source = system->createSource();
        source->setGroup(i < 2 ? engine::sound::Group::Music : engine::sound::Group::Effects);
        source->setClip(&resampled[i]);
        source->setLoop(true);
        source->play();
    }
    for (auto _ : state) benchmark::DoNotOptimize(system->render(kBlock));
    const double audioSeconds = static_cast<double>(state.iterations()) * kBlock / kRate;
    // Share of one core spent mixing, in percent.
    state.counters["core_pct"] = benchmark::Counter(
        audioSeconds * 0.01, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void BM_MixFiveSources(benchmark::State& state) {
    mixFiveSources(state, kRate);
}
BENCHMARK(BM_MixFiveSources);

// What the device's callback costs in the game: the music is rendered there.
void BM_MixFiveSourcesAsKept(benchmark::State& state) {
    mixFiveSources(state, kRate, true);
}
BENCHMARK(BM_MixFiveSourcesAsKept);

void BM_MixFiveSourcesResampled(benchmark::State& state) {
    mixFiveSources(state, 44100);
}
BENCHMARK(BM_MixFiveSourcesResampled);

// What start-up pays: all seventeen clips as the game makes them.
void BM_SynthesizeAllClips(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(audio::synthesizeGameClips(kRate));
}
BENCHMARK(BM_SynthesizeAllClips)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the game's start-up pays behind the splash: the clips as it keeps them (one thread).
void BM_SynthesizeKeptClips(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(audio::synthesizeGameClips(kRate, true));
}
BENCHMARK(BM_SynthesizeKeptClips)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work on one thread, for a machine with a single free core.
void BM_SynthesizeAllClipsOneThread(benchmark::State& state) {
    for (auto _ : state) {
        for (auto name : audio::kGameClipNames) {
            benchmark::DoNotOptimize(audio::synthesizeGameClip(name, kRate));
        }
    }
}
BENCHMARK(BM_SynthesizeAllClipsOneThread)->Unit(benchmark::kMillisecond);

void BM_SynthesizeOneSong(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(audio::synthesizeGameClip("gameplaymusic", kRate));
}
BENCHMARK(BM_SynthesizeOneSong)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
