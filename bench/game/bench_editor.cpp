// What the level editor's frame costs to draw at 1280x720 with 500 handles
// in view (road points, coin runs and actors of a long hilly level, zoomed
// out to show them all). Target: at most 4 ms. Offscreen (0) and in a window
// (1, its OpenGL driver; 2, SDL's software one), which needs a display:
//
//   xvfb-run -a -s "-screen 0 1280x720x24" taskset -c 2 build/bench/game/bench_editor

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/boot.h"
#include "drawn_ride.h"
#include "editor/editor.h"
#include "engine/core/game.h"
#include "engine/platform/renderer.h"
#include "levels/level.h"

namespace {

// CPU time of this process, microseconds: a busy machine stretches the wall
// time of a frame more than the work it took (the rasteriser's threads count too).
double cpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// 400 road points, 60 coin runs and 38 actors: with the start and the finish, 500 handles.
levels::Level fiveHundredHandles() {
    levels::Level l;
    l.walls = true;
    for (int i = 0; i < 400; ++i) {
        levels::RoadPoint p;
        p.x = -10 + 2.5 * i;
        p.y = 3 * std::sin(i * 0.21) + 1.5 * std::sin(i * 0.047);
        p.piece = i % 25 == 24 ? levels::Piece::Line : levels::Piece::Smooth;
        l.road.push_back(p);
    }
    for (int i = 0; i < 60; ++i) {
        levels::CoinRun c;
        c.x = 10 + 16 * i;
        c.count = 4;
        l.coins.push_back(c);
    }
    for (int i = 0; i < 38; ++i) {
        levels::Actor a;
        a.kind = i % 3 == 0
                     ? levels::Actor::Kind::Checkpoint
                     : (i % 3 == 1 ? levels::Actor::Kind::Light : levels::Actor::Kind::Traffic);
        a.x = 20 + 25 * i;
        l.actors.push_back(a);
    }
    l.finish = 960;
    return l;
}

void BM_EditorFrame(benchmark::State& state) {
    auto data = std::filesystem::temp_directory_path() /
                ("scooter-bench-editor-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data / "levels");
    std::ofstream(data / "levels" / "bench.json") << levels::write(fiveHundredHandles());
    app::LaunchOptions o;
    o.data = data;
    o.logToStderr = false;
    o.edit = "bench";
    auto game = app::startGame(o);
    auto* ed = game->platform<editor::Editor>();
    if (ed->handleCount() != 500) state.SkipWithError("the level has no 500 handles");
    // Zoomed out until the whole road is in view.
    for (int i = 0; i < 12; ++i) {
        game->input().wheel({775, 367}, -1);
        game->frame();
    }
    for (int i = 0; i < 40 && ed->view().right() - ed->view().left() < 1000; ++i) {
        game->input().controlDown("Minus");
        game->input().controlUp("Minus");
        game->frame();
    }
    auto renderer = game_bench::openRenderer(state, state.range(0));
    if (!renderer) return;
    // What a frame costs with nothing on it but the clear: the floor under any drawing.
    std::vector<double> empty;
    for (int i = 0; i < 200; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        renderer->clear({0, 0, 0, 1});
        renderer->present();
        empty.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::vector<double> draw, cpu;
    for (auto _ : state) {
        game->frame();
        auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpuMicros();
        game->render(*renderer);
        renderer->present();
        cpu.push_back(cpuMicros() - c0);
        draw.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    game->releaseRenderer();
    state.counters["draw_p50_ms"] = game_bench::percentile(draw, 0.50) / 1000;
    state.counters["draw_p99_ms"] = game_bench::percentile(draw, 0.99) / 1000;
    state.counters["cpu_p50_ms"] = game_bench::percentile(cpu, 0.50) / 1000;
    state.counters["empty_p50_ms"] = game_bench::percentile(empty, 0.50) / 1000;
    state.counters["handles"] = static_cast<double>(ed->handleCount());
    state.counters["metres_in_view"] = ed->view().right() - ed->view().left();
    state.SetLabel(renderer->backendName());
    game.reset();
    std::filesystem::remove_all(data);
}

}  // namespace

BENCHMARK(BM_EditorFrame)->DenseRange(0, 2)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
