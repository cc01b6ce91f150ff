/*
 * Each frame sets the lamps from what the audio manager's alert source is playing, and turns the
 * wheels by the change in x since the previous frame.
 */
#include "actors/police_lights.h"

#include "audio/audio_manager.h"
#include "common/names.h"
#include "engine/core/audio_source.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "engine/math.h"

void PoliceLights::start() {
    if (auto* audioObject = game().scene().find(names::kAudioManagerObject))
        audio_ = audioObject->get<AudioManager>();
    // Seeded here so the first update does not roll the wheels by the whole distance from x = 0.
    lastX_ = object().position().x;
}

void PoliceLights::update() {
    bool siren = audio_ && audio_->alertSource && audio_->police &&
                 audio_->alertSource->clip() == audio_->police && audio_->alertSource->isPlaying();
    // Counted in rendered frames so the flashing goes on while the game is paused, as the siren
    // does.
    bool firstHalf = (game().time().frameCount / kFlashFrames) % 2 == 0;
    // Frames 0 to 7 light red and 8 to 15 blue; without the siren both go dark.
    if (redLamp) redLamp->setActive(siren && firstHalf);
    if (blueLamp) blueLamp->setActive(siren && !firstHalf);
    float x = object().position().x;
    // Guards the division below: 0.32 m forward on a 0.32 m radius turns a wheel about -57.3
    // degrees.
    if (wheelRadius > 0) {
        // Rolling forward (towards +x) turns a wheel clockwise.
        float turn = -(x - lastX_) / wheelRadius * engine::kRadToDeg;
        for (engine::GameObject* w : {frontWheel, rearWheel})
            if (w) w->setLocalAngle(w->localAngle() + turn);
    }
    lastX_ = x;
}

void registerPoliceLightsType(engine::TypeRegistry& types) {
    types.add<PoliceLights>("policelook")
        .field("red", &PoliceLights::redLamp)
        .field("blue", &PoliceLights::blueLamp)
        .field("fronttire", &PoliceLights::frontWheel)
        .field("reartire", &PoliceLights::rearWheel)
        .field("wheelradius", &PoliceLights::wheelRadius);
}
