// ridebot: rides a level headless and writes its reference ride.
//
//   ridebot [--cautious KMH] [--root DIR] [--set NAME] LEVEL [OUTDIR]
//                                 (OUTDIR defaults to DIR/tools/levels/courses)
//
// The bot reads the scooter's state every frame (angle, spin, speed) and
// works the two pedals through a small set of riding styles: hold the gas,
// coast, brake, or lean towards a target angle with both pedals. Each second
// of the ride it tries every style: it forks the game (the whole state, at
// once) and lets each child ride that style for the second and a look-ahead
// after it; the parent then rides the style that got furthest without a
// fall. The ride is written as the headless runner's script
// (LEVEL.ride.jsonl) with its expected end (LEVEL.ride.check.json: finish
// time, coins and the scooter's place every half second); a stock reference
// ride written into the tree sets its time as the level file's "reference".
//
// With --cautious KMH it rides as a careful player: never on the gas above
// KMH, but on the 20 m run-up to a gap and over it (a gap cannot be cleared
// at any speed one likes). That ride is the level's safe ride
// (LEVEL.safe.jsonl, LEVEL.safe.check.json), which the level report sets
// beside the reference ride: skill must beat it by a clear margin.
//
// A ride that falls short in a trial (a fall, the scooter in a pit, or less
// than a metre in the trial's last second) scores as a failure.
//
// A fall that comes back at the same place, however the last seconds before
// it are ridden, is one that a second or two of choices cannot mend: the
// scooter came too fast to a jump whose landing punishes overshooting (fast
// upgrades meet that at every roof). The bot then learns a speed limit for the
// 45 m before that place, lower each time the fall comes back, and rides on
// with it, as a player who has crashed there eases off the next time. The
// limit is a band: well under it the gas is held, for a gap too slow a scooter
// falls into.
//
// With --script FILE it searches nothing: it replays the ride in FILE (a
// runner script) and writes it with its expected end, as a ride worked out by
// hand (the held gas of the first levels).
//
// A save file is present, as every player has one: at upgrade level 0, or
// with the upgrade set asked for.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/boot.h"
#include "app/hands.h"
#include "app/ride_checks.h"
#include "app/runner.h"
#include "common/names.h"
#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "levels/level.h"
#include "race/race_controller.h"
#include "rider/scooter.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kWindow = 30;      // frames ridden in one style before choosing again
constexpr int kLookahead = 150;  // frames of the default style after a trial window
constexpr int kMaxFrames = 60 * 150;
constexpr int kCheckEvery = 30;  // frames between recorded checkpoints
constexpr int kAttempts = 320;   // rides from the start before giving up

// Riding styles: what the pedals do given the scooter's angle (degrees,
// positive nose up) and its spin (degrees per second). A lean looks `ahead`
// seconds forward: the hands change a pedal at most three times a second, so
// a lean that reacts late overshoots.
struct Style {
    const char* name;
    int kind;      // 0 hold gas, 1 coast, 2 brake, 3 lean, 4 hold a speed
    float target;  // lean: the angle to hold; speed: km/h
    float ahead;   // lean: seconds of spin looked ahead
};
const Style kStyles[] = {
    {"gas", 0, 0, 0},          {"coast", 1, 0, 0},        {"brake", 2, 0, 0},
    {"lean-25", 3, -25, 0.2f}, {"lean-10", 3, -10, 0.2f}, {"lean0", 3, 0, 0.2f},
    {"lean10", 3, 10, 0.2f},   {"lean20", 3, 20, 0.2f},   {"lean32", 3, 32, 0.2f},
    {"slow-10", 3, -10, 0.5f}, {"slow10", 3, 10, 0.5f},   {"slow25", 3, 25, 0.5f},
    {"kmh20", 4, 20, 0},       {"kmh30", 4, 30, 0},       {"kmh40", 4, 40, 0}};
