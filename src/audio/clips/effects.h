#pragma once
// The game's twelve sound effects, synthesized. Those meant to loop (scooter,
// police, birds, cars, harley) end exactly where they begin.

#include <array>
#include <string_view>

#include "engine/sound/sound.h"

namespace audio::effects {

engine::sound::Clip click(int sampleRate);       // button tick, 40 ms
engine::sound::Clip hit(int sampleRate);         // a dull thud, 0.4 s
engine::sound::Clip birds(int sampleRate);       // birdsong, 4 s loop
engine::sound::Clip cars(int sampleRate);        // passing traffic, 6 s loop
engine::sound::Clip gotpower(int sampleRate);    // rising arpeggio, 0.6 s
engine::sound::Clip gotstars(int sampleRate);    // coin sparkle, 1 s
engine::sound::Clip harley(int sampleRate);      // V-twin rumble, loop of 16 firing cycles
engine::sound::Clip police(int sampleRate);      // two-tone siren, 2 s loop
engine::sound::Clip powerstart(int sampleRate);  // rising sweep, 1.2 s
engine::sound::Clip powerup(int sampleRate);     // two-note store chime, 0.9 s
engine::sound::Clip scooter(int sampleRate);     // engine hum, 1 s loop
engine::sound::Clip timeending(int sampleRate);  // warning beeps rising in pitch, 3 s
engine::sound::Clip thud(int sampleRate);        // a landing's thump, 0.35 s
engine::sound::Clip scrape(int sampleRate);      // the chassis dragging, 1 s loop
engine::sound::Clip crash(int sampleRate);       // a fall, 0.9 s

// One effect: its clip name, its length (all a clip that is only timed
// needs) and how it is made.
struct Effect {
    std::string_view name;
    double seconds;
    engine::sound::Clip (*make)(int sampleRate);
};

// The fifteen, in the order the audio manager declares them (the ride's own three last).
extern const std::array<Effect, 15> kEffects;

}  // namespace audio::effects
