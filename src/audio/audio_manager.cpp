#include "audio/audio_manager.h"

#include "engine/core/audio_source.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "engine/sound/sound.h"

AudioManager* AudioManager::instance = nullptr;

AudioManager::~AudioManager() {
    if (instance == this) instance = nullptr;
}

void AudioManager::awake() {
    if (instance && instance != this) {
        game().scene().destroy(&object());
        return;
    }
    instance = this;
    object().keepOnLoad();
}

void AudioManager::playOn(engine::AudioSource* source, Clip clip) {
    if (!source) return;
    source->setClip(clip);
    source->play();
}

void AudioManager::playintro() {
    playOn(music, intromusic);
}
void AudioManager::clicksound() {
    playOn(sfx, click);
}
void AudioManager::hitsound() {
    playOn(sfx2, hit);
}
void AudioManager::birdssound() {
    playOn(sfx2, birds);
}
void AudioManager::carssound() {
    playOn(sfx2, cars);
}
void AudioManager::gotpowersound() {
    playOn(powersfx, gotpower);
}
void AudioManager::gotstarssound() {
    playOn(sfx, gotstars);
}
void AudioManager::harleysound() {
    playOn(sfx, harley);
}
void AudioManager::policesound() {
    playOn(sfx2, police);
}
void AudioManager::powerstartsound() {
    playOn(powersfx, powerstart);
}
void AudioManager::powerupsound() {
    playOn(sfx, powerup);
}
void AudioManager::scootersound() {
    playOn(sfx, scooter);
}
void AudioManager::timeendingsound() {
    playOn(sfx2, timeending);
}
void AudioManager::chasedmusicsound() {
    playOn(music2, chasedmusic);
}
void AudioManager::donutsmusicsound() {
    playOn(sfx2, donutsmusic);
}
void AudioManager::energymusicsound() {
    playOn(music, energymusic);
}
void AudioManager::gameplaymusicsound() {
    playOn(music, gameplaymusic);
}

void registerAudioManagerType(engine::TypeRegistry& types) {
    using engine::LoadContext;
    using nlohmann::json;
    types.add<AudioManager>("audioman")
        .field("mixer", [](AudioManager& a, const json&,
                           LoadContext& ctx) { a.mixer = &ctx.game->sound().mixer(); })
        .field("click", &AudioManager::click)
        .field("hit", &AudioManager::hit)
        .field("birds", &AudioManager::birds)
        .field("cars", &AudioManager::cars)
        .field("gotpower", &AudioManager::gotpower)
        .field("gotstars", &AudioManager::gotstars)
        .field("harley", &AudioManager::harley)
        .field("police", &AudioManager::police)
        .field("powerstart", &AudioManager::powerstart)
        .field("powerup", &AudioManager::powerup)
        .field("scooter", &AudioManager::scooter)
        .field("timeending", &AudioManager::timeending)
        .field("chasedmusic", &AudioManager::chasedmusic)
        .field("donutsmusic", &AudioManager::donutsmusic)
        .field("energymusic", &AudioManager::energymusic)
        .field("gameplaymusic", &AudioManager::gameplaymusic)
        .field("intromusic", &AudioManager::intromusic)
        .field("music", &AudioManager::music)
        .field("music2", &AudioManager::music2)
        .field("sfx", &AudioManager::sfx)
        .field("sfx2", &AudioManager::sfx2)
        .field("powersfx", &AudioManager::powersfx)
        .op("playintro", &AudioManager::playintro)
        .op("clicksound", &AudioManager::clicksound)
        .op("hitsound", &AudioManager::hitsound)
        .op("birdssound", &AudioManager::birdssound)
        .op("carssound", &AudioManager::carssound)
        .op("gotpowersound", &AudioManager::gotpowersound)
        .op("gotstarssound", &AudioManager::gotstarssound)
        .op("harleysound", &AudioManager::harleysound)
        .op("policesound", &AudioManager::policesound)
        .op("powerstartsound", &AudioManager::powerstartsound)
        .op("powerupsound", &AudioManager::powerupsound)
        .op("scootersound", &AudioManager::scootersound)
        .op("timeendingsound", &AudioManager::timeendingsound)
        .op("chasedmusicsound", &AudioManager::chasedmusicsound)
        .op("donutsmusicsound", &AudioManager::donutsmusicsound)
        .op("energymusicsound", &AudioManager::energymusicsound)
        .op("gameplaymusicsound", &AudioManager::gameplaymusicsound);
}
