/*
 * Turns the scooter's motion into particle bursts and camera shakes. start() looks up the bodies,
 * the particle pool and the camera once and picks the colours from the level; update() then reads
 * speed, wheel contact and the rider's state each frame and emits what they call for. Landings and
 * falls are changes between frames, so the time in the air, the last fall speed and the rider's
 * previous state are carried from one update to the next.
 */
#include "rider/ride_effects.h"

#include <algorithm>
#include <cmath>

#include "common/names.h"
#include "engine/core/drawables.h"
#include "engine/core/game.h"
#include "engine/core/particles.h"
#include "engine/core/physics_components.h"
#include "engine/core/registry.h"
#include "engine/physics/body.h"
#include "rider/followers.h"
#include "rider/scooter.h"

namespace {
// A missing body, or one without a physics handle, counts as not touching, so a wheel that start()
// did not find reads as off the road.
bool touching(const engine::Body* b) {
    return b && b->handle() && b->handle()->touchingSolid();
}
constexpr float kWheelRadius = 0.18f;  // metres (tools/levels/prefabs.py)
}  // namespace

void RideEffects::start() {
    scooter_ = object().get<Scooter>();
    chassis_ = object().get<engine::Body>();
    specks_ = object().get<engine::Particles>();
    if (scooter_ && scooter_->rearWheel && scooter_->rearWheel->connectedBody)
        rear_ = scooter_->rearWheel->connectedBody->get<engine::Body>();
    if (scooter_ && scooter_->frontWheel && scooter_->frontWheel->connectedBody)
        front_ = scooter_->frontWheel->connectedBody->get<engine::Body>();
    // With several cameras the last one listed is kept; with none camera_ stays null, which is why
    // each shake checks it first.
    for (auto* cam : game().scene().all<FollowCamera>()) camera_ = cam;
    // The dust is the level's own earth, lightened; a level with rain or snow sprays.
    for (engine::GameObject* g : game().scene().findAllWithTag(names::kGroundTag))
        if (auto* t = g->get<engine::Terrain>()) {
            // A channel of 0.4 becomes 0.4 + 0.3 * 0.6 = 0.58. The first tagged object with a
            // terrain decides; without one the default from the header stays.
            dust_ = t->earth.lerp({1, 1, 1, 1}, 0.3f).withAlpha(0.55f);
            break;
        }
    for (const char* name : {"weather1", "weather2"})
        if (engine::GameObject* w = game().scene().find(name))
            if (auto* s = w->get<engine::Shape>(); s && !s->parts.empty())
                spray_ = s->parts.front().kind == engine::ShapePart::Kind::Line
                             ? engine::Color{0.8f, 0.88f, 0.95f, 0.5f}  // rain: water
                             : engine::Color{1.f, 1.f, 1.f, 0.75f};     // snow: powder
}

