#pragma once
// The physics world: bodies, joints, the fixed step and trigger reporting.
// Everything lives inside one World; several worlds can coexist and die
// independently. Units are metres, kilograms, seconds; angles radians unless
// a name says Deg.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "engine/math.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/physics/joints.h"
#include "engine/physics/material.h"
#include "engine/physics/trigger_event.h"

class b2World;

namespace engine::physics {

struct RaycastHit {
    Collider* collider;  // the first collider the ray meets
    Vec2 point;          // metres, world
    Vec2 normal;         // unit surface normal at the point
    float fraction;      // 0..1 along the ray from `from` to `to`
};

class World {
  public:
    explicit World(Vec2 gravity = {0, -9.81f});  // m/s^2
    ~World();                                    // frees every body, collider and joint it made
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Body* createBody(const BodyDef& def);  // owned by the world
    // One static body at the origin, made on first use, that shapes which
    // never move may share instead of a body each. Lives as long as the world.
    Body& sharedStaticBody();
    // Ends its trigger overlaps (Leave), detaches its joints and destroys its colliders.
    void destroyBody(Body* body);

    WheelJoint* createWheelJoint(const WheelJointDef& def);     // nullptr without two bodies
    FixedJoint* createFixedJoint(const FixedJointDef& def);     // nullptr without two bodies
    SpringJoint* createSpringJoint(const SpringJointDef& def);  // nullptr without two bodies
    // Frees the joint and its handle; nullptr or a handle of another world is ignored.
    void destroyJoint(WheelJoint* joint);
    void destroyJoint(FixedJoint* joint);
    void destroyJoint(SpringJoint* joint);

    // One fixed step of dt seconds (the game uses 0.02), solved as three
    // sub-steps of 8 velocity and 3 position iterations each (forces added
    // for the step act through all three), then trigger bookkeeping.
    // dt <= 0 does nothing.
    void step(float dt);

    // Trigger events since the last take: first those raised between steps
    // (disabling, destroying), in call order, then each step's in collider order.
    std::vector<TriggerEvent> takeTriggerEvents();
    // Same, swapping buffers with `out` so a caller that keeps its vector
    // never allocates in the steady state.
    void takeTriggerEvents(std::vector<TriggerEvent>& out);

    // The first non-trigger collider (triggers too if asked) whose category is
    // in `mask` along the segment from `from` to `to` (metres).
    std::optional<RaycastHit> raycast(Vec2 from, Vec2 to, uint16_t mask = 0xFFFF,
                                      bool hitTriggers = false) const;

    Vec2 gravity() const;         // m/s^2
    void setGravity(Vec2 g);      // m/s^2
    size_t contactCount() const;  // Box2D contacts, touching or not (broad-phase pairs)
    size_t bodyCount() const;     // live bodies
    size_t overlapCount() const;  // trigger pairs overlapping now

  private:
    friend class Body;
    friend class WheelJoint;
    friend class FixedJoint;
    friend class SwitchedJoint;
    friend class SpringJoint;
    struct Impl;
    b2World& b2() const;
    void endOverlaps(const Collider* c);       // Leave for every live pair of c
    void endOverlaps(const Body* b);           // Leave for every live pair of b's colliders
    void retire(std::unique_ptr<Collider> c);  // keep alive until events about it are taken
    uint32_t nextColliderId();
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::physics
