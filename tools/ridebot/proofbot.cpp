// proofbot: what a level's obstacles ask of a rider, measured headless.
//
//   proofbot [--set NAME] [--root DIR] LEVEL
//   proofbot --hold [--root DIR] LEVEL     the held gas on every upgrade set
//   proofbot --windows [--root DIR] LEVEL  the timing windows alone (no gas-only search)
//
// Gas only: a rider with the accelerator alone (no brake, no lean) tries every
// obstacle of the level (its gaps and named obstacles) at every 0.1 s of release and
// press: from each state it reaches an obstacle in, it rides every timing of
// up to two changes of the gas key on a 0.1 s grid over the run-up and the
// obstacle, and carries on from the states that clear it (the slowest, the
// fastest and two between). It reports whether any such ride finishes, and
// where every one of them ends otherwise.
//
// Every brake drop on its own: the search stops at the first obstacle no
// timing clears, so each later brake drop is searched from where the reference
// ride comes to it (10 m before its run-up, the brake let go and the gas held
// or let go there), with the same timings of the gas; none may clear it.
//
// A level without obstacles (the first ones) is one obstacle from the start to
// the finish.
//
// Windows: each obstacle's timing window on the reference ride, the margin the
// obstacle leaves a rider: only the pedal change that decides it (the last one
// before its take-off or drop, with the let-go or press that began it where the
// two make one tap) is moved earlier or later in steps of 0.05 s, the rest of the
// ride as it is; the window is the widest run of moves that still clears it.
//
// --set NAME rides with an upgrade set of app::upgradeSets() ("stock", "all 5",
// ...; the windows are measured on the stock reference ride only). --root DIR
// is the tree with tools/levels/courses and data/ (default: the source tree), for
// trying out a level before it is committed. The results go to
// tools/levels/courses/levelN.proof.json, which the level report reads.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/boot.h"
#include "app/ride_checks.h"
#include "app/runner.h"
#include "common/names.h"
#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "levels/builder.h"
#include "levels/level.h"
#include "race/race_controller.h"
#include "rider/scooter.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kGrid = 6;  // frames: 0.1 s between the timings tried
constexpr int kHorizon =
    40 * kGrid;                // frames of run-up and obstacle the gas changes are tried over
constexpr float kRunUp = 20;   // metres before an obstacle where its timings begin
constexpr float kPastEnd = 3;  // metres past an obstacle's end that count as clearing it
constexpr int kKeep = 4;       // states carried on from each obstacle
constexpr int kWorkers = 6;    // trials ridden at once
constexpr int kShiftStep = 3;  // frames: 0.05 s between the moves of a window
constexpr int kMaxShift = 60;  // frames: a window is looked for within 1 s either way
constexpr int kTap = 30;       // frames: a let-go and press of one pedal this close are one tap
constexpr std::int64_t kMaxFrames = 60 * 180;

struct Obstacle {
    float from = 0, to = 0;
    std::string what;
    float takeOff = 0;  // metres: where the rider leaves the road (its first gap), else `from`
};

// A pedal change at a frame (the runner's script action).
app::ScriptAction action(std::int64_t frame, bool press, const char* button) {
    app::ScriptAction a;
    a.frame = frame;
    a.verb = press ? "press" : "release";
    a.target = button;
    return a;
}

// A game replaying a fixed list of actions frame by frame.
struct Run {
    std::unique_ptr<engine::Game> game;
    engine::GameObject* scooter = nullptr;
    RaceController* race = nullptr;
    float finishX = 0;
    std::int64_t frame = 0;
    size_t next = 0;
    std::vector<app::ScriptAction> actions;

