// Level 1 as the player gets it, ridden with the accelerator held:
//   BM_Level1Frame   a headless game frame without drawing: mean, median frame
//                    and p99 (one frame in six runs no physics step);
//   BM_LongLevelFrame  the same on a generated level of four times the road and
//                    ten times the coins (long_level.h);
//   BM_Level1Bare    the same scene's bodies, copied from the game, stepped on
//                    bare Box2D on the same schedule (0 or 1 steps of 0.02 s
//                    per 1/60 s frame);
//   BM_GameOverBare  the game and the bare copy of its bodies taking turns on
//                    level arg (1 to 20), for their ratio;
//   BM_Level1Draw    a frame drawn at 1280x720 with the HUD, offscreen (arg 0)
//                    and in a window with vsync off (arg 1; needs a display,
//                    e.g. `xvfb-run -a`).
//   BM_WindowRide    whole game frames in a window with vsync off: the
//                    simulation, the drawing and the present, on level 1 (arg 0)
//                    and on the long level (arg 1);
//   BM_FrameOverLevel1  headless frames of a generated level (args as for
//                    BM_LevelLoad) taking turns with level 1's, for their ratio;
//   BM_LevelLoad     loading a generated level (arg 1 the long level, 2 level 1
//                    with 10,000 idle coins out of view, 3 a road 16 times as
//                    long) taking turns with loading level 1; second arg 0
//                    the level ridden again, 1 chosen from the level list;
//   BM_LevelRideDraw every frame of level arg's reference ride drawn in a
//                    window with vsync off: p50 and p99 of the drawn frame,
//                    and the most particles alive at once;
//   BM_LevelRideDrawNoEffects  the same without the particles and the
//                    suspension drawn, for the effects' share of the frame;
//   BM_Level1DrawAtRate  the window loop for a display of arg Hz: game frames
//                    at 60 a second, each drawn frame between two of them;
//                    counts the drawn frames that repeat the moving scooter.
// Targets: a game frame at most 1.2 times the bare physics of the same bodies
// (the drifting clouds moved outside Box2D's solver on both sides), its
// slowest frames (p99) under 0.5 ms; at most 12 ms a drawn frame offscreen and
// 8 ms in the window; a whole window frame at most 2.5 ms (median) and 4 ms
// (p99) on two cores; 10,000 idle coins out of view at most 40 ms more to a
// load and 3% more a frame; a road 16 times as long loaded in at most 4
// times level 1's time and at most 1.15 times its headless frame. The run
// ends with a
// summary of the medians of the repetitions (5 unless
// --benchmark_repetitions says otherwise).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/window.h"
#include "bare_level.h"
#include "common/names.h"
#include "drawn_ride.h"
#include "engine/core/frame_scheduler.h"
#include "engine/platform/renderer.h"
#include "long_level.h"
#include "ride.h"

namespace {

using game_bench::BareLevel;
using game_bench::Clock;
using game_bench::LongLevel;
using game_bench::micros;
using game_bench::openRenderer;
using game_bench::percentile;
using game_bench::Ride;

// Per-frame times of one repetition, reported as counters.
struct FrameTimes {
    std::vector<double> all;       // microseconds
    std::vector<double> stepping;  // frames that ran a physics step, microseconds

