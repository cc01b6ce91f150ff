// Every level's reference ride, replayed through the headless runner with a
// save at upgrade level 0: it must reach the finish with exactly its recorded
// time; where it strays, the test names the level and the frame. Every ride
// keeps to a person's hands (no press or release under 0.15 s, at most three
// changes a second). From level 4 on, holding the accelerator alone must not
// finish on any upgrade set, and the proof bot's search found no ride on the
// gas alone that finishes; from level 8 on, nor one that clears any of the
// level's brake drops, on the level as it is now; and the obstacles' timing
// windows follow the curve from the forgiving levels to the hard ones.

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/boot.h"
#include "app/hands.h"
#include "app/ride_checks.h"
#include "app/runner.h"
#include "engine/core/game.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kCourses = fs::path(SCOOTER_SOURCE_DIR) / "tools/levels/courses";

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Levels with a course source or a reference ride.
std::vector<int> levels(bool withSource) {
    std::vector<int> out;
    for (int n = 1; n <= 20; ++n) {
        std::string base = "level" + std::to_string(n);
        if (fs::exists(kCourses / (base + ".ride.jsonl")) ||
            (withSource && fs::exists(kCourses / (base + ".py"))))
            out.push_back(n);
    }
    return out;
}

// Levels with a reference ride on every upgrade line at 5.
std::vector<int> levelsAllAtFive() {
    std::vector<int> out;
    for (int n = 1; n <= 20; ++n)
        if (fs::exists(kCourses / ("level" + std::to_string(n) + ".all5.ride.jsonl")))
            out.push_back(n);
    return out;
}

save::SaveRecord allAtFive() {
    for (const app::UpgradeSet& set : app::upgradeSets())
        if (set.name == "all 5") return set.record;
    ADD_FAILURE() << "no upgrade set \"all 5\"";
    return {};
}

// A game in a fresh data folder holding a save at upgrade level 0, or with the upgrades given.
class Ride {
  public:
    explicit Ride(int level, const save::SaveRecord& record = {}) {
        static std::atomic<int> counter{0};
        data_ = fs::temp_directory_path() /
                ("scooter-ride-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        game_ = app::startGame(app::saveLaunch(data_, level, record));
    }
    ~Ride() {
        game_.reset();
        std::error_code ec;
        fs::remove_all(data_, ec);
    }
    // Runs the script; one parsed trace line per frame.
    std::vector<json> run(const std::vector<app::ScriptAction>& script, std::int64_t frames,
                          int* unresolved) {
        app::RunOptions r;
        r.frames = frames;
        r.script = script;
        std::stringstream trace;
        r.trace = &trace;
        *unresolved = app::run(*game_, r).unresolved;
        std::vector<json> out;
        std::string line;
        while (std::getline(trace, line)) out.push_back(json::parse(line));
        return out;
    }

  private:
    fs::path data_;
    std::unique_ptr<engine::Game> game_;
};

// The limits the reference rides are checked against, on small scripts.
TEST(Hands, FindTheFirstChangeNoPersonCouldMake) {
    struct Case {
        const char* script;
        std::string fault;  // empty: within the limits
    };
    const Case cases[] = {
        // Held 9 frames and released 9 frames: the shortest a person makes.
        {R"([{"frame":200,"press":"accelerator"},{"frame":209,"release":"accelerator"},
             {"frame":260,"press":"accelerator"}])",
         ""},
        {R"([{"frame":200,"press":"accelerator"},{"frame":208,"release":"accelerator"}])",
         "frame 208, release accelerator: accelerator held for only 8 frames"},
        {R"([{"frame":200,"press":"accelerator"},{"frame":230,"release":"accelerator"},
             {"frame":235,"press":"accelerator"}])",
         "frame 235, press accelerator: accelerator held for only 5 frames"},
        // Two keys keep their own hold times, but share the three changes a second.
        {R"([{"frame":200,"press":"accelerator"},{"frame":201,"press":"brakepedal"},
             {"frame":215,"release":"accelerator"}])",
         ""},
        {R"([{"frame":200,"press":"accelerator"},{"frame":220,"press":"brakepedal"},
             {"frame":240,"release":"accelerator"},{"frame":259,"release":"brakepedal"}])",
         "frame 259, release brakepedal: more than 3 changes within a second"},
        {R"([{"frame":200,"press":"accelerator"},{"frame":220,"press":"brakepedal"},
             {"frame":240,"release":"accelerator"},{"frame":260,"release":"brakepedal"}])",
         ""},
        // Keys of the keyboard count as the pedals do.
        {R"([{"frame":200,"key":"Right"},{"frame":204,"keyup":"Right"}])",
         "frame 204, keyup Right: Right held for only 4 frames"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::handsFault(app::readScript(c.script)), c.fault) << c.script;
}

