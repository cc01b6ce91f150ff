#include "actors/computer_racer.h"

#include <cmath>

#include "common/names.h"
#include "engine/core/game.h"
#include "online/online_race.h"

void ComputerRacer::start() {
    auto& scene = game().scene();
    audioObject = scene.find(names::kAudioManagerObject);
    onlineObject = scene.findWithTag(names::kOnlineRaceTag);
    finish = scene.findWithTag(names::kFinishTag);
    timer = 0;
}

void ComputerRacer::update() {
    const float dt = game().time().deltaTime;
    OnlineRace* online = onlineObject ? onlineObject->get<OnlineRace>() : nullptr;
    if (online && online->gateOpen) timer += dt;
    for (engine::GameObject* wheel : {frontWheel, rearWheel})
        // Kept within one turn: the angle of a wheel that spins for hours stays in bounds.
        if (wheel) wheel->setLocalAngle(std::fmod(wheel->localAngle() - spin(), 360.f));
    if (!online || !placeEmpty(*online) || timer < kStartAfter || !finish) return;
    const engine::Vec3 f = finish->position();
    const float tx = f.x, ty = f.y - kBelowFinish;
    const float speed = game().random().range(kMinSpeed, kMaxSpeed);
    const engine::Vec3 at = object().position();
    const float dx = tx - at.x, dy = ty - at.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    const float step = speed * dt;
    if (dist <= step || dist == 0)
        object().setPosition({tx, ty, 0});
    else
        object().setPosition({at.x + dx / dist * step, at.y + dy / dist * step, 0});
}
