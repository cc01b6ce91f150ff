#include "rider/followers.h"

#include "common/names.h"
#include "engine/core/drawables.h"
#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "engine/core/registry.h"

// The followers are drawn with the scooter's drawn pose, which runs smoothly
// between physics steps; placed from its physics pose alone, the view would
// judder against it.

void camera::update() {
    if (!player) return;
    engine::Vec3 p = player->position();
    object().setPosition({p.x + 6, p.y + 2, p.z - 8});
    object().drawWith(player);
}

void backgroud::update() {
    if (!player) return;
    object().setPosition({player->position().x, 3, 0});
    object().drawWith(player, engine::GameObject::Follow::X);
}

void layercont::start() {
    player = game().scene().findWithTag(names::kPlayerTag);
}

void layercont::update() {
    if (!player) return;
    object().setPosition({player->position().x, object().position().y, 0});
    object().drawWith(player, engine::GameObject::Follow::X);
}

void clouds::start() {
    rbcloud = object().get<engine::Body>();
    ctimer = 0;
    x = game().random().range(0, 0.5f);
    float alpha = game().random().range(0.3f, 0.7f);
    if (auto* sprite = object().get<engine::Drawable>()) sprite->color = {1, 1, 1, alpha};
}

void clouds::update() {
    ctimer += game().time().deltaTime;
    if (rbcloud && ctimer >= 0 && ctimer <= 5) rbcloud->setVelocity({x, 0});
    if (rbcloud && ctimer >= 5 && ctimer <= 10) rbcloud->setVelocity({-x, 0});
    if (ctimer >= 10) ctimer = 0;
}

void registerFollowerTypes(engine::TypeRegistry& types) {
    types.add<camera>("camera").field("player", &camera::player);
    types.add<backgroud>("backgroud").field("player", &backgroud::player);
    types.add<layercont>("layercont");
    types.add<clouds>("clouds");
}
