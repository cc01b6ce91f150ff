#pragma once
// Physics components: a body drives its object's transform; colliders give it
// shape (or, on an object without a body, make a static shape of their own);
// joints tie two bodies. Units: metres, kilograms, seconds, degrees.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math.h"

namespace engine {

namespace physics {
class Body;
class Collider;
class Material;
class WheelJoint;
class FixedJoint;
class SpringJoint;
}  // namespace physics

class TypeRegistry;

// A rigid body. The object's transform follows the body after each physics
// step; writing the object's position moves the body. The body also keeps its
// last physics states, and the drawing shows it between them.
class Body : public Component {
  public:
    std::string bodyType = "dynamic";  // "dynamic", "kinematic" or "static"
    float mass = 0;                    // kilograms; 0 keeps the mass the colliders' densities give
    float inertia = 0;                 // kg m^2 about the centre of mass; 0 keeps the computed one
    Vec2 centerOfMass{0, 0};       // local offset of the centre of mass, used when useCenterOfMass
    bool useCenterOfMass = false;  // place the centre of mass at centerOfMass
    float linearDrag = 0;          // 1/s
    float angularDrag = 0.05f;     // 1/s
    float gravityScale = 1;        // multiple of the world's gravity
    bool fixedRotation = false;    // never rotates
    bool bullet = false;           // continuous collision against other dynamic bodies

    ~Body() override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    Vec2 velocity() const;  // m/s
    void setVelocity(Vec2 v);
    float angularVelocity() const;             // degrees per second
    void addForce(Vec2 newtons);               // acts during the next physics step
    void addForceUnlessResting(Vec2 newtons);  // the same, but a body asleep stays asleep, unpushed
    void addTorque(
        float newtonMetres);    // acts during the next physics step; positive counter-clockwise
    float currentMass() const;  // kg
    float currentLinearDrag() const;      // 1/s
    void setLinearDrag(float perSecond);  // 1/s, from the next physics step on
    // Moves the object to p now. A kinematic body follows within the next
    // physics step by velocity, up to maxSpeed (m/s; see
    // physics::Body::moveKinematic), so it shoves what it meets; any other
    // body is teleported with the object.
    void moveTo(Vec3 p, float maxSpeed = 1e30f);

    physics::Body* handle() const { return body_; }
    // Builds the physics body now if it was not yet (colliders and joints need it while waking).
    physics::Body* ensure();
    // Takes the physics body out of the world; the object stays where it
    // stands, and ensure() builds the body there again, at rest. For a body
    // without colliders or joints far from what matters (a cloud out of
    // view): the physics step then passes it by at no cost at all.
    void letGo();
    // Copies the physics body's transform into the object after physics step
    // number `step`, and keeps it as the body's newest state.
    void pullTransform(std::uint64_t step);
    // The same after each step, but only while the body moves: a static body
    // never, one asleep only until its kept states all hold its resting place.
    void pullIfMoving(std::uint64_t step);
    // Moves the physics body to the object's transform. The kept states move
    // by as much, so a body that game code moves is drawn there at once.
    void pushTransform();
    void applyMass();

    // Sets the drawn pose to the state at `step`, a count of physics steps
    // with a fraction, between the kept states (the nearest kept one outside them).
    void placeDrawn(double step);
    // The pose placeDrawn() set (the pose the body was made with before that).
    const Pose& drawnPose() const { return drawn_; }

  private:
    struct State {
        Vec2 position;  // metres
        float angle;    // degrees
    };
    // States after the last steps, newest first: two bracket the drawing's
    // time, which may lag the newest by up to two steps.
    static constexpr int kKept = 3;

    physics::Body* body_ = nullptr;
    std::array<State, kKept> states_{};
    std::uint64_t newestStep_ = 0;  // the step that made states_[0]
    int restingPulls_ = 0;          // pulls since the body last fell asleep
    Pose drawn_;
};

// Shared settings of every collider shape.
class Collider : public Component {
  public:
    bool isTrigger = false;  // overlaps report enter/stay/leave instead of colliding
    float density = 1;       // kg/m^2
    float friction = 0.4f;   // used when no material is set
    float bounciness = 0;    // used when no material is set
    physics::Material* material =
        nullptr;        // shared material (scene "materials"), overrides friction
    int category = 1;   // collision category bits
    int mask = 0xFFFF;  // categories it collides with
    Vec2 offset{0, 0};  // local offset of the shape, metres

    ~Collider() override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // The collider's physics handle; the engine maps it back to this component.
    physics::Collider* handle() const { return collider_; }
    // The body the shape is attached to: the object's Body; for a trigger on
    // a top-level object without one (a coin), the world's shared static
    // body, the shape placed where the object stands; else a static body of its own.
    physics::Body* attachedBody() const { return attached_; }
    bool ownsBody() const { return ownBody_ != nullptr; }
    void pushTransform();