class ReferenceRide : public ::testing::TestWithParam<int> {};

// Replays levelN<kind>.jsonl on a save with `record` and holds it to its check file.
void expectReplays(int level, const std::string& kind, const save::SaveRecord& record) {
    const std::string base = "level" + std::to_string(level) + kind;
    ASSERT_TRUE(fs::exists(kCourses / (base + ".jsonl")))
        << "level " << level << " has no ride " << base;
    auto script = app::readScript(readFile(kCourses / (base + ".jsonl")));
    json check = json::parse(readFile(kCourses / (base + ".check.json")));
    const std::int64_t finishFrame = check["finishFrame"].get<std::int64_t>();
    int unresolved = 0;
    auto trace = Ride(level, record).run(script, finishFrame + 2, &unresolved);
    EXPECT_EQ(unresolved, 0) << base << ": actions named no active button";
    // The first checkpoint the replay misses is where the ride went wrong.
    for (const auto& cp : check["checkpoints"]) {
        auto f = cp[0].get<std::int64_t>();
        ASSERT_LT(f, static_cast<std::int64_t>(trace.size()));
        const json& t = trace[static_cast<size_t>(f)];
        ASSERT_TRUE(t.contains("x")) << base << ": no scooter at frame " << f;
        double x = t["x"].get<double>(), y = t["y"].get<double>();
        ASSERT_TRUE(std::abs(x - cp[1].get<double>()) < 0.002 &&
                    std::abs(y - cp[2].get<double>()) < 0.002)
            << base << ": the ride went wrong at frame " << f << " (the scooter is at " << x << ", "
            << y << "; the ride was at " << cp[1] << ", " << cp[2] << ")";
    }
    const json& end = trace[static_cast<size_t>(finishFrame)];
    ASSERT_TRUE(end.value("finished", false)) << base << ": no finish at frame " << finishFrame;
    EXPECT_FALSE(trace[static_cast<size_t>(finishFrame - 1)].value("finished", true))
        << base << ": finished before frame " << finishFrame;
    EXPECT_EQ(end["score"].get<float>(), check["score"].get<float>()) << base;
    EXPECT_EQ(end["coins"], "X " + std::to_string(check["coins"].get<int>())) << base;
}

TEST_P(ReferenceRide, FinishesWithItsRecordedTime) {
    expectReplays(GetParam(), ".ride", {});
}

