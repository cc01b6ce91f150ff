#include "engine/physics/body.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/box2d_glue.h"

namespace engine::physics {

namespace {

b2BodyType toB2(BodyType t) {
    switch (t) {
        case BodyType::Static:
            return b2_staticBody;
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Dynamic:
            break;
    }
    return b2_dynamicBody;
}

// Box2D asserts on chain vertices closer than its linear slop (5 mm).
constexpr float kMinVertexGap = b2_linearSlop;

}  // namespace

Body::Body(World* world, b2Body* body, void* user) : world_(world), body_(body), user_(user) {}

Body::~Body() = default;

// Colliders go first, so none keeps a fixture pointer into the dead Box2D body. They stay in the
// list as objects, because queued events may still name them.
void Body::release() {
    for (auto& c : colliders_) c->release();
    body_ = nullptr;
}

Vec2 Body::position() const {
    return fromB2(body_->GetPosition());
}
void Body::setPosition(Vec2 p) {
    setTransform(p, body_->GetAngle());
}
float Body::angle() const {
    return body_->GetAngle();
}
void Body::setAngle(float radians) {
    setTransform(position(), radians);
}
void Body::setTransform(Vec2 p, float radians) {
    // Box2D asserts on a position or angle that is not finite.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(radians)) return;
    body_->SetTransform(toB2(p), radians);
    // A sleeping body would not notice it now overlaps something.
    body_->SetAwake(true);
}

bool Body::touchingSolid() const {
    for (const b2ContactEdge* e = body_->GetContactList(); e; e = e->next) {
        const b2Contact* c = e->contact;
        if (c->IsTouching() && c->IsEnabled() && !c->GetFixtureA()->IsSensor() &&
            !c->GetFixtureB()->IsSensor())
            return true;
    }
    return false;
}

Vec2 Body::velocity() const {
    return fromB2(body_->GetLinearVelocity());
}
void Body::setVelocity(Vec2 v) {
    body_->SetLinearVelocity(toB2(v));
}
float Body::angularVelocity() const {
    return body_->GetAngularVelocity();
}
void Body::setAngularVelocity(float w) {
    body_->SetAngularVelocity(w);
}

void Body::addForce(Vec2 f) {
    body_->ApplyForceToCenter(toB2(f), true);
}
void Body::addForceUnlessResting(Vec2 f) {
    body_->ApplyForceToCenter(toB2(f), false);
}
void Body::addForceAt(Vec2 f, Vec2 p) {
    body_->ApplyForce(toB2(f), toB2(p), true);
}
void Body::addTorque(float t) {
    body_->ApplyTorque(t, true);
}
void Body::addImpulse(Vec2 j) {
    body_->ApplyLinearImpulseToCenter(toB2(j), true);
}

float Body::linearDrag() const {
    return body_->GetLinearDamping();
}
void Body::setLinearDrag(float d) {
    body_->SetLinearDamping(d);
}
float Body::angularDrag() const {
    return body_->GetAngularDamping();
}
void Body::setAngularDrag(float d) {
    body_->SetAngularDamping(d);
}
float Body::gravityScale() const {
    return body_->GetGravityScale();
}
void Body::setGravityScale(float s) {
    body_->SetGravityScale(s);
}

BodyType Body::type() const {
    switch (body_->GetType()) {
        case b2_staticBody:
            return BodyType::Static;
        case b2_kinematicBody:
            return BodyType::Kinematic;
        case b2_dynamicBody:
            break;
    }
    return BodyType::Dynamic;
}

// Only records the wish; nothing moves until the next step. A second call before that step
// replaces the first.
void Body::moveKinematic(Vec2 target, float maxSpeed) {
    if (body_->GetType() != b2_kinematicBody) return;
    kinematicTarget_ = target;
    kinematicMaxSpeed_ = maxSpeed;
    hasKinematicTarget_ = true;
}

// Needs dt above zero. With dt 0.02, a target 0.3 m away gives 15 m/s. If the limit is 10 m/s the
// step covers 0.2 m, and endKinematicMove() places the last 0.1 m.
void Body::beginKinematicMove(float dt) {
    if (!hasKinematicTarget_) return;
    b2Vec2 to = toB2(kinematicTarget_);
    b2Vec2 d = to - body_->GetPosition();
    // A teleport is finished here: clearing the flag makes endKinematicMove() skip the body, and
    // the zero velocity keeps the step from carrying it past the target.
    if (d.Length() > kMaxKinematicSweep) {
        body_->SetTransform(to, body_->GetAngle());
        body_->SetLinearVelocity(b2Vec2_zero);
        hasKinematicTarget_ = false;
        return;
    }
    b2Vec2 v = (1.f / dt) * d;
    float speed = v.Length();
    if (speed > kinematicMaxSpeed_) v *= kinematicMaxSpeed_ / speed;
    body_->SetLinearVelocity(v);
}

void Body::endKinematicMove() {
    if (!hasKinematicTarget_) return;
    // Box2D integrates p + dt * v in floats: land exactly on the target.
    body_->SetLinearVelocity(b2Vec2_zero);
    body_->SetTransform(toB2(kinematicTarget_), body_->GetAngle());
    hasKinematicTarget_ = false;
}

// Keeps the world's kinematic list in step with the body's type. The list is updated before
// SetType(), since type() reads the Box2D body and would no longer report the old type afterwards.
// The erase relies on each kinematic body being in the list.
void Body::setType(BodyType t) {
    if (t == type()) return;
    auto& kin = world_->impl_->kinematic;
    if (t == BodyType::Kinematic) {
        kin.push_back(this);
    } else if (type() == BodyType::Kinematic) {
        kin.erase(std::find(kin.begin(), kin.end(), this));
    }
    body_->SetType(toB2(t));
}

bool Body::fixedRotation() const {
    return body_->IsFixedRotation();
}
void Body::setFixedRotation(bool fixed) {
    body_->SetFixedRotation(fixed);
}

float Body::mass() const {
    return body_->GetMass();
}

// Box2D keeps inertia about the body origin in b2MassData; this interface
// speaks of inertia about the centre of mass, as the game's data does.
float Body::inertia() const {
    // Parallel axis theorem: with mass 2, centre 3 m from the origin and 20 about the origin, the
    // result is 20 - 2 * 9 = 2.
    b2Vec2 c = body_->GetLocalCenter();
    return body_->GetInertia() - body_->GetMass() * b2Dot(c, c);
}

void Body::setMass(float kg) {
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(kg > 0) || !std::isfinite(kg)) return;
    b2MassData md;
    body_->GetMassData(&md);
    // Only the part about the centre of mass scales with the mass; the offset part is rebuilt from
    // the new mass. Going from 2 kg to 4 kg with the centre 3 m out and 20 about the origin: 2
    // becomes 4, and the stored value is 4 + 4 * 9 = 40.
    float centred = md.I - md.mass * b2Dot(md.center, md.center);
    // A body without mass has no ratio to scale by, and dividing would give infinity or NaN.
    if (md.mass > 0) centred *= kg / md.mass;
    md.mass = kg;
    md.I = centred + kg * b2Dot(md.center, md.center);
    body_->SetMassData(&md);
}

