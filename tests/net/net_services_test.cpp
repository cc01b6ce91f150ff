// The game's network backend inside real headless games, against the real
// server process: rooms and their notifications between frames, the relay,
// failures in words, the account token file and scores on the server.

#include "engine/services/net_services.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

#include "engine/core/game.h"
#include "engine/services/local_services.h"
#include "engine/sound/sound.h"
#include "server/sha256.h"
#include "server/store.h"
#include "tests/net/server_fixture.h"

using namespace nettest;
using engine::Participant;
using engine::RoomStatus;
using engine::services::NetServices;

namespace {

// Every notification a room listener heard, in order, as short texts.
struct Recorder : engine::RoomListener {
    std::vector<std::string> heard;
    std::vector<std::pair<std::string, std::string>> messages;  // sender, text
    void roomsetupprogress(float) override { heard.push_back("progress"); }
    void roomconnected(bool ok) override { heard.push_back(ok ? "connected" : "not connected"); }
    void leftroom() override { heard.push_back("left"); }
    void racecomputers() override { heard.push_back("computers"); }
    void participantleft(const Participant& p) override {
        heard.push_back("participantleft " + p.name);
    }
    void peersconnected(const std::vector<std::string>&) override {}
    void peersdisconnected(const std::vector<std::string>&) override {}
    void messagereceived(bool reliable, const std::string& sender,
                         std::span<const std::uint8_t> data) override {
        if (!reliable) messages.emplace_back(sender, std::string(data.begin(), data.end()));
    }
    bool has(const std::string& what) const {
        return std::find(heard.begin(), heard.end(), what) != heard.end();
    }
};

// One headless game with the network backend, signed in as name.
struct NetGame {
    NetGame(const std::filesystem::path& data, const std::string& server, const std::string& name,
            int connectTimeoutMs = 500) {
        engine::GameOptions o;
        o.dataFolder = data;
        o.headless = true;
        o.logToStderr = false;
        game = std::make_unique<engine::Game>(o, nullptr);
        engine::services::LocalOptions local;
        local.database = data / "services.db";
        local.displayName = name;
        local.leaderboards = {{"board-one", "Level 1"}, {"board-two", "Level 2"}};
        local.waitForStorage = true;
        engine::services::NetOptions net;
        net.server = server;
        net.tokenFile = data / "server_accounts";
        net.leaderboards = {"board-one", "board-two"};
        net.timeoutMs = 500;
        net.linkTimeoutMs = 500;
        net.connectTimeoutMs = connectTimeoutMs;
        auto s = std::make_unique<NetServices>(
            *game, std::make_unique<engine::services::LocalServices>(*game, std::move(local)),
            std::move(net));
        services = s.get();
        game->setServices(std::move(s));
        services->initialise({});
        services->activate();
        services->signIn({});
    }
    std::unique_ptr<engine::Game> game;
    NetServices* services = nullptr;
    Recorder room;
};

// Runs frames of every game until the condition holds; false past the limit.
bool until(std::vector<NetGame*> games, const std::function<bool()>& done, Ms limit = Ms(3000)) {
    auto end = Clock::now() + limit;
    // The condition is asked before the clock, so one that comes true in the last round of frames
    // still counts, and one that already holds costs no frame.
    while (!done()) {
        if (Clock::now() > end) return false;
        for (auto* g : games) g->game->frame();
        // Gives the server, a process of its own, time to answer between rounds.
        std::this_thread::sleep_for(Ms(1));
    }
    return true;
}

std::vector<std::uint8_t> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

}  // namespace

