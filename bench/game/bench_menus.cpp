// What a menu frame costs to draw at 1280x720 offscreen: each menu screen
// with its moving scenery, the banner where it shows. Target: at most 3 ms.
//
//   bench_menus [--benchmark_...]

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "app/boot.h"
#include "app/runner.h"
#include "engine/core/game.h"
#include "engine/platform/renderer.h"
#include "menus/screens.h"

namespace {

using Clock = std::chrono::steady_clock;

// Screens by scene and the buttons clicked to open them.
struct Screen {
    const char* scene;
    const char* open;  // a button to click first, or null
};
constexpr Screen kScreens[] = {{"splash", nullptr},   {"Start", nullptr},   {"store", nullptr},
                               {"Start", "settings"}, {"levels", nullptr},  {"levels", "level1b"},
                               {"credits", nullptr},  {"gameover", nullptr}};

// CPU time of this thread, microseconds: the drawing is done on it, and a busy
// machine then stretches only the wall time.
double threadMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

void BM_MenuDraw(benchmark::State& state) {
    const Screen& screen = kScreens[state.range(0)];
    auto data = std::filesystem::temp_directory_path() /
                ("scooter-bench-menus-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    app::LaunchOptions o;
    o.data = data;
    o.logToStderr = false;
    auto game = app::startGame(o);
    if (std::string(screen.scene) != "splash") {
        game->scenes().load(screen.scene);
        app::runUntilScene(*game, screen.scene, 10);
    }
    if (screen.open) {
        app::ScriptAction a;
        a.verb = "click";
        a.target = screen.open;
        app::apply(*game, a);
    }
    for (int i = 0; i < 100; ++i) {  // the banner has arrived where it shows
        for (auto* c : game->scene().all<GameOverScreen>()) c->timer = 0;
        game->frame();
    }
    engine::gfx::RendererOptions ro;
    ro.fontPath = SCOOTER_FONT;
    auto renderer = engine::gfx::Renderer::createOffscreen(ro);
    // The splash and the game-over screen would leave after a few seconds: they wait here.
    auto hold = [&] {
        for (auto* c : game->scene().all<SplashScreen>()) c->timer = 0;
        for (auto* c : game->scene().all<GameOverScreen>()) c->timer = 0;
    };
    std::vector<double> draw, cpu;
    for (auto _ : state) {
        hold();
        game->frame();
        auto t0 = Clock::now();
        double c0 = threadMicros();
        game->render(*renderer);
        renderer->present();
        cpu.push_back(threadMicros() - c0);
        draw.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    game->releaseRenderer();
    state.counters["draw_p50_ms"] = percentile(draw, 0.50) / 1000;
    state.counters["draw_p99_ms"] = percentile(draw, 0.99) / 1000;
    state.counters["cpu_p50_ms"] = percentile(cpu, 0.50) / 1000;
    state.SetLabel(std::string(screen.scene) +
                   (screen.open ? std::string(" > ") + screen.open : ""));
    game.reset();
    std::filesystem::remove_all(data);
}

}  // namespace

BENCHMARK(BM_MenuDraw)->DenseRange(0, 7)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
