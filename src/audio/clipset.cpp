#include "audio/clipset.h"

#include <memory>

#include "engine/core/game.h"
#include "engine/sound/sound.h"

#ifdef SCOOTER_HAS_CLIPS
#include "audio/clips/game_clips.h"
#endif

void addGameClips(engine::Game& game) {
#ifdef SCOOTER_HAS_CLIPS
    // Only a sound system that is heard needs the full rate. A silent one
    // (headless, or no audio device found) only plays clips for their length,
    // which 2 kHz times to half a millisecond at a twentieth of the work.
    int rate = game.sound().audible() ? 48000 : 2000;
    for (auto& clip : audio::synthesizeGameClips(rate)) game.addClip(std::make_unique<engine::sound::Clip>(std::move(clip)));
#else
    for (const char* name : {"click", "hit", "birds", "cars", "gotpower", "gotstars", "harley", "police", "powerstart",
                             "powerup", "scooter", "timeending", "chasedmusic", "donutsmusic", "energymusic",
                             "gameplaymusic", "intromusic"}) {
        auto clip = std::make_unique<engine::sound::Clip>();
        clip->name = name;
        clip->sampleRate = 1000;
        clip->samples.assign(2000, 0.f);
        game.addClip(std::move(clip));
    }
#endif
}
