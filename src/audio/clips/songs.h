#pragma once
// The game's five pieces of music, written as sequencer patterns.

#include <vector>

#include "audio/clips/sequencer.h"

namespace audio {

// intromusic, gameplaymusic, chasedmusic, donutsmusic and energymusic, each one
// seamless loop of at least 20 s, all played by the same small band of voices.
std::vector<synth::Song> gameSongs();

}  // namespace audio
