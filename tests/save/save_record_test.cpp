// The record's own operations.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "save/save_record.h"

namespace {

TEST(SaveRecord, NewRecordIsAllZeroWithTwentyTimesAndNoName) {
    save::SaveRecord w;
    EXPECT_EQ(w.coins, 0);
    EXPECT_FALSE(w.name.has_value());
    EXPECT_EQ(w.upgrades, save::Upgrades{});
    EXPECT_EQ(w.music, 0.0f);
    EXPECT_EQ(w.sound, 0.0f);
    ASSERT_NE(w.bestTimes(), nullptr);
    for (float t : *w.bestTimes()) EXPECT_EQ(t, 0.0f);
}

TEST(SaveRecord, SetProgressAndSetVolumesSetTheFields) {
    save::SaveRecord w;
    w.setProgress(7, std::string("Bo"), {1, 2, 3, 4, 5, 0});
    w.setVolumes(-3.5f, -20.0f);
    EXPECT_EQ(w.coins, 7);
    EXPECT_EQ(w.name, "Bo");
    EXPECT_EQ(w.upgrades, (save::Upgrades{1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(w.music, -3.5f);
    EXPECT_EQ(w.sound, -20.0f);
}

// A line reached by index is the named level of the same line: the store, the codec and the
// save tool go by index, the scooter by name.
TEST(Upgrades, LinesByIndexAreTheNamedLevels) {
    using save::Upgrades;
    const Upgrades u{10, 11, 12, 13, 14, 15};
    const std::pair<int, std::int32_t> named[] = {
        {Upgrades::kEnergy, u.energy},     {Upgrades::kPins, u.pins},
        {Upgrades::kSiren, u.siren},       {Upgrades::kEngine, u.engine},
        {Upgrades::kMaxspeed, u.maxspeed}, {Upgrades::kSuspension, u.suspension}};
    for (auto [line, level] : named) {
        EXPECT_EQ(u[line], level) << Upgrades::kNames[line];
        EXPECT_EQ(level, 10 + line) << Upgrades::kNames[line];
    }
    Upgrades v;
    v[Upgrades::kMaxspeed] = 4;
    EXPECT_EQ(v, (Upgrades{0, 0, 0, 0, 4, 0}));
}

// A hand-edited record rides and sells at the nearest level the store has; a line counts as
// complete from the top level up.
TEST(Upgrades, ClampingAndCompleteLines) {
    using save::Upgrades;
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        Upgrades stored, ridden;
        bool any, all;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, false, false},
        {{1, 2, 3, 4, 4, 0}, {1, 2, 3, 4, 4, 0}, false, false},
        {{7, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 0, 0}, true, false},  // 7 rides as 5
        {{-1, kMin, kMax, 6, 0, 3}, {0, 0, 5, 5, 0, 3}, true, false},
        {{5, 5, 5, 5, 5, 4}, {5, 5, 5, 5, 5, 4}, true, false},
        {{5, 5, 5, 5, 5, 5}, {5, 5, 5, 5, 5, 5}, true, true},
        {{5, 99, 5, 5, 5, 6}, {5, 5, 5, 5, 5, 5}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        EXPECT_EQ(c.stored.clamped(), c.ridden);
        EXPECT_EQ(c.stored.anyComplete(), c.any);
        EXPECT_EQ(c.stored.allComplete(), c.all);
    }
}

TEST(SaveRecord, SetBestTimeRejectsIndicesOutsideTheTwentyLevels) {
    save::SaveRecord w;
    for (int bad : {-1, 20, 1000}) EXPECT_FALSE(w.setBestTime(9.0f, bad)) << bad;
    for (float t : *w.bestTimes()) EXPECT_EQ(t, 0.0f);
    EXPECT_TRUE(w.setBestTime(9.0f, 0));
    EXPECT_TRUE(w.setBestTime(8.0f, 19));
    EXPECT_EQ((*w.bestTimes())[0], 9.0f);
    EXPECT_EQ((*w.bestTimes())[19], 8.0f);
}

TEST(SaveRecord, BestTimesIsTheRecordsOwnArrayButCopiesAreNewRecords) {
    save::SaveRecord w;
    auto held = w.bestTimes();
    ASSERT_TRUE(w.setBestTime(41.0f, 3));
    EXPECT_EQ((*held)[3], 41.0f);  // the holder sees the change

    save::SaveRecord copy = w;
    ASSERT_TRUE(copy.setBestTime(5.0f, 3));
    EXPECT_EQ((*held)[3], 41.0f);  // the copy has its own array
    EXPECT_NE(copy.bestTimes(), w.bestTimes());

    w = copy;  // replacing the record leaves an earlier holder on the old array
    EXPECT_EQ((*w.bestTimes())[3], 5.0f);
    EXPECT_EQ((*held)[3], 41.0f);
}

TEST(SaveRecord, EqualityIsByStoredBits) {
    save::SaveRecord a, b;
    EXPECT_EQ(a, b);
    b.music = -0.0f;
    EXPECT_NE(a, b);
    a.music = b.music = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(a, b);
    ASSERT_TRUE(b.setBestTime(1.0f, 7));
    EXPECT_NE(a, b);
}

}  // namespace
