// Times the game server proves: the real server process rides each posted
// replay again before its board takes the time. A real game's post is kept
// with its replay (and proved again by --verify-board); forged, cut, foreign
// and borrowed replays are refused in words; a flood of posts is bounded.

#include <sqlite3.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/boot.h"
#include "app/replay_run.h"
#include "app/runner.h"
#include "engine/core/game.h"
#include "engine/core/services.h"
#include "online/leaderboard_ids.h"
#include "replay/replay_desk.h"
#include "replay/replay_file.h"
#include "tests/net/enet_once.h"
#include "tests/net/proof_fixture.h"
#include "tests/net/server_fixture.h"

namespace {

using namespace nettest;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Proofs take tens of milliseconds each, far more under a sanitizer: a limit to wait for an
// answer, never a figure the test holds the server to.
constexpr Ms kAnswer(60'000);

// The game's way of posting: the replay in pieces after the time.
void post(Client& c, int board, std::int64_t ms, const Bytes& replay) {
    const auto total = static_cast<std::uint32_t>(replay.size());
    for (std::uint32_t at = 0; at < total; at += net::kMaxRunPiece) {
        const auto n = std::min<std::uint32_t>(net::kMaxRunPiece, total - at);
        c.send(net::PostRun{static_cast<std::uint8_t>(board), ms, total, at,
                            Bytes(replay.begin() + at, replay.begin() + at + n)});
    }
}

TEST(ServerProofs, ARealGamesTimeIsProvedKeptWithItsReplayAndProvedAgainLater) {
    TempDir sdir, gdir;
    std::uint16_t port = 0;
    std::int64_t expected = 0;
    {
        ServerProcess server(sdir.path());
        port = server.port();
        ASSERT_NE(port, 0);
        // Level 1 ridden alone by a headless game that posts its best to this server. At 20
        // times real time the race's 40 s take 2 s, and it runs on 2 s after the finish.
        pid_t game = fork();
        if (game == 0) {
            std::vector<std::string> args = {SCOOTER_PATH,
                                             "--headless",
                                             "--quiet",
                                             "--level",
                                             "1",
                                             "--server",
                                             "127.0.0.1:" + std::to_string(port),
                                             "--data",
                                             gdir.path().string(),
                                             "--script",
                                             referenceScript().string(),
                                             "--pace",
                                             "20",
                                             "--frames",
                                             "5200"};
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(game, &status, 0), game);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        auto best = replay::readFile((gdir.path() / "replays" / "level1-best.rpl").string());
        ASSERT_TRUE(best.replay) << best.error;
        expected = msOf(*best.replay);

        Client viewer(port);
        ASSERT_TRUE(viewer.hello("Viewer"));
        std::optional<net::BoardPage> page;
        for (auto end = Clock::now() + kAnswer; Clock::now() < end;) {
            viewer.send(net::QueryBoard{1});
            page = viewer.waitFor<net::BoardPage>();
            if (page && !page->top.empty()) break;
            std::this_thread::sleep_for(Ms(200));
        }
        ASSERT_TRUE(page && page->top.size() == 1u);
        EXPECT_EQ(page->top[0].score, expected);
        // Its replay is served for the ghost, byte for byte the game's file.
        viewer.send(net::AskRun{1, 0});
        Bytes served;
        while (auto piece = viewer.waitFor<net::RunPiece>()) {
            ASSERT_EQ(piece->offset, served.size()) << piece->reason;
            served.insert(served.end(), piece->piece.begin(), piece->piece.end());
            if (served.size() >= piece->total) break;
        }
        EXPECT_EQ(served, replay::encode(*best.replay));

        // Another player's game downloads it as the board's best run, and it rides again to its
        // time in a game of its own before it would be raced as a ghost.
        TempDir other;
        app::LaunchOptions o;
        o.data = other.path();
        o.server = "127.0.0.1:" + std::to_string(port);
        o.logToStderr = false;
        auto rival = app::startGame(o);
        std::optional<engine::BoardRun> got;
        ASSERT_TRUE(rival->services().downloadRun(std::string(online::kLevelLeaderboards[0]), 0,
                                                  [&](engine::BoardRun r) { got = std::move(r); }));
        for (auto end = Clock::now() + kAnswer; !got && Clock::now() < end;) {
            rival->frame();
            std::this_thread::sleep_for(Ms(2));
        }
        ASSERT_TRUE(got);
        ASSERT_TRUE(got->ok) << got->why;
        EXPECT_EQ(got->score, expected);
        auto downloaded = replay::decode(got->replay);
        ASSERT_TRUE(downloaded.replay) << downloaded.error;
        EXPECT_TRUE(app::verify(*downloaded.replay).matches);
        // A place the board does not hold says so.
        std::optional<engine::BoardRun> none;
        ASSERT_TRUE(
            rival->services().downloadRun(std::string(online::kLevelLeaderboards[0]), 5,
                                          [&](engine::BoardRun r) { none = std::move(r); }));
        for (auto end = Clock::now() + kAnswer; !none && Clock::now() < end;) {
            rival->frame();
            std::this_thread::sleep_for(Ms(2));
        }
        ASSERT_TRUE(none);
        EXPECT_FALSE(none->ok);
        EXPECT_NE(none->why.find("no time there"), std::string::npos) << none->why;
        EXPECT_EQ(server.stop(), 0);
    }

    // Every kept time proved again from its replay, in words and exit code.
    auto [ok, text] = runServerTool({"--data", sdir.path().string(), "--verify-board", "1"});
    EXPECT_EQ(ok, 0) << text;
    EXPECT_NE(text.find("level 1, 1. "), std::string::npos) << text;
    EXPECT_NE(text.find(": proved\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1 time proved, 0 not"), std::string::npos) << text;

    // A replay altered in the database since no longer proves its time.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((sdir.path() / "accounts.db").c_str(), &db), SQLITE_OK);
        replay::Replay altered = levelOneRide();
        altered.finishTime -= 0.5f;
        Bytes bytes = replay::encode(altered);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "UPDATE replays SET data = ?1", -1, &st, nullptr);
        sqlite3_bind_blob(st, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    std::tie(ok, text) = runServerTool({"--data", sdir.path().string(), "--verify-board", "all"});
    EXPECT_EQ(ok, 1) << text;
    EXPECT_NE(text.find("NOT PROVED: "), std::string::npos) << text;
    EXPECT_NE(text.find("0 times proved, 1 not"), std::string::npos) << text;
    std::tie(ok, text) = runServerTool({"--data", sdir.path().string(), "--verify-board", "21"});
    EXPECT_EQ(ok, 2) << text;
}

TEST(ServerProofs, ForgedCutForeignAndBorrowedReplaysAreRefusedInWords) {
    const replay::Replay& ride = levelOneRide();
    ASSERT_EQ(ride.ending, replay::Ending::Finish);
    const std::int64_t ms = msOf(ride);
    auto with = [&](auto change) {
        replay::Replay r = ride;
        change(r);
        return r;
    };
    const replay::Replay faster = with([](replay::Replay& r) { r.finishTime -= 1.0f; });
    const Bytes whole = replay::encode(ride);
    struct Case {
        const char* what;
        int board;
        std::int64_t ms;
        Bytes replay;
        const char* why;  // in the refusal
    };
    const std::vector<Case> cases = {
        {"the time lowered in the post", 1, ms - 1000, whole, "posted"},
        {"the time lowered in the replay too", 1, msOf(faster), replay::encode(faster),
         "ridden again, the replay finishes in"},
        {"the inputs changed", 1, ms,
         replay::encode(with([](replay::Replay& r) { r.events.resize(r.events.size() / 2); })),
         "ridden again"},
        {"another level's replay", 2, ms, whole, "not of the level posted"},
        {"a level changed since", 1, ms,
         replay::encode(with([](replay::Replay& r) { r.levelDigest[0] ^= 1; })), "has changed"},
        {"another game version", 1, ms,
         replay::encode(with([](replay::Replay& r) { r.gameVersion = "0.0.1"; })),
         "game version 0.0.1"},
        {"a replay without a finish", 1, ms,
         replay::encode(with([](replay::Replay& r) { r.ending = replay::Ending::Quit; })),
         "does not finish"},
        {"a truncated replay", 1, ms, Bytes(whole.begin(), whole.begin() + whole.size() / 2),
         "cannot be read"},
        {"random bytes", 1, ms, Bytes(300, 0x5A), "cannot be read"},
    };
    TempDir dir;
    ServerProcess server(dir.path());
    Client ann(server.port());
    ASSERT_TRUE(ann.hello("Ann"));
    for (const Case& c : cases) {
        post(ann, c.board, c.ms, c.replay);
        auto answer = ann.waitFor<net::ScoreTaken>(kAnswer);
        ASSERT_TRUE(answer) << c.what;
        EXPECT_FALSE(answer->ok) << c.what;
        EXPECT_NE(answer->reason.find(c.why), std::string::npos)
            << c.what << ": " << answer->reason;
    }
    // A time without its replay is not taken either.
    ann.send(net::PostScore{1, ms});
    auto bare = ann.waitFor<net::ScoreTaken>(kAnswer);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->ok);
    EXPECT_NE(bare->reason.find("replay"), std::string::npos) << bare->reason;

    // The genuine ride is taken; posted twice at once, the second waits for the first's proof.
    post(ann, 1, ms, whole);
    post(ann, 1, ms, whole);
    auto first = ann.waitFor<net::ScoreTaken>(kAnswer);
    auto second = ann.waitFor<net::ScoreTaken>(kAnswer);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->ok + second->ok, 1);
    const auto& refused = first->ok ? *second : *first;
    EXPECT_NE(refused.reason.find("still being proved"), std::string::npos) << refused.reason;

