// The local platform's SQLite storage, on real files.

#include "engine/services/score_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "temp_dir.h"

using engine::services::Entry;
using engine::services::ScoreStore;

namespace {

// Keeps the order of the entries, so one comparison checks both content and sorting. Rank is
// dropped here and compared through ranks().
std::vector<std::pair<std::string, std::int64_t>> lines(const std::vector<Entry>& entries) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const auto& e : entries) out.emplace_back(e.name, e.score);
    return out;
}

std::vector<int> ranks(const std::vector<Entry>& entries) {
    std::vector<int> out;
    for (const auto& e : entries) out.push_back(e.rank);
    return out;
}

// Every test gets its own fixture object, hence its own directory and database. Members are
// destroyed in reverse order, so store_ goes before dir_; swapping the two would end the directory
// object while the store still exists.
class StoreTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp skips the test body, so the tests can use store_ without checking
    // that it is open.
    void SetUp() override { ASSERT_TRUE(store_.open(file())) << store_.error(); }
    std::filesystem::path file() const { return dir_.path() / "services.db"; }
    servicestest::TempDir dir_;
    ScoreStore store_;
};

TEST_F(StoreTest, KeepsEachPlayersBestAndRanksSmallerFirst) {
    struct Post {
        const char* name;
        std::int64_t score;
        std::int64_t kept;
    } posts[] = {
        {"Ann", 20500, 20500}, {"Ann", 19000, 19000}, {"Bob", 19000, 19000},
        {"Ann", 25000, 19000},  // worse: neither the score nor Ann's place before Bob changes
        {"Cid", 18000, 18000}, {"Dee", 30000, 30000},
    };
    // The rows build on each other: kept is the player's best after that post, which submitScore
    // must return even when the post was worse. Ann's 25000 returns 19000.
    for (const auto& p : posts) {
        SCOPED_TRACE(std::string(p.name) + " " + std::to_string(p.score));
        auto kept = store_.submitScore("board1", p.name, p.score);
        ASSERT_TRUE(kept) << store_.error();
        EXPECT_EQ(*kept, p.kept);
    }
    // A far better time for Dee on another board. If boards were mixed, she would lead board1
    // instead of coming last there with 30000.
    ASSERT_TRUE(store_.submitScore("board2", "Dee", 1000));

    auto top = store_.top("board1", 10);
    ASSERT_TRUE(top);
    using Lines = std::vector<std::pair<std::string, std::int64_t>>;
    EXPECT_EQ(lines(*top), (Lines{{"Cid", 18000}, {"Ann", 19000}, {"Bob", 19000}, {"Dee", 30000}}));
    // A rank is one more than the number of strictly smaller scores: Ann and Bob each have only
    // Cid below them, so both get 2, and Dee has three below her, so 4 follows and 3 is skipped.
    EXPECT_EQ(ranks(*top), (std::vector<int>{1, 2, 2, 4}));  // equal times share a rank
    // The limit counts rows, not ranks: Bob shares rank 2 but is cut off.
    EXPECT_EQ(store_.top("board1", 2)->size(), 2u);
    EXPECT_TRUE(store_.top("nothing", 10)->empty());

    // The result has two layers: the outer one says whether the lookup worked, the inner one
    // whether the player has an entry. Both must hold before the fields are read.
    auto dee = store_.entryOf("board1", "Dee");
    ASSERT_TRUE(dee && *dee);
    EXPECT_EQ((*dee)->rank, 4);
    EXPECT_EQ((*dee)->score, 30000);
    EXPECT_EQ((*store_.entryOf("board2", "Dee"))->rank, 1);
    // One star opens only the outer layer, so this expects a lookup that worked and found nobody;
    // Ann has posted on board1 only.
    EXPECT_FALSE(*store_.entryOf("board2", "Ann"));

    // Everything is on disk: a new connection sees the same.
    ScoreStore again;
    ASSERT_TRUE(again.open(file()));
    EXPECT_EQ(lines(*again.top("board1", 10)), lines(*top));
}

