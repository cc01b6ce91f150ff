// Game servers as real processes sharing one PostgreSQL database (a server
// of the binary's own), with bare ENet clients on 127.0.0.1: any server
// signs in any account and serves the same boards, and a server whose
// database goes away keeps its rooms racing and refuses only what needs it.

#include <gtest/gtest.h>

#include <memory>

#include "tests/net/postgres_fixture.h"
#include "tests/net/server_fixture.h"

using namespace nettest;

namespace {

struct EnetOnce : ::testing::Environment {
    void SetUp() override { ASSERT_EQ(enet_initialize(), 0); }
    void TearDown() override { enet_deinitialize(); }
};
const auto* const kEnet = ::testing::AddGlobalTestEnvironment(new EnetOnce);

// A server of its own data folder (its own key) on the shared database.
struct SharedServer {
    SharedServer(const std::string& db, std::vector<std::string> extra = {}) {
        extra.insert(extra.begin(), {"--db", db});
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
    SharedServer a(db), b(db);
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
    ann.send(net::QueryBoard{4});
    page = ann.waitFor<net::BoardPage>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->top, (std::vector<E>{{1, "Bob", 40000}, {2, "Ann", 41000}}));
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
}
