// Terrain chains and the sprung, motor-driven wheels that ride on them.

#include <gtest/gtest.h>

#include <cmath>

#include "scenes.h"

using namespace physics_test;

namespace {

constexpr float kG = 9.81f;  // m/s^2
constexpr float kPi = 3.14159265f;

struct ChainCase {
    const char* name;
    std::vector<Vec2> points;
    float groundYAtZero;  // m, chain height under the wheel
};

class ChainRest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChainRest, DroppedWheelRestsOnTop) {
    World w;
    makeGround(w, GetParam().points);
    Body* wheel = makeBall(w, {0, 2}, 0.5f);
    run(w, 3);
    // Upright at 0.5 m above the road, not fallen through it.
    EXPECT_NEAR(wheel->position().y, GetParam().groundYAtZero + 0.5f, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(Orders, ChainRest,
                         ::testing::Values(ChainCase{"LeftToRight", {{-10, 0}, {0, 0}, {10, 0}}, 0},
                                           ChainCase{"RightToLeft", {{10, 0}, {0, 0}, {-10, 0}}, 0},
                                           // Many short segments, with the wheel over a vertex.
                                           ChainCase{"FineSteps",
                                                     [] {
                                                         std::vector<Vec2> p;
                                                         for (int i = -40; i <= 40; ++i)
                                                             p.push_back({i * 0.25f, -1});
                                                         return p;
                                                     }(),
                                                     -1}),
                         [](const auto& info) { return info.param.name; });

TEST(Chain, DegenerateInputIsRefused) {
    World w;
    Body* g = w.createBody({.type = BodyType::Static});
    const Vec2 one[] = {{0, 0}};
    const Vec2 same[] = {{0, 0}, {0.001f, 0}};  // closer than Box2D accepts
    EXPECT_EQ(g->addChain(one, {}), nullptr);
    EXPECT_EQ(g->addChain(same, {}), nullptr);
    // Near-duplicates inside a chain are dropped, not fatal.
    const Vec2 dup[] = {{-5, 0}, {0, 0}, {0.001f, 0}, {5, 0}};
    EXPECT_NE(g->addChain(dup, {}), nullptr);
}

class ScooterDrive : public ::testing::TestWithParam<float> {};

// Negative is clockwise, which rolls a wheel on the ground towards +x.
TEST_P(ScooterDrive, MotorSpeedSignPicksDirection) {
    const float speedDeg = GetParam();
    World w;
    makeGround(w, {{-50, 0}, {50, 0}});
    Scooter s = makeScooter(w, {0, 0});
    s.rearJoint->setMotor(speedDeg, 40);
    s.rearJoint->setMotorOn(true);
    run(w, 2);
    const float towards = speedDeg < 0 ? 1.0f : -1.0f;
    EXPECT_GT(s.chassis->position().x * towards, 1.0f);
    EXPECT_GT(s.rear->angularVelocity() * speedDeg, 0.0f);  // spins the way it was told
    EXPECT_GT(s.rearJoint->wheelSpeedDeg() * speedDeg, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ScooterDrive, ::testing::Values(-720.0f, 720.0f));

TEST(WheelMotor, EngagingWakesASleepingScooter) {
    World w;
    makeGround(w, {{-50, 0}, {50, 0}});
    Scooter s = makeScooter(w, {0, 0});
    s.rearJoint->setMotor(-720, 40);  // set while off: must not start it
    run(w, 4);
    ASSERT_FALSE(s.chassis->awake());
    ASSERT_FALSE(s.rear->awake());
    const float x0 = s.chassis->position().x;
    s.rearJoint->setMotorOn(true);
    run(w, 1);
    EXPECT_GT(s.chassis->position().x - x0, 0.5f);
}

// A wheel hanging from a fixed anchor sags by m g / k; with k from the reduced
// mass of a static chassis (the wheel's own), the sag is g / (2 pi f)^2.
TEST(Suspension, SpringSagFollowsFrequency) {
    for (float hz : {2.0f, 4.0f}) {
        World w;
        Body* frame = w.createBody({.type = BodyType::Static, .position = {0, 5}});
        Body* wheel = makeBall(w, {0, 4}, 0.3f);
        w.createWheelJoint({.chassis = frame,
                            .wheel = wheel,
                            .anchor = {0, 4},
                            .dampingRatio = 1,
                            .frequencyHz = hz});
        run(w, 4);
        const float omega = 2 * kPi * hz;
        EXPECT_NEAR(4 - wheel->position().y, kG / (omega * omega), 0.002f) << hz << " Hz";
        EXPECT_NEAR(wheel->position().x, 0, 1e-4f);  // travels along the vertical only
    }
}

TEST(Suspension, StiffnessUsesReducedMass) {
    struct Case {
        float chassisKg, wheelKg, hz, ratio;
    };
    for (Case c : {Case{10, 2, 6.46f, 1.0f}, Case{150, 8, 3.28f, 0.5f}}) {
        World w;
        Body* chassis = w.createBody({.position = {0, 1}});
        chassis->addBox({1, 0.2f}, {}, 0, {});
        chassis->setMass(c.chassisKg);
        Body* wheel = makeBall(w, {0.5f, 0.5f}, 0.3f);
        wheel->setMass(c.wheelKg);
        WheelJoint* j = w.createWheelJoint({.chassis = chassis,
                                            .wheel = wheel,
                                            .anchor = {0.5f, 0.5f},
                                            .dampingRatio = c.ratio,
                                            .frequencyHz = c.hz});
        const float m = c.chassisKg * c.wheelKg / (c.chassisKg + c.wheelKg);
        const float omega = 2 * kPi * c.hz;
        EXPECT_NEAR(j->stiffness(), m * omega * omega, 1e-3f * m * omega * omega);
        EXPECT_NEAR(j->damping(), 2 * m * c.ratio * omega, 1e-3f * m * omega);
        // Changing the masses later only counts once the suspension is set again.
        wheel->setMass(2 * c.wheelKg);
        j->setSuspension(c.ratio, c.hz, 90);
        const float m2 = c.chassisKg * 2 * c.wheelKg / (c.chassisKg + 2 * c.wheelKg);
        EXPECT_NEAR(j->stiffness(), m2 * omega * omega, 1e-3f * m2 * omega * omega);
    }
}

// Turning the axis rebuilds the Box2D joint; the motor must survive it.
TEST(Suspension, NewAngleRebuildsAxisAndKeepsMotor) {
    World w(Vec2{0, -9.81f});
    Body* frame = w.createBody({.type = BodyType::Static, .position = {0, 5}});
    Body* wheel = makeBall(w, {0, 4}, 0.3f);
    WheelJoint* j = w.createWheelJoint({.chassis = frame,
                                        .wheel = wheel,
                                        .anchor = {0, 4},
                                        .dampingRatio = 1,
                                        .frequencyHz = 1,
                                        .motorOn = true,
                                        .motorSpeedDeg = 90,
                                        .maxMotorTorque = 100});
    run(w, 2);
    ASSERT_GT(4 - wheel->position().y, 0.1f);  // soft vertical spring: a deep sag

    j->setSuspension(1, 1, 0);  // horizontal axis: gravity no longer compresses it
    run(w, 2);
    EXPECT_NEAR(wheel->position().y, 4, 0.01f);
    EXPECT_FLOAT_EQ(j->suspensionAngleDeg(), 0);
    EXPECT_TRUE(j->motorOn());
    EXPECT_FLOAT_EQ(j->motorSpeedDeg(), 90);
    EXPECT_NEAR(j->wheelSpeedDeg(), 90, 1);
}

}  // namespace
