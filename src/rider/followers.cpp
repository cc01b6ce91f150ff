#include "rider/followers.h"

#include "common/names.h"
#include "engine/core/drawables.h"
#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "engine/core/registry.h"

// The followers are drawn with the scooter's drawn pose, which runs smoothly
// between physics steps; placed from its physics pose alone, the view would
// judder against it.

void FollowCamera::update() {
    if (!target) return;
    engine::Vec3 p = target->position();
    object().setPosition({p.x + 6, p.y + 2, p.z - 8});
    object().drawWith(target);
}

void BackgroundFollower::update() {
    if (!target) return;
    object().setPosition({target->position().x, 3, 0});
    object().drawWith(target, engine::GameObject::Follow::X);
}

void LayerFollower::start() {
    scooter = game().scene().findWithTag(names::kPlayerTag);
}

void LayerFollower::update() {
    if (!scooter) return;
    object().setPosition({scooter->position().x, object().position().y, 0});
    object().drawWith(scooter, engine::GameObject::Follow::X);
}

void CloudDrift::start() {
    body = object().get<engine::Body>();
    cycleTime = 0;
    speed = game().random().range(0, 0.5f);
    float alpha = game().random().range(0.3f, 0.7f);
    if (auto* sprite = object().get<engine::Drawable>()) sprite->color = {1, 1, 1, alpha};
}

void CloudDrift::update() {
    cycleTime += game().time().deltaTime;
    if (body && cycleTime >= 0 && cycleTime <= 5) body->setVelocity({speed, 0});
    if (body && cycleTime >= 5 && cycleTime <= 10) body->setVelocity({-speed, 0});
    if (cycleTime >= 10) cycleTime = 0;
}

void registerFollowerTypes(engine::TypeRegistry& types) {
    types.add<FollowCamera>("camera").field("player", &FollowCamera::target);
    types.add<BackgroundFollower>("backgroud").field("player", &BackgroundFollower::target);
    types.add<LayerFollower>("layercont");
    types.add<CloudDrift>("clouds");
}
