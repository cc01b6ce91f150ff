// level_report: what each level is and what it costs, as a Markdown table.
//
//   level_report [--levels A-B] [--window]
//   level_report [--levels A-B] --skill     what the levels ask of a rider (see skillTable)
//
// For every level with a reference ride (tools/levels/courses): its length
// (start to finish gate), coins, road actors, the reference time, what holding
// the accelerator alone does, the level's safe ride (tools/ridebot --cautious:
// a careful player's ride) and how much slower it is than the reference ride,
// and the cost of its frames while the reference ride is replayed with a save
// at upgrade level 0:
//   load     the scene's load, milliseconds
//   frame    a headless game frame without drawing: mean and p99, milliseconds
//   bare     the game frame over the same bodies stepped on bare Box2D over the
//            same stretch of road (copied from the game every 120 frames)
//   draw     a frame drawn at 1280x720 offscreen (or in a window with
//            --window; that needs a display, e.g. `xvfb-run -a`): p50 and p99, ms
// Measure a Release build (scripts/levels.sh does).

#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "actors/police_car.h"
#include "actors/traffic_light.h"
#include "app/boot.h"
#include "app/ride_checks.h"
#include "app/runner.h"
#include "bare_level.h"
#include "common/names.h"
#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "engine/platform/renderer.h"
#include "race/race_controller.h"
#include "rider/scooter.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

const fs::path kCourses = fs::path(SCOOTER_SOURCE_DIR) / "tools/levels/courses";
constexpr int kBareBlock = 120;  // frames between copies of the game's bodies into bare Box2D

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    auto i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

double mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0 : s / static_cast<double>(v.size());
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A game in a fresh data folder with a save at upgrade level 0.
struct Session {
    fs::path data;
    std::unique_ptr<engine::Game> game;
    double loadMs = 0;

