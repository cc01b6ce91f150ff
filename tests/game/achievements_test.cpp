// Achievements earned by real rides: the level's reference ride is replayed
// headless, and what unlocked is read back from the achievements page of the
// services' screen, as the player would see it.

#include "race_fixture.h"

#include <fstream>
#include <set>
#include <sstream>

#include "app/runner.h"
#include "common/medals.h"
#include "engine/services/local_services.h"
#include "online/achievements.h"
#include "save/savefile.h"

namespace {

using testing_support::RaceTest;

class Achievements : public RaceTest {
  protected:
    void writeSave(const save::SaveRecord& record) {
        std::string error;
        ASSERT_TRUE(save::writesavefile(data_.path() / "save.dat", record, &error)) << error;
    }
    // Rides the reference ride of the level to its finish.
    void rideToTheFinish(int level) {
        std::ifstream in(std::string(SCOOTER_SOURCE_DIR) + "/tools/levels/courses/level" +
                         std::to_string(level) + ".ride.jsonl");
        std::stringstream text;
        text << in.rdbuf();
        auto script = app::readScript(text.str());
        launch(level);
        // The ride counts frames from the start of the game; launch() ran a few.
        std::int64_t f = static_cast<std::int64_t>(game().time().frameCount) - 1;
        for (std::int64_t end = f + 60 * 120; f < end && !race()->finished; ++f) {
            for (auto& a : script)
                if (a.frame == f) app::apply(game(), a);
            frames(1);
        }
        ASSERT_TRUE(race()->finished);
        frames(2);
    }
    // What the achievements page shows: the names of those unlocked.
    std::set<std::string> unlocked() {
        auto* services = dynamic_cast<engine::services::LocalServices*>(&game().services());
        EXPECT_NE(services, nullptr);
        if (!services) return {};
        services->waitIdle();
        frames(1);
        services->showLeaderboards();
        services->waitIdle();
        frames(1);
        const auto* screen = services->leaderboardScreen();
        EXPECT_NE(screen, nullptr);
        if (!screen) return {};
        EXPECT_EQ(screen->achievements().size(), online::kAchievements.size());
        std::set<std::string> out;
        for (const auto& a : screen->achievements())
            if (a.unlocked) out.insert(a.name);
        return out;
    }
};

TEST_F(Achievements, AFirstCleanFinishUnlocksWhatItEarnedAndNothingElse) {
    writeSave(save::SaveRecord{});
    rideToTheFinish(4);
    std::set<std::string> want{"First Finish", "Clean Ride"};
    if (player()->coinsCollected == find("achievements")->get<AchievementTracker>()->coinsInLevel)
        want.insert("Coin Collector");
    EXPECT_EQ(unlocked(), want);
}

TEST_F(Achievements, TheSaveRecordUnlocksTheLongerGoals) {
    // Every other level timed, one upgrade line full (the siren: it does not
    // change the ride) and coins saved up.
    save::SaveRecord record;
    record.upgrades.siren = 5;
    record.coins = 120;
    for (int i = 0; i < 20; ++i)
        if (i != 3) {
            ASSERT_TRUE(record.setBestTime(50.f + static_cast<float>(i), i));
        }
    writeSave(record);
    rideToTheFinish(4);
    auto got = unlocked();
    for (const char* name :
         {"Fully Tuned", "Piggy Bank", "Five Down", "Grand Tour", "First Finish"})
        EXPECT_TRUE(got.count(name)) << name;
    EXPECT_FALSE(got.count("Showroom Scooter"));
    EXPECT_FALSE(got.count("Back on Track"));
}

TEST_F(Achievements, GoldAndAuthorMedalsOnEveryLevel) {
    const medals::Table table = medals::load(std::string(SCOOTER_SOURCE_DIR) + "/data");
    ASSERT_EQ(table.size(), 20u);
    struct Case {
        const char* what;
        float (*best)(const medals::Times&);  // the other levels' best times
        bool gold, author;
    } cases[] = {
        // In this order: what is unlocked stays unlocked for the cases after.
        {"every other level at silver", [](const medals::Times& t) { return t.silver; }, false,
         false},
        {"every other level at gold", [](const medals::Times& t) { return t.gold; }, true, false},
        {"every other level at the author's time", [](const medals::Times& t) { return t.author; },
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        save::SaveRecord record;
        for (int i = 0; i < 20; ++i)
            if (i != 3) {
                ASSERT_TRUE(record.setBestTime(c.best(table[static_cast<size_t>(i)]), i));
            }
        writeSave(record);
        rideToTheFinish(4);  // the reference ride: the author's own time
        auto got = unlocked();
        EXPECT_EQ(got.count("Gold Standard"), c.gold ? 1u : 0u);
        EXPECT_EQ(got.count("Author's Equal"), c.author ? 1u : 0u);
    }
}

TEST_F(Achievements, AFinishAfterAFallAndAContinueIsBackOnTrack) {
    save::SaveRecord record;
    record.coins = 10;  // enough for a continue
    writeSave(record);
    launch(1);
    untilGo();
    race()->riderFell();  // what the rider's fall calls
    frames(1);
    click("continueb");
    frames(1);
    click("yesb");
    frames(30);
    press("accelerator");
    for (int i = 0; i < 60 * 90 && !race()->finished; ++i) frames(1);
    ASSERT_TRUE(race()->finished);
    frames(2);
    EXPECT_EQ(find("achievements")->get<AchievementTracker>()->falls, 1);
    auto got = unlocked();
    EXPECT_TRUE(got.count("Back on Track"));
    EXPECT_TRUE(got.count("First Finish"));
}

TEST_F(Achievements, CrossingTheLineWithTheRiderDownEarnsNothing) {
    writeSave(save::SaveRecord{});
    launch(4);
    untilGo();
    race()->riderFell();
    frames(1);
    race()->levelEnd(0, 30.f);  // what the finish line calls as the scooter rolls over it
    frames(2);
    ASSERT_TRUE(race()->finished);
    auto got = unlocked();
    for (const char* name : {"First Finish", "Clean Ride", "Back on Track", "Pro Rider"})
        EXPECT_FALSE(got.count(name)) << name;
}

TEST(AchievementList, IdentifiersAreDistinctAndEachSaysWhatItTakes) {
    std::set<std::string_view> ids;
    for (const auto& a : online::kAchievements) {
        EXPECT_TRUE(ids.insert(a.id).second) << a.id;
        EXPECT_FALSE(a.name.empty());
        EXPECT_FALSE(a.takes.empty());
    }
}

}  // namespace