    void add(double us, bool stepped) {
        all.push_back(us);
        if (stepped) stepping.push_back(us);
    }
    void report(benchmark::State& state) const {
        double sum = 0;
        for (double us : all) sum += us;
        state.counters["mean_us"] = all.empty() ? 0 : sum / static_cast<double>(all.size());
        state.counters["p50_us"] = percentile(all, 0.50);
        state.counters["p99_us"] = percentile(all, 0.99);
        state.counters["max_us"] = percentile(all, 1.0);
        state.counters["step_p99_us"] = percentile(stepping, 0.99);
        state.counters["fps"] =
            benchmark::Counter(static_cast<double>(all.size()), benchmark::Counter::kIsRate);
    }
};

// Whole rides: the iteration count is a number of ridden frames.
constexpr int kRides = 3;

void rideFrames(benchmark::State& state, Ride& ride) {
    ride.restart();
    FrameTimes times;
    for (auto _ : state) {
        if (ride.ridden() >= Ride::kRideFrames) {
            state.PauseTiming();
            ride.restart();
            state.ResumeTiming();
        }
        auto t0 = Clock::now();
        bool stepped = ride.frame();
        times.add(micros(Clock::now() - t0), stepped);
    }
    times.report(state);
}

void BM_Level1Frame(benchmark::State& state) {
    Ride ride;
    rideFrames(state, ride);
}

void BM_LongLevelFrame(benchmark::State& state) {
    LongLevel level;
    Ride ride(1, level.assets());
    rideFrames(state, ride);
    state.counters["coins"] = level.coins();
    state.counters["road_m"] = level.roadMetres();
}

// The bare world is copied afresh from the game every block of frames, so it
// rides the same stretch of road with the same contacts: the ride is chaotic
// (the steep climb is made to be marginal), and a copy left alone soon crashes
// and comes to rest, which would flatter the game. Each copy first runs a few
// frames untimed, as its new contacts are made in its first step.
constexpr int kBlock = 50;  // frames per block
constexpr int kWarm = 3;    // untimed frames of each fresh copy

std::unique_ptr<BareLevel> freshCopy(Ride& ride) {
    auto bare = std::make_unique<BareLevel>(ride.game());
    for (int f = 0; f < kWarm; ++f) bare->frame();
    return bare;
}

void BM_Level1Bare(benchmark::State& state) {
    Ride ride;
    ride.restart();
    auto bare = freshCopy(ride);
    int inBlock = 0;
    FrameTimes times;
    for (auto _ : state) {
        if (inBlock == kBlock) {
            state.PauseTiming();
            if (ride.ridden() + kBlock > Ride::kRideFrames)
                ride.restart();
            else
                for (int f = 0; f < kBlock; ++f) ride.frame();
            bare = freshCopy(ride);
            inBlock = 0;
            state.ResumeTiming();
        }
        auto t0 = Clock::now();
        bool stepped = bare->frame();
        times.add(micros(Clock::now() - t0), stepped);
        ++inBlock;
    }
    times.report(state);
    state.counters["bodies"] = bare->bodyCount();
}

// The ratio itself on level arg, fair on a busy machine: blocks of game
// frames and of bare frames over the same stretch of road take turns, so both
// meet the same load.
void BM_GameOverBare(benchmark::State& state) {
    Ride ride(static_cast<int>(state.range(0)));
    ride.restart();
    double gameUs = 0, bareUs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (ride.ridden() + kBlock > Ride::kRideFrames) ride.restart();
        auto bare = freshCopy(ride);
        state.ResumeTiming();
        auto t0 = Clock::now();
        for (int f = 0; f < kBlock; ++f) ride.frame();
        auto t1 = Clock::now();
        for (int f = 0; f < kBlock; ++f) bare->frame();
        auto t2 = Clock::now();
        gameUs += micros(t1 - t0);
        bareUs += micros(t2 - t1);
    }
    double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["game_us"] = gameUs / frames;
    state.counters["bare_us"] = bareUs / frames;
    state.counters["ratio"] = bareUs > 0 ? gameUs / bareUs : 0;
}

// The generated levels the proportion targets compare with level 1 (arg 0):
// arg 1 the long level (four times the road, ten times the coins), arg 2
// level 1 with 10,000 idle coins out of view, arg 3 a road 16 times level
// 1's (21 copies of its 480 m stretch: 10.2 km against 626 m) with its coins
// and clouds in proportion.
constexpr int kIdleCoins = 10000;
std::unique_ptr<LongLevel> generated(int64_t arg) {
    switch (arg) {
        case 1:
            return std::make_unique<LongLevel>();
        case 2:
            return std::make_unique<LongLevel>(game_bench::LevelLayout{
                .roadRepeats = 1, .coinFactor = 1, .idleCoins = kIdleCoins});
        case 3:
            return std::make_unique<LongLevel>(
                game_bench::LevelLayout{.roadRepeats = 21, .coinFactor = 16, .idleCoins = 0});
        default:
            return nullptr;
    }
}

