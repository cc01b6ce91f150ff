#include "actors/police_car.h"

#include <cmath>

#include "audio/audio_manager.h"
#include "common/names.h"
#include "common/numfmt.h"
#include "engine/core/audio_source.h"
#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "engine/core/registry.h"
#include "engine/core/ui.h"

engine::Vec2 stepTowards(engine::Vec2 p, engine::Vec2 target, float maxStep) {
    engine::Vec2 d{target.x - p.x, target.y - p.y};
    float dist = std::sqrt(d.x * d.x + d.y * d.y);
    if (dist <= maxStep || dist == 0) return target;
    float k = maxStep / dist;
    return {p.x + d.x * k, p.y + d.y * k};
}

PursuitStep pursue(engine::Vec2 p, engine::Vec2 q, double speedKmh, float step) {
    PursuitStep out{p, false};
    bool fast = speedKmh > PoliceCar::kChaseAboveKmh;
    if (p.x <= q.x && fast) {
        out.position = stepTowards(
            p, {q.x + PoliceCar::kChaseOffset.x, q.y + PoliceCar::kChaseOffset.y}, step);
        out.chase = true;
    }
    // The parking rule does not look at which side the pursuer is on.
    if (!fast)
        out.position =
            stepTowards(p, {q.x + PoliceCar::kWaitOffset.x, q.y + PoliceCar::kWaitOffset.y}, step);
    return out;
}

void PoliceCar::start() {
    audioObject = game().scene().find(names::kAudioManagerObject);
    maxStep = kStep;
    ownBody = object().get<engine::Body>();
    scooter = game().scene().findWithTag(names::kPlayerTag);
    audio_ = audioObject ? audioObject->get<AudioManager>() : nullptr;
    playerBody_ = scooter ? scooter->get<engine::Body>() : nullptr;
    marker_ = game().scene().findAny(kMarkerObject);
    markerText_ = nullptr;
    if (marker_)
        for (engine::GameObject* child : marker_->children())
            if (auto* t = child->get<engine::Text>()) markerText_ = t;
    if (marker_) marker_->setActive(false);
    over_ = chasing_ = false;
}

void PoliceCar::update() {
    if (!scooter) return;
    // Past its checkpoint the pursuer gives up: no step, no siren for the rest of the level.
    if (over_) return;
    engine::Vec2 p = object().position().xy();
    engine::Vec2 q = scooter->position().xy();
    engine::Vec2 v = playerBody_ ? playerBody_->velocity() : engine::Vec2{};
    double speed = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y) * 3.6;
    PursuitStep s = pursue(p, q, speed, maxStep);
    // Rule 3 (fast scooter, pursuer ahead) leaves the position unwritten.
    if (s.chase || speed <= kChaseAboveKmh) {
        engine::Vec3 to{s.position.x, s.position.y, 0};
        if (ownBody)
            // Its body pushes at its pace (a step a frame) at most: when two frames'
            // steps fall into one physics step, the rest of the way is placed, not
            // struck at twice the speed.
            ownBody->moveTo(to, maxStep / game().time().unscaledDeltaTime);
        else
            object().setPosition(to);
    }
    if (s.chase && audio_ && audio_->alertSource && audio_->alertSource->clip() != audio_->police) {
        audio_->playSiren();
        audio_->playChaseMusic();
    }
    if (s.chase) chasing_ = true;
    if (marker_) {
        const float behind = q.x - object().position().x;  // metres
        marker_->setActive(chasing_ && behind > 0);
        if (markerText_)
            markerText_->text = "\xE2\x97\x80 POLICE " + numfmt::wholeNumber(behind) + " m";
    }
}

void PoliceCar::onTriggerEnter(engine::Collider& other) {
    if (other.object().tag() != names::kCheckpointTag) return;
    over_ = true;
    chasing_ = false;
    if (marker_) marker_->setActive(false);
    if (ownBody) ownBody->setLinearDrag(kCheckpointDrag);
    if (audio_) {
        audio_->playBirds();
        if (audio_->chaseSource) audio_->chaseSource->stop();
    }
}

void registerPoliceCarType(engine::TypeRegistry& types) {
    types.add<PoliceCar>("police")
        .field("fronttire", &PoliceCar::frontWheel)
        .field("reartire", &PoliceCar::rearWheel)
        .field("playertgt", &PoliceCar::scooter)
        .field("policerb", &PoliceCar::ownBody)
        .field("policespeed", &PoliceCar::maxStep)
        .field("dj", &PoliceCar::audioObject);
}
