// The server's stores, the SQLite file and a real PostgreSQL database, by the
// same tests: accounts, boards, the versioned schema, and for PostgreSQL the
// servers that open it together and a database that goes away and returns.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "server/store.h"
#include "tests/net/postgres_fixture.h"
#include "tests/services/temp_dir.h"

namespace {

using server::Store;

// Selects the backend a StoreTest case runs on. The fixture's helpers branch on it, so a test body
// is written once and holds for both stores; a test needs to ask for the backend itself only where
// the schemas differ, as with the sequences dropped below.
enum class Kind { kSqlite, kPostgres };

// gtest builds a new fixture for each case, so each starts on an empty store of its own. The
// folder and the URI stay the same for the fixture's life, which lets a test close its store,
// alter the data through sql() and call open() again on the same data.
class StoreTest : public ::testing::TestWithParam<Kind> {
  protected:
    void SetUp() override {
        if (GetParam() == Kind::kPostgres) {
            SKIP_WITHOUT_POSTGRES();
            uri_ = pgtest::Cluster::shared().newDatabase();
            database_ = uri_.substr(std::string("postgresql:///").size());
            database_ = database_.substr(0, database_.find('?'));
        }
    }
    bool postgres() const { return GetParam() == Kind::kPostgres; }

    // Passing why says that a failure is expected: the error goes to the caller and a null store
    // fails nothing here. Without it a null store is recorded as a failure with its error. That
    // check does not end the test, so callers still assert on the result before using it.
    std::unique_ptr<Store> open(std::string* why = nullptr) {
        std::string error;
        auto store = postgres() ? server::openPostgres(uri_, error)
                                : server::openSqlite(dir_.path() / "accounts.db", error);
        if (why) *why = error;
        EXPECT_TRUE(store || why) << error;
        return store;
    }
    // SQL behind the store's back; the first column of the first row, if any.
    std::string sql(const std::string& text) {
        if (postgres()) {
            auto& cluster = pgtest::Cluster::shared();
            // Only text that begins with exactly "SELECT" returns a value. Anything else, a
            // lower-case select or one after a space included, runs as a statement and yields an
            // empty string.
            if (text.rfind("SELECT", 0) == 0) return cluster.value(text, database_);
            std::string error = cluster.exec(text, database_);
            EXPECT_EQ(error, "") << text;
            return {};
        }
        // A second connection to the store's own file, opened for this one call. It may run while
        // the store is still open, as the row counts in the tests do.
        sqlite3* db = nullptr;
        sqlite3_open((dir_.path() / "accounts.db").c_str(), &db);
        std::string out;
        char* error = nullptr;
        // Called once per row. It captures nothing, so it converts to the C function pointer that
        // sqlite3_exec takes, and the result travels through the void pointer instead. A NULL
        // column arrives as a null pointer, which must not reach the string; returning 0 lets the
        // remaining rows run through.
        auto first = [](void* o, int, char** values, char**) {
            auto* s = static_cast<std::string*>(o);
            if (s->empty() && values[0]) *s = values[0];
            return 0;
        };
        EXPECT_EQ(sqlite3_exec(db, text.c_str(), first, &out, &error), SQLITE_OK)
            << text << ": " << (error ? error : "");
        // The message is allocated by SQLite and has to be released with its own function, which
        // accepts null when there was no error.
        sqlite3_free(error);
        sqlite3_close(db);
        return out;
    }
    // Both backends give the version as text, so tests compare it with std::to_string of a number.
    std::string version() {
        return postgres() ? sql("SELECT version FROM schema_version") : sql("PRAGMA user_version");
    }
    // Rewrites only the recorded number, not the tables. To imitate an older schema a test must
    // also drop what that schema lacked.
    void setVersion(int v) {
        // The first server's SQLite file set no version at all.
        if (postgres())
            sql("UPDATE schema_version SET version = " + std::to_string(v));
        else
            sql("PRAGMA user_version = " + std::to_string(v == 1 ? 0 : v));
    }

