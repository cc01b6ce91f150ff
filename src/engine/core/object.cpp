/*
 * Implements scene objects and the life cycle of their components. Transforms are stored relative
 * to the parent, and world values are worked out by walking up the parents on each call. A setter
 * converts to local values, stores them, then calls transformChanged() to pass the move to the
 * physics of the whole subtree. Activation changes run down the same tree, and flags on each
 * component keep its callbacks paired.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"

namespace engine {

Game& Component::game() const {
    return object_->game();
}

bool Component::isActive() const {
    return enabled_ && !dead_ && object_->activeInHierarchy();
}

void Component::wake() {
    // The flag is set before awake() runs, so a nested call does not wake the component twice.
    if (awoken_) return;
    awoken_ = true;
    awake();
}

void Component::notifyEnabled() {
    if (enabledNotified_) return;
    enabledNotified_ = true;
    onEnable();
}

void Component::setEnabled(bool on) {
    if (on == enabled_) return;
    bool wasActive = isActive();
    enabled_ = on;
    bool nowActive = isActive();
    // No callback unless the effective state changed: enabling a component on an inactive object
    // only stores the flag, and notifyActive() calls onEnable() once the object becomes active.
    if (!awoken_ || wasActive == nowActive) return;
    if (nowActive) {
        enabledNotified_ = true;
        onEnable();
    } else if (enabledNotified_) {
        enabledNotified_ = false;
        onDisable();
    }
}

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

GameObject::~GameObject() {
    // Both directions of the link are undone, so neither the leader's list nor a follower's
    // drawLeader_ keeps a pointer to this object.
    drawWith(nullptr);
    for (GameObject* f : drawFollowers_) f->drawLeader_ = nullptr;
}

Game& GameObject::game() const {
    return scene_->game();
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return !destroyed_;
}

void GameObject::setActive(bool active) {
    if (active == active_) return;
    bool was = activeInHierarchy();
    active_ = active;
    bool now = activeInHierarchy();
    // Under an inactive parent both values are false, so switching the own flag tells nobody.
    if (was != now) notifyActive(now);
}

// Tells components of this subtree that became (in)active. Children whose own
// flag is off were inactive before and stay so.
void GameObject::notifyActive(bool nowActive) {
    // An object that was inactive when its scene loaded wakes on first activation.
    if (nowActive)
        for (auto& c : components_)
            if (!c->awoken_ && !c->dead_) c->wake();
    // On activation the loop above has already woken this object's components, disabled ones
    // included, so an onEnable() can rely on its siblings having had awake().
    for (auto& c : components_) {
        if (!c->awoken_ || !c->enabled_ || c->dead_) continue;
        if (nowActive && !c->enabledNotified_) {
            c->enabledNotified_ = true;
            c->onEnable();
        } else if (!nowActive && c->enabledNotified_) {
            c->enabledNotified_ = false;
            c->onDisable();
        }
    }
    for (auto* ch : children_)
        if (ch->active_) ch->notifyActive(nowActive);
}

Vec3 GameObject::position() const {
    if (!parent_) return localPos_;
    Vec3 pp = parent_->position();
    // The offset turns with the parent: a parent at (2, 0) turned by 90 degrees puts a child with
    // local (1, 0) at (2, 1). Z is only added.
    Vec2 r = rotate(localPos_.xy(), parent_->angle() * kDegToRad);
    return {pp.x + r.x, pp.y + r.y, pp.z + localPos_.z};
}

float GameObject::angle() const {
    return parent_ ? parent_->angle() + localAngle_ : localAngle_;
}

float GameObject::rotationZ() const {
    return std::sin(angle() * kDegToRad * 0.5f);
}

Vec2 GameObject::toWorld(Vec2 local) const {
    Vec3 p = position();
    Vec2 r = rotate(local, angle() * kDegToRad);
    return {p.x + r.x, p.y + r.y};
}

Pose GameObject::drawnPose() const {
    return drawnPose(0);
}

Pose GameObject::drawnPose(int depth) const {
    // Deeper than any scene nests: a loop of leaders and parents draws the
    // object where it is rather than overflowing the stack.
    constexpr int kMaxDepth = 64;
    // A live body comes first, then a leader, then the parent; the first that applies decides the
    // pose.
    if (body_ && body_->handle()) return body_->drawnPose();
    if (depth < kMaxDepth) {
        if (drawLeader_) {
            Pose lead = drawLeader_->drawnPose(depth + 1);
            Vec3 now = drawLeader_->position();
            Vec3 p = position();
            // Adds the leader's shift between drawn and actual position: with the leader at x 10
            // drawn at 9.8, an object at 12 is drawn at 11.8. The angle stays the object's own.
            p.x += lead.position.x - now.x;
            if (drawAlong_ == Follow::XY) p.y += lead.position.y - now.y;
            return {p, angle()};
        }
        if (parent_) {
            Pose pp = parent_->drawnPose(depth + 1);
            Vec2 r = rotate(localPos_.xy(), pp.angle * kDegToRad);
            return {{pp.position.x + r.x, pp.position.y + r.y, pp.position.z + localPos_.z},
                    pp.angle + localAngle_};
        }
    }
    return {position(), angle()};
}

void GameObject::drawWith(GameObject* leader, Follow along) {
    if (leader == this) leader = nullptr;
    // Set before the early return, so a call with the same leader can still switch between XY and
    // X.
    drawAlong_ = along;
    if (leader == drawLeader_) return;
    if (drawLeader_) {
        auto& list = drawLeader_->drawFollowers_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    drawLeader_ = leader;
    if (leader) leader->drawFollowers_.push_back(this);
}

namespace {
// The same bound the scene files keep to (limits::kMaxCoordinate, kMaxAngle in
// fieldio.h): Box2D asserts on, or loops for ever over, what lies beyond.
constexpr float kMaxCoordinate = 1e6f;  // metres
constexpr float kMaxAngle = 1e6f;       // degrees
bool inWorld(Vec3 p) {
    // Comparisons with NaN are false, so NaN is refused along with infinity.
    return std::fabs(p.x) <= kMaxCoordinate && std::fabs(p.y) <= kMaxCoordinate &&
           std::fabs(p.z) <= kMaxCoordinate;
}
bool saneAngle(float degrees) {
    return std::fabs(degrees) <= kMaxAngle;
}
}  // namespace

void GameObject::refuse(const char* field, const std::string& value) const {
    game().log().line("object \"" + name_ + "\": " + field + " " + value +
                      " is out of range (world coordinates within +-1e6 m, angles within +-1e6 "
                      "degrees); not moved");
}

void GameObject::setPosition(Vec3 p) {
    if (!inWorld(p)) {
        refuse("position", "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
                               std::to_string(p.z) + ")");
        return;
    }
    if (!parent_) {
        localPos_ = p;
    } else {
        Vec3 pp = parent_->position();
        // The inverse of position(): take off the parent's place, then turn back by its angle.
        // With the parent at (2, 0) and 90 degrees, world (2, 1) becomes local (1, 0).
        Vec2 d = rotate(Vec2{p.x - pp.x, p.y - pp.y}, -parent_->angle() * kDegToRad);
        localPos_ = {d.x, d.y, p.z - pp.z};
    }
    transformChanged();
}

void GameObject::setAngle(float degrees) {
    if (!saneAngle(degrees)) {
        refuse("angle", std::to_string(degrees));
        return;
    }
    localAngle_ = parent_ ? degrees - parent_->angle() : degrees;
    transformChanged();
}

void GameObject::setLocalPosition(Vec3 p) {
    Vec3 world = p;
    if (parent_) {
        Vec3 pp = parent_->position();
        Vec2 r = rotate(p.xy(), parent_->angle() * kDegToRad);
        world = {pp.x + r.x, pp.y + r.y, pp.z + p.z};
    }
    // Both must be in range: under a parent at x 900000, a local x of 200000 is fine by itself but
    // lands at 1100000.
    if (!inWorld(p) || !inWorld(world)) {
        refuse("local position", "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
                                     std::to_string(p.z) + ")");
        return;
    }
    localPos_ = p;
    transformChanged();
}

void GameObject::setLocalAngle(float degrees) {
    if (!saneAngle(degrees)) {
        refuse("local angle", std::to_string(degrees));
        return;
    }
    localAngle_ = degrees;
    transformChanged();
}

void GameObject::setWorldFromBody(Vec3 p, float degrees) {
    if (!parent_) {
        localPos_ = p;
        localAngle_ = degrees;
        return;
    }
    Vec3 pp = parent_->position();
    Vec2 d = rotate(Vec2{p.x - pp.x, p.y - pp.y}, -parent_->angle() * kDegToRad);
    // Stored without a range check and without transformChanged(), so nothing is pushed back to
    // the physics.
    localPos_ = {d.x, d.y, p.z - pp.z};
    localAngle_ = degrees - parent_->angle();
}

// Moves the physics of this subtree to the new transform.
void GameObject::transformChanged() {
    if (body_) body_->pushTransform();
    for (auto* c : listeners_) c->pushTransform();
    // Children keep their local values, but their world transforms have moved, so their bodies and
    // colliders must follow.
    for (auto* ch : children_) ch->transformChanged();
}

void GameObject::removeTransformListener(Collider* c) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), c), listeners_.end());
}

void GameObject::setParent(GameObject* parent) {
    if (parent == parent_) return;
    // Read before the link changes, since both depend on the old parent. The new parent must not
    // be this object or one of its descendants, or the walks up the parents would never end.
    Vec3 wp = position();
    float wa = angle();
    if (parent_)
        parent_->children_.erase(
            std::remove(parent_->children_.begin(), parent_->children_.end(), this),
            parent_->children_.end());
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    setWorldFromBody(wp, wa);
}

Component* GameObject::component(const std::string& typeName, int index) const {
    for (auto& c : components_)
        if (c->type_ && c->type_->name == typeName)
            if (index-- == 0) return c.get();
    return nullptr;
}

Component* GameObject::addComponent(std::unique_ptr<Component> c, const TypeInfo& type) {
    // Owner and type are set before the scene sees the component. Only the address of type is
    // kept, so it must outlive the component.
    c->object_ = this;
    c->type_ = &type;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    scene_->registerComponent(raw);
    return raw;
}

void GameObject::keepOnLoad() {
    // Only a root survives on its own; a child goes with its root.
    GameObject* root = this;
    while (root->parent_) root = root->parent_;
    // Starts at the root, so a call on one child marks its siblings too. Objects attached later
    // are not marked by this call.
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->persistent_ = true;
        for (auto* ch : o->children_) stack.push_back(ch);
    }
}

}  // namespace engine
