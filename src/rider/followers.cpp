#include "rider/followers.h"

#include <cmath>

#include <algorithm>

#include "common/names.h"
#include "engine/core/drawables.h"
#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "engine/core/registry.h"

// The followers are drawn with the scooter's drawn pose, which runs smoothly
// between physics steps; placed from its physics pose alone, the view would
// judder against it.

void FollowCamera::start() {
    body_ = target ? target->get<engine::Body>() : nullptr;
    if (auto* lens = object().get<engine::Camera2D>()) lens->size = kRestSize;
}

void FollowCamera::update() {
    if (!target) return;
    engine::Vec3 p = target->position();
    auto* lens = object().get<engine::Camera2D>();
    if (!lens) {
        object().setPosition({p.x + 6, p.y + 2, p.z - 8});
        object().drawWith(target);
        return;
    }
    // The zoom follows the speed smoothly, so a bump or a landing does not shake the view.
    const float speed = body_ ? body_->velocity().length() : 0.f;
    const float goal = std::clamp(kRestSize + kSizePerSpeed * speed, kRestSize, kTopSize);
    const float dt = game().time().deltaTime;
    lens->size += (goal - lens->size) * std::min(1.f, dt / kZoomSeconds);
    const float halfWidth = lens->size * kAspect;
    const engine::Vec2 centre{p.x + halfWidth * (1 - 2 * kAcross),
                              p.y + lens->size * (1 - 2 * kUp)};
    object().setPosition({centre.x - lens->offset.x, centre.y - lens->offset.y, p.z - 8});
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
    rider = game().scene().findWithTag(names::kPlayerTag);
    cycleTime = 0;
    speed = game().random().range(0, 0.5f);
    float alpha = game().random().range(0.3f, 0.7f);
    if (auto* sprite = object().get<engine::Drawable>()) sprite->color = {1, 1, 1, alpha};
}

void CloudDrift::update() {
    cycleTime += game().time().deltaTime;
    if (cycleTime >= 10) cycleTime = 0;
    if (!body) return;
    const bool far = rider && std::fabs(object().position().x - rider->position().x) > kStillBeyond;
    if (far) {
        // Out of the world until the scooter comes near: a level of hundreds
        // of clouds steps only the few in reach.
        if (!still) body->letGo();
        still = true;
        return;
    }
    if (still) body->ensure();
    still = false;
    if (cycleTime <= 5)
        body->setVelocity({speed, 0});
    else
        body->setVelocity({-speed, 0});
}

void registerFollowerTypes(engine::TypeRegistry& types) {
    types.add<FollowCamera>("camera").field("player", &FollowCamera::target);
    types.add<BackgroundFollower>("backgroud").field("player", &BackgroundFollower::target);
    types.add<LayerFollower>("layercont");
    types.add<CloudDrift>("clouds").copyable();
}
