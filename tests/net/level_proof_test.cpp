// Players' levels proved by the real server process: a level file ridden to its finish by a
// headless game, published by that game with its replay and taken only once the server has
// ridden the replay on the file itself; browsed, downloaded byte for byte and timed by another
// player; forged publishes and times refused in words; --verify-board riding every kept time
// of a player's level again.

#include <sqlite3.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/boot.h"
#include "app/runner.h"
#include "engine/core/game.h"
#include "engine/core/services.h"
#include "replay/replay_desk.h"
#include "replay/replay_file.h"
#include "server/sha256.h"
#include "tests/net/enet_once.h"
#include "tests/net/proof_fixture.h"
#include "tests/net/server_fixture.h"

namespace {

using namespace nettest;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A limit to wait for an answer (proofs run far slower under a sanitizer), never a figure.
constexpr Ms kAnswer(60'000);

// A short meadow level with a hill and coins: the accelerator alone takes it to the finish.
const std::string kLevel = R"({"format": 1, "title": "Hill Hop", "theme": "meadow",
  "finish": 130,
  "road": [[0, 0], [40, 0], [60, 1.5], [80, 0], [150, 0]],
  "coins": [{"run": 20, "count": 4}]})";
// The same level with one road point moved 20 cm up.
const std::string kMoved = R"({"format": 1, "title": "Hill Hop", "theme": "meadow",
  "finish": 130,
  "road": [[0, 0], [40, 0], [60, 1.7], [80, 0], [150, 0]],
  "coins": [{"run": 20, "count": 4}]})";
// Another level altogether.
const std::string kOther =
    R"({"format": 1, "theme": "meadow", "finish": 80, "road": [[0, 0], [100, 0]]})";

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A headless game that plays a level file from its own data folder, optionally signed in to
// a game server.
struct Player {
    TempDir data;
    std::unique_ptr<engine::Game> game;

    Player(const std::string& level, const std::string& server = "") {
        std::ofstream(data.path() / "mine.json") << level;
        app::LaunchOptions o;
        o.data = data.path();
        o.levelFile = (data.path() / "mine.json").string();
        o.server = server;
        o.logToStderr = false;
        game = app::startGame(o);
    }
    // Rides with the accelerator held from the given frame; the replay the game wrote.
    std::optional<replay::Replay> ride(std::int64_t gasFrame) {
        app::RunOptions run;
        run.script = app::readScript("{\"frame\":" + std::to_string(gasFrame) +
                                     ",\"press\":\"accelerator\"}\n");
        run.frames = 60 * 40;
        app::run(*game, run);
        auto read = replay::readFile(game->platform<replay::Desk>()->lastWritten().string());
        if (!read.replay || read.replay->ending != replay::Ending::Finish) {
            ADD_FAILURE() << "the ride did not finish: " << read.error;
            return std::nullopt;
        }
        return read.replay;
    }
    // Runs frames until done() holds (the server's answer came) or the limit passes.
    bool until(const std::function<bool()>& done) {
        for (auto end = Clock::now() + kAnswer; !done(); std::this_thread::sleep_for(Ms(2))) {
            if (Clock::now() > end) return false;
            game->frame();
        }
        return true;
    }
};

// The real rides every test works from, each ridden once by a game of its own.
struct Rides {
    replay::Replay author;  // of kLevel, the accelerator at once
    replay::Replay late;    // of kLevel, the accelerator two seconds late
    replay::Replay other;   // of kOther
};
const Rides& rides() {
    static const Rides r = [] {
        Rides out;
        auto one = [](const std::string& level, std::int64_t gas) {
            Player p(level);
            auto r = p.ride(gas);
            return r ? *r : replay::Replay{};
        };
        out.author = one(kLevel, 180);
        out.late = one(kLevel, 300);
        out.other = one(kOther, 180);
        return out;
    }();
    return r;
}

// Sends a publish or a level time whole, as the game does: its announcement, then chunks.
void sendUpload(Client& c, const net::Message& announce, Bytes bytes) {
    c.send(announce);
    for (size_t at = 0; at < bytes.size(); at += net::kMaxChunk)
        c.send(net::UploadChunk{Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                          bytes.size(), at + net::kMaxChunk)))});
}

std::optional<net::LevelTaken> publish(Client& c, const std::string& file, std::int64_t ms,
                                       const Bytes& replay) {
    Bytes all = bytesOf(file);
    all.insert(all.end(), replay.begin(), replay.end());
    sendUpload(c,
               net::PublishLevel{"Forged", ms, static_cast<std::uint32_t>(file.size()),
                                 static_cast<std::uint32_t>(replay.size())},
               all);
    return c.waitFor<net::LevelTaken>(kAnswer);
}