    Run(const app::LaunchOptions& o, std::vector<app::ScriptAction> a) : actions(std::move(a)) {
        game = app::startGame(o);
        std::sort(actions.begin(), actions.end(),
                  [](const auto& l, const auto& r) { return l.frame < r.frame; });
        while (frame < 60 && !game->scene().findWithTag(names::kRaceControllerTag)) step();
        scooter = game->scene().findWithTag(names::kPlayerTag);
        auto* mo = game->scene().findWithTag(names::kRaceControllerTag);
        auto* fin = game->scene().findWithTag(names::kFinishTag);
        if (!scooter || !mo || !fin) throw std::runtime_error("no scooter, race or finish");
        race = mo->get<RaceController>();
        finishX = fin->position().x;
    }
    void step() {
        while (next < actions.size() && actions[next].frame <= frame)
            app::apply(*game, actions[next++]);
        game->frame();
        ++frame;
    }
    void add(const app::ScriptAction& a) {
        actions.insert(actions.begin() + static_cast<std::ptrdiff_t>(next), a);
        std::sort(actions.begin() + static_cast<std::ptrdiff_t>(next), actions.end(),
                  [](const auto& l, const auto& r) { return l.frame < r.frame; });
    }
    float x() const { return scooter->position().x; }
    float speed() const { return scooter->get<engine::Body>()->velocity().length(); }
    bool racing() const { return scooter->get<Scooter>()->racing; }
    bool down() const { return race->riderDown || race->paused; }
    bool upright() const { return std::abs(std::remainder(scooter->angle(), 360.f)) < 70.f; }
};

// What a trial reports through its pipe.
struct Outcome {
    int cleared = 0;  // 1: past the obstacle upright and moving; 2: the finish
    float speed = 0;  // m/s where it was judged
    float x = 0;      // metres: where it ended
    std::int64_t frame = 0;
    float seconds = 0;  // finish time
};

// Rides on from the run's state until `run` passes `until` (cleared), falls, stalls
// or runs out of frames; no new actions but those already queued.
Outcome rideOn(Run& run, float until, std::int64_t lastAction) {
    Outcome o;
    std::vector<float> xs;
    while (run.frame < kMaxFrames) {
        run.step();
        o.x = run.x();
        o.frame = run.frame;
        if (run.race->finished) {
            o.cleared = 2;
            o.seconds = run.scooter->get<Scooter>()->finishTime;
            return o;
        }
        if (run.down() || !run.upright()) return o;
        if (run.x() >= until && run.frame > lastAction && run.speed() > 1.f) {
            o.cleared = 1;
            o.speed = run.speed();
            return o;
        }
        xs.push_back(run.x());
        if (xs.size() > 240 && xs.back() - xs[xs.size() - 241] < 1.f) return o;  // stuck 4 s
    }
    return o;
}

// Forks one child per trial (at most kWorkers at once) from this state;
// `trial(i)` rides child i and returns its outcome.
template <typename Trial>
std::vector<Outcome> forked(size_t count, Trial trial) {
    std::cout.flush();
    std::vector<Outcome> out(count);
    struct Kid {
        pid_t pid;
        int fd;
        size_t index;
    };
    std::vector<Kid> kids;
    auto reap = [&](Kid& k) {
        pollfd p{k.fd, POLLIN, 0};
        Outcome got;
        if (poll(&p, 1, 60000) == 1 && read(k.fd, &got, sizeof got) == sizeof got)
            out[k.index] = got;
        close(k.fd);
        kill(k.pid, SIGKILL);
        waitpid(k.pid, nullptr, 0);
    };
    for (size_t i = 0; i < count; ++i) {
        if (kids.size() >= kWorkers) {
            reap(kids.front());
            kids.erase(kids.begin());
        }
        int fd[2];
        if (pipe(fd) != 0) throw std::runtime_error("pipe failed");
        pid_t pid = fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            close(fd[0]);
            Outcome o = trial(i);
            ssize_t n = write(fd[1], &o, sizeof o);
            _exit(n == sizeof o ? 0 : 1);
        }
        close(fd[1]);
        kids.push_back({pid, fd[0], i});
    }
    for (Kid& k : kids) reap(k);
    return out;
}

std::vector<Obstacle> obstacles(const fs::path& root, int level) {
    const levels::Level l =
        levels::load((root / "data/levels" / ("level" + std::to_string(level) + ".json")).string());
    std::vector<Obstacle> out;
    for (const levels::Obstacle& o : levels::obstacleSpans(l)) {
        Obstacle ob{static_cast<float>(o.from), static_cast<float>(o.to), o.what,
                    static_cast<float>(o.from)};
        for (size_t i = 0; i + 1 < l.road.size(); ++i)
            if (l.road[i].piece == levels::Piece::Gap && l.road[i].x >= o.from &&
                l.road[i].x <= o.to) {
                ob.takeOff = static_cast<float>(l.road[i].x);
                break;
            }
        out.push_back(ob);
    }
    return out;
}

// The gas-only timings tried at one obstacle, each ridden in a process of its own from the
// frame the run reached the run-up: none, one change of the gas at each grid point, then two.
struct Tried {
    std::int64_t f0 = 0;                       // the frame the timings count from
    std::vector<std::pair<int, int>> timings;  // frames after f0 of the changes, -1 for none
    std::vector<Outcome> outcomes;             // one a timing
};

