// Game servers as real processes sharing one PostgreSQL database (a server
// of the binary's own), with bare ENet clients on 127.0.0.1: any server
// signs in any account and serves the same boards, and a server whose
// database goes away keeps its rooms racing and refuses only what needs it.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

#include "tests/net/enet_once.h"
#include "tests/net/game_process.h"
#include "tests/net/postgres_fixture.h"
#include "tests/net/server_fixture.h"

using namespace nettest;

namespace {

// A server of its own data folder (its own key) on the shared database.
struct SharedServer {
    SharedServer(const std::string& db, std::vector<std::string> extra = {}) {
        // Times are taken as posted: what is shared here is the board, not its proofs.
        extra.insert(extra.begin(), {"--db", db, "--trust-times"});
        process = std::make_unique<ServerProcess>(dir.path(), extra);
    }
    std::uint16_t port() const { return process->port(); }
    TempDir dir;
    std::unique_ptr<ServerProcess> process;
};

}  // namespace

TEST(SharedDatabase, AnyServerSignsInAnyAccountAndServesTheSameBoards) {
    SKIP_WITHOUT_POSTGRES();
    auto db = pgtest::Cluster::shared().newDatabase();
    SharedServer a(db, {"--status-every", "1"}), b(db);
    ASSERT_NE(a.port(), 0);
    ASSERT_NE(b.port(), 0);
    EXPECT_TRUE(a.process->waitLine("accounts and leaderboards in the PostgreSQL database", Ms(0)));

    Client ann(a.port());
    auto welcome = ann.hello("Ann");
    ASSERT_TRUE(welcome && welcome->token);
    ann.send(net::PostScore{4, 41000});
    auto taken = ann.waitFor<net::ScoreTaken>();
    ASSERT_TRUE(taken && taken->ok) << (taken ? taken->reason : "no answer");

    // The same token on the other server is the same account, and its time is there at once.
    Client annOnB(b.port());
    auto again = annOnB.hello("Ann", welcome->token);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->token);
    Client bob(b.port());
    ASSERT_TRUE(bob.hello("Bob"));
    bob.send(net::PostScore{4, 40000});
    ASSERT_TRUE(bob.waitFor<net::ScoreTaken>());
    annOnB.send(net::QueryBoard{4});
    auto page = annOnB.waitFor<net::BoardPage>();
    ASSERT_TRUE(page);
    using E = net::BoardEntry;
    EXPECT_EQ(page->top, (std::vector<E>{{1, "Bob", 40000}, {2, "Ann", 41000}}));
    EXPECT_EQ(page->mine, (E{2, "Ann", 41000}));
    // ... and Bob's, posted through B, on A's board.
    Client cat(a.port());
    ASSERT_TRUE(cat.hello("Cat"));
    cat.send(net::QueryBoard{4});
    page = cat.waitFor<net::BoardPage>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->top, (std::vector<E>{{1, "Bob", 40000}, {2, "Ann", 41000}}));

    // The operator's view: a status line in each server's log, and every server of the database.
    auto status = a.process->waitLine("status: 1 players, 0 rooms, ", Ms(3000));
    ASSERT_TRUE(status);
    EXPECT_NE(status->find(" posts a second, database "), std::string::npos) << *status;
    FILE* listing =
        popen((std::string(SCOOTER_SERVER_PATH) + " --status --db '" + db + "'").c_str(), "r");
    ASSERT_TRUE(listing);
    std::string text;
    char buf[512];
    while (fgets(buf, sizeof buf, listing)) text += buf;
    EXPECT_EQ(pclose(listing), 0) << text;
    for (auto port : {a.port(), b.port()})
        EXPECT_NE(text.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << text;
}

