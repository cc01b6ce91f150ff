#pragma once
// The game's seventeen clips, made in code at start-up: no audio files ship.

#include <array>
#include <future>
#include <string_view>
#include <vector>

#include "engine/sound/sound.h"

namespace audio {

// Every clip name, in the order the audio manager declares its clips.
inline constexpr std::array<std::string_view, 17> kGameClipNames = {
    "click",       "hit",         "birds",       "cars",          "gotpower",  "gotstars",
    "harley",      "police",      "powerstart",  "powerup",       "scooter",   "timeending",
    "chasedmusic", "donutsmusic", "energymusic", "gameplaymusic", "intromusic"};

// One clip by name at the given rate (frames per second); an empty clip with
// that name if the name is not one of kGameClipNames.
engine::sound::Clip synthesizeGameClip(std::string_view name, int sampleRate);

// All seventeen clips, in kGameClipNames order. The work is spread over a few
// threads; the result is the same on every run and machine.
// With compact, each clip is stored as 16 bits as soon as it is made, so no
// more than a few float clips exist at once (the game keeps them all).
std::vector<engine::sound::Clip> synthesizeGameClips(int sampleRate, bool compact = false);

// The same on a worker thread, so start-up can go on (e.g. behind the splash
// screen) and collect the clips with get() before the first sound plays.
std::future<std::vector<engine::sound::Clip>> synthesizeGameClipsAsync(int sampleRate, bool compact = false);

}  // namespace audio
