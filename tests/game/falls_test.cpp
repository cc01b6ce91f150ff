// Falls that are not the rider's: the scooter in a pit, on the spikes of a pit's floor, or at
// rest on its side; and the continue that puts it back on the road before the place it fell.

#include "race_fixture.h"

#include <cmath>

#include "engine/core/physics_components.h"
#include "save/savefile.h"

using testing_support::RaceTest;

namespace {

class Falls : public RaceTest {
  protected:
    void launchWithCoins(int level, int coins) {
        save::SaveRecord w;
        w.setProgress(coins, std::string("Rider"), {0, 0, 0, 0, 0, 0});
        store(w);
        launch(level);
    }
    engine::Vec3 at() { return player()->object().position(); }
    float angle() { return std::remainder(player()->object().angle(), 360.f); }
    float speed() { return player()->chassis->velocity().length(); }
};

// The held gas takes the scooter into a gap it cannot clear; the fall panel must come within
// a second of the scooter sinking below the road, and the continue must bring it back before
// the gap, upright and at rest, whence the gas clears the gap or falls in again.
TEST_F(Falls, APitOrItsSpikesAreAFallAndTheContinueGoesBackBeforeTheGap) {
    struct Case {
        int level;
        float edgeX, edgeY;  // the near edge of the gap the held gas falls into (metres)
        float lowY;          // the gap's lower edge
    } cases[] = {
        {4, 86.5f, 1.5f, -0.6f},   // the first jump: into the roof's face, down into the pit
        {6, 152.5f, 1.3f, -0.8f},  // the first jump: short of its landing, onto the spikes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        launchWithCoins(c.level, 20);
        game().input().controlDown("Right");
        int sank = -1, fell = -1;
        for (int f = 0; f < 60 * 40 && fell < 0; ++f) {
            frames(1);
            if (sank < 0 && at().x > c.edgeX && at().y < c.lowY) sank = f;
            if (race()->paused) fell = f;
        }
        ASSERT_GE(fell, 0) << "no fall";
        ASSERT_GE(sank, 0) << "the scooter fell before the gap, at x " << at().x;
        EXPECT_LE(fell - sank, 60) << "the fall panel came " << fell - sank << " frames late";
        EXPECT_TRUE(find("panel2"));

        frames(30);
        click("continueb");
        frames(1);
        click("yesb");
        frames(1);
        ASSERT_FALSE(race()->paused);
        EXPECT_LE(at().x, c.edgeX - Scooter::kContinueBack);
        EXPECT_GT(at().y, c.lowY - 0.5f);  // on the road, not down in the pit
        EXPECT_LT(std::abs(angle()), 30.f);
        EXPECT_LT(speed(), 1.5f);  // one frame of the held gas from rest

        // Still held, the gas rides on: over the gap, or into it again; never stuck before it.
        bool over = false, again = false;
        for (int f = 0; f < 60 * 12 && !over && !again; ++f) {
            frames(1);
            over = at().x > c.edgeX + 12 && at().y > c.lowY - 1.0f;
            again = race()->paused;
        }
        EXPECT_TRUE(over || again) << "stalled at x " << at().x << ", y " << at().y;
        game().input().controlUp("Right");
    }
}

TEST_F(Falls, AScooterAtRestOnItsSideForTwoSecondsIsAFall) {
    launchWithCoins(1, 0);
    untilGo();
    // Without the rider's body nothing else touches the road: only the scooter's own rule
    // can end this.
    find("rider")->setActive(false);
    engine::Vec3 p = at();
    player()->object().setAngle(180);
    player()->object().setPosition({p.x, p.y + 0.4f, 0});
    int still = -1, fell = -1;
    for (int f = 0; f < 60 * 6 && fell < 0; ++f) {
        frames(1);
        if (still < 0 && speed() < Scooter::kRestSpeed) still = f;
        if (race()->paused) fell = f;
    }
    ASSERT_GE(still, 0);
    ASSERT_GE(fell, 0) << "the scooter lay on its side with the clock running";
    // Two seconds at rest, and the panel within the second after.
    EXPECT_GE((fell - still) / 60.0, Scooter::kOverturnedFall - 0.1);
    EXPECT_LE((fell - still) / 60.0, Scooter::kOverturnedFall + 1.0);
    EXPECT_TRUE(find("panel2"));
}

TEST_F(Falls, AContinueAfterARiderFallStandsTheScooterUpBeforeThePlaceOfTheFall) {
    launchWithCoins(1, 20);
    untilGo();
    press("accelerator");
    frames(240);
    const float rodeTo = at().x;
    // Over on its back just above the road: the rider lands head first.
    engine::Vec3 p = at();
    player()->object().setAngle(180);
    player()->object().setPosition({p.x, p.y + 1.6f, 0});
    for (int i = 0; i < 120 && !race()->paused; ++i) frames(1);
    ASSERT_TRUE(race()->paused);
    release("accelerator");
    frames(60);
    click("continueb");
    frames(1);
    click("yesb");
    frames(30);
    EXPECT_LE(at().x, rodeTo - Scooter::kContinueBack + 0.5f);
    EXPECT_GT(at().x, rodeTo - Scooter::kRunUp - 6);
    EXPECT_LT(std::abs(angle()), 15.f);
    EXPECT_LT(speed(), 0.5f);
    EXPECT_FALSE(race()->paused);  // the rider sits again: no new fall
    engine::Vec2 hip = player()->object().toWorld({-0.36f, 0.5f});
    EXPECT_NEAR(find("rider")->position().x, hip.x, 0.15f);
    EXPECT_NEAR(find("rider")->position().y, hip.y, 0.15f);
}

}  // namespace
