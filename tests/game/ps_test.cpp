// The race state of the online play component.

#include "race_fixture.h"

#include "common/names.h"
#include "online/ps.h"

using testing_support::RaceTest;

namespace {

// Adds nothing to RaceTest. Each test calls launch(1) before it reads ps::instance, then calls the
// object's methods directly and checks its public fields.
class PsTest : public RaceTest {};

TEST_F(PsTest, LaunchSingleLoadsTheLevelAndEmptiesTheRace) {
    launch(1);
    ps* online = ps::instance;
    // Gives first place a name and a time, so that the reset by launchsingle can be seen.
    online->finishseq("Ann", 10);
    online->go = true;
    online->pnum = 3;
    online->p2 = "Bob";
    online->launchsingle(5);
    EXPECT_EQ(online->first, "1st");
    EXPECT_EQ(online->firstt, 0.f);
    EXPECT_FALSE(online->allready);
    // The level change shows after this frame, with argument 5 ending as scene index 7. go, pnum
    // and p2 must survive it.
    frames(1);
    EXPECT_EQ(game().scenes().activeIndex(), 7);
    EXPECT_TRUE(online->go);
    EXPECT_EQ(online->pnum, 3);
    EXPECT_EQ(online->p2, "Bob");
    EXPECT_TRUE(online->allready);  // single is still true: the gate opens a frame later
}

TEST_F(PsTest, FinishSequencePlacesInOrderOfArrival) {
    launch(1);
    ps* o = ps::instance;
    struct Step {
        const char* name;
        float time;
    };
    // Places fill by arrival, so Bob's 20 stays behind Ann's 30. A name that already stands in a
    // place blocks a new entry, but its time may still be written: the racer "3rd" leaves second
    // place empty and puts 31 in thirdt. After Ann's time of 0 the first place still counts as
    // free, and Bob takes it.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> names;
        std::vector<float> times;
    } cases[] = {
        {"in arrival order, not by time",
         {{"Ann", 30}, {"Bob", 20}, {"Cid", 25}, {"Dee", 40}},
         {"Ann", "Bob", "Cid", "Dee"},
         {30, 20, 25, 40}},
        {"a second finish under a placed name changes nothing",
         {{"Ann", 30}, {"Ann", 31}},
         {"Ann", "2nd", "3rd", "4th"},
         {30, 0, 0, 0}},
        {"a racer named after an empty place skips it",
         {{"Ann", 30}, {"3rd", 31}},
         {"Ann", "2nd", "3rd", "4th"},
         {30, 0, 31, 0}},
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
        // One object serves all cases, so places from the previous case must be cleared first.
        o->resetrace();
        for (const auto& s : c.steps) o->finishseq(s.name, s.time);
        EXPECT_EQ((std::vector<std::string>{o->first, o->second, o->third, o->fourth}), c.names);
        EXPECT_EQ((std::vector<float>{o->firstt, o->secondt, o->thirdt, o->fourtht}), c.times);
    }
}

TEST_F(PsTest, SendsNothingWhileGoIsFalseAndFinishLevelIsHarmless) {
    launch(1);
    ps* o = ps::instance;
    o->go = false;
    o->sendready(1);
    o->sendfinish("Ann", 10);
    // Called twice to show that a repeated call changes nothing either: go stays false, no message
    // is counted and the level remains active after a frame.
    o->finishlevel();
    o->finishlevel();
    EXPECT_FALSE(o->go);
    EXPECT_EQ(game().services().messagesSent(), 0u);
    frames(1);
    EXPECT_EQ(game().scenes().activeName(), "level1");
}

}  // namespace