// A generated level's headless frame against level 1's (arg as for
// BM_LevelLoad): blocks of frames of the two rides take turns, so both meet
// the same load; the ratio of their means is the counter.
void BM_FrameOverLevel1(benchmark::State& state) {
    std::unique_ptr<LongLevel> level = generated(state.range(0));
    Ride base;
    Ride ride(1, level ? level->assets() : std::filesystem::path{});
    base.restart();
    ride.restart();
    double rideUs = 0, baseUs = 0;
    auto block = [](Ride& r) {
        if (r.ridden() + kBlock > Ride::kRideFrames) r.restart();
        auto t0 = Clock::now();
        for (int f = 0; f < kBlock; ++f) r.frame();
        return micros(Clock::now() - t0);
    };
    for (auto _ : state) {
        rideUs += block(ride);
        state.PauseTiming();
        baseUs += block(base);
        state.ResumeTiming();
    }
    double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["frame_us"] = rideUs / frames;
    state.counters["level1_us"] = baseUs / frames;
    state.counters["ratio"] = baseUs > 0 ? rideUs / baseUs : 0;
}

// Mid-race: the frame the screenshot check uses is 760 after start-up.
constexpr int kDrawFrom = 760 - Ride::kPressFrame;

void BM_Level1Draw(benchmark::State& state) {
    auto renderer = openRenderer(state, state.range(0));
    if (!renderer) return;
    Ride ride;
    game_bench::drawRide(state, ride, *renderer, kDrawFrom);
}

// Drawn frames as a display of range(0) Hz asks for them, fed that rate of
// real time (not waited for, so the figures are the drawing's own cost).
void BM_Level1DrawAtRate(benchmark::State& state) {
    const double hz = static_cast<double>(state.range(0));
    auto renderer = openRenderer(state, 1);
    if (!renderer) return;
    // 1440 drawn frames at 60 Hz or more stay within one ride, short of the finish.
    Ride ride;
    ride.restart(kDrawFrom);
    engine::FrameScheduler scheduler;
    engine::GameObject* scooter = ride.game().scene().findWithTag(names::kPlayerTag);
    engine::Pose last{};
    std::vector<double> draw;   // microseconds: drawing (poses placed again) and presenting
    std::vector<double> place;  // microseconds: placing the drawn poses alone
    int frozen = 0;
    for (auto _ : state) {
        app::runDueFrames(ride.game(), scheduler, 1 / hz, [] {});
        auto t0 = Clock::now();
        ride.game().prepareDraw(scheduler.fraction());
        auto t1 = Clock::now();
        ride.game().render(*renderer, scheduler.fraction());
        renderer->present();
        auto t2 = Clock::now();
        place.push_back(micros(t1 - t0));
        draw.push_back(micros(t2 - t1));
        engine::Pose p = scooter->drawnPose();
        if (p.position == last.position && p.angle == last.angle) ++frozen;
        last = p;
    }
    ride.game().releaseRenderer();
    state.counters["draw_p50_ms"] = percentile(draw, 0.50) / 1000;
    state.counters["draw_p99_ms"] = percentile(draw, 0.99) / 1000;
    state.counters["place_p50_us"] = percentile(place, 0.50);
    state.counters["frozen"] = frozen;
    state.SetLabel(renderer->backendName());
}

// Whole game frames as the window runs them with vsync off (one game frame,
// its drawing and the present per loop), timed together, from the start of
// the race to kRideFrames on.
void BM_WindowRide(benchmark::State& state) {
    auto renderer = openRenderer(state, 1);
    if (!renderer) return;
    std::unique_ptr<LongLevel> level;
    if (state.range(0) == 1) level = std::make_unique<LongLevel>();
    Ride ride(1, level ? level->assets() : std::filesystem::path{});
    ride.restart();
    std::vector<double> frame;  // microseconds
    for (auto _ : state) {
        if (ride.ridden() >= Ride::kRideFrames) {
            state.PauseTiming();
            ride.game().releaseRenderer();
            ride.restart();
            state.ResumeTiming();
        }
        auto t0 = Clock::now();
        ride.frame();
        ride.game().render(*renderer);
        renderer->present();
        frame.push_back(micros(Clock::now() - t0));
    }
    ride.game().releaseRenderer();
    state.counters["frame_p50_ms"] = percentile(frame, 0.50) / 1000;
    state.counters["frame_p99_ms"] = percentile(frame, 0.99) / 1000;
    state.SetLabel(renderer->backendName());
}