    explicit Session(int level) {
        data = fs::temp_directory_path() / ("scooter-report-" + std::to_string(getpid()));
        const app::LaunchOptions o = app::stockSaveLaunch(data, level);
        game = app::startGame(o);
        // The scene's own load, timed on its own: the game loads it once more.
        auto t0 = Clock::now();
        game->scenes().loadNow(level + 2);
        loadMs = ms(Clock::now() - t0);
        game.reset();
        game = app::startGame(o);
    }
    ~Session() {
        game.reset();
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    engine::GameObject* scooter() { return game->scene().findWithTag(names::kPlayerTag); }
    bool finished() {
        auto* m = game->scene().findWithTag(names::kRaceControllerTag);
        return m && m->get<RaceController>()->finished;
    }
};

struct Row {
    int level = 0;
    double length = 0, reference = 0;
    int coins = 0, police = 0, checkpoints = 0, cars = 0, lights = 0;
    std::string hold;
    double safe = 0;  // seconds; 0: no safe ride, or it does not finish
    double loadMs = 0, frameMean = 0, frameP99 = 0, ratio = 0, drawP50 = 0, drawP99 = 0;
};

// Holding the accelerator from the end of the countdown for two minutes.
std::string holdOnly(int level) {
    Session s(level);
    std::vector<app::ScriptAction> press(1);
    press[0].frame = 200;
    press[0].verb = "press";
    press[0].target = "accelerator";
    float lastX = -1e9f;
    int still = 0;
    for (int f = 0; f < 200 + 60 * 120; ++f) {
        if (f == 200) app::apply(*s.game, press[0]);
        s.game->frame();
        auto* m = s.game->scene().findWithTag(names::kRaceControllerTag)->get<RaceController>();
        auto* p = s.scooter()->get<Scooter>();
        char buf[96];
        if (m->finished) {
            std::snprintf(buf, sizeof buf, "finishes in %.2f s",
                          static_cast<double>(p->finishTime));
            return buf;
        }
        if (m->paused) {
            std::snprintf(buf, sizeof buf, "falls at %.0f m",
                          static_cast<double>(s.scooter()->position().x));
            return buf;
        }
        float x = s.scooter()->position().x;
        still = (f > 300 && std::abs(x - lastX) < 0.002f) ? still + 1 : 0;
        lastX = x;
        if (still > 180) {
            std::snprintf(buf, sizeof buf, "stuck at %.0f m", static_cast<double>(x));
            return buf;
        }
    }
    return "rides on without finishing";
}

// The level's safe ride replayed: its finish time, 0 when there is none or it
// does not finish.
double safeRide(int level) {
    const fs::path file = kCourses / ("level" + std::to_string(level) + ".safe.jsonl");
    if (!fs::exists(file)) return 0;
    auto script = app::readScript(readFile(file));
    Session s(level);
    size_t next = 0;
    for (std::int64_t f = 0; f < 60 * 180; ++f) {
        while (next < script.size() && script[next].frame <= f) app::apply(*s.game, script[next++]);
        s.game->frame();
        if (s.finished()) return s.scooter()->get<Scooter>()->finishTime;
        auto* m = s.game->scene().findWithTag(names::kRaceControllerTag);
        if (f > 60 && m && m->get<RaceController>()->paused) return 0;  // a fall
    }
    return 0;
}

Row report(int level, engine::gfx::Renderer* renderer) {
    Row row;
    row.level = level;
    const std::string base = "level" + std::to_string(level);
    auto script = app::readScript(readFile(kCourses / (base + ".ride.jsonl")));
    json check = json::parse(readFile(kCourses / (base + ".ride.check.json")));
    row.reference = check["score"].get<double>();
    Session s(level);
    row.loadMs = s.loadMs;
    // Frames count from the start of the game, as the runner counts them.
    std::int64_t f = 0;
    for (; f < 60 && s.game->scenes().activeName() != base; ++f) {
        for (auto& a : script)
            if (a.frame == f) app::apply(*s.game, a);
        s.game->frame();
    }
    auto& scene = s.game->scene();
    row.coins = static_cast<int>(scene.findAllWithTag(names::kCoinTag).size());
    row.checkpoints = static_cast<int>(scene.findAllWithTag("pinsst").size());
    row.cars = static_cast<int>(scene.findAllWithTag("car").size());
    for (auto& o : scene.objects()) {
        if (o->destroyed()) continue;
        if (o->get<PoliceCar>()) ++row.police;
        if (o->get<TrafficLight>()) ++row.lights;
    }
    auto* fin = scene.findWithTag(names::kFinishTag);
    row.length = fin ? fin->position().x - s.scooter()->position().x : 0;

    std::vector<double> frames, game, bare, draw;
    std::unique_ptr<game_bench::BareLevel> yardstick;
    size_t next = 0;
    while (next < script.size() && script[next].frame < f) ++next;
    const std::int64_t end = check["finishFrame"].get<std::int64_t>();
    for (; f < end && !s.finished(); ++f) {
        while (next < script.size() && script[next].frame <= f) app::apply(*s.game, script[next++]);
        // Every block, the bodies as they stand go to bare Box2D, which then
        // rides the block with the accelerator held, as the game does mostly.
        if (f % kBareBlock == 0 && s.scooter()->get<Scooter>()->racing) {
            yardstick = std::make_unique<game_bench::BareLevel>(*s.game);
            yardstick->holdAccelerator();
        }
        auto t0 = Clock::now();
        s.game->frame();
        double g = ms(Clock::now() - t0);
        frames.push_back(g);
        if (yardstick) {
            auto t1 = Clock::now();
            yardstick->frame();
            // A fresh copy's first step finds every contact from scratch, which
            // the game never has to: that frame is left out of both sides.
            if (f % kBareBlock != 0) {
                bare.push_back(ms(Clock::now() - t1));
                game.push_back(g);
            }
        }
        if (renderer && f % 4 == 0) {
            auto t2 = Clock::now();
            s.game->render(*renderer);
            renderer->present();
            draw.push_back(ms(Clock::now() - t2));
        }
    }
    if (renderer) s.game->releaseRenderer();
    row.frameMean = mean(frames);
    row.frameP99 = percentile(frames, 0.99);
    row.ratio = mean(bare) > 0 ? mean(game) / mean(bare) : 0;
    row.drawP50 = percentile(draw, 0.5);
    row.drawP99 = percentile(draw, 0.99);
    row.hold = holdOnly(level);
    row.safe = safeRide(level);
    return row;
}

// What each level asks of a rider, as a second table: the held gas on every
// upgrade set, the gas-only search and each obstacle's timing window (from
// tools/ridebot/proofbot's levelN.proof.json), the reference time stock and
// with all lines at 5 (levelN.all5.ride.check.json), and how often the
// reference ride changes the pedals.
void skillTable(int from, int to) {
    std::printf(
        "| Level | Held gas on %zu upgrade sets | Gas only (proof bot) | Obstacle windows | "
        "Narrowest / median window | Reference stock / all at 5 | Pedal changes a second |\n",
        app::upgradeSets().size());
    std::printf("|---|---|---|---|---|---|---|\n");
    const fs::path scratch =
        fs::temp_directory_path() / ("scooter-skill-" + std::to_string(getpid()));
    for (int level = from; level <= to; ++level) {
        const std::string base = "level" + std::to_string(level);
        if (!fs::exists(kCourses / (base + ".ride.jsonl"))) continue;
        int finishes = 0;
        float furthest = 0;
        for (const auto& set : app::upgradeSets()) {
            app::RideEnd end = app::holdTheAccelerator(level, set.record, scratch);
            finishes += end.kind == app::RideEnd::kFinish;
            furthest = std::max(furthest, end.x);
        }
        char hold[96];
        if (finishes)
            std::snprintf(hold, sizeof hold, "finishes on %d", finishes);
        else
            std::snprintf(hold, sizeof hold, "never finishes (ends by %.0f m)",
                          static_cast<double>(furthest));
        std::string gas = "not searched", windows = "-", curve = "-";
        if (fs::exists(kCourses / (base + ".proof.json"))) {
            json proof = json::parse(readFile(kCourses / (base + ".proof.json")));
            char buf[128];
            if (proof.contains("gasOnly")) {
                const json& g = proof["gasOnly"];
                if (g.value("finishes", false)) {
                    std::snprintf(buf, sizeof buf, "finishes (%.2f s)", g.value("time", 0.0));
                } else {
                    const int at = g.value("stopsAt", 0);
                    const json& stage = g["stages"][static_cast<size_t>(std::max(at, 1) - 1)];
                    std::snprintf(buf, sizeof buf,
                                  "never finishes: no timing of %d clears obstacle %d",
                                  stage.value("trials", 0), at);
                }
                gas = buf;
                // The later brake drops, each searched from the reference ride's way to it.
                for (const auto& d : g.value("brakeDrops", json::array())) {
                    std::snprintf(buf, sizeof buf, "; brake drop at %.0f m: %d of %d clear it",
                                  d["from"].get<double>(), d["cleared"].get<int>(),
                                  d["trials"].get<int>());
                    gas += buf;
                }
            }
            windows.clear();
            std::vector<double> widths;
            for (const auto& w : proof.value("windows", json::array())) {
                std::snprintf(buf, sizeof buf, "%s%.0f m %.2f%s s", windows.empty() ? "" : ", ",
                              w.value("takeOff", w["from"].get<double>()),
                              w["window"].get<double>(), w.value("atLeast", false) ? "+" : "");
                windows += buf;
                widths.push_back(w["window"].get<double>());
            }
            // The curve from level to level: the narrowest window and the median one (an open
            // window counts at its measured width).
            if (!widths.empty()) {
                std::sort(widths.begin(), widths.end());
                const size_t n = widths.size();
                const double median =
                    n % 2 ? widths[n / 2] : (widths[n / 2 - 1] + widths[n / 2]) / 2;
                std::snprintf(buf, sizeof buf, "%.2f / %.2f s", widths.front(), median);
                curve = buf;
            }
        }
        json check = json::parse(readFile(kCourses / (base + ".ride.check.json")));
        const double stock = check["score"].get<double>();
        char times[64];
        if (fs::exists(kCourses / (base + ".all5.ride.check.json"))) {
            json all5 = json::parse(readFile(kCourses / (base + ".all5.ride.check.json")));
            std::snprintf(times, sizeof times, "%.2f / %.2f s", stock, all5["score"].get<double>());
        } else {
            std::snprintf(times, sizeof times, "%.2f s / not ridden", stock);
        }
        auto script = app::readScript(readFile(kCourses / (base + ".ride.jsonl")));
        std::printf("| %d | %s | %s | %s | %s | %s | %.2f |\n", level, hold, gas.c_str(),
                    windows.c_str(), curve.c_str(), times,
                    static_cast<double>(script.size()) / stock);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int from = 1, to = 20;
    bool window = false, skill = false;
    std::string levels;
    CLI::App cli("Prints the level report: each level's course, rides and frame times.",
                 "level_report");
    cli.set_version_flag("--version", std::string("level_report ") + SCOOTER_VERSION);
    cli.add_option("--levels", levels, "A-B or N: the levels to report (default 1-20)");
    cli.add_flag("--window", window, "draw in a window (needs a display) rather than offscreen");
    cli.add_flag("--skill", skill,
                 "print what each level asks of a rider instead (held gas, gas only, windows)");
    try {
        cli.parse(argc, argv);
        if (!levels.empty()) {
            // Whole numbers from 1 to 20 only, the first not above the last.
            auto whole = [&](const std::string& t) {
                int n = 0;
                auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
                if (t.empty() || ec != std::errc() || end != t.data() + t.size() || n < 1 || n > 20)
                    throw CLI::ValidationError("--levels",
                                               "takes A-B or N, levels 1 to 20, not " + levels);
                return n;
            };
            auto dash = levels.find('-');
            from = whole(levels.substr(0, dash));
            to = dash == std::string::npos ? from : whole(levels.substr(dash + 1));
            if (to < from) throw CLI::ValidationError("--levels", levels + " runs backwards");
        }
    } catch (const CLI::Success& e) {
        return cli.exit(e);
    } catch (const CLI::Error& e) {
        std::fprintf(stderr, "level_report: %s\n(try --help)\n", e.what());
        return 2;
    }
    if (skill) {
        skillTable(from, to);
        return 0;
    }
    std::unique_ptr<engine::gfx::Renderer> renderer;
    engine::gfx::RendererOptions ro;
    ro.fontPath = SCOOTER_FONT;
    try {
        if (window) {
            engine::gfx::WindowOptions wo;
            wo.vsync = false;
            wo.realDisplayOnly = true;
            renderer = engine::gfx::Renderer::createWindow(wo, ro);
        } else {
            renderer = engine::gfx::Renderer::createOffscreen(ro);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "level_report: no %s to draw into (%s); drawing not measured\n",
                     window ? "window" : "offscreen frame", e.what());
    }
    std::printf(
        "| Level | Length | Coins | Actors | Reference ride | Safe ride | Holding the accelerator "
        "| Load | "
        "Frame mean / p99 | Game / bare Box2D | Drawn frame p50 / p99 (%s) |\n",
        renderer ? renderer->backendName().c_str() : "not measured");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (int level = from; level <= to; ++level) {
        if (!fs::exists(kCourses / ("level" + std::to_string(level) + ".ride.jsonl"))) continue;
        Row r = report(level, renderer.get());
        std::string actors;
        auto add = [&](int n, const char* what) {
            if (n == 0) return;
            if (!actors.empty()) actors += ", ";
            actors += std::to_string(n) + " " + what;
        };
        add(r.police, r.police == 1 ? "police car" : "police cars");
        add(r.checkpoints, r.checkpoints == 1 ? "checkpoint" : "checkpoints");
        add(r.cars, r.cars == 1 ? "car" : "cars");
        add(r.lights, r.lights == 1 ? "light" : "lights");
        if (actors.empty()) actors = "-";
        char safe[64] = "none";
        if (r.safe > 0)
            std::snprintf(safe, sizeof safe, "%.2f s (%+.0f %%)", r.safe,
                          100 * (r.safe / r.reference - 1));
        std::printf(
            "| %d | %.0f m | %d | %s | %.2f s | %s | %s | %.1f ms | %.3f / %.3f ms | %.2f | %.2f / "
            "%.2f ms |\n",
            r.level, r.length, r.coins, actors.c_str(), r.reference, safe, r.hold.c_str(), r.loadMs,
            r.frameMean, r.frameP99, r.ratio, r.drawP50, r.drawP99);
        std::fflush(stdout);
    }
    return 0;
}
