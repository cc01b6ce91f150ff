// Medals from a best time, and the reading of the medal file.

#include <gtest/gtest.h>

#include "common/medals.h"

namespace {

// The four limits run from fastest to slowest: author, gold, silver, bronze. The tests below read
// them in that order, so 41.2 lies between the author's 40 and gold's 43.2.
const medals::Times kTimes{40.0f, 43.2f, 48.0f, 56.0f};

// A time equal to a limit earns that medal, so 56.00 is already bronze. The remainder is measured
// to the next faster limit: 43.55 is silver and lacks 43.55 - 43.20 = 0.35 for gold. A best time
// of 0 stands for no time at all.
TEST(Medals, ABestTimeEarnsTheMedalItReachesAndTellsTheWayToTheNext) {
    struct Case {
        float best;
        medals::Medal medal;
        const char* line;
    } cases[] = {
        {0, medals::Medal::None, "BRONZE 56.00"},  // no time yet: the first goal
        {60.5f, medals::Medal::None, "60.50 \xE2\x80\x94 4.50 to go"},
        {56.0f, medals::Medal::Bronze,
         "BRONZE 56.00 \xE2\x80\x94 8.00 to go"},  // at the time: earned
        {47.5f, medals::Medal::Silver, "SILVER 47.50 \xE2\x80\x94 4.30 to go"},
        {43.55f, medals::Medal::Silver, "SILVER 43.55 \xE2\x80\x94 0.35 to go"},
        {41.2f, medals::Medal::Gold, "GOLD 41.20 \xE2\x80\x94 1.20 to go"},
        {39.99f, medals::Medal::Author, "AUTHOR 39.99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.best);
        EXPECT_EQ(medals::earned(c.best, kTimes), c.medal);
        EXPECT_EQ(medals::line(c.best, kTimes), c.line);
    }
    // The short form drops the way to the next medal. 70 is slower than the bronze limit of 56, so
    // it shows as a bare time.
    EXPECT_EQ(medals::shortline(0, kTimes), "--");
    EXPECT_EQ(medals::shortline(41.2f, kTimes), "GOLD 41.20");
    EXPECT_EQ(medals::shortline(70, kTimes), "70.00");
}

TEST(Medals, TheFileNeedsEveryLevelOnceWithTimesInOrder) {
    const std::string one =
        R"({"level": 1, "author": 40, "gold": 43.2, "silver": 48, "bronze": 56})";
    const std::string two = R"({"level": 2, "author": 30, "gold": 33, "silver": 36, "bronze": 42})";
    std::string why;
    // Level 2 is given first on purpose: the table is ordered by level number, not by place in the
    // file, so index 0 still holds level 1.
    auto table = medals::parse(R"({"levels": [)" + two + "," + one + "]}", 2, why);
    ASSERT_TRUE(table) << why;
    EXPECT_FLOAT_EQ((*table)[0].gold, 43.2f);
    EXPECT_FLOAT_EQ((*table)[1].bronze, 42.f);

    // Each text breaks one rule for a table of two levels, and `says` is a part of the message
    // expected for it.
    struct Bad {
        std::string text, says;
    } bad[] = {
        {"{", "not JSON"},
        {"[]", "no \"levels\""},
        {R"({"levels": [)" + one + "]}", "no medal times for level 2"},
        {R"({"levels": [)" + one + "," + one + "]}", "given twice"},
        {R"({"levels": [{"level": 3, "author": 1, "gold": 2, "silver": 3, "bronze": 4}]})",
         "outside 1 to 2"},
        {R"({"levels": [{"level": 1, "author": 40, "gold": 39, "silver": 48, "bronze": 56}, )" +
             two + "]}",
         "less than the one below"},
        {R"({"levels": [{"level": 1, "author": -1, "gold": 39, "silver": 48, "bronze": 56}, )" +
             two + "]}",
         "\"author\" is not a time"},
        {R"({"levels": [{"level": 1, "gold": 39, "silver": 48, "bronze": 56}, )" + two + "]}",
         "no number \"author\""},
        {R"({"levels": [{"level": "1"}]})", "without a level number"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        // Cleared so that a message left by the row before cannot satisfy the search below.
        why.clear();
        EXPECT_FALSE(medals::parse(b.text, 2, why));
        EXPECT_NE(why.find(b.says), std::string::npos) << why;
    }
}

}  // namespace

namespace {

// A custom level's medals are set as the game's own levels' are: the shipped table is the proof,
// to the tenth its rounding of the unrounded reference time can differ by.
TEST(Medals, ACustomLevelsMedalsFollowItsAuthorTimeAsTheShippedLevelsDo) {
    std::string why;
    const medals::Table table = medals::load(SCOOTER_DATA_DIR, why);
    ASSERT_FALSE(table.empty()) << why;
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i + 1));
        // The author's time must come through unchanged, while the three derived limits may differ
        // by a tenth. The extra 0.0001 leaves room for float error at exactly that tenth.
        const medals::Times t = medals::fromAuthor(table[i].author);
        EXPECT_EQ(t.author, table[i].author);
        EXPECT_NEAR(t.gold, table[i].gold, 0.1001);
        EXPECT_NEAR(t.silver, table[i].silver, 0.1001);
        EXPECT_NEAR(t.bronze, table[i].bronze, 0.1001);
    }
    // An author time of 0 gives limits that no ride can earn, so 12 s gets no medal.
    EXPECT_EQ(medals::earned(12.0f, medals::fromAuthor(0)), medals::Medal::None);
}

}  // namespace