constexpr int kStyleCount = static_cast<int>(sizeof(kStyles) / sizeof(kStyles[0]));
constexpr int kDefaultStyle = 6;  // lean10

struct Pedals {
    bool gas = false, brake = false;
};

struct Zone {
    float from, to, kmh;
};

// A limit learned where a fall came back: the first one a little under the
// speed the scooter came with, then lower each time.
constexpr float kZoneBefore = 45, kZoneAfter = 3;  // metres before and past the fall
// The last step holds the gas over the whole zone (a jump too slow to clear).
constexpr float kZoneSteps[] = {0.85f, 0.72f, 0.6f, 0.5f, 0.4f, 0.32f, 0.25f, 0.2f, 10.f};
// When no step mends it, the zone begins further back, up to kZoneLongest before the fall.
constexpr float kZoneFurther = 30, kZoneLongest = 150;
constexpr float kZoneLow = 0.75f;  // below this share of its limit a zone asks for the gas
constexpr int kSameFallAgain = 4;  // falls at one place before a limit is learned there

Pedals decide(const Style& s, float angle, float spin, float kmh) {
    switch (s.kind) {
        case 4:
            return {kmh < s.target, false};
        case 0:
            return {true, false};
        case 1:
            return {false, false};
        case 2:
            return {false, true};
        default: {
            // Where the angle will be a little ahead.
            float ahead = angle + spin * s.ahead;
            if (ahead < s.target) return {true, false};
            if (ahead > s.target + 18) return {false, true};
            return {false, false};
        }
    }
}

struct Rider {
    engine::Game& game;
    engine::GameObject* scooter;
    engine::Body* body;
    Scooter* player;
    RaceController* race;
    float finishX;
    Pedals pedals;
    app::Hands hands;  // a person's limits: a style's wish waits until the hands can make it
    std::vector<app::ScriptAction> actions;
    float capKmh = 0;  // a cautious rider's top speed: no gas above it (0: none)
    // Where the cap is lifted: the run-up to a gap and the gap itself (x from, to; metres).
    std::vector<std::pair<float, float>> runUps;
    // Speed limits learned where falls came back (x from, to in metres; km/h).
    std::vector<Zone> zones;

    float angle() const {
        float a = scooter->angle();
        return std::remainder(a, 360.f);
    }
    float spin() const { return body->angularVelocity(); }
    bool fallen() const { return race->paused; }
    bool finished() const { return player->finishTime > 0 || race->finished; }

    void set(std::int64_t frame, Pedals want) {
        auto change = [&](bool now, bool& was, const char* button) {
            if (now == was || !hands.allows(frame, button)) return;
            hands.record(frame, button);
            was = now;
            app::ScriptAction a;
            a.frame = frame;
            a.verb = now ? "press" : "release";
            a.target = button;
            app::apply(game, a);
            actions.push_back(a);
        };
        change(want.gas, pedals.gas, "accelerator");
        change(want.brake, pedals.brake, "brakepedal");
    }

    bool inRunUp() const {
        float x = scooter->position().x;
        for (auto [from, to] : runUps)
            if (x >= from && x <= to) return true;
        return false;
    }

    // One frame in a style; false once the ride is over (finish or fall).
    void step(std::int64_t frame, const Style& s) {
        if (player->racing) {
            Pedals want = decide(s, angle(), spin(), body->velocity().length() * 3.6f);
            const float kmh = body->velocity().length() * 3.6f;
            if (capKmh > 0 && kmh > capKmh && !inRunUp()) want.gas = false;
            const float x = scooter->position().x;
            for (const Zone& z : zones) {
                if (x < z.from || x > z.to) continue;
                if (kmh > z.kmh) {
                    want.gas = false;
                    // Over the limit the brake takes off what coasting cannot, but not
                    // with the nose already down (the brake tips it further).
                    if (kmh > z.kmh + 4 && angle() > -10) want.brake = true;
                } else if (kmh < z.kmh * kZoneLow) {
                    // Too slow for the gap at its end: the gas, not a style's brake.
                    want = {true, false};
                }
            }
            set(frame, want);
        }
        game.frame();
    }
};