    // Another account posting Ann's run, under its own name, is refused.
    Client bob(server.port());
    ASSERT_TRUE(bob.hello("Bob"));
    post(bob, 1, ms, replay::encode(with([](replay::Replay& r) { r.player = "Bob"; })));
    auto copied = bob.waitFor<net::ScoreTaken>(kAnswer);
    ASSERT_TRUE(copied);
    EXPECT_FALSE(copied->ok);
    EXPECT_NE(copied->reason.find("another player's run"), std::string::npos) << copied->reason;

    bob.send(net::QueryBoard{1});
    auto page = bob.waitFor<net::BoardPage>();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->top.size(), 1u);
    EXPECT_EQ(page->top[0], (net::BoardEntry{1, "Ann", ms}));
    EXPECT_FALSE(server.stop() != 0);
}

TEST(ServerProofs, AFloodOfPostsIsRefusedPastTheQueueAndEveryPostIsAnswered) {
    const Bytes whole = replay::encode(levelOneRide());
    const std::int64_t ms = msOf(levelOneRide());
    TempDir dir;
    ServerProcess server(dir.path(), {"--proof-queue", "2"});
    constexpr int kPosters = 12;
    std::vector<std::unique_ptr<Client>> posters;
    for (int i = 0; i < kPosters; ++i) {
        posters.push_back(std::make_unique<Client>(server.port()));
        ASSERT_TRUE(posters.back()->hello("Poster" + std::to_string(i)));
    }
    for (auto& p : posters) post(*p, 1, ms, whole);
    // Every poster's connection is serviced while the answers come: one left unserviced longer
    // than the server's peer timeout would be taken for gone, its answer with it.
    std::vector<std::optional<net::ScoreTaken>> answers(kPosters);
    auto missing = [&] {
        return std::any_of(answers.begin(), answers.end(), [](const auto& a) { return !a; });
    };
    for (auto end = Clock::now() + kAnswer; missing() && Clock::now() < end;)
        for (int i = 0; i < kPosters; ++i)
            if (!answers[i]) answers[i] = posters[i]->waitFor<net::ScoreTaken>(Ms(2));
    int taken = 0, busy = 0, copies = 0;
    for (const auto& answer : answers) {
        ASSERT_TRUE(answer);
        if (answer->ok)
            ++taken;
        else if (answer->reason.find("many times at once") != std::string::npos)
            ++busy;
        else if (answer->reason.find("another player's run") != std::string::npos)
            ++copies;
        else
            ADD_FAILURE() << answer->reason;
    }
    // Nobody's post was kept waiting beyond the two places; the first ride is the one kept (the
    // others are its copies).
    EXPECT_EQ(taken + busy + copies, kPosters);
    EXPECT_GE(busy, 1);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(server.stop(), 0);
}

}  // namespace