// Rides `run` past its own actions to `runUp` (m), then tries every timing until `until` (m);
// nothing when the rider falls on the way there. `gas` is held as the run arrives.
std::optional<Tried> tryTimings(Run& run, float runUp, bool gas, float until) {
    const std::int64_t last = run.actions.back().frame;
    while (run.frame < kMaxFrames && (run.x() < runUp || run.frame <= last) && !run.down())
        run.step();
    if (run.down()) return std::nullopt;
    Tried t;
    t.timings.push_back({-1, -1});
    for (int a = 0; a <= kHorizon; a += kGrid) {
        t.timings.push_back({a, -1});
        for (int b = a + kGrid; b <= kHorizon; b += kGrid) t.timings.push_back({a, b});
    }
    t.f0 = run.frame;
    t.outcomes = forked(t.timings.size(), [&](size_t i) {
        auto [a, b] = t.timings[i];
        std::int64_t lastAction = t.f0;
        if (a >= 0) run.add(action(lastAction = t.f0 + a, !gas, "accelerator"));
        if (b >= 0) run.add(action(lastAction = t.f0 + b, gas, "accelerator"));
        return rideOn(run, until, lastAction);
    });
    return t;
}

// A state a gas-only rider reached: its actions, and how it stood there.
struct Reached {
    std::vector<app::ScriptAction> actions;
    bool gas = true;  // the gas is held at the end of the actions
    float speed = 0;
};

json gasOnly(const app::LaunchOptions& o, const std::vector<Obstacle>& obs) {
    // The rider presses the gas as the race starts.
    std::vector<Reached> states;
    {
        Run run(o, {});
        while (!run.racing() && run.frame < 600) run.step();
        states.push_back({{action(run.frame, true, "accelerator")}, true, 0});
    }
    json stages = json::array();
    for (size_t k = 0; k < obs.size(); ++k) {
        const Obstacle& ob = obs[k];
        std::vector<Reached> cleared;
        long trials = 0, clears = 0;
        float furthest = 0;
        for (const Reached& from : states) {
            Run run(o, from.actions);
            auto tried = tryTimings(run, ob.from - kRunUp, from.gas,
                                    k + 1 < obs.size() ? ob.to + kPastEnd : 1e9f);
            if (!tried) continue;
            const auto& [f0, timings, outcomes] = *tried;
            trials += static_cast<long>(timings.size());
            for (size_t i = 0; i < outcomes.size(); ++i) {
                const Outcome& out = outcomes[i];
                furthest = std::max(furthest, out.x);
                if (!out.cleared) continue;
                ++clears;
                Reached r = from;
                auto [a, b] = timings[i];
                bool gas = from.gas;
                if (a >= 0) r.actions.push_back(action(f0 + a, gas = !gas, "accelerator"));
                if (b >= 0) r.actions.push_back(action(f0 + b, gas = !gas, "accelerator"));
                r.gas = gas;
                r.speed = out.cleared == 2 ? 1e6f - out.seconds : out.speed;
                cleared.push_back(std::move(r));
            }
        }
        stages.push_back({{"from", ob.from},
                          {"to", ob.to},
                          {"what", ob.what},
                          {"trials", trials},
                          {"cleared", clears},
                          {"furthest", std::round(furthest * 10) / 10}});
        std::cerr << "proofbot: obstacle " << k + 1 << " (" << ob.from << " to " << ob.to << " m, "
                  << ob.what << "): " << clears << " of " << trials
                  << " gas-only timings clear it\n";
        if (cleared.empty()) return {{"finishes", false}, {"stopsAt", k + 1}, {"stages", stages}};
        // Carry on from the slowest, the fastest and evenly between.
        std::sort(cleared.begin(), cleared.end(),
                  [](const Reached& l, const Reached& r) { return l.speed < r.speed; });
        states.clear();
        for (int i = 0; i < kKeep; ++i) {
            size_t at = (cleared.size() - 1) * static_cast<size_t>(i) / (kKeep - 1);
            if (states.empty() || std::abs(states.back().speed - cleared[at].speed) > 0.05f)
                states.push_back(cleared[at]);
        }
    }
    // Past the last obstacle (its trials rode to the finish): the best time.
    float best = 0;
    for (const Reached& s : states)
        if (s.speed > 1e5f) best = best == 0 ? 1e6f - s.speed : std::min(best, 1e6f - s.speed);
    json out{{"finishes", best > 0}, {"stages", stages}};
    if (best > 0) out["time"] = std::round(best * 100) / 100;
    return out;
}

