#pragma once
// A small step sequencer: songs written as text patterns, one line per bar,
// rendered into a seamless loop.

#include <string>
#include <vector>

#include "audio/clips/synth.h"
#include "engine/sound/sound.h"

namespace audio::synth {

// One instrument's part. Each bar is a line of space-separated steps that
// divide the bar evenly (4 steps: quarter notes, 8: eighths, 16: sixteenths):
// a note ("C4", "F#5", "Bb2"), "x" (a drum hit), "-" (hold the note before,
// also across bar lines) or "." (rest). The bars repeat in turn to fill the song.
struct Part {
    Voice voice;                    // the instrument
    float gain = 0.3f;              // level, linear
    float pan = 0.0f;               // -1 left .. 1 right
    bool echo = false;              // sent through the song's ping-pong echo
    std::vector<std::string> bars;  // the pattern, one text line per bar
};

// A looped piece of music.
struct Song {
    std::string name;         // clip name
    double bpm = 120.0;       // tempo, quarter notes per minute (four to a bar)
    int bars = 16;            // length of one pass, in bars
    std::vector<Part> parts;  // the voices playing together
    double echoBeats = 0.75;  // echo delay, in beats
    float echoGain = 0.3f;    // level of the first echo, linear
};

// Renders one pass as a clip whose end flows into its start (notes ringing
// over the end are heard at the start), scaled to the given peak level.
// Throws std::invalid_argument on a step that is not a note, "x", "-" or ".".
engine::sound::Clip renderSong(const Song& song, int sampleRate, float peak);

}  // namespace audio::synth