TEST(LevelProofs, ALevelRiddenToItsFinishIsPublishedBrowsedDownloadedTimedAndProvedAgain) {
    const Rides& r = rides();
    ASSERT_GT(msOf(r.author), 0);
    ASSERT_GT(msOf(r.late), msOf(r.author));
    const server::Digest key = server::sha256(bytesOf(kLevel));
    TempDir sdir;
    {
        ServerProcess server(sdir.path());
        ASSERT_NE(server.port(), 0);
        const std::string address = "127.0.0.1:" + std::to_string(server.port());

        // The author's game rides the level and publishes it with the finish it just made.
        Player author(kLevel, address);
        auto ride = author.ride(180);
        ASSERT_TRUE(ride);
        EXPECT_EQ(msOf(*ride), msOf(r.author));  // a ride is the same ride in every game
        std::optional<engine::ShareAnswer> published;
        engine::LevelKey heard{};
        ASSERT_TRUE(author.game->services().publishLevel(
            "Hill Hop", bytesOf(kLevel), msOf(*ride), replay::encode(*ride),
            [&](engine::ShareAnswer a, engine::LevelKey k) {
                published = a;
                heard = k;
            }));
        ASSERT_TRUE(author.until([&] { return published.has_value(); }));
        ASSERT_TRUE(published->ok) << published->why;
        EXPECT_EQ(heard, key);

        // Listed with its author's time, and downloaded as the very bytes published.
        Client viewer(server.port());
        ASSERT_TRUE(viewer.hello("Viewer"));
        viewer.send(net::BrowseLevels{net::LevelOrder::kNewest, 0});
        auto page = viewer.waitFor<net::LevelList>();
        ASSERT_TRUE(page);
        ASSERT_EQ(page->levels.size(), 1u);
        EXPECT_EQ(page->levels[0].level, key);
        EXPECT_EQ(page->levels[0].name, "Hill Hop");
        EXPECT_EQ(page->levels[0].authorMs, msOf(r.author));
        viewer.send(net::DownloadLevel{key});
        Bytes file;
        for (std::uint32_t total = 1; file.size() < total;) {
            auto chunk = viewer.waitFor<net::LevelChunk>();
            ASSERT_TRUE(chunk);
            total = chunk->total;
            file.insert(file.end(), chunk->bytes.begin(), chunk->bytes.end());
        }
        EXPECT_EQ(file, bytesOf(kLevel));

        // Another player's game rides the downloaded file and posts its slower time.
        Player rival(std::string(file.begin(), file.end()), address);
        auto theirs = rival.ride(300);
        ASSERT_TRUE(theirs);
        std::optional<engine::ShareAnswer> posted;
        ASSERT_TRUE(
            rival.game->services().postLevelTime(key, msOf(*theirs), replay::encode(*theirs),
                                                 [&](engine::ShareAnswer a) { posted = a; }));
        ASSERT_TRUE(rival.until([&] { return posted.has_value(); }));
        ASSERT_TRUE(posted->ok) << posted->why;

        viewer.send(net::QueryLevelBoard{key});
        auto board = viewer.waitFor<net::LevelBoard>();
        ASSERT_TRUE(board);
        ASSERT_EQ(board->top.size(), 2u);
        EXPECT_EQ(board->top[0].score, msOf(r.author));
        EXPECT_EQ(board->top[1].score, msOf(r.late));
        EXPECT_EQ(server.stop(), 0);
    }

    // A copy of a kept run, under another name, is no ride of the account posting it: the
    // server (started again, so it knows the run from its store alone) refuses it.
    {
        ServerProcess server(sdir.path());
        ASSERT_NE(server.port(), 0);
        Client cy(server.port());
        ASSERT_TRUE(cy.hello("Cy"));
        replay::Replay copy = r.late;
        copy.player = "Cy";
        const Bytes bytes = replay::encode(copy);
        sendUpload(cy,
                   net::PostLevelTime{key, msOf(copy), static_cast<std::uint32_t>(bytes.size())},
                   bytes);
        auto refused = cy.waitFor<net::LevelTaken>(kAnswer);
        ASSERT_TRUE(refused);
        EXPECT_FALSE(refused->ok);
        EXPECT_NE(refused->reason.find("another player's run"), std::string::npos)
            << refused->reason;
        EXPECT_EQ(server.stop(), 0);
    }

    // Both kept times ride again on the kept file.
    auto [status, text] =
        runServerTool({"--data", sdir.path().string(), "--verify-board", "levels"});
    EXPECT_EQ(status, 0) << text;
    EXPECT_NE(text.find("\"Hill Hop\" by "), std::string::npos) << text;
    EXPECT_NE(text.find("2 times proved, 0 not"), std::string::npos) << text;

    // A replay swapped in the database no longer proves its time.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((sdir.path() / "accounts.db").c_str(), &db), SQLITE_OK);
        const Bytes other = replay::encode(r.other);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "UPDATE level_scores SET replay = ?1 WHERE score = ?2", -1, &st,
                           nullptr);
        sqlite3_bind_blob(st, 1, other.data(), static_cast<int>(other.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, msOf(r.late));
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    std::tie(status, text) =
        runServerTool({"--data", sdir.path().string(), "--verify-board", "all"});
    EXPECT_EQ(status, 1) << text;
    EXPECT_NE(text.find("NOT PROVED: "), std::string::npos) << text;
    EXPECT_NE(text.find("1 time proved, 1 not"), std::string::npos) << text;
}

