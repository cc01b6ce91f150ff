#include "actors/police_lights.h"

#include "audio/audio_manager.h"
#include "common/names.h"
#include "engine/core/audio_source.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "engine/math.h"

void PoliceLights::start() {
    if (auto* dj = game().scene().find(names::kAudiomanObject)) audio_ = dj->get<AudioManager>();
    lastX_ = object().position().x;
}

void PoliceLights::update() {
    bool siren = audio_ && audio_->sfx2 && audio_->police &&
                 audio_->sfx2->clip() == audio_->police && audio_->sfx2->isPlaying();
    // Counted in rendered frames so the flashing goes on while the game is paused, as the siren
    // does.
    bool firstHalf = (game().time().frameCount / kFlashFrames) % 2 == 0;
    if (red) red->setActive(siren && firstHalf);
    if (blue) blue->setActive(siren && !firstHalf);
    float x = object().position().x;
    if (wheelradius > 0) {
        // Rolling forward (towards +x) turns a wheel clockwise.
        float turn = -(x - lastX_) / wheelradius * engine::kRadToDeg;
        for (engine::GameObject* w : {fronttire, reartire})
            if (w) w->setLocalAngle(w->localAngle() + turn);
    }
    lastX_ = x;
}

void registerPoliceLightsType(engine::TypeRegistry& types) {
    types.add<PoliceLights>("policelook")
        .field("red", &PoliceLights::red)
        .field("blue", &PoliceLights::blue)
        .field("fronttire", &PoliceLights::fronttire)
        .field("reartire", &PoliceLights::reartire)
        .field("wheelradius", &PoliceLights::wheelradius);
}
