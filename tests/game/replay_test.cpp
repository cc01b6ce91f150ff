// Recorded races ridden again through the real game: the same buttons at the
// same frames give the same race, frame for frame, and the same finish time
// to the bit; a replay of another level's data is refused.

#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "app/replay_run.h"
#include "app/replay_viewer.h"
#include "app/runner.h"
#include "app/window.h"
#include "engine/core/frame_scheduler.h"
#include "levels/level.h"
#include "menus/game_settings.h"
#include "online/online_race.h"
#include "race_fixture.h"
#include "replay/replay_desk.h"
#include "save/savefile.h"

using testing_support::RaceTest;
using testing_support::TempDir;

namespace {

class Replays : public RaceTest {
  protected:
    replay::Desk& desk() { return *game().platform<replay::Desk>(); }

    // What the player sees each frame, without the frame's number (the
    // playback's game has run a different number of frames before its level).
    std::string seen() {
        auto j = app::traceFrame(game(), 0);
        j.erase("frame");
        return j.dump();
    }

    // The replay the desk wrote for the last race.
    replay::Replay lastReplay() {
        auto read = replay::readFile(desk().lastWritten().string());
        EXPECT_TRUE(read.replay) << read.error;
        return read.replay ? *read.replay : replay::Replay{};
    }

