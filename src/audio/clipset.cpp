#include "audio/clipset.h"

#include <memory>

#include "engine/core/game.h"
#include "engine/sound/sound.h"

#ifdef SCOOTER_HAS_CLIPS
#include "audio/clips/game_clips.h"
#endif

void addGameClips(engine::Game& game) {
#ifdef SCOOTER_HAS_CLIPS
    int rate = game.options().headless ? 8000 : 48000;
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
