#include "actors/computer_racer.h"

#include <cmath>
#include <numbers>

#include "common/names.h"
#include "engine/core/game.h"
#include "engine/core/object.h"
#include "engine/core/physics_components.h"
#include "engine/physics/world.h"
#include "online/online_race.h"

void ComputerRacer::start() {
    auto& scene = game().scene();
    audioObject = scene.find(names::kAudioManagerObject);
    onlineObject = scene.findWithTag(names::kOnlineRaceTag);
    finish = scene.findWithTag(names::kFinishTag);
    timer = 0;
    placed_ = false;
    slopeCos_ = 1;
}

namespace {
// The collision category of the road itself, which traffic meets too (tools/levels/actors.py):
// the scooter-only blocks and roofs are not road.
constexpr std::uint16_t kRoadCategory = 64;
}  // namespace

bool ComputerRacer::toRoad(float x, float y) {
    // From a little above, so a road that climbs under the racer is still met from above.
    auto hit =
        game().physics().raycast({x, y + 2.5f}, {x, y - kClearance - kLongestDrop}, kRoadCategory);
    if (!hit) return false;
    auto* collider = static_cast<engine::Collider*>(hit->collider->user());
    if (!collider || collider->object().tag() != names::kGroundTag) return false;
    // A wall (the end of the world at a level's start, say) is not for riding on.
    if (hit->normal.y < kSteepest) return false;
    object().setPosition({x, hit->point.y + kClearance, 0});
    // The road's tangent from its normal (degrees, counter-clockwise).
    const float slope = std::atan2(-hit->normal.x, hit->normal.y);
    object().setAngle(slope * 180 / std::numbers::pi_v<float>);
    slopeCos_ = std::max(std::cos(slope), 0.2f);
    return true;
}

void ComputerRacer::update() {
    const float dt = game().time().deltaTime;
    OnlineRace* online = onlineObject ? onlineObject->get<OnlineRace>() : nullptr;
    if (online && online->gateOpen) timer += dt;
    for (engine::GameObject* wheel : {frontWheel, rearWheel})
        // Kept within one turn: the angle of a wheel that spins for hours stays in bounds.
        if (wheel) wheel->setLocalAngle(std::fmod(wheel->localAngle() - spin(), 360.f));
    if (!online || !placeEmpty(*online) || !finish) return;
    const engine::Vec3 at = object().position();
    // It waits at the start on the road, as a rider would: a place the scene gives it behind
    // the road's beginning moves up to where the road starts.
    for (float ahead = 0; !placed_ && ahead <= kLongestShift; ahead += 0.25f)
        placed_ = toRoad(at.x + ahead, at.y);
    if (timer < kStartAfter) return;
    const float tx = finish->position().x;
    const float speed = game().random().range(kMinSpeed, kMaxSpeed);
    // The step along the road, as far as the slope last met lets it go forward.
    const float reach = speed * dt * slopeCos_;
    const float left = tx - at.x;
    const float x = std::fabs(left) <= reach ? tx : at.x + std::copysign(reach, left);
    if (!toRoad(x, at.y)) object().setPosition({x, at.y, 0});
}