    servicestest::TempDir dir_;
    // Both stay empty for SQLite, which is reached through dir_ alone.
    std::string uri_, database_;
};

// A repeatable token for each seed. The first byte is seed * 31 modulo 256: 0, 31, 62 for seeds 0,
// 1, 2. As 31 is odd, no two seeds share a first byte, so different seeds never give the same
// token.
engine::net::Token token(std::uint8_t seed) {
    engine::net::Token t{};
    for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(seed * 31 + i);
    return t;
}

}  // namespace

TEST_P(StoreTest, AnAccountIsFoundByItsTokenWhoseDigestAloneIsKept) {
    auto store = open();
    ASSERT_TRUE(store);
    auto ann = store->create(token(1), "Ann");
    ASSERT_TRUE(ann) << store->error();
    auto bob = store->create(token(2), "Bob");
    ASSERT_TRUE(bob);
    EXPECT_NE(ann->id, bob->id);
    // A token held already opens no second account.
    EXPECT_FALSE(store->create(token(1), "Eve"));

    std::optional<server::Account> found;
    ASSERT_TRUE(store->find(token(1), found)) << store->error();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, ann->id);
    EXPECT_EQ(found->name, "Ann");
    EXPECT_TRUE(store->rename(ann->id, "Annie"));
    ASSERT_TRUE(store->find(token(1), found));
    EXPECT_EQ(found->name, "Annie");
    // Unknown is an answer, not a failure.
    auto near = token(1);
    // One flipped bit makes another token, so a lookup that compared only a leading part would
    // wrongly find Ann here.
    near[31] ^= 1;
    ASSERT_TRUE(store->find(near, found));
    EXPECT_FALSE(found);

    // Two rows, Ann's and Bob's: the refused account for Eve left none behind.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM accounts WHERE length(token_digest) = 32"), "2");
}

TEST_P(StoreTest, ABoardKeepsEachAccountsBestAndRanksEqualTimesTogether) {
    auto store = open();
    ASSERT_TRUE(store);
    std::vector<std::int64_t> ids;
    for (std::uint8_t i = 0; i < 5; ++i) {
        auto account = store->create(token(i), std::string(1, static_cast<char>('A' + i)));
        ASSERT_TRUE(account) << store->error();
        ids.push_back(account->id);
    }
    // A 40.0 s, then a worse 41.0 s that does not count; B 39.0; C 40.0 after A; D 38.0; E none.
    for (auto [who, ms] : std::vector<std::pair<int, std::int64_t>>{
             {0, 40000}, {1, 39000}, {0, 41000}, {2, 40000}, {3, 38000}})
        ASSERT_TRUE(store->post(ids[static_cast<size_t>(who)], 7, ms)) << store->error();
    // E has a time, but on board 8. Its missing entry on board 7 at the end of the test thus shows
    // that boards are kept apart.
    ASSERT_TRUE(store->post(ids[4], 8, 50000));

    auto page = store->page(ids[2], 7, 10);
    ASSERT_TRUE(page) << store->error();
    using E = engine::net::BoardEntry;
    // A shared time shares a rank, and within it the account that reached the time first is listed
    // first: A and C are both 3, A above C.
    EXPECT_EQ(page->top,
              (std::vector<E>{{1, "D", 38000}, {2, "B", 39000}, {3, "A", 40000}, {3, "C", 40000}}));
    EXPECT_EQ(page->mine, (E{3, "C", 40000}));
    // A better time moves the account up; the page is cut to its rows, the own entry is not.
    ASSERT_TRUE(store->post(ids[2], 7, 37000));
    page = store->page(ids[0], 7, 2);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->top, (std::vector<E>{{1, "C", 37000}, {2, "D", 38000}}));
    // The order is now C 37000, D 38000, B 39000, A 40000, so A is fourth, outside the two rows
    // asked for, and is still given its own entry.
    EXPECT_EQ(page->mine, (E{4, "A", 40000}));
    page = store->page(ids[4], 7, 10);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->mine);
}

