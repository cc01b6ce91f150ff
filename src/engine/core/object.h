#pragma once
// A scene object: name, tag, active flag, transform, parent and children, and
// the components attached to it. Positions are world coordinates unless named
// local; angles are degrees, counter-clockwise.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/math.h"

namespace engine {

class Body;
class Collider;
class Scene;

// A world transform: position in metres (z orders drawing), angle in degrees
// counter-clockwise.
struct Pose {
    Vec3 position;
    float angle = 0;
};

class GameObject {
  public:
    GameObject(Scene& scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }

    // Own flag, and whether the object and all its parents are active.
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const;
    void setActive(bool active);

    // World transform. A position or angle that is not finite or lies beyond
    // +-1e6 (metres, degrees) is refused with a log line: the object stays.
    Vec3 position() const;
    void setPosition(Vec3 p);
    float angle() const;  // degrees
    void setAngle(float degrees);
    // The z component of the rotation quaternion: sin(angle / 2).
    float rotationZ() const;
    // Transform relative to the parent (equals the world transform for a root).
    Vec3 localPosition() const { return localPos_; }
    void setLocalPosition(Vec3 p);
    float localAngle() const { return localAngle_; }
    void setLocalAngle(float degrees);
    // Maps a point given in this object's local frame into the world (x, y).
    Vec2 toWorld(Vec2 local) const;

    // Where the drawing shows the object: a body's pose between its last
    // physics states, a child's placed on its parent's drawn pose, an object
    // that follows another (drawWith) shifted as that one is. Game rules read
    // position() and angle(); only the drawing reads this.
    Pose drawnPose() const;
    // Game code that places this object from `leader`'s position every frame
    // (a camera, scenery carried along) names it here, so the drawing keeps
    // the object where the rule puts it relative to the leader's drawn pose:
    // both move as one on screen. Along X the drawn height stays the object's
    // own. Null stops following.
    enum class Follow { XY, X };
    void drawWith(GameObject* leader, Follow along = Follow::XY);
    GameObject* drawLeader() const { return drawLeader_; }

    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    void setParent(GameObject* parent);  // keeps the world transform

    // Components, in the order the scene gave them.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T>
    T* get() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // The index-th component whose registered type name is typeName.
    Component* component(const std::string& typeName, int index = 0) const;
    Component* addComponent(std::unique_ptr<Component> c, const TypeInfo& type);

    // Marks the object (and its children) to survive scene loads.
    void keepOnLoad();
    bool persistent() const { return persistent_; }
    bool destroyed() const { return destroyed_; }

    Scene& scene() const { return *scene_; }
    Game& game() const;

    // The physics body component driving this object's transform, if any.
    Body* body() const { return body_; }
    // Sets the world transform from the physics step, without moving the body back.
    void setWorldFromBody(Vec3 p, float degrees);
    // Static colliders of their own follow the object when it is moved.
    void addTransformListener(Collider* c) { listeners_.push_back(c); }
    void removeTransformListener(Collider* c);

  private:
    friend class Scene;
    friend class Body;
    void notifyActive(bool nowActive);
    void refuse(const char* field, const std::string& value) const;
    void transformChanged();
    Pose drawnPose(int depth) const;

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    bool persistent_ = false;
    bool destroyed_ = false;
    Vec3 localPos_;
    float localAngle_ = 0;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Body* body_ = nullptr;
    std::vector<Collider*> listeners_;
    GameObject* drawLeader_ = nullptr;  // cleared when the leader goes
    Follow drawAlong_ = Follow::XY;
    std::vector<GameObject*> drawFollowers_;  // objects whose drawLeader_ is this
};

}  // namespace engine
