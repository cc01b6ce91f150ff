// Bodies: forces, mass properties, teleports, shapes, ray casts, determinism.

#include <gtest/gtest.h>

#include <cstring>

#include "scenes.h"

using namespace physics_test;

namespace {

// Box2D clears accumulated forces after each step: a force added once moves
// the body for that step only.
TEST(Body, ForceAndTorqueActForOneStep) {
    World w(Vec2{0, 0});
    Body* b = w.createBody({.angularDrag = 0});
    b->addBox({1, 1}, {}, 0, {});
    b->setMass(2);
    b->setInertia(0.5f);
    b->addForce({10, 0});  // 5 m/s^2 for 0.02 s
    b->addTorque(1);       // 2 rad/s^2 for 0.02 s
    w.step(kDt);
    EXPECT_NEAR(b->velocity().x, 0.1f, 1e-5f);
    EXPECT_NEAR(b->angularVelocity(), 0.04f, 1e-5f);
    for (int i = 0; i < 5; ++i) w.step(kDt);
    EXPECT_NEAR(b->velocity().x, 0.1f, 1e-5f);
    EXPECT_NEAR(b->angularVelocity(), 0.04f, 1e-5f);
    b->addTorque(-1);  // positive is counter-clockwise, so this undoes it
    w.step(kDt);
    EXPECT_NEAR(b->angularVelocity(), 0, 1e-5f);
}

// A kinematic body with no shape or joint is moved by the world itself, not
// as an island of Box2D's: it must move bit for bit as one with a shape does,
// and still fall asleep when it barely moves.
TEST(Body, ShapelessKinematicBodiesMoveAsBox2DMovesThem) {
    struct Case {
        const char* name;
        Vec2 velocity;  // m/s
        float spin;     // rad/s
        bool staysAwake;
    } cases[] = {
        {"drifting cloud", {0.37f, 0}, 0, true},
        {"turning and climbing", {-0.21f, 0.13f}, 0.7f, true},
        {"faster than a step may carry it", {150, -90}, 40, true},
        {"below the sleep tolerance", {0.004f, 0}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w(Vec2{0, -9.81f});
        BodyDef def{.type = BodyType::Kinematic, .position = {1.5f, 2.25f}, .angle = 0.3f};
        Body* bare = w.createBody(def);
        Body* shaped = w.createBody(def);
        // A sensor that meets nothing: Box2D then moves the body itself.
        shaped->addCircle(0.1f, {}, {.isTrigger = true, .category = 0, .mask = 0});
        for (Body* b : {bare, shaped}) {
            b->setVelocity(c.velocity);
            b->setAngularVelocity(c.spin);
        }
        for (int i = 0; i < 60; ++i) {
            w.step(kDt);
            ASSERT_EQ(bare->position(), shaped->position()) << "step " << i;
            ASSERT_EQ(bare->angle(), shaped->angle()) << "step " << i;
            ASSERT_EQ(bare->velocity(), shaped->velocity()) << "step " << i;
        }
        EXPECT_EQ(bare->awake(), c.staysAwake);
        EXPECT_EQ(shaped->awake(), c.staysAwake);
    }
}

// Box2D stores inertia about the body origin; an off-centre shape shows
// whether the conversions to and from the centre of mass are right.
TEST(Body, MassPropertiesAboutTheCentreOfMass) {
    World w;
    Body* b = w.createBody({});
    b->addBox({2, 1}, {0.5f, 0}, 0, {.density = 1});
    const float boxInertia = 2.0f * (4 + 1) / 12;  // m (w^2 + h^2) / 12
    EXPECT_FLOAT_EQ(b->mass(), 2);
    EXPECT_NEAR(b->inertia(), boxInertia, 1e-5f);
    EXPECT_EQ(b->centerOfMass(), (Vec2{0.5f, 0}));

    b->setMass(6);
    EXPECT_FLOAT_EQ(b->mass(), 6);
    EXPECT_NEAR(b->inertia(), 3 * boxInertia, 1e-4f);
    EXPECT_NEAR(b->centerOfMass().x, 0.5f, 1e-6f);

    b->setCenterOfMass({-1, 0});
    EXPECT_NEAR(b->inertia(), 3 * boxInertia, 1e-4f);
    EXPECT_FLOAT_EQ(b->mass(), 6);
    b->setInertia(1.5f);
    EXPECT_NEAR(b->inertia(), 1.5f, 1e-5f);
    EXPECT_NEAR(b->worldCenterOfMass().x, -1, 1e-6f);
}

TEST(Body, TeleportKeepsVelocity) {
    World w(Vec2{0, 0});
    Body* b = makeBall(w, {0, 0}, 0.5f);
    b->setVelocity({3, 1});
    b->setAngularVelocity(2);
    b->setTransform({10, 10}, 1);
    EXPECT_EQ(b->position(), (Vec2{10, 10}));
    EXPECT_FLOAT_EQ(b->angle(), 1);
    EXPECT_EQ(b->velocity(), (Vec2{3, 1}));
    EXPECT_FLOAT_EQ(b->angularVelocity(), 2);
    w.step(kDt);
    EXPECT_NEAR(b->position().x, 10.06f, 1e-5f);
}

// A kinematic body told where to be carries what it meets by velocity; the
// same move made as a teleport leaves the other body at rest, only pushed out.
// Either way the step ends with the body on its target.
TEST(Body, KinematicMoveShovesWhatATeleportOnlyOverlaps) {
    auto run = [](bool byVelocity, float maxSpeed = 1e30f) {
        World w({0, 0});
        Body* pusher = w.createBody({.type = BodyType::Kinematic, .position = {0, 0}});
        pusher->addBox({1, 1}, {}, 0, {});
        Body* box = w.createBody({.position = {1.05f, 0}});
        box->addBox({1, 1}, {}, 0, {});
        Vec2 at{0, 0};
        for (int i = 0; i < 25; ++i) {
            at.x += 0.04f;  // 2 m/s
            if (byVelocity) {
                pusher->moveKinematic(at, maxSpeed);
            } else {
                pusher->setPosition(at);
            }
            w.step(kDt);
            // The step ends at rest on the target.
            EXPECT_EQ(pusher->position().x, at.x);
            EXPECT_EQ(pusher->velocity().x, 0.f);
        }
        return box->velocity().x;
    };
    EXPECT_NEAR(run(true), 2.0f, 0.2f);
    EXPECT_LT(run(false), 0.5f);
    // Capped, it strikes at the cap and places the rest of the way.
    EXPECT_NEAR(run(true, 1.0f), 1.0f, 0.15f);
}

TEST(Body, KinematicMoveTooFarForOneStepIsATeleport) {
    World w({0, 0});
    Body* pusher = w.createBody({.type = BodyType::Kinematic});
    pusher->addBox({1, 1}, {}, 0, {});
    Body* box = w.createBody({.position = {3, 0}});
    box->addBox({1, 1}, {}, 0, {});
    pusher->moveKinematic({2.2f, 0});  // 2.2 m in one step: it would strike at 110 m/s
    w.step(kDt);
    EXPECT_EQ(pusher->position().x, 2.2f);
    EXPECT_LT(box->velocity().length(), 1.f);
    // Ignored for other body types.
    box->moveKinematic({10, 0});
    w.step(kDt);
    EXPECT_LT(box->position().x, 4.f);
}

TEST(Body, DegenerateShapesAreRefused) {
    World w;
    Body* b = w.createBody({});
    const Vec2 line[] = {{0, 0}, {1, 0}, {2, 0}};
    const Vec2 two[] = {{0, 0}, {1, 0}};
    const Vec2 nine[] = {{0, 0}, {1, 0},  {2, 1},  {2, 2},     {1, 3},
                         {0, 3}, {-1, 2}, {-1, 1}, {-.5f, .2f}};
    const Vec2 tri[] = {{0, 0}, {1, 0}, {0, 1}};
    EXPECT_EQ(b->addBox({0, 1}, {}, 0, {}), nullptr);
    EXPECT_EQ(b->addCircle(-1, {}, {}), nullptr);
    EXPECT_EQ(b->addPolygon(line, {}), nullptr);
    EXPECT_EQ(b->addPolygon(two, {}), nullptr);
    EXPECT_EQ(b->addPolygon(nine, {}), nullptr);
    EXPECT_EQ(b->colliders().size(), 0u);
    EXPECT_NE(b->addPolygon(tri, {.density = 2}), nullptr);
    EXPECT_FLOAT_EQ(b->mass(), 1);  // 0.5 m^2 at 2 kg/m^2
}

TEST(World, RaycastFindsTheFirstSolidCollider) {
    World w;
    makeGround(w, {{-10, 0}, {10, 0}});
    Body* zone = w.createBody({.type = BodyType::Static});
    Collider* trigger = zone->addBox({2, 2}, {0, 3}, 0, {.isTrigger = true});
    Body* car = w.createBody({.type = BodyType::Static});
    Collider* roof = car->addBox({2, 1}, {0, 1}, 0, {.category = 4});

    auto hit = w.raycast({0, 10}, {0, -10});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, roof);
    EXPECT_NEAR(hit->point.y, 1.5f, 1e-4f);
    EXPECT_NEAR(hit->normal.y, 1, 1e-4f);
    EXPECT_NEAR(hit->fraction, 8.5f / 20, 1e-4f);

    EXPECT_EQ(w.raycast({0, 10}, {0, -10}, 0xFFFF, true)->collider, trigger);
    auto ground = w.raycast({0, 10}, {0, -10}, static_cast<uint16_t>(~4));
    ASSERT_TRUE(ground);
    EXPECT_NEAR(ground->point.y, 0, 1e-4f);
    EXPECT_FALSE(w.raycast({20, 10}, {20, -10}));
    EXPECT_FALSE(w.raycast({0, 10}, {0, 10}));
}

struct Snapshot {
    float values[6];
};

Snapshot drive(World& w) {
    makeGround(w, {{-50, 0}, {-5, 0}, {0, 0.5f}, {5, -0.5f}, {50, 0}});
    Scooter s = makeScooter(w, {-10, 0});
    s.rearJoint->setMotor(-1500, 30);
    s.rearJoint->setMotorOn(true);
    for (int i = 0; i < 300; ++i) {
        s.chassis->addTorque(i % 50 < 25 ? 5.0f : -5.0f);
        w.step(kDt);
    }
    Vec2 p = s.chassis->position(), v = s.chassis->velocity();
    return {{p.x, p.y, s.chassis->angle(), v.x, v.y, s.rear->angularVelocity()}};
}

// The same calls give bit-identical results, also with another world alive
// and stepping next to it.
TEST(World, SameCallsSameResults) {
    World first;
    Snapshot a = drive(first);
    World second, bystander;
    makeBall(bystander, {0, 5}, 1);
    bystander.step(kDt);
    Snapshot b = drive(second);
    ASSERT_GT(a.values[0], -5);  // it did drive somewhere
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

}  // namespace
