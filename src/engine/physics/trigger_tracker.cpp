#include "engine/physics/trigger_tracker.h"

#include <algorithm>

#include "engine/physics/box2d_glue.h"

namespace engine::physics {

namespace {

// Box2D's own filter rule, for the pairs Box2D never looks at.
bool filtersAgree(const b2Filter& x, const b2Filter& y) {
    if (x.groupIndex == y.groupIndex && x.groupIndex != 0) return x.groupIndex > 0;
    return (x.maskBits & y.categoryBits) != 0 && (x.categoryBits & y.maskBits) != 0;
}

// Broad-phase callback: the proxies near one child shape of a kinematic body.
struct KinematicQuery {
    const b2BroadPhase* broadPhase;
    TriggerTracker* tracker;
    b2Fixture* fixture;
    int32 child;

    bool QueryCallback(int32 proxyId) {
        auto* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        b2Fixture* other = proxy->fixture;
        const b2Body* mine = fixture->GetBody();
        const b2Body* theirs = other->GetBody();
        // Pairs with a dynamic body are Box2D's; a kinematic pair is met from
        // both sides and the tracker drops the duplicate.
        if (theirs == mine || theirs->GetType() == b2_dynamicBody) return true;
        if (!fixture->IsSensor() && !other->IsSensor()) return true;
        if (!filtersAgree(fixture->GetFilterData(), other->GetFilterData())) return true;
        if (b2TestOverlap(fixture->GetShape(), child, other->GetShape(), proxy->childIndex,
                          mine->GetTransform(), theirs->GetTransform())) {
            tracker->add(colliderOf(fixture), colliderOf(other));
        }
        return true;
    }
};

}  // namespace

// Room for a busy scene from the start, so the first steps need not grow them.
TriggerTracker::TriggerTracker() {
    pairs_.reserve(64);
    found_.reserve(64);
    events_.reserve(64);
}

void TriggerTracker::beginStep() {
    found_.clear();
}

void TriggerTracker::add(Collider* x, Collider* y) {
    if (x->id() > y->id()) std::swap(x, y);
    uint64_t key = (static_cast<uint64_t>(x->id()) << 32) | y->id();
    // Box2D lists the contacts of one shape with a chain's segments side by
    // side; dropping the repeats here keeps the sort short.
    if (!found_.empty() && found_.back().key == key) return;
    // The trigger goes first so that a listener can dispatch on `a` alone.
    if (x->isTrigger() || !y->isTrigger()) {
        found_.push_back({key, x, y});
    } else {
        found_.push_back({key, y, x});
    }
}

void TriggerTracker::gatherKinematic(const b2World& world, const std::vector<Body*>& kinematic) {
    const b2BroadPhase& bp = world.GetContactManager().m_broadPhase;
    for (Body* body : kinematic) {
        if (!body->enabled()) continue;
        for (const auto& c : body->colliders()) {
            b2Fixture* f = c->fixture_;
            for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i) {
                KinematicQuery q{&bp, this, f, i};
                b2AABB box;
                f->GetShape()->ComputeAABB(&box, f->GetBody()->GetTransform(), i);
                bp.Query(&q, box);
            }
        }
    }
}

void TriggerTracker::gatherContacts(b2World& world) {
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
        if (!c->IsTouching()) continue;
        b2Fixture* fa = c->GetFixtureA();
        b2Fixture* fb = c->GetFixtureB();
        if (!fa->IsSensor() && !fb->IsSensor()) continue;
        add(colliderOf(fa), colliderOf(fb));
    }
}

void TriggerTracker::finishStep() {
    auto byKey = [](const Pair& x, const Pair& y) { return x.key < y.key; };
    std::sort(found_.begin(), found_.end(), byKey);
    // A chain touches once per segment; one pair is one overlap.
    found_.erase(std::unique(found_.begin(), found_.end(),
                             [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                 found_.end());
    using Kind = TriggerEvent::Kind;
    size_t i = 0, j = 0;
    while (i < pairs_.size() || j < found_.size()) {
        if (j == found_.size() || (i < pairs_.size() && pairs_[i].key < found_[j].key)) {
            events_.push_back({Kind::Leave, pairs_[i].a, pairs_[i].b});
            ++i;
        } else if (i == pairs_.size() || found_[j].key < pairs_[i].key) {
            events_.push_back({Kind::Enter, found_[j].a, found_[j].b});
            ++j;
        } else {
            events_.push_back({Kind::Stay, found_[j].a, found_[j].b});
            ++i;
            ++j;
        }
    }
    pairs_.swap(found_);
}

void TriggerTracker::endFor(const Collider* c) {
    size_t kept = 0;
    for (const Pair& p : pairs_) {
        if (p.a == c || p.b == c) {
            events_.push_back({TriggerEvent::Kind::Leave, p.a, p.b});
        } else {
            pairs_[kept++] = p;
        }
    }
    pairs_.resize(kept);
}

}  // namespace engine::physics
