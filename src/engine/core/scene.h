#pragma once
// The live set of scene objects: the objects of the active scene and the
// persistent ones that survive loads. Objects are created and destroyed through
// it; destruction is deferred to the end of the frame so callbacks may destroy
// anything, including their own object.

#include <memory>
#include <string>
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

    // Frees the objects queued for destruction.
    void flushDestroyed();
    // Destroys every object not marked persistent, at once (scene change).
    void clearNonPersistent();
    // Destroys everything (game shutdown).
    void clearAll();

private:
    friend class GameObject;
    void registerComponent(Component* c) { components_.push_back(c); }
    void compact();

    Game& game_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;
    std::vector<GameObject*> pendingDestroy_;
};

}  // namespace engine