TEST(LevelProofs, ForgedPublishesAndTimesAreRefusedInWords) {
    const Rides& r = rides();
    const replay::Replay& ride = r.author;
    ASSERT_EQ(ride.ending, replay::Ending::Finish);
    const std::int64_t ms = msOf(ride);
    auto with = [&](auto change) {
        replay::Replay copy = ride;
        change(copy);
        return copy;
    };
    const Bytes whole = replay::encode(ride);
    const replay::Replay faster = with([](replay::Replay& x) { x.finishTime -= 0.5f; });
    // A file of the same level that is not published yet: each forged case publishes it anew.
    const std::string fresh = kLevel + "\n";
    struct Case {
        const char* what;
        std::string file;
        std::int64_t ms;
        Bytes replay;
        const char* why;  // in the refusal
    };
    const std::vector<Case> cases = {
        {"the time lowered in the publish", fresh, ms - 500, whole, "posted"},
        {"the time lowered in the replay too", fresh, msOf(faster), replay::encode(faster),
         "ridden again, the replay finishes in"},
        {"the inputs changed", fresh, ms, replay::encode(with([](replay::Replay& x) {
             for (auto& e : x.events) e.frame += 40;
         })),
         "ridden again"},
        {"another level's replay", fresh, msOf(r.other), replay::encode(r.other),
         "not ridden on this level"},
        {"the same level with one road point moved", kMoved, ms, whole, "not ridden on this level"},
        {"a shipped level's replay", fresh, ms,
         replay::encode(with([](replay::Replay& x) { x.scene = "level1"; })),
         "not of a player's level"},
        {"another game version", fresh, ms,
         replay::encode(with([](replay::Replay& x) { x.gameVersion = "0.0.1"; })),
         "game version 0.0.1"},
        {"no finish", fresh, ms,
         replay::encode(with([](replay::Replay& x) { x.ending = replay::Ending::Quit; })),
         "does not finish"},
        {"a truncated replay", fresh, ms, Bytes(whole.begin(), whole.begin() + whole.size() / 2),
         "cannot be read"},
        {"random bytes", fresh, ms, Bytes(300, 0x5A), "cannot be read"},
        {"a level file at fault", R"({"format": 1, "theme": "meadow", "finish": 60})", ms, whole,
         "road"},
    };
    TempDir dir;
    ServerProcess server(dir.path());
    ASSERT_NE(server.port(), 0);
    Client ann(server.port());
    ASSERT_TRUE(ann.hello("Ann"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto taken = publish(ann, c.file, c.ms, c.replay);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->what, net::Upload::kPublish);
        EXPECT_FALSE(taken->ok);
        EXPECT_NE(taken->reason.find(c.why), std::string::npos) << taken->reason;
    }
    Client list(server.port());
    ASSERT_TRUE(list.hello("List"));
    list.send(net::BrowseLevels{net::LevelOrder::kNewest, 0});
    auto page = list.waitFor<net::LevelList>();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->levels.empty());

    // The real ride publishes it; a time on it is proved against the kept file the same way.
    auto taken = publish(ann, kLevel, ms, whole);
    ASSERT_TRUE(taken);
    ASSERT_TRUE(taken->ok) << taken->reason;
    const server::Digest key = server::sha256(bytesOf(kLevel));
    EXPECT_EQ(taken->level, key);
    Client bob(server.port());
    ASSERT_TRUE(bob.hello("Bob"));
    auto postTime = [&](std::int64_t t, const Bytes& replay) {
        sendUpload(bob, net::PostLevelTime{key, t, static_cast<std::uint32_t>(replay.size())},
                   replay);
        return bob.waitFor<net::LevelTaken>(kAnswer);
    };
    const Bytes late = replay::encode(r.late);
    for (const auto& [t, replay, why] :
         {std::tuple{msOf(r.late) - 2000, late, "posted"},
          std::tuple{msOf(r.other), replay::encode(r.other), "not ridden on this level"}}) {
        auto refused = postTime(t, replay);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->what, net::Upload::kTime);
        EXPECT_FALSE(refused->ok);
        EXPECT_NE(refused->reason.find(why), std::string::npos) << refused->reason;
    }
    auto timed = postTime(msOf(r.late), late);
    ASSERT_TRUE(timed);
    EXPECT_TRUE(timed->ok) << timed->reason;
    bob.send(net::QueryLevelBoard{key});
    auto board = bob.waitFor<net::LevelBoard>();
    ASSERT_TRUE(board && board->mine);
    EXPECT_EQ(board->mine->score, msOf(r.late));
    EXPECT_EQ(board->top.size(), 2u);
    EXPECT_EQ(server.stop(), 0);
}

}  // namespace