// Loading the level scene into a running game: from the request to the end
// of the frame that builds it. Arg 0 picks the generated level (as for
// generated()); arg 1 is 0 for a retry (the level loaded again over itself,
// as after a fall) and 1 for a first load (the level chosen from the level
// list, which was loaded, untimed, before it). The level 1 run and the
// generated one take turns, so that both meet the same load on a shared
// machine; the counters are the medians of each.
void BM_LevelLoad(benchmark::State& state) {
    std::unique_ptr<LongLevel> level = generated(state.range(0));
    const bool first = state.range(1) == 1;
    Ride base;
    Ride ride(1, level ? level->assets() : std::filesystem::path{});
    base.restart();
    ride.restart();
    std::vector<double> load, baseLoad;  // milliseconds
    auto timeLoad = [&](Ride& r) {
        if (first) {
            r.game().scenes().load(names::kLevelsScene);
            r.game().frame();
        }
        auto t0 = Clock::now();
        r.game().scenes().load("level1");
        r.game().frame();
        return micros(Clock::now() - t0) / 1000;
    };
    auto settle = [](Ride& r) {
        for (int f = 0; f < 3; ++f) r.game().frame();  // let the loaded scene start
    };
    for (auto _ : state) {
        state.PauseTiming();
        baseLoad.push_back(timeLoad(base));
        settle(base);
        if (first) {
            ride.game().scenes().load(names::kLevelsScene);
            ride.game().frame();
        }
        state.ResumeTiming();
        auto t0 = Clock::now();
        ride.game().scenes().load("level1");
        ride.game().frame();
        load.push_back(micros(Clock::now() - t0) / 1000);
        state.PauseTiming();
        settle(ride);
        state.ResumeTiming();
    }
    double p50 = percentile(load, 0.50), base50 = percentile(baseLoad, 0.50);
    state.counters["load_p50_ms"] = p50;
    state.counters["level1_p50_ms"] = base50;
    state.counters["added_ms"] = p50 - base50;
    state.counters["ratio"] = base50 > 0 ? p50 / base50 : 0;
    state.counters["objects"] = static_cast<double>(ride.game().scene().objects().size());
}

BENCHMARK(BM_Level1Frame)->Iterations(kRides* Ride::kRideFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LongLevelFrame)->Iterations(kRides* Ride::kRideFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowRide)->Arg(0)->Arg(1)->Iterations(1200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameOverLevel1)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(kRides* Ride::kRideFrames / kBlock)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelLoad)
    ->ArgsProduct({{1, 2, 3}, {0, 1}})
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Level1Bare)->Iterations(kRides* Ride::kRideFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameOverBare)
    ->DenseRange(1, 20)
    ->Iterations(kRides* Ride::kRideFrames / kBlock)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Level1Draw)->Arg(0)->Arg(1)->Arg(2)->Iterations(600)->Unit(benchmark::kMillisecond);
void BM_LevelRideDraw(benchmark::State& state) {
    auto renderer = openRenderer(state, 1);
    if (!renderer) return;
    game_bench::drawReferenceRide(state, static_cast<int>(state.range(0)), *renderer);
}

BENCHMARK(BM_LevelRideDraw)->DenseRange(1, 20)->Iterations(1)->Unit(benchmark::kMillisecond);
// Level 1's ride without the particles and the suspension drawn: the effects' share.
void BM_LevelRideDrawNoEffects(benchmark::State& state) {
    auto renderer = openRenderer(state, 1);
    if (!renderer) return;
    game_bench::drawReferenceRide(state, static_cast<int>(state.range(0)), *renderer, false);
}
BENCHMARK(BM_LevelRideDrawNoEffects)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Level1DrawAtRate)->Arg(144)->Arg(60)->Iterations(1440)->Unit(benchmark::kMillisecond);

