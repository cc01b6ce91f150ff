// The local game-services platform inside a real headless game: handlers on
// later frames, failures reported through handlers and the log, profiles,
// scores and the leaderboard screen.

#include "engine/services/local_services.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/game.h"
#include "engine/sound/sound.h"
#include "temp_dir.h"

using engine::services::LeaderboardScreen;
using engine::services::LocalOptions;
using engine::services::LocalServices;
using engine::services::ScoreStore;

namespace {

// What a completion handler was told, if it has run.
struct Outcome {
    std::optional<bool> success;
    // The handler keeps a pointer to this Outcome, so the object must stay in place and outlive
    // the call. An empty success means the handler has not run, which the tests keep apart from
    // false.
    engine::Completion handler() {
        return [this](bool ok) { success = ok; };
    }
};

// Each test builds its game with make(), usually calls ready(), and then drives everything by
// calling frame() itself. Calling make() again imitates a restart, since the new game uses the
// same folder and database.
class LocalTest : public ::testing::Test {
  protected:
    // A game with the local platform on a file in its data folder.
    void make(bool waitForStorage = true) {
        engine::GameOptions o;
        o.dataFolder = dir_.path();
        o.headless = true;
        o.logToStderr = false;
        game_.reset();  // one game at a time holds the data folder
        game_ = std::make_unique<engine::Game>(o, nullptr);
        LocalOptions local;
        local.database = dir_.path() / "services.db";
        local.displayName = "Tester";
        local.leaderboards = {
            {"board-one", "Level 1"}, {"board-two", "Level 2"}, {"board-three", "Level 3"}};
        // With waiting on, one frame after a request is enough for its result to arrive, and
        // signIn() below counts on that.
        local.waitForStorage = waitForStorage;
        auto s = std::make_unique<LocalServices>(*game_, std::move(local));
        // The plain pointer is taken before ownership moves to the game. It is valid only as long
        // as that game, and make() replaces both together.
        services_ = s.get();
        game_->setServices(std::move(s));
    }
    // Sign-in fails if either initialise or activate has been left out, as the failure table below
    // shows.
    void ready() {
        services_->initialise({});
        services_->setDebugLogging(true);
        services_->activate();
    }
    // Runs exactly one frame. False can mean a refusal, but also that the handler has not run yet,
    // for instance because the profile picker is open.
    bool signIn() {
        Outcome o;
        services_->signIn(o.handler());
        game_->frame();
        return o.success.value_or(false);
    }
    bool logHas(const std::string& part) const {
        for (const auto& l : game_->log().recent())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // Reads the scores from the database file through a second store, not through the service
    // under test. waitIdle comes first so that queued writes have been made. A failed query is
    // recorded as a test failure, so it cannot pass for an empty board.
    std::vector<std::pair<std::string, std::int64_t>> board(const std::string& id) {
        services_->waitIdle();
        ScoreStore store;
        EXPECT_TRUE(store.open(dir_.path() / "services.db"));
        std::vector<std::pair<std::string, std::int64_t>> out;
        auto top = store.top(id, 10);
        EXPECT_TRUE(top) << store.error();
        for (const auto& e : top.value_or(std::vector<engine::services::Entry>{}))
            out.emplace_back(e.name, e.score);
        return out;
    }

    // Members are destroyed in reverse order, so the game closes before its data folder is
    // deleted. Keep the folder declared first.
    servicestest::TempDir dir_;
    std::unique_ptr<engine::Game> game_;
    LocalServices* services_ = nullptr;
};

TEST_F(LocalTest, SignInCompletesInALaterFrameNeverInsideTheCall) {
    // The rule has to hold in both storage modes, so the whole sequence runs once with each.
    for (bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "waiting for storage" : "storage when ready");
        make(wait);
        ready();
        Outcome o;
        services_->signIn(o.handler());
        EXPECT_FALSE(o.success);
        services_->waitIdle();  // the work is done, but the handler waits for the frame
        EXPECT_FALSE(o.success);
        game_->frame();
        EXPECT_EQ(o.success, true);
        EXPECT_TRUE(services_->isSignedIn());
        EXPECT_EQ(services_->displayName(), "Tester");
        // Signed in already: success, again on a later frame.
        Outcome again;
        services_->signIn(again.handler());
        EXPECT_FALSE(again.success);
        game_->frame();
        EXPECT_EQ(again.success, true);
    }
}

TEST_F(LocalTest, SignInFailuresReachTheHandlerAndTheLog) {
    // Each row breaks one condition and names a piece of the log line it must leave.
    struct Case {
        const char* what;
        bool initialise, activate, refuse, brokenFile;
        const char* logged;
    } cases[] = {
        {"not initialised", false, true, false, false, "not initialised"},
        {"not activated", true, false, false, false, "not activated"},
        {"refused", true, true, true, false, "sign-in refused"},
        {"database unusable", true, true, false, true, "cannot open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one folder, so the database of the row before is removed first. A folder
        // created in its place cannot be opened as a database.
        std::filesystem::remove_all(dir_.path() / "services.db");
        if (c.brokenFile) std::filesystem::create_directory(dir_.path() / "services.db");
        make();
        if (c.initialise) services_->initialise({});
        if (c.activate) services_->activate();
        services_->setRefuseSignIn(c.refuse);
        Outcome o;
        services_->signIn(o.handler());
        EXPECT_FALSE(o.success);
        // Allows up to three frames and stops once the handler has run. The check after the loop
        // demands false, so a handler that was never called fails the test too.
        for (int i = 0; i < 3 && !o.success; ++i) game_->frame();
        EXPECT_EQ(o.success, false);
        EXPECT_FALSE(services_->isSignedIn());
        EXPECT_EQ(services_->displayName(), "");
        EXPECT_TRUE(logHas(c.logged));
        if (c.brokenFile) {
            // The game goes on, and the other operations fail the same way.
            Outcome score;
            services_->reportScore(1000, "board-one", score.handler());
            services_->showLeaderboards();
            game_->frame();
            EXPECT_EQ(score.success, false);
            // The screen opens even without a usable database and carries the reason for the
            // failure.
            ASSERT_NE(services_->leaderboardScreen(), nullptr);
            EXPECT_FALSE(services_->leaderboardScreen()->failure().empty());
        }
    }
}

TEST_F(LocalTest, AfterSignOutThePlayerPicksOrCreatesAProfileAndItIsRemembered) {
    make();
    ready();
    ASSERT_TRUE(signIn());
    // An explicit sign-out makes the next sign-in ask which profile to use, where it would
    // otherwise take one by itself.
    services_->signOut();
    EXPECT_FALSE(services_->isSignedIn());
    EXPECT_EQ(services_->displayName(), "");
    Outcome o;
    services_->signIn(o.handler());
    game_->frame();
    ASSERT_NE(services_->profilePicker(), nullptr);
    EXPECT_EQ(services_->profilePicker()->profiles(), (std::vector<std::string>{"Tester"}));
    EXPECT_TRUE(game_->suspended());
    // Ann is not in the list of profiles, so typing the name and pressing Enter creates that
    // profile.
    game_->input().textInput("Ann");
    game_->input().controlDown("Enter");
    game_->frame();  // the choice is stored
    game_->frame();  // ...and reported
    EXPECT_EQ(services_->profilePicker(), nullptr);
    EXPECT_EQ(o.success, true);
    EXPECT_EQ(services_->displayName(), "Ann");

    // The next run signs in to the profile used last, without asking.
    make();
    ready();
    // signIn() gives one frame and no input, so success here means that no picker was waiting for
    // an answer.
    ASSERT_TRUE(signIn());
    EXPECT_EQ(services_->displayName(), "Ann");
}

TEST_F(LocalTest, CancellingThePickerFailsTheSignIn) {
    make();
    ready();
    // Signing out without having signed in is enough to bring up the picker.
    services_->signOut();
    Outcome o;
    services_->signIn(o.handler());
    game_->frame();
    ASSERT_NE(services_->profilePicker(), nullptr);
    game_->input().controlDown("pad:B");
    game_->frame();
    EXPECT_EQ(services_->profilePicker(), nullptr);
    // The game is released as soon as the picker closes, one frame before the handler hears of the
    // failure.
    EXPECT_FALSE(game_->suspended());
    EXPECT_FALSE(o.success);  // on the next frame, as every handler
    game_->frame();
    EXPECT_EQ(o.success, false);
}

TEST_F(LocalTest, ScoresNeedAKnownBoardAndASignedInPlayerAndKeepTheBest) {
    make();
    ready();
    Outcome signedOut, unknown;
    // Posted while nobody is signed in. Its handler runs in the frame that signIn() calls, so the
    // result can be checked straight after.
    services_->reportScore(20500, "board-one", signedOut.handler());
    ASSERT_TRUE(signIn());
    EXPECT_EQ(signedOut.success, false);
    services_->reportScore(20500, "no-such-board", unknown.handler());
    // The vector has its full size from the start because the handlers point at its elements.
    // Growing it later could move them and leave those pointers dangling.
    std::vector<Outcome> posts(3);
    services_->reportScore(20500, "board-two", posts[0].handler());
    services_->reportScore(19000, "board-two", posts[1].handler());
    services_->reportScore(25000, "board-two", posts[2].handler());
    game_->frame();
    EXPECT_EQ(unknown.success, false);
    for (auto& p : posts) EXPECT_EQ(p.success, true);
    using Lines = std::vector<std::pair<std::string, std::int64_t>>;
    // Lower is better: of 20500, 19000 and 25000 the board keeps 19000. The 25000 post still
    // reported success, so success means the post was handled, not that it was a new best.
    EXPECT_EQ(board("board-two"), (Lines{{"Tester", 19000}}));
    // The score posted before signing in was dropped, not held back until somebody signed in.
    EXPECT_TRUE(board("board-one").empty());
    EXPECT_TRUE(logHas("no leaderboard no-such-board"));
}

TEST_F(LocalTest, LeaderboardScreenSuspendsTheGameUntilClosed) {
    // Every way of closing the screen is tried on the same running game, so each one must also
    // leave it fit to open the screen again.
    struct Closer {
        const char* what;
        std::function<void(engine::Input&)> close;
    } closers[] = {
        {"Escape", [](engine::Input& in) { in.controlDown("Escape"); }},
        {"Backspace", [](engine::Input& in) { in.controlDown("Backspace"); }},
        {"pad B", [](engine::Input& in) { in.controlDown("pad:B"); }},
        {"pad Back", [](engine::Input& in) { in.controlDown("pad:Back"); }},
        {"mouse on X",
         [](engine::Input& in) {
             // Pointer 0 presses 10 units in from the corner of the close box and pointer 1 below
             // presses 30 units in, so two different points of the box are tried.
             engine::Vec2 x{LeaderboardScreen::kClose.x + 10, LeaderboardScreen::kClose.y + 10};
             in.pointerDown(0, x);
             in.pointerUp(0, x);
         }},
        {"finger on X",
         [](engine::Input& in) {
             engine::Vec2 x{LeaderboardScreen::kClose.x + 30, LeaderboardScreen::kClose.y + 30};
             in.pointerDown(1, x);
             in.pointerUp(1, x);
         }},
    };
    make();
    ready();
    ASSERT_TRUE(signIn());
    // The empty handler shows that a caller may ignore the result. This post is also why the
    // screen opens on page 2, the index of board-three in the options.
    services_->reportScore(42000, "board-three", {});
    game_->frame();
    for (const auto& c : closers) {
        SCOPED_TRACE(c.what);
        services_->showLeaderboards();
        EXPECT_TRUE(game_->suspended());
        // Taken after the screen opens, so both frame checks below count from the same point.
        auto frames = game_->time().frameCount;
        game_->frame();
        EXPECT_EQ(game_->time().frameCount, frames);  // no game frame behind the screen
        const LeaderboardScreen* screen = services_->leaderboardScreen();
        ASSERT_NE(screen, nullptr);
        ASSERT_FALSE(screen->loading());
        ASSERT_EQ(screen->boards().size(), 3u);
        EXPECT_EQ(screen->page(), 2);  // opens on the board last posted to
        EXPECT_EQ(screen->boards()[2].title, "Level 3");
        ASSERT_EQ(screen->boards()[2].top.size(), 1u);
        EXPECT_EQ(screen->boards()[2].top[0].name, "Tester");
        EXPECT_EQ(screen->boards()[2].mine->score, 42000);
        // Boards without scores are still listed, with an empty top list.
        EXPECT_TRUE(screen->boards()[0].top.empty());
        c.close(game_->input());
        game_->frame();  // closed as the frame starts: the game runs this frame
        EXPECT_EQ(services_->leaderboardScreen(), nullptr);
        EXPECT_FALSE(game_->suspended());
        // frame() was called twice since the count was taken, but only the call that closed the
        // screen ran a game frame.
        EXPECT_EQ(game_->time().frameCount, frames + 1);
    }
}

TEST_F(LocalTest, AnUnlockedAchievementPopsUpOnceWhereTheGravitySays) {
    make();
    ready();
    ASSERT_TRUE(signIn());
    EXPECT_EQ(services_->popup(), nullptr);  // signing in is no news
    // Sized once, as the handlers hold pointers to the elements.
    std::vector<Outcome> reports(4);
    services_->reportAchievement("first-finish", 100, reports[0].handler());
    game_->frame();
    ASSERT_NE(services_->popup(), nullptr);
    EXPECT_EQ(services_->popup()->text(), "Achievement unlocked: first-finish");
    EXPECT_GT(services_->popup()->box().y, 360);   // the platform's own place: the bottom
    for (int i = 0; i < 160; ++i) game_->frame();  // 2.7 s: it has gone
    EXPECT_EQ(services_->popup(), nullptr);
    // The popup has been taken out of the overlay list, not just hidden.
    EXPECT_TRUE(game_->overlays().empty());

    services_->setPopupGravity(engine::gravity::kTop);
    // Half progress is stored without a popup. Only the report that reaches 100 unlocks the
    // achievement and announces it.
    services_->reportAchievement("all-levels", 50, reports[1].handler());
    game_->frame();
    EXPECT_EQ(services_->popup(), nullptr);
    services_->reportAchievement("all-levels", 100, reports[2].handler());
    game_->frame();
    ASSERT_NE(services_->popup(), nullptr);
    EXPECT_EQ(services_->popup()->box().y, 20);
    for (int i = 0; i < 160; ++i) game_->frame();
    // Waiting out the earlier popup first means that one seen after this repeated report could
    // only be a new one.
    services_->reportAchievement("all-levels", 100, reports[3].handler());
    game_->frame();
    EXPECT_EQ(services_->popup(), nullptr);  // unlocked already
    for (auto& r : reports) EXPECT_EQ(r.success, true);
}

}  // namespace

TEST_F(LocalTest, CustomLevelRecordsArriveOnALaterFrameForTheSignedInProfile) {
    make();
    ready();
    engine::LevelKey level{};
    level[31] = 7;
    // The outer optional tells whether the handler has run, the inner one whether it was given a
    // record. An answer of no record is therefore different from no answer yet.
    std::optional<std::optional<engine::LevelRecord>> heard;
    auto listen = [&](std::optional<engine::LevelRecord> r) { heard = std::move(r); };

    // Nobody signed in: nothing is kept, and the handler says so between frames.
    ASSERT_TRUE(services_->keepLevelRun(level, 30000, {1}, listen));
    // The call itself returned true although nobody is signed in. The refusal arrives only through
    // the handler, as an empty record.
    EXPECT_FALSE(heard);
    game_->frame();
    ASSERT_TRUE(heard);
    EXPECT_FALSE(*heard);

    ASSERT_TRUE(signIn());
    // Cleared before each request, or the answer to the one before would pass for the new one.
    heard.reset();
    ASSERT_TRUE(services_->keepLevelRun(level, 30000, {1, 2}, listen));
    EXPECT_FALSE(heard);  // never inside the call
    game_->frame();
    ASSERT_TRUE(heard && *heard);
    EXPECT_EQ((*heard)->bestMs, 30000);
    // The earlier run had the same time but was not kept, so this one is the profile's first and
    // counts as improved.
    EXPECT_TRUE((*heard)->improved);

    std::optional<bool> authorKept;
    ASSERT_TRUE(services_->setLevelAuthorTime(level, 28000, [&](bool ok) { authorKept = ok; }));
    heard.reset();
    // Asked for in the same frame as the author time was set. The record must already contain
    // 28000, so the requests take effect in the order they were made.
    ASSERT_TRUE(services_->levelRecord(level, listen));
    game_->frame();
    EXPECT_EQ(authorKept, true);
    ASSERT_TRUE(heard && *heard);
    EXPECT_EQ((*heard)->bestMs, 30000);
    EXPECT_EQ((*heard)->authorMs, 28000);
    // The replay bytes are those of the run made while signed in, not the single byte sent before.
    EXPECT_EQ((*heard)->replay, (std::vector<std::uint8_t>{1, 2}));
    // None of it is a board of the game's own.
    EXPECT_TRUE(board("board-one").empty());
}
