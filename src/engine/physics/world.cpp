#include "engine/physics/world.h"

#include <algorithm>

#include "engine/physics/box2d_glue.h"

namespace engine::physics {

namespace {

constexpr int32 kVelocityIterations = 8;
constexpr int32 kPositionIterations = 3;
// Box2D turns a body at most a quarter turn per solver step; at 0.02 s that
// caps a wheel at 4500 deg/s, below the slowest motor the scooter is given
// (5000 deg/s), so every top-speed level would ride the same. Three solver
// steps per fixed step lift the cap to 13500 deg/s.
constexpr int kSubsteps = 3;

template <class T>
std::unique_ptr<T> takeOut(std::vector<std::unique_ptr<T>>& v, const T* p) {
    // From the newest: a scene is taken down newest first, so this is O(1) then.
    auto rit = std::find_if(v.rbegin(), v.rend(), [&](const auto& q) { return q.get() == p; });
    if (rit == v.rend()) return nullptr;
    auto it = std::next(rit).base();
    std::unique_ptr<T> out = std::move(*it);
    v.erase(it);
    return out;
}

// Closest hit along a ray, skipping what the caller does not want.
class ClosestHit : public b2RayCastCallback {
  public:
    ClosestHit(uint16_t mask, bool hitTriggers) : mask_(mask), hitTriggers_(hitTriggers) {}
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override {
        if (f->IsSensor() && !hitTriggers_) return -1;
        if ((f->GetFilterData().categoryBits & mask_) == 0) return -1;
        hit = RaycastHit{colliderOf(f), fromB2(point), fromB2(normal), fraction};
        return fraction;  // only nearer hits from here on
    }
    std::optional<RaycastHit> hit;

