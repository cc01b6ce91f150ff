#pragma once
// One shape attached to a body. Colliders are created through Body::add* and
// owned by their body; the pointers stay valid until the body or the collider
// is destroyed (and, for trigger events already queued, until the next
// World::takeTriggerEvents after the one that delivered them).

#include <cstdint>

class b2Fixture;

namespace engine::physics {

class Body;
class Material;
class World;

// How a new collider behaves. A material, when given, overrides friction and bounciness.
struct ColliderDef {
    float density = 1;             // kg/m^2 (the world is flat: mass = density * area)
    float friction = 0.4f;         // Coulomb coefficient, used without a material
    float bounciness = 0;          // restitution 0..1, used without a material
    Material* material = nullptr;  // shared, not owned; must outlive its use or be destroyed first
    bool isTrigger = false;        // overlaps report Enter/Stay/Leave instead of colliding
    uint16_t category = 1;         // collision category bits of this collider
    uint16_t mask = 0xFFFF;        // categories it collides with (both sides must agree)
    void* user = nullptr;          // caller's handle, returned by user()
};

class Collider {
  public:
    Collider(const Collider&) = delete;
    Collider& operator=(const Collider&) = delete;
    ~Collider();

    Body* body() const { return body_; }  // the owning body
    bool isTrigger() const {
        return isTrigger_;
    }                                           // a trigger never collides, only reports overlaps
    void* user() const { return user_; }        // caller's handle from ColliderDef::user
    void setUser(void* user) { user_ = user; }  // replaces the caller's handle
    Material* material() const { return material_; }  // shared material, or nullptr
    void setMaterial(Material* material);             // nullptr keeps the current values as its own
    float friction() const { return friction_; }      // effective friction coefficient
    void setFriction(float friction);                 // own friction; detaches any material
    float bounciness() const { return bounciness_; }  // effective restitution 0..1
    float density() const { return density_; }        // kg/m^2
    bool alive() const { return fixture_ != nullptr; }  // false once removed or its body destroyed
    uint32_t id() const { return id_; }  // creation number within its world, orders trigger events

  private:
    friend class Body;
    friend class Material;
    friend class World;
    friend class TriggerTracker;
    Collider(Body* body, const ColliderDef& def, uint32_t id);
    void setSurface(float friction, float bounciness);  // into the fixture and its live contacts
    void release();  // forgets the fixture (destroyed by Box2D or by the body)

    Body* body_;
    b2Fixture* fixture_;
    Material* material_ = nullptr;
    void* user_;
    float friction_;    // own value, or the material's last one
    float bounciness_;  // own value, or the material's last one
    float density_;     // kg/m^2
    uint32_t id_;
    bool isTrigger_;
};

}  // namespace engine::physics
