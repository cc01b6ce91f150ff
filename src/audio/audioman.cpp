/*
 * Plays one clip per operation through a small set of shared audio sources. Every operation goes
 * through playOn, which swaps the source's clip and starts it, so the last request on a source
 * decides what it holds. The copy that wakes first owns the static pointer until its destructor
 * runs, and registration makes fields and operations available by name.
 */
#include "audio/audioman.h"

#include "engine/core/audio_source.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "engine/sound/sound.h"

audioman* audioman::instance = nullptr;

audioman::~audioman() {
    // The test matters when a duplicate dies: the pointer then still refers to the surviving copy
    // and must stay.
    if (instance == this) instance = nullptr;
}

void audioman::awake() {
    // With a copy already registered, this one's whole object is destroyed and the early return
    // skips the two steps below.
    if (instance && instance != this) {
        game().scene().destroy(&object());
        return;
    }
    instance = this;
    // Reached only by the owner, so just one object is carried over to later scenes.
    object().keepOnLoad();
}

void audioman::playOn(engine::AudioSource* source, Clip clip) {
    // A source left unset is skipped, so callers need no check of their own.
    if (!source) return;
    // Replaces whatever clip the source held: policesound followed by hitsound leaves sfx2 with
    // the hit clip.
    source->setClip(clip);
    source->play();
}

void audioman::playintro() {
    playOn(music, intromusic);
}
void audioman::clicksound() {
    playOn(sfx, click);
}
void audioman::hitsound() {
    playOn(sfx2, hit);
}
void audioman::birdssound() {
    playOn(sfx2, birds);
}
void audioman::carssound() {
    playOn(sfx2, cars);
}
void audioman::gotpowersound() {
    playOn(powersfx, gotpower);
}
void audioman::gotstarssound() {
    playOn(sfx, gotstars);
}
void audioman::harleysound() {
    playOn(sfx, harley);
}
void audioman::policesound() {
    playOn(sfx2, police);
}
void audioman::powerstartsound() {
    playOn(powersfx, powerstart);
}
void audioman::powerupsound() {
    playOn(sfx, powerup);
}
void audioman::scootersound() {
    playOn(sfx, scooter);
}
void audioman::timeendingsound() {
    playOn(sfx2, timeending);
}
void audioman::chasedmusicsound() {
    playOn(music2, chasedmusic);
}
// Runs on sfx2 rather than music, so the clip on music stays in place, but a later hit or siren
// replaces this one.
void audioman::donutsmusicsound() {
    playOn(sfx2, donutsmusic);
}
void audioman::energymusicsound() {
    playOn(music, energymusic);
}
void audioman::gameplaymusicsound() {
    playOn(music, gameplaymusic);
}

// The strings are the lookup names and here match the members exactly. Only "mixer" needs a
// function: it disregards the stored value and points at the mixer of the game doing the loading.
void registerAudiomanType(engine::TypeRegistry& types) {
    using engine::LoadContext;
    using nlohmann::json;
    types.add<audioman>("audioman")
        .field("mixer", [](audioman& a, const json&,
                           LoadContext& ctx) { a.mixer = &ctx.game->sound().mixer(); })
        .field("click", &audioman::click)
        .field("hit", &audioman::hit)
        .field("birds", &audioman::birds)
        .field("cars", &audioman::cars)
        .field("gotpower", &audioman::gotpower)
        .field("gotstars", &audioman::gotstars)
        .field("harley", &audioman::harley)
        .field("police", &audioman::police)
        .field("powerstart", &audioman::powerstart)
        .field("powerup", &audioman::powerup)
        .field("scooter", &audioman::scooter)
        .field("timeending", &audioman::timeending)
        .field("chasedmusic", &audioman::chasedmusic)
        .field("donutsmusic", &audioman::donutsmusic)
        .field("energymusic", &audioman::energymusic)
        .field("gameplaymusic", &audioman::gameplaymusic)
        .field("intromusic", &audioman::intromusic)
        .field("music", &audioman::music)
        .field("music2", &audioman::music2)
        .field("sfx", &audioman::sfx)
        .field("sfx2", &audioman::sfx2)
        .field("powersfx", &audioman::powersfx)
        .op("playintro", &audioman::playintro)
        .op("clicksound", &audioman::clicksound)
        .op("hitsound", &audioman::hitsound)
        .op("birdssound", &audioman::birdssound)
        .op("carssound", &audioman::carssound)
        .op("gotpowersound", &audioman::gotpowersound)
        .op("gotstarssound", &audioman::gotstarssound)
        .op("harleysound", &audioman::harleysound)
        .op("policesound", &audioman::policesound)
        .op("powerstartsound", &audioman::powerstartsound)
        .op("powerupsound", &audioman::powerupsound)
        .op("scootersound", &audioman::scootersound)
        .op("timeendingsound", &audioman::timeendingsound)
        .op("chasedmusicsound", &audioman::chasedmusicsound)
        .op("donutsmusicsound", &audioman::donutsmusicsound)
        .op("energymusicsound", &audioman::energymusicsound)
        .op("gameplaymusicsound", &audioman::gameplaymusicsound);
}
