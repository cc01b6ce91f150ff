// The level's physics on bare Box2D 2.4. This file includes Box2D directly,
// which game code never does: the point is to measure the engine's physics
// layer and the game's components against the library alone, on the very
// shapes, masses, joints and motor settings the loaded scene gave the game.

#include "bare_level.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "common/names.h"
#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "engine/physics/world.h"
#include "rider/scooter.h"

namespace game_bench {

using engine::GameObject;

namespace {

constexpr float kStep = 0.02f;          // seconds, the game's fixed step
constexpr int kSubsteps = 3;            // solver steps per fixed step, as the game's world
constexpr float kFrame = 1.0f / 60.0f;  // seconds, a headless frame
constexpr int kVelocityIterations = 8;  // as the engine's world
constexpr int kPositionIterations = 3;

b2Vec2 v2(engine::Vec2 v) {
    return {v.x, v.y};
}

b2BodyType typeOf(engine::physics::BodyType t) {
    switch (t) {
        case engine::physics::BodyType::Static:
            return b2_staticBody;
        case engine::physics::BodyType::Kinematic:
            return b2_kinematicBody;
        case engine::physics::BodyType::Dynamic:
            break;
    }
    return b2_dynamicBody;
}

}  // namespace

struct BareLevel::Impl {
    b2World world{b2Vec2(0, -9.81f)};
    std::map<const GameObject*, b2Body*> bodies;  // by the object that owns the body
    b2Body* chassis = nullptr;
    float balance = 0;  // N m, the accelerator's tilting torque
    bool holding = false;
    double accumulator = 0;  // seconds not yet stepped
    // Kinematic bodies with no shape and no joint (the drifting clouds): the
    // engine moves these itself, outside Box2D's solver, by Box2D's rule, so
    // the yardstick moves them the same way rather than give Box2D islands
    // the game never steps.
    struct Drifting {
        b2Vec2 position;
        float angle;
        b2Vec2 velocity;
        float spin;  // rad/s
    };
    std::vector<Drifting> drifting;

    // Shapes the same way the engine's physics layer makes them.
    void addShape(b2Body* body, engine::Collider& c) {
        b2FixtureDef fd;
        fd.density = c.density;
        fd.friction = c.handle()->friction();
        fd.restitution = c.handle()->bounciness();
        fd.isSensor = c.isTrigger;
        fd.filter.categoryBits = static_cast<uint16>(c.category);
        fd.filter.maskBits = static_cast<uint16>(c.mask);
        if (auto* box = dynamic_cast<engine::BoxCollider*>(&c)) {
            b2PolygonShape s;
            s.SetAsBox(box->size.x / 2, box->size.y / 2, v2(box->offset),
                       box->angle * engine::kDegToRad);
            fd.shape = &s;
            body->CreateFixture(&fd);
        } else if (auto* circle = dynamic_cast<engine::CircleCollider*>(&c)) {
            b2CircleShape s;
            s.m_radius = circle->radius;
            s.m_p = v2(circle->offset);
            fd.shape = &s;
            body->CreateFixture(&fd);
        } else if (auto* poly = dynamic_cast<engine::PolygonCollider*>(&c)) {
            std::vector<b2Vec2> pts;
            for (auto p : poly->points) pts.push_back(v2(p + poly->offset));
            b2PolygonShape s;
            s.Set(pts.data(), static_cast<int32>(pts.size()));
            fd.shape = &s;
            body->CreateFixture(&fd);
        } else if (auto* chain = dynamic_cast<engine::ChainCollider*>(&c)) {
            std::vector<b2Vec2> pts;
            for (auto p : chain->path())
                if (pts.empty() ||
                    b2DistanceSquared(pts.back(), v2(p)) > b2_linearSlop * b2_linearSlop)
                    pts.push_back(v2(p));
            // Solid on the right of travel: a road listed left to right runs backwards.
            if (pts.front().x < pts.back().x) std::reverse(pts.begin(), pts.end());
            b2ChainShape s;
            s.CreateChain(pts.data(), static_cast<int32>(pts.size()), pts[0] + (pts[0] - pts[1]),
                          pts.back() + (pts.back() - pts[pts.size() - 2]));
            fd.shape = &s;
            body->CreateFixture(&fd);
        }
    }