// Metres below the trial's start that only a pit floor lies (no road of ours
// drops so far within a look-ahead).
constexpr float kPitDrop = 4.5f;

double trialScore(Rider& r, std::int64_t frame, int style, int then) {
    float lastSecond = 0;
    const float y0 = r.scooter->position().y;
    for (int i = 0; i < kWindow + kLookahead; ++i, ++frame) {
        r.step(frame, kStyles[i < kWindow ? style : then]);
        if (r.fallen() || r.scooter->position().y < y0 - kPitDrop)
            return r.scooter->position().x - 10000.0 + i;
        if (r.scooter->position().x > r.finishX) return 1e6 - static_cast<double>(frame);
        if (i == kWindow + kLookahead - 60) lastSecond = r.scooter->position().x;
    }
    // Less than a metre in the last second: stuck (in a pit, before a wall).
    if (r.scooter->position().x - lastSecond < 1.f) return r.scooter->position().x - 10000.0;
    return r.scooter->position().x;
}

// Forks one child per style and look-ahead style; each writes its score to a
// pipe. A style scores the better of its two look-aheads: a steady lean, or
// the gas held (what a run-up to a long jump needs).
int chooseStyle(Rider& r, std::int64_t frame, const std::set<int>& banned) {
    std::cout.flush();
    constexpr int kThen[] = {kDefaultStyle, 0};
    constexpr int kTrials = kStyleCount * 2;
    std::vector<pid_t> kids(kTrials, -1);
    std::vector<int> pipes(kTrials, -1);
    for (int s = 0; s < kTrials; ++s) {
        int fd[2];
        if (pipe(fd) != 0) throw std::runtime_error("pipe failed");
        pid_t pid = fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            close(fd[0]);
            double score = trialScore(r, frame, s / 2, kThen[s % 2]);
            ssize_t n = write(fd[1], &score, sizeof score);
            _exit(n == sizeof score ? 0 : 1);
        }
        close(fd[1]);
        kids[s] = pid;
        pipes[s] = fd[0];
    }
    std::vector<double> scores(kStyleCount, -1e18);
    for (int t = 0; t < kTrials; ++t) {
        const int s = t / 2;
        double score = banned.count(s) ? -1e18 : -1e17;
        pollfd p{pipes[t], POLLIN, 0};
        double got = 0;
        if (poll(&p, 1, 20000) == 1 && read(pipes[t], &got, sizeof got) == sizeof got &&
            !banned.count(s))
            score = got;
        close(pipes[t]);
        kill(kids[t], SIGKILL);
        waitpid(kids[t], nullptr, 0);
        scores[s] = std::max(scores[s], score);
    }
    int best = kDefaultStyle;
    for (int s = 0; s < kStyleCount; ++s)
        if (scores[s] > scores[best] + 1e-6) best = s;
    return best;
}

// A careful player still has to clear the gaps: the cap is lifted from
// kRunUp metres before each gap (a near-vertical drop of the road into its
// pit) to kOver metres past its edge.
constexpr float kRunUp = 20, kOver = 10;

