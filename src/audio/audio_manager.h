#pragma once
// The one player of music and sound effects: twenty of the twenty clips on five sources (the ride's
// own three, the thud, scrape and crash, play on the scooter's sources), one play operation per
// clip. The first copy survives every scene load; any later copy removes itself.

#include <filesystem>

#include "engine/core/component.h"

namespace engine {
class AudioSource;
class TypeRegistry;
namespace sound {
struct Clip;
class Mixer;
}  // namespace sound
}  // namespace engine

class AudioManager : public engine::Component {
  public:
    using Clip = const engine::sound::Clip*;
    static AudioManager* instance;

    engine::sound::Mixer* mixer = nullptr;  // exposes "musicvol" and "sfxvol" (dB)
    Clip click = nullptr, hit = nullptr, birds = nullptr, cars = nullptr, gotPower = nullptr,
         gotStars = nullptr, harley = nullptr, police = nullptr, powerStart = nullptr,
         powerUp = nullptr, engineSound = nullptr, timeEnding = nullptr, chaseMusic = nullptr,
         donutsMusic = nullptr, energyMusic = nullptr, raceMusic = nullptr, menuMusic = nullptr;
    engine::AudioSource* musicSource = nullptr;    // menu and race music
    engine::AudioSource* chaseSource = nullptr;    // chase music
    engine::AudioSource* effectsSource = nullptr;  // engine sound, clicks, upgrade sound
    engine::AudioSource* alertSource =
        nullptr;  // siren, birds, traffic, hits, the time running out
    engine::AudioSource* powerSource = nullptr;  // power effects

    // A volume slider at or below this reads OFF, decibels (the sliders run from -50 to 0).
    static constexpr float kOffBelowDb = -49.f;
    // Sets the mixer's music and effects groups from the two settings, decibels;
    // a group whose slider reads OFF is silent, not merely quiet.
    static void setVolumes(engine::sound::Mixer& mixer, float musicDb, float soundDb);
    // Reads the saved volumes in the save file of dataFolder, if there is one
    // that can be read, and sets them as setVolumes does; false when there is none.
    static bool applySavedVolumes(engine::sound::Mixer& mixer,
                                  const std::filesystem::path& dataFolder);

    ~AudioManager() override;
    void awake() override;

    void playMenuMusic();
    void playClick();
    void playHit();
    void playBirds();
    void playTraffic();
    void playGotPower();
    void playGotStars();
    void playHarley();
    void playSiren();
    void playPowerStart();
    void playUpgrade();
    void playEngine();
    void playTimeEnding();
    void playChaseMusic();
    void playDonutsMusic();
    void playEnergyMusic();
    void playRaceMusic();

  private:
    static void playOn(engine::AudioSource* source, Clip clip);
};

void registerAudioManagerType(engine::TypeRegistry& types);