  private:
    uint16_t mask_;
    bool hitTriggers_;
};

}  // namespace

World::World(Vec2 gravity) : impl_(std::make_unique<Impl>(gravity)) {}

// Joints and bodies are plain bookkeeping here; b2World frees its own objects last.
World::~World() = default;

b2World& World::b2() const {
    return impl_->world;
}

uint32_t World::nextColliderId() {
    return ++impl_->colliderIds;
}

Body* World::createBody(const BodyDef& def) {
    b2BodyDef bd;
    switch (def.type) {
        case BodyType::Static:
            bd.type = b2_staticBody;
            break;
        case BodyType::Kinematic:
            bd.type = b2_kinematicBody;
            break;
        case BodyType::Dynamic:
            bd.type = b2_dynamicBody;
            break;
    }
    bd.position = toB2(def.position);
    bd.angle = def.angle;
    bd.linearDamping = def.linearDrag;
    bd.angularDamping = def.angularDrag;
    bd.gravityScale = def.gravityScale;
    bd.fixedRotation = def.fixedRotation;
    bd.bullet = def.bullet;
    b2Body* b = impl_->world.CreateBody(&bd);
    impl_->bodies.push_back(std::unique_ptr<Body>(new Body(this, b, def.user)));
    Body* body = impl_->bodies.back().get();
    b->GetUserData().pointer = reinterpret_cast<uintptr_t>(body);
    if (def.type == BodyType::Kinematic) impl_->kinematic.push_back(body);
    return body;
}

Body& World::sharedStaticBody() {
    if (!impl_->sharedStatic) impl_->sharedStatic = createBody({.type = BodyType::Static});
    return *impl_->sharedStatic;
}

void World::destroyBody(Body* body) {
    if (body && body == impl_->sharedStatic) impl_->sharedStatic = nullptr;
    if (!body || !body->alive()) return;
    endOverlaps(body);
    // Box2D destroys the joints with the body; their handles stay, inert.
    auto detach = [&](auto& joints, auto touches) {
        for (auto& j : joints) {
            if (!j->detached_ && touches(*j)) {
                j->joint_ = nullptr;
                j->detached_ = true;
            }
        }
    };
    detach(impl_->wheels,
           [&](const WheelJoint& j) { return j.chassis() == body || j.wheel() == body; });
    detach(impl_->fixed,
           [&](const FixedJoint& j) { return j.bodyA() == body || j.bodyB() == body; });
    detach(impl_->springs,
           [&](const SpringJoint& j) { return j.bodyA() == body || j.bodyB() == body; });
    auto& kin = impl_->kinematic;
    kin.erase(std::remove(kin.begin(), kin.end(), body), kin.end());
    impl_->world.DestroyBody(body->body_);
    body->release();
    impl_->deadBodies.push_back(takeOut(impl_->bodies, body));
}

WheelJoint* World::createWheelJoint(const WheelJointDef& def) {
    if (!def.chassis || !def.wheel || def.chassis == def.wheel) return nullptr;
    impl_->wheels.push_back(std::unique_ptr<WheelJoint>(new WheelJoint(this, def)));
    return impl_->wheels.back().get();
}

FixedJoint* World::createFixedJoint(const FixedJointDef& def) {
    if (!def.a || !def.b || def.a == def.b) return nullptr;
    impl_->fixed.push_back(std::unique_ptr<FixedJoint>(new FixedJoint(this, def)));
    return impl_->fixed.back().get();
}

SpringJoint* World::createSpringJoint(const SpringJointDef& def) {
    if (!def.a || !def.b || def.a == def.b) return nullptr;
    impl_->springs.push_back(std::unique_ptr<SpringJoint>(new SpringJoint(this, def)));
    return impl_->springs.back().get();
}

void World::destroyJoint(WheelJoint* j) {
    if (auto owned = takeOut(impl_->wheels, j)) owned->drop();
}
void World::destroyJoint(FixedJoint* j) {
    if (auto owned = takeOut(impl_->fixed, j)) owned->drop();
}
void World::destroyJoint(SpringJoint* j) {
    if (auto owned = takeOut(impl_->springs, j)) owned->drop();
}

void World::step(float dt) {
    if (!(dt > 0)) return;
    TriggerTracker& t = impl_->triggers;
    t.beginStep();
    for (Body* k : impl_->kinematic) k->beginKinematicMove(dt);
    t.gatherKinematic(impl_->world, impl_->kinematic);
    const float h = dt / kSubsteps;
    // A kinematic body with no shape and no joint (a drifting cloud) would
    // be an island of its own in Box2D, with its set-up and timers, every
    // sub-step. It is moved here instead, by Box2D's own rule and arithmetic,
    // while it sleeps through the step. Only bodies that Box2D would keep
    // awake anyway (moving faster than its sleep tolerances) are taken, so
    // nothing else about them changes.
    auto& drifting = impl_->drifting;
    drifting.clear();
    for (Body* body : impl_->kinematic) {
        b2Body* b = body->body_;
        if (!b->IsEnabled() || !b->IsAwake() || b->GetFixtureList() || b->GetJointList()) continue;
        b2Vec2 v = b->GetLinearVelocity();
        float w = b->GetAngularVelocity();
        if (b2Dot(v, v) <= b2_linearSleepTolerance * b2_linearSleepTolerance &&
            w * w <= b2_angularSleepTolerance * b2_angularSleepTolerance)
            continue;
        b2Vec2 c = b->GetWorldCenter();
        float a = b->GetAngle();
        for (int i = 0; i < kSubsteps; ++i) {
            b2Vec2 translation = h * v;
            if (b2Dot(translation, translation) > b2_maxTranslationSquared)
                v *= b2_maxTranslation / translation.Length();
            float rotation = h * w;
            if (rotation * rotation > b2_maxRotationSquared) w *= b2_maxRotation / b2Abs(rotation);
            c += h * v;
            a += h * w;
        }
        drifting.push_back({b, v, w, c, a});
        b->SetAwake(false);
    }
    // Forces and torques added for this step act through all of its sub-steps.
    impl_->world.SetAutoClearForces(false);
    for (int i = 0; i < kSubsteps; ++i)
        impl_->world.Step(h, kVelocityIterations, kPositionIterations);
    impl_->world.ClearForces();
    for (const auto& d : drifting) {
        d.body->SetAwake(true);
        d.body->SetLinearVelocity(d.v);
        d.body->SetAngularVelocity(d.w);
        d.body->SetTransform(d.c, d.a);
    }
    for (Body* k : impl_->kinematic) k->endKinematicMove();
    t.gatherContacts(impl_->world);
    t.finishStep();
}

std::vector<TriggerEvent> World::takeTriggerEvents() {
    std::vector<TriggerEvent> out;
    takeTriggerEvents(out);
    return out;
}

void World::takeTriggerEvents(std::vector<TriggerEvent>& out) {
    out.clear();
    out.swap(impl_->triggers.events());
    // Whatever died before the previous take has had its events delivered.
    impl_->deliveredBodies.clear();
    impl_->deliveredColliders.clear();
    impl_->deliveredBodies.swap(impl_->deadBodies);
    impl_->deliveredColliders.swap(impl_->deadColliders);
}

void World::endOverlaps(const Collider* c) {
    impl_->triggers.endFor(c);
}

void World::endOverlaps(const Body* b) {
    for (const auto& c : b->colliders()) impl_->triggers.endFor(c.get());
}

void World::retire(std::unique_ptr<Collider> c) {
    impl_->deadColliders.push_back(std::move(c));
}

std::optional<RaycastHit> World::raycast(Vec2 from, Vec2 to, uint16_t mask,
                                         bool hitTriggers) const {
    if (from == to) return std::nullopt;  // Box2D asserts on a zero-length ray
    ClosestHit cb(mask, hitTriggers);
    impl_->world.RayCast(&cb, toB2(from), toB2(to));
    return cb.hit;
}

Vec2 World::gravity() const {
    return fromB2(impl_->world.GetGravity());
}
void World::setGravity(Vec2 g) {
    impl_->world.SetGravity(toB2(g));
}
size_t World::contactCount() const {
    return static_cast<size_t>(impl_->world.GetContactCount());
}
size_t World::bodyCount() const {
    return impl_->bodies.size();
}
size_t World::overlapCount() const {
    return impl_->triggers.overlapCount();
}

}  // namespace engine::physics
