// Trigger overlaps: Enter once, Stay each step, Leave once, whoever moves whom.

#include <gtest/gtest.h>

#include <string>

#include "scenes.h"

using namespace physics_test;
using Kind = TriggerEvent::Kind;

namespace {

// Events of one take, as "E", "S", "L" letters.
std::string kinds(const std::vector<TriggerEvent>& ev) {
    std::string s;
    for (const auto& e : ev) s += e.kind == Kind::Enter ? 'E' : e.kind == Kind::Stay ? 'S' : 'L';
    return s;
}

// Steps once and returns that step's events.
std::vector<TriggerEvent> stepOnce(World& w) {
    w.step(kDt);
    return w.takeTriggerEvents();
}

TEST(Triggers, FallingBallPassesThroughZone) {
    World w;
    Body* zone = w.createBody({.type = BodyType::Static});
    Collider* zc = zone->addBox({4, 1}, {0, 3}, 0, {.isTrigger = true});
    makeGround(w, {{-10, 0}, {10, 0}});  // a solid landing: makes contacts, never events
    Body* ball = makeBall(w, {0, 6}, 0.25f);

    std::string all;
    for (int i = 0; i < 150; ++i) {
        for (const auto& e : stepOnce(w)) {
            EXPECT_EQ(e.a, zc);  // the trigger comes first
            EXPECT_EQ(e.b, ball->colliders()[0].get());
            all += e.kind == Kind::Enter ? 'E' : e.kind == Kind::Stay ? 'S' : 'L';
        }
    }
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all, "E" + std::string(all.size() - 2, 'S') + "L");
    EXPECT_NEAR(ball->position().y, 0.25f, 0.02f);  // came to rest on the ground
    EXPECT_EQ(w.overlapCount(), 0u);
}

// Box2D makes no contacts between two non-dynamic bodies, yet a body moved by
// writing its position must enter and leave zones like any other.
struct MoverCase {
    const char* name;
    BodyType zoneType;
    bool zoneIsTrigger;
    BodyType moverType;
    bool moverIsTrigger;
};

class MovedByPosition : public ::testing::TestWithParam<MoverCase> {};

