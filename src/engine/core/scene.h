#pragma once
// The live set of scene objects: the objects of the active scene and the
// persistent ones that survive loads. Objects are created and destroyed through
// it; destruction is deferred to the end of the frame so callbacks may destroy
// anything, including their own object.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class Game;

class Scene {
  public:
    explicit Scene(Game& game) : game_(game) {}
    ~Scene();

    Game& game() const { return game_; }

    GameObject* create(const std::string& name, GameObject* parent = nullptr);
    // Queues the object and its children for destruction after the current frame.
    void destroy(GameObject* obj);

    // First active object with the name / tag, in creation order; null if none.
    GameObject* find(const std::string& name) const;
    GameObject* findWithTag(const std::string& tag) const;
    std::vector<GameObject*> findAllWithTag(const std::string& tag) const;
    // Any object with the name, active or not (for loading and tests).
    GameObject* findAny(const std::string& name) const;

    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    // Every live component, in creation order; entries of destroyed ones are null until compaction.
    const std::vector<Component*>& components() const { return components_; }
    // Every live component that is a T, in creation order. Kept until
    // components are added or freed, so drawing need not search all of them
    // each frame. Includes inactive ones; check isActive().
    template <class T>
    const std::vector<T*>& all() const;
    // Bumped whenever a component is added or freed.
    std::uint64_t componentVersion() const { return version_; }

    // The frame loop's working sets, each in creation order; destroyed
    // entries stay until freed, so check isActive().
    // Components whose type has its own start, update or fixedUpdate.
    const std::vector<Component*>& updating() const { return updating_; }
    // Components whose type has its own fixedUpdate.
    const std::vector<Component*>& fixedUpdating() const { return fixedUpdating_; }
    // Physics bodies, whose transforms are copied back after each step.
    const std::vector<Component*>& bodies() const { return bodies_; }
    // Components not started yet; the frame loop drops them once started.
    std::vector<Component*>& unstarted() { return unstarted_; }

    // Takes a component out of the frame's updates (its fixed updates and
    // physics go on) until wakeUpdates: far scenery in a long level then costs
    // a frame nothing. Woken, it updates again in its own place in the order,
    // from the frame's next pass over its place on; either may be called from
    // an update.
    void restUpdates(Component* c);
    void wakeUpdates(Component* c);
    // Drops the components that went to rest from the update list; the frame
    // loop calls it after its updates, so that none is skipped mid-pass.
    void settleRests();

    // Frees the objects queued for destruction.
    void flushDestroyed();
    // Destroys every object not marked persistent, at once (scene change).
    void clearNonPersistent();
    // Destroys everything (game shutdown).
    void clearAll();

  private:
    friend class GameObject;
    void registerComponent(Component* c);
    void compact();

    struct TypedBase {
        virtual ~TypedBase() = default;
        std::uint64_t version = 0;
    };
    template <class T>
    struct Typed : TypedBase {
        std::vector<T*> items;
    };

    Game& game_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;
    std::vector<Component*> updating_;
    std::vector<Component*> fixedUpdating_;
    std::vector<Component*> bodies_;
    std::vector<Component*> unstarted_;
    std::vector<GameObject*> pendingDestroy_;
    std::uint64_t version_ = 1;
    std::uint64_t made_ = 0;     // components registered, for their order
    bool restsPending_ = false;  // some resting component is still in updating_
    mutable std::map<std::type_index, std::unique_ptr<TypedBase>> typed_;
};

template <class T>
const std::vector<T*>& Scene::all() const {
    auto& slot = typed_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_unique<Typed<T>>();
    auto& cache = static_cast<Typed<T>&>(*slot);
    if (cache.version != version_) {
        cache.items.clear();
        for (Component* c : components_)
            if (auto* t = dynamic_cast<T*>(c)) cache.items.push_back(t);
        cache.version = version_;
    }
    return cache.items;
}

}  // namespace engine
