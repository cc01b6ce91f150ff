// Ghosts of the game server's top ten, picked on the level panel of a real game: the run is
// downloaded from the real server process, ridden again by a child scooter before it is shown,
// and raced from GO to the finish at its board time, with the splits against it. A run altered
// on the server is refused in words and never shown.

#include <sqlite3.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/boot.h"
#include "app/replay_run.h"
#include "app/runner.h"
#include "common/names.h"
#include "engine/core/game.h"
#include "engine/core/ui.h"
#include "menus/game_settings.h"
#include "menus/ghost_picker.h"
#include "online/online_race.h"
#include "replay/replay_desk.h"
#include "replay/replay_file.h"
#include "tests/net/enet_once.h"
#include "tests/net/proof_fixture.h"
#include "tests/net/server_fixture.h"

namespace {

using namespace nettest;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A download, a check riding 40 s of race in a child, far longer under a sanitizer: a limit to
// wait for an answer, never a figure the test holds the game to.
constexpr Ms kAnswer(60'000);

// Ann posts the ride to level 1's board the game's way, and the server proves it.
void postAsAnn(std::uint16_t port, const replay::Replay& ride) {
    Client ann(port);
    ASSERT_TRUE(ann.hello("Ann"));
    const Bytes bytes = replay::encode(ride);
    const auto total = static_cast<std::uint32_t>(bytes.size());
    for (std::uint32_t at = 0; at < total; at += net::kMaxRunPiece) {
        const auto n = std::min<std::uint32_t>(net::kMaxRunPiece, total - at);
        ann.send(net::PostRun{1, msOf(ride), total, at,
                              Bytes(bytes.begin() + at, bytes.begin() + at + n)});
    }
    auto taken = ann.waitFor<net::ScoreTaken>(kAnswer);
    ASSERT_TRUE(taken && taken->ok) << (taken ? taken->reason : "no answer");
}

// A player's game on the level select, with the server and the scooter program to check ghosts.
class Player {
  public:
    Player(std::uint16_t port, fs::path rider = SCOOTER_PATH) {
        app::LaunchOptions o;
        o.data = dir_.path();
        if (port) o.server = "127.0.0.1:" + std::to_string(port);
        o.rider = std::move(rider);
        o.scene = "levels";
        o.logToStderr = false;
        game_ = app::startGame(o);
        EXPECT_TRUE(app::runUntilScene(*game_, "levels", 30));
    }
    engine::Game& game() { return *game_; }
    replay::Desk& desk() { return *game_->platform<replay::Desk>(); }
    GhostPicker& picker() { return *game_->platform<GhostPicker>(); }
    engine::Button* button(const std::string& name) {
        engine::GameObject* o = game_->scene().findAny(name);
        return o ? o->get<engine::Button>() : nullptr;
    }
    void click(const std::string& name) {
        engine::Button* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        game_->input().clickButton(b);
        game_->frame();
    }
    std::string text(const std::string& name) {
        engine::GameObject* o = game_->scene().findAny(name);
        auto* t = o ? o->get<engine::Text>() : nullptr;
        return t ? t->text : "(no " + name + ")";
    }
    // Frames, a little real time apart, until the level's board pick is ready or refused.
    void untilChecked(int level) {
        for (auto end = Clock::now() + kAnswer; Clock::now() < end;
             std::this_thread::sleep_for(Ms(2))) {
            game_->frame();
            auto s = picker().state(level);
            if (s == GhostPicker::State::Ready || s == GhostPicker::State::Refused) return;
        }
    }
    // RIDE! on the panel, alone; runs until the level is on.
    void ride() {
        click("singleb");
        click("launchb");
        ASSERT_TRUE(app::runUntilScene(*game_, "level1", 30));
    }

  private:
    TempDir dir_;
    std::unique_ptr<engine::Game> game_;
};

TEST(TopTenGhosts, APickedRunIsDownloadedCheckedAndRacedToItsBoardTimeWithTheSplits) {
    const replay::Replay& ride = levelOneRide();
    ASSERT_EQ(ride.ending, replay::Ending::Finish);
    // Where the run stands each race frame, as this process rides it.
    const std::vector<replay::Pose> expected = app::verify(ride, SCOOTER_DATA_DIR, true).track;
    ASSERT_FALSE(expected.empty());
    TempDir sdir;
    ServerProcess server(sdir.path());
    ASSERT_NE(server.port(), 0);
    postAsAnn(server.port(), ride);

    Player p(server.port());
    p.click("level1b");
    EXPECT_EQ(p.text("ghostt"), "GHOST : MY BEST (NONE YET)");
    p.click("ghostnextb");
    EXPECT_EQ(p.picker().picked(1), (replay::GhostPick{replay::GhostSource::Board, 0}));
    p.untilChecked(1);
    ASSERT_EQ(p.picker().state(1), GhostPicker::State::Ready) << p.picker().refusal(1);
    p.game().frame();
    EXPECT_EQ(p.text("ghostt"), "GHOST : #1 Ann 39.23");
    EXPECT_EQ(p.text("ghostwhy"), "");

    p.ride();
    EXPECT_EQ(p.desk().ghostName(), "Ann");
    EXPECT_TRUE(app::sameTime(p.desk().ghostFinish(), ride.finishTime));
    engine::GameObject* ghost = p.game().scene().findAny("opponent2");
    ASSERT_NE(ghost, nullptr);
    // The player holds the gas from the start: another ride than Ann's.
    engine::Button* gas = p.button("accelerator");
    ASSERT_NE(gas, nullptr);
    p.game().input().pressButton(gas);
    std::size_t compared = 0;
    for (int f = 0; f < 60 * 80 && p.desk().raceFrame() >= 0; ++f) {
        p.game().frame();
        const std::int64_t at = p.desk().raceFrame() - 1;
        if (at < 0 || static_cast<std::size_t>(at) >= expected.size()) continue;
        if (!p.desk().splits().empty() && p.desk().splits().back().finish) break;
        ASSERT_TRUE(ghost->activeSelf()) << "race frame " << at;
        ASSERT_EQ(ghost->position().x, expected[at].x) << "race frame " << at;
        ASSERT_EQ(ghost->position().y, expected[at].y) << "race frame " << at;
        ++compared;
    }
    EXPECT_GT(compared, 2000u);
    // Ann's run, ridden again by the child, ends over the finish line at its board time.
    engine::GameObject* line = p.game().scene().findWithTag(names::kFinishTag);
    ASSERT_NE(line, nullptr);
    EXPECT_GE(expected.back().x, line->position().x);
    const auto& splits = p.desk().splits();
    ASSERT_EQ(splits.size(), ride.splits.size() + 1);
    for (std::size_t i = 0; i < splits.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(splits[i].againstGhost);
        const float ghostClock = splits[i].finish ? ride.finishTime : ride.splits[i];
        EXPECT_FLOAT_EQ(splits[i].delta, splits[i].clock - ghostClock);
    }
    EXPECT_TRUE(splits.back().finish);

    // A ghost checked once the race is on joins it where its run stands at that race frame.
    p.picker().pick(1, {replay::GhostSource::None, 0});
    OnlineRace::instance->launchSingle(1);
    ASSERT_TRUE(app::runUntilScene(p.game(), "level1", 30));
    ghost = p.game().scene().findAny("opponent2");
    for (int f = 0; f < 400; ++f) p.game().frame();
    EXPECT_FALSE(ghost->activeSelf());
    p.picker().pick(1, {replay::GhostSource::Board, 0});  // checked already: offered at once
    p.game().frame();
    const std::int64_t at = p.desk().raceFrame() - 1;
    ASSERT_TRUE(ghost->activeSelf());
    EXPECT_EQ(ghost->position().x, expected[static_cast<std::size_t>(at)].x) << at;
    EXPECT_EQ(server.stop(), 0);
}

// A download the server does not answer within the limit is given up in words, and its answer
// coming later changes nothing; picked again, it is asked for anew.
TEST(TopTenGhosts, ARunNotSentInTimeIsGivenUpAndItsLateAnswerIgnored) {
    TempDir sdir;
    ServerProcess server(sdir.path());
    ASSERT_NE(server.port(), 0);
    postAsAnn(server.port(), levelOneRide());
    Player p(server.port());
    p.picker().setDownloadLimit(Ms(0));
    p.click("level1b");
    p.click("ghostnextb");
    p.game().frame();
    ASSERT_EQ(p.picker().state(1), GhostPicker::State::Refused);
    EXPECT_NE(p.picker().refusal(1).find("did not send the run"), std::string::npos)
        << p.picker().refusal(1);
    for (auto end = Clock::now() + Ms(1500); Clock::now() < end; std::this_thread::sleep_for(Ms(2)))
        p.game().frame();  // the answer arrives meanwhile
    EXPECT_EQ(p.picker().state(1), GhostPicker::State::Refused);
    p.picker().setDownloadLimit(kAnswer);
    p.click("ghostprevb");
    p.click("ghostnextb");
    p.untilChecked(1);
    EXPECT_EQ(p.picker().state(1), GhostPicker::State::Ready) << p.picker().refusal(1);
    EXPECT_EQ(server.stop(), 0);
}

// The served run altered in the server's database, each way a forger might: the header alone,
// the header and the board together, the inputs, the level, the bytes. Each is refused in words
// on the panel and the race has no ghost.
TEST(TopTenGhosts, AnAlteredRunIsRefusedInWordsAndNeverShown) {
    const replay::Replay& ride = levelOneRide();
    ASSERT_EQ(ride.ending, replay::Ending::Finish);
    const std::int64_t ms = msOf(ride);
    auto with = [&](auto change) {
        replay::Replay r = ride;
        change(r);
        return replay::encode(r);
    };
    struct Case {
        const char* what;
        std::int64_t boardMs;  // the board's time for it
        Bytes served;
        const char* why;  // in the refusal
    };
    const std::vector<Case> cases = {
        {"its time lowered in the replay", ms,
         with([](replay::Replay& r) { r.finishTime -= 0.5f; }), "on the board"},
        {"its time lowered in the replay and on the board", ms - 500,
         with([](replay::Replay& r) { r.finishTime -= 0.5f; }),
         "ridden again here, the run finishes in 39.233 s, not in its recorded 38.733 s"},
        {"its inputs cut", ms,
         with([](replay::Replay& r) { r.events.resize(r.events.size() / 2); }),
         "ridden again here"},
        {"recorded on another version of the level", ms,
         with([](replay::Replay& r) { r.levelDigest[0] ^= 1; }), "has changed"},
        {"another level's run", ms, with([](replay::Replay& r) { r.scene = "level2"; }),
         "not of this level"},
        {"stretched far past its time", ms, with([](replay::Replay& r) { r.frames += 60 * 600; }),
         "far more than a ride"},
        {"random bytes", ms, Bytes(300, 0x5A), "cannot be read"},
    };
    TempDir sdir;
    ServerProcess server(sdir.path());
    ASSERT_NE(server.port(), 0);
    postAsAnn(server.port(), ride);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((sdir.path() / "accounts.db").c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(db, "UPDATE replays SET data = ?1, score = ?2", -1, &st, nullptr),
            SQLITE_OK);
        sqlite3_bind_blob(st, 1, c.served.data(), static_cast<int>(c.served.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, c.boardMs);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        const std::string board = "UPDATE scores SET score = " + std::to_string(c.boardMs);
        ASSERT_EQ(sqlite3_exec(db, board.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);

        Player p(server.port());
        p.click("level1b");
        p.click("ghostnextb");
        p.untilChecked(1);
        ASSERT_EQ(p.picker().state(1), GhostPicker::State::Refused);
        p.game().frame();
        EXPECT_EQ(p.text("ghostt"), "GHOST : #1 REFUSED");
        EXPECT_NE(p.text("ghostwhy").find(c.why), std::string::npos) << p.text("ghostwhy");
        p.ride();
        for (int f = 0; f < 300; ++f) p.game().frame();
        EXPECT_FALSE(p.game().scene().findAny("opponent2")->activeSelf());
        EXPECT_EQ(p.desk().ghostFinish(), 0);
    }
    sqlite3_close(db);
    EXPECT_EQ(server.stop(), 0);
}

// The picker's order round and back, a board place without a server, no ghost at all and the
// settings' switch; the pick is the level's for the session.
TEST(TopTenGhosts, ThePickGoesRoundIsKeptPerLevelAndNoGhostOrTheSwitchShowsNone) {
    Player p(0);
    p.click("level1b");
    std::vector<std::string> lines;
    for (int i = 0; i <= GhostPicker::kPlaces + 2; ++i) {
        lines.push_back(p.text("ghostt"));
        p.click("ghostnextb");
    }
    EXPECT_EQ(lines.front(), "GHOST : MY BEST (NONE YET)");
    EXPECT_EQ(lines[1], "GHOST : #1 REFUSED");
    EXPECT_EQ(lines[10], "GHOST : #10 REFUSED");
    EXPECT_EQ(lines[11], "GHOST : NONE");
    EXPECT_EQ(lines[12], lines.front());  // round again
    p.click("ghostnextb");
    EXPECT_NE(p.text("ghostwhy").find("none is set"), std::string::npos) << p.text("ghostwhy");
    for (int i = 0; i < 3; ++i) p.click("ghostprevb");  // #2, #1, MY BEST, back to NONE
    EXPECT_EQ(p.text("ghostt"), "GHOST : NONE");
    EXPECT_EQ(p.text("ghostwhy"), "");
    // Another level keeps its own pick; the first keeps NONE when it is chosen again.
    p.click("levelsback");
    p.click("level2b");
    EXPECT_EQ(p.text("ghostt"), "GHOST : MY BEST (NONE YET)");
    p.click("levelsback");
    p.click("level1b");
    EXPECT_EQ(p.text("ghostt"), "GHOST : NONE");

    // A best run of level 1, then a race with NONE picked shows no ghost; MY BEST shows it.
    p.ride();
    p.game().input().pressButton(p.button("accelerator"));
    for (int f = 0; f < 60 * 80 && !(p.desk().splits().size() == 4); ++f) p.game().frame();
    ASSERT_TRUE(fs::exists(p.desk().bestFile("level1")));
    for (auto [pick, shown] : {std::pair{replay::GhostPick{replay::GhostSource::None, 0}, false},
                               std::pair{replay::GhostPick{}, true}}) {
        p.picker().pick(1, pick);
        OnlineRace::instance->launchSingle(1);
        ASSERT_TRUE(app::runUntilScene(p.game(), "level1", 30));
        for (int f = 0; f < 300; ++f) p.game().frame();
        EXPECT_EQ(p.game().scene().findAny("opponent2")->activeSelf(), shown);
    }
    // Ghosts off in the settings: the picker says so and cannot be moved.
    GameSettings::find(p.game())->toggleghosts();
    ASSERT_TRUE(app::runUntilScene(p.game(), "level1", 1));
    p.game().scenes().load("levels");
    ASSERT_TRUE(app::runUntilScene(p.game(), "levels", 30));
    p.click("level1b");
    EXPECT_EQ(p.text("ghostt"), "GHOSTS ARE OFF (SETTINGS)");
    EXPECT_FALSE(p.button("ghostnextb")->interactable);
}

}  // namespace
