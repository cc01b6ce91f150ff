// Replays: what recording costs a frame, what a replay weighs a minute, how
// long a jump in a minute-long replay takes, and what proving one (riding it
// again headless, as --verify-replay and a server do) costs a minute of race;
// what a ghost costs a frame, simulated and drawn, and how long the check of a
// downloaded top-ten run (a child scooter riding it again) keeps it from the race.
// Measure with -DCMAKE_BUILD_TYPE=Release, pinned, interleaved:
//   taskset -c 2 build/bench/game/bench_replay --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/boot.h"
#include "app/level_scenes.h"
#include "app/proof.h"
#include "app/replay_run.h"
#include "app/replay_viewer.h"
#include "app/runner.h"
#include "engine/core/game.h"
#include "engine/platform/renderer.h"
#include "online/online_race.h"
#include "replay/ghost_check.h"
#include "replay/replay_desk.h"

namespace {

namespace fs = std::filesystem;

// A data folder of the benchmark's own, removed at the end.
struct Folder {
    fs::path path =
        fs::temp_directory_path() / ("scooter-bench-replay-" + std::to_string(::getpid()));
    Folder() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::unique_ptr<engine::Game> startLevel(const fs::path& data, int level) {
    app::LaunchOptions o;
    o.data = data;
    o.level = level;
    o.logToStderr = false;
    auto game = app::startGame(o);
    if (!app::runUntilScene(*game, "level" + std::to_string(level)))
        throw std::runtime_error("the level did not load");
    return game;
}

void apply(engine::Game& game, const char* verb, const char* target) {
    app::ScriptAction a;
    a.verb = verb;
    a.target = target;
    if (!app::apply(game, a)) throw std::runtime_error(std::string("no button ") + target);
}

// A minute of level 1 with the gas pressed and let go every 0.3 s (a change
// of the pedals every 18 frames), then quit: the busiest hands the game allows
// (three changes a second), recorded.
replay::Replay busyMinute(const fs::path& data) {
    auto game = startLevel(data, 1);
    for (int f = 0; f < 3600; ++f) {
        if (f % 18 == 0) apply(*game, (f / 18) % 2 ? "release" : "press", "accelerator");
        game->frame();
    }
    apply(*game, "click", "pauseb");
    game->frame();
    apply(*game, "click", "quit");
    game->frame();
    auto* desk = game->platform<replay::Desk>();
    auto read = replay::readFile(desk->lastWritten().string());
    if (!read.replay) throw std::runtime_error(read.error);
    return *read.replay;
}

// A level's reference ride (tools/levels/courses/levelN.ride.jsonl) to its finish, recorded.
replay::Replay referenceRide(const fs::path& data, int level) {
    std::ifstream in(std::string(SCOOTER_SOURCE_DIR) + "/tools/levels/courses/level" +
                     std::to_string(level) + ".ride.jsonl");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    app::LaunchOptions o = app::stockSaveLaunch(data, level);
    auto game = app::startGame(o);
    app::RunOptions run;
    run.script = app::readScript(text);
    run.frames = 60 * 120;
    app::run(*game, run);
    auto* desk = game->platform<replay::Desk>();
    auto read = replay::readFile(desk->lastWritten().string());
    if (!read.replay || read.replay->ending != replay::Ending::Finish)
        throw std::runtime_error("the reference ride of level " + std::to_string(level) +
                                 " did not finish");
    return *read.replay;
}

// A frame of the busy minute with recording off (0) and on (1).
void BM_FrameRecording(benchmark::State& state) {
    Folder folder;
    auto game = startLevel(folder.path, 1);
    game->platform<replay::Desk>()->setRecording(state.range(0) != 0);
    // Recording starts with a level: load it again under the setting.
    apply(*game, "click", "pauseb");
    game->frame();
    apply(*game, "click", "restart");
    for (int i = 0; i < 3; ++i) game->frame();
    std::int64_t f = 0;
    for (auto _ : state) {
        if (f % 18 == 0) apply(*game, (f / 18) % 2 ? "release" : "press", "accelerator");
        game->frame();
        if (++f == 3000) {  // well before the finish: start the level again, unmeasured
            state.PauseTiming();
            apply(*game, "release", "accelerator");
            game->frame();
            apply(*game, "click", "pauseb");
            game->frame();
            apply(*game, "click", "restart");
            for (int i = 0; i < 3; ++i) game->frame();
            f = 0;
            state.ResumeTiming();
        }
    }
}

// The bytes a minute of replay weighs: the busy minute (0) and the reference
// rides of levels 1, 4 and 12.
void BM_ReplayBytesAMinute(benchmark::State& state) {
    Folder folder;
    const int level = static_cast<int>(state.range(0));
    const replay::Replay r =
        level == 0 ? busyMinute(folder.path) : referenceRide(folder.path, level);
    std::size_t bytes = 0;
    for (auto _ : state) bytes = replay::encode(r).size();
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["bytes_a_minute"] = bytes / (static_cast<double>(r.frames) / 3600.0);
    state.counters["changes"] = static_cast<double>(r.events.size());
}

// A jump in the busy minute: to its end from its start (0), and back from
// its end to just before it (1): the level loaded again and 3,600 frames
// ridden unseen, the longest jump there is.
void BM_SeekInAMinute(benchmark::State& state) {
    Folder folder;
    const replay::Replay r = busyMinute(folder.path / "record");
    app::LaunchOptions o;
    o.data = folder.path / "watch";
    o.logToStderr = false;
    auto game = app::startGame(o);
    auto* viewer = game->platform<app::ReplayViewer>();
    std::string why;
    if (!viewer->open(r, &why)) throw std::runtime_error(why);
    const std::int64_t end = viewer->length() - 1;
    for (auto _ : state) {
        state.PauseTiming();
        viewer->seek(state.range(0) == 0 ? 0 : end);
        viewer->service();
        viewer->seek(state.range(0) == 0 ? end : end - 1);
        state.ResumeTiming();
        viewer->service();
    }
    state.counters["frames"] = static_cast<double>(end);
}

// Proving a replay in a game kept for it: the reference ride of level 1 (39 s)
// ridden again and compared; cost a minute of race and proofs a second.
void BM_ProveReplay(benchmark::State& state) {
    Folder folder;
    const replay::Replay r = referenceRide(folder.path / "record", 1);
    app::LaunchOptions o;
    o.data = folder.path / "prove";
    o.logToStderr = false;
    auto game = app::startGame(o);
    game->platform<replay::Desk>()->setRecording(false);
    bool all = true;
    for (auto _ : state) all = app::verifyIn(*game, r).matches && all;
    if (!all) state.SkipWithError("a proof did not reproduce the replay");
    state.counters["race_seconds"] = static_cast<double>(r.frames) / 60.0;
    state.counters["proofs_a_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The CPU time of this thread, milliseconds.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Proving a player's level as the game server does: level 1's file taken as a player's level
// (published with its reference ride, played from the file), the ride proved by a prover
// that reads and builds the file, loads it and rides the replay; the CPU it costs a minute of
// race.
void BM_ProveLevelFile(benchmark::State& state) {
    Folder folder;
    const fs::path file = fs::path(SCOOTER_SOURCE_DIR) / "data/levels/level1.json";
    std::ifstream script(std::string(SCOOTER_SOURCE_DIR) +
                         "/tools/levels/courses/level1.ride.jsonl");
    app::LaunchOptions o = app::stockSaveLaunch(folder.path / "record", 0);
    o.levelFile = file.string();
    replay::Replay r;
    {
        auto game = app::startGame(o);
        app::RunOptions run;
        run.script = app::readScript(std::string((std::istreambuf_iterator<char>(script)), {}));
        run.frames = 60 * 120;
        app::run(*game, run);
        auto read = replay::readFile(game->platform<replay::Desk>()->lastWritten().string());
        if (!read.replay || read.replay->ending != replay::Ending::Finish)
            throw std::runtime_error("the reference ride did not finish level 1's file");
        r = *read.replay;
    }
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> level((std::istreambuf_iterator<char>(in)), {});
    const std::vector<std::uint8_t> bytes = replay::encode(r);
    const auto ms = std::llround(static_cast<double>(r.finishTime) * 1000);
    app::Prover prover;
    bool all = true;
    const double cpu = threadCpuMs();
    for (auto _ : state) all = prover.prove(bytes, {app::kLevelFileScene, ms, level}).proved && all;
    const double used = threadCpuMs() - cpu;
    if (!all) state.SkipWithError("a proof did not prove the level's own ride");
    const double raceSeconds = static_cast<double>(r.frames) / 60.0;
    state.counters["race_seconds"] = raceSeconds;
    state.counters["cpu_ms_a_race_minute"] =
        used / static_cast<double>(state.iterations()) / (raceSeconds / 60.0);
}

// A frame of level 1 with the gas held, against the ghost of its reference
// ride (1) and without it (0): the ghost's lookup and its placing.
void BM_FrameGhost(benchmark::State& state) {
    Folder folder;
    referenceRide(folder.path, 1);  // the best run, and its track, in this data folder
    app::LaunchOptions o;
    o.data = folder.path;
    o.level = 1;
    o.logToStderr = false;
    auto game = app::startGame(o);
    game->platform<replay::Desk>()->setGhosts(state.range(0) != 0);
    game->platform<replay::Desk>()->setRecording(false);
    auto restart = [&] {
        OnlineRace::instance->launchSingle(1);
        for (int i = 0; i < 3; ++i) game->frame();
        for (int i = 0; i < 180; ++i) game->frame();
        apply(*game, "press", "accelerator");
    };
    restart();
    int f = 0;
    for (auto _ : state) {
        game->frame();
        if (++f == 2000) {
            state.PauseTiming();
            restart();
            f = 0;
            state.ResumeTiming();
        }
    }
    if (state.range(0) != 0 && !game->platform<replay::Desk>()->ghostPose())
        state.SkipWithError("no ghost");
}

// A frame of level 1 with the gas held, simulated and drawn offscreen at 1280x720, against the
// ghost of its reference ride (1) and without it (0): the ghost's share of a whole frame, its
// drawing (a see-through scooter and rider) included.
void BM_DrawnFrameGhost(benchmark::State& state) {
    Folder folder;
    referenceRide(folder.path, 1);
    app::LaunchOptions o;
    o.data = folder.path;
    o.level = 1;
    o.logToStderr = false;
    auto game = app::startGame(o);
    game->platform<replay::Desk>()->setGhosts(state.range(0) != 0);
    game->platform<replay::Desk>()->setRecording(false);
    engine::gfx::RendererOptions ro;
    ro.fontPath = SCOOTER_FONT;
    auto renderer = engine::gfx::Renderer::createOffscreen(ro);
    auto restart = [&] {
        game->releaseRenderer();
        OnlineRace::instance->launchSingle(1);
        for (int i = 0; i < 3; ++i) game->frame();
        for (int i = 0; i < 180; ++i) game->frame();
        apply(*game, "press", "accelerator");
    };
    restart();
    int f = 0;
    for (auto _ : state) {
        game->frame();
        game->render(*renderer);
        renderer->present();
        if (++f == 2000) {
            state.PauseTiming();
            restart();
            f = 0;
            state.ResumeTiming();
        }
    }
    if (state.range(0) != 0 && !game->platform<replay::Desk>()->ghostPose())
        state.SkipWithError("no ghost");
    game->releaseRenderer();
}

// The check of a downloaded top-ten run before it is raced: level 1's reference ride (39 s)
// ridden again by a child scooter, which writes its track, read back; wall time from the
// download to the ghost being ready (the frame never waits for it).
void BM_CheckDownloadedGhost(benchmark::State& state) {
    Folder folder;
    const replay::Replay r = referenceRide(folder.path / "record", 1);
    const std::vector<std::uint8_t> bytes = replay::encode(r);
    const auto ms = std::llround(static_cast<double>(r.finishTime) * 1000);
    bool all = true;
    for (auto _ : state) {
        replay::GhostCheck::Setup s;
        s.rider = SCOOTER_PATH;
        s.assets = SCOOTER_DATA_DIR;
        s.folder = folder.path / "check";
        s.scene = "level1";
        replay::GhostCheck check(s, "Ann", ms, bytes);
        std::optional<replay::GhostCheck::Result> result;
        while (!(result = check.poll()))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        all = result->ok && all;
    }
    if (!all) state.SkipWithError("a check refused the reference ride");
    state.counters["race_seconds"] = static_cast<double>(r.frames) / 60.0;
}

}  // namespace

BENCHMARK(BM_DrawnFrameGhost)->Arg(0)->Arg(1)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckDownloadedGhost)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameGhost)->Arg(0)->Arg(1)->Iterations(6000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameRecording)->Arg(0)->Arg(1)->Iterations(9000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayBytesAMinute)->Arg(0)->Arg(1)->Arg(4)->Arg(12)->Iterations(1);
BENCHMARK(BM_SeekInAMinute)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProveReplay)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProveLevelFile)->Iterations(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
