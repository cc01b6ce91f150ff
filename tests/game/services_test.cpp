// Sign-in, achievements, the level leaderboards and their screen through the
// online play component, in the real game on the local platform.

#include "race_fixture.h"

#include <algorithm>

#include "engine/services/local_services.h"
#include "engine/services/score_store.h"
#include "online/leaderboard_ids.h"
#include "online/online_race.h"

using engine::services::LeaderboardScreen;
using engine::services::LocalServices;
using testing_support::RaceTest;

namespace {

// Runs the game with a log and a score database, asks things of OnlineRace::instance, then steps
// frames, because a sign-in is answered on a later frame than the one that asks. Results are
// checked from several sides: the component's username, the lines in the game's log, what the
// local service shows on screen, and the scores read back from the database file. The helpers give
// access to the local service, search the log, read a board and change accounts. Tests that need a
// signed-in player start with launch(), after which the first profile's name is already set.
class Services : public RaceTest {
  protected:
    LocalServices& local() {
        auto* s = dynamic_cast<LocalServices*>(&game().services());
        EXPECT_NE(s, nullptr);
        return *s;
    }
    // Matches whole lines only, so a message with anything before or after the text isn't counted;
    // logHas() finds a part of a line.
    size_t count(const std::string& line) const {
        const auto& all = game_->log().recent();
        return static_cast<size_t>(std::count(all.begin(), all.end(), line));
    }
    bool logHas(const std::string& part) const {
        const auto& all = game_->log().recent();
        return std::any_of(all.begin(), all.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    // The player's entries on the level's leaderboard, read from the file.
    std::vector<std::pair<std::string, std::int64_t>> board(int level) {
        // Pending work must be finished before a second store opens the same file, or a score just
        // posted could be missing from it.
        local().waitIdle();
        engine::services::ScoreStore store;
        EXPECT_TRUE(store.open(local().database())) << store.error();
        // Levels count from 1 and the table from 0: level 3 reads entry 2. Callers keep to 1 to
        // 20, since level 0 would wrap to a huge index.
        auto top =
            store.top(std::string(online::kLevelLeaderboards[static_cast<size_t>(level - 1)]), 10);
        std::vector<std::pair<std::string, std::int64_t>> out;
        for (const auto& e : top.value_or(std::vector<engine::services::Entry>{}))
            out.emplace_back(e.name, e.score);
        return out;
    }
    // Signs in to another profile through the platform's chooser, by typing its name.
    void switchTo(const std::string& name) {
        OnlineRace::instance->switchAccount();
        frames(1);
        // A failed ASSERT leaves only this helper and the calling test runs on, so callers check
        // the new username themselves.
        ASSERT_NE(local().profilePicker(), nullptr);
        game().input().textInput(name);
        game().input().controlDown("Enter");
        frames(2);
    }
    using Lines = std::vector<std::pair<std::string, std::int64_t>>;
};

TEST_F(Services, StartSignsInToTheDesktopUserOnALaterFrame) {
    // Started by hand instead of with launch(), which returns only once the name is set and would
    // hide the frame in between.
    app::LaunchOptions o;
    o.data = data_.path();
    o.logToStderr = false;
    game_ = app::startGame(o);  // the first frame has run: set-up and sign-in asked for
    ASSERT_NE(OnlineRace::instance, nullptr);
    EXPECT_EQ(OnlineRace::instance->username, "");
    EXPECT_EQ(count("Login success"), 0u);
    game_->frame();
    EXPECT_EQ(OnlineRace::instance->username, LocalServices::loginName());
    EXPECT_EQ(count("Login success"), 1u);
    // Asked again while signed in: nothing at all happens.
    size_t lines = game_->log().recent().size();
    OnlineRace::instance->signIn();
    frames(3);
    // Comparing the log's length catches a new line of any wording, a failure as well as a second
    // success.
    EXPECT_EQ(game_->log().recent().size(), lines);
}

TEST_F(Services, AFailedSignInKeepsTheEarlierName) {
    launch(1);
    const std::string first = OnlineRace::instance->username;
    ASSERT_EQ(first, LocalServices::loginName());
    // Refused only after launch, so that the first sign-in succeeds and there is a name to keep.
    local().setRefuseSignIn(true);
    OnlineRace::instance->switchAccount();
    frames(2);
    EXPECT_EQ(count("Login failed"), 1u);
    EXPECT_EQ(OnlineRace::instance->username, first);
    // The name and the signed-in state part ways here: the failed switch ends the session, yet
    // username still holds the earlier player.
    EXPECT_FALSE(game().services().isSignedIn());
    EXPECT_EQ(game().scenes().activeName(), "level1");  // the game goes on
}

TEST_F(Services, LogoutKeepsTheNameUntilAnotherAccountSignsIn) {
    launch(1);
    const std::string first = OnlineRace::instance->username;
    OnlineRace::instance->signOut();
    frames(2);
    EXPECT_FALSE(game().services().isSignedIn());
    EXPECT_EQ(OnlineRace::instance->username, first);
    switchTo("Ann");
    EXPECT_EQ(OnlineRace::instance->username, "Ann");
    // One success from launch and one from Ann; signing out adds none.
    EXPECT_EQ(count("Login success"), 2u);
    // The game asked for pop-ups at the top of the screen, below the race's
    // clock row (which ends 110 pixels down), naming the achievement.
    OnlineRace::instance->unlockAchievement("firstfinish");
    frames(1);
    ASSERT_NE(local().popup(), nullptr);
    EXPECT_EQ(local().popup()->text(), "Achievement unlocked: First Finish");
    EXPECT_GE(local().popup()->box().y, 110);
    EXPECT_LT(local().popup()->box().y, 200);
}

TEST_F(Services, LevelTimesGoToTheirLeaderboardKeepingTheBest) {
    launch(1);
    const std::string me = OnlineRace::instance->username;
    // The best time comes in the middle, so keeping the first (20500) or the last (25000) would
    // fail as surely as keeping the largest.
    for (std::int64_t ms : {20500, 19000, 25000}) OnlineRace::instance->postLevelTime(ms, 3);
    OnlineRace::instance->postLevelTime(12345, 20);
    frames(1);
    EXPECT_EQ(board(3), (Lines{{me, 19000}}));
    EXPECT_EQ(board(20), (Lines{{me, 12345}}));
    EXPECT_TRUE(board(1).empty());
    // Another player's slower time ranks below.
    switchTo("Ann");
    OnlineRace::instance->postLevelTime(19500, 3);
    frames(1);
    // Lower times rank first, and each player has one row: 19000 stands above 19500.
    EXPECT_EQ(board(3), (Lines{{me, 19000}, {"Ann", 19500}}));
}

TEST_F(Services, LevelsOutsideOneToTwentyPostNothing) {
    launch(1);
    // 0 and 21 lie just outside the range at either end.
    for (int level : {0, 21, -1}) OnlineRace::instance->postLevelTime(5000, level);
    frames(2);
    // Every board is read, so a time that slipped onto a neighbouring level would be found too.
    for (int level = 1; level <= 20; ++level) EXPECT_TRUE(board(level).empty()) << level;
    EXPECT_FALSE(logHas("services: score"));
}

TEST_F(Services, ANameWithQuotesAndSqlIsStoredAsData) {
    launch(1);
    const std::string name = "'); DROP TABLE scores;--";  // 24 characters: the longest name
    switchTo(name);
    ASSERT_EQ(OnlineRace::instance->username, name);
    OnlineRace::instance->postLevelTime(30000, 1);
    OnlineRace::instance->unlockAchievement("it's \"done\"");
    frames(1);
    // Had the name run as SQL, the table would be gone and this row with it.
    EXPECT_EQ(board(1), (Lines{{name, 30000}}));
    engine::services::ScoreStore store;
    ASSERT_TRUE(store.open(local().database()));
    auto names = store.profiles();
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string>{name, LocalServices::loginName()}));
    // The report of 0 is made for the earlier value it returns: 100 shows that the unlock was
    // stored under exactly this id and name, quotes included.
    EXPECT_EQ(store.reportProgress("it's \"done\"", name, 0)->before, 100.0);
}

TEST_F(Services, TheLeaderboardScreenSuspendsTheRaceUntilClosed) {
    launch(1);
    untilGo();
    // Held down for the whole test, so the scooter has a reason to move again each time the screen
    // closes.
    press("accelerator");
    frames(30);
    struct Closer {
        const char* what;
        std::function<void(engine::Input&)> close;
    } closers[] = {
        {"Escape", [](engine::Input& in) { in.controlDown("Escape"); }},
        {"pad B", [](engine::Input& in) { in.controlDown("pad:B"); }},
        {"mouse on X",
         [](engine::Input& in) {
             // A point 20 in from the button's corner on both axes; pressing and releasing there
             // makes a click.
             engine::Vec2 x{LeaderboardScreen::kClose.x + 20, LeaderboardScreen::kClose.y + 20};
             in.pointerDown(0, x);
             in.pointerUp(0, x);
         }},
    };
    for (const auto& c : closers) {
        SCOPED_TRACE(c.what);
        OnlineRace::instance->showLeaderboards();
        EXPECT_EQ(game().log().recent().back(), "leader");
        // Taken before any frame runs after the request, so even a single step of movement behind
        // the screen would show in the exact comparisons below.
        const engine::Vec3 at = player()->object().position();
        const float clock = player()->raceClock;
        frames(20);
        ASSERT_NE(local().leaderboardScreen(), nullptr);
        EXPECT_EQ(local().leaderboardScreen()->boards().size(), 20u);
        EXPECT_EQ(player()->object().position(), at);  // nothing moves behind the screen
        EXPECT_EQ(player()->raceClock, clock);
        c.close(game().input());
        frames(20);
        // The screen must be gone before the next pass opens it again for another way of closing.
        EXPECT_EQ(local().leaderboardScreen(), nullptr);
        EXPECT_NE(player()->object().position(), at);  // the race goes on
    }
}

TEST_F(Services, AnUnusableDatabaseLeavesTheGameRunning) {
    // A directory under the database's name can't be opened as a file. It has to exist before
    // launch, when the service first tries.
    std::filesystem::create_directory(data_.path() / "services.db");
    launch(1);
    EXPECT_EQ(count("Login failed"), 1u);
    EXPECT_EQ(OnlineRace::instance->username, "");
    EXPECT_TRUE(logHas("services: cannot open"));
    OnlineRace::instance->postLevelTime(20500, 1);
    OnlineRace::instance->showLeaderboards();
    frames(2);
    EXPECT_TRUE(logHas("not posted"));
    ASSERT_NE(local().leaderboardScreen(), nullptr);
    // The screen opens even without a database and carries the reason as text instead of boards.
    EXPECT_FALSE(local().leaderboardScreen()->failure().empty());
    game().input().controlDown("Escape");
    frames(1);
    EXPECT_EQ(local().leaderboardScreen(), nullptr);
    untilGo();  // the race starts all the same
}

}  // namespace
