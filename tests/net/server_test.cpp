// The game server as a real process with real ENet clients on 127.0.0.1:
// matchmaking, rooms, relay, abuse, departures, accounts and leaderboards.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>

#include "tests/net/enet_once.h"
#include "tests/net/server_fixture.h"

using namespace nettest;

namespace {

using Clients = std::vector<std::unique_ptr<Client>>;

// n signed-in clients named <prefix>1..n.
Clients signedIn(ServerProcess& server, int n, const std::string& prefix) {
    Clients out;
    for (int i = 0; i < n; ++i) {
        out.push_back(std::make_unique<Client>(server.port()));
        EXPECT_TRUE(out.back()->connected());
        EXPECT_TRUE(out.back()->hello(prefix + std::to_string(i + 1)));
    }
    return out;
}

void ask(Clients& cs, int variant) {
    for (auto& c : cs) c->send(net::QuickGame{1, 3, variant});
}

std::vector<net::RoomReady> rooms(Clients& cs, Ms limit = Ms(2000)) {
    std::vector<net::RoomReady> out;
    for (auto& c : cs) {
        auto r = c->waitFor<net::RoomReady>(limit);
        EXPECT_TRUE(r);
        if (r) out.push_back(*r);
    }
    return out;
}

// The members a room lists, the same for every member, each one in it as itself.
void expectOneRoom(const std::vector<net::RoomReady>& rs, const std::vector<std::string>& names) {
    ASSERT_EQ(rs.size(), names.size());
    std::vector<std::string> listed;
    for (const auto& m : rs[0].members) listed.push_back(m.name);
    EXPECT_EQ(listed, names);
    for (size_t i = 0; i < rs.size(); ++i) {
        EXPECT_EQ(rs[i].members, rs[0].members);
        EXPECT_EQ(rs[i].self, rs[0].members[i].id)
            << "member " << i << " is not itself in the list";
    }
}

}  // namespace

TEST(GameServer, MatchesOnlyTheSameVariantInRoomsOfTwoToFour) {
    TempDir dir;
    ServerProcess server(dir.path(), {"--match-wait", "0.5"});
    ASSERT_NE(server.port(), 0);

    auto four = signedIn(server, 4, "Four");
    auto other = signedIn(server, 1, "Lone");
    auto start = Clock::now();
    ask(four, 5);
    ask(other, 6);
    // Four players connect at once, without the wait.
    expectOneRoom(rooms(four, Ms(400)), {"Four1", "Four2", "Four3", "Four4"});
    EXPECT_LT(Clock::now() - start, Ms(450));

    auto three = signedIn(server, 3, "Three");
    auto two = signedIn(server, 2, "Two");
    ask(three, 7);
    ask(two, 8);
    auto p = two[0]->waitFor<net::Progress>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->found, std::vector<std::string>{"Two1"});
    // Fewer than four connect when the wait ends, and not before.
    EXPECT_FALSE(three[0]->waitFor<net::RoomReady>(Ms(300)));
    expectOneRoom(rooms(three), {"Three1", "Three2", "Three3"});
    expectOneRoom(rooms(two), {"Two1", "Two2"});
    // One player alone stays waiting past the wait.
    EXPECT_FALSE(other[0]->waitFor<net::RoomReady>(Ms(200)));
    auto line = server.waitLine("variant 7: connected, 3 players", Ms(100));
    EXPECT_TRUE(line);
}

TEST(GameServer, RelaysOnlyWithinTheRoomUnderTheSendersIdentifier) {
    TempDir dir;
    ServerProcess server(dir.path(), {"--match-wait", "0.2"});
    auto a = signedIn(server, 2, "A");
    auto b = signedIn(server, 2, "B");
    ask(a, 3);
    ask(b, 4);
    auto ra = rooms(a);
    rooms(b);
    ASSERT_EQ(ra.size(), 2u);

    std::vector<std::uint8_t> ready{'r', 'e', 'a', 'd', 'y', ':', '1'};
    a[0]->send(net::Send{ready});
    auto got = a[1]->waitFor<net::Relayed>();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->sender, ra[0].self);
    EXPECT_EQ(got->payload, ready);
    // A message forged as the server's, claiming another sender, goes nowhere.
    a[0]->sendRaw(net::kRaceChannel, net::encode(net::Relayed{ra[1].self, ready}));
    EXPECT_FALSE(a[1]->waitFor<net::Relayed>(Ms(150)));
    for (auto& c : b) EXPECT_EQ(c->count<net::Relayed>(), 0u);
    EXPECT_EQ(a[0]->count<net::Relayed>(), 0u);
}

