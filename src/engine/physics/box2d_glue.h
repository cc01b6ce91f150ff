#pragma once
// Private to this module's .cpp files: conversions between engine and Box2D
// types, and the world's internals. Never include from a public header.

#include <box2d/box2d.h>

#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/physics/trigger_tracker.h"
#include "engine/physics/world.h"

namespace engine::physics {

inline b2Vec2 toB2(Vec2 v) {
    return {v.x, v.y};
}
inline Vec2 fromB2(b2Vec2 v) {
    return {v.x, v.y};
}

inline Collider* colliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider*>(f->GetUserData().pointer);
}

struct World::Impl {
    explicit Impl(Vec2 gravity) : world(toB2(gravity)) {}

    b2World world;
    TriggerTracker triggers;
    uint32_t colliderIds = 0;
    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<Body*> kinematic;  // creation order, for the non-dynamic overlap pass
    // Kinematic bodies moved by World::step itself this step (see there), with
    // the velocities they keep.
    struct Drift {
        b2Body* body;
        b2Vec2 v;
        float w;
        b2Vec2 c;
        float a;
    };
    std::vector<Drift> drifting;
    Body* sharedStatic = nullptr;  // see World::sharedStaticBody
    std::vector<std::unique_ptr<WheelJoint>> wheels;
    std::vector<std::unique_ptr<FixedJoint>> fixed;
    std::vector<std::unique_ptr<SpringJoint>> springs;
    // Destroyed objects that queued events may still name: freed one take later.
    std::vector<std::unique_ptr<Body>> deadBodies, deliveredBodies;
    std::vector<std::unique_ptr<Collider>> deadColliders, deliveredColliders;
};

}  // namespace engine::physics
