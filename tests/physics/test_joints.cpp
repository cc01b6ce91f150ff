// Fixed and spring joints switched off and on, and joints outliving a body.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "scenes.h"

using namespace physics_test;

namespace {

// Hangs a tilted box under a static frame and checks that fixed and spring joints let go of it,
// pull it back to its first pose, and become inert handles once the box is destroyed. A test fills
// a Rig through makeRig, attaches joints and steps the world with run. Both joint kinds share one
// parameterised test: a case attaches its own joint and hands back a plain on/off function, so the
// test body never sees the joint type. There is no floor, so a released rider keeps falling until
// a joint is on again.
struct Rig {
    World world;
    Body* frame;  // static, at (0, 5)
    Body* rider;  // dynamic box hanging 1 m below
};

void makeRig(Rig& r) {
    r.frame = r.world.createBody({.type = BodyType::Static, .position = {0, 5}});
    r.frame->addBox({0.5f, 0.5f}, {}, 0, {});
    // The 0.3 rad tilt gives a weld a non-zero angle to restore.
    r.rider = r.world.createBody({.position = {0, 4}, .angle = 0.3f});
    r.rider->addBox({0.3f, 0.6f}, {}, 0, {});
}

struct SwitchCase {
    const char* name;
    float restY;  // m, where the rider settles while jointed
    // Needs a Rig already filled by makeRig. The returned switch captures a raw joint pointer, so
    // it must not be called once the world has gone.
    std::function<std::function<void(bool)>(Rig&)> attach;  // returns the on/off switch
};

class JointSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(JointSwitch, OffDropsTheBodyOnPullsItBack) {
    Rig r;
    makeRig(r);
    auto setOn = GetParam().attach(r);
    run(r.world, 2);
    ASSERT_NEAR(r.rider->position().y, GetParam().restY, 0.02f);

    setOn(false);
    run(r.world, 0.6f);
    EXPECT_LT(r.rider->position().y, GetParam().restY - 1.0f);  // free fall: about 1.8 m

    // The joint must return to the pose it was made with. One that took its rest pose from the
    // fallen rider would hold it over 1 m too low and fail the 0.03 m check.
    setOn(true);
    run(r.world, 3);
    EXPECT_NEAR(r.rider->position().y, GetParam().restY, 0.03f);
    EXPECT_NEAR(r.rider->position().x, 0, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, JointSwitch,
    ::testing::Values(SwitchCase{"Fixed", 4,
                                 [](Rig& r) -> std::function<void(bool)> {
                                     FixedJoint* j = r.world.createFixedJoint(
                                         {.a = r.frame, .b = r.rider, .anchor = {0, 4.5f}});
                                     return [j](bool on) {
                                         j->setEnabled(on);
                                         EXPECT_EQ(j->enabled(), on);
                                     };
                                 }},
                      // 4 Hz on the rider's own mass: sag g / (8 pi)^2, about 1.6 cm.
                      SwitchCase{"Spring", 4 - 9.81f / std::pow(8 * 3.14159265f, 2.0f),
                                 [](Rig& r) -> std::function<void(bool)> {
                                     SpringJoint* j =
                                         r.world.createSpringJoint({.a = r.frame,
                                                                    .b = r.rider,
                                                                    .anchorA = {0, 5},
                                                                    .anchorB = {0, 4},
                                                                    .frequencyHz = 4,
                                                                    .dampingRatio = 1});
                                     // The rest length comes from the anchors, 5 - 4 = 1 m, so the
                                     // settled rider sits below y = 4 by the sag alone.
                                     EXPECT_FLOAT_EQ(j->distance(), 1);
                                     return [j](bool on) { j->setEnabled(on); };
                                 }}),
    [](const auto& info) { return info.param.name; });

TEST(FixedJoint, RestoresTheWeldedAngle) {
    Rig r;
    makeRig(r);
    FixedJoint* j = r.world.createFixedJoint({.a = r.frame, .b = r.rider, .anchor = {0, 4}});
    j->setEnabled(false);
    r.rider->setAngularVelocity(3);
    // 0.5 s at 3 rad/s turns the loose rider by about 1.5 rad, well past the 0.5 rad that shows
    // the weld let go.
    run(r.world, 0.5f);
    ASSERT_GT(std::fabs(r.rider->angle() - 0.3f), 0.5f);
    j->setEnabled(true);
    run(r.world, 3);
    EXPECT_NEAR(r.rider->angle(), 0.3f, 0.02f);
}

TEST(Joints, DestroyingABodyLeavesInertHandles) {
    Rig r;
    makeRig(r);
    FixedJoint* weld = r.world.createFixedJoint({.a = r.frame, .b = r.rider, .anchor = {0, 4}});
    SpringJoint* spring = r.world.createSpringJoint(
        {.a = r.frame, .b = r.rider, .anchorA = {0, 5}, .anchorB = {0, 4}});
    // Off before the body dies, so destruction has to detach a switched-off joint as well as the
    // two live ones.
    weld->setEnabled(false);
    Body* wheel = makeBall(r.world, {2, 4}, 0.3f);
    WheelJoint* axle =
        r.world.createWheelJoint({.chassis = r.rider, .wheel = wheel, .anchor = {2, 4}});

    r.world.destroyBody(r.rider);
    EXPECT_FALSE(weld->attached());
    EXPECT_FALSE(spring->attached());
    EXPECT_FALSE(axle->attached());
    weld->setEnabled(true);  // must not rebuild against the dead body
    spring->setEnabled(false);
    axle->setMotorOn(true);
    axle->setSuspension(0.5f, 3, 45);
    EXPECT_EQ(axle->wheelSpeedDeg(), 0);
    run(r.world, 0.2f);
    r.world.destroyJoint(weld);
    r.world.destroyJoint(spring);
    r.world.destroyJoint(axle);
    // The frame and the loose wheel remain.
    EXPECT_EQ(r.world.bodyCount(), 2u);
}

TEST(Joints, NeedTwoBodies) {
    Rig r;
    makeRig(r);
    EXPECT_EQ(r.world.createFixedJoint({.a = r.rider, .b = nullptr}), nullptr);
    EXPECT_EQ(r.world.createSpringJoint({.a = r.rider, .b = r.rider}), nullptr);
    EXPECT_EQ(r.world.createWheelJoint({.chassis = nullptr, .wheel = r.rider}), nullptr);
}

}  // namespace
