/*
 * Measures what it costs to draw the game: one loop draws an accelerator-held ride one frame per
 * iteration, the other replays a whole recorded ride per iteration. Both step the game first and
 * start their own clock only around render and present, so the draw counters leave out the game
 * step, which the benchmark's own time includes. The samples of all iterations go into one list,
 * reduced to percentiles at the end. The renderer belongs to the caller and outlives the rides, so
 * the game is told to release it before a ride restarts or is destroyed.
 */
#include "drawn_ride.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "app/boot.h"
#include "engine/core/particles.h"
#include "rider/suspension.h"

namespace game_bench {

double percentile(std::vector<double> v, double p) {
    // Without this, size() - 1 would wrap round to a huge unsigned number.
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank, with no interpolation: for 600 samples and p = 0.99, 0.99 * 599 + 0.5 = 593.51
    // is cut to index 593.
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
        // After SkipWithError the loop ends without running its body.
        for (auto _ : state) {
        }
        return nullptr;
    }
}

void drawRide(benchmark::State& state, Ride& ride, engine::gfx::Renderer& renderer, int from) {
    ride.restart(from);
    std::vector<double> draw;  // microseconds: render and present
    for (auto _ : state) {
        // Checked before stepping, so no frame past kRideFrames is drawn; the restart is kept out
        // of the benchmark's time.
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

namespace {

const std::filesystem::path kCourses =
    std::filesystem::path(SCOOTER_SOURCE_DIR) / "tools/levels/courses";

std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p);
    // A missing course file stops here with its path, rather than as a parse error on empty text.
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// CPU time of the whole process, microseconds: the software rasteriser's
// threads do most of the drawing, and a busy machine stretches only the wall time.
double processMicros() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

}  // namespace

ReferenceRide::ReferenceRide(int level) {
    scene_ = "level" + std::to_string(level);
    script_ = app::readScript(readText(kCourses / (scene_ + ".ride.jsonl")));
    finish_ =
        nlohmann::json::parse(readText(kCourses / (scene_ + ".ride.check.json")))["finishFrame"]
            .get<std::int64_t>();
    // Process id and level keep the folders of parallel runs and of different levels apart; two
    // live rides of one level in the same process would share one.
    data_ = std::filesystem::temp_directory_path() /
            ("scooter-bench-ride-" + std::to_string(::getpid()) + "-" + std::to_string(level));
    game_ = app::startGame(app::stockSaveLaunch(data_, level));
}

ReferenceRide::~ReferenceRide() {
    // The game goes before its data folder is deleted. The error_code overload keeps a failed
    // delete from throwing out of the destructor.
    game_.reset();
    std::error_code ec;
    std::filesystem::remove_all(data_, ec);
}

bool ReferenceRide::frame() {
    if (frame_ >= finish_) return false;
    // Actions are applied before the step, so they act in the frame they are due. The loop stops
    // at the first later action, so the script must be in frame order.
    while (next_ < script_.size() && script_[next_].frame <= frame_)
        app::apply(*game_, script_[next_++]);
    game_->frame();
    ++frame_;
    return true;
}

bool ReferenceRide::inLevel() {
    return game_->scenes().activeName() == scene_;
}

void drawReferenceRide(benchmark::State& state, int level, engine::gfx::Renderer& renderer,
                       bool effects) {
    std::vector<double> draw;  // microseconds: render and present
    double cpu = 0;            // microseconds of the process's CPU (all its threads) in them
    double slowest = -1;
    std::int64_t slowestFrame = 0;
    int mostAlive = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ReferenceRide ride(level);
        state.ResumeTiming();
        while (ride.frame()) {
            // Frames before the level's scene is active are stepped but neither drawn nor counted.
            if (!ride.inLevel()) continue;
            for (engine::Particles* p : ride.game().scene().all<engine::Particles>()) {
                mostAlive = std::max(mostAlive, p->mostAlive());
                // Repeated every frame, so particles that appear during the ride are switched off
                // too.
                if (!effects) p->setEnabled(false);
            }
            if (!effects)
                for (Suspension* s : ride.game().scene().all<Suspension>()) s->setEnabled(false);
            auto t0 = Clock::now();
            double c0 = processMicros();
            ride.game().render(renderer);
            renderer.present();
            double us = micros(Clock::now() - t0);
            cpu += processMicros() - c0;
            draw.push_back(us);
            if (us > slowest) {
                slowest = us;
                // The counter has already moved on: a frame stepped with the actions due at 10 is
                // reported as 11.
                slowestFrame = ride.frameNumber();
            }
        }
        ride.game().releaseRenderer();
    }
    state.counters["draw_p50_ms"] = percentile(draw, 0.50) / 1000;
    state.counters["draw_p99_ms"] = percentile(draw, 0.99) / 1000;
    state.counters["draw_max_ms"] = slowest / 1000;
    // CPU time adds up over threads, so this mean can exceed the wall time: four threads busy for
    // 5 ms count as 20 ms.
    state.counters["cpu_mean_ms"] =
        draw.empty() ? 0 : cpu / static_cast<double>(draw.size()) / 1000;
    state.counters["slowest_frame"] = static_cast<double>(slowestFrame);
    state.counters["particles_most"] = mostAlive;
    state.SetLabel(renderer.backendName());
}

}  // namespace game_bench
