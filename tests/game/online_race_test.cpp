// The race state of the online play component.

#include "race_fixture.h"

#include "common/names.h"
#include "online/online_race.h"

using testing_support::RaceTest;

namespace {

// Adds nothing to RaceTest. Each test calls launch(1) before it reads OnlineRace::instance, then
// drives that object directly and runs a frame where the result depends on the scene or the gate.
class PsTest : public RaceTest {};

TEST_F(PsTest, LaunchSingleLoadsTheLevelAndEmptiesTheRace) {
    launch(1);
    OnlineRace* online = OnlineRace::instance;
    // Fills first place, so that the "1st" and 0 expected below prove a reset and not just the
    // starting values.
    online->placeFinish("Ann", 10);
    online->quickGame = true;
    online->ownSlot = 3;
    online->racerNames[1] = "Bob";
    online->launchSingle(5);
    EXPECT_EQ(online->placeNames[0], "1st");
    EXPECT_EQ(online->placeTimes[0], 0.f);
    EXPECT_FALSE(online->gateOpen);
    // The requested level becomes the active scene during this frame; argument 5 ends as scene
    // index 7. The session data set above (quickGame, ownSlot, racerNames) must outlive the load,
    // while the placings must not.
    frames(1);
    EXPECT_EQ(game().scenes().activeIndex(), 7);
    EXPECT_TRUE(online->quickGame);
    EXPECT_EQ(online->ownSlot, 3);
    EXPECT_EQ(online->racerNames[1], "Bob");
    EXPECT_TRUE(online->gateOpen);  // single is still true: the gate opens a frame later
}

TEST_F(PsTest, FinishesArePlacedByTimeWhenEverTheyArrive) {
    launch(1);
    OnlineRace* o = OnlineRace::instance;
    struct Step {
        const char* name;
        float time;
    };
    // Steps are fed to placeFinish in order, and all four places are then compared. In the first
    // case Bob's 20 pushes Ann's 30 down, Cid's 25 goes between them and Dee's 40 comes last. An
    // unused place keeps its ordinal name and time 0, so a racer called "3rd" may stand second
    // while the empty third place shows the same text.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> names;
        std::vector<float> times;
    } cases[] = {
        {"by time, not in arrival order",
         {{"Ann", 30}, {"Bob", 20}, {"Cid", 25}, {"Dee", 40}},
         {"Bob", "Cid", "Ann", "Dee"},
         {20, 25, 30, 40}},
        {"a racer who left unfinished goes below every finisher, also one heard later",
         {{"Ann", OnlineRace::kDidNotFinish}, {"Bob", 30}},
         {"Bob", "Ann", "3rd", "4th"},
         {30, OnlineRace::kDidNotFinish, 0, 0}},
        {"a second finish under a placed name changes nothing",
         {{"Ann", 30}, {"Ann", 31}},
         {"Ann", "2nd", "3rd", "4th"},
         {30, 0, 0, 0}},
        {"a racer named after an empty place is placed by time all the same",
         {{"Ann", 30}, {"3rd", 31}},
         {"Ann", "3rd", "3rd", "4th"},
         {30, 31, 0, 0}},
        {"a time of 0 leaves the place empty",
         {{"Ann", 0}, {"Bob", 12}},
         {"Bob", "2nd", "3rd", "4th"},
         {12, 0, 0, 0}},
        {"a fifth finisher is not placed",
         {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}, {"E", 5}},
         {"A", "B", "C", "D"},
         {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one object, so each must start from empty places.
        o->resetRace();
        for (const auto& s : c.steps) o->placeFinish(s.name, s.time);
        EXPECT_EQ((std::vector<std::string>{o->placeNames[0], o->placeNames[1], o->placeNames[2],
                                            o->placeNames[3]}),
                  c.names);
        EXPECT_EQ((std::vector<float>{o->placeTimes[0], o->placeTimes[1], o->placeTimes[2],
                                      o->placeTimes[3]}),
                  c.times);
    }
}

TEST_F(PsTest, SendsNothingWhileGoIsFalseAndFinishLevelIsHarmless) {
    launch(1);
    OnlineRace* o = OnlineRace::instance;
    o->quickGame = false;
    o->sendReady(1);
    o->sendFinish("Ann", 10);
    o->leaveOnlineRace();
    o->leaveOnlineRace();
    EXPECT_FALSE(o->quickGame);
    EXPECT_EQ(game().services().messagesSent(), 0u);
    // A scene change shows only after a frame, so one is run before checking that leaving twice
    // kept the level.
    frames(1);
    EXPECT_EQ(game().scenes().activeName(), "level1");
}

}  // namespace
