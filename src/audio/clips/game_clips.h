#pragma once
// The game's twenty clips, made in code at start-up: no audio files ship.

#include <array>
#include <atomic>
#include <future>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/sound/sound.h"

namespace audio {

// Every clip name, in the order the audio manager declares its clips.
inline constexpr std::array<std::string_view, 20> kGameClipNames = {
    "click",         "hit",        "birds",       "cars",        "gotpower",
    "gotstars",      "harley",     "police",      "powerstart",  "powerup",
    "scooter",       "timeending", "chasedmusic", "donutsmusic", "energymusic",
    "gameplaymusic", "intromusic", "thud",        "scrape",      "crash"};

// One clip by name at the given rate (frames per second); an empty clip with
// that name if the name is not one of kGameClipNames.
engine::sound::Clip synthesizeGameClip(std::string_view name, int sampleRate);

// All twenty clips, in kGameClipNames order. The work is spread over a few
// threads; the result is the same on every run and machine.
// With kept, each clip is made as the game keeps it for a whole run: effects
// as 16 bits packed without loss (engine/sound/packed.h), music as a stream
// that renders it as it plays (only the score is held). Either reads back
// exactly the 16-bit samples compact() makes of the float clip.
std::vector<engine::sound::Clip> synthesizeGameClips(int sampleRate, bool kept = false);

// The same on a worker thread, so start-up can go on (e.g. behind the splash
// screen) and collect the clips with get() before the first sound plays.
// Once `stop` is set, the clips not yet begun are left empty, so a game that
// ends early waits at most for the clip under way.
std::future<std::vector<engine::sound::Clip>> synthesizeGameClipsAsync(
    int sampleRate, bool kept = false, std::shared_ptr<const std::atomic<bool>> stop = nullptr);

// All twenty, in kGameClipNames order, only timed: each has the length it
// has when synthesized at that rate and no samples (for a sound system that is
// not heard). Nothing is synthesized.
std::vector<engine::sound::Clip> timedGameClips(int sampleRate);

}  // namespace audio