TEST_P(StoreTest, TheSchemaIsBroughtUpToDateAndANewerOneRefused) {
    std::int64_t ann = 0;
    {
        // The inner scope closes the store before its tables are dropped, so that the next open()
        // has to read the version afresh and upgrade.
        auto store = open();
        ASSERT_TRUE(store);
        EXPECT_EQ(version(), std::to_string(server::kSchemaVersion));
        ann = store->create(token(1), "Ann")->id;
        ASSERT_TRUE(store->post(ann, 3, 45000));
    }
    // A database of the first schema: its accounts and boards, nothing newer.
    for (const char* table : {"evictions", "sessions", "seats", "waiting", "servers", "replays",
                              "level_scores", "levels"})
        sql(std::string("DROP TABLE ") + table);
    // Only the PostgreSQL schema has these sequences. They go too, so that the upgrade starts
    // without any of the newer objects.
    if (postgres()) sql("DROP SEQUENCE level_scores_reached");
    if (postgres()) sql("DROP SEQUENCE session_claims");
    setVersion(1);
    {
        auto store = open();
        ASSERT_TRUE(store);
        EXPECT_EQ(version(), std::to_string(server::kSchemaVersion));
        // The query itself would fail if the upgrade had not made the table again. The page read
        // after it shows that a row written before the upgrade is still ranked.
        EXPECT_EQ(sql("SELECT COUNT(*) FROM replays"), "0");
        auto page = store->page(ann, 3, 10);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->mine, (engine::net::BoardEntry{1, "Ann", 45000}));
    }
    // A newer server's database is left as it is.
    setVersion(server::kSchemaVersion + 1);
    std::string why;
    EXPECT_FALSE(open(&why));
    EXPECT_NE(why.find("schema is version " + std::to_string(server::kSchemaVersion + 1) +
                       ", newer than this server's"),
              std::string::npos)
        << why;
    // Refusing must also write nothing: the version is still the newer one, and Ann's single score
    // is still there.
    EXPECT_EQ(version(), std::to_string(server::kSchemaVersion + 1));
    EXPECT_EQ(sql("SELECT COUNT(*) FROM scores"), "1");
}

