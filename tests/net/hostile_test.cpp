// The game server against a player who means harm: a local ENet client that
// floods it with connections, replays a captured sign-in, signs in twice,
// speaks another version, opens accounts by the dozen, posts impossible
// scores, fakes a finish and never says it is ready. Each case runs the real
// server with its real limits, and a fair player must still get through.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "tests/net/enet_once.h"
#include "tests/net/server_fixture.h"

using namespace nettest;

namespace {

// The limits per address as a real server has them (the fixture raises them for 127.0.0.1).
const std::vector<std::string> kRealLimits = {"--per-address", "8", "--accounts-per-minute", "5"};

struct Attack {
    const char* name;
    std::vector<std::string> options;
    std::function<void(ServerProcess&)> run;
};
void PrintTo(const Attack& a, std::ostream* os) {
    *os << a.name;
}

// Signed-in players of level 1 in one room (the server's room size is their number), the first
// honest, the others cheats, and the room's list as they got it.
struct Room {
    std::vector<std::unique_ptr<Client>> players;
    net::RoomReady list;
    Client& honest() { return *players[0]; }
    Client& cheat(size_t k = 1) { return *players[k]; }
};
Room roomOf(ServerProcess& server, size_t count) {
    Room r;
    for (size_t k = 0; k < count; ++k) {
        r.players.push_back(std::make_unique<Client>(server.port()));
        EXPECT_TRUE(r.players.back()->hello(k == 0 ? "Honest" : "Cheat" + std::to_string(k)));
    }
    for (auto& p : r.players) p->send(net::QuickGame{1, 3, 1});
    for (auto& p : r.players) {
        auto got = p->waitFor<net::RoomReady>();
        EXPECT_TRUE(got);
        if (got && &p == &r.players[0]) r.list = *got;
    }
    return r;
}

void floodConnections(ServerProcess& server) {
    // Hundreds of connections from one address that never sign in: ENet takes 8 of them.
    constexpr size_t kFlood = 300;
    ENetAddress from{};
    enet_address_set_host_ip(&from, "127.0.0.2");
    ENetHost* flood = enet_host_create(&from, kFlood, net::kChannels, 0, 0);
    ASSERT_TRUE(flood);
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = server.port();
    for (size_t i = 0; i < kFlood; ++i) enet_host_connect(flood, &to, net::kChannels, 0);
    size_t connected = 0, dropped = 0;
    auto pump = [&](Ms span) {
        auto end = Clock::now() + span;
        ENetEvent e;
        while (Clock::now() < end)
            if (enet_host_service(flood, &e, 5) > 0) {
                if (e.type == ENET_EVENT_TYPE_CONNECT) ++connected;
                if (e.type == ENET_EVENT_TYPE_DISCONNECT) ++dropped;
            }
    };
    pump(Ms(1000));
    EXPECT_LE(connected, 8u);
    EXPECT_GE(connected, 1u);
    // A player on another address signs in and plays through it all.
    Client player(server.port(), Client::Start::kKeyed, "127.0.0.3");
    ASSERT_TRUE(player.connected());
    ASSERT_TRUE(player.hello("Player"));
    // The silent ones are closed once their 5 s to sign in are over.
    size_t before = connected;
    pump(Ms(5500));
    EXPECT_TRUE(server.waitLine("closed: not signed in within its time", Ms(10)));
    EXPECT_GE(dropped, before);
    enet_host_destroy(flood);
}

void replaySignIn(ServerProcess& server) {
    // A sign-in seen on the wire, key offer and sealed hello, sent again from another connection.
    Client owner(server.port());
    auto made = owner.hello("Owner");
    ASSERT_TRUE(made && made->token);
    Client again(server.port(), Client::Start::kConnected);
    ASSERT_TRUE(again.exchangeKeys());
    again.send(net::Hello{made->token, "Owner"});
    ASSERT_TRUE(again.waitFor<net::Welcome>());
    ASSERT_EQ(again.sent.size(), 2u);  // the key offer and the sealed hello
    Client thief(server.port(), Client::Start::kConnected, "127.0.0.4");
    thief.sendRaw(net::kControlChannel, again.sent[0]);
    thief.sendRaw(net::kControlChannel, again.sent[1]);
    thief.pump(500);
    EXPECT_FALSE(thief.waitFor<net::Welcome>(Ms(10)));
    EXPECT_TRUE(thief.disconnected());
    EXPECT_TRUE(server.waitLine("a sealed message that does not open", Ms(10)));
    // The token itself never crossed in the clear.
    for (const auto& packet : again.sent)
        EXPECT_EQ(
            std::search(packet.begin(), packet.end(), made->token->begin(), made->token->end()),
            packet.end());
}

void signInTwice(ServerProcess& server) {
    Client first(server.port());
    auto made = first.hello("Twice");
    ASSERT_TRUE(made && made->token);
    Client second(server.port());
    ASSERT_TRUE(second.hello("Twice", made->token));
    auto told = first.waitFor<net::Refused>();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->code, net::Refused::Code::kElsewhere);
    first.pump(300);
    EXPECT_TRUE(first.disconnected());
    second.send(net::PostScore{1, 45000});
    auto taken = second.waitFor<net::ScoreTaken>();
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->ok);
}

