#pragma once
// A surface material shared by many colliders (a tyre, the road). Changing it
// reaches every collider that uses it at once, including contacts that are
// already touching, so an upgrade bought mid-scene grips on the next step.

#include <cstddef>
#include <vector>

namespace engine::physics {

class Collider;

class Material {
  public:
    // friction: Coulomb coefficient, mixed with the other surface as sqrt(a * b);
    // bounciness: restitution 0..1, mixed as max(a, b).
    explicit Material(float friction, float bounciness = 0);
    ~Material();  // colliders still using it keep its last values
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    float friction() const { return friction_; }  // dimensionless coefficient
    void setFriction(float friction);             // updates its colliders and their live contacts
    float bounciness() const { return bounciness_; }  // restitution, 0..1
    void setBounciness(float bounciness);             // updates its colliders and live contacts
    size_t colliderCount() const { return colliders_.size(); }  // colliders using it now

  private:
    friend class Collider;
    void attach(Collider* c);
    void detach(Collider* c);

    float friction_;
    float bounciness_;
    std::vector<Collider*> colliders_;
};

}  // namespace engine::physics
