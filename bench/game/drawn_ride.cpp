#include "drawn_ride.h"

#include <algorithm>
#include <exception>

namespace game_bench {

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

std::unique_ptr<engine::gfx::Renderer> openRenderer(benchmark::State& state, std::int64_t kind) {
    engine::gfx::RendererOptions ro;
    ro.fontPath = SCOOTER_FONT;
    try {
        if (kind == 0) return engine::gfx::Renderer::createOffscreen(ro);
        engine::gfx::WindowOptions wo;
        wo.vsync = false;
        wo.realDisplayOnly = true;
        if (kind == 2) wo.backend = engine::gfx::WindowBackend::Software;
        return engine::gfx::Renderer::createWindow(wo, ro);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        for (auto _ : state) {
        }
        return nullptr;
    }
}

void drawRide(benchmark::State& state, Ride& ride, engine::gfx::Renderer& renderer, int from) {
    ride.restart(from);
    std::vector<double> draw;  // microseconds: render and present
    for (auto _ : state) {
        if (ride.ridden() >= Ride::kRideFrames) {
            state.PauseTiming();
            ride.game().releaseRenderer();
            ride.restart(from);
            state.ResumeTiming();
        }
        ride.frame();
        auto t0 = Clock::now();
        ride.game().render(renderer);
        renderer.present();
        draw.push_back(micros(Clock::now() - t0));
    }
    ride.game().releaseRenderer();
    state.counters["draw_p50_ms"] = percentile(draw, 0.50) / 1000;
    state.counters["draw_p99_ms"] = percentile(draw, 0.99) / 1000;
    state.SetLabel(renderer.backendName());
}

}  // namespace game_bench