TEST_P(MovedByPosition, EntersStaysLeaves) {
    const MoverCase& c = GetParam();
    World w(Vec2{0, 0});
    Body* zone = w.createBody({.type = c.zoneType});
    zone->addBox({2, 2}, {}, 0, {.isTrigger = c.zoneIsTrigger});
    Body* mover = w.createBody({.type = c.moverType, .position = {-5, 0}});
    mover->addBox({0.5f, 0.5f}, {}, 0, {.isTrigger = c.moverIsTrigger});

    EXPECT_EQ(kinds(stepOnce(w)), "");
    mover->setPosition({0.5f, 0});
    EXPECT_EQ(kinds(stepOnce(w)), "E");
    EXPECT_EQ(kinds(stepOnce(w)), "S");
    mover->setPosition({0.8f, 0.3f});  // still inside
    EXPECT_EQ(kinds(stepOnce(w)), "S");
    mover->setPosition({5, 0});
    EXPECT_EQ(kinds(stepOnce(w)), "L");
    EXPECT_EQ(kinds(stepOnce(w)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, MovedByPosition,
    ::testing::Values(
        MoverCase{"KinematicIntoStaticTrigger", BodyType::Static, true, BodyType::Kinematic, false},
        MoverCase{"KinematicTriggerOverStatic", BodyType::Static, false, BodyType::Kinematic, true},
        MoverCase{"KinematicIntoKinematicTrigger", BodyType::Kinematic, true, BodyType::Kinematic,
                  false},
        MoverCase{"DynamicIntoStaticTrigger", BodyType::Static, true, BodyType::Dynamic, false},
        MoverCase{"TriggerIntoTrigger", BodyType::Static, true, BodyType::Kinematic, true}),
    [](const auto& info) { return info.param.name; });

// Every way a live overlap can vanish between steps ends it with one Leave,
// delivered at the next take, with the colliders still readable.
TEST(Triggers, OverlapEndsWhenOneSideGoesAway) {
    enum class End { Disable, Destroy, RemoveCollider };
    for (End how : {End::Disable, End::Destroy, End::RemoveCollider}) {
        World w(Vec2{0, 0});
        int tag = 7;
        Body* zone = w.createBody({.type = BodyType::Static});
        zone->addBox({2, 2}, {}, 0, {.isTrigger = true});
        Body* car = w.createBody({.type = BodyType::Kinematic, .user = &tag});
        Collider* carShape = car->addBox({0.5f, 0.5f}, {}, 0, {.user = &tag});
        ASSERT_EQ(kinds(stepOnce(w)), "E");

        switch (how) {
            case End::Disable:
                car->setEnabled(false);
                break;
            case End::Destroy:
                w.destroyBody(car);
                break;
            case End::RemoveCollider:
                car->removeCollider(carShape);
                break;
        }
        auto ev = w.takeTriggerEvents();
        ASSERT_EQ(kinds(ev), "L") << static_cast<int>(how);
        EXPECT_EQ(ev[0].b->user(), &tag);  // still valid while delivered
        EXPECT_EQ(kinds(stepOnce(w)), "");
        EXPECT_EQ(kinds(stepOnce(w)), "");

        if (how == End::Disable) {
            car->setEnabled(true);
            EXPECT_EQ(kinds(stepOnce(w)), "E");
        }
    }
}

TEST(Triggers, DisablingADynamicBodyInsideAZoneLeavesOnce) {
    World w(Vec2{0, 0});
    Body* zone = w.createBody({.type = BodyType::Static});
    zone->addBox({2, 2}, {}, 0, {.isTrigger = true});
    Body* ball = makeBall(w, {0, 0}, 0.2f);
    ASSERT_EQ(kinds(stepOnce(w)), "E");
    ASSERT_EQ(kinds(stepOnce(w)), "S");
    ball->setEnabled(false);
    w.step(kDt);  // the queued Leave waits for the take, and is not followed by another
    EXPECT_EQ(kinds(w.takeTriggerEvents()), "L");
    ball->setEnabled(true);
    EXPECT_EQ(kinds(stepOnce(w)), "E");
}

TEST(Triggers, MaskedOutPairsStaySilent) {
    for (BodyType moverType : {BodyType::Dynamic, BodyType::Kinematic}) {
        World w(Vec2{0, 0});
        Body* zone = w.createBody({.type = BodyType::Static});
        zone->addBox({2, 2}, {}, 0, {.isTrigger = true, .category = 1, .mask = 0xFFFF & ~2});
        Body* mover = w.createBody({.type = moverType});
        mover->addBox({0.5f, 0.5f}, {}, 0, {.category = 2});
        EXPECT_EQ(kinds(stepOnce(w)), "");
        EXPECT_EQ(kinds(stepOnce(w)), "");
    }
}

// A zone lying across many road segments is one overlap, not one per segment.
TEST(Triggers, OnePairPerColliderAgainstAChain) {
    for (BodyType moverType : {BodyType::Dynamic, BodyType::Kinematic}) {
        World w(Vec2{0, 0});
        std::vector<Vec2> road;
        for (int i = -20; i <= 20; ++i) road.push_back({i * 0.1f, 0});
        makeGround(w, road);
        Body* sweep = w.createBody({.type = moverType});
        sweep->addBox({1, 1}, {}, 0, {.isTrigger = true});
        EXPECT_EQ(kinds(stepOnce(w)), "E");
        EXPECT_EQ(kinds(stepOnce(w)), "S");
    }
}

// Several pairs starting in one step arrive in the order the zones were made,
// however Box2D orders its contacts.
TEST(Triggers, EventOrderFollowsCreation) {
    World w(Vec2{0, 0});
    std::vector<Collider*> zones;
    for (int i = 0; i < 4; ++i) {
        Body* z = w.createBody({.type = BodyType::Static, .position = {i * 0.1f, 0}});
        zones.push_back(z->addBox({2, 2}, {}, 0, {.isTrigger = true}));
    }
    makeBall(w, {0, 0}, 0.2f);
    makeBall(w, {0.1f, 0}, 0.2f)->setType(BodyType::Kinematic);
    auto ev = stepOnce(w);
    ASSERT_EQ(kinds(ev), "EEEEEEEE");
    for (size_t i = 0; i < ev.size(); ++i) EXPECT_EQ(ev[i].a, zones[i / 2]) << i;
}

}  // namespace
