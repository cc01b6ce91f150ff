/*
 * Keeps a collider's friction and bounciness the same in its own fields, in its Box2D fixture and
 * in the contacts already touching. The values come from a material, with which the collider
 * registers itself, or are set directly. After release() it has neither fixture nor material, and
 * setSurface() just stores numbers.
 */
#include "engine/physics/collider.h"

#include "engine/physics/box2d_glue.h"

namespace engine::physics {

// The fixture is still null here; Body::attach() reads the surface values chosen below to create
// it, then fills it in.
Collider::Collider(Body* body, const ColliderDef& def, uint32_t id)
    : body_(body),
      fixture_(nullptr),
      user_(def.user),
      friction_(def.material ? def.material->friction() : def.friction),
      bounciness_(def.material ? def.material->bounciness() : def.bounciness),
      density_(def.density),
      id_(id),
      isTrigger_(def.isTrigger) {
    if (def.material) {
        material_ = def.material;
        material_->attach(this);
    }
}

Collider::~Collider() {
    if (material_) material_->detach(this);
}

void Collider::release() {
    // Clearing material_ afterwards keeps the destructor from detaching a second time.
    if (material_) material_->detach(this);
    material_ = nullptr;
    fixture_ = nullptr;
}

void Collider::setSurface(float friction, float bounciness) {
    friction_ = friction;
    bounciness_ = bounciness;
    if (!fixture_) return;
    fixture_->SetFriction(friction);
    fixture_->SetRestitution(bounciness);
    // Box2D mixes the pair's friction when a contact begins and keeps it, so
    // touching contacts must be told, or a tyre already on the road keeps its old grip.
    for (b2ContactEdge* e = fixture_->GetBody()->GetContactList(); e; e = e->next) {
        b2Contact* c = e->contact;
        // The list covers the whole body, so contacts of its other fixtures are skipped; this one
        // may be on either side of the pair.
        if (c->GetFixtureA() == fixture_ || c->GetFixtureB() == fixture_) {
            c->ResetFriction();
            c->ResetRestitution();
        }
    }
}

// Passing null drops the material but leaves its last friction and bounciness in force.
void Collider::setMaterial(Material* material) {
    if (material == material_) return;
    if (material_) material_->detach(this);
    material_ = material;
    if (material_) {
        material_->attach(this);
        setSurface(material_->friction(), material_->bounciness());
    }
}

void Collider::setFriction(float friction) {
    // Drops the material first, so the collider is no longer registered with it. From a material
    // with 0.9 and 0.2, setting 0.5 leaves friction 0.5 and bounciness 0.2.
    setMaterial(nullptr);
    setSurface(friction, bounciness_);
}

}  // namespace engine::physics
