#include "engine/core/physics_components.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "engine/physics/world.h"

namespace engine {

namespace {

physics::BodyType parseBodyType(const std::string& s) {
    if (s == "static") return physics::BodyType::Static;
    if (s == "kinematic") return physics::BodyType::Kinematic;
    return physics::BodyType::Dynamic;
}

// The physics body of an object, building it if it has not woken yet.
physics::Body* bodyOf(GameObject* obj) {
    if (!obj) return nullptr;
    if (auto* b = obj->get<Body>()) return b->ensure();
    if (auto* c = obj->get<Collider>()) {
        if (!c->attachedBody()) c->awake();
        return c->attachedBody();
    }
    return nullptr;
}

}  // namespace

// ---- Body

Body::~Body() = default;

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
    states_.fill({def.position, object().angle()});
    newestStep_ = game().time().fixedStepCount;
    drawn_ = {object().position(), object().angle()};
    return body_;
}

void Body::awake() { ensure(); }

void Body::applyMass() {
    if (!body_) return;
    if (mass > 0) body_->setMass(mass);
    if (useCenterOfMass) body_->setCenterOfMass(centerOfMass);
    if (inertia > 0) body_->setInertia(inertia);
}

void Body::onEnable() {
    if (body_) {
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

Vec2 Body::velocity() const { return body_ ? body_->velocity() : Vec2{}; }
void Body::setVelocity(Vec2 v) {
    if (body_) body_->setVelocity(v);
}
float Body::angularVelocity() const { return body_ ? body_->angularVelocity() * kRadToDeg : 0.f; }
void Body::addForce(Vec2 f) {
    if (body_) body_->addForce(f);
}
void Body::addTorque(float t) {
    if (body_) body_->addTorque(t);
}
float Body::currentMass() const { return body_ ? body_->mass() : 0.f; }

void Body::pullTransform(std::uint64_t step) {
    if (!body_) return;
    Vec2 p = body_->position();
    float degrees = body_->angle() * kRadToDeg;
    Vec3 cur = object().position();
    object().setWorldFromBody({p.x, p.y, cur.z}, degrees);
    // Steps missed while the body was off: it stood where it was.
    if (step > newestStep_ + 1) states_.fill(states_[0]);
    for (int i = kKept - 1; i > 0; --i) states_[i] = states_[i - 1];
    states_[0] = {p, degrees};
    newestStep_ = step;
}

void Body::pushTransform() {
    if (!body_) return;
    Vec2 p = object().position().xy();
    float degrees = object().angle();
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

void Body::placeDrawn(double step) {
    double back = std::clamp(static_cast<double>(newestStep_) - step, 0.0, static_cast<double>(kKept - 1));
    int i = std::min(static_cast<int>(back), kKept - 2);
    float t = static_cast<float>(back - i);
    const State& a = states_[static_cast<size_t>(i)];
    const State& b = states_[static_cast<size_t>(i) + 1];
    drawn_.position = {a.position.x + (b.position.x - a.position.x) * t, a.position.y + (b.position.y - a.position.y) * t,
                       object().position().z};
    drawn_.angle = a.angle + (b.angle - a.angle) * t;
}

// ---- Collider

Collider::~Collider() = default;

void Collider::awake() {
    if (collider_) return;
    physics::ColliderDef def;
    def.density = density;
    def.friction = friction;
    def.bounciness = bounciness;
    def.material = material;
    def.isTrigger = isTrigger;
    def.category = static_cast<uint16_t>(category);
    def.mask = static_cast<uint16_t>(mask);
    def.user = this;
    if (auto* b = object().get<Body>()) {
        attached_ = b->ensure();
    } else {
        physics::BodyDef bd;
        bd.type = physics::BodyType::Static;
        bd.position = object().position().xy();
        bd.angle = object().angle() * kDegToRad;
        bd.user = nullptr;
        ownBody_ = game().physics().createBody(bd);
        attached_ = ownBody_;
        object().addTransformListener(this);
    }
    collider_ = build(*attached_, &def);
    if (auto* b = object().get<Body>()) b->applyMass();
}

void Collider::pushTransform() {
    if (ownBody_) ownBody_->setTransform(object().position().xy(), object().angle() * kDegToRad);
}

void Collider::onEnable() {
    if (ownBody_) {
        pushTransform();
        ownBody_->setEnabled(true);
    }
}

void Collider::onDisable() {
    if (ownBody_) ownBody_->setEnabled(false);
}

void Collider::onDestroy() {
    if (ownBody_) {
        object().removeTransformListener(this);
        game().physics().destroyBody(ownBody_);
    }
    ownBody_ = nullptr;
    attached_ = nullptr;
    collider_ = nullptr;
}

physics::Collider* BoxCollider::build(physics::Body& body, const void* def) {
    return body.addBox(size, offset, angle * kDegToRad, *static_cast<const physics::ColliderDef*>(def));
}

physics::Collider* CircleCollider::build(physics::Body& body, const void* def) {
    return body.addCircle(radius, offset, *static_cast<const physics::ColliderDef*>(def));
}

physics::Collider* PolygonCollider::build(physics::Body& body, const void* def) {
    std::vector<Vec2> pts;
    for (auto p : points) pts.push_back(p + offset);
    return body.addPolygon(pts, *static_cast<const physics::ColliderDef*>(def));
}

namespace {
// Catmull-Rom through control points, sampled about every `step` metres of x.
std::vector<Vec2> smoothPath(const std::vector<Vec2>& c, float step) {
    if (c.size() < 3 || step <= 0) return c;
    std::vector<Vec2> out;
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        Vec2 p0 = c[i == 0 ? 0 : i - 1], p1 = c[i], p2 = c[i + 1], p3 = c[std::min(i + 2, c.size() - 1)];
        int n = std::max(1, static_cast<int>(std::ceil((p2.x - p1.x) / step)));
        for (int k = 0; k < n; ++k) {
            float t = static_cast<float>(k) / static_cast<float>(n), t2 = t * t, t3 = t2 * t;
            auto f = [&](float a, float b, float cc, float d) {
                return 0.5f * (2 * b + (-a + cc) * t + (2 * a - 5 * b + 4 * cc - d) * t2 + (-a + 3 * b - 3 * cc + d) * t3);
            };
            out.push_back({f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    out.push_back(c.back());
    return out;
}
}  // namespace

void ChainCollider::awake() {
    if (path_.empty()) {
        path_ = smooth ? smoothPath(points, step) : points;
        for (auto& p : path_) p += offset;
    }
    Collider::awake();
}

physics::Collider* ChainCollider::build(physics::Body& body, const void* def) {
    return body.addChain(path_, *static_cast<const physics::ColliderDef*>(def));
}

// ---- WheelJoint

WheelJoint::~WheelJoint() = default;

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

bool WheelJoint::useMotor() const { return joint_ ? joint_->motorOn() : useMotorValue; }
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
    return {joint_->dampingRatio(), joint_->frequencyHz(), joint_->suspensionAngleDeg()};
}
void WheelJoint::setSuspension(JointSuspension s) {
    suspensionValues = s;
    if (joint_) joint_->setSuspension(s.dampingRatio, s.frequency, s.angle);
}
float WheelJoint::jointSpeed() const { return joint_ ? joint_->wheelSpeedDeg() : 0.f; }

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

template class SwitchableJoint<physics::FixedJoint>;
template class SwitchableJoint<physics::SpringJoint>;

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
    def.anchorB = connectedBody->toWorld(connectedAnchor);
    def.distance = distance;
    def.frequencyHz = frequency;
    def.dampingRatio = dampingRatio;
    return game().physics().createSpringJoint(def);
}

// ---- registration

void registerPhysicsTypes(TypeRegistry& types) {
    types.add<Body>("Body")
        .field("bodyType", &Body::bodyType)
        .field("mass", &Body::mass)
        .field("inertia", &Body::inertia)
        .field("centerOfMass",
               [](Body& b, const nlohmann::json& j, LoadContext& ctx) {
                   readField(b.centerOfMass, j, ctx);
                   b.useCenterOfMass = true;
               })
        .field("linearDrag", &Body::linearDrag)
        .field("angularDrag", &Body::angularDrag)
        .field("gravityScale", &Body::gravityScale)
        .field("fixedRotation", &Body::fixedRotation)
        .field("bullet", &Body::bullet)
        .wakeOrder(0);
    auto colliderFields = [](auto builder) {
        using T = typename decltype(builder)::Type;
        builder.field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger))
            .field("density", static_cast<float T::*>(&Collider::density))
            .field("friction", static_cast<float T::*>(&Collider::friction))
            .field("bounciness", static_cast<float T::*>(&Collider::bounciness))
            .field("material", static_cast<physics::Material* T::*>(&Collider::material))
            .field("category", static_cast<int T::*>(&Collider::category))
            .field("mask", static_cast<int T::*>(&Collider::mask))
            .field("offset", static_cast<Vec2 T::*>(&Collider::offset))
            .wakeOrder(1);
        return builder;
    };
    colliderFields(types.add<BoxCollider>("BoxCollider")).field("size", &BoxCollider::size).field("angle", &BoxCollider::angle);
    colliderFields(types.add<CircleCollider>("CircleCollider")).field("radius", &CircleCollider::radius);
    colliderFields(types.add<PolygonCollider>("PolygonCollider")).field("points", &PolygonCollider::points);
    colliderFields(types.add<ChainCollider>("ChainCollider"))
        .field("points", &ChainCollider::points)
        .field("smooth", &ChainCollider::smooth)
        .field("step", &ChainCollider::step);

    auto readSuspension = [](WheelJoint& w, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_object()) ctx.fail("suspension must be {dampingRatio, frequency, angle}");
        if (j.contains("dampingRatio")) readField(w.suspensionValues.dampingRatio, j["dampingRatio"], ctx);
        if (j.contains("frequency")) readField(w.suspensionValues.frequency, j["frequency"], ctx);
        if (j.contains("angle")) readField(w.suspensionValues.angle, j["angle"], ctx);
    };
    auto readMotor = [](WheelJoint& w, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_object()) ctx.fail("motor must be {motorSpeed, maxMotorTorque}");
        if (j.contains("motorSpeed")) readField(w.motorValues.motorSpeed, j["motorSpeed"], ctx);
        if (j.contains("maxMotorTorque")) readField(w.motorValues.maxMotorTorque, j["maxMotorTorque"], ctx);
    };
    types.add<WheelJoint>("WheelJoint")
        .field("connectedBody", &WheelJoint::connectedBody)
        .field("anchor",
               [](WheelJoint& w, const nlohmann::json& j, LoadContext& ctx) {
                   readField(w.anchor, j, ctx);
                   w.autoAnchor = false;
               })
        .field("suspension", readSuspension)
        .field("motor", readMotor)
        .field("useMotor", &WheelJoint::useMotorValue)
        .wakeOrder(2);
    auto jointFields = [](auto builder) {
        using T = typename decltype(builder)::Type;
        builder.field("connectedBody", static_cast<GameObject* T::*>(&T::connectedBody))
            .field("anchor", static_cast<Vec2 T::*>(&T::anchor))
            .field("frequency", static_cast<float T::*>(&T::frequency))
            .field("dampingRatio", static_cast<float T::*>(&T::dampingRatio))
            .wakeOrder(2);
        return builder;
    };
    jointFields(types.add<FixedJoint>("FixedJoint"));
    jointFields(types.add<SpringJoint>("SpringJoint"))
        .field("connectedAnchor", &SpringJoint::connectedAnchor)
        .field("distance", &SpringJoint::distance);
}

}  // namespace engine
