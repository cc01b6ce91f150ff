/*
 * Plays music and sound effects and sets the levels of the mixer's two volume groups. Each play
 * method passes one clip and one source to playOn, so clips that share a source replace one
 * another there. A static pointer, claimed in awake and given up in the destructor, marks the one
 * live copy. The volume functions are static and take the mixer as an argument, so they work
 * before any copy exists.
 */
#include "audio/audio_manager.h"

#include "engine/core/audio_source.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "engine/sound/sound.h"
#include "save/savefile.h"

// Null before the first awake and again once the owning copy is destroyed.
AudioManager* AudioManager::instance = nullptr;

void AudioManager::setVolumes(engine::sound::Mixer& mixer, float musicDb, float soundDb) {
    // The comparison is strict: -50 becomes kSilentDb, while -49 exactly and everything above it
    // pass through unchanged.
    auto level = [](float dB) { return dB < kOffBelowDb ? engine::sound::Mixer::kSilentDb : dB; };
    mixer.setFloat("musicvol", level(musicDb));
    mixer.setFloat("sfxvol", level(soundDb));
}

bool AudioManager::applySavedVolumes(engine::sound::Mixer& mixer,
                                     const std::filesystem::path& dataFolder) {
    const std::filesystem::path path = save::savepath(dataFolder);
    if (!save::saveexists(path)) return false;
    const save::ReadResult read = save::readsavefile(path);
    // A file can exist and still yield no record; returning here, as for a missing file, leaves
    // the mixer's levels untouched.
    if (!read.record) return false;
    setVolumes(mixer, read.record->music, read.record->sound);
    return true;
}

AudioManager::~AudioManager() {
    // A duplicate is destroyed while the first copy lives on, so only the owner may clear the
    // pointer.
    if (instance == this) instance = nullptr;
}

void AudioManager::awake() {
    // The second test lets the owner through if awake runs on it again. A duplicate takes its
    // whole object with it and returns before it can claim the pointer or be kept across loads.
    if (instance && instance != this) {
        game().scene().destroy(&object());
        return;
    }
    instance = this;
    object().keepOnLoad();
}

void AudioManager::playOn(engine::AudioSource* source, Clip clip) {
    // An unassigned source makes the request a silent no-op; the clip is not checked.
    if (!source) return;
    // The clip must be set before play, or the source would start with its previous one.
    source->setClip(clip);
    source->play();
}

void AudioManager::playMenuMusic() {
    playOn(musicSource, menuMusic);
}
void AudioManager::playClick() {
    playOn(effectsSource, click);
}
void AudioManager::playHit() {
    playOn(alertSource, hit);
}
void AudioManager::playBirds() {
    playOn(alertSource, birds);
}
void AudioManager::playTraffic() {
    playOn(alertSource, cars);
}
void AudioManager::playGotPower() {
    playOn(powerSource, gotPower);
}
void AudioManager::playGotStars() {
    playOn(effectsSource, gotStars);
}
void AudioManager::playHarley() {
    playOn(effectsSource, harley);
}
void AudioManager::playSiren() {
    playOn(alertSource, police);
}
void AudioManager::playPowerStart() {
    playOn(powerSource, powerStart);
}
void AudioManager::playUpgrade() {
    playOn(effectsSource, powerUp);
}
void AudioManager::playEngine() {
    playOn(effectsSource, engineSound);
}
void AudioManager::playTimeEnding() {
    playOn(alertSource, timeEnding);
}
// Has a source to itself, so musicSource keeps its clip during a chase.
void AudioManager::playChaseMusic() {
    playOn(chaseSource, chaseMusic);
}
void AudioManager::playDonutsMusic() {
    playOn(alertSource, donutsMusic);
}
// Takes over the source of the race music, which needs a new playRaceMusic call to return.
void AudioManager::playEnergyMusic() {
    playOn(musicSource, energyMusic);
}
void AudioManager::playRaceMusic() {
    playOn(musicSource, raceMusic);
}

// Binds the members to their names in the loaded data, which often differ: "scooter" fills
// engineSound and "policesound" runs playSiren. The "mixer" entry ignores its JSON value and takes
// the running game's mixer.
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
        .field("gotpower", &AudioManager::gotPower)
        .field("gotstars", &AudioManager::gotStars)
        .field("harley", &AudioManager::harley)
        .field("police", &AudioManager::police)
        .field("powerstart", &AudioManager::powerStart)
        .field("powerup", &AudioManager::powerUp)
        .field("scooter", &AudioManager::engineSound)
        .field("timeending", &AudioManager::timeEnding)
        .field("chasedmusic", &AudioManager::chaseMusic)
        .field("donutsmusic", &AudioManager::donutsMusic)
        .field("energymusic", &AudioManager::energyMusic)
        .field("gameplaymusic", &AudioManager::raceMusic)
        .field("intromusic", &AudioManager::menuMusic)
        .field("music", &AudioManager::musicSource)
        .field("music2", &AudioManager::chaseSource)
        .field("sfx", &AudioManager::effectsSource)
        .field("sfx2", &AudioManager::alertSource)
        .field("powersfx", &AudioManager::powerSource)
        .op("playintro", &AudioManager::playMenuMusic)
        .op("clicksound", &AudioManager::playClick)
        .op("hitsound", &AudioManager::playHit)
        .op("birdssound", &AudioManager::playBirds)
        .op("carssound", &AudioManager::playTraffic)
        .op("gotpowersound", &AudioManager::playGotPower)
        .op("gotstarssound", &AudioManager::playGotStars)
        .op("harleysound", &AudioManager::playHarley)
        .op("policesound", &AudioManager::playSiren)
        .op("powerstartsound", &AudioManager::playPowerStart)
        .op("powerupsound", &AudioManager::playUpgrade)
        .op("scootersound", &AudioManager::playEngine)
        .op("timeendingsound", &AudioManager::playTimeEnding)
        .op("chasedmusicsound", &AudioManager::playChaseMusic)
        .op("donutsmusicsound", &AudioManager::playDonutsMusic)
        .op("energymusicsound", &AudioManager::playEnergyMusic)
        .op("gameplaymusicsound", &AudioManager::playRaceMusic);
}
