#pragma once
// Joints between two bodies. Created and destroyed through World. When one of
// the bodies is destroyed its joints go with it: the handles stay valid but do
// nothing (attached() is false) until World::destroyJoint or the world's end.
// Joint motor speeds and suspension angles are in degrees at this interface.

#include "engine/math.h"

class b2Joint;

namespace engine::physics {

class Body;
class World;

// A wheel on a sprung axis with an optional motor.
struct WheelJointDef {
    Body* chassis = nullptr;        // body A
    Body* wheel = nullptr;          // body B, free to spin about the anchor
    Vec2 anchor{};                  // metres, world; normally the wheel centre
    float suspensionAngleDeg = 90;  // degrees, world direction the wheel travels along (90 = up)
    float dampingRatio = 0.7f;      // 0 none, 1 critical
    float frequencyHz = 2;          // Hz, natural frequency of the spring
    bool motorOn = false;           // motor engaged
    float motorSpeedDeg = 0;   // deg/s of the wheel against the chassis, positive counter-clockwise
    float maxMotorTorque = 0;  // N m the motor may apply
};

class WheelJoint {
  public:
    WheelJoint(const WheelJoint&) = delete;
    WheelJoint& operator=(const WheelJoint&) = delete;
    ~WheelJoint();  // the world destroys joints; use World::destroyJoint

    // Sets speed (deg/s, positive counter-clockwise: negative rolls a wheel on
    // the ground towards +x) and torque limit (N m); wakes both bodies.
    void setMotor(float speedDegPerSec, float maxTorque);
    void setMotorOn(bool on);      // switching on wakes both bodies
    bool motorOn() const;          // engaged
    float motorSpeedDeg() const;   // deg/s
    float maxMotorTorque() const;  // N m

    // Spring stiffness and damping follow from the masses at the time of the
    // call. A new angle rebuilds the joint (the axis is fixed once built), keeping the motor.
    void setSuspension(float dampingRatio, float frequencyHz, float angleDeg);
    float dampingRatio() const;        // 0 none, 1 critical
    float frequencyHz() const;         // Hz
    float suspensionAngleDeg() const;  // degrees, world direction at the chassis's initial angle
    float stiffness() const;           // N/m, as handed to the solver
    float damping() const;             // N s/m, as handed to the solver

    // deg/s of the wheel against the chassis, counter-clockwise positive.
    float wheelSpeedDeg() const;
    bool attached() const { return !detached_; }    // false once a body was destroyed
    Body* chassis() const { return def_.chassis; }  // body A
    Body* wheel() const { return def_.wheel; }      // body B

  private:
    friend class World;
    WheelJoint(World* world, const WheelJointDef& def);
    void build();
    void drop();

    World* world_;
    WheelJointDef def_;
    Vec2 localAnchorA_, localAnchorB_;   // metres, fixed at creation
    float referenceAngle_ = 0;           // radians, the chassis angle at creation
    float stiffness_ = 0, damping_ = 0;  // N/m, N s/m
    bool detached_ = false;
    b2Joint* joint_ = nullptr;
};

// Welds two bodies together in their pose at creation.
struct FixedJointDef {
    Body* a = nullptr;
    Body* b = nullptr;
    Vec2 anchor{};           // metres, world
    float frequencyHz = 0;   // Hz of the angular spring; 0 = rigid
    float dampingRatio = 0;  // 0 none, 1 critical
};

// Holds two anchor points at a distance with a spring.
struct SpringJointDef {
    Body* a = nullptr;
    Body* b = nullptr;
    Vec2 anchorA{}, anchorB{};  // metres, world
    float distance = -1;        // metres at rest; below 0: the current distance of the anchors
    float frequencyHz = 2;      // Hz; 0 = a rigid rod
    float dampingRatio = 0.5f;  // 0 none, 1 critical
};

// Box2D has no on/off switch for joints, so a disabled joint is destroyed and
// enabling builds it again from the stored local anchors and reference angle:
// the bodies are pulled back to the jointed pose.
class SwitchedJoint {
  public:
    SwitchedJoint(const SwitchedJoint&) = delete;
    SwitchedJoint& operator=(const SwitchedJoint&) = delete;
    virtual ~SwitchedJoint();  // the world destroys joints; use World::destroyJoint
    void setEnabled(bool on);  // off destroys the constraint, on rebuilds it as made
    bool enabled() const { return enabled_; }     // constraint in force
    bool attached() const { return !detached_; }  // false once a body was destroyed
    Body* bodyA() const { return a_; }            // first body, as in the definition
    Body* bodyB() const { return b_; }            // second body

  protected:
    friend class World;
    SwitchedJoint(World* world, Body* a, Body* b) : world_(world), a_(a), b_(b) {}
    virtual void build() = 0;  // makes joint_ from the stored definition
    void drop();

    World* world_;
    Body *a_, *b_;
    bool enabled_ = true;
    bool detached_ = false;
    b2Joint* joint_ = nullptr;
};

class FixedJoint : public SwitchedJoint {
  private:
    friend class World;
    FixedJoint(World* world, const FixedJointDef& def);
    void build() override;

    Vec2 localA_, localB_;  // metres
    float referenceAngle_;  // radians, angle of b minus angle of a
    float frequencyHz_, dampingRatio_;
};

class SpringJoint : public SwitchedJoint {
  public:
    float distance() const { return distance_; }  // metres at rest

  private:
    friend class World;
    SpringJoint(World* world, const SpringJointDef& def);
    void build() override;

    Vec2 localA_, localB_;  // metres
    float distance_;        // metres
    float frequencyHz_, dampingRatio_;
};

}  // namespace engine::physics
