// Shared materials: friction mixing and changes that reach touching contacts.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "scenes.h"

using namespace physics_test;

namespace {

// A box slides on flat ground; raising its material's friction mid-slide must
// stop it, although Box2D fixed the pair's friction when they first touched.
TEST(Material, FrictionChangeReachesALiveContact) {
    World w;
    Material tyre(0.0f);
    makeGround(w, {{-50, 0}, {50, 0}}, {.friction = 1.0f});
    Body* box = w.createBody({.position = {0, 0.1f}});
    box->addBox({1, 0.2f}, {}, 0, {.material = &tyre});  // flat: grip cannot tip it over
    box->setVelocity({5, 0});
    run(w, 0.5f);
    ASSERT_NEAR(box->velocity().x, 5, 0.05f);  // frictionless: no loss
    ASSERT_GT(w.contactCount(), 0u);

    tyre.setFriction(1.0f);
    EXPECT_FLOAT_EQ(box->colliders()[0]->friction(), 1.0f);
    run(w, 0.3f);
    // mu g = 9.81 m/s^2 takes about 3 m/s off in 0.3 s.
    EXPECT_NEAR(box->velocity().x, 5 - 9.81f * 0.3f, 0.3f);
    run(w, 1);
    EXPECT_NEAR(box->velocity().x, 0, 0.01f);
}

// On a slope of tan 0.4 a box holds when the mixed friction exceeds 0.4.
// sqrt(0.25 * 1) = 0.5 holds; a min or product rule (0.25) would slide.
TEST(Material, FrictionMixesAsGeometricMean) {
    struct Case {
        float box, ground;
        bool holds;
    };
    for (Case c : {Case{0.25f, 1.0f, true}, Case{0.1f, 1.0f, false}, Case{0.6f, 0.6f, true}}) {
        World w;
        const float slope = std::atan(0.4f);
        Body* ground = w.createBody({.type = BodyType::Static, .angle = slope});
        ground->addBox({40, 1}, {0, -0.5f}, 0, {.friction = c.ground});
        Material m(c.box);
        Body* box = w.createBody({.position = engine::rotate({0, 0.25f}, slope), .angle = slope});
        box->addBox({0.5f, 0.5f}, {}, 0, {.material = &m});
        run(w, 2);
        const float slid = box->position().length();
        if (c.holds) {
            EXPECT_LT(slid, 0.3f) << c.box << " on " << c.ground;
        } else {
            EXPECT_GT(slid, 1.0f) << c.box << " on " << c.ground;
        }
    }
}

TEST(Material, LifetimesDoNotDangle) {
    World w;
    auto shared = std::make_unique<Material>(0.7f, 0.2f);
    Body* a = makeBall(w, {0, 0}, 0.5f);
    Body* b = makeBall(w, {3, 0}, 0.5f);
    Collider* ca = a->addCircle(0.2f, {}, {.material = shared.get()});
    b->addCircle(0.2f, {}, {.material = shared.get()});
    ASSERT_EQ(shared->colliderCount(), 2u);
    EXPECT_FLOAT_EQ(ca->bounciness(), 0.2f);

    w.destroyBody(b);
    EXPECT_EQ(shared->colliderCount(), 1u);
    a->removeCollider(ca);
    EXPECT_EQ(shared->colliderCount(), 0u);

    // A material that dies first leaves its colliders with its last values.
    Collider* c = a->addCircle(0.2f, {}, {.material = shared.get()});
    shared.reset();
    EXPECT_EQ(c->material(), nullptr);
    EXPECT_FLOAT_EQ(c->friction(), 0.7f);
    Material other(0.1f);
    c->setMaterial(&other);
    other.setFriction(0.3f);
    EXPECT_FLOAT_EQ(c->friction(), 0.3f);
    c->setFriction(0.9f);  // its own value again, off the material
    EXPECT_EQ(c->material(), nullptr);
    EXPECT_EQ(other.colliderCount(), 0u);
    run(w, 0.1f);
}

}  // namespace
