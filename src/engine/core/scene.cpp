/*
 * Keeps the objects and components of the running game and defers their destruction. Each
 * registered component enters lists that are kept in creation order, and a changed version number
 * makes the typed lists of all() rebuild. destroy only marks and queues a subtree; flushDestroyed
 * later runs the callbacks, clears raw pointers from the lists and frees the memory, in that
 * order. The two clearing methods queue whole trees and flush them at once.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/registry.h"

namespace engine {

Scene::~Scene() {
    clearAll();
}

// The component's type_ must be set before this call. The rising order_ is what wakeUpdates later
// searches by.
void Scene::registerComponent(Component* c) {
    c->order_ = ++made_;
    components_.push_back(c);
    const TypeInfo& t = *c->type_;
    if (t.hasStart || t.hasUpdate || t.hasFixedUpdate) updating_.push_back(c);
    if (t.hasFixedUpdate) fixedUpdating_.push_back(c);
    if (t.wakeOrder == 0) bodies_.push_back(c);
    unstarted_.push_back(c);
    ++version_;
}

// Only sets flags: updating_ keeps its length, so a pass running over it is not disturbed.
// settleRests does the removal.
void Scene::restUpdates(Component* c) {
    if (c->resting_ || c->dead_) return;
    c->resting_ = true;
    restsPending_ = true;
}

void Scene::wakeUpdates(Component* c) {
    if (!c->resting_ || c->dead_) return;
    c->resting_ = false;
    const TypeInfo& t = *c->type_;
    if (!(t.hasStart || t.hasUpdate || t.hasFixedUpdate)) return;
    // updating_ is sorted by order_, so a binary search finds the place: with 2, 5 and 9 in the
    // list, 7 goes in before 9.
    auto at = std::lower_bound(updating_.begin(), updating_.end(), c,
                               [](Component* a, Component* b) { return a->order_ < b->order_; });
    // Not dropped yet: it rested and woke within one pass.
    if (at != updating_.end() && *at == c) return;
    updating_.insert(at, c);
}

// If a component rested and woke again before this call, the flag is still set but the erase finds
// nothing to drop.
void Scene::settleRests() {
    if (!restsPending_) return;
    restsPending_ = false;
    std::erase_if(updating_, [](Component* c) { return c->resting_; });
}

GameObject* Scene::create(const std::string& name, GameObject* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, name));
    GameObject* obj = objects_.back().get();
    if (parent) {
        obj->parent_ = parent;
        parent->children_.push_back(obj);
        // Persistence is inherited at creation, so a child made under a surviving object survives
        // with it.
        if (parent->persistent_) obj->persistent_ = true;
    }
    return obj;
}

void Scene::destroy(GameObject* obj) {
    if (!obj || obj->destroyed_) return;
    std::vector<GameObject*> stack{obj};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // A child destroyed earlier on its own is already queued and must not be queued twice.
        if (o->destroyed_) continue;
        // Components stop taking part at once; the memory goes after the frame.
        o->notifyActive(false);
        o->destroyed_ = true;
        for (auto& c : o->components_) c->dead_ = true;
        pendingDestroy_.push_back(o);
        for (auto* ch : o->children_) stack.push_back(ch);
    }
}

GameObject* Scene::find(const std::string& name) const {
    for (auto& o : objects_)
        if (o->name_ == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* Scene::findAny(const std::string& name) const {
    for (auto& o : objects_)
        if (o->name_ == name && !o->destroyed_) return o.get();
    return nullptr;
}

GameObject* Scene::findWithTag(const std::string& tag) const {
    for (auto& o : objects_)
        if (o->tag_ == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> Scene::findAllWithTag(const std::string& tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (o->tag_ == tag && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

void Scene::flushDestroyed() {
    if (pendingDestroy_.empty()) return;
    auto doomed = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    // Destroy callbacks run before any memory goes, game code first, then
    // joints, colliders and last the bodies they hang on.
    std::vector<Component*> dying;
    for (auto* o : doomed)
        for (auto& c : o->components_)
            if (c->awoken_) dying.push_back(c.get());
    // Descending order undoes the wake order, 100 before 0; the stable sort keeps queue order
    // among equals.
    std::stable_sort(dying.begin(), dying.end(), [](Component* a, Component* b) {
        return a->type_->wakeOrder > b->type_->wakeOrder;
    });
    for (auto* c : dying) c->onDestroy();
    for (auto* o : doomed) {
        // Only a surviving parent needs its child list mended; a doomed one goes together with its
        // list.
        if (o->parent_ && !o->parent_->destroyed_) {
            auto& sib = o->parent_->children_;
            sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
        }
    }
    // This reads dead_ through raw pointers, so it must run before objects_ gives up the memory.
    for (auto& c : components_)
        if (c && c->dead_) c = nullptr;
    auto dead = [](Component* c) { return c->dead_; };
    for (auto* list : {&updating_, &fixedUpdating_, &bodies_, &unstarted_})
        std::erase_if(*list, dead);
    // Without a new version, all() would go on handing out pointers to freed components.
    ++version_;
    objects_.erase(
        std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return o->destroyed_; }),
        objects_.end());
    compact();
}

void Scene::compact() {
    components_.erase(std::remove(components_.begin(), components_.end(), nullptr),
                      components_.end());
}

// A scene is taken down newest first, the reverse of its making: the physics
// keeps the newest of its bodies and shapes at hand, so a level of thousands
// of coins goes in time proportional to them, not to their square.
void Scene::clearNonPersistent() {
    // Only roots are tested, since destroy reaches their children. An object with a parent shares
    // that parent's fate.
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
        if (!(*it)->persistent_ && !(*it)->parent_) destroy(it->get());
    flushDestroyed();
}

void Scene::clearAll() {
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
        if (!(*it)->parent_) destroy(it->get());
    flushDestroyed();
}

}  // namespace engine
