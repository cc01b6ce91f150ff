#pragma once
// A rigid body of the world. Created and destroyed through World; the pointer
// stays valid until World::destroyBody (and, if trigger events about it are
// queued, until the next World::takeTriggerEvents after they were delivered).
// Angles at this interface are radians, positive counter-clockwise.

#include <memory>
#include <span>
#include <vector>

#include "engine/math.h"
#include "engine/physics/collider.h"

class b2Body;

namespace engine::physics {

class World;

enum class BodyType { Static, Kinematic, Dynamic };

struct BodyDef {
    BodyType type = BodyType::Dynamic;  // static never moves, kinematic moves only as told
    Vec2 position{};                    // metres, world
    float angle = 0;                    // radians, counter-clockwise
    float linearDrag = 0;               // 1/s, velocity shrinks by 1 / (1 + dt * drag) each step
    float angularDrag = 0.05f;          // 1/s, as linearDrag for the spin
    float gravityScale = 1;             // multiple of the world's gravity
    bool fixedRotation = false;         // never rotates
    bool bullet = false;                // continuous collision against other moving bodies
    void* user = nullptr;               // caller's handle, returned by user()
};

class Body {
  public:
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;
    ~Body();

    Vec2 position() const;         // metres, world position of the body origin
    void setPosition(Vec2 p);      // teleports, keeps the velocity, wakes the body
    float angle() const;           // radians
    void setAngle(float radians);  // turns in place, keeps the spin
    void setTransform(
        Vec2 p, float radians);  // both at once (one broad-phase update); ignores non-finite values
    Vec2 velocity() const;       // m/s of the body origin
    void setVelocity(Vec2 v);    // m/s
    float angularVelocity() const;     // rad/s, positive counter-clockwise
    void setAngularVelocity(float w);  // rad/s

    void addForce(Vec2 newtons);  // at the centre of mass, for the next step only
    // The same, but a body asleep at rest stays asleep and the force is dropped
    // (Box2D keeps no force on a sleeping body).
    void addForceUnlessResting(Vec2 newtons);
    void addForceAt(Vec2 newtons, Vec2 worldPoint);  // at a world point (metres), next step only
    void addTorque(float newtonMetres);              // next step only; positive counter-clockwise
    void addImpulse(Vec2 newtonSeconds);  // instant change of momentum at the centre of mass

    // Kinematic bodies only (ignored otherwise): the next step carries the body
    // to `target` (metres) by velocity, at most maxSpeed (m/s), so what it
    // meets on the way is pushed as by a moving body; the step ends with the
    // body at rest on the target (any rest of the way beyond maxSpeed is
    // placed). A move longer than kMaxKinematicSweep is made as a teleport: a
    // body crossing that much in one step would strike at an absurd speed.
    void moveKinematic(Vec2 target, float maxSpeed = 1e30f);
    static constexpr float kMaxKinematicSweep = 0.5f;  // metres per step (25 m/s at 0.02 s)

    float linearDrag() const;              // 1/s
    void setLinearDrag(float perSecond);   // 1/s
    float angularDrag() const;             // 1/s
    void setAngularDrag(float perSecond);  // 1/s
    float gravityScale() const;            // multiple of the world's gravity
    void setGravityScale(float scale);     // multiple of the world's gravity
    BodyType type() const;                 // how the body moves
    void setType(BodyType type);           // keeps shapes, joints and overlaps
    bool fixedRotation() const;            // true: never rotates
    void setFixedRotation(bool fixed);     // true: stops and locks the spin

    float mass() const;                // kg (0 for static and kinematic bodies)
    void setMass(float kg);            // keeps the centre of mass, scales the inertia with the mass
    float inertia() const;             // kg m^2 about the centre of mass
    void setInertia(float kgm2);       // about the centre of mass
    Vec2 centerOfMass() const;         // metres, local to the body
    void setCenterOfMass(Vec2 local);  // metres, local; keeps mass and inertia about it
    Vec2 worldCenterOfMass() const;    // metres, world
    // Adding or removing a collider recomputes mass, inertia and centre from the
    // densities, so set them after the shapes.

    bool enabled() const;  // false: out of the simulation
    // A disabled body takes part in nothing; its live trigger overlaps end at
    // once (Leave events for the next take). Enabling it again lets them start anew.
    void setEnabled(bool on);
    bool awake() const;  // false: asleep at rest, skipped by the solver
    // True while one of its solid shapes touches a solid shape of another body (triggers
    // and contacts a filter or a disabled contact holds apart do not count).
    bool touchingSolid() const;
    void setAwake(bool on);  // wakes it, or puts it to sleep now

    Vec2 toWorld(Vec2 localPoint) const;  // metres
    Vec2 toLocal(Vec2 worldPoint) const;  // metres

    // Shapes, in metres and local to the body. Each returns nullptr when the
    // shape is degenerate (non-positive size, too few or too many points).
    // A size.x by size.y rectangle centred on offset, turned by angleRad.
    Collider* addBox(Vec2 size, Vec2 offset, float angleRad, const ColliderDef& def);
    Collider* addCircle(float radius, Vec2 offset, const ColliderDef& def);  // centred on offset
    // 3 to 8 points of a convex outline, either winding (a concave one becomes its hull).
    Collider* addPolygon(std::span<const Vec2> convexPoints, const ColliderDef& def);
    // Terrain: an open edge chain, solid from above whichever way the points
    // run (levels store them left to right, increasing x). Collides on one
    // side only. Points closer than 5 mm to the previous one are dropped.
    Collider* addChain(std::span<const Vec2> points, const ColliderDef& def);
    // Ends the collider's trigger overlaps (Leave) and destroys it.
    void removeCollider(Collider* c);
    // Its colliders, in the order they were added.
    std::span<const std::unique_ptr<Collider>> colliders() const { return colliders_; }

    void* user() const { return user_; }             // caller's handle from BodyDef::user
    void setUser(void* user) { user_ = user; }       // replaces the caller's handle
    World& world() const { return *world_; }         // the world it lives in
    bool alive() const { return body_ != nullptr; }  // false once destroyed

  private:
    friend class World;
    friend class WheelJoint;
    friend class FixedJoint;
    friend class SpringJoint;
    Body(World* world, b2Body* body, void* user);
    Collider* attach(const void* shape, const ColliderDef& def);
    void release();  // forgets the Box2D body (destroyed by the world)

    void beginKinematicMove(float dt);  // World::step, before Box2D moves anything
    void endKinematicMove();            // World::step, after

    World* world_;
    b2Body* body_;
    void* user_;
    Vec2 kinematicTarget_{};
    float kinematicMaxSpeed_ = 0;  // m/s
    bool hasKinematicTarget_ = false;
    std::vector<std::unique_ptr<Collider>> colliders_;
};

}  // namespace engine::physics