TEST(NetServices, WithoutAReachableServerARequestFailsInWordsBetweenFrames) {
    TempDir none, away;
    NetGame unset(none.path(), "", "Solo");
    // With no server set the request is refused on the spot: the return value and roomError() tell
    // it, and the listener hears nothing, not even after a frame.
    EXPECT_FALSE(unset.services->requestQuickGame(1, 3, 1, &unset.room));
    EXPECT_EQ(unset.services->roomError(), "no game server is configured");
    unset.game->frame();
    EXPECT_TRUE(unset.room.heard.empty());

    // Nothing listens on the discard port of the loopback address.
    NetGame far(away.path(), "127.0.0.1:9", "Far");
    // True means only that the request was taken up. That nobody answers shows later, as "left" in
    // one of the frames that until() runs.
    ASSERT_TRUE(far.services->requestQuickGame(1, 3, 1, &far.room));
    EXPECT_TRUE(far.room.heard.empty()) << "a notification inside the request";
    ASSERT_TRUE(until({&far}, [&] { return far.room.has("left"); }));
    EXPECT_EQ(far.services->roomError(), "cannot reach the game server at 127.0.0.1:9");
    EXPECT_EQ(far.services->roomStatus().phase, RoomStatus::Phase::kFailed);
    // The waiting-room screen tells the player so, until BACK.
    far.services->showWaitingRoom();
    far.game->frame();
    ASSERT_TRUE(far.services->waitingRoom());
    EXPECT_EQ(far.services->waitingRoom()->failure(),
              "cannot reach the game server at 127.0.0.1:9");
    // Single-player play goes on: a time is kept on this machine.
    bool done = false, ok = false;
    // The callback writes to these locals, so the test must not end before it has run. done tells
    // that an answer came, ok what it was.
    far.services->reportScore(41000, "board-one", [&](bool r) { done = true, ok = r; });
    ASSERT_TRUE(until({&far}, [&] { return done; }));
    EXPECT_FALSE(ok) << "the server cannot have taken it";
}

// Runs inside the private network namespace the next test makes; skipped elsewhere.
TEST(NetServices, InsideANetworkOfItsOwn) {
    if (!std::getenv("SCOOTER_PRIVATE_NETWORK")) GTEST_SKIP() << "runs inside the next test";
    // A name no resolver knows, and a port of this machine nothing listens on, read the same.
    for (std::string server : {"no-such-server.invalid:7777", "127.0.0.1:9"}) {
        TempDir dir;
        NetGame g(dir.path(), server, "Far");
        ASSERT_TRUE(g.services->requestQuickGame(1, 3, 1, &g.room)) << server;
        ASSERT_TRUE(until(
            {&g}, [&] { return g.room.has("left"); }, Ms(5000)))
            << server;
        const std::string says = "cannot reach the game server at " + server;
        EXPECT_EQ(g.services->roomError(), says);
        g.game->frame();
        ASSERT_TRUE(g.services->waitingRoom()) << server;
        EXPECT_EQ(g.services->waitingRoom()->failure(), says);
    }
}

