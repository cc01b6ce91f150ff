// What the ride throws up, through the real game headless: dust under power,
// sparks and a shake on a fall (none when the setting turns it off), a pool
// that never holds more than its size; and the pool on its own.

#include "race_fixture.h"

#include "engine/core/particles.h"
#include "menus/game_settings.h"
#include "rider/followers.h"
#include "rider/ride_effects.h"

using testing_support::RaceTest;

namespace {

TEST(Particles, APoolHoldsAtMostItsSizeAndSpecksDieWithTheirLife) {
    engine::Particles pool;
    pool.capacity = 16;
    pool.start();
    engine::Burst b;
    b.count = 40;
    b.life = 0.5f;
    b.lifeSpread = 0;
    pool.emit(b);
    EXPECT_EQ(pool.alive(), 16);
    EXPECT_EQ(pool.mostAlive(), 16);
    pool.step(0.3f);
    EXPECT_EQ(pool.alive(), 16);
    pool.step(0.3f);
    EXPECT_EQ(pool.alive(), 0);
    // Its random numbers are its own and the same for the same seed.
    engine::Particles a, c;
    a.seed = c.seed = 5;
    a.start();
    c.start();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.random01(), c.random01());
}

class RideEffectsTest : public RaceTest {
  protected:
    engine::Particles* specks() { return find("scooter")->get<engine::Particles>(); }
    FollowCamera* camera() { return find("maincamera")->get<FollowCamera>(); }
};

TEST_F(RideEffectsTest, DustUnderPowerSparksAndAShakeOnAFall) {
    for (bool shake : {true, false}) {
        SCOPED_TRACE(shake ? "shake on" : "shake off");
        launch(4);  // the held gas falls into level 4's first pit at about frame 773
        GameSettings* settings = GameSettings::find(game());
        settings->settings.cameraShake = shake;
        settings->changed();
        untilGo();
        ASSERT_NE(specks(), nullptr);
        EXPECT_EQ(specks()->alive(), 0);  // nothing at rest before GO
        press("accelerator");
        frames(120);
        EXPECT_GT(specks()->alive(), 5) << "no dust under power";
        int before = 0;
        bool fell = false;
        for (int f = 0; f < 900 && !fell; ++f) {
            before = specks()->alive();
            frames(1);
            fell = player()->riderIsDown();
        }
        ASSERT_TRUE(fell);
        EXPECT_GE(specks()->alive(), before + 20) << "no sparks on the fall";
        EXPECT_EQ(camera()->shaking() > 0, shake);
        frames(120);
        EXPECT_EQ(camera()->shaking(), 0.f) << "the shake dies away";
        EXPECT_LE(specks()->mostAlive(), specks()->capacity);
    }
}

}  // namespace