TEST(SharedDatabase, AnAccountHasOneGameAcrossTheServersTheNewestSignInsOne) {
    SKIP_WITHOUT_POSTGRES();
    auto db = pgtest::Cluster::shared().newDatabase();
    SharedServer a(db), b(db);
    ASSERT_NE(a.port(), 0);
    ASSERT_NE(b.port(), 0);
    Client first(a.port());
    auto welcome = first.hello("Ann");
    ASSERT_TRUE(welcome && welcome->token);
    Client other(a.port());
    ASSERT_TRUE(other.hello("Olga"));

    // Signed in on B, the account's game on A is told why and let go; Olga's is not.
    Client second(b.port());
    ASSERT_TRUE(second.hello("Ann", welcome->token));
    auto told = first.waitFor<net::Refused>(Ms(5000));
    ASSERT_TRUE(told);
    EXPECT_EQ(told->code, net::Refused::Code::kElsewhere);
    EXPECT_NE(told->text.find("another game"), std::string::npos) << told->text;
    auto end = Clock::now() + Ms(5000);
    while (!first.disconnected() && Clock::now() < end) first.pump(10);
    EXPECT_TRUE(first.disconnected());
    EXPECT_FALSE(other.waitFor<net::Refused>(Ms(0)));

    // Back on A, B's game ends. Then on B and straight after on A again, within one heartbeat:
    // A hears of B's claim when its own newer game already plays, which that word does not end.
    Client third(a.port());
    ASSERT_TRUE(third.hello("Ann", welcome->token));
    auto refused = second.waitFor<net::Refused>(Ms(5000));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, net::Refused::Code::kElsewhere);
    Client fourth(b.port());
    ASSERT_TRUE(fourth.hello("Ann", welcome->token));
    Client fifth(a.port());
    ASSERT_TRUE(fifth.hello("Ann", welcome->token));
    for (Client* ended : {&third, &fourth}) {
        refused = ended->waitFor<net::Refused>(Ms(5000));
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->code, net::Refused::Code::kElsewhere);
    }
    // Two heartbeats later the newest game still plays.
    EXPECT_FALSE(fifth.waitFor<net::Refused>(Ms(2500)));
    fifth.send(net::PostScore{2, 50000});
    auto taken = fifth.waitFor<net::ScoreTaken>();
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->ok) << taken->reason;
}

TEST(SharedDatabase, AServerWithoutItsDatabaseRacesOnRefusesSignInsClearlyAndRecovers) {
    SKIP_WITHOUT_POSTGRES();
    auto& cluster = pgtest::Cluster::shared();
    auto db = cluster.newDatabase();
    SharedServer a(db, {"--room-size", "2"});
    ASSERT_NE(a.port(), 0);
    Client one(a.port()), two(a.port());
    auto first = one.hello("One");
    ASSERT_TRUE(first && first->token);
    ASSERT_TRUE(two.hello("Two"));
    one.send(net::QuickGame{1, 3, 3});
    two.send(net::QuickGame{1, 3, 3});
    ASSERT_TRUE(one.waitFor<net::RoomReady>());
    ASSERT_TRUE(two.waitFor<net::RoomReady>());

    ASSERT_TRUE(cluster.stop());
    // The room's race goes on.
    one.send(net::Send{{1, 2, 3}});
    auto relayed = two.waitFor<net::Relayed>();
    ASSERT_TRUE(relayed);
    EXPECT_EQ(relayed->payload, (std::vector<std::uint8_t>{1, 2, 3}));
    // A sign-in is refused as the server's trouble, never as an unknown account (a game told
    // that gives its account up), and so is a new account; a score is not taken, with a reason.
    for (bool known : {true, false}) {
        Client late(a.port());
        late.send(net::Hello{known ? first->token : std::nullopt, "Late"});
        auto refused = late.waitFor<net::Refused>(Ms(5000));
        ASSERT_TRUE(refused) << known;
        EXPECT_EQ(refused->code, net::Refused::Code::kBusy);
        EXPECT_NE(refused->text.find("try again"), std::string::npos) << refused->text;
    }
    one.send(net::PostScore{3, 50000});
    auto taken = one.waitFor<net::ScoreTaken>(Ms(5000));
    ASSERT_TRUE(taken);
    EXPECT_FALSE(taken->ok);
    EXPECT_FALSE(taken->reason.empty());
    EXPECT_FALSE(one.disconnected());

    ASSERT_TRUE(cluster.start());
    std::optional<net::Welcome> back;
    for (int i = 0; i < 40 && !back; ++i) {
        Client later(a.port());
        later.send(net::Hello{std::nullopt, "Later"});
        back = later.waitFor<net::Welcome>(Ms(300));
    }
    EXPECT_TRUE(back) << "no sign-in after the database returned";
    one.send(net::PostScore{3, 50000});
    taken = one.waitFor<net::ScoreTaken>(Ms(5000));
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->ok) << taken->reason;
    if (::testing::Test::HasFailure())
        for (const auto& l : a.process->lines()) std::cerr << "server: " << l << "\n";
}

