// What the game-services platform costs. The storage work (a score written
// to disk, the leaderboards read for the screen) runs on the worker thread;
// the frame thread pays only for queueing it and for handing back results.
// Run: build-services/src/engine/services/bench_services

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/game.h"
#include "engine/services/local_services.h"
#include "engine/services/score_store.h"
#include "engine/sound/sound.h"

namespace {

using engine::services::LocalServices;
using engine::services::ScoreStore;

constexpr int kBoards = 20;
constexpr int kPlayersPerBoard = 1000;  // a well-used machine's boards

std::string boardId(int i) {
    return "board" + std::to_string(i);
}

class Folder {
  public:
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bench-services-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

void fill(ScoreStore& store) {
    for (int b = 0; b < kBoards; ++b)
        for (int p = 0; p < kPlayersPerBoard; ++p)
            store.submitScore(boardId(b), "player" + std::to_string(p), 15000 + (p * 7919) % 60000);
}

// Worker side: one score written to the file (a transaction, synced to disk).
void BM_StoreSubmitScore(benchmark::State& state) {
    Folder dir;
    ScoreStore store;
    if (!store.open(dir.path() / "services.db")) return state.SkipWithError(store.error().c_str());
    std::int64_t score = 90000;
    for (auto _ : state) benchmark::DoNotOptimize(store.submitScore("board0", "Ann", --score));
}
BENCHMARK(BM_StoreSubmitScore)->Unit(benchmark::kMicrosecond);

// Worker side: everything the leaderboard screen shows (top ten and the
// player's entry on each of the 20 boards), 1000 players on each.
void BM_StoreReadAllBoards(benchmark::State& state) {
    Folder dir;
    ScoreStore store;
    if (!store.open(dir.path() / "services.db")) return state.SkipWithError(store.error().c_str());
    fill(store);
    for (auto _ : state)
        for (int b = 0; b < kBoards; ++b) {
            benchmark::DoNotOptimize(store.top(boardId(b), 10));
            benchmark::DoNotOptimize(store.entryOf(boardId(b), "player500"));
        }
}
BENCHMARK(BM_StoreReadAllBoards)->Unit(benchmark::kMicrosecond)->Iterations(50);

struct Running {
    Folder dir;
    std::unique_ptr<engine::Game> game;
    LocalServices* services = nullptr;

    Running() {
        engine::GameOptions o;
        o.dataFolder = dir.path();
        o.headless = true;
        o.logToStderr = false;
        game = std::make_unique<engine::Game>(o, nullptr);
        engine::services::LocalOptions local;
        local.database = dir.path() / "services.db";
        local.displayName = "Ann";
        for (int b = 0; b < kBoards; ++b) local.leaderboards.push_back({boardId(b), "Level"});
        local.waitForStorage = false;  // as in a windowed game
        auto s = std::make_unique<LocalServices>(*game, std::move(local));
        services = s.get();
        game->setServices(std::move(s));
        services->initialise({});
        services->activate();
        services->signIn({});
        settle();
    }
    void settle() {
        services->waitIdle();
        game->frame();
    }
};

// Frame side: the call that posts a score (the disk work is queued).
void BM_FrameReportScore(benchmark::State& state) {
    Running r;
    std::int64_t score = 90000;
    for (auto _ : state) {
        r.services->reportScore(--score, "board3", [](bool) {});
        state.PauseTiming();
        r.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FrameReportScore)->Unit(benchmark::kMicrosecond);

// Frame side: opening the leaderboard screen (it shows "Loading..." until
// the worker has read the boards).
void BM_FrameShowLeaderboards(benchmark::State& state) {
    Running r;
    for (auto _ : state) {
        r.services->showLeaderboards();
        state.PauseTiming();
        r.settle();
        r.game->input().controlDown("Escape");
        r.game->frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FrameShowLeaderboards)->Unit(benchmark::kMicrosecond);

// Frame side: the frame that hands a finished result back (the completion
// handler and the log line), with an empty scene.
void BM_FrameDeliveringAScore(benchmark::State& state) {
    Running r;
    std::int64_t score = 90000;
    for (auto _ : state) {
        state.PauseTiming();
        r.services->reportScore(--score, "board3", [](bool) {});
        r.services->waitIdle();
        state.ResumeTiming();
        r.game->frame();
    }
}
BENCHMARK(BM_FrameDeliveringAScore)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