void Body::setInertia(float kgm2) {
    if (!(kgm2 > 0) || !std::isfinite(kgm2)) return;
    b2MassData md;
    body_->GetMassData(&md);
    md.I = kgm2 + md.mass * b2Dot(md.center, md.center);
    body_->SetMassData(&md);
}

Vec2 Body::centerOfMass() const {
    return fromB2(body_->GetLocalCenter());
}

void Body::setCenterOfMass(Vec2 local) {
    b2MassData md;
    body_->GetMassData(&md);
    // Must be worked out with the old centre, before the next line overwrites it. At 2 kg, moving
    // the centre from 3 m to 1 m out turns 20 about the origin into 2 + 2 * 1 = 4.
    float centred = md.I - md.mass * b2Dot(md.center, md.center);
    md.center = toB2(local);
    md.I = centred + md.mass * b2Dot(md.center, md.center);
    body_->SetMassData(&md);
}

Vec2 Body::worldCenterOfMass() const {
    return fromB2(body_->GetWorldCenter());
}

bool Body::enabled() const {
    return body_->IsEnabled();
}

void Body::setEnabled(bool on) {
    // Only a real change goes on, so disabling a disabled body does not end its overlaps again.
    if (on == body_->IsEnabled()) return;
    if (!on) world_->endOverlaps(this);
    body_->SetEnabled(on);
}

bool Body::awake() const {
    return body_->IsAwake();
}
void Body::setAwake(bool on) {
    body_->SetAwake(on);
}

Vec2 Body::toWorld(Vec2 p) const {
    return fromB2(body_->GetWorldPoint(toB2(p)));
}
Vec2 Body::toLocal(Vec2 p) const {
    return fromB2(body_->GetLocalPoint(toB2(p)));
}

