#include "engine/physics/joints.h"

#include <cmath>

#include "engine/physics/box2d_glue.h"

namespace engine::physics {

namespace {

void wake(Body* a, Body* b) {
    a->setAwake(true);
    b->setAwake(true);
}

}  // namespace

// ---- WheelJoint

WheelJoint::WheelJoint(World* world, const WheelJointDef& def)
    : world_(world),
      def_(def),
      localAnchorA_(def.chassis->toLocal(def.anchor)),
      localAnchorB_(def.wheel->toLocal(def.anchor)),
      referenceAngle_(def.chassis->angle()) {
    build();
}

WheelJoint::~WheelJoint() = default;

void WheelJoint::build() {
    b2Body* a = def_.chassis->body_;
    b2Body* b = def_.wheel->body_;
    b2WheelJointDef jd;
    jd.bodyA = a;
    jd.bodyB = b;
    jd.localAnchorA = toB2(localAnchorA_);
    jd.localAnchorB = toB2(localAnchorB_);
    // The angle is a world direction for the chassis as it stood when the
    // joint was made, so rebuilding later on a tilted chassis keeps the axis
    // where it was relative to the chassis.
    float axis = def_.suspensionAngleDeg * kDegToRad - referenceAngle_;
    jd.localAxisA = {std::cos(axis), std::sin(axis)};
    // b2LinearStiffness uses the reduced mass mA * mB / (mA + mB) of chassis and
    // wheel (or the one dynamic mass): k = m (2 pi f)^2, c = 2 m zeta (2 pi f).
    b2LinearStiffness(stiffness_, damping_, def_.frequencyHz, def_.dampingRatio, a, b);
    jd.stiffness = stiffness_;
    jd.damping = damping_;
    jd.enableMotor = def_.motorOn;
    // Both ours and Box2D's speeds are counter-clockwise positive; only the unit differs.
    jd.motorSpeed = def_.motorSpeedDeg * kDegToRad;
    jd.maxMotorTorque = def_.maxMotorTorque;
    jd.collideConnected = false;
    joint_ = world_->b2().CreateJoint(&jd);
}

void WheelJoint::drop() {
    if (joint_) world_->b2().DestroyJoint(joint_);
    joint_ = nullptr;
}

void WheelJoint::setMotor(float speedDegPerSec, float maxTorque) {
    def_.motorSpeedDeg = speedDegPerSec;
    def_.maxMotorTorque = maxTorque;
    if (!joint_) return;
    auto* j = static_cast<b2WheelJoint*>(joint_);
    j->SetMotorSpeed(speedDegPerSec * kDegToRad);
    j->SetMaxMotorTorque(maxTorque);
    wake(def_.chassis, def_.wheel);
}

void WheelJoint::setMotorOn(bool on) {
    def_.motorOn = on;
    if (!joint_) return;
    static_cast<b2WheelJoint*>(joint_)->EnableMotor(on);
    // A resting scooter sleeps; an engaged motor must get it going.
    if (on) wake(def_.chassis, def_.wheel);
}

bool WheelJoint::motorOn() const {
    return def_.motorOn;
}
float WheelJoint::motorSpeedDeg() const {
    return def_.motorSpeedDeg;
}
float WheelJoint::maxMotorTorque() const {
    return def_.maxMotorTorque;
}

void WheelJoint::setSuspension(float dampingRatio, float frequencyHz, float angleDeg) {
    bool turned = angleDeg != def_.suspensionAngleDeg;
    def_.dampingRatio = dampingRatio;
    def_.frequencyHz = frequencyHz;
    def_.suspensionAngleDeg = angleDeg;
    if (detached_) return;
    if (turned) {
        // Box2D fixes the axis when the joint is made.
        drop();
        build();
    } else {
        b2LinearStiffness(stiffness_, damping_, frequencyHz, dampingRatio, def_.chassis->body_,
                          def_.wheel->body_);
        auto* j = static_cast<b2WheelJoint*>(joint_);
        j->SetStiffness(stiffness_);
        j->SetDamping(damping_);
    }
    wake(def_.chassis, def_.wheel);
}

float WheelJoint::dampingRatio() const {
    return def_.dampingRatio;
}
float WheelJoint::frequencyHz() const {
    return def_.frequencyHz;
}
float WheelJoint::suspensionAngleDeg() const {
    return def_.suspensionAngleDeg;
}
float WheelJoint::stiffness() const {
    return stiffness_;
}
float WheelJoint::damping() const {
    return damping_;
}

float WheelJoint::wheelSpeedDeg() const {
    if (!joint_) return 0;
    return static_cast<b2WheelJoint*>(joint_)->GetJointAngularSpeed() * kRadToDeg;
}

// ---- SwitchedJoint

SwitchedJoint::~SwitchedJoint() = default;

void SwitchedJoint::drop() {
    if (joint_) world_->b2().DestroyJoint(joint_);
    joint_ = nullptr;
}

void SwitchedJoint::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (detached_) return;
    if (on) {
        build();
        wake(a_, b_);
    } else {
        drop();  // Box2D wakes both bodies
    }
}

// ---- FixedJoint

FixedJoint::FixedJoint(World* world, const FixedJointDef& def)
    : SwitchedJoint(world, def.a, def.b),
      localA_(def.a->toLocal(def.anchor)),
      localB_(def.b->toLocal(def.anchor)),
      referenceAngle_(def.b->angle() - def.a->angle()),
      frequencyHz_(def.frequencyHz),
      dampingRatio_(def.dampingRatio) {
    build();
}

void FixedJoint::build() {
    b2WeldJointDef jd;
    jd.bodyA = a_->body_;
    jd.bodyB = b_->body_;
    jd.localAnchorA = toB2(localA_);
    jd.localAnchorB = toB2(localB_);
    jd.referenceAngle = referenceAngle_;
    if (frequencyHz_ > 0) {
        b2AngularStiffness(jd.stiffness, jd.damping, frequencyHz_, dampingRatio_, jd.bodyA,
                           jd.bodyB);
    }
    jd.collideConnected = false;
    joint_ = world_->b2().CreateJoint(&jd);
}

// ---- SpringJoint

SpringJoint::SpringJoint(World* world, const SpringJointDef& def)
    : SwitchedJoint(world, def.a, def.b),
      localA_(def.a->toLocal(def.anchorA)),
      localB_(def.b->toLocal(def.anchorB)),
      distance_(def.distance >= 0 ? def.distance : (def.anchorB - def.anchorA).length()),
      frequencyHz_(def.frequencyHz),
      dampingRatio_(def.dampingRatio) {
    build();
}

void SpringJoint::build() {
    b2DistanceJointDef jd;
    jd.bodyA = a_->body_;
    jd.bodyB = b_->body_;
    jd.localAnchorA = toB2(localA_);
    jd.localAnchorB = toB2(localB_);
    jd.length = distance_;
    if (frequencyHz_ > 0) {
        // A spring, not a rope: free to stretch and shrink either way. The upper
        // bound is finite because Box2D multiplies it by the inverse step.
        jd.minLength = 0;
        jd.maxLength = 1e4f;
        b2LinearStiffness(jd.stiffness, jd.damping, frequencyHz_, dampingRatio_, jd.bodyA,
                          jd.bodyB);
    } else {
        jd.minLength = jd.maxLength = distance_;
    }
    jd.collideConnected = false;
    joint_ = world_->b2().CreateJoint(&jd);
}

}  // namespace engine::physics