// The server reads and sends its datagrams many to a system call: a pile of them that waited
// for it (the server held still) is relayed whole, a datagram longer than any of ENet's is
// dropped on its own, and the server's last line tells the calls.
TEST(GameServer, RelaysAPileOfDatagramsWholeInFewSystemCalls) {
    TempDir dir;
    ServerProcess server(dir.path(), {"--match-wait", "0.2"});
    auto cs = signedIn(server, 4, "P");
    ask(cs, 12);
    rooms(cs);
    constexpr int kEach = 80;  // within a member's burst allowance; 320 datagrams together
    server.pause();
    int raw = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server.port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<std::uint8_t> huge(5000, 0x5a);
    for (int i = 0; i < kEach; ++i) {
        for (size_t c = 0; c < cs.size(); ++c)
            cs[c]->send(net::Send{{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(i)}});
        if (i == 5)
            sendto(raw, huge.data(), huge.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    close(raw);
    server.resume();
    for (size_t c = 0; c < cs.size(); ++c) {
        std::set<std::vector<std::uint8_t>> heard;
        auto end = Clock::now() + Ms(3000);
        while (heard.size() < 3 * kEach && Clock::now() < end)
            if (auto r = cs[c]->waitFor<net::Relayed>(Ms(50))) heard.insert(r->payload);
        EXPECT_EQ(heard.size(), 3u * kEach) << "member " << c;
    }
    ASSERT_EQ(server.stop(), 0);
    auto line = server.waitLine("datagrams:", Ms(100));
    ASSERT_TRUE(line);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        *line, m,
        std::regex(
            R"((\d+) sent in (\d+) calls \(\d+ refused by the kernel, at most (\d+) a call\), )"
            R"((\d+) read in \d+ calls \((\d+) too long for ENet, dropped; at most (\d+) a call)")))
        << *line;
    auto sent = std::stoull(m[1]), sendCalls = std::stoull(m[2]), mostSent = std::stoull(m[3]);
    auto read = std::stoull(m[4]), mostRead = std::stoull(m[6]);
    // The pile lay whole in the socket when the server woke, so it was read a batch at a time;
    // the counts over the server's life also hold its lone datagrams (sign-ins, pings, timers),
    // as many as the machine's load makes, so the test looks at the largest batch.
    EXPECT_GE(read, 4u * kEach);
    EXPECT_GE(mostRead, 16u) << *line;
    // ENet packs a pass's messages for one member into one datagram: the pile's relays go as a
    // few datagrams, one a member, sent together.
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sendCalls, sent) << *line;
    EXPECT_GE(mostSent, cs.size()) << *line;
    EXPECT_EQ(m[5], "1");
}

TEST(GameServer, RateLimitsAMemberAndSendsAwayOneThatKeepsFlooding) {
    TempDir dir;
    ServerProcess server(dir.path(), {"--match-wait", "0.1"});
    auto cs = signedIn(server, 2, "R");
    ask(cs, 9);
    rooms(cs);
    // A burst well past the allowance: the partner gets the allowance only.
    std::vector<std::uint8_t> pos{'p', 'l', 'a', 'y', 'e', 'r', '1', ':', '1', ':', '2'};
    for (int i = 0; i < 200; ++i) cs[0]->send(net::Send{pos});
    cs[1]->pump(300);
    size_t got = cs[1]->count<net::Relayed>();
    EXPECT_GE(got, 100u);
    EXPECT_LE(got, 160u);
    EXPECT_FALSE(cs[0]->disconnected());
    // Flooding on: sent away, and the partner told that it left.
    for (int i = 0; i < 600 && !cs[0]->disconnected(); ++i) {
        cs[0]->send(net::Send{pos});
        if (i % 50 == 0) cs[0]->pump(1);
    }
    auto left = cs[1]->waitFor<net::MemberLeft>();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->member.name, "R1");
    EXPECT_TRUE(server.waitLine("sent away: flooding", Ms(500)));
}

TEST(GameServer, DropsMalformedPacketsAndSendsAwayAClientThatKeepsSendingThem) {
    TempDir dir;
    ServerProcess server(dir.path(), {"--trust-times"});
    Client patient(server.port());
    // Requests before signing in and a few bad packets are dropped; the client stays.
    patient.send(net::PostScore{1, 45000});
    patient.sendRaw(net::kControlChannel, {net::kVersion, 1, 0, 200});
    patient.sendRaw(net::kControlChannel, {0x7F});
    EXPECT_FALSE(patient.waitFor<net::ScoreTaken>(Ms(200)));
    ASSERT_TRUE(patient.hello("Patient"));

    Client noisy(server.port());
    for (int i = 0; i < 40 && !noisy.disconnected(); ++i) {
        noisy.sendRaw(net::kControlChannel, {net::kVersion, static_cast<std::uint8_t>(100 + i)});
        noisy.pump(5);
    }
    noisy.pump(300);
    EXPECT_TRUE(noisy.disconnected());
    auto refused = noisy.waitFor<net::Refused>(Ms(10));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, net::Refused::Code::kAbuse);
    // The server carries on for everyone else.
    patient.send(net::PostScore{1, 45000});
    auto taken = patient.waitFor<net::ScoreTaken>();
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->ok);
}

