// Whole online races as processes: the real server and two to four headless
// games on the loopback address, each launched into level 1 online, riding
// to the finish; every game's results table must hold the same times. Also
// with a fifth of the UDP packets lost (in a private network namespace), and
// with one game killed mid-race.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "tests/net/enet_once.h"
#include "tests/net/game_process.h"
#include "tests/net/server_fixture.h"

using namespace nettest;

namespace {

struct Race {
    // The room connects when all its players wait, however long the games take to start and
    // sign in (the server's wait for more players never runs out first). A game that waits
    // spends its frames meanwhile, twenty times faster than real time: a game that started
    // seconds before the others used thousands. So the games get frames to spare, the pedal is
    // pressed again till the last 2600 (the level's 40 s), and each game is stopped once its
    // results are final.
    // serverOptions go to the server too; beforeGames runs once it listens (its port given).
    explicit Race(int players, int frames = 20000, const char* pace = kFastPace,
                  const char* peerTimeoutMs = "3500", int firstPress = 900,
                  const char* serverPace = nullptr, std::vector<std::string> serverOptions = {},
                  const std::function<void(std::uint16_t)>& beforeGames = {}) {
        std::ofstream(dir.path() / "ride.json") << ride(firstPress, frames - 2600);
        std::vector<std::string> options = {"--match-wait",   "600",
                                            "--room-size",    std::to_string(players),
                                            "--peer-timeout", peerTimeoutMs,
                                            "--race-rate",    "3000",
                                            "--race-pace",    serverPace ? serverPace : pace};
        options.insert(options.end(), serverOptions.begin(), serverOptions.end());
        server = std::make_unique<ServerProcess>(dir.path() / "server", options);
        if (beforeGames && server->port()) beforeGames(server->port());
        for (int n = 1; n <= players; ++n)
            games.push_back(std::make_unique<Game>(dir.path(), n, server->port(), frames, pace));
    }
    bool finish(Ms limit = Ms(40000)) {
        auto until = Clock::now() + limit;
        bool all = true;
        for (auto& g : games) all = g->waitFinal(until) && all;
        return all;
    }
    ~Race() {
        // What the games said, for a race that went wrong.
        if (::testing::Test::HasFailure()) {
            for (const auto& l : server->lines()) std::cerr << "server: " << l << "\n";
            for (size_t n = 1; n <= games.size(); ++n) {
                std::ifstream in(dir.path() / ("data" + std::to_string(n) + ".out"));
                std::string text((std::istreambuf_iterator<char>(in)), {});
                std::cerr << "--- game " << n << ":\n"
                          << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
                // Where its race stood: the frames at which the scene, the countdown or the finish
                // changed.
                std::ifstream trace(dir.path() / ("game" + std::to_string(n) + ".jsonl"));
                std::string line, was;
                while (std::getline(trace, line)) {
                    auto j = nlohmann::json::parse(line, nullptr, false);
                    if (j.is_discarded()) continue;
                    std::string now = j.value("scene", "") + " " + j.value("countdown", "") + " " +
                                      (j.value("finished", false) ? "finished" : "") + " " +
                                      std::to_string(static_cast<int>(j.value("x", 0.0) / 100));
                    if (now != was) std::cerr << "frame " << j["frame"] << ": " << now << "\n";
                    was = now;
                }
            }
        }
    }
    TempDir dir;
    std::unique_ptr<ServerProcess> server;
    std::vector<std::unique_ptr<Game>> games;
};

std::set<std::string> names(const Results& r) {
    std::set<std::string> out;
    for (const auto& [name, time] : r) out.insert(name);
    return out;
}

std::set<std::string> riders(std::initializer_list<int> ns) {
    std::set<std::string> out;
    for (int n : ns) out.insert("Rider" + std::to_string(n));
    return out;
}

// Every game shows the same names with the same times, every finisher among
// them. A time crosses the network as text of 7 digits, so another game may
// hold it a float's last bit apart.
void expectOneTable(Race& race, const std::set<std::string>& who, size_t games) {
    Results first = race.games[0]->results();
    EXPECT_EQ(names(first), who);
    // A racer who left unfinished is placed as such (shown "DNF").
    for (const auto& [name, time] : first) {
        if (time != -1.f) {
            EXPECT_GT(time, 35.f) << name;
        }
    }
    for (size_t k = 1; k < games; ++k) {
        Results other = race.games[k]->results();
        EXPECT_EQ(names(other), who) << "game " << k + 1;
        for (const auto& [name, time] : other)
            if (first.count(name)) {
                EXPECT_NEAR(time, first[name], 1e-4) << "game " << k + 1 << ", " << name;
            }
    }
}

// One process that holds as many connections as the server has room for, none of which ever
// says a word: 4,000 asked from 127.0.0.2 alone, and 8 from each of 500 other addresses (the
// most one address may hold), every one asked again as soon as the server ends it.
class SilentFlood {
  public:
    explicit SilentFlood(std::uint16_t port) : port_(port) {
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    size_t connected() const { return connected_; }

  private:
    void run(std::stop_token stop) {
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port_;
        std::vector<ENetHost*> hosts;
        auto open = [&](const std::string& from, size_t peers) {
            ENetAddress a{};
            enet_address_set_host_ip(&a, from.c_str());
            ENetHost* h = enet_host_create(&a, peers, net::kChannels, 0, 0);
            if (!h) return;
            for (size_t i = 0; i < peers; ++i) enet_host_connect(h, &to, net::kChannels, 0);
            hosts.push_back(h);
        };
        open("127.0.0.2", 4000);
        for (int k = 0; k < 500; ++k)
            open("127.1." + std::to_string(k / 250) + "." + std::to_string(k % 250 + 1), 8);
        while (!stop.stop_requested()) {
            for (ENetHost* h : hosts) {
                ENetEvent e;
                while (enet_host_service(h, &e, 0) > 0) {
                    if (e.type == ENET_EVENT_TYPE_CONNECT) ++connected_;
                    // Ended, or never let in: asked again at once.
                    if (e.type == ENET_EVENT_TYPE_DISCONNECT)
                        enet_host_connect(h, &to, net::kChannels, 0);
                }
            }
            std::this_thread::sleep_for(Ms(1));
        }
        for (ENetHost* h : hosts) enet_host_destroy(h);
    }
    std::uint16_t port_;
    std::atomic<size_t> connected_{0};
    std::jthread thread_;
};

}  // namespace

class WholeRace : public ::testing::TestWithParam<int> {};

TEST_P(WholeRace, EveryGameShowsTheSameResults) {
    const int players = GetParam();
    Race race(players);
    ASSERT_NE(race.server->port(), 0);
    ASSERT_TRUE(race.finish());
    std::set<std::string> who;
    for (int n = 1; n <= players; ++n) who.insert("Rider" + std::to_string(n));
    expectOneTable(race, who, race.games.size());
    EXPECT_TRUE(
        race.server->waitLine("connected, " + std::to_string(players) + " players", Ms(10)));
}

INSTANTIATE_TEST_SUITE_P(Players, WholeRace, ::testing::Values(2, 3, 4),
                         [](const auto& info) { return std::to_string(info.param) + "Players"; });

TEST(WholeRaceWithFaults, AGameKilledMidRaceLeavesTheOthersToFinish) {
    Race race(3);
    ASSERT_NE(race.server->port(), 0);
    // The race runs from about 0.5 s to 3 s of real time.
    ASSERT_TRUE(race.server->waitLine("connected, 3 players", Ms(5000)));
    std::this_thread::sleep_for(Ms(1200));
    race.games[2]->kill();
    ASSERT_TRUE(race.games[0]->waitFinal(Clock::now() + Ms(40000)));
    ASSERT_TRUE(race.games[1]->waitFinal(Clock::now() + Ms(40000)));
    EXPECT_TRUE(race.server->waitLine("nothing heard from it in time, 2 left in it", Ms(10)));
    expectOneTable(race, riders({1, 2, 3}), 2);
    EXPECT_EQ(race.games[0]->results()["Rider3"], -1.f) << "the killed game is not placed as DNF";
}

TEST(WholeRaceWithFaults, AFinishTheServerRefusesIsShownWithItsReason) {
    // The server clocks the race at real time while the games ride twenty times faster: every
    // finish comes far sooner than its time allows.
    Race race(2, 20000, kFastPace, "3500", 900, "1");
    ASSERT_NE(race.server->port(), 0);
    ASSERT_TRUE(race.finish());
    ASSERT_TRUE(race.server->waitLine("'s finish refused: a finish in", Ms(10)));
    for (size_t n = 1; n <= race.games.size(); ++n) {
        auto& game = race.games[n - 1];
        // Its own rider is DNF, and so is the other: the server told it of that refused finish
        // (not only of the other game leaving), and the table was final.
        Results shown = game->results();
        EXPECT_EQ(shown.size(), 2u) << "game " << n;
        for (const auto& [name, time] : shown) EXPECT_EQ(time, -1.f) << name;
        EXPECT_TRUE(game->last().value("final", false)) << "game " << n;
        std::string other = "Rider" + std::to_string(3 - n);
        EXPECT_NE(game->output().find("race: " + other +
                                      " did not finish: the server did not "
                                      "take that finish"),
                  std::string::npos)
            << "game " << n;
        std::string note = game->last().value("serverNote", "");
        EXPECT_EQ(note.rfind("finish not taken: a finish in ", 0), 0u) << note;
        EXPECT_NE(note.find("sooner than the race allows"), std::string::npos) << note;
    }
}

// Runs inside the private network namespace the next test makes; skipped elsewhere.
TEST(WholeRaceWithFaults, InsideALossyNetwork) {
    if (!std::getenv("SCOOTER_LOSSY_NETWORK"))
        GTEST_SKIP() << "runs inside LosingAFifthOfThePackets";
    // At real time, as players race: a connection, its sign-in and the request take a few tries
    // each, resent every quarter second at most, so the gate opens within seconds; the server
    // gives a game up after its default wait. 3600 frames are a minute: the first press after the
    // gate comes by frame 900, the finish about 2400 frames later.
    Race race(3, 3600, "1", "4000", 300);
    ASSERT_NE(race.server->port(), 0);
    ASSERT_TRUE(race.finish(Ms(75000)));
    expectOneTable(race, riders({1, 2, 3}), 3);
}

TEST(WholeRaceWithFaults, LosingAFifthOfThePackets) {
    if (std::getenv("SCOOTER_LOSSY_NETWORK")) GTEST_SKIP() << "already inside";
    if (std::system("unshare -rn true > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "network namespaces are not allowed here (unshare -rn failed)";
    if (std::system(
            "unshare -rn sh -c 'ip link set lo up && nft add table inet probe' > /dev/null 2>&1") !=
        0)
        GTEST_SKIP() << "no loopback with nftables in a namespace here (ip or nft missing, or no "
                        "nf_tables in "
                        "the kernel)";
    // Loopback only, and every UDP packet leaving anything in the namespace
    // (both ways, then) dropped at random one time in five.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string script =
        "ip link set lo up && nft add table inet loss && "
        "nft add chain inet loss out '{ type filter hook output priority 0; }' && "
        "nft add rule inet loss out meta l4proto udp numgen random mod 100 '<' 20 drop && "
        "SCOOTER_LOSSY_NETWORK=1 exec '" +
        self + "' --gtest_filter=WholeRaceWithFaults.InsideALossyNetwork";
    int status = std::system(("unshare -rn sh -c \"" + script + "\"").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "the race inside the lossy network failed (its output is above)";
}

// Runs inside the private network namespace the next test makes; skipped elsewhere.
TEST(WholeRaceWithFaults, InsideAFloodOfSilentConnections) {
    if (!std::getenv("SCOOTER_FLOODED_NETWORK"))
        GTEST_SKIP() << "runs inside AFloodOfSilentConnectionsLocksNobodyOut";
    // The server as it runs for players (8 connections an address, room for 4,000), full of the
    // flood before the two players' games start.
    std::unique_ptr<SilentFlood> flood;
    auto begun = Clock::now();
    Race race(2, 20000, kFastPace, "3500", 900, nullptr, {"--per-address", "8"},
              [&](std::uint16_t port) {
                  flood = std::make_unique<SilentFlood>(port);
                  while (flood->connected() < 3500 && Clock::now() - begun < Ms(15000))
                      std::this_thread::sleep_for(Ms(20));
              });
    ASSERT_NE(race.server->port(), 0);
    EXPECT_GE(flood->connected(), 3500u) << "the flood never filled the server";
    // A player of another address gets in at once, not when the flood's time to sign in is over.
    auto knocked = Clock::now();
    Client player(race.server->port(), Client::Start::kKeyed, "127.0.0.3");
    ASSERT_TRUE(player.connected());
    EXPECT_TRUE(player.hello("Player"));
    EXPECT_LT(Clock::now() - knocked, Ms(2500)) << "let in only as the flood timed out";
    ASSERT_TRUE(race.finish(Ms(60000)));
    expectOneTable(race, riders({1, 2}), 2);
    EXPECT_TRUE(race.server->waitLine("crowded: ", Ms(10)));
}

TEST(WholeRaceWithFaults, AFloodOfSilentConnectionsLocksNobodyOut) {
    if (std::getenv("SCOOTER_FLOODED_NETWORK")) GTEST_SKIP() << "already inside";
    if (std::system("unshare -rn sh -c 'ip link set lo up' > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "network namespaces are not allowed here (unshare -rn failed)";
    // The flood comes from many addresses of the loopback network: in a namespace of its own,
    // whose loopback is all there is.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string script = "ip link set lo up && SCOOTER_FLOODED_NETWORK=1 exec '" + self +
                         "' --gtest_filter=WholeRaceWithFaults.InsideAFloodOfSilentConnections";
    int status = std::system(("unshare -rn sh -c \"" + script + "\"").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the race inside the flood failed (its output is above)";
}