    // Plays r in a fresh game (its own data folder, no save) and returns what
    // was seen each race frame until its end.
    std::vector<std::string> playBack(const replay::Replay& r) {
        game_.reset();
        TempDir other;
        app::LaunchOptions o;
        o.data = other.path();
        o.seed = r.seed;
        o.logToStderr = false;
        game_ = app::startGame(o);
        std::string why;
        EXPECT_TRUE(app::startPlayback(game(), r, &why)) << why;
        std::vector<std::string> out;
        for (int i = 0; i < r.frames * 2 + 600 && !desk().outcome().over; ++i) {
            game().frame();
            if (desk().raceFrame() >= 0 && !game().scenes().hasPending()) out.push_back(seen());
        }
        return out;
    }
};

// A ride of the pedals with a change every 0.3 s for its first 20 s, then
// the gas held to the finish; the playback sees what the ride saw.
TEST_F(Replays, ARecordedRideReplaysFrameForFrameToTheSameFinish) {
    launch(1);
    std::vector<std::string> ride;
    ride.push_back(seen());  // the level's first picture, before its first frame
    for (int f = 0; f < 60 * 90 && !race()->finished; ++f) {
        // The gas on and off by turns, a tap of the brake now and then.
        if (f < 60 * 20 && f % 18 == 0) {
            const int turn = f / 18;
            if (turn % 2 == 0)
                press("accelerator");
            else
                release("accelerator");
            if (turn % 10 == 3) press("brakepedal");
            if (turn % 10 == 4) release("brakepedal");
        }
        if (f == 60 * 20) press("accelerator");
        frames(1);
        ride.push_back(seen());
    }
    ASSERT_FALSE(race()->riderDown);
    ASSERT_TRUE(race()->finished) << player()->object().position().x;
    const float finish = player()->finishTime;
    const replay::Replay r = lastReplay();
    EXPECT_EQ(r.ending, replay::Ending::Finish);
    EXPECT_TRUE(app::sameTime(r.finishTime, finish));
    EXPECT_EQ(r.scene, "level1");
    // Some 70 changes in 20 s: a minute of them would stay far below 3 KB.
    EXPECT_GT(r.events.size(), 60u);
    EXPECT_LE(replay::encode(r).size(), 140 + 2 * r.events.size());

    const auto played = playBack(r);
    ASSERT_TRUE(desk().outcome().over);
    EXPECT_EQ(desk().outcome().ending, replay::Ending::Finish);
    EXPECT_TRUE(app::sameTime(desk().outcome().finishTime, finish))
        << desk().outcome().finishTime << " against " << finish;
    // The ride's pictures from the level's start, one for one.
    ASSERT_GE(played.size(), ride.size());
    for (std::size_t i = 0; i < ride.size(); ++i)
        ASSERT_EQ(played[i], ride[i]) << "race frame " << i;
}

// A fully upgraded scooter braked hard in its first jump throws its rider; a
// paid continue and the gas held take it to the finish. The replay rides with
// the upgrades it was recorded with, falls, continues and finishes the same.
TEST_F(Replays, AFallAContinueAndAFinishReplayOnTheRecordedUpgrades) {
    save::SaveRecord w;
    w.setProgress(20, std::string("Rider"), {0, 5, 0, 5, 5, 0});
    store(w);
    launch(1);
    untilGo();
    press("accelerator");
    int falls = 0;
    for (int f = 0; f < 60 * 120 && !race()->finished; ++f) {
        if (f == 120) press("brakepedal");
        if (f == 240) release("brakepedal");
        frames(1);
        if (race()->riderDown && race()->paused) {
            ++falls;
            release("accelerator");
            frames(30);
            click("continueb");
            frames(1);
            click("yesb");
            frames(20);
            press("accelerator");
        }
    }
    ASSERT_EQ(falls, 1);
    ASSERT_TRUE(race()->finished);
    const float finish = player()->finishTime;
    const replay::Replay r = lastReplay();
    EXPECT_EQ(r.coins, 20);
    EXPECT_EQ(r.player, "Rider");
    EXPECT_EQ(r.upgrades, (save::Upgrades{0, 5, 0, 5, 5, 0}));
    // Played where the save holds no upgrades and no coins at all.
    playBack(r);
    EXPECT_TRUE(desk().outcome().over);
    EXPECT_EQ(desk().outcome().ending, replay::Ending::Finish);
    EXPECT_TRUE(app::sameTime(desk().outcome().finishTime, finish))
        << desk().outcome().finishTime << " against " << finish;
    EXPECT_FALSE(std::filesystem::exists(save::savepath(game().files().dataFolder())));
}

// The window's loop, fed real frame times that jump about (a busy desktop):
// the pedals come as keys between frames, as the event pump gives them. The
// race it records replays headless to the same finish.
TEST_F(Replays, ARaceInAWindowWithUnevenFrameTimesReplaysHeadlessToTheSameFinish) {
    launch(1);
    engine::FrameScheduler scheduler;
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> drawn(0.002, 0.05);  // seconds a drawn frame took
    double real = 0;
    std::vector<std::pair<double, const char*>> keys = {
        {4.0, "+Right"}, {9.0, "-Right"}, {9.4, "+Left"}, {9.8, "-Left"}, {10.1, "+Right"}};
    std::size_t next = 0;
    auto readInput = [&] {
        for (; next < keys.size() && keys[next].first <= real; ++next) {
            const std::string k = keys[next].second;
            if (k[0] == '+')
                game().input().controlDown(k.substr(1));
            else
                game().input().controlUp(k.substr(1));
        }
    };
    for (int i = 0; i < 60 * 200 && !race()->finished; ++i) {
        const double dt = drawn(gen);
        real += dt;
        app::runDueFrames(game(), scheduler, dt, readInput, -1);
    }
    ASSERT_TRUE(race()->finished);
    const float finish = player()->finishTime;
    const replay::Replay r = lastReplay();
    const app::Verdict v = app::verify(r);
    EXPECT_TRUE(v.refused.empty()) << v.refused;
    EXPECT_TRUE(v.matches);
    EXPECT_TRUE(app::sameTime(v.outcome.finishTime, finish))
        << v.outcome.finishTime << " against " << finish;
}

// --verify-replay as a player or a tool runs it: a good replay matches; a
// broken one, random bytes and a replay of a level that has since changed are
// refused with the reason and status 1.
TEST_F(Replays, VerifyingRefusesBrokenFilesAndChangedLevels) {
    launch(1);
    press("accelerator");
    for (int f = 0; f < 60 * 80 && !race()->finished; ++f) frames(1);
    ASSERT_TRUE(race()->finished);
    const std::string good = desk().lastWritten().string();
    game_.reset();
    TempDir dir;
    namespace fs = std::filesystem;
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto file = [&](const std::string& name, const std::string& content) {
        std::ofstream(dir.path() / name, std::ios::binary) << content;
        return (dir.path() / name).string();
    };
    const std::string cut = file("cut.rpl", bytes.substr(0, bytes.size() / 2));
    std::mt19937 gen(3);
    std::string noise(600, ' ');
    for (char& c : noise) c = static_cast<char>(gen());
    const std::string random = file("random.rpl", noise);
    // The same assets with level 1's road a little different.
    const fs::path assets = dir.path() / "assets";
    fs::copy(SCOOTER_DATA_DIR, assets, fs::copy_options::recursive);
    {
        levels::Level l = levels::load((assets / "levels/level1.json").string());
        l.road[3].y += 0.01;
        std::ofstream(assets / "levels/level1.json", std::ios::trunc) << levels::write(l);
    }
    auto run = [&](const std::string& args) {
        const auto out = dir.path() / "out", err = dir.path() / "err";
        const int raw = std::system(
            (std::string(SCOOTER_PATH) + " " + args + " >" + out.string() + " 2>" + err.string())
                .c_str());
        std::ifstream o(out), e(err);
        return std::tuple(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
                          std::string(std::istreambuf_iterator<char>(o), {}),
                          std::string(std::istreambuf_iterator<char>(e), {}));
    };
    struct Case {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {"--verify-replay " + good, 0, "\"matches\": true"},
        {"--verify-replay " + cut, 1, "cut off"},
        {"--verify-replay " + random, 1, "not a replay file"},
        {"--verify-replay " + good + " --assets " + assets.string(), 1, "level 1 has changed"},
        {"--headless --replay " + good + " --assets " + assets.string(), 1, "level 1 has changed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto [status, out, err] = run(c.args);
        EXPECT_EQ(status, c.status) << err;
        EXPECT_NE((out + err).find(c.says), std::string::npos) << out << err;
    }
}

// The viewer's jumps land where playing straight through gets, backwards
// and forwards, and its speeds run the game frames they promise.
TEST_F(Replays, TheViewerJumpsToAnyMomentAsPlayingThroughWouldAndRunsAtItsSpeeds) {
    launch(1);
    press("accelerator");
    for (int f = 0; f < 60 * 80 && !race()->finished; ++f) {
        if (f == 600) press("brakepedal");
        if (f == 640) release("brakepedal");
        frames(1);
    }
    ASSERT_TRUE(race()->finished);
    const replay::Replay r = lastReplay();
    const auto straight = playBack(r);
    ASSERT_GT(straight.size(), 2000u);

    auto& viewer = *game().platform<app::ReplayViewer>();
    std::string why;
    ASSERT_TRUE(viewer.open(r, &why)) << why;
    for (std::int64_t to : {1500, 300, 301, 2000, 0, 1999}) {
        SCOPED_TRACE(to);
        viewer.seek(to);
        viewer.service();
        EXPECT_EQ(viewer.position(), to);
        EXPECT_EQ(seen(), straight[static_cast<std::size_t>(to)]);
    }
    viewer.seek(viewer.length());
    viewer.service();
    EXPECT_TRUE(desk().outcome().over);
    EXPECT_TRUE(app::sameTime(desk().outcome().finishTime, r.finishTime));
    EXPECT_EQ(viewer.pace(1), 0);  // at the end it holds still

    viewer.seek(100);
    viewer.service();
    struct Case {
        int speed, due, frames;
    } speeds[] = {{0, 1, 0}, {0, 1, 1}, {1, 3, 3}, {2, 2, 4}, {3, 4, 16}};
    int chosen = -1;
    for (const auto& c : speeds) {
        if (c.speed != chosen) viewer.setSpeed(chosen = c.speed);
        EXPECT_EQ(viewer.pace(c.due), c.frames) << "speed " << viewer.speed();
    }
    viewer.setPaused(true);
    EXPECT_EQ(viewer.pace(4), 0);
    // BACK ends the replay: the next race is the player's again.
    viewer.close();
    EXPECT_FALSE(desk().playing());
}

// WATCH on the results plays the race just ridden; BACK leads to the level
// select, where BEST RUN plays the level's best (greyed on a level without one).
TEST_F(Replays, WatchOnTheResultsAndBestRunOnTheLevelPanelPlayTheRaces) {
    launch(1);
    press("accelerator");
    for (int f = 0; f < 60 * 80 && !race()->finished; ++f) frames(1);
    ASSERT_TRUE(race()->finished);
    const float finish = player()->finishTime;
    frames(5);
    click("watchb");
    for (int i = 0; i < 10 && !desk().playbackStarted(); ++i) frames(1);
    ASSERT_TRUE(desk().playbackStarted());
    auto& viewer = *game().platform<app::ReplayViewer>();
    ASSERT_TRUE(viewer.isOpen());
    viewer.seek(viewer.length());
    viewer.service();
    EXPECT_TRUE(app::sameTime(desk().outcome().finishTime, finish));
    viewer.close();
    ASSERT_TRUE(app::runUntilScene(game(), "levels", 30));
    EXPECT_FALSE(desk().playing());

    struct Case {
        const char* level;
        bool hasBest;
    } levels[] = {{"level2b", false}, {"level1b", true}};
    for (const auto& c : levels) {
        SCOPED_TRACE(c.level);
        click(c.level);
        frames(2);
        EXPECT_EQ(button("bestrunb")->interactable, c.hasBest);
        if (!c.hasBest) {
            click("levelsback");
            frames(2);
        }
    }
    click("bestrunb");
    for (int i = 0; i < 10 && !desk().playbackStarted(); ++i) frames(1);
    ASSERT_TRUE(desk().playbackStarted());
    EXPECT_EQ(game().scenes().activeName(), "level1");
}

// The next race on a level rides against the ghost of its best run: the
// ghost stands each frame where the best run stood (so it reaches the finish
// at the best run's time), and each checkpoint and the finish give the time
// against it. A replay being watched, or ghosts switched off in the settings, shows none.
TEST_F(Replays, TheGhostRidesTheBestRunAndTheSplitsTellTheTimeAgainstIt) {
    launch(1);
    untilGo();
    press("accelerator");
    std::map<std::int64_t, replay::Pose> best;
    while (!race()->finished && best.size() < 60 * 80) {
        frames(1);
        const auto at = player()->object().position();
        best[desk().raceFrame() - 1] = {at.x, at.y, player()->object().angle()};
    }
    ASSERT_TRUE(race()->finished);
    const float bestTime = player()->finishTime;
    const std::vector<replay::Split> bestSplits = desk().splits();
    ASSERT_EQ(bestSplits.size(), 4u);  // three checkpoints and the finish
    EXPECT_FALSE(bestSplits[0].againstGhost);

    click("resultrestart");
    ASSERT_TRUE(app::runUntilScene(game(), "level1"));
    frames(1);
    engine::GameObject* ghost = game().scene().findAny("opponent2");
    ASSERT_NE(ghost, nullptr);
    untilGo();
    press("accelerator");
    int compared = 0;
    for (int f = 0; f < 60 * 80 && !race()->finished; ++f) {
        if (f == 400) press("brakepedal");  // a moment's brake: slower than the best
        if (f == 490) release("brakepedal");
        frames(1);
        const auto it = best.find(desk().raceFrame() - 1);
        if (it == best.end()) continue;
        ASSERT_TRUE(ghost->activeSelf());
        ASSERT_EQ(ghost->position().x, it->second.x) << "race frame " << it->first;
        ASSERT_EQ(ghost->position().y, it->second.y);
        ++compared;
    }
    ASSERT_TRUE(race()->finished);
    EXPECT_GT(compared, 2000);
    const auto& splits = desk().splits();
    ASSERT_EQ(splits.size(), 4u);
    for (std::size_t i = 0; i < splits.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(splits[i].againstGhost);
        EXPECT_FLOAT_EQ(splits[i].delta, splits[i].clock - bestSplits[i].clock);
    }
    EXPECT_GT(splits.back().delta, 0);  // behind: the brake cost time
    EXPECT_FLOAT_EQ(splits.back().delta, player()->finishTime - bestTime);

    // Watching a replay shows no ghost; nor does a race with ghosts off.
    click("watchb");
    for (int i = 0; i < 10 && !desk().playbackStarted(); ++i) frames(1);
    frames(300);
    EXPECT_FALSE(game().scene().findAny("opponent2")->activeSelf());
    game().platform<app::ReplayViewer>()->close();
    ASSERT_TRUE(app::runUntilScene(game(), "levels", 30));
    // Away from the level no race is on: no splits over the menus.
    EXPECT_EQ(desk().raceFrame(), -1);
    EXPECT_TRUE(desk().splits().empty());
    // The settings' GHOST switch, kept in settings.json.
    GameSettings::find(game())->toggleghosts();
    EXPECT_FALSE(desk().ghosts());
    {
        std::ifstream in(game().files().settingsFile());
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(text.find("\"ghosts\": false"), std::string::npos) << text;
    }
    OnlineRace::instance->launchSingle(1);
    ASSERT_TRUE(app::runUntilScene(game(), "level1"));
    frames(300);
    EXPECT_FALSE(game().scene().findAny("opponent2")->activeSelf());
}

}  // namespace