    static bool drifts(GameObject& o, engine::Body& b) {
        if (b.handle()->type() != engine::physics::BodyType::Kinematic) return false;
        for (auto& c : o.components())
            if (!c->isActive()) {
                continue;
            } else if (auto* col = dynamic_cast<engine::Collider*>(c.get()); col && col->handle()) {
                return false;
            } else if (dynamic_cast<engine::WheelJoint*>(c.get()) ||
                       dynamic_cast<engine::FixedJoint*>(c.get()) ||
                       dynamic_cast<engine::SpringJoint*>(c.get())) {
                return false;
            }
        return true;
    }

    void addBody(GameObject& o, engine::Body& b) {
        engine::physics::Body* h = b.handle();
        if (drifts(o, b)) {
            drifting.push_back(
                {v2(h->position()), h->angle(), v2(h->velocity()), h->angularVelocity()});
            return;
        }
        b2BodyDef bd;
        bd.type = typeOf(h->type());
        bd.position = v2(h->position());
        bd.angle = h->angle();
        bd.linearVelocity = v2(h->velocity());
        bd.angularVelocity = h->angularVelocity();
        bd.linearDamping = h->linearDrag();
        bd.angularDamping = h->angularDrag();
        bd.gravityScale = h->gravityScale();
        bd.fixedRotation = h->fixedRotation();
        bd.bullet = b.bullet;
        bd.awake = h->awake();
        b2Body* body = world.CreateBody(&bd);
        for (auto& c : o.components())
            if (auto* col = dynamic_cast<engine::Collider*>(c.get());
                col && col->isActive() && col->handle())
                addShape(body, *col);
        if (bd.type == b2_dynamicBody) {
            // The masses the scene set, not the ones the densities give.
            b2MassData md;
            md.mass = h->mass();
            md.center = v2(h->centerOfMass());
            md.I = h->inertia() + md.mass * b2Dot(md.center, md.center);
            body->SetMassData(&md);
        }
        bodies[&o] = body;
    }

    // A collider on an object without a body stands on a static body of its own.
    void addStatic(GameObject& o, engine::Collider& c) {
        b2BodyDef bd;
        bd.position = v2(o.position().xy());
        bd.angle = o.angle() * engine::kDegToRad;
        addShape(world.CreateBody(&bd), c);
    }

    b2Body* bodyOf(const GameObject* o) const {
        auto it = bodies.find(o);
        return it == bodies.end() ? nullptr : it->second;
    }

