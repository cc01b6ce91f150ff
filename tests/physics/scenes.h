#pragma once
// Small scenes shared by the physics tests.

#include <vector>

#include "engine/physics/world.h"

namespace physics_test {

using engine::Vec2;
using namespace engine::physics;

constexpr float kDt = 0.02f;  // s, the game's fixed step

inline void run(World& w, float seconds) {
    int steps = static_cast<int>(seconds / kDt + 0.5f);
    for (int i = 0; i < steps; ++i) w.step(kDt);
}

// A static edge chain through the given points.
inline Body* makeGround(World& w, const std::vector<Vec2>& pts, const ColliderDef& def = {}) {
    Body* g = w.createBody({.type = BodyType::Static});
    g->addChain(pts, def);
    return g;
}

inline Body* makeBall(World& w, Vec2 at, float radius, BodyType type = BodyType::Dynamic) {
    Body* b = w.createBody({.type = type, .position = at});
    b->addCircle(radius, {}, {});
    return b;
}

struct Scooter {
    Body* chassis;
    Body* rear;
    Body* front;
    WheelJoint* rearJoint;
    WheelJoint* frontJoint;
};

// A deck on two sprung wheels (radius 0.3 m) whose lowest points sit at `at`.y.
inline Scooter makeScooter(World& w, Vec2 at) {
    Scooter s{};
    s.chassis = w.createBody({.position = at + Vec2{0, 0.8f}});
    s.chassis->addBox({1.4f, 0.2f}, {}, 0, {.density = 20});
    auto wheel = [&](float dx) {
        Body* b = makeBall(w, at + Vec2{dx, 0.3f}, 0.3f);
        b->colliders()[0]->setFriction(1.0f);
        return b;
    };
    s.rear = wheel(-0.6f);
    s.front = wheel(0.6f);
    auto joint = [&](Body* wheelBody) {
        return w.createWheelJoint({.chassis = s.chassis,
                                   .wheel = wheelBody,
                                   .anchor = wheelBody->position(),
                                   .dampingRatio = 1,
                                   .frequencyHz = 5});
    };
    s.rearJoint = joint(s.rear);
    s.frontJoint = joint(s.front);
    return s;
}

}  // namespace physics_test