// Runs inside the namespace of the next test, whose resolver asks 127.0.0.1 with a 2 s wait.
TEST(NetServices, AResolverThatHangsHoldsNoFrame) {
    if (!std::getenv("SCOOTER_SLOW_RESOLVER")) GTEST_SKIP() << "runs inside the next test";
    // A name server that takes every question and answers none.
    int dns = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(53);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(dns, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << std::strerror(errno);
    TempDir dir;
    NetGame g(dir.path(), "hangs.example:7777", "Far", 10000);
    ASSERT_TRUE(g.services->requestQuickGame(1, 3, 1, &g.room));
    g.services->showWaitingRoom();
    auto started = Clock::now();
    Clock::duration longest{};
    bool connecting = false;
    while (!g.room.has("left") && Clock::now() - started < Ms(8000)) {
        auto begun = Clock::now();
        g.game->frame();
        longest = std::max(longest, Clock::now() - begun);
        // A second into the lookup, the waiting room says it is connecting.
        if (Clock::now() - started > Ms(1000) && Clock::now() - started < Ms(1400))
            connecting = g.services->roomStatus().phase == RoomStatus::Phase::kConnecting &&
                         g.services->waitingRoom();
        std::this_thread::sleep_for(Ms(5));
    }
    close(dns);
    ASSERT_TRUE(g.room.has("left"));
    EXPECT_GT(Clock::now() - started, Ms(1500)) << "the resolver did not hang: nothing shown";
    EXPECT_TRUE(connecting) << "the waiting room did not say it was connecting";
    // A frame that waited would have taken the resolver's whole 2 s; a loaded machine may make
    // any frame slow, but not that slow.
    EXPECT_LT(longest, Ms(1000)) << "a frame waited for the resolver";
    EXPECT_EQ(g.services->roomError(), "cannot reach the game server at hangs.example:7777");
}

TEST(NetServices, AnUnknownServerNameIsOutOfReachInWords) {
    if (std::getenv("SCOOTER_PRIVATE_NETWORK")) GTEST_SKIP() << "already inside";
    if (std::system("unshare -rn sh -c 'ip link set lo up' > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "network namespaces are not allowed here (unshare -rn failed)";
    // The name's lookup cannot leave the machine: the namespace holds the loopback alone. Where
    // a mount namespace may be made too, its resolver asks a name server on the loopback, which
    // the case inside makes hang.
    TempDir dir;
    std::ofstream(dir.path() / "resolv.conf")
        << "nameserver 127.0.0.1\noptions timeout:2 attempts:1\n";
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string cases = "NetServices.InsideANetworkOfItsOwn";
    std::string mount;
    if (std::system("unshare -rnm sh -c 'mount --bind /dev/null /etc/resolv.conf' > /dev/null "
                    "2>&1") == 0) {
        mount = "mount --bind '" + (dir.path() / "resolv.conf").string() +
                "' /etc/resolv.conf && SCOOTER_SLOW_RESOLVER=1 ";
        cases += ":NetServices.AResolverThatHangsHoldsNoFrame";
    } else {
        std::cerr << "no mount namespace here: the hanging resolver is not tried\n";
    }
    std::string script = "ip link set lo up && " + mount + "SCOOTER_PRIVATE_NETWORK=1 exec '" +
                         self + "' --gtest_filter=" + cases;
    int status = std::system(("unshare -rnm sh -c \"" + script + "\"").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the case inside the namespace failed (output above)";
}

TEST(NetServices, ALonePlayerIsOfferedTheComputerRacersAfterTwentySeconds) {
    TempDir sdir, adir, bdir;
    ServerProcess server(sdir.path(), {"--match-wait", "600"});
    std::string at = "127.0.0.1:" + std::to_string(server.port());
    NetGame a(adir.path(), at, "Ann"), b(bdir.path(), at, "Bob");
    ASSERT_TRUE(until({&a, &b}, [&] { return a.services->online() && b.services->online(); }));
    // Game frames are 1/60 s of the game's own time: 20 s are 1200 of them.
    auto frames = [](NetGame& g, int n) {
        for (int i = 0; i < n; ++i) g.game->frame();
    };
    for (NetGame* g : {&a, &b}) {
        ASSERT_TRUE(g->services->requestQuickGame(1, 3, 7, &g->room));
        g->services->showWaitingRoom();
    }
    // Ann waits alone on level 7; Bob on level 7 too, so she is not alone at first: nobody is
    // offered anything while two wait, then Bob leaves.
    ASSERT_TRUE(until({&a, &b}, [&] { return a.services->roomStatus().found.size() == 2; }));
    frames(a, 1300);
    ASSERT_TRUE(a.services->waitingRoom());
    EXPECT_FALSE(a.services->waitingRoom()->offering()) << "offered with another player there";
    b.services->leaveRoom();
    ASSERT_TRUE(until({&a, &b}, [&] { return a.services->roomStatus().found.size() == 1; }));
    frames(a, 1190);
    EXPECT_FALSE(a.services->waitingRoom()->offering()) << "offered before 20 s alone";
    frames(a, 20);
    ASSERT_TRUE(a.services->waitingRoom()->offering());
    // Declined: the search goes on, and the offer does not come back on this screen.
    const_cast<engine::services::WaitingRoomScreen*>(a.services->waitingRoom())->keepWaiting();
    frames(a, 1300);
    ASSERT_TRUE(a.services->waitingRoom());
    EXPECT_FALSE(a.services->waitingRoom()->offering());
    EXPECT_EQ(a.services->roomStatus().phase, RoomStatus::Phase::kSearching);
    // Shown afresh and taken: the request is withdrawn at the server and the game hears it.
    a.services->leaveRoom();
    a.game->frame();
    a.room.heard.clear();
    ASSERT_TRUE(a.services->requestQuickGame(1, 3, 7, &a.room));
    a.services->showWaitingRoom();
    ASSERT_TRUE(until({&a}, [&] { return a.services->roomStatus().found.size() == 1; }));
    frames(a, 1210);
    ASSERT_TRUE(a.services->waitingRoom() && a.services->waitingRoom()->offering());
    const_cast<engine::services::WaitingRoomScreen*>(a.services->waitingRoom())->raceComputers();
    a.game->frame();
    EXPECT_FALSE(a.services->waitingRoom());
    EXPECT_TRUE(a.room.has("computers"));
    EXPECT_FALSE(a.room.has("left"));
    EXPECT_EQ(a.services->roomStatus().phase, RoomStatus::Phase::kIdle);
    // Bob's leaving, Ann's first and the withdrawn request.
    auto withdrawn = [&] {
        const auto& lines = server.lines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("stopped waiting (left)") != std::string::npos;
        });
    };
    ASSERT_TRUE(until({&a}, [&] { return withdrawn() == 3; }));
}

TEST(NetServices, TwoGamesMeetInARoomAndHearEachOtherOnly) {
    TempDir sdir, adir, bdir;
    // Each game will accept one to three opponents. Two games never fill such a room, so it opens
    // when the match wait of 0.3 s runs out, well before until() gives up.
    ServerProcess server(sdir.path(), {"--match-wait", "0.3"});
    std::string at = "127.0.0.1:" + std::to_string(server.port());
    // Separate data folders give the two games separate token files, and so separate accounts on
    // the server.
    NetGame a(adir.path(), at, "Ann"), b(bdir.path(), at, "Bob");
    ASSERT_TRUE(until({&a, &b}, [&] { return a.services->online() && b.services->online(); }));

    ASSERT_TRUE(a.services->requestQuickGame(1, 3, 6, &a.room));
    ASSERT_TRUE(b.services->requestQuickGame(1, 3, 6, &b.room));
    ASSERT_TRUE(
        until({&a, &b}, [&] { return a.room.has("connected") && b.room.has("connected"); }));
    EXPECT_TRUE(a.room.has("progress"));
    auto list = a.services->participants();
    ASSERT_EQ(list.size(), 2u);
    // Both games hold the same list in the same order, so an index into it means the same player
    // on either side: 0 is Ann and 1 is Bob in all the checks below.
    EXPECT_EQ(b.services->participants(), list);
    EXPECT_EQ(list[0].name, "Ann");
    EXPECT_EQ(a.services->localParticipant(), list[0]);
    EXPECT_EQ(b.services->localParticipant(), list[1]);
    EXPECT_EQ(a.services->roomStatus().phase, RoomStatus::Phase::kConnected);

    a.services->sendUnreliableToAll(bytes("ready:1"));
    EXPECT_EQ(a.services->messagesSent(), 1u);
    ASSERT_TRUE(until({&a, &b}, [&] { return !b.room.messages.empty(); }));
    // The sender is named by participant identifier, not by display name.
    EXPECT_EQ(b.room.messages[0], std::make_pair(list[0].id, std::string("ready:1")));
    // By now the message has been to the server and on to Bob, and Ann has not heard her own words
    // back.
    EXPECT_TRUE(a.room.messages.empty());

    b.services->leaveRoom();
    EXPECT_FALSE(b.room.has("left")) << "a notification inside leaveRoom";
    // The two sides hear different things: the one who goes gets "left", the one who stays gets
    // the name of the player who went.
    ASSERT_TRUE(
        until({&a, &b}, [&] { return b.room.has("left") && a.room.has("participantleft Bob"); }));
    // Nothing of the left room reaches the listener any more.
    a.services->sendUnreliableToAll(bytes("ready:1"));
    // The condition never holds, so this simply runs both games for 100 ms, in which a stray
    // message could still arrive. The false it returns is expected.
    until(
        {&a, &b}, [] { return false; }, Ms(100));
    EXPECT_EQ(b.room.messages.size(), 1u);
    EXPECT_TRUE(b.services->participants().empty());
}

TEST(NetServices, AFrameThatRunsLongKeepsTheGameInItsRoom) {
    // The server gives a client up after 1 s of silence. Ann's frame stops for 2.5 s (a save on a
    // slow disk, say) while Bob plays on and sends her a race message meanwhile.
    TempDir sdir, adir, bdir;
    ServerProcess server(sdir.path(), {"--match-wait", "0.3", "--peer-timeout", "1000"});
    std::string at = "127.0.0.1:" + std::to_string(server.port());
    NetGame a(adir.path(), at, "Ann"), b(bdir.path(), at, "Bob");
    ASSERT_TRUE(until({&a, &b}, [&] { return a.services->online() && b.services->online(); }));
    ASSERT_TRUE(a.services->requestQuickGame(1, 3, 6, &a.room));
    ASSERT_TRUE(b.services->requestQuickGame(1, 3, 6, &b.room));
    ASSERT_TRUE(
        until({&a, &b}, [&] { return a.room.has("connected") && b.room.has("connected"); }));
    until(
        {&b}, [] { return false; }, Ms(1200));
    b.services->sendUnreliableToAll(bytes("ready:2"));
    until(
        {&b}, [] { return false; }, Ms(1300));
    EXPECT_FALSE(b.room.has("participantleft Ann"));
    // Her next frames take what came meanwhile; she is still in the room, signed in.
    ASSERT_TRUE(until(
        {&a, &b}, [&] { return !a.room.messages.empty(); }, Ms(1000)));
    EXPECT_EQ(a.room.messages[0].second, "ready:2");
    EXPECT_TRUE(a.services->online());
    EXPECT_EQ(a.services->roomStatus().phase, RoomStatus::Phase::kConnected);
    EXPECT_FALSE(server.waitLine("nothing heard from it", Ms(10)));
}

TEST(NetServices, KeepsTheAccountTokenForItsUserAloneAndUsesItForScoresAndBoards) {
    TempDir sdir, adir;
    ServerProcess server(sdir.path(), {"--trust-times"});
    std::string at = "127.0.0.1:" + std::to_string(server.port());
    std::string firstFile;
    {
        NetGame a(adir.path(), at, "Ann");
        ASSERT_TRUE(until({&a}, [&] { return a.services->online(); }));
        struct stat st {};
        ASSERT_EQ(stat((adir.path() / "server_accounts").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::ifstream in(adir.path() / "server_accounts");
        std::getline(in, firstFile);
        EXPECT_EQ(firstFile.rfind(at + " ", 0), 0u) << firstFile;

        bool done = false, ok = false;
        a.services->reportScore(38500, "board-two", [&](bool r) { done = true, ok = r; });
        ASSERT_TRUE(until({&a}, [&] { return done; }));
        EXPECT_TRUE(ok);
        EXPECT_EQ(a.services->scoreRefusal(), "");
        // A time the server does not take comes back with its reason, for the player to see.
        done = false;
        a.services->reportScore(1000, "board-two", [&](bool r) { done = true, ok = r; });
        ASSERT_TRUE(until({&a}, [&] { return done; }));
        EXPECT_FALSE(ok);
        EXPECT_NE(a.services->scoreRefusal().find("level 2 cannot be ridden in 1.00 s"),
                  std::string::npos)
            << a.services->scoreRefusal();

        // The leaderboard screen shows the server's boards (with another
        // player's better time, which this machine never saw) under this
        // machine's titles.
        Client zed(server.port());
        ASSERT_TRUE(zed.hello("Zed"));
        zed.send(net::PostScore{2, 30000});
        ASSERT_TRUE(zed.waitFor<net::ScoreTaken>());
        a.services->showLeaderboards();
        auto shown = [&] {
            auto* screen = a.services->local().leaderboardScreen();
            return screen && !screen->loading() ? screen : nullptr;
        };
        ASSERT_TRUE(until({&a}, [&] { return shown() != nullptr; }));
        ASSERT_EQ(shown()->boards().size(), 2u);
        EXPECT_EQ(shown()->boards()[1].title, "Level 2");
        ASSERT_EQ(shown()->boards()[1].top.size(), 2u);
        EXPECT_EQ(shown()->boards()[1].top[0].name, "Zed");
        EXPECT_EQ(shown()->boards()[1].top[1].name, "Ann");
        EXPECT_EQ(shown()->boards()[1].top[1].score, 38500);
        ASSERT_TRUE(shown()->boards()[1].mine);
        EXPECT_EQ(shown()->boards()[1].mine->rank, 2);
        EXPECT_TRUE(shown()->boards()[0].top.empty());
    }
    // The next game on the same folder is the same account: no new token.
    NetGame again(adir.path(), at, "Ann");
    ASSERT_TRUE(until({&again}, [&] { return again.services->online(); }));
    std::ifstream in(adir.path() / "server_accounts");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, firstFile);

    Client reader(server.port());
    ASSERT_TRUE(reader.hello("Reader"));
    reader.send(net::QueryBoard{2});
    auto page = reader.waitFor<net::BoardPage>();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->top.size(), 2u);
    EXPECT_EQ(page->top[1], (net::BoardEntry{2, "Ann", 38500}));
    // The token goes nowhere but its file: not into the game's log.
    std::string token = firstFile.substr(firstFile.find(' ') + 1);
    for (const auto& l : again.game->log().recent())
        EXPECT_EQ(l.find(token), std::string::npos) << l;
}

TEST(NetServices, PlayersLevelsAreListedFetchedCheckedAndPublishedThroughTheServer) {
    TempDir serverData, data, none;
    // A level the server took before, as its file keeps it.
    const std::string level =
        R"({"format": 1, "theme": "meadow", "finish": 100, "road": [[0, 0], [120, 0]]})";
    const auto file = bytes(level + std::string(700, ' '));  // two chunks on the wire
    server::Digest key{};
    {
        std::string error;
        auto store = server::openSqlite(serverData.path() / "accounts.db", error);
        ASSERT_TRUE(store) << error;
        auto ann = store->create(*server::newToken(), "Ann");
        bool fresh = false;
        key = server::sha256(file);
        ASSERT_TRUE(store->publish(ann->id, key, "Flat Out", 41230, file, bytes("r"), fresh));
    }
    ServerProcess server(serverData.path());
    ASSERT_NE(server.port(), 0);
    NetGame g(data.path(), "127.0.0.1:" + std::to_string(server.port()), "Cy");

    std::optional<engine::ShareAnswer> listed, fetched, boarded, published, missing;
    engine::LevelShelf shelf;
    std::vector<std::uint8_t> got;
    engine::LevelBoardPage board;
    ASSERT_TRUE(g.services->browseLevels(engine::LevelOrder::kNewest, 0,
                                         [&](engine::ShareAnswer a, engine::LevelShelf s) {
                                             listed = a;
                                             shelf = std::move(s);
                                         }));
    ASSERT_TRUE(
        g.services->downloadLevel(key, [&](engine::ShareAnswer a, std::vector<std::uint8_t> f) {
            fetched = a;
            got = std::move(f);
        }));
    ASSERT_TRUE(g.services->levelBoard(key, [&](engine::ShareAnswer a, engine::LevelBoardPage p) {
        boarded = a;
        board = std::move(p);
    }));
    engine::LevelKey unknown{};
    ASSERT_TRUE(g.services->downloadLevel(
        unknown, [&](engine::ShareAnswer a, std::vector<std::uint8_t>) { missing = a; }));
    EXPECT_FALSE(listed);  // never inside the call
    ASSERT_TRUE(until({&g}, [&] { return listed && fetched && boarded && missing; }));
    ASSERT_TRUE(listed->ok) << listed->why;
    ASSERT_EQ(shelf.levels.size(), 1u);
    EXPECT_EQ(shelf.levels[0].name, "Flat Out");
    EXPECT_EQ(shelf.levels[0].author, "Ann");
    EXPECT_EQ(shelf.levels[0].authorMs, 41230);
    EXPECT_EQ(shelf.levels[0].level, key);
    ASSERT_TRUE(fetched->ok) << fetched->why;
    EXPECT_EQ(got, file);
    ASSERT_TRUE(boarded->ok);
    EXPECT_EQ(board.top, (std::vector<engine::LevelBoardLine>{{1, "Ann", 41230}}));
    EXPECT_FALSE(board.mine);
    EXPECT_FALSE(missing->ok);
    EXPECT_EQ(missing->why, "the game server has no such level");

    // A publish goes whole and hears the server's verdict; a name no server takes never leaves.
    engine::LevelKey heardKey{};
    ASSERT_TRUE(g.services->publishLevel("Mine", bytes(level + "\n"), 39000, bytes("replay"),
                                         [&](engine::ShareAnswer a, engine::LevelKey k) {
                                             published = a;
                                             heardKey = k;
                                         }));
    std::optional<engine::ShareAnswer> badName;
    ASSERT_TRUE(
        g.services->publishLevel("Mine\x07", bytes(level), 39000, bytes("replay"),
                                 [&](engine::ShareAnswer a, engine::LevelKey) { badName = a; }));
    ASSERT_TRUE(until(
        {&g}, [&] { return published && badName; }, Ms(5000)));
    EXPECT_FALSE(published->ok);
    EXPECT_NE(published->why.find("the replay cannot be read"), std::string::npos)
        << published->why;
    EXPECT_EQ(heardKey, server::sha256(bytes(level + "\n")));
    EXPECT_FALSE(badName->ok);
    EXPECT_NE(badName->why.find("visible text"), std::string::npos) << badName->why;

    // Without a server there is nobody to share with.
    NetGame alone(none.path(), "", "Solo");
    EXPECT_FALSE(alone.services->browseLevels(engine::LevelOrder::kName, 0,
                                              [](engine::ShareAnswer, engine::LevelShelf) {}));
}