std::vector<std::pair<float, float>> runUps(engine::Scene& scene) {
    std::vector<std::pair<float, float>> out;
    for (engine::GameObject* g : scene.findAllWithTag(names::kGroundTag)) {
        auto* chain = g->get<engine::ChainCollider>();
        if (!chain) continue;
        const auto& p = chain->path();
        const float x0 = g->position().x;
        for (size_t i = 1; i < p.size(); ++i)
            if (p[i].x - p[i - 1].x < 0.2f && p[i].y - p[i - 1].y < -3.f)
                out.emplace_back(x0 + p[i - 1].x - kRunUp, x0 + p[i - 1].x + kOver);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // --cautious KMH: ride as a careful player does, never on the gas above
    // KMH but on the run-up to a gap, to compare a safe ride with the
    // reference ride.
    // --root DIR: the tree whose data/ is ridden and whose tools/levels/courses
    // the ride goes to (a level tried out before it is committed). --set NAME:
    // ride with an upgrade set of app::upgradeSets() ("all 5", ...), written as
    // levelN.<set>.ride.jsonl beside the stock ride.
    float cap = 0;
    fs::path root = SCOOTER_SOURCE_DIR;
    std::string setName, rootText, outdir, scriptFile;
    save::SaveRecord record;
    int level = 0;
    CLI::App cli("Rides a level to its finish and writes the ride beside its source.", "ridebot");
    cli.set_version_flag("--version", std::string("ridebot ") + SCOOTER_VERSION);
    cli.add_option("--cautious", cap,
                   "KMH: ride as a careful player, on the gas above KMH only before a gap")
        ->check(CLI::Range(1.0f, 200.0f));
    cli.add_option("--root", rootText, "the tree whose data/ is ridden and whose courses get it");
    cli.add_option("--set", setName, "ride with this upgrade set (\"all 5\", ...)");
    cli.add_option("--script", scriptFile,
                   "FILE: replay this ride (a runner script) instead of searching one")
        ->check(CLI::ExistingFile);
    cli.add_option("LEVEL", level, "the level, 1 to the levels' count")
        ->required()
        ->check(CLI::Range(1, 999));
    cli.add_option("OUTDIR", outdir, "where the ride goes (default: ROOT/tools/levels/courses)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "ridebot: " << e.what() << "\n(try --help)\n";
        return 2;
    }
    if (!rootText.empty()) root = rootText;
    if (!setName.empty()) {
        bool found = false;
        for (const auto& s : app::upgradeSets())
            if (s.name == setName) {
                record = s.record;
                found = true;
            }
        if (!found) {
            std::cerr << "ridebot: no upgrade set named " << setName << "\n";
            return 2;
        }
    }
    fs::path out = outdir.empty() ? root / "tools/levels/courses" : fs::path(outdir);
    fs::path data = fs::temp_directory_path() / ("ridebot-" + std::to_string(getpid()));
    app::LaunchOptions o;
    try {
        o = app::saveLaunch(data, level, record);
        o.assets = root / "data";
    } catch (const std::exception& e) {
        std::cerr << "ridebot: " << e.what() << '\n';
        return 1;
    }
    // One attempt rides from the start: the styles chosen so far are replayed
    // (the game is deterministic), then new ones are chosen. A ride that falls
    // or stalls goes back a few choices and bans the style taken there.
    std::vector<int> choices;
    std::map<size_t, std::set<int>> banned;
    std::vector<app::ScriptAction> script;
    if (!scriptFile.empty()) {
        std::ifstream in(scriptFile);
        std::ostringstream text;
        text << in.rdbuf();
        try {
            script = app::readScript(text.str());
        } catch (const std::exception& e) {
            std::cerr << "ridebot: " << scriptFile << ": " << e.what() << '\n';
            return 1;
        }
    }
    std::vector<Zone> zones;
    std::vector<int> zoneStep;  // how often each zone's limit was lowered
    float lastFall = -1e9f;
    int sameFall = 0;
    int rc = 1;
    for (int attempt = 0; attempt < (script.empty() ? kAttempts : 1) && rc != 0; ++attempt) {
        auto game = app::startGame(o);
        // Frames count from the start of the game, as the runner counts them.
        std::int64_t f = 0;
        for (; f < 60 && game->scenes().activeName() != "level" + std::to_string(level); ++f)
            game->frame();
        engine::GameObject* scooter = game->scene().findWithTag(names::kPlayerTag);
        engine::GameObject* fin = game->scene().findWithTag(names::kFinishTag);
        engine::GameObject* mo = game->scene().findWithTag(names::kRaceControllerTag);
        if (!scooter || !fin || !mo) {
            std::cerr << "ridebot: level " << level
                      << " has no scooter, finish or race controller\n";
            return 1;
        }
        Rider r{*game,
                scooter,
                scooter->get<engine::Body>(),
                scooter->get<Scooter>(),
                mo->get<RaceController>(),
                fin->position().x,
                {},
                {},
                {},
                cap,
                cap > 0 ? runUps(game->scene()) : std::vector<std::pair<float, float>>{},
                zones};
        json checkpoints = json::array();
        int style = kDefaultStyle;
        size_t window = 0;
        std::vector<float> progress, speeds;  // x (m) and speed (km/h) at each window
        size_t nextAction = 0;
        bool stalled = false;
        for (; f < kMaxFrames && !r.finished() && !r.fallen() && !stalled; ++f) {
            if (!script.empty()) {
                for (; nextAction < script.size() && script[nextAction].frame <= f; ++nextAction) {
                    app::apply(*game, script[nextAction]);
                    r.actions.push_back(script[nextAction]);
                }
                game->frame();
            } else if (r.player->racing && f % kWindow == 0) {
                if (window < choices.size()) {
                    style = choices[window];
                } else {
                    style = chooseStyle(r, f, banned[window]);
                    choices.push_back(style);
                }
                progress.push_back(scooter->position().x);
                speeds.push_back(r.body->velocity().length() * 3.6f);
                // No metre of progress in four seconds: stuck.
                size_t back = 4 * 60 / kWindow;
                stalled = progress.size() > back &&
                          progress.back() - progress[progress.size() - 1 - back] < 1.f;
                ++window;
            }
            if (script.empty()) r.step(f, kStyles[style]);
            if (f % kCheckEvery == 0) {
                auto p = scooter->position();
                auto mm = [](float v) {
                    return std::round(static_cast<double>(v) * 1000.0) / 1000.0;
                };
                checkpoints.push_back({f, mm(p.x), mm(p.y)});
            }
        }
        if (!r.finished()) {
            // What it rode, to look at: the runner replays it with --screenshot.
            fs::path tried =
                fs::temp_directory_path() / ("ridebot-level" + std::to_string(level) + ".jsonl");
            std::ofstream ride(tried);
            for (auto& a : r.actions)
                ride << json{{"frame", a.frame}, {a.verb, a.target}}.dump() << '\n';
            std::cerr << "ridebot: level " << level << ": attempt " << attempt + 1
                      << ": no finish ("
                      << (r.fallen() ? "fell"
                          : stalled  ? "stuck"
                                     : "out of time")
                      << " at frame " << f << ", x " << scooter->position().x
                      << "); the ride is in " << tried.string() << "\n";
            // Go back from where it went wrong (a stall began four seconds before
            // it was seen), further each time the same stretch fails again.
            size_t failed =
                stalled ? window - std::min(window, static_cast<size_t>(4 * 60 / kWindow)) : window;
            size_t depth = 1 + static_cast<size_t>(attempt % 8);
            size_t at = failed > depth ? failed - depth : 0;
            if (at < choices.size()) {
                banned[at].insert(choices[at]);
                if (banned[at].size() >= static_cast<size_t>(kStyleCount)) banned[at].clear();
                choices.resize(at);
            }
            for (auto it = banned.begin(); it != banned.end();)
                it = it->first > at ? banned.erase(it) : std::next(it);
            // The same fall again and again: a speed limit before it, or a lower one.
            const float x = scooter->position().x;
            sameFall = std::abs(x - lastFall) < 4.f ? sameFall + 1 : 1;
            lastFall = x;
            if (sameFall >= kSameFallAgain) {
                sameFall = 0;
                size_t z = 0;
                while (z < zones.size() && !(x >= zones[z].from && x <= zones[z].to)) ++z;
                const int steps = static_cast<int>(sizeof kZoneSteps / sizeof kZoneSteps[0]);
                if (z == zones.size()) {
                    float came = 0;  // the fastest the scooter came over the 45 m before
                    for (size_t w = 0; w < progress.size(); ++w)
                        if (progress[w] >= x - kZoneBefore && progress[w] <= x)
                            came = std::max(came, speeds[w]);
                    zones.push_back({x - kZoneBefore, x + kZoneAfter, came * kZoneSteps[0]});
                    zoneStep.push_back(0);
                } else if (zoneStep[z] + 1 < steps) {
                    const float came = zones[z].kmh / kZoneSteps[zoneStep[z]];
                    zones[z].kmh = came * kZoneSteps[++zoneStep[z]];
                } else if (zones[z].to - zones[z].from < kZoneLongest) {
                    const float came = zones[z].kmh / kZoneSteps[zoneStep[z]];
                    zones[z].from -= kZoneFurther;
                    zoneStep[z] = 0;
                    zones[z].kmh = came * kZoneSteps[0];
                }
                {
                    const Zone& zone = zones[z];
                    std::cerr << "ridebot: level " << level << ": the same fall again: at most "
                              << zone.kmh << " km/h from " << zone.from << " to " << zone.to
                              << " m\n";
                    // Ride again from the window the scooter entered the zone in.
                    size_t w = 0;
                    while (w < progress.size() && progress[w] < zone.from) ++w;
                    w = w > 0 ? w - 1 : 0;
                    if (w < choices.size()) choices.resize(w);
                    for (auto it = banned.begin(); it != banned.end();)
                        it = it->first >= w ? banned.erase(it) : std::next(it);
                }
            }
        } else {
            fs::create_directories(out);
            // A cautious ride is kept beside the reference ride as the level's safe ride.
            std::string set;
            for (char c : setName)
                if (c != ' ') set += c;
            const std::string base = "level" + std::to_string(level) +
                                     (set.empty() ? "" : "." + set) + (cap > 0 ? ".safe" : ".ride");
            std::ofstream ride(out / (base + ".jsonl"));
            if (cap > 0)
                ride << "# Safe ride of level " << level << " (tools/ridebot --cautious " << cap
                     << ")";
            else
                ride << "# Reference ride of level " << level
                     << (script.empty() ? " (tools/ridebot)" : " (tools/ridebot --script)");
            ride << ": finish in " << r.player->finishTime << " s with " << r.player->coinsCollected
                 << " coins, save "
                 << (setName.empty() ? "at upgrade level 0" : "with upgrades " + setName) << ".\n";
            for (auto& a : r.actions)
                ride << json{{"frame", a.frame}, {a.verb, a.target}}.dump() << '\n';
            // One checkpoint a line, so a changed ride shows as a readable diff.
            std::ofstream check(out / (base + ".check.json"));
            check << "{\"level\": " << level << ", \"score\": " << json(r.player->finishTime).dump()
                  << ", \"coins\": " << r.player->coinsCollected << ", \"finishFrame\": " << f - 1
                  << ",\n \"checkpoints\": [\n";
            for (size_t i = 0; i < checkpoints.size(); ++i)
                check << "  " << checkpoints[i].dump()
                      << (i + 1 < checkpoints.size() ? ",\n" : "\n");
            check << " ]}\n";
            // A new reference ride of a level in the tree: its time is the level's
            // reference from now on, in its file (the medal times: tools/levels/medals.py).
            if (set.empty() && cap <= 0 && outdir.empty()) {
                const fs::path file =
                    root / "data/levels" / ("level" + std::to_string(level) + ".json");
                levels::Level l = levels::load(file.string());
                l.reference = r.player->finishTime;
                std::ofstream(file, std::ios::trunc) << levels::write(l);
                std::cout << "level " << level << ": reference time written into " << file.string()
                          << "\n";
            }
            std::cout << "level " << level << ": finish " << r.player->finishTime << " s, "
                      << r.player->coinsCollected << " coins, " << r.actions.size() << " actions\n";
            rc = 0;
        }
        game.reset();
    }
    fs::remove_all(data);
    return rc;
}