void otherVersion(ServerProcess& server) {
    Client old(server.port(), Client::Start::kConnected);
    old.sendRaw(net::kControlChannel, {net::kVersion - 1, 1, 0, 3, 'O', 'l', 'd'});
    auto told = old.waitFor<net::Refused>();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->code, net::Refused::Code::kVersion);
    EXPECT_NE(told->text.find("update the game"), std::string::npos) << told->text;
    old.pump(300);
    EXPECT_TRUE(old.disconnected());
    EXPECT_FALSE(server.waitLine("sent away", Ms(10)));
}

void manyAccounts(ServerProcess& server) {
    int opened = 0;
    std::optional<net::Refused> refused;
    for (int i = 0; i < 8 && !refused; ++i) {
        Client c(server.port(), Client::Start::kKeyed, "127.0.0.5");
        c.send(net::Hello{std::nullopt, "Bulk" + std::to_string(i)});
        c.pump(50);
        if (c.waitFor<net::Welcome>(Ms(1000)))
            ++opened;
        else
            refused = c.waitFor<net::Refused>(Ms(10));
    }
    EXPECT_EQ(opened, 5);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, net::Refused::Code::kLimited);
    Client elsewhere(server.port(), Client::Start::kKeyed, "127.0.0.6");
    EXPECT_TRUE(elsewhere.hello("Fair"));
}

void impossibleScores(ServerProcess& server) {
    Client c(server.port());
    ASSERT_TRUE(c.hello("Poster"));
    struct Post {
        std::int64_t ms;
        bool taken;
        const char* why;
    };
    // Level 1's reference ride is 38.90 s: two fifths of it are 15.55 s.
    for (const Post& p : std::vector<Post>{{0, false, "cannot be ridden"},
                                           {1, false, "cannot be ridden"},
                                           {15000, false, "cannot be ridden"},
                                           {3'600'001, false, "beyond an hour"},
                                           {INT64_MAX, false, "beyond an hour"},
                                           {38900, true, ""}}) {
        c.send(net::PostScore{1, p.ms});
        auto answer = c.waitFor<net::ScoreTaken>();
        ASSERT_TRUE(answer) << p.ms;
        EXPECT_EQ(answer->ok, p.taken) << p.ms;
        EXPECT_NE(answer->reason.find(p.why), std::string::npos) << p.ms << ": " << answer->reason;
    }
    c.send(net::QueryBoard{1});
    auto page = c.waitFor<net::BoardPage>();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->top.size(), 1u);
    EXPECT_EQ(page->top[0].score, 38900);
}

