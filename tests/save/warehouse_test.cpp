// The record's own operations.

#include <gtest/gtest.h>

#include "save/warehouse.h"

namespace {

TEST(Warehouse, NewRecordIsAllZeroWithTwentyTimesAndNoName) {
    save::warehouse w;
    EXPECT_EQ(w.coins, 0);
    EXPECT_FALSE(w.name.has_value());
    EXPECT_EQ(w.energy + w.pins + w.siren + w.engine + w.maxspeed + w.suspension, 0);
    EXPECT_EQ(w.music, 0.0f);
    EXPECT_EQ(w.sound, 0.0f);
    // Asserted, not just expected, because the loop below dereferences the pointer.
    ASSERT_NE(w.scoreb(), nullptr);
    for (float t : *w.scoreb()) EXPECT_EQ(t, 0.0f);
}

TEST(Warehouse, StoreSetsFieldsInRecordOrder) {
    save::warehouse w;
    // The six upgrades all get different values, so two arguments stored in each other's place
    // would show.
    w.warehousestore(7, std::string("Bo"), 1, 2, 3, 4, 5, 0);
    w.settingss(-3.5f, -20.0f);
    EXPECT_EQ(w.coins, 7);
    EXPECT_EQ(w.name, "Bo");
    EXPECT_EQ((std::array{w.energy, w.pins, w.siren, w.engine, w.maxspeed, w.suspension}),
              (std::array{1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(w.music, -3.5f);
    EXPECT_EQ(w.sound, -20.0f);
}

TEST(Warehouse, LevelsRejectsIndicesOutsideTheTwentyLevels) {
    save::warehouse w;
    // The valid indices run from 0 to 19; -1 and 20 are the nearest on either side. A rejected
    // call returns false and, as the next loop checks, changes no time.
    for (int bad : {-1, 20, 1000}) EXPECT_FALSE(w.levels(9.0f, bad)) << bad;
    for (float t : *w.scoreb()) EXPECT_EQ(t, 0.0f);
    EXPECT_TRUE(w.levels(9.0f, 0));
    EXPECT_TRUE(w.levels(8.0f, 19));
    EXPECT_EQ((*w.scoreb())[0], 9.0f);
    EXPECT_EQ((*w.scoreb())[19], 8.0f);
}

TEST(Warehouse, ScorebIsTheRecordsOwnArrayButCopiesAreNewRecords) {
    save::warehouse w;
    // The pointer shares ownership of the array, so it stays usable even after the record has
    // moved on to another one below.
    auto held = w.scoreb();
    ASSERT_TRUE(w.levels(41.0f, 3));
    EXPECT_EQ((*held)[3], 41.0f);  // the holder sees the change

    save::warehouse copy = w;
    ASSERT_TRUE(copy.levels(5.0f, 3));
    EXPECT_EQ((*held)[3], 41.0f);  // the copy has its own array
    EXPECT_NE(copy.scoreb(), w.scoreb());

    w = copy;  // replacing the record leaves an earlier holder on the old array
    EXPECT_EQ((*w.scoreb())[3], 5.0f);
    EXPECT_EQ((*held)[3], 41.0f);
}

// Numeric comparison would get both cases here the other way round: -0.0 equals 0.0 and NaN
// differs from itself. By bits, the two zeros differ and the same NaN matches.
TEST(Warehouse, EqualityIsByStoredBits) {
    save::warehouse a, b;
    EXPECT_EQ(a, b);
    b.music = -0.0f;
    EXPECT_NE(a, b);
    a.music = b.music = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(a, b);
    ASSERT_TRUE(b.levels(1.0f, 7));
    EXPECT_NE(a, b);
}

}  // namespace