// The reference ride cut where it reaches x (frames before it kept), the brake
// let go there and the gas pressed (`gas`) or let go.
Reached cutAt(const app::LaunchOptions& o, const std::vector<app::ScriptAction>& ride, float x,
              bool gas) {
    Run run(o, ride);
    while (run.frame < kMaxFrames && run.x() < x && !run.race->finished) run.step();
    if (run.x() < x) throw std::runtime_error("the reference ride never reaches the obstacle");
    const std::int64_t cut = run.frame;
    Reached r;
    bool held = false, braking = false;
    for (const auto& a : ride) {
        if (a.frame >= cut) break;
        r.actions.push_back(a);
        const bool press = a.verb == "press";
        (a.target == "accelerator" ? held : braking) = press;
    }
    if (braking) r.actions.push_back(action(cut, false, "brakepedal"));
    if (held != gas) r.actions.push_back(action(cut, gas, "accelerator"));
    r.gas = gas;
    return r;
}

// Each brake drop after the first searched alone, from the reference ride's way to it.
json everyBrakeDrop(const app::LaunchOptions& o, const std::vector<Obstacle>& obs,
                    const std::vector<app::ScriptAction>& ride, size_t searched) {
    json out = json::array();
    for (size_t k = searched; k < obs.size(); ++k) {
        if (obs[k].what.find("brake drop") == std::string::npos) continue;
        const Obstacle& ob = obs[k];
        long trials = 0, clears = 0;
        float furthest = 0;
        for (bool gas : {true, false}) {
            Reached from = cutAt(o, ride, ob.from - kRunUp - 10, gas);
            Run run(o, from.actions);
            auto tried = tryTimings(run, ob.from - kRunUp, gas, ob.to + kPastEnd);
            if (!tried) continue;
            trials += static_cast<long>(tried->timings.size());
            for (const Outcome& r : tried->outcomes) {
                furthest = std::max(furthest, r.x);
                clears += r.cleared != 0;
            }
        }
        out.push_back({{"obstacle", k + 1},
                       {"from", ob.from},
                       {"to", ob.to},
                       {"trials", trials},
                       {"cleared", clears},
                       {"furthest", std::round(furthest * 10) / 10}});
        std::cerr << "proofbot: brake drop at obstacle " << k + 1 << " (" << ob.from << " to "
                  << ob.to << " m), from the reference ride's way to it: " << clears << " of "
                  << trials << " gas-only timings clear it\n";
    }
    return out;
}

// The pedal changes that decide an obstacle: the last change before the rider reaches its
// take-off, with the changes made at the same frame (a switch from one pedal to the other) and,
// where it ends a short tap of one pedal (a let-go of the gas and a press again), the change that
// began it. Indices into `ride`, in order.
std::vector<size_t> decidingChanges(const std::vector<app::ScriptAction>& ride,
                                    std::int64_t takeOff) {
    std::vector<size_t> group;
    size_t last = ride.size();
    for (size_t i = 0; i < ride.size(); ++i)
        if (ride[i].frame < takeOff) last = i;
    if (last == ride.size()) return group;
    for (size_t i = 0; i < ride.size(); ++i)
        if (ride[i].frame == ride[last].frame) group.push_back(i);
    const size_t first = group.front();
    for (size_t i = first; i-- > 0;) {
        const auto& a = ride[i];
        if (ride[first].frame - a.frame > kTap) break;
        bool ends = false;
        for (size_t g : group)
            ends = ends || (ride[g].target == a.target && ride[g].verb != a.verb);
        if (ends) {
            group.insert(group.begin(), i);
            break;
        }
    }
    return group;
}