TEST(GameServer, TellsTheRoomWhenAMemberLeavesOrTimesOut) {
    TempDir dir;
    ServerProcess server(dir.path(), {"--match-wait", "0.1", "--peer-timeout", "400"});
    auto cs = signedIn(server, 3, "L");
    ask(cs, 2);
    auto rs = rooms(cs);
    ASSERT_EQ(rs.size(), 3u);

    cs[0]->send(net::Leave{});
    for (int i : {1, 2}) {
        auto left = cs[i]->waitFor<net::MemberLeft>();
        ASSERT_TRUE(left);
        EXPECT_EQ(left->member, rs[0].members[0]);
    }
    // Quiet members that still answer are heard through their acknowledgements and pings alone.
    for (int round = 0; round < 12; ++round)
        for (int i : {1, 2}) cs[i]->pump(50);
    for (int i : {1, 2}) EXPECT_FALSE(cs[i]->disconnected());
    EXPECT_FALSE(cs[2]->waitFor<net::MemberLeft>(Ms(10)));
    cs[1]->vanish();
    auto timedOut = cs[2]->waitFor<net::MemberLeft>(Ms(3000));
    ASSERT_TRUE(timedOut);
    EXPECT_EQ(timedOut->member, rs[0].members[1]);
    // The last one carries on alone; its messages go nowhere and harm nothing.
    cs[2]->send(net::Send{{'x'}});
    EXPECT_TRUE(server.waitLine("room 1: p", Ms(100)));
}

TEST(GameServer, AccountsAreTokensKeptAsDigestsAndScoresNeedThem) {
    TempDir dir;
    net::Token token{};
    {
        ServerProcess server(dir.path(), {"--trust-times"});
        Client first(server.port());
        auto welcome = first.hello("Ann");
        ASSERT_TRUE(welcome);
        ASSERT_TRUE(welcome->token);
        token = *welcome->token;
        first.send(net::PostScore{4, 41000});
        first.send(net::PostScore{4, 39000});
        first.send(net::PostScore{4, 45000});
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(first.waitFor<net::ScoreTaken>());

        Client stranger(server.port());
        net::Token guess = token;
        guess[0] ^= 1;
        stranger.send(net::Hello{guess, "Ann"});
        auto refused = stranger.waitFor<net::Refused>();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->code, net::Refused::Code::kUnknownAccount);
        EXPECT_EQ(server.stop(), 0);
        std::string log;
        for (const auto& l : server.lines()) log += l + "\n";
        EXPECT_NE(log.find("stopped:"), std::string::npos);
        // Neither the log nor the database holds the token.
        static const char* kHex = "0123456789abcdef";
        std::string hex;
        for (auto b : token) hex += {kHex[b >> 4], kHex[b & 15]};
        EXPECT_EQ(log.find(hex), std::string::npos);
    }
    std::ifstream db(dir.path() / "accounts.db", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(db)), {});
    EXPECT_EQ(bytes.find(std::string(token.begin(), token.end())), std::string::npos);

    // A later connection with the token is the same account, renamed; its best time stays.
    ServerProcess again(dir.path(), {"--trust-times"});
    Client back(again.port());
    auto welcome = back.hello("Annie", token);
    ASSERT_TRUE(welcome);
    EXPECT_FALSE(welcome->token);
    auto other = std::make_unique<Client>(again.port());
    ASSERT_TRUE(other->hello("Bob"));
    other->send(net::PostScore{4, 40000});
    ASSERT_TRUE(other->waitFor<net::ScoreTaken>());
    back.send(net::QueryBoard{4});
    auto page = back.waitFor<net::BoardPage>();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->top.size(), 2u);
    EXPECT_EQ(page->top[0], (net::BoardEntry{1, "Annie", 39000}));
    EXPECT_EQ(page->top[1], (net::BoardEntry{2, "Bob", 40000}));
    EXPECT_EQ(page->mine, page->top[0]);
}

