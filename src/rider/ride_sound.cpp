#include "rider/ride_sound.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_manager.h"
#include "engine/core/audio_source.h"
#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "engine/core/registry.h"
#include "engine/physics/body.h"
#include "engine/sound/sound.h"  // complete for the clip fields' registration
#include "rider/scooter.h"

namespace {
bool touching(const engine::Body* b) {
    return b && b->handle() && b->handle()->touchingSolid();
}
}  // namespace

void RideSound::start() {
    scooter_ = object().get<Scooter>();
    if (scooter_ && scooter_->rearWheel && scooter_->rearWheel->connectedBody)
        rear_ = scooter_->rearWheel->connectedBody->get<engine::Body>();
    if (scooter_ && scooter_->frontWheel && scooter_->frontWheel->connectedBody)
        front_ = scooter_->frontWheel->connectedBody->get<engine::Body>();
    if (drag) drag->setLoop(true);
}

void RideSound::update() {
    if (!scooter_) return;
    const float dt = game().time().deltaTime;
    const bool down = scooter_->riderIsDown();
    const bool paused = game().time().timeScale == 0;
    // The engine: the note the race controller started on the effects source.
    AudioManager* audio = AudioManager::instance;
    engine::AudioSource* note = audio ? audio->effectsSource : nullptr;
    const bool ours = note && audio->engineSound && note->clip() == audio->engineSound;
    const bool finished = scooter_->finishTime > 0;
    engineOn_ = ours && note->isPlaying() && !down && !finished;
    if (ours && (down || finished) && note->isPlaying()) note->stop();  // the motor cuts
    if (engineOn_ && !paused) {
        const float radius = 0.18f;  // metres, the wheels' (tools/levels/prefabs.py)
        const float rim = rear_ ? std::fabs(rear_->angularVelocity()) * 0.0174533f * radius : 0;
        const float share = std::clamp(rim / kTopSpeed, 0.f, 1.f);
        const float throttle = scooter_->leaningForward && scooter_->racing ? 1.f : 0.f;
        // Eased towards, so the note glides rather than steps with each bump.
        const float goalPitch = kIdlePitch + (kTopPitch - kIdlePitch) * share + 0.08f * throttle;
        const float goalLevel = std::min(
            1.f, kIdleLevel + (kTopLevel - kIdleLevel) * share + kThrottleLevel * throttle);
        const float k = std::min(1.f, dt / 0.08f);
        pitch_ += (goalPitch - pitch_) * k;
        level_ += (goalLevel - level_) * k;
        note->setPitch(pitch_);
        note->setVolume(level_ * 0.8f);  // the source's own level in the audio manager's scene
    }
    if (paused) return;
    // A landing: back on the road after time in the air, as hard as the fall was fast.
    const bool onRoad = touching(rear_) || touching(front_);
    const engine::Body* chassis = object().get<engine::Body>();
    if (!onRoad) {
        airborne_ += dt;
        if (chassis) fallSpeed_ = std::max(0.f, -chassis->velocity().y);
    } else {
        if (airborne_ >= kAirborne && fallSpeed_ > kHardLanding && impact && thud && !down) {
            impact->setClip(thud);
            impact->setVolume(
                std::clamp((fallSpeed_ - kHardLanding) / (kFullThud - kHardLanding), 0.15f, 1.f));
            impact->play();
        }
        airborne_ = 0;
        fallSpeed_ = 0;
    }
    // The chassis dragging on the road (it, not a wheel, touches) scrapes.
    const bool dragging = !down && touching(chassis) && chassis->velocity().length() > kScrapeSpeed;
    if (drag && scrape) {
        if (dragging && !scraping_) {
            drag->setClip(scrape);
            drag->play();
        }
        if (dragging) drag->setVolume(std::clamp(chassis->velocity().length() / 10.f, 0.3f, 1.f));
        if (!dragging && scraping_) drag->stop();
    }
    scraping_ = dragging;
    // A fall: the crash, once, as the rider goes down.
    if (down && !wasDown_ && impact && crash) {
        impact->setClip(crash);
        impact->setVolume(1);
        impact->play();
    }
    wasDown_ = down;
}

void registerRideSoundType(engine::TypeRegistry& types) {
    types.add<RideSound>("ridesound")
        .field("impact", &RideSound::impact)
        .field("drag", &RideSound::drag)
        .field("thud", &RideSound::thud)
        .field("scrape", &RideSound::scrape)
        .field("crash", &RideSound::crash);
}
