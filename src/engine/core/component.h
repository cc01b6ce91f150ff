#pragma once
// A component: the unit of behaviour attached to a scene object. The frame
// loop calls the entry points below; the scene file assigns the fields that the
// component's type registers (see registry.h).

#include <cstdint>
#include <string>

namespace engine {

class Collider;
class Game;
class GameObject;
struct TypeInfo;

class Component {
  public:
    virtual ~Component() = default;

    GameObject& object() const { return *object_; }
    Game& game() const;
    const TypeInfo& type() const { return *type_; }

    // Entry points, in the order the frame loop reaches them.
    virtual void awake() {}        // when created: the scene is loaded and every reference resolved
    virtual void start() {}        // when first enabled, before its first update
    virtual void fixedUpdate() {}  // each physics step (0.02 s of game time)
    virtual void update() {}       // each rendered frame
    virtual void onTriggerEnter(Collider& /*other*/) {}  // another collider began to overlap
    virtual void onTriggerStay(Collider& /*other*/) {}   // ...still overlaps, once per physics step
    virtual void onTriggerExit(Collider& /*other*/) {}   // ...stopped overlapping
    virtual void onEnable() {}   // became active in the hierarchy (also right after awake)
    virtual void onDisable() {}  // stopped being active in the hierarchy
    virtual void onDestroy() {}  // about to be freed

    // The component's own switch (a disabled text is hidden, a disabled joint holds nothing).
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // True when enabled and its object is active in the hierarchy.
    bool isActive() const;
    bool started() const { return started_; }
    bool awoken() const { return awoken_; }
    bool enabledNotified() const { return enabledNotified_; }
    // Frame-loop plumbing: runs awake once / onEnable once per activation.
    void wake();
    void notifyEnabled();

  private:
    friend class GameObject;
    friend class Scene;
    friend class Game;
    friend class TypeRegistry;
    GameObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledNotified_ = false;
    bool dead_ = false;
    bool resting_ = false;     // out of the frame's updates (Scene::restUpdates)
    std::uint64_t order_ = 0;  // its place in the scene's creation order
};

}  // namespace engine