void RideEffects::update() {
    if (!scooter_ || !specks_ || !chassis_) return;
    const float dt = game().time().deltaTime;
    // Returning here leaves the air time and wasDown_ as they were, so a landing or fall spanning
    // a pause is still noticed afterwards.
    if (!(dt > 0)) return;  // paused: everything holds still
    const bool down = scooter_->riderIsDown();
    const engine::Vec2 v = chassis_->velocity();
    const float speed = v.length();
    const bool rearOn = touching(rear_), frontOn = touching(front_);
    const float forward = v.x >= 0 ? 1.f : -1.f;
    // Dust from the rear wheel under power, and spray on a wet or snowy level.
    if (rear_ && rearOn && !down && scooter_->racing && scooter_->leaningForward && speed > 0.5f) {
        const engine::Vec2 c = rear_->object().position().xy();
        // The wheel's contact point: a radius below its centre, raised 0.03 to clear the road and
        // set 0.1 behind the direction of travel. A centre at y 1.00 gives 0.85.
        const engine::Vec2 at{c.x - 0.1f * forward, c.y - kWheelRadius + 0.03f};
        engine::Burst dust;
        dust.at = at;
        // At 10 m/s the dust leaves at 2.1 m/s backwards and 1.0 m/s up.
        dust.velocity = {-forward * (0.6f + 0.15f * speed), 0.6f + 0.04f * speed};
        dust.spread = {0.5f, 0.4f};
        dust.scatter = {0.05f, 0.02f};
        dust.count = speed > 8 ? 2 : 1;
        dust.life = 0.55f;
        dust.size = 0.05f;
        dust.grow = 0.22f;
        dust.color = dust_;
        dust.color2 = dust_.lerp({0.3f, 0.25f, 0.2f, dust_.a}, 0.5f);  // gravel, darker
        dust.drag = 3;
        dust.gravity = 1.5f;
        specks_->emit(dust);
        // Alpha 0 is the mark of a dry level, so spray_ needs no separate flag. Spray sits inside
        // the dust's condition and takes its place, scatter and count from the dust.
        if (spray_.a > 0 && speed > 3) {
            engine::Burst spray = dust;
            spray.velocity = {-forward * (1 + 0.25f * speed), 1.2f + 0.08f * speed};
            spray.spread = {0.8f, 0.6f};
            spray.size = 0.025f;
            spray.grow = 0.02f;
            spray.life = 0.45f;
            spray.color = spray_;
            spray.color2 = spray_.withAlpha(spray_.a * 0.6f);
            spray.drag = 1;
            spray.gravity = 9.81f;
            specks_->emit(spray);
        }
    }
    // A hard landing: back on the road after time in the air, fast enough down.
    if (!rearOn && !frontOn) {
        airborne_ += dt;
        // Overwritten on each airborne frame, because the contact itself may already have slowed
        // the body by the time a wheel reports it. Moving upwards counts as 0.
        fallSpeed_ = std::max(0.f, -v.y);
    } else {
        if (airborne_ >= kAirborne && fallSpeed_ >= kHardLanding && !down) {
            // 0 at a fall of 3.5 m/s, 1 from 8.5 m/s up. A fall of 6 m/s gives 0.5: nine specks
            // for each wheel and a shake of 0.1.
            const float hard = std::clamp((fallSpeed_ - kHardLanding) / 5.f, 0.f, 1.f);
            // Both wheels puff, even when just one of them has touched down.
            for (const engine::Body* wheel : {rear_, front_}) {
                if (!wheel) continue;
                engine::Burst puff;
                const engine::Vec2 c = wheel->object().position().xy();
                puff.at = {c.x, c.y - kWheelRadius + 0.05f};
                puff.velocity = {0, 0.5f};
                puff.spread = {1.6f + hard, 0.4f};
                puff.count = 6 + static_cast<int>(6 * hard);
                puff.life = 0.7f;
                puff.size = 0.07f;
                puff.grow = 0.35f;
                puff.color = dust_;
                puff.color2 = dust_.withAlpha(dust_.a * 0.6f);
                puff.drag = 4;
                specks_->emit(puff);
            }
            if (camera_) camera_->shake(0.05f + 0.1f * hard);
        }
        // Cleared on every frame with a wheel down, so short hops do not add up to one long
        // flight.
        airborne_ = 0;
        fallSpeed_ = 0;
    }
    // A fall: sparks off the chassis and bits flying, once.
    if (down && !wasDown_) {
        // Comparing with wasDown_ lets this run only on the first frame down; once the rider is up
        // again, the next fall sparks anew.
        const engine::Vec2 at = object().position().xy();
        engine::Burst sparks;
        sparks.at = at;
        sparks.velocity = {v.x * 0.5f, 2.5f};
        sparks.spread = {3.5f, 2.5f};
        sparks.scatter = {0.4f, 0.1f};
        sparks.count = 24;
        sparks.life = 0.5f;
        sparks.size = 0.02f;
        sparks.color = {1.f, 0.85f, 0.3f, 1};
        sparks.color2 = {1.f, 0.45f, 0.1f, 1};
        sparks.drag = 0.5f;
        sparks.gravity = 9.81f;
        sparks.streak = true;
        specks_->emit(sparks);
        // The debris starts from the same place with the same velocity, spread and gravity as the
        // sparks.
        engine::Burst debris = sparks;
        debris.count = 10;
        debris.life = 0.9f;
        debris.size = 0.04f;
        debris.color = {0.2f, 0.2f, 0.22f, 1};
        debris.color2 = {0.55f, 0.15f, 0.18f, 1};  // bits of the red body
        debris.streak = false;
        specks_->emit(debris);
        if (camera_) camera_->shake(0.18f);
    }
    // Has to follow the fall check above, which needs the previous frame's value.
    wasDown_ = down;
    // Speed lines near top speed: streaks in the view ahead, left behind as the scooter passes.
    if (!down && speed > kSpeedLines && camera_) {
        // Grows from 0 at 17 m/s to 1 at 22 m/s. At 19.5 m/s it is 0.5, which makes the chance of
        // a line on this frame 0.6 * 0.5 + 0.2 = 0.5.
        const float share = std::min(1.f, (speed - kSpeedLines) / 5.f);
        if (specks_->random01() < 0.6f * share + 0.2f) {
            const engine::Vec2 at = object().position().xy();
            engine::Burst line;
            line.at = {at.x + 6 + 8 * specks_->random01(), at.y + 0.5f + 3 * specks_->random01()};
            // Lines drift at 35% of the scooter's velocity so that it overtakes them: at 20 m/s
            // they move at 7 and fall behind at 13.
            line.velocity = {v.x * 0.35f, v.y * 0.35f};
            line.spread = {0, 0};
            line.life = 0.35f;
            line.lifeSpread = 0.1f;
            line.size = 0.012f;
            line.color = {1, 1, 1, 0.35f * share + 0.1f};
            line.color2 = line.color;
            line.drag = 0;
            line.streak = true;
            specks_->emit(line);
        }
    }
}

void registerRideEffectsType(engine::TypeRegistry& types) {
    types.add<RideEffects>("rideeffects");
}