// The collider is created before its fixture because the fixture's user data stores its address.
// That address survives the move into the list and the list's growth, as only the owning pointer
// moves. CreateFixture() copies the shape, so callers may pass a local one.
Collider* Body::attach(const void* shape, const ColliderDef& def) {
    auto c = std::unique_ptr<Collider>(new Collider(this, def, world_->nextColliderId()));
    b2FixtureDef fd;
    fd.shape = static_cast<const b2Shape*>(shape);
    fd.density = def.density;
    // Taken from the collider rather than def, since a material overrides the values in def.
    fd.friction = c->friction();
    fd.restitution = c->bounciness();
    fd.isSensor = def.isTrigger;
    fd.filter.categoryBits = def.category;
    fd.filter.maskBits = def.mask;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(c.get());
    c->fixture_ = body_->CreateFixture(&fd);
    colliders_.push_back(std::move(c));
    return colliders_.back().get();
}

Collider* Body::addBox(Vec2 size, Vec2 offset, float angleRad, const ColliderDef& def) {
    if (!(size.x > 0 && size.y > 0)) return nullptr;
    b2PolygonShape box;
    // SetAsBox() takes half extents: a 2 by 1 m box passes 1 and 0.5.
    box.SetAsBox(size.x / 2, size.y / 2, toB2(offset), angleRad);
    return attach(&box, def);
}

Collider* Body::addCircle(float radius, Vec2 offset, const ColliderDef& def) {
    if (!(radius > 0)) return nullptr;
    b2CircleShape circle;
    circle.m_radius = radius;
    circle.m_p = toB2(offset);
    return attach(&circle, def);
}

Collider* Body::addPolygon(std::span<const Vec2> pts, const ColliderDef& def) {
    if (pts.size() < 3 || pts.size() > b2_maxPolygonVertices) return nullptr;
    // Box2D falls back to a 1 m box on a degenerate hull; refuse it instead.
    float area2 = 0;
    // Shoelace sum, twice the signed area; the modulo joins the last point to the first. A unit
    // square gives 2 or -2 depending on winding, hence the absolute value below.
    for (size_t i = 0; i < pts.size(); ++i) area2 += cross(pts[i], pts[(i + 1) % pts.size()]);
    if (std::fabs(area2) < 2 * kMinVertexGap * kMinVertexGap) return nullptr;
    b2Vec2 v[b2_maxPolygonVertices];
    for (size_t i = 0; i < pts.size(); ++i) v[i] = toB2(pts[i]);
    b2PolygonShape poly;
    poly.Set(v, static_cast<int32>(pts.size()));
    return attach(&poly, def);
}

Collider* Body::addChain(std::span<const Vec2> pts, const ColliderDef& def) {
    std::vector<b2Vec2> v;
    v.reserve(pts.size());
    for (Vec2 p : pts) {
        // Measured from the last point kept, not the last one given, so small steps add up: of
        // points at 0, 3 and 6 mm, the second is dropped and the third stays.
        if (v.empty() || b2DistanceSquared(v.back(), toB2(p)) > kMinVertexGap * kMinVertexGap) {
            v.push_back(toB2(p));
        }
    }
    // Checked after the thinning, because many points on one spot leave a single vertex. The
    // direction test and the ghost vertices below need two.
    if (v.size() < 2) return nullptr;
    // A Box2D 2.4 chain collides only on the right of its direction of travel.
    // Levels list points left to right, which would make the road solid from
    // below, so such a chain is laid right to left.
    if (v.front().x < v.back().x) std::reverse(v.begin(), v.end());
    // Ghost vertices continue the end segments straight on, so a wheel rolls
    // over the ends without catching on them.
    b2Vec2 prev = v[0] + (v[0] - v[1]);
    b2Vec2 next = v.back() + (v.back() - v[v.size() - 2]);
    b2ChainShape chain;
    chain.CreateChain(v.data(), static_cast<int32>(v.size()), prev, next);
    return attach(&chain, def);
}

void Body::removeCollider(Collider* c) {
    // Searched from the newest: a scene is taken down newest first, so the
    // thousands of colliders on the shared static body each go in O(1) here
    // and in Box2D's fixture list, which keeps the newest at its head.
    auto rit = std::find_if(colliders_.rbegin(), colliders_.rend(),
                            [&](const auto& p) { return p.get() == c; });
    if (rit == colliders_.rend()) return;
    auto it = std::next(rit).base();
    world_->endOverlaps(c);
    body_->DestroyFixture(c->fixture_);
    c->release();
    std::unique_ptr<Collider> gone = std::move(*it);
    colliders_.erase(it);
    world_->retire(std::move(gone));
}

}  // namespace engine::physics