TEST_P(StoreTest, PublishedLevelsAreListedFetchedAndRankedEachOnABoardOfItsOwn) {
    auto store = open();
    ASSERT_TRUE(store);
    auto ann = store->create(token(1), "Ann")->id;
    auto bob = store->create(token(2), "Bob")->id;
    auto digest = [](std::uint8_t n) {
        server::Digest d{};
        d.fill(n);
        return d;
    };
    // The zero and 0xFF bytes check that a file is stored as raw bytes: text handling could cut it
    // at the zero or reject the 0xFF.
    const std::vector<std::uint8_t> file = {'{', '}', 0, 0xFF}, replay = {9, 8, 7};
    // Ann's "beta" and "Alpha" (published in that order), Bob's "gamma".
    struct Publish {
        std::int64_t account;
        std::uint8_t level;
        const char* name;
        std::int64_t ms;
    };
    for (auto p : {Publish{ann, 1, "beta", 41000}, Publish{ann, 2, "Alpha", 52000},
                   Publish{bob, 3, "gamma", 33000}}) {
        // Starts as the opposite of the expected answer, so the check passes only if publish()
        // sets it. The repeated publication below starts from true for the same reason.
        bool fresh = false;
        ASSERT_TRUE(store->publish(p.account, digest(p.level), p.name, p.ms, file, replay, fresh))
            << store->error();
        EXPECT_TRUE(fresh);
    }
    bool fresh = true;
    ASSERT_TRUE(store->publish(bob, digest(1), "copy", 1000, file, replay, fresh));
    EXPECT_FALSE(fresh);  // the same file again: nothing changes, nobody's time is taken
    EXPECT_EQ(*store->levelCount(ann), 2);
    EXPECT_EQ(*store->levelCount(bob), 1);

    // Level 2 is downloaded twice, level 3 once; a lookup without play counts nothing.
    std::optional<std::vector<std::uint8_t>> got;
    engine::net::LevelInfo info;
    for (std::uint8_t level : {2, 3, 2})
        ASSERT_TRUE(store->levelFile(digest(level), true, got, info));
    ASSERT_TRUE(store->levelFile(digest(1), false, got, info));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, file);
    EXPECT_EQ(info.name, "beta");
    EXPECT_EQ(info.author, "Ann");
    EXPECT_EQ(info.authorMs, 41000);
    EXPECT_EQ(info.plays, 0u);
    // An unknown level is a successful call with an empty result, as with an unknown token in
    // find().
    ASSERT_TRUE(store->levelFile(digest(9), true, got, info));
    EXPECT_FALSE(got);

    // Gives the names of one page in order and checks whether the store reports further rows after
    // it. A failed call is recorded and yields an empty list, so the comparison outside fails as
    // well without reading a missing page.
    auto names = [&](engine::net::LevelOrder order, size_t offset, size_t rows, bool more) {
        auto page = store->browse(order, offset, rows);
        EXPECT_TRUE(page) << store->error();
        std::vector<std::string> out;
        if (!page) return out;
        EXPECT_EQ(page->more, more);
        for (const auto& l : page->levels) out.push_back(l.name);
        return out;
    };
    using V = std::vector<std::string>;
    using engine::net::LevelOrder;
    EXPECT_EQ(names(LevelOrder::kNewest, 0, 5, false), (V{"gamma", "Alpha", "beta"}));
    // The plays counted above decide: Alpha 2, gamma 1, beta 0.
    EXPECT_EQ(names(LevelOrder::kMostPlayed, 0, 5, false), (V{"Alpha", "gamma", "beta"}));
    EXPECT_EQ(names(LevelOrder::kName, 0, 2, true), (V{"Alpha", "beta"}));  // case aside
    EXPECT_EQ(names(LevelOrder::kName, 2, 2, false), (V{"gamma"}));
    // The offset equals the number of levels, so the page is empty, which is no error, and nothing
    // follows it.
    EXPECT_EQ(names(LevelOrder::kName, 3, 2, false), V{});
    auto first = store->browse(LevelOrder::kMostPlayed, 0, 1);
    ASSERT_TRUE(first && first->levels.size() == 1);
    EXPECT_EQ(first->levels[0].level, digest(2));
    EXPECT_EQ(first->levels[0].plays, 2u);
    EXPECT_EQ(first->levels[0].author, "Ann");
    EXPECT_EQ(first->levels[0].bytes, file.size());

    // The author's time opens each level's board; others' times join only their level's.
    ASSERT_TRUE(store->postLevel(bob, digest(1), 40000, replay)) << store->error();
    ASSERT_TRUE(store->postLevel(bob, digest(1), 45000, replay));  // worse: not kept
    ASSERT_TRUE(store->postLevel(ann, digest(3), 33000, replay));
    // Posting to an unknown level fails with a reason, whereas reading its board or its runs
    // succeeds and is empty.
    EXPECT_FALSE(store->postLevel(ann, digest(9), 1000, replay));
    EXPECT_NE(store->error().find("no such level"), std::string::npos) << store->error();
    using E = engine::net::BoardEntry;
    auto board = store->levelPage(ann, digest(1), 10);
    ASSERT_TRUE(board) << store->error();
    EXPECT_EQ(board->level, digest(1));
    EXPECT_EQ(board->top, (std::vector<E>{{1, "Bob", 40000}, {2, "Ann", 41000}}));
    EXPECT_EQ(board->mine, (E{2, "Ann", 41000}));
    board = store->levelPage(ann, digest(3), 10);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->top, (std::vector<E>{{1, "Bob", 33000}, {1, "Ann", 33000}}));
    board = store->levelPage(bob, digest(2), 10);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->top, (std::vector<E>{{1, "Ann", 52000}}));
    EXPECT_FALSE(board->mine);
    board = store->levelPage(ann, digest(9), 10);
    ASSERT_TRUE(board);
    EXPECT_TRUE(board->top.empty());
    // What --verify-board rides again: each entry of the level's board with its replay.
    const std::vector<std::uint8_t> bobs = {7, 7, 7};
    // Beating his own 40000 has to replace Bob's replay along with his time; the old replay beside
    // the new time would not match it.
    ASSERT_TRUE(store->postLevel(bob, digest(1), 39000, bobs));
    auto runs = store->levelRuns(digest(1), 10);
    ASSERT_TRUE(runs) << store->error();
    ASSERT_EQ(runs->size(), 2u);
    EXPECT_EQ((*runs)[0].name, "Bob");
    EXPECT_EQ((*runs)[0].score, 39000);
    EXPECT_EQ((*runs)[0].replay, bobs);
    EXPECT_EQ((*runs)[1].score, 41000);
    EXPECT_EQ((*runs)[1].replay, replay);
    runs = store->levelRuns(digest(9), 10);
    ASSERT_TRUE(runs);
    EXPECT_TRUE(runs->empty());
    // Others' runs at one time, for a copy posted as one's own.
    runs = store->levelRunsAt(digest(1), 41000, bob);
    ASSERT_TRUE(runs) << store->error();
    ASSERT_EQ(runs->size(), 1u);
    EXPECT_EQ((*runs)[0].account, ann);
    EXPECT_EQ((*runs)[0].replay, replay);
    runs = store->levelRunsAt(digest(1), 41000, ann);
    ASSERT_TRUE(runs);
    EXPECT_TRUE(runs->empty());
    EXPECT_EQ(sql("SELECT COUNT(*) FROM scores"), "0");  // none of it on the game's own boards
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(Kind::kSqlite, Kind::kPostgres),
                         [](const auto& info) {
                             // Becomes the suffix of each test's name, which gtest allows to hold
                             // only letters, digits and underscores.
                             return info.param == Kind::kSqlite ? "Sqlite" : "Postgres";
                         });

