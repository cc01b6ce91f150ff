#pragma once
// The one player of music and sound effects: seventeen clips on five sources,
// one play operation per clip. The first copy survives every scene load; any
// later copy removes itself.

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
    static AudioManager* Instance() { return instance; }

    engine::sound::Mixer* mixer = nullptr;  // exposes "musicvol" and "sfxvol" (dB)
    Clip click = nullptr, hit = nullptr, birds = nullptr, cars = nullptr, gotpower = nullptr,
         gotstars = nullptr, harley = nullptr, police = nullptr, powerstart = nullptr,
         powerup = nullptr, scooter = nullptr, timeending = nullptr, chasedmusic = nullptr,
         donutsmusic = nullptr, energymusic = nullptr, gameplaymusic = nullptr,
         intromusic = nullptr;
    engine::AudioSource* music = nullptr;     // menu and race music
    engine::AudioSource* music2 = nullptr;    // chase music
    engine::AudioSource* sfx = nullptr;       // engine sound, clicks, upgrade sound
    engine::AudioSource* sfx2 = nullptr;      // siren, birds
    engine::AudioSource* powersfx = nullptr;  // power effects

    ~AudioManager() override;
    void awake() override;

    void playintro();
    void clicksound();
    void hitsound();
    void birdssound();
    void carssound();
    void gotpowersound();
    void gotstarssound();
    void harleysound();
    void policesound();
    void powerstartsound();
    void powerupsound();
    void scootersound();
    void timeendingsound();
    void chasedmusicsound();
    void donutsmusicsound();
    void energymusicsound();
    void gameplaymusicsound();

  private:
    static void playOn(engine::AudioSource* source, Clip clip);
};

void registerAudioManagerType(engine::TypeRegistry& types);