// Prints every run, then one line per target from the medians.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.aggregate_name.empty() && !r.error_occurred)
                repetitions_ = std::max<long>(repetitions_, static_cast<long>(r.repetitions));
            bool single = r.repetitions <= 1 && r.aggregate_name.empty();
            if ((r.aggregate_name != "median" && !single) || r.error_occurred) continue;
            Median& m = medians_[r.run_name.str()];
            m.seconds = r.real_accumulated_time / static_cast<double>(r.iterations);
            for (auto& [name, c] : r.counters) m.counters[name] = c.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void summary() const {
        if (repetitions_ <= 1)
            std::printf("\nOne repetition each\n");
        else
            std::printf("\nMedians of %ld repetitions\n", repetitions_);
        auto frame = find("BM_Level1Frame"), bare = find("BM_Level1Bare");
        if (frame && bare)
            std::printf("  bare physics %.2f us a frame (mean)\n", bare->counters.at("mean_us"));
        if (frame)
            std::printf(
                "  game frame headless: mean %.2f us, median frame %.2f us, p99 %.1f us; frames "
                "with a step p99 %.1f us (target < 500)\n",
                frame->counters.at("mean_us"), frame->counters.at("p50_us"),
                frame->counters.at("p99_us"), frame->counters.at("step_p99_us"));
        if (auto f = find("BM_LongLevelFrame")) {
            std::printf(
                "  long level (%.0f m of road, %.0f coins) headless: mean %.2f us, median frame "
                "%.2f us, p99 %.1f us",
                f->counters.at("road_m"), f->counters.at("coins"), f->counters.at("mean_us"),
                f->counters.at("p50_us"), f->counters.at("p99_us"));
            if (frame)
                std::printf("; %.2f times level 1's mean (target <= 1.3)",
                            f->counters.at("mean_us") / frame->counters.at("mean_us"));
            std::printf("\n");
        }
        double worst = 0;
        int worstLevel = 0;
        for (int level = 1; level <= 20; ++level)
            if (auto r = find("BM_GameOverBare/" + std::to_string(level))) {
                std::printf(
                    "  level %2d, taking turns: game %.2f us, bare %.2f us a frame: ratio %.2f "
                    "(target <= 1.2)\n",
                    level, r->counters.at("game_us"), r->counters.at("bare_us"),
                    r->counters.at("ratio"));
                if (r->counters.at("ratio") > worst) {
                    worst = r->counters.at("ratio");
                    worstLevel = level;
                }
            }
        if (worstLevel)
            std::printf("  game over bare physics at most %.2f (level %d)\n", worst, worstLevel);
        auto w1 = find("BM_WindowRide/0"), wl = find("BM_WindowRide/1");
        if (w1)
            std::printf(
                "  whole frame in a window, level 1: median %.2f ms, p99 %.2f ms (targets: two "
                "cores 6 and 12, all cores 3)\n",
                w1->counters.at("frame_p50_ms"), w1->counters.at("frame_p99_ms"));
        if (wl) {
            std::printf("  whole frame in a window, long level: median %.2f ms, p99 %.2f ms",
                        wl->counters.at("frame_p50_ms"), wl->counters.at("frame_p99_ms"));
            if (w1)
                std::printf("; %.2f times level 1 (target <= 1.3)",
                            wl->counters.at("frame_p50_ms") / w1->counters.at("frame_p50_ms"));
            std::printf("\n");
        }
        for (int arg : {2, 3})
            if (auto f = find("BM_FrameOverLevel1/" + std::to_string(arg)))
                std::printf(
                    "  headless frame of %s: %.2f us against level 1's %.2f us, taking turns: "
                    "%.3f times (target <= %s)\n",
                    arg == 2 ? "level 1 with 10,000 idle coins out of view"
                             : "a road 16 times level 1's",
                    f->counters.at("frame_us"), f->counters.at("level1_us"),
                    f->counters.at("ratio"), arg == 2 ? "1.03" : "1.15");
        const char* loads[] = {"", "long level", "level 1 with 10,000 idle coins out of view",
                               "a road 16 times level 1's"};
        for (int arg = 1; arg <= 3; ++arg)
            for (int first = 0; first <= 1; ++first)
                if (auto l =
                        find("BM_LevelLoad/" + std::to_string(arg) + "/" + std::to_string(first)))
                    std::printf(
                        "  %s, %s, loads in %.1f ms (%.0f objects) against level 1's %.1f ms, "
                        "taking turns: %.1f ms more, %.2f times%s\n",
                        loads[arg], first ? "chosen from the level list" : "ridden again",
                        l->counters.at("load_p50_ms"), l->counters.at("objects"),
                        l->counters.at("level1_p50_ms"), l->counters.at("added_ms"),
                        l->counters.at("ratio"),
                        arg == 2   ? " (target: at most 40 ms more)"
                        : arg == 3 ? " (target <= 4)"
                                   : "");
        if (auto d = find("BM_Level1Draw/0"))
            std::printf("  drawn frame offscreen %.2f ms (target <= 12)\n",
                        d->counters.at("draw_p50_ms"));
        if (auto d = find("BM_Level1Draw/1"))
            std::printf("  drawn frame in a window %.2f ms (target <= 8)\n",
                        d->counters.at("draw_p50_ms"));
        for (const char* rate : {"144", "60"})
            if (auto d = find(std::string("BM_Level1DrawAtRate/") + rate))
                std::printf(
                    "  drawn frame at %s Hz in a window %.2f ms, p99 %.2f ms (target <= 8), "
                    "of which placing the drawn poses %.1f us; %.0f repeated pictures\n",
                    rate, d->counters.at("draw_p50_ms"), d->counters.at("draw_p99_ms"),
                    d->counters.at("place_p50_us"), d->counters.at("frozen"));
        bool rides = false;
        for (int level = 1; level <= 20; ++level) {
            auto d = find("BM_LevelRideDraw/" + std::to_string(level));
            if (!d) continue;
            if (!rides)
                std::printf(
                    "  drawn frame of each level's reference ride in a window, p50 / p99 (target "
                    "<= 8):\n");
            rides = true;
            std::printf(
                "    level %2d: %.2f / %.2f ms (slowest %.2f ms at frame %.0f; CPU %.2f ms a "
                "frame; at most %.0f particles)\n",
                level, d->counters.at("draw_p50_ms"), d->counters.at("draw_p99_ms"),
                d->counters.at("draw_max_ms"), d->counters.at("slowest_frame"),
                d->counters.at("cpu_mean_ms"), d->counters.at("particles_most"));
        }
        if (auto e = find("BM_LevelRideDrawNoEffects/1"))
            std::printf(
                "    level  1 without the particles and the suspension drawn: %.2f / %.2f ms\n",
                e->counters.at("draw_p50_ms"), e->counters.at("draw_p99_ms"));
    }

  private:
    struct Median {
        double seconds = 0;  // per iteration
        std::map<std::string, double> counters;
    };
    const Median* find(const std::string& prefix) const {
        for (auto& [name, m] : medians_)
            if (name.rfind(prefix, 0) == 0 &&
                (name.size() == prefix.size() || name[prefix.size()] == '/' ||
                 name[prefix.size()] == '_'))
                return &m;
        return nullptr;
    }
    std::map<std::string, Median> medians_;
    long repetitions_ = 1;
};

}  // namespace

int main(int argc, char** argv) {
    // Five repetitions unless the command line asks for another count.
    std::vector<char*> args(argv, argv + argc);
    bool counted = false;
    for (int i = 1; i < argc; ++i)
        counted = counted || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    std::string five = "--benchmark_repetitions=5";
    if (!counted) args.insert(args.begin() + 1, five.data());
    args.push_back(nullptr);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.summary();
    benchmark::Shutdown();
    return 0;
}
