/*
 * Derives the car's look from state that others own: the lamps follow the clip playing on the
 * audio manager's sfx2, and the wheels follow the change in the object's x since the previous
 * frame. start() must record that x before the first update().
 */
#include "actors/policelook.h"

#include "audio/audioman.h"
#include "common/names.h"
#include "engine/core/audio_source.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "engine/math.h"

void policelook::start() {
    if (auto* dj = game().scene().find(names::kAudiomanObject)) audio_ = dj->get<audioman>();
    lastX_ = object().position().x;
}

void policelook::update() {
    bool siren = audio_ && audio_->sfx2 && audio_->police &&
                 audio_->sfx2->clip() == audio_->police && audio_->sfx2->isPlaying();
    // Counted in rendered frames so the flashing goes on while the game is paused, as the siren
    // does.
    bool firstHalf = (game().time().frameCount / kFlashFrames) % 2 == 0;
    // Frames 0 to 7 light red, 8 to 15 blue, then red again; without the siren both go dark.
    if (red) red->setActive(siren && firstHalf);
    if (blue) blue->setActive(siren && !firstHalf);
    float x = object().position().x;
    // A radius of zero would divide by zero, so such wheels stay still. With radius 0.32, moving
    // 0.32 forward turns them by about -57.3 degrees.
    if (wheelradius > 0) {
        // Rolling forward (towards +x) turns a wheel clockwise.
        float turn = -(x - lastX_) / wheelradius * engine::kRadToDeg;
        for (engine::GameObject* w : {fronttire, reartire})
            if (w) w->setLocalAngle(w->localAngle() + turn);
    }
    lastX_ = x;
}

void registerPolicelookType(engine::TypeRegistry& types) {
    types.add<policelook>("policelook")
        .field("red", &policelook::red)
        .field("blue", &policelook::blue)
        .field("fronttire", &policelook::fronttire)
        .field("reartire", &policelook::reartire)
        .field("wheelradius", &policelook::wheelradius);
}
