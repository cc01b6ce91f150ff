/*
 * Keeps a list of the colliders using a material and pushes both surface values to each of them
 * whenever either value changes.
 */
#include "engine/physics/material.h"

#include <algorithm>

#include "engine/physics/collider.h"

namespace engine::physics {

Material::Material(float friction, float bounciness)
    : friction_(friction), bounciness_(bounciness) {}

Material::~Material() {
    // Colliders hold their own copies of the values, so clearing the pointer is enough.
    for (Collider* c : colliders_) c->material_ = nullptr;
}

void Material::setFriction(float friction) {
    friction_ = friction;
    for (Collider* c : colliders_) c->setSurface(friction_, bounciness_);
}

void Material::setBounciness(float bounciness) {
    bounciness_ = bounciness;
    for (Collider* c : colliders_) c->setSurface(friction_, bounciness_);
}

void Material::attach(Collider* c) {
    colliders_.push_back(c);
}

void Material::detach(Collider* c) {
    auto it = std::find(colliders_.begin(), colliders_.end(), c);
    // Removes one entry per call, matching one attach; an unlisted collider is ignored.
    if (it != colliders_.end()) colliders_.erase(it);
}

}  // namespace engine::physics