// Each obstacle's timing window on the reference ride: only the changes that decide it move
// (decidingChanges), earlier or later in steps of 0.05 s, the rest of the ride as it is; the
// window is the widest run of moves with which the ride still clears the obstacle. A move may
// not carry a change past another change of the same pedal (that would be another ride), so a
// window that reaches such a change, or the searched second either way, is open (at least).
json windows(const app::LaunchOptions& o, const std::vector<Obstacle>& obs,
             const std::vector<app::ScriptAction>& ride) {
    // Where the reference ride is at each frame.
    std::vector<float> xs;
    {
        Run run(o, ride);
        while (run.frame < kMaxFrames && !run.race->finished) {
            run.step();
            xs.push_back(run.x());
        }
    }
    auto frameAt = [&](float x) {
        for (size_t f = 0; f < xs.size(); ++f)
            if (xs[f] >= x) return static_cast<std::int64_t>(f) + 1;
        return static_cast<std::int64_t>(xs.size());
    };
    std::vector<int> shifts;
    for (int d = -kMaxShift; d <= kMaxShift; d += kShiftStep) shifts.push_back(d);
    json out = json::array();
    for (size_t k = 0; k < obs.size(); ++k) {
        const Obstacle& ob = obs[k];
        const std::vector<size_t> moved = decidingChanges(ride, frameAt(ob.takeOff));
        // A move is ridden only where every moved change stays between the changes of its
        // pedal that are not moved.
        std::vector<bool> allowed(shifts.size(), !moved.empty());
        for (size_t s = 0; s < shifts.size(); ++s)
            for (size_t m : moved) {
                const std::int64_t at = ride[m].frame + shifts[s];
                if (at < 1) allowed[s] = false;
                for (size_t i = 0; i < ride.size(); ++i) {
                    if (ride[i].target != ride[m].target ||
                        std::find(moved.begin(), moved.end(), i) != moved.end())
                        continue;
                    if ((i < m && at <= ride[i].frame) || (i > m && at >= ride[i].frame))
                        allowed[s] = false;
                }
            }
        std::vector<Outcome> outcomes(shifts.size());
        if (!moved.empty()) {
            // From just before the earliest move, every move rides in its own child.
            const std::int64_t before =
                std::max<std::int64_t>(0, ride[moved.front()].frame - kMaxShift - 1);
            std::vector<app::ScriptAction> kept;
            for (size_t i = 0; i < ride.size(); ++i)
                if (std::find(moved.begin(), moved.end(), i) == moved.end())
                    kept.push_back(ride[i]);
            Run run(o, kept);
            while (run.frame < before) run.step();
            outcomes = forked(shifts.size(), [&](size_t s) {
                if (!allowed[s]) return Outcome{};
                std::int64_t last = 0;
                for (size_t i : moved) {
                    app::ScriptAction a = ride[i];
                    a.frame += shifts[s];
                    run.add(a);
                    last = std::max(last, a.frame);
                }
                return rideOn(run, ob.to + kPastEnd, last);
            });
        }
        // The widest run of moves that clear it.
        size_t bestLo = 0, bestHi = 0, lo = 0;
        bool any = false;
        for (size_t s = 0; s < shifts.size(); ++s) {
            const bool clears = moved.empty() || (allowed[s] && outcomes[s].cleared);
            if (!clears) {
                lo = s + 1;
                continue;
            }
            if (!any || s - lo > bestHi - bestLo) {
                bestLo = lo;
                bestHi = s;
                any = true;
            }
        }
        const bool open = any && (bestLo == 0 || !allowed[bestLo - 1] ||
                                  bestHi + 1 == shifts.size() || !allowed[bestHi + 1]);
        const double width = any ? (shifts[bestHi] - shifts[bestLo] + kShiftStep) / 60.0 : 0.0;
        json w{{"from", ob.from},
               {"to", ob.to},
               {"what", ob.what},
               {"takeOff", ob.takeOff},
               {"window", std::round(width * 100) / 100},
               {"atLeast", open || moved.empty()},
               {"changes", moved.size()}};
        std::string decided;
        if (!moved.empty()) {
            json d = json::array();
            for (size_t i : moved) {
                d.push_back({{"frame", ride[i].frame}, {ride[i].verb, ride[i].target}});
                decided += (decided.empty() ? "" : ", ") + ride[i].verb + " " + ride[i].target +
                           " at frame " + std::to_string(ride[i].frame);
            }
            w["decidedBy"] = d;
            // Every move from -1 s to +1 s: cleared, fell short, or not ridden.
            std::string moves;
            for (size_t s = 0; s < shifts.size(); ++s)
                moves += !allowed[s] ? '.' : outcomes[s].cleared ? '+' : 'x';
            w["moves"] = moves;
            if (any) {
                w["earliest"] = std::round(shifts[bestLo] / 60.0 * 100) / 100;
                w["latest"] = std::round(shifts[bestHi] / 60.0 * 100) / 100;
            }
        }
        out.push_back(w);
        std::cerr << "proofbot: obstacle " << k + 1 << " (" << ob.from << " to " << ob.to
                  << " m, take-off " << ob.takeOff << " m): window " << width << " s"
                  << (open ? " or more" : "")
                  << (moved.empty() ? " (no pedal change before it)" : " moving " + decided)
                  << "\n";
    }
    return out;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    fs::path root = SCOOTER_SOURCE_DIR;
    std::string setName = "stock";
    int level = 0;
    bool hold = false, windowsOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--hold")
            hold = true;
        else if (a == "--windows")
            windowsOnly = true;
        else if (a == "--set" && i + 1 < argc)
            setName = argv[++i];
        else if (a == "--root" && i + 1 < argc)
            root = argv[++i];
        else
            level = std::atoi(argv[i]);
    }
    if (level < 1 || level > 20) {
        std::cerr << "usage: proofbot [--set NAME] [--root DIR] LEVEL (1 to 20)\n";
        return 2;
    }
    save::SaveRecord record;
    bool found = false;
    for (const auto& s : app::upgradeSets())
        if (s.name == setName || s.name.rfind(setName + " (", 0) == 0) {
            record = s.record;
            found = true;
        }
    if (!found) {
        std::cerr << "proofbot: no upgrade set named " << setName << "\n";
        return 2;
    }
    const fs::path data = fs::temp_directory_path() / ("proofbot-" + std::to_string(getpid()));
    if (hold) {
        // What the held gas does on every upgrade set (as the ride tests check it).
        int finishes = 0;
        for (const auto& s : app::upgradeSets()) {
            app::RideEnd end = app::holdTheAccelerator(level, s.record, data, root / "data");
            finishes += end.kind == app::RideEnd::kFinish;
            std::cout << "level " << level << ", " << s.name << ": " << end.describe() << "\n";
        }
        std::cout << "level " << level << ": the held gas finishes on " << finishes << " of "
                  << app::upgradeSets().size() << " upgrade sets\n";
        return finishes == 0 ? 0 : 1;
    }
    try {
        app::LaunchOptions o = app::saveLaunch(data, level, record);
        o.assets = root / "data";
        auto obs = obstacles(root, level);
        const fs::path courses = root / "tools/levels/courses";
        const std::string base = "level" + std::to_string(level);
        const fs::path out =
            courses / (base + (setName == "stock" ? "" : "." + setName) + ".proof.json");
        json result{{"level", level}, {"set", setName}};
        // The windows alone leave the search's result and the reference it was made on as
        // they are: a level changed since stays unproved.
        if (windowsOnly && fs::exists(out)) result = json::parse(readFile(out));
        // The search takes minutes an obstacle where the gas alone clears it; the windows
        // take seconds.
        const bool hasRide = fs::exists(courses / (base + ".ride.jsonl"));
        const auto ride = hasRide ? app::readScript(readFile(courses / (base + ".ride.jsonl")))
                                  : std::vector<app::ScriptAction>{};
        if (!windowsOnly) {
            auto searched = obs;
            if (searched.empty()) searched.push_back({0, 1e9f, "the road"});
            result["gasOnly"] = gasOnly(o, searched);
            const json& g = result["gasOnly"];
            if (hasRide && !g["finishes"].get<bool>())
                result["gasOnly"]["brakeDrops"] =
                    everyBrakeDrop(o, obs, ride, g["stopsAt"].get<size_t>());
        }
        if (setName == "stock" && hasRide) {
            result["windows"] = windows(o, obs, ride);
            // The reference ride the proof was made on: a level changed since has a new one,
            // and the ride tests find the proof stale.
            const json score =
                json::parse(readFile(courses / (base + ".ride.check.json")))["score"];
            result["windowsReference"] = score;
            if (!windowsOnly) result["reference"] = score;
        }
        std::ofstream(out) << result.dump(1) << "\n";
        std::cout << "level " << level << " (" << setName << "): gas only "
                  << (windowsOnly                                 ? "not searched"
                      : result["gasOnly"]["finishes"].get<bool>() ? "finishes"
                                                                  : "never finishes")
                  << "; " << out.string() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "proofbot: level " << level << ": " << e.what() << "\n";
        fs::remove_all(data);
        return 1;
    }
    fs::remove_all(data);
    return 0;
}