TEST(PostgresStore, ServersOpeningOneNewDatabaseTogetherMakeItsSchemaOnce) {
    SKIP_WITHOUT_POSTGRES();
    auto uri = pgtest::Cluster::shared().newDatabase();
    std::vector<std::unique_ptr<Store>> stores(4);
    std::vector<std::string> errors(stores.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < stores.size(); ++i)
        threads.emplace_back([&, i] { stores[i] = server::openPostgres(uri, errors[i]); });
    // All threads are joined before the first assertion: a failed ASSERT returns at once, and
    // destroying a thread that is still joinable ends the whole program.
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < stores.size(); ++i) ASSERT_TRUE(stores[i]) << errors[i];
    // What one writes the others read.
    auto ann = stores[0]->create(token(1), "Ann");
    ASSERT_TRUE(ann);
    ASSERT_TRUE(stores[1]->post(ann->id, 2, 50000));
    auto page = stores[3]->page(ann->id, 2, 10);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->mine, (engine::net::BoardEntry{1, "Ann", 50000}));
}

TEST(PostgresStore, ADatabaseThatGoesAwayFailsCallsClearlyAndIsUsedAgainWhenItReturns) {
    SKIP_WITHOUT_POSTGRES();
    auto& cluster = pgtest::Cluster::shared();
    auto uri = cluster.newDatabase();
    std::string error;
    auto store = server::openPostgres(uri, error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->create(token(1), "Ann"));
    EXPECT_EQ(store->describe().find("password"), std::string::npos);

    // A connection the database ended is made again within the same call.
    EXPECT_EQ(cluster.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                           "WHERE application_name = 'scooter-server'"),
              "");
    std::optional<server::Account> found;
    // A single call with no retry around it, so the reconnection has to happen inside find() for
    // this to pass.
    EXPECT_TRUE(store->find(token(1), found)) << store->error();
    EXPECT_TRUE(found);

    ASSERT_TRUE(cluster.stop());
    // With the database down find() returns false, unlike for an unknown token, where it returns
    // true and leaves the account empty. Callers rely on that to tell trouble from an unknown
    // account.
    EXPECT_FALSE(store->find(token(1), found));
    EXPECT_NE(store->error().find("cannot look the account up"), std::string::npos)
        << store->error();
    EXPECT_FALSE(store->post(1, 1, 50000));
    // The cluster is shared with the other tests of this program, so it has to run again before
    // this one ends.
    ASSERT_TRUE(cluster.start());
    // Tried again at most once a second.
    bool back = false;
    // Thirty tries 100 ms apart wait about 3 s, long enough for several of the store's attempts to
    // connect.
    for (int i = 0; i < 30 && !back; ++i) {
        back = store->find(token(1), found);
        if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(back) << store->error();
    EXPECT_TRUE(found);
}