namespace {

std::string databaseOf(const std::string& uri) {
    auto from = std::string("postgresql:///").size();
    return uri.substr(from, uri.find('?') - from);
}

std::uint16_t portOf(const std::string& server) {
    return static_cast<std::uint16_t>(std::stoi(server.substr(server.rfind(':') + 1)));
}

// A quick game asked by one player of each server: the one whose server hosts the room gets it
// at once, the other is sent there, signs in and joins. The members as the host lists them.
struct CrossRoom {
    std::unique_ptr<Client> host, guest;  // the guest's connection to the host
    net::RoomReady hostRoom, guestRoom;
    net::Redirect redirect;
};

std::optional<CrossRoom> crossRoom(Client& x, const net::Welcome& wx, Client& y,
                                   const net::Welcome& wy, std::int32_t variant) {
    x.send(net::QuickGame{1, 3, variant});
    y.send(net::QuickGame{1, 3, variant});
    std::optional<net::RoomReady> rx, ry;
    std::optional<net::Redirect> dx, dy;
    auto end = Clock::now() + Ms(5000);
    while (Clock::now() < end && !((rx || dx) && (ry || dy))) {
        if (!rx && !dx) rx = x.waitFor<net::RoomReady>(Ms(5)), dx = x.waitFor<net::Redirect>(Ms(5));
        if (!ry && !dy) ry = y.waitFor<net::RoomReady>(Ms(5)), dy = y.waitFor<net::Redirect>(Ms(5));
    }
    if (!(rx && dy) && !(ry && dx)) {
        ADD_FAILURE() << "not one room and one redirect: " << bool(rx) << bool(dx) << bool(ry)
                      << bool(dy);
        return std::nullopt;
    }
    CrossRoom out;
    out.hostRoom = rx ? *rx : *ry;
    out.redirect = dx ? *dx : *dy;
    const net::Welcome& guestWelcome = dx ? wx : wy;
    auto guest = std::make_unique<Client>(portOf(out.redirect.server));
    EXPECT_EQ(guest->serverKey, out.redirect.key) << "the host shows another key than its entry";
    if (!guest->hello(dx ? "Xavier" : "Yann", guestWelcome.token)) {
        ADD_FAILURE() << "the guest is not signed in at the host";
        return std::nullopt;
    }
    guest->send(net::Join{out.redirect.ticket});
    auto joined = guest->waitFor<net::RoomReady>();
    if (!joined) {
        ADD_FAILURE() << "the guest got no room at the host";
        return std::nullopt;
    }
    out.guestRoom = *joined;
    out.guest = std::move(guest);
    return out;
}

}  // namespace