void fakeFinish(ServerProcess& server) {
    // Three cheats: one finishes before the gate, one right after it with a time the race has
    // not had yet, one with a time nobody can ride the level in.
    auto r = roomOf(server, 4);
    r.cheat(1).send(net::Finish{500});
    auto early = r.cheat(1).waitFor<net::Refused>();
    ASSERT_TRUE(early);
    EXPECT_EQ(early->code, net::Refused::Code::kFinish);
    EXPECT_NE(early->text.find("before the start"), std::string::npos) << early->text;
    for (auto& p : r.players) p->send(net::Ready{});
    ASSERT_TRUE(r.honest().waitFor<net::Gate>());
    std::this_thread::sleep_for(Ms(900));
    r.cheat(2).send(net::Finish{40000});
    auto soon = r.cheat(2).waitFor<net::Refused>();
    ASSERT_TRUE(soon);
    EXPECT_NE(soon->text.find("sooner than the race allows"), std::string::npos) << soon->text;
    r.cheat(3).send(net::Finish{1000});
    auto fast = r.cheat(3).waitFor<net::Refused>();
    ASSERT_TRUE(fast);
    EXPECT_NE(fast->text.find("cannot be ridden"), std::string::npos) << fast->text;
    // Once refused, a racer's race is over: a second try is refused too.
    r.cheat(1).send(net::Finish{40000});
    auto again = r.cheat(1).waitFor<net::Refused>();
    ASSERT_TRUE(again);
    EXPECT_NE(again->text.find("already has"), std::string::npos) << again->text;
    // The honest player hears of each as a racer who did not finish, never of a time.
    r.honest().pump(200);
    std::set<std::string> out;
    while (auto f = r.honest().waitFor<net::Finished>(Ms(10))) {
        EXPECT_EQ(f->ms, net::Finished::kDidNotFinish) << f->member;
        EXPECT_TRUE(out.insert(f->member).second) << f->member << " told twice";
    }
    std::set<std::string> cheats;
    for (const auto& m : r.list.members)
        if (m.id != r.list.self) cheats.insert(m.id);
    EXPECT_EQ(out, cheats);
}

void neverReady(ServerProcess& server) {
    auto r = roomOf(server, 2);
    r.honest().send(net::Ready{});
    // The gate waits for the silent member no longer than the server's ready wait (1 s here).
    auto out = r.cheat().waitFor<net::Refused>(Ms(3000));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->code, net::Refused::Code::kNotReady);
    auto left = r.honest().waitFor<net::MemberLeft>(Ms(500));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->member.name, "Cheat1");
    EXPECT_TRUE(r.honest().waitFor<net::Gate>(Ms(500)));
}

}  // namespace

class HostileClient : public ::testing::TestWithParam<Attack> {};

// Runs inside the private network namespace the last test makes (the attacks come from several
// addresses of the loopback network); skipped elsewhere.
TEST_P(HostileClient, NeitherBreaksNorFoolsTheServer) {
    if (!std::getenv("SCOOTER_HOSTILE_NETWORK"))
        GTEST_SKIP() << "runs inside AllInANetworkOfTheirOwn";
    TempDir dir;
    // Times are taken as posted: these attacks are on the board's own checks and limits.
    std::vector<std::string> options = kRealLimits;
    options.push_back("--trust-times");
    options.insert(options.end(), GetParam().options.begin(), GetParam().options.end());
    ServerProcess server(dir.path(), options);
    ASSERT_NE(server.port(), 0);
    GetParam().run(server);
    if (HasFailure())
        for (const auto& l : server.lines()) std::cerr << "server: " << l << "\n";
}

INSTANTIATE_TEST_SUITE_P(Attacks, HostileClient,
                         ::testing::Values(Attack{"FloodsConnections", {}, floodConnections},
                                           Attack{"ReplaysACapturedSignIn", {}, replaySignIn},
                                           Attack{"SignsInTwice", {}, signInTwice},
                                           Attack{"SpeaksAnotherVersion", {}, otherVersion},
                                           Attack{"OpensManyAccounts", {}, manyAccounts},
                                           Attack{"PostsImpossibleScores", {}, impossibleScores},
                                           Attack{"FakesAFinish", {"--room-size", "4"}, fakeFinish},
                                           Attack{"NeverSaysReady",
                                                  {"--room-size", "2", "--ready-wait", "1000"},
                                                  neverReady}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostileClients, AllInANetworkOfTheirOwn) {
    if (std::getenv("SCOOTER_HOSTILE_NETWORK")) GTEST_SKIP() << "already inside";
    if (std::system("unshare -rn sh -c 'ip link set lo up' > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "network namespaces are not allowed here (unshare -rn failed)";
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string script = "ip link set lo up && SCOOTER_HOSTILE_NETWORK=1 exec '" + self +
                         "' --gtest_filter=Attacks/HostileClient.*";
    int status = std::system(("unshare -rn sh -c \"" + script + "\"").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "an attack inside the namespace got through (output above)";
}