  protected:
    virtual physics::Collider* build(physics::Body& body, const void* def) = 0;
    // A point of the shape, local to the object, as the attached body holds it.
    Vec2 placed(Vec2 local) const;
    // Radians the shape turns by on the attached body.
    float placedAngle() const { return shared_ ? placeAngle_ : 0.f; }

  private:
    // Builds the shape from the fields on the attached body.
    physics::Collider* buildShape();
    void buildOwnBody();
    physics::Body* attached_ = nullptr;
    physics::Body* ownBody_ = nullptr;
    physics::Collider* collider_ = nullptr;
    bool letGo_ = false;    // disabled, and its shape (and own body) freed until enabled again
    bool shared_ = false;   // on the world's shared static body
    Vec2 placeAt_;          // the object's position when the shape was placed there, metres
    float placeAngle_ = 0;  // its angle then, radians
};

class BoxCollider : public Collider {
  public:
    Vec2 size{1, 1};  // metres
    float angle = 0;  // degrees, relative to the object
  protected:
    physics::Collider* build(physics::Body& body, const void* def) override;
};

class CircleCollider : public Collider {
  public:
    float radius = 0.5f;  // metres
  protected:
    physics::Collider* build(physics::Body& body, const void* def) override;
};

class PolygonCollider : public Collider {
  public:
    std::vector<Vec2> points;  // convex, counter-clockwise, local metres, at most 8
  protected:
    physics::Collider* build(physics::Body& body, const void* def) override;
};

// An edge chain for terrain; its solid side faces up. Points run towards +x.
// With "smooth" the points are control points of a curve sampled every "step" metres.
class ChainCollider : public Collider {
  public:
    std::vector<Vec2> points;  // local metres, increasing x
    bool smooth = false;       // interpolate a Catmull-Rom curve through the points
    float step = 0.5f;         // metres between samples of a smooth chain

    // The chain as it is simulated (after smoothing), local metres.
    const std::vector<Vec2>& path() const { return path_; }

    void awake() override;

  protected:
    physics::Collider* build(physics::Body& body, const void* def) override;

  private:
    std::vector<Vec2> path_;
};

struct JointMotor {
    float motorSpeed = 0;      // degrees per second, positive counter-clockwise
    float maxMotorTorque = 0;  // N m
};

struct JointSuspension {
    float dampingRatio = 0.7f;  // 0 none, 1 critical
    float frequency = 2;        // Hz
    float angle = 90;           // degrees, world direction the wheel travels along
};

// A wheel on a sprung axis with an optional motor; sits on the chassis object.
class WheelJoint : public Component {
  public:
    GameObject* connectedBody = nullptr;  // the wheel object
    Vec2 anchor{0, 0};                    // local point on the chassis; default the wheel's centre
    bool autoAnchor = true;               // use the wheel's centre as the anchor
    JointSuspension suspensionValues;     // as the scene sets it
    JointMotor motorValues;               // as the scene sets it
    bool useMotorValue = false;           // motor engaged at start

    ~WheelJoint() override;
    void awake() override;
    void onDestroy() override;

    bool useMotor() const;
    void setUseMotor(bool on);
    JointMotor motor() const;
    void setMotor(JointMotor m);
    JointSuspension suspension() const;
    void setSuspension(JointSuspension s);
    float jointSpeed() const;  // wheel speed relative to the chassis, degrees per second
    physics::WheelJoint* handle() const { return joint_; }

  private:
    physics::WheelJoint* joint_ = nullptr;
};

// A joint that the component's own switch turns off and on: disabled, it
// holds nothing; enabled again, it pulls the bodies back to the pose they had
// when it was made. H is the physics handle type.
template <class H>
class SwitchableJoint : public Component {
  public:
    GameObject* connectedBody = nullptr;  // the other body's object
    Vec2 anchor{0, 0};                    // local point on this body
    float frequency = 0;                  // Hz of the spring; 0 rigid
    float dampingRatio = 0;               // 0 none, 1 critical

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    H* handle() const { return joint_; }

  protected:
    // Makes the physics joint between the two bodies.
    virtual H* create(physics::Body& a, physics::Body& b) = 0;

  private:
    H* joint_ = nullptr;
};

// Welds two bodies.
class FixedJoint : public SwitchableJoint<physics::FixedJoint> {
  protected:
    physics::FixedJoint* create(physics::Body& a, physics::Body& b) override;
};

// Holds two bodies at a distance with a spring.
class SpringJoint : public SwitchableJoint<physics::SpringJoint> {
  public:
    Vec2 connectedAnchor{0, 0};  // local point on the other body
    float distance = -1;         // metres; below 0 the distance at creation

    SpringJoint() {
        frequency = 2;
        dampingRatio = 0.5f;
    }

  protected:
    physics::SpringJoint* create(physics::Body& a, physics::Body& b) override;
};

void registerPhysicsTypes(TypeRegistry& types);

}  // namespace engine