TEST(SharedDatabase, PlayersOfTwoServersAreMatchedIntoOneRoomOnOneOfThem) {
    SKIP_WITHOUT_POSTGRES();
    auto db = pgtest::Cluster::shared().newDatabase();
    SharedServer a(db, {"--room-size", "2"}), b(db, {"--room-size", "2"});
    ASSERT_NE(a.port(), 0);
    ASSERT_NE(b.port(), 0);
    Client x(a.port()), y(b.port());
    auto wx = x.hello("Xavier");
    auto wy = y.hello("Yann");
    ASSERT_TRUE(wx && wy);
    auto room = crossRoom(x, *wx, y, *wy, 9);
    ASSERT_TRUE(room);
    // One member list in one order, each member in it as itself.
    EXPECT_EQ(room->guestRoom.members, room->hostRoom.members);
    ASSERT_EQ(room->hostRoom.members.size(), 2u);
    std::vector<std::string> listed;
    for (const auto& m : room->hostRoom.members) listed.push_back(m.name);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"Xavier", "Yann"}));
    EXPECT_NE(room->guestRoom.self, room->hostRoom.self);

    // The race goes through the host, both ways.
    Client& hostSide = room->redirect.server.ends_with(":" + std::to_string(a.port())) ? x : y;
    room->guest->send(net::Send{{7, 7}});
    auto relayed = hostSide.waitFor<net::Relayed>();
    ASSERT_TRUE(relayed);
    EXPECT_EQ(relayed->sender, room->guestRoom.self);
    hostSide.send(net::Send{{8}});
    ASSERT_TRUE(room->guest->waitFor<net::Relayed>());

    // A ticket takes its seat once, and for its own account alone.
    Client thief(portOf(room->redirect.server));
    ASSERT_TRUE(thief.hello("Thief"));
    thief.send(net::Join{room->redirect.ticket});
    auto refused = thief.waitFor<net::Refused>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, net::Refused::Code::kBadRequest);
    EXPECT_EQ(pgtest::Cluster::shared().value("SELECT COUNT(*) FROM waiting", databaseOf(db)), "0");
}