    void addJoints(GameObject& o) {
        b2Body* a = bodyOf(&o);
        if (!a) return;
        for (auto& c : o.components()) {
            if (!c->isActive()) continue;
            if (auto* w = dynamic_cast<engine::WheelJoint*>(c.get()); w && w->handle()) {
                b2Body* b = bodyOf(w->connectedBody);
                if (!b) continue;
                engine::JointSuspension s = w->suspension();
                engine::JointMotor m = w->motor();
                b2Vec2 anchor = w->autoAnchor ? b->GetPosition() : v2(o.toWorld(w->anchor));
                float axis = s.angle * engine::kDegToRad;
                b2WheelJointDef jd;
                jd.Initialize(a, b, anchor, b2Vec2(std::cos(axis), std::sin(axis)));
                b2LinearStiffness(jd.stiffness, jd.damping, s.frequency, s.dampingRatio, a, b);
                jd.enableMotor = w->useMotor();
                jd.motorSpeed = m.motorSpeed * engine::kDegToRad;
                jd.maxMotorTorque = m.maxMotorTorque;
                world.CreateJoint(&jd);
            } else if (auto* f = dynamic_cast<engine::FixedJoint*>(c.get()); f && f->handle()) {
                b2Body* b = bodyOf(f->connectedBody);
                if (!b) continue;
                b2WeldJointDef jd;
                jd.Initialize(a, b, v2(o.toWorld(f->anchor)));
                if (f->frequency > 0)
                    b2AngularStiffness(jd.stiffness, jd.damping, f->frequency, f->dampingRatio, a,
                                       b);
                world.CreateJoint(&jd);
            } else if (auto* sp = dynamic_cast<engine::SpringJoint*>(c.get()); sp && sp->handle()) {
                b2Body* b = bodyOf(sp->connectedBody);
                if (!b) continue;
                b2Vec2 pa = v2(o.toWorld(sp->anchor)),
                       pb = v2(sp->connectedBody->toWorld(sp->connectedAnchor));
                b2DistanceJointDef jd;
                jd.Initialize(a, b, pa, pb);
                if (sp->distance >= 0) jd.length = sp->distance;
                if (sp->frequency > 0) {
                    jd.minLength = 0;
                    jd.maxLength = 1e4f;
                    b2LinearStiffness(jd.stiffness, jd.damping, sp->frequency, sp->dampingRatio, a,
                                      b);
                } else {
                    jd.minLength = jd.maxLength = jd.length;
                }
                world.CreateJoint(&jd);
            }
        }
    }
};

BareLevel::BareLevel(engine::Game& game) : impl_(std::make_unique<Impl>()) {
    impl_->world.SetGravity(v2(game.physics().gravity()));
    const auto& objects = game.scene().objects();
    for (auto& o : objects) {
        if (!o->activeInHierarchy()) continue;
        if (auto* b = o->get<engine::Body>(); b && b->isActive() && b->handle()) {
            impl_->addBody(*o, *b);
        } else {
            for (auto& c : o->components())
                if (auto* col = dynamic_cast<engine::Collider*>(c.get());
                    col && col->isActive() && col->handle())
                    impl_->addStatic(*o, *col);
        }
    }
    for (auto& o : objects)
        if (o->activeInHierarchy()) impl_->addJoints(*o);
    if (GameObject* scooter = game.scene().findWithTag(names::kPlayerTag)) {
        impl_->chassis = impl_->bodyOf(scooter);
        if (auto* p = scooter->get<Scooter>()) {
            impl_->balance = p->leanTorque;
            impl_->holding = p->leaningForward;
        }
    }
}

BareLevel::~BareLevel() = default;

void BareLevel::holdAccelerator() {
    impl_->holding = true;
}

bool BareLevel::frame() {
    Impl& im = *impl_;
    im.accumulator += kFrame;
    bool stepped = false;
    if (im.accumulator >= kStep) {
        im.accumulator -= kStep;
        // As the game: three solver sub-steps a step, the frame's torque acting through all.
        im.world.SetAutoClearForces(false);
        const float h = kStep / kSubsteps;
        for (auto& d : im.drifting)
            for (int i = 0; i < kSubsteps; ++i) {
                d.position += h * d.velocity;
                d.angle += h * d.spin;
            }
        for (int i = 0; i < kSubsteps; ++i)
            im.world.Step(h, kVelocityIterations, kPositionIterations);
        im.world.ClearForces();
        stepped = true;
    }
    // As the game: the torque is added once per frame after the steps, and
    // adds up until the next step consumes it.
    if (im.holding && im.chassis) im.chassis->ApplyTorque(im.balance, true);
    return stepped;
}

float BareLevel::scooterX() const {
    return impl_->chassis ? impl_->chassis->GetPosition().x : 0.f;
}

int BareLevel::bodyCount() const {
    return impl_->world.GetBodyCount() + static_cast<int>(impl_->drifting.size());
}

int BareLevel::contactCount() const {
    return impl_->world.GetContactCount();
}

}  // namespace game_bench