TEST(GameServer, NoClientKeepsTheDatabaseBusy) {
    TempDir dir;
    ServerProcess server(dir.path(), {"--trust-times"});
    Client eager(server.port());
    ASSERT_TRUE(eager.hello("Eager"));
    // A leaderboard screen's worth at once is served; past it, posts are
    // answered as not taken and board requests refused, and the client stays.
    for (int i = 0; i < 50; ++i) eager.send(net::PostScore{1, 50000 - i});
    int taken = 0, refused = 0;
    for (int i = 0; i < 50; ++i) {
        auto answer = eager.waitFor<net::ScoreTaken>();
        ASSERT_TRUE(answer) << i;
        (answer->ok ? taken : refused)++;
    }
    // 45 at once, and 2 a second more if the posts are slow to arrive.
    EXPECT_GE(taken, 45);
    EXPECT_LE(taken, 47);
    EXPECT_EQ(taken + refused, 50);
    eager.send(net::QueryBoard{1});
    auto limited = eager.waitFor<net::Refused>();
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->code, net::Refused::Code::kLimited);
    EXPECT_FALSE(eager.disconnected());
    // Half a second later there is room for one more.
    std::this_thread::sleep_for(Ms(600));
    eager.send(net::QueryBoard{1});
    auto page = eager.waitFor<net::BoardPage>();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->top.size(), 1u);
    EXPECT_EQ(page->top[0].score, 50000 - (taken - 1));
}

TEST(GameServer, HoldsControlMessagesOverTheRateAndSendsAwayOnlyAFlood) {
    TempDir dir;
    ServerProcess server(dir.path(), {"--trust-times"});
    Client busy(server.port());
    ASSERT_TRUE(busy.hello("Busy"));
    // Twenty past the burst of sixty: the later ones wait for the rate (ten a second) and are
    // still opened in order, so the board asked for last is answered.
    for (int i = 0; i < 80; ++i) busy.send(net::Leave{});
    busy.send(net::QueryBoard{1});
    EXPECT_TRUE(busy.waitFor<net::BoardPage>(Ms(6000)));
    EXPECT_FALSE(busy.disconnected());
    EXPECT_FALSE(server.waitLine("sent away", Ms(100)));
    // More held than a burst's worth is a flood.
    for (int i = 0; i < 200; ++i) busy.send(net::Leave{});
    EXPECT_TRUE(server.waitLine("sent away: flooding", Ms(3000)));
}

// Runs inside the private network namespace the next test makes; skipped elsewhere.
TEST(GameServer, InsideANetworkWhereOneAddressFloods) {
    if (!std::getenv("SCOOTER_NAT_NETWORK"))
        GTEST_SKIP() << "runs inside ACrowdingAddressWaitsAloneNotThePlayersBehindANat";
    TempDir dir;
    // Room for 64, 16 of them kept free.
    ServerProcess server(dir.path(), {"--max-clients", "64"});
    ASSERT_NE(server.port(), 0);
    // A player behind a NAT (127.0.0.3) whose game is slow to speak, then a flood of silent
    // connections from 127.0.0.2.
    Client slow(server.port(), Client::Start::kConnected, "127.0.0.3");
    ASSERT_TRUE(slow.connected());
    std::vector<std::unique_ptr<Client>> flood;
    for (int i = 0; i < 60; ++i)
        flood.push_back(
            std::make_unique<Client>(server.port(), Client::Start::kSilent, "127.0.0.2"));
    for (int round = 0; round < 20 && !server.waitLine("crowded: ", Ms(50)); ++round)
        for (auto& c : flood) c->pump(1);
    ASSERT_TRUE(server.waitLine("crowded: ", Ms(10)));
    // The flooder waits; another player behind the same NAT as the slow one does not.
    Client next(server.port(), Client::Start::kKeyed, "127.0.0.3");
    EXPECT_TRUE(next.connected());
    EXPECT_TRUE(next.hello("Next"));
    Client flooder(server.port(), Client::Start::kKeyed, "127.0.0.2");
    EXPECT_FALSE(flooder.hello("Flooder", std::nullopt));
}

TEST(GameServer, ACrowdingAddressWaitsAloneNotThePlayersBehindANat) {
    if (std::getenv("SCOOTER_NAT_NETWORK")) GTEST_SKIP() << "already inside";
    if (std::system("unshare -rn sh -c 'ip link set lo up' > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "network namespaces are not allowed here (unshare -rn failed)";
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string script = "ip link set lo up && SCOOTER_NAT_NETWORK=1 exec '" + self +
                         "' --gtest_filter=GameServer.InsideANetworkWhereOneAddressFloods";
    int status = std::system(("unshare -rn sh -c \"" + script + "\"").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the test inside the namespace failed (its output above)";
}