namespace {

// Two servers on one database, each with one headless game, which race at pace times real time;
// the room connects when both wait. As in the whole-race tests, a game spends frames while it
// waits for the other, so the games get frames to spare, the pedal is pressed again till the
// last 2600 (the level's 40 s), and a race is over when its results are final.
struct SharedRace {
    SharedRace(int frames, const char* pace) {
        std::ofstream(dir.path() / "ride.json") << ride(900, frames - 2600);
        db = pgtest::Cluster::shared().newDatabase();
        std::vector<std::string> args = {"--match-wait", "600",  "--room-size", "2",
                                         "--race-rate",  "3000", "--race-pace", pace};
        for (int i = 0; i < 2; ++i) servers.push_back(std::make_unique<SharedServer>(db, args));
        for (int n = 1; n <= 2; ++n)
            games.push_back(
                std::make_unique<Game>(dir.path(), n, servers[n - 1]->port(), frames, pace));
    }
    ~SharedRace() {
        if (!::testing::Test::HasFailure()) return;
        for (size_t i = 0; i < servers.size(); ++i)
            if (servers[i]->process)
                for (const auto& l : servers[i]->process->lines())
                    std::cerr << "server " << i + 1 << ": " << l << "\n";
        for (int n = 1; n <= 2; ++n) {
            std::cerr << "--- game " << n << ":\n" << gameLog(n);
            // The frames at which its scene changed.
            std::ifstream trace(dir.path() / ("game" + std::to_string(n) + ".jsonl"));
            std::string line, was;
            while (std::getline(trace, line)) {
                auto j = nlohmann::json::parse(line, nullptr, false);
                if (j.is_discarded() || j.value("scene", "") == was) continue;
                was = j.value("scene", "");
                std::cerr << "frame " << j["frame"] << ": " << was << "\n";
            }
            std::cerr << "last frame " << games[static_cast<size_t>(n - 1)]->last()["frame"]
                      << "\n";
        }
    }
    std::string gameLog(int n) const {
        std::ifstream in(dir.path() / ("data" + std::to_string(n) + ".out"));
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // The server that holds the room, once it connected; -1 when none did in time.
    int host(Ms limit) {
        auto end = Clock::now() + limit;
        do {
            for (size_t i = 0; i < servers.size(); ++i)
                if (servers[i]->process->waitLine("connected, 2 players", Ms(0)))
                    return static_cast<int>(i);
            std::this_thread::sleep_for(Ms(10));
        } while (Clock::now() < end);
        return -1;
    }
    TempDir dir;
    std::string db;
    std::vector<std::unique_ptr<SharedServer>> servers;
    std::vector<std::unique_ptr<Game>> games;
};

}  // namespace

TEST(SharedDatabase, GamesOnTwoServersRaceOneRaceAndShowOneTable) {
    SKIP_WITHOUT_POSTGRES();
    SharedRace race(20000, kFastPace);
    ASSERT_NE(race.servers[0]->port(), 0);
    ASSERT_NE(race.servers[1]->port(), 0);
    auto until = Clock::now() + Ms(40000);
    for (auto& game : race.games) {
        ASSERT_TRUE(game->waitFinal(until));
        EXPECT_TRUE(game->last().value("final", false)) << game->last().dump();
    }
    int host = race.host(Ms(0));
    ASSERT_GE(host, 0);
    EXPECT_TRUE(
        race.servers[static_cast<size_t>(host)]->process->waitLine("came from its server", Ms(0)));
    Results first = race.games[0]->results(), second = race.games[1]->results();
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    for (const auto& [name, time] : first) {
        EXPECT_GT(time, 35.f) << name;
        ASSERT_TRUE(second.count(name)) << name;
        EXPECT_NEAR(second[name], time, 1e-4) << name;
    }
    EXPECT_TRUE(first.count("Rider1") && first.count("Rider2"));
}

TEST(SharedDatabase,
     AServerKilledMidRaceLosesOnlyItsRoomsWhoseGamesAreBackOnTheLevelSelectWithin5s) {
    SKIP_WITHOUT_POSTGRES();
    // At five times real time the race's 40 s take 8 s, from about 2 s after the room connects.
    SharedRace race(6000, "5");
    int host = race.host(Ms(15000));
    ASSERT_GE(host, 0);
    auto& survivor = *race.servers[static_cast<size_t>(1 - host)];
    ASSERT_TRUE(race.servers[static_cast<size_t>(host)]->process->waitLine("came from its server",
                                                                           Ms(5000)));
    std::this_thread::sleep_for(Ms(4000));
    race.servers[static_cast<size_t>(host)]->process.reset();  // SIGKILL
    auto killed = Clock::now();
    // Both games were in the dead server's room: each tells its player and goes back.
    std::vector<double> took(2, -1);
    while (Clock::now() - killed < Ms(8000) && (took[0] < 0 || took[1] < 0))
        for (int n = 1; n <= 2; ++n)
            if (took[static_cast<size_t>(n - 1)] < 0 &&
                race.gameLog(n).find("services: quick game failed") != std::string::npos)
                took[static_cast<size_t>(n - 1)] =
                    std::chrono::duration<double>(Clock::now() - killed).count();
    for (int n = 1; n <= 2; ++n) {
        EXPECT_GE(took[static_cast<size_t>(n - 1)], 0) << "game " << n << " never heard";
        std::cerr << "game " << n << " heard the loss " << took[static_cast<size_t>(n - 1)]
                  << " s after the kill\n";
    }
    // ... and is back on the level select within 5 s of the kill, the reason in words on the
    // waiting room's screen over it (the game gives a silent server up after 4 s).
    for (int n = 1; n <= 2; ++n) {
        auto& game = *race.games[static_cast<size_t>(n - 1)];
        nlohmann::json back;
        while (Clock::now() - killed < Ms(10000) &&
               (back = game.first([raced = false](const nlohmann::json& f) mutable {
                   // The game starts on the level select: the first time back after the race.
                   bool there = f.value("scene", "") == "levels";
                   raced = raced || !there;
                   return raced && there && f.value("suspended", false);
               })).is_null())
            std::this_thread::sleep_for(Ms(10));
        double seconds = std::chrono::duration<double>(Clock::now() - killed).count();
        ASSERT_FALSE(back.is_null()) << "game " << n << " stayed on " << game.last().dump();
        EXPECT_LT(seconds, 5.0) << "game " << n;
        EXPECT_EQ(back.value("roomError", ""), "lost the connection to the game server")
            << back.dump();
        std::cerr << "game " << n << " on the level select " << seconds << " s after the kill\n";
    }
    for (int n = 1; n <= 2; ++n) {
        EXPECT_NE(race.gameLog(n).find("quick game failed: lost the connection to the game server"),
                  std::string::npos)
            << "game " << n;
        EXPECT_EQ(race.gameLog(n).find("services: score"), std::string::npos)
            << "game " << n << " finished before the server was killed";
    }
    // The other server serves on, the accounts and boards of the database with it.
    Client later(survivor.port());
    EXPECT_TRUE(later.hello("Later"));
}
