// How the scooter handles on level 1 with no upgrades.

#include "race_fixture.h"

#include "engine/core/physics_components.h"

using testing_support::RaceTest;

namespace {

class Handling : public RaceTest {};

TEST_F(Handling, TheAcceleratorReachesFortyToSixtyOnTheFlat) {
    launch(1);
    untilGo();
    press("accelerator");
    float top = 0, maxAngle = 0;
    auto* body = player()->object().get<engine::Body>();
    for (int i = 0; i < 300; ++i) {  // the first 30 m are flat
        frames(1);
        top = std::max(top, body->velocity().length() * 3.6f);
        maxAngle = std::max(maxAngle, std::abs(player()->object().angle()));
    }
    EXPECT_GE(top, 40.f);
    EXPECT_LE(top, 60.f);
    EXPECT_LT(maxAngle, 20.f);  // it stays on both wheels
    EXPECT_FALSE(race()->paused);
}

TEST_F(Handling, HoldingOnlyTheAcceleratorUpTheSteepClimbTipsTheRiderOver) {
    launch(1);
    untilGo();
    engine::GameObject* scooter = &player()->object();
    scooter->setPosition({284, 0.35f, 0});  // at rest at the foot of the steepest climb
    frames(60);
    press("accelerator");
    float maxAngle = 0;
    for (int i = 0; i < 600 && !race()->paused; ++i) {
        frames(1);
        maxAngle = std::max(maxAngle, scooter->angle());
    }
    EXPECT_GT(maxAngle, 90.f);  // the nose came up and over
    EXPECT_TRUE(race()->paused);  // and the rider fell
}

}  // namespace
