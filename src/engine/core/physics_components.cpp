/*
 * Ties scene components to the physics world: each body, shape or joint is built from a
 * component's fields, then kept in step with its object. Bodies come first, then shapes, then
 * joints, and whatever needs a body early builds it on demand, so calls that build are made to be
 * repeated without effect. After each physics step the body's pose is copied to the object and
 * into a short history, from which the drawing picks a pose between steps; moves by game code go
 * the other way. Angles are degrees in the components and radians in the physics bodies. The last
 * part registers the fields, their ranges and the checks made on load.
 */
#include "engine/core/physics_components.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "engine/physics/world.h"

namespace engine {

namespace {

// A string that matches neither name gives a dynamic body. Scene files can't rely on that, as the
// Body check at registration reports such names; it matters for a bodyType set by code.
physics::BodyType parseBodyType(const std::string& s) {
    if (s == "static") return physics::BodyType::Static;
    if (s == "kinematic") return physics::BodyType::Kinematic;
    return physics::BodyType::Dynamic;
}

// The physics body of an object, building it if it has not woken yet.
physics::Body* bodyOf(GameObject* obj) {
    if (!obj) return nullptr;
    // A Body wins over a collider, since a collider on the same object attaches to that Body
    // anyway.
    if (auto* b = obj->get<Body>()) return b->ensure();
    if (auto* c = obj->get<Collider>()) {
        // A joint may wake before the other object's collider has, so the collider is woken here.
        // Its own awake() then returns at once, as the shape already exists.
        if (!c->attachedBody()) c->awake();
        return c->attachedBody();
    }
    return nullptr;
}

}  // namespace

// ---- Body

Body::~Body() = default;

// Builds the body on the first call and returns the same one after that. Body::awake(),
// Collider::awake() and bodyOf() all come through here, so whichever runs first makes the body and
// the others share it. The fields are read only at that moment: a later change to gravityScale,
// say, does not reach a body already built.
physics::Body* Body::ensure() {
    if (body_) return body_;
    physics::BodyDef def;
    def.type = parseBodyType(bodyType);
    def.position = object().position().xy();
    def.angle = object().angle() * kDegToRad;
    def.linearDrag = linearDrag;
    def.angularDrag = angularDrag;
    def.gravityScale = gravityScale;
    def.fixedRotation = fixedRotation;
    def.bullet = bullet;
    def.user = this;
    body_ = game().physics().createBody(def);
    object().body_ = this;
    // Every kept state starts at the present pose, so that placeDrawn() has no empty state to
    // blend with and the object does not appear to slide in from the origin.
    states_.fill({def.position, object().angle()});
    // Counting from the current step keeps the first pullTransform() from taking all the steps
    // before the body existed for a gap.
    newestStep_ = game().time().fixedStepCount;
    drawn_ = {object().position(), object().angle()};
    return body_;
}

void Body::awake() {
    ensure();
}

// The object's link is cleared only if it still points at this component, and before the body
// goes. With body_ null the other methods do nothing or fall back to defaults until ensure()
// builds a new body.
void Body::letGo() {
    if (!body_) return;
    if (object().body_ == this) object().body_ = nullptr;
    game().physics().destroyBody(body_);
    body_ = nullptr;
}

// Collider::awake() calls this after adding its shape, so the values set here go on top of what
// the shapes' densities gave. With several colliders it runs once for each.
void Body::applyMass() {
    if (!body_) return;
    if (mass > 0) body_->setMass(mass);
    if (useCenterOfMass) body_->setCenterOfMass(centerOfMass);
    if (inertia > 0) body_->setInertia(inertia);
}

void Body::onEnable() {
    if (body_) {
        // The object may have been moved while the body was off. The body is placed first and
        // enabled second, so it never takes part in the simulation at its old place.
        pushTransform();
        body_->setEnabled(true);
    }
}

void Body::onDisable() {
    if (body_) body_->setEnabled(false);
}

void Body::onDestroy() {
    if (body_) {
        if (object().body_ == this) object().body_ = nullptr;
        game().physics().destroyBody(body_);
        body_ = nullptr;
    }
}

// Without a body the velocity and the mass read as zero, and velocities, forces and torques given
// to it are dropped, not kept for when the body is built.
Vec2 Body::velocity() const {
    return body_ ? body_->velocity() : Vec2{};
}
void Body::setVelocity(Vec2 v) {
    if (body_) body_->setVelocity(v);
}
float Body::angularVelocity() const {
    return body_ ? body_->angularVelocity() * kRadToDeg : 0.f;
}
void Body::addForce(Vec2 f) {
    if (body_) body_->addForce(f);
}
void Body::addForceUnlessResting(Vec2 f) {
    if (body_) body_->addForceUnlessResting(f);
}
void Body::addTorque(float t) {
    if (body_) body_->addTorque(t);
}
float Body::currentMass() const {
    return body_ ? body_->mass() : 0.f;
}

float Body::currentLinearDrag() const {
    return body_ ? body_->linearDrag() : linearDrag;
}
// The field is written as well as the body, so a drag set before the body exists, or before
// letGo(), is used when ensure() builds the next one.
void Body::setLinearDrag(float perSecond) {
    linearDrag = perSecond;
    if (body_) body_->setLinearDrag(perSecond);
}

// An active kinematic body gets there by velocity. The object is set through setWorldFromBody(),
// as pullTransform() does, because setPosition() would take the body along at once and leave it no
// motion to push others with.
void Body::moveTo(Vec3 p, float maxSpeed) {
    if (body_ && isActive() && body_->type() == physics::BodyType::Kinematic) {
        object().setWorldFromBody(p, object().angle());
        body_->moveKinematic(p.xy(), maxSpeed);
        return;
    }
    object().setPosition(p);
}

// The body knows nothing of depth, so the object keeps its own z. Step numbers matter: states_[i]
// is taken to be the state at step newestStep_ - i, and the gap test below keeps that true. With
// newestStep_ at 10, step 11 simply shifts the states, while step 14 first fills them all with the
// pose of step 10.
void Body::pullTransform(std::uint64_t step) {
    if (!body_) return;
    Vec2 p = body_->position();
    float degrees = body_->angle() * kRadToDeg;
    Vec3 cur = object().position();
    object().setWorldFromBody({p.x, p.y, cur.z}, degrees);
    // Steps missed while the body was off: it stood where it was.
    if (step > newestStep_ + 1) states_.fill(states_[0]);
    // Runs from the oldest down: going upwards would copy the newest state over all the others.
    for (int i = kKept - 1; i > 0; --i) states_[i] = states_[i - 1];
    states_[0] = {p, degrees};
    newestStep_ = step;
}

// Saves the work of copying a pose that no longer changes. If the body is first found asleep at
// step 20, steps 20, 21 and 22 still pull, after which all three states hold the resting place and
// later calls return. If it wakes at step 50, newestStep_ is still 22, so pullTransform() sees the
// gap and fills the history with the resting place before adding the new pose.
void Body::pullIfMoving(std::uint64_t step) {
    if (!body_ || body_->type() == physics::BodyType::Static) return;
    if (body_->awake()) {
        restingPulls_ = 0;
    } else if (restingPulls_ >= kKept) {
        return;
    } else {
        ++restingPulls_;
    }
    pullTransform(step);
}

// Shifts the history by the distance moved instead of overwriting it, so the motion between the
// kept states survives. If the body stood at x = 2 with states 2, 1.5 and 1, and the object is now
// at 10, the states become 10, 9.5 and 9.
void Body::pushTransform() {
    if (!body_) return;
    Vec2 p = object().position().xy();
    float degrees = object().angle();
    // Both differences are measured against the body's old pose, so they must be taken before
    // setTransform() below; after it they would be zero.
    Vec2 moved = p - body_->position();
    float turned = degrees - body_->angle() * kRadToDeg;
    for (State& s : states_) {
        s.position += moved;
        s.angle += turned;
    }
    drawn_.position = {drawn_.position.x + moved.x, drawn_.position.y + moved.y, drawn_.position.z};
    drawn_.angle += turned;
    body_->setTransform(p, degrees * kDegToRad);
}

// Turns a step with a fraction into a blend of two neighbouring states. With newestStep_ at 12 and
// step 10.75, back is 1.25, so i is 1 and t is 0.25: a quarter of the way from the state of step
// 11 to that of step 10. The clamp holds the newest pose for later times and the oldest for
// earlier ones.
void Body::placeDrawn(double step) {
    double back =
        std::clamp(static_cast<double>(newestStep_) - step, 0.0, static_cast<double>(kKept - 1));
    // At the far end back is exactly 2. Capping i at 1 gives t = 1, the oldest state, and keeps
    // the read of i + 1 inside the array.
    int i = std::min(static_cast<int>(back), kKept - 2);
    float t = static_cast<float>(back - i);
    const State& a = states_[static_cast<size_t>(i)];
    const State& b = states_[static_cast<size_t>(i) + 1];
    drawn_.position = {a.position.x + (b.position.x - a.position.x) * t,
                       a.position.y + (b.position.y - a.position.y) * t, object().position().z};
    // Angles are blended as plain numbers with no wrap at 360 degrees, so neighbouring states must
    // count turns continuously.
    drawn_.angle = a.angle + (b.angle - a.angle) * t;
}

// ---- Collider

Collider::~Collider() = default;

// Chooses the body that carries the shape, then builds the shape on it. The order matters:
// attached_, shared_ and the recorded place must be set before buildShape(), which reads them
// through build() and placed().
void Collider::awake() {
    if (collider_) return;
    letGo_ = false;
    shared_ = false;
    if (auto* b = object().get<Body>()) {
        attached_ = b->ensure();
    } else if (isTrigger && !object().parent()) {
        // Still zones (coins) need no body each: they share one, which keeps
        // them out of every per-body loop of the physics step.
        shared_ = true;
        // The shared body does not stand where this object does, so the object's pose is recorded
        // here and worked into the shape's points by placed().
        placeAt_ = object().position().xy();
        placeAngle_ = object().angle() * kDegToRad;
        attached_ = &game().physics().sharedStaticBody();
        // With no Body to follow the object, the collider listens for its moves itself;
        // pushTransform() handles them.
        object().addTransformListener(this);
    } else {
        buildOwnBody();
    }
    collider_ = buildShape();
    // The new shape brings mass of its own, so the Body's fixed mass, centre and inertia have to
    // be set again after it.
    if (auto* b = object().get<Body>()) b->applyMass();
}

// Needs attached_ to be set. The def travels as a void pointer and every build() casts it back to
// ColliderDef, so nothing else may be passed. Category and mask are cut to 16 bits, which the
// registered range of 0 to 0xFFFF fits.
physics::Collider* Collider::buildShape() {
    physics::ColliderDef def;
    def.density = density;
    def.friction = friction;
    def.bounciness = bounciness;
    def.material = material;
    def.isTrigger = isTrigger;
    def.category = static_cast<uint16_t>(category);
    def.mask = static_cast<uint16_t>(mask);
    def.user = this;
    return build(*attached_, &def);
}

void Collider::buildOwnBody() {
    physics::BodyDef bd;
    bd.type = physics::BodyType::Static;
    bd.position = object().position().xy();
    bd.angle = object().angle() * kDegToRad;
    // No Body component stands behind this body, so it carries no pointer back to one.
    bd.user = nullptr;
    ownBody_ = game().physics().createBody(bd);
    attached_ = ownBody_;
    object().addTransformListener(this);
}

// On a body of its own or the object's, local points stay as they are, because the body's
// transform places them. On the shared body they are turned and moved here: with the object at
// (10, 2) turned by 90 degrees, the local point (1, 0) becomes (10, 3).
Vec2 Collider::placed(Vec2 local) const {
    if (!shared_) return local;
    // As Box2D maps a body's local point to the world (b2Mul of its transform).
    float c = std::cos(placeAngle_), s = std::sin(placeAngle_);
    return {(c * local.x - s * local.y) + placeAt_.x, (s * local.x + c * local.y) + placeAt_.y};
}

// Follows a move of the object. A collider attached to the object's Body matches neither branch,
// since the Body does the moving.
void Collider::pushTransform() {
    if (ownBody_) {
        ownBody_->setTransform(object().position().xy(), object().angle() * kDegToRad);
    } else if (shared_ && collider_) {
        // A zone that moves after all gets a body of its own, as one that
        // moves from the start has.
        attached_->removeCollider(collider_);
        collider_ = nullptr;
        // buildOwnBody() registers the listener again, so it is removed first to be listed just
        // once. shared_ must be false before buildShape(), or the points would be placed in the
        // world twice: once by placed() and once by the new body.
        object().removeTransformListener(this);
        shared_ = false;
        buildOwnBody();
        collider_ = buildShape();
    }
}

void Collider::onEnable() {
    // Set only by onDisable(), so the first enabling does not come this way. The call is virtual:
    // a chain goes through its own awake() and reuses its finished path.
    if (letGo_) {
        // Built again where the object now stands.
        awake();
    } else if (ownBody_) {
        pushTransform();
        ownBody_->setEnabled(true);
    }
}

void Collider::onDisable() {
    if (shared_) {
        // Its overlaps end as a disabled body's do, and the shape goes until
        // the object is enabled again.
        if (collider_) attached_->removeCollider(collider_);
    } else if (ownBody_) {
        // A shape on a body of its own leaves the physics world likewise,
        // rather than stay among the bodies every step walks.
        ownBody_->setEnabled(false);
        game().physics().destroyBody(ownBody_);
    } else {
        // The shape sits on the object's Body, whose own onDisable() switches it off.
        return;
    }
    object().removeTransformListener(this);
    // With collider_ cleared, awake() does not return early and builds the shape anew on enabling.
    ownBody_ = nullptr;
    attached_ = nullptr;
    collider_ = nullptr;
    shared_ = false;
    letGo_ = true;
}

void Collider::onDestroy() {
    // Leave events raised when the shape goes are delivered after this
    // component is freed: they must not lead back to it.
    if (collider_) collider_->setUser(nullptr);
    // After onDisable() has let the shape go, these pointers are null and neither branch runs, so
    // nothing is freed twice.
    if (shared_ && collider_) {
        object().removeTransformListener(this);
        attached_->removeCollider(collider_);
    } else if (ownBody_) {
        object().removeTransformListener(this);
        game().physics().destroyBody(ownBody_);
    }
    ownBody_ = nullptr;
    attached_ = nullptr;
    collider_ = nullptr;
    shared_ = false;
}

// The box's own angle and the object's angle add up on the shared body; on any other body
// placedAngle() is 0 and the body supplies the object's part.
physics::Collider* BoxCollider::build(physics::Body& body, const void* def) {
    return body.addBox(size, placed(offset), angle * kDegToRad + placedAngle(),
                       *static_cast<const physics::ColliderDef*>(def));
}

physics::Collider* CircleCollider::build(physics::Body& body, const void* def) {
    return body.addCircle(radius, placed(offset), *static_cast<const physics::ColliderDef*>(def));
}

physics::Collider* PolygonCollider::build(physics::Body& body, const void* def) {
    std::vector<Vec2> pts;
    // The offset is added before placing, so it turns with the object.
    for (auto p : points) pts.push_back(placed(p + offset));
    return body.addPolygon(pts, *static_cast<const physics::ColliderDef*>(def));
}

namespace {
// Catmull-Rom through control points, sampled about every `step` metres of x.
std::vector<Vec2> smoothPath(const std::vector<Vec2>& c, float step) {
    // Two points make a straight line whatever the curve, and a step of zero or less cannot divide
    // a span, so such input comes back unchanged.
    if (c.size() < 3 || step <= 0) return c;
    std::vector<Vec2> out;
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        // The curve between p1 and p2 also needs a neighbour on either side. At the ends of the
        // chain there is none, and the end point itself is used twice.
        Vec2 p0 = c[i == 0 ? 0 : i - 1], p1 = c[i], p2 = c[i + 1],
             p3 = c[std::min(i + 2, c.size() - 1)];
        // Samples in this span, counted by its width in x: from 0 to 1.2 with a step of 0.5 gives
        // ceil(2.4) = 3, at t = 0, 1/3 and 2/3. A span that is vertical or runs backwards still
        // gets one.
        int n = std::max(1, static_cast<int>(std::ceil((p2.x - p1.x) / step)));
        // Stops short of t = 1, since that point is the first sample of the next span. Only the
        // very last control point is left over, and it is added after the loops.
        for (int k = 0; k < n; ++k) {
            float t = static_cast<float>(k) / static_cast<float>(n), t2 = t * t, t3 = t2 * t;
            auto f = [&](float a, float b, float cc, float d) {
                // At t = 0 this gives b and at t = 1 it gives cc, so the curve passes through
                // every control point.
                return 0.5f * (2 * b + (-a + cc) * t + (2 * a - 5 * b + 4 * cc - d) * t2 +
                               (-a + 3 * b - 3 * cc + d) * t3);
            };
            out.push_back({f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    out.push_back(c.back());
    return out;
}
}  // namespace

// The path is worked out once and kept through disabling and enabling, so later changes to points,
// smooth, step or offset have no effect on it. The offset is included here, which is why build()
// does not add it again.
void ChainCollider::awake() {
    if (path_.empty()) {
        path_ = smooth ? smoothPath(points, step) : points;
        for (auto& p : path_) p += offset;
    }
    Collider::awake();
}

physics::Collider* ChainCollider::build(physics::Body& body, const void* def) {
    // When placing would change nothing, as on any body but the shared one, the path is used
    // directly without a copy.
    if (placedAngle() == 0 && placed({0, 0}) == Vec2{0, 0})
        return body.addChain(path_, *static_cast<const physics::ColliderDef*>(def));
    std::vector<Vec2> pts;
    for (Vec2 p : path_) pts.push_back(placed(p));
    return body.addChain(pts, *static_cast<const physics::ColliderDef*>(def));
}

// ---- WheelJoint

WheelJoint::~WheelJoint() = default;

// Makes the joint once both bodies exist, building them through bodyOf() if needed. On failure it
// logs a line and leaves joint_ null; the component then just keeps its settings.
void WheelJoint::awake() {
    if (joint_) return;
    physics::Body* chassis = bodyOf(&object());
    physics::Body* wheel = bodyOf(connectedBody);
    if (!chassis || !wheel) {
        game().log().line("WheelJoint on \"" + object().name() + "\": no connected body");
        return;
    }
    physics::WheelJointDef def;
    def.chassis = chassis;
    def.wheel = wheel;
    // The joint takes its anchor in world coordinates, so both objects must already stand where
    // the joint is to hold them.
    def.anchor = autoAnchor ? connectedBody->position().xy() : object().toWorld(anchor);
    def.suspensionAngleDeg = suspensionValues.angle;
    def.dampingRatio = suspensionValues.dampingRatio;
    def.frequencyHz = suspensionValues.frequency;
    def.motorOn = useMotorValue;
    def.motorSpeedDeg = motorValues.motorSpeed;
    def.maxMotorTorque = motorValues.maxMotorTorque;
    joint_ = game().physics().createWheelJoint(def);
}

void WheelJoint::onDestroy() {
    if (joint_) game().physics().destroyJoint(joint_);
    joint_ = nullptr;
}

// The accessors below share one pattern: a getter asks the joint if there is one and the stored
// values otherwise, and a setter writes both. A setting made before awake() is therefore used when
// the joint is built.
bool WheelJoint::useMotor() const {
    return joint_ ? joint_->motorOn() : useMotorValue;
}
void WheelJoint::setUseMotor(bool on) {
    useMotorValue = on;
    if (joint_) joint_->setMotorOn(on);
}
JointMotor WheelJoint::motor() const {
    if (!joint_) return motorValues;
    return {joint_->motorSpeedDeg(), joint_->maxMotorTorque()};
}
void WheelJoint::setMotor(JointMotor m) {
    motorValues = m;
    if (joint_) joint_->setMotor(m.motorSpeed, m.maxMotorTorque);
}
JointSuspension WheelJoint::suspension() const {
    if (!joint_) return suspensionValues;
    // Filled by position, so the order must match the members of JointSuspension: damping ratio,
    // frequency, angle.
    return {joint_->dampingRatio(), joint_->frequencyHz(), joint_->suspensionAngleDeg()};
}
void WheelJoint::setSuspension(JointSuspension s) {
    suspensionValues = s;
    if (joint_) joint_->setSuspension(s.dampingRatio, s.frequency, s.angle);
}
float WheelJoint::jointSpeed() const {
    return joint_ ? joint_->wheelSpeedDeg() : 0.f;
}

// ---- FixedJoint, SpringJoint

template <class H>
void SwitchableJoint<H>::awake() {
    if (joint_) return;
    physics::Body* a = bodyOf(&object());
    physics::Body* b = bodyOf(connectedBody);
    if (!a || !b) {
        game().log().line(type().name + " on \"" + object().name() + "\": no connected body");
        return;
    }
    joint_ = create(*a, *b);
    // An onDisable() that came before the joint existed had nothing to switch off, so a component
    // disabled at this point is caught up with here.
    if (joint_ && !enabled()) joint_->setEnabled(false);
}

template <class H>
void SwitchableJoint<H>::onEnable() {
    if (joint_) joint_->setEnabled(true);
}

template <class H>
void SwitchableJoint<H>::onDisable() {
    if (joint_) joint_->setEnabled(false);
}

template <class H>
void SwitchableJoint<H>::onDestroy() {
    if (joint_) game().physics().destroyJoint(joint_);
    joint_ = nullptr;
}

// The template's methods are defined in this source file, so each handle type has to be
// instantiated here; a new kind of switchable joint needs its own line or it will not link.
template class SwitchableJoint<physics::FixedJoint>;
template class SwitchableJoint<physics::SpringJoint>;

// Called by awake() with both bodies known to exist: a is this object's, b the connected one's.
physics::FixedJoint* FixedJoint::create(physics::Body& a, physics::Body& b) {
    physics::FixedJointDef def;
    def.a = &a;
    def.b = &b;
    def.anchor = object().toWorld(anchor);
    def.frequencyHz = frequency;
    def.dampingRatio = dampingRatio;
    return game().physics().createFixedJoint(def);
}

physics::SpringJoint* SpringJoint::create(physics::Body& a, physics::Body& b) {
    physics::SpringJointDef def;
    def.a = &a;
    def.b = &b;
    def.anchorA = object().toWorld(anchor);
    // The second anchor is local to the other object, so that object's transform takes it to the
    // world. awake() has already made sure connectedBody is not null.
    def.anchorB = connectedBody->toWorld(connectedAnchor);
    def.distance = distance;
    def.frequencyHz = frequency;
    def.dampingRatio = dampingRatio;
    return game().physics().createSpringJoint(def);
}

// ---- registration

void registerPhysicsTypes(TypeRegistry& types) {
    // Ranges keep Box2D to values it can simulate; see the limits in fieldio.h.
    const Range kMass{0, 1e6};     // kg; 0 keeps what the densities give
    const Range kInertia{0, 1e7};  // kg m^2; 0 keeps the computed one
    const Range kDrag{0, 1e3};     // 1/s
    const Range kDensity{0, 1e5};  // kg/m^2
    const Range kFriction{0, 1e3};
    const Range kBounce{0, 1e2};
    const Range kHertz{0, 1e3};          // spring frequency
    const Range kDamping{0, 1e3};        // damping ratio
    const Range kMotorSpeed{-1e6, 1e6};  // degrees per second
    const Range kTorque{0, 1e7};         // N m
    const Range kCategory{0, 0xFFFF};
    types.add<Body>("Body")
        .field("bodyType", &Body::bodyType)
        .field("mass", &Body::mass, kMass)
        .field("inertia", &Body::inertia, kInertia)
        .field("centerOfMass",
               [](Body& b, const nlohmann::json& j, LoadContext& ctx) {
                   readField(b.centerOfMass, j, ctx);
                   checkRange(b.centerOfMass, kCoordinate, ctx);
                   // Naming the centre in a scene is what turns it on, so even (0, 0) there
                   // overrides the centre the shapes would give.
                   b.useCenterOfMass = true;
               })
        .field("linearDrag", &Body::linearDrag, kDrag)
        .field("angularDrag", &Body::angularDrag, kDrag)
        .field("gravityScale", &Body::gravityScale, Range{-1e2, 1e2})
        .field("fixedRotation", &Body::fixedRotation)
        .field("bullet", &Body::bullet)
        .check([](Body& b, LoadContext& ctx) {
            // Without this check a misspelt type would quietly become a dynamic body in
            // parseBodyType().
            if (b.bodyType != "dynamic" && b.bodyType != "kinematic" && b.bodyType != "static")
                ctx.fail("bodyType is \"dynamic\", \"kinematic\" or \"static\", not \"" +
                         b.bodyType + "\"");
        })
        .copyable()
        .wakeOrder(0);
    // Adds the fields all colliders share to the builder of one shape type, and returns it so that
    // the shape's own fields can follow. The wake orders here run 0 for bodies, 1 for colliders
    // and 2 for joints, matching what each needs to find.
    auto colliderFields = [=](auto builder) {
        using T = typename decltype(builder)::Type;
        // A pointer to a Collider member is not by itself a pointer to a member of T; the casts
        // make it one, so that the builder sees fields of its own type.
        builder.field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger))
            .field("density", static_cast<float T::*>(&Collider::density), kDensity)
            .field("friction", static_cast<float T::*>(&Collider::friction), kFriction)
            .field("bounciness", static_cast<float T::*>(&Collider::bounciness), kBounce)
            .field("material", static_cast<physics::Material * T::*>(&Collider::material))
            .field("category", static_cast<int T::*>(&Collider::category), kCategory)
            .field("mask", static_cast<int T::*>(&Collider::mask), kCategory)
            .field("offset", static_cast<Vec2 T::*>(&Collider::offset), kCoordinate)
            .check([](T& c, LoadContext& ctx) {
                // Box2D needs mass on a moving body: a shape of no density leaves it none.
                auto* body = c.object().template get<Body>();
                // Written as a negation so that a density that is not a number fails too.
                if (body && body->bodyType == "dynamic" && !c.isTrigger && !(c.density > 0))
                    ctx.fail("density must be above 0 on a collider of a dynamic body");
            })
            .copyable()
            .wakeOrder(1);
        return builder;
    };
    colliderFields(types.add<BoxCollider>("BoxCollider"))
        .field("size", &BoxCollider::size, kSize)
        .field("angle", &BoxCollider::angle, kAngle);
    colliderFields(types.add<CircleCollider>("CircleCollider"))
        .field("radius", &CircleCollider::radius, kSize);
    colliderFields(types.add<PolygonCollider>("PolygonCollider"))
        .field("points", &PolygonCollider::points, kCoordinate)
        .check([](PolygonCollider& p, LoadContext& ctx) {
            ctx.fieldName = "PolygonCollider.points";
            if (p.points.size() < 3 || p.points.size() > 8) ctx.fail("a polygon has 3 to 8 points");
            // The shoelace sum, twice the signed area: the unit square (0,0), (1,0), (1,1), (0,1)
            // gives 0 + 1 + 1 + 0 = 2. It is summed in doubles to lose less when large coordinates
            // nearly cancel. The limit below is doubled to match.
            double area2 = 0;
            for (size_t i = 0; i < p.points.size(); ++i) {
                Vec2 a = p.points[i], b = p.points[(i + 1) % p.points.size()];
                area2 += static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
            }
            if (std::fabs(area2) < 2 * limits::kMinSize * limits::kMinSize)
                ctx.fail("the polygon has no area");
        });
    colliderFields(types.add<ChainCollider>("ChainCollider"))
        .field("points", &ChainCollider::points, kCoordinate)
        .field("smooth", &ChainCollider::smooth)
        .field("step", &ChainCollider::step, Range{1e-2, limits::kMaxSize})
        .check([](ChainCollider& c, LoadContext& ctx) {
            ctx.fieldName = "ChainCollider.points";
            // Box2D drops points closer than 5 mm to the one before; a chain
            // with fewer than two left would silently be no ground at all.
            const auto& p = c.points;
            if (p.size() < 2) ctx.fail("a chain needs at least two points");
            for (size_t i = 1; i < p.size(); ++i)
                if ((p[i] - p[i - 1]).length() < 5e-3f)
                    ctx.fail("point " + std::to_string(i) +
                             " repeats the one before it (closer than 5 mm)");
            if (c.smooth) {
                // The curve is sampled every step metres of x: bound the samples.
                double samples = 1;
                // Counts as smoothPath() does, starting from 1 for the final point: x values 0,
                // 1.2 and 2 with a step of 0.5 give 1 + 3 + 2 = 6. The two must change together. A
                // double holds counts that would overflow an int, so the test works before any
                // sampling is tried.
                for (size_t i = 1; i < p.size(); ++i)
                    samples += std::max(
                        1.0,
                        std::ceil(std::fabs(static_cast<double>(p[i].x) - p[i - 1].x) / c.step));
                if (samples > limits::kMaxChainPoints)
                    ctx.fail("the smoothed chain would have " +
                             std::to_string(static_cast<long long>(samples)) + " points (at most " +
                             std::to_string(limits::kMaxChainPoints) + "); make \"step\" larger");
            } else if (p.size() > static_cast<size_t>(limits::kMaxChainPoints)) {
                ctx.fail("a chain has at most " + std::to_string(limits::kMaxChainPoints) +
                         " points");
            }
        });

    // Keys left out keep their defaults, and an unknown key is reported, so a misspelling doesn't
    // pass unnoticed. Each value is checked right after it is read.
    auto readSuspension = [=](WheelJoint& w, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_object()) ctx.fail("suspension must be {dampingRatio, frequency, angle}");
        for (auto& [key, value] : j.items()) {
            if (key == "dampingRatio") {
                readField(w.suspensionValues.dampingRatio, value, ctx);
                checkRange(w.suspensionValues.dampingRatio, kDamping, ctx);
            } else if (key == "frequency") {
                readField(w.suspensionValues.frequency, value, ctx);
                checkRange(w.suspensionValues.frequency, kHertz, ctx);
            } else if (key == "angle") {
                readField(w.suspensionValues.angle, value, ctx);
                checkRange(w.suspensionValues.angle, kAngle, ctx);
            } else {
                ctx.fail("suspension has only dampingRatio, frequency and angle, not \"" + key +
                         "\"");
            }
        }
    };
    // Works as readSuspension does. The speed may be negative, which turns the wheel clockwise;
    // the torque is a limit and may not.
    auto readMotor = [=](WheelJoint& w, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_object()) ctx.fail("motor must be {motorSpeed, maxMotorTorque}");
        for (auto& [key, value] : j.items()) {
            if (key == "motorSpeed") {
                readField(w.motorValues.motorSpeed, value, ctx);
                checkRange(w.motorValues.motorSpeed, kMotorSpeed, ctx);
            } else if (key == "maxMotorTorque") {
                readField(w.motorValues.maxMotorTorque, value, ctx);
                checkRange(w.motorValues.maxMotorTorque, kTorque, ctx);
            } else {
                ctx.fail("motor has only motorSpeed and maxMotorTorque, not \"" + key + "\"");
            }
        }
    };
    types.add<WheelJoint>("WheelJoint")
        .field("connectedBody", &WheelJoint::connectedBody)
        .field("anchor",
               [](WheelJoint& w, const nlohmann::json& j, LoadContext& ctx) {
                   readField(w.anchor, j, ctx);
                   checkRange(w.anchor, kCoordinate, ctx);
                   // An anchor given in the scene replaces the wheel's centre, even if it is (0,
                   // 0).
                   w.autoAnchor = false;
               })
        .field("suspension", readSuspension)
        .field("motor", readMotor)
        .field("useMotor", &WheelJoint::useMotorValue)
        .wakeOrder(2);
    // Fields common to the two switchable joints. They are declared in the base template, so here
    // too the member pointers are cast to the joint's own type.
    auto jointFields = [=](auto builder) {
        using T = typename decltype(builder)::Type;
        builder.field("connectedBody", static_cast<GameObject * T::*>(&T::connectedBody))
            .field("anchor", static_cast<Vec2 T::*>(&T::anchor), kCoordinate)
            .field("frequency", static_cast<float T::*>(&T::frequency), kHertz)
            .field("dampingRatio", static_cast<float T::*>(&T::dampingRatio), kDamping)
            .wakeOrder(2);
        return builder;
    };
    jointFields(types.add<FixedJoint>("FixedJoint"));
    // The range of distance reaches below zero on purpose: a negative value asks for the distance
    // the anchors have when the joint is made.
    jointFields(types.add<SpringJoint>("SpringJoint"))
        .field("connectedAnchor", &SpringJoint::connectedAnchor, kCoordinate)
        .field("distance", &SpringJoint::distance, Range{-limits::kMaxSize, limits::kMaxSize});
}

}  // namespace engine
