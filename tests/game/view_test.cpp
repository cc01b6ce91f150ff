// The camera, the background, the scenery layers and the clouds.

#include "race_fixture.h"

#include "engine/core/drawables.h"
#include "rider/followers.h"

using testing_support::RaceTest;

namespace {

class View : public RaceTest {};

TEST_F(View, FollowersTrackTheScooter) {
    launch(1);
    frames(1);
    engine::GameObject* scooter = find("scooter");
    engine::GameObject* layer = find("layerhills");
    float layerY = layer->position().y;
    scooter->setPosition({100, 4, 0});
    // The followers read the scooter's position in the same frame, before the
    // physics moves it again on the next step.
    game().time().timeScale = 0;
    frames(1);
    EXPECT_EQ(find("maincamera")->position(), (engine::Vec3{106, 6, -8}));
    EXPECT_EQ(find("background")->position(), (engine::Vec3{100, 3, 0}));
    EXPECT_EQ(layer->position(), (engine::Vec3{100, layerY, 0}));
}

TEST_F(View, CloudsDriftToAndFroAndStopWithTime) {
    launch(1, 7);
    frames(1);
    engine::GameObject* cloudObj = find("cloud3");
    auto* c = cloudObj->get<clouds>();
    ASSERT_NE(c, nullptr);
    EXPECT_GE(c->x, 0.f);
    EXPECT_LE(c->x, 0.5f);
    float alpha = cloudObj->get<engine::Drawable>()->color.a;
    EXPECT_GE(alpha, 0.3f);
    EXPECT_LE(alpha, 0.7f);
    float x0 = cloudObj->position().x;
    frames(300);  // 5 s forward
    float x5 = cloudObj->position().x;
    EXPECT_NEAR(x5 - x0, 5 * c->x, 0.05f + 0.05f * c->x);
    frames(300);  // 5 s back
    EXPECT_NEAR(cloudObj->position().x, x0, 0.1f);
    EXPECT_LT(c->ctimer, 0.5f);  // the cycle restarted
    game().time().timeScale = 0;
    float t = c->ctimer, x = cloudObj->position().x;
    frames(60);
    EXPECT_EQ(c->ctimer, t);
    EXPECT_EQ(cloudObj->position().x, x);
}

TEST_F(View, SeedsGiveRepeatableClouds) {
    launch(1, 42);
    frames(1);
    float a = find("cloud2")->get<clouds>()->x;
    launch(1, 42);
    frames(1);
    EXPECT_EQ(find("cloud2")->get<clouds>()->x, a);
    launch(1, 43);
    frames(1);
    EXPECT_NE(find("cloud2")->get<clouds>()->x, a);
}

}  // namespace
