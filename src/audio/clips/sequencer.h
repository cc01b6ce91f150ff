#pragma once
// A small step sequencer: songs written as text patterns, one line per bar,
// rendered into a seamless loop.

#include <deque>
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

// A song ready to be rendered a window at a time: its notes are made once, the
// parts that repeat within the song are kept as one period, and any stretch
// of the pass can then be mixed on demand. A window holds exactly the values
// the whole pass would hold there.
class SongRenderer {
  public:
    // Throws std::invalid_argument on a step that is not a note, "x", "-" or ".".
    SongRenderer(const Song& song, int sampleRate);

    // Length of one pass, in frames.
    std::int64_t frames() const { return frames_; }
    // Frames [from, from + count) of the pass (0 <= from, from + count <= frames()),
    // unscaled, as interleaved stereo into out (2 * count values).
    void render(std::int64_t from, std::int64_t count, float* out) const;
    // Largest absolute value of the whole pass.
    float loudest() const;

  private:
    // One note laid into the pass: the mono signal from frame `at` (wrapping
    // past the end) at the given side gains.
    struct Placement {
        const std::vector<float>* mono;
        std::int64_t at;
        float left;
        float right;
    };

    std::int64_t frames_;
    std::deque<std::vector<float>> notes_;  // every distinct note, stable addresses
    std::vector<Placement> placements_;     // in the order they add up
    std::vector<StereoBuffer> periods_;     // repeating parts, one period each, added last
};

// Renders one pass as a clip whose end flows into its start (notes ringing
// over the end are heard at the start), scaled to the given peak level.
// Throws std::invalid_argument on a step that is not a note, "x", "-" or ".".
engine::sound::Clip renderSong(const Song& song, int sampleRate, float peak);

// The same pass as 16-bit samples (what compact() makes of renderSong's clip),
// mixed a window at a time, so the whole pass never exists as floats.
engine::sound::Clip renderSong16(const Song& song, int sampleRate, float peak);

}  // namespace audio::synth