TEST_F(StoreTest, NamesAreDataNotSql) {
    const std::vector<std::string> names = {
        "Robert'); DROP TABLE scores; --",
        "O'Brien",
        "\"quoted\"",
        "x' OR '1'='1",
        "%_*",
        "Zoë 🛴",
    };
    std::int64_t score = 10000;
    // The rising score gives the names 10000 to 10005, so the board must list them in posting
    // order and index i matches in the loop below.
    for (const auto& n : names) ASSERT_TRUE(store_.submitScore("board1", n, score++)) << n;
    auto top = store_.top("board1", 10);
    ASSERT_TRUE(top) << store_.error();
    ASSERT_EQ(top->size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ((*top)[i].name, names[i]);
    EXPECT_TRUE(*store_.entryOf("board1", "x' OR '1'='1"));
    // This name was never posted. Pasted into a query as text, its condition would match every
    // row, so finding no entry shows it was compared as a plain value.
    EXPECT_FALSE(*store_.entryOf("board1", "' OR 1=1 --"));
    EXPECT_TRUE(store_.submitScore("board1", "Ann", 1));  // the tables are all still there
}

TEST_F(StoreTest, ProfilesMostRecentlyUsedFirst) {
    EXPECT_EQ(*store_.lastProfile(), "");
    ASSERT_TRUE(store_.useProfile("Ann"));
    ASSERT_TRUE(store_.useProfile("Bob"));
    ASSERT_TRUE(store_.ensureProfile("Cid"));  // exists, never signed in to
    // Using Ann again moves her ahead of Bob without listing her twice. Cid was added after Bob
    // but still comes last, because ensureProfile does not count as a use.
    ASSERT_TRUE(store_.useProfile("Ann"));
    EXPECT_EQ(*store_.profiles(), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
    EXPECT_EQ(*store_.lastProfile(), "Ann");
    ScoreStore again;
    ASSERT_TRUE(again.open(file()));
    EXPECT_EQ(*again.lastProfile(), "Ann");
}

TEST_F(StoreTest, AchievementProgressKeepsTheHighest) {
    struct Case {
        double percent;
        double before, after;
    } cases[] = {{40, 0, 40}, {20, 40, 40}, {100, 40, 100}, {150, 100, 100}, {-5, 100, 100}};
    // Each row starts where the one before ended. The result is the larger of the old value and
    // the report, capped at 100: 20 leaves 40, 150 gives 100 and -5 changes nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        auto p = store_.reportProgress("first-finish", "Ann", c.percent);
        ASSERT_TRUE(p) << store_.error();
        EXPECT_EQ(p->before, c.before);
        EXPECT_EQ(p->after, c.after);
    }
    EXPECT_EQ(store_.reportProgress("first-finish", "Bob", 10)->before, 0);  // per profile
    // NaN compares false with everything, so keeping the highest has no meaning for it; the report
    // must fail.
    EXPECT_FALSE(store_.reportProgress("first-finish", "Ann", std::nan("")));
}

TEST(StoreFailure, AnUnusableFileFailsEveryCallWithAReason) {
    servicestest::TempDir dir;
    std::filesystem::create_directory(dir.path() / "a-folder");
    std::ofstream(dir.path() / "not-a-database") << "this is a text file, long enough to not be "
                                                    "taken for an empty database by sqlite at all";
    // A directory in place of a file, a file with foreign content, and a path whose parent does
    // not exist. SQLite notices foreign content only on first reading the file, so open() must
    // read it to fail here.
    const char* files[] = {"a-folder", "not-a-database", "missing-folder/services.db"};
    for (const char* f : files) {
        SCOPED_TRACE(f);
        ScoreStore store;
        EXPECT_FALSE(store.open(dir.path() / f));
        EXPECT_NE(store.error().find(f), std::string::npos) << store.error();
        EXPECT_FALSE(store.isOpen());
        EXPECT_FALSE(store.submitScore("board1", "Ann", 1));
        EXPECT_FALSE(store.top("board1", 10));
        EXPECT_FALSE(store.useProfile("Ann"));
        // The reason now comes from the latest failed call, no longer from open().
        EXPECT_NE(store.error().find("not open"), std::string::npos);
    }
}

}  // namespace

TEST_F(StoreTest, CustomLevelRunsKeepEachProfilesBestWithItsReplay) {
    engine::services::LevelKey a{}, b{};
    a[0] = 1;
    b[0] = 2;
    // The replays differ in content, so the check on the reloaded record tells which run was kept.
    const std::vector<std::uint8_t> slow = {1, 2, 3}, fast = {4, 5}, tie = {6};
    struct Run {
        const engine::services::LevelKey* level;
        const char* name;
        std::int64_t ms;
        const std::vector<std::uint8_t>* replay;
        std::int64_t best;
        bool improved;
    } runs[] = {
        {&a, "Ann", 50000, &slow, 50000, true},  {&a, "Ann", 42000, &fast, 42000, true},
        {&a, "Ann", 42000, &tie, 42000, false},  // an equal time keeps the ghost already raced
        {&a, "Ann", 60000, &slow, 42000, false}, {&a, "Bob", 70000, &slow, 70000, true},
        {&b, "Ann", 90000, &tie, 90000, true},
    };
    // Bests are kept per level and profile: Ann's 90000 on b counts as improved although she has
    // 42000 on a, and a first run always improves.
    for (const auto& r : runs) {
        SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.ms));
        auto kept = store_.keepLevelRun(*r.level, r.name, r.ms, *r.replay);
        ASSERT_TRUE(kept) << store_.error();
        EXPECT_EQ(kept->bestMs, r.best);
        EXPECT_EQ(kept->improved, r.improved);
    }
    // A best of 0 is how levelRecord reports that there is no run, so a stored 0 could not be told
    // apart from that.
    EXPECT_FALSE(store_.keepLevelRun(a, "Ann", 0, fast));  // no finish takes no time at all

    ASSERT_TRUE(store_.setAuthorTime(a, 41000));
    ASSERT_TRUE(store_.setAuthorTime(a, 40000));  // replaced, not kept as the smaller
    ScoreStore again;                             // on disk: a new connection sees the same
    ASSERT_TRUE(again.open(file()));
    auto ann = again.levelRecord(a, "Ann");
    ASSERT_TRUE(ann) << again.error();
    EXPECT_EQ(ann->bestMs, 42000);
    EXPECT_EQ(ann->replay, fast);
    EXPECT_EQ(ann->authorMs, 40000);
    // The author time belongs to the level: it was set for a only, so b reports 0 although Ann has
    // a run there.
    EXPECT_EQ(again.levelRecord(b, "Ann")->authorMs, 0);
    // A profile without a run still gets a record, with zero time and no replay, rather than a
    // failure.
    auto none = again.levelRecord(b, "Bob");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->bestMs, 0);
    EXPECT_TRUE(none->replay.empty());
    // Custom levels are no leaderboard of the game's own.
    EXPECT_TRUE(again.top("board1", 10)->empty());
}