INSTANTIATE_TEST_SUITE_P(Levels, ReferenceRide, ::testing::ValuesIn(levels(true)),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

TEST_P(ReferenceRide, KeepsToWhatAPersonsHandsCanDo) {
    const int level = GetParam();
    const fs::path ride = kCourses / ("level" + std::to_string(level) + ".ride.jsonl");
    ASSERT_TRUE(fs::exists(ride)) << "level " << level << " has no reference ride";
    EXPECT_EQ(app::handsFault(app::readScript(readFile(ride))), "") << "level " << level;
}

// The same levels ridden with every upgrade line at 5: faster, through the same obstacles.
class ReferenceRideAllAtFive : public ::testing::TestWithParam<int> {};

TEST_P(ReferenceRideAllAtFive, FinishesWithItsRecordedTime) {
    expectReplays(GetParam(), ".all5.ride", allAtFive());
}

TEST_P(ReferenceRideAllAtFive, KeepsToWhatAPersonsHandsCanDo) {
    const fs::path ride = kCourses / ("level" + std::to_string(GetParam()) + ".all5.ride.jsonl");
    EXPECT_EQ(app::handsFault(app::readScript(readFile(ride))), "") << ride;
}

INSTANTIATE_TEST_SUITE_P(Levels, ReferenceRideAllAtFive, ::testing::ValuesIn(levelsAllAtFive()),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

// The careful player's ride (ridebot --cautious) the level report sets beside
// the reference ride: a level changed under it would leave a stale one that
// no longer finishes, and the report would compare against nothing.
class SafeRide : public ::testing::TestWithParam<int> {};

TEST_P(SafeRide, FinishesWithItsRecordedTime) {
    expectReplays(GetParam(), ".safe", {});
}

std::vector<int> levelsWithASafeRide() {
    std::vector<int> out;
    for (int n = 1; n <= 20; ++n)
        if (fs::exists(kCourses / ("level" + std::to_string(n) + ".safe.jsonl"))) out.push_back(n);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, SafeRide, ::testing::ValuesIn(levelsWithASafeRide()),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

class HoldingTheAccelerator : public ::testing::TestWithParam<int> {};

// On every upgrade set, not only the stock scooter: upgrades make the scooter
// faster, never a level one that the held gas rides through.
TEST_P(HoldingTheAccelerator, FinishesOnNoUpgradeSet) {
    const int level = GetParam();
    const fs::path scratch =
        fs::temp_directory_path() /
        ("scooter-hold-" + std::to_string(getpid()) + "-" + std::to_string(level));
    for (const app::UpgradeSet& set : app::upgradeSets()) {
        app::RideEnd end = app::holdTheAccelerator(level, set.record, scratch);
        EXPECT_GT(end.x, 10.f) << "level " << level << ", " << set.name
                               << ": the race did not start";
        EXPECT_NE(end.kind, app::RideEnd::kFinish)
            << "level " << level << ", " << set.name << ": holding the accelerator "
            << end.describe();
    }
}

class GasAlone : public ::testing::TestWithParam<int> {};

// The search itself takes minutes a level (tools/ridebot/proofbot); what it found
// is kept beside the level and must belong to the level's present reference ride,
// so a level changed since it was proved fails here until it is proved again.
TEST_P(GasAlone, FinishesNoLevelFromFourOn) {
    const int level = GetParam();
    const std::string base = "level" + std::to_string(level);
    const fs::path file = kCourses / (base + ".proof.json");
    ASSERT_TRUE(fs::exists(file)) << "level " << level
                                  << " was never proved: run tools/ridebot/proofbot " << level;
    const json proof = json::parse(readFile(file));
    const json check = json::parse(readFile(kCourses / (base + ".ride.check.json")));
    EXPECT_EQ(proof.value("reference", 0.0), check["score"].get<double>())
        << "level " << level << " changed since it was proved: run tools/ridebot/proofbot "
        << level;
    const json& gas = proof["gasOnly"];
    EXPECT_FALSE(gas.value("finishes", true))
        << "level " << level << ": a ride on the gas alone finishes in " << gas.value("time", 0.0)
        << " s";
    // The search stopped at an obstacle that no timing of the gas cleared.
    ASSERT_GE(gas.value("stopsAt", 0), 1) << "level " << level;
    const json& stage = gas["stages"][gas["stopsAt"].get<size_t>() - 1];
    EXPECT_GT(stage["trials"].get<int>(), 0) << "level " << level;
    EXPECT_EQ(stage["cleared"].get<int>(), 0) << "level " << level;
    if (level < 8) return;  // the forgiving levels ask for the brake or the lean once at least
    // Each later brake drop, searched from the reference ride's way to it, holds
    // on its own: a level asks for the brake at two places at least.
    ASSERT_TRUE(gas.contains("brakeDrops"))
        << "level " << level << ": its later brake drops were never searched";
    int holding = stage["what"].get<std::string>().find("brake drop") != std::string::npos;
    for (const json& drop : gas["brakeDrops"]) {
        EXPECT_GT(drop["trials"].get<int>(), 0) << "level " << level;
        EXPECT_EQ(drop["cleared"].get<int>(), 0)
            << "level " << level << ": the gas alone clears the brake drop at " << drop["from"]
            << " m";
        holding += drop["cleared"].get<int>() == 0;
    }
    EXPECT_GE(holding, 2) << "level " << level << ": fewer than two brake drops hold";
}

INSTANTIATE_TEST_SUITE_P(Levels, GasAlone, ::testing::Range(4, 21),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

class Windows : public ::testing::TestWithParam<int> {};

// The curve a new player follows: every obstacle's timing window (the proof bot's, on the
// level's present reference ride) is at least 0.5 s on the forgiving levels 4 to 7, and no
// window from level 8 on is shorter than the hands' shortest press, 0.15 s.
TEST_P(Windows, FollowTheCurve) {
    const int level = GetParam();
    const std::string base = "level" + std::to_string(level);
    const json proof = json::parse(readFile(kCourses / (base + ".proof.json")));
    const json check = json::parse(readFile(kCourses / (base + ".ride.check.json")));
    EXPECT_EQ(proof.value("windowsReference", 0.0), check["score"].get<double>())
        << "level " << level << ": its windows were measured on another reference ride: run "
        << "tools/ridebot/proofbot --windows " << level;
    const double least = level < 8 ? 0.5 : 0.15;
    ASSERT_TRUE(proof.contains("windows")) << "level " << level;
    for (const json& w : proof["windows"])
        EXPECT_GE(w["window"].get<double>(), least - 1e-9)
            << "level " << level << ": the obstacle taking off at " << w["takeOff"]
            << " m leaves a window of " << w["window"] << " s";
}

INSTANTIATE_TEST_SUITE_P(Levels, Windows, ::testing::Range(4, 8),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

std::vector<int> fromFour() {
    std::vector<int> out;
    for (int n : levels(true))
        if (n >= 4) out.push_back(n);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, HoldingTheAccelerator, ::testing::ValuesIn(fromFour()),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

}  // namespace
