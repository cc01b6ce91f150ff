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

// A song ready to be rendered a window at a time, as it plays: it keeps only
// the score (which note sounds where, and how each distinct note is made)
// and makes each note when a window first needs it, letting it go once a
// window no longer does. Any stretch of the pass can be rendered on demand
// and holds exactly the values the whole pass would hold there. Not safe to
// render from two threads at once (the notes in use are shared).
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
    // Notes held right now, in samples (what rendering keeps between windows).
    std::size_t heldSamples() const;

  private:
    // How one distinct note of a part is made.
    struct Note {
        Voice voice;
        float hz;
        double gateSeconds;
        std::uint32_t seed;
        std::int64_t frames;  // what renderNote makes of it
    };
    // One note laid into a loop of some length (the pass, or a repeating
    // part's period): from frame `at`, wrapping past the end, at the given side gains.
    struct Placement {
        std::size_t note;
        std::int64_t at;
        float left;
        float right;
    };
    // A part that repeats within the song, one period long, tiled over the pass.
    struct Period {
        std::int64_t frames;
        std::vector<Placement> placements;
    };

    // Adds every placement overlapping loop positions [lo, hi) of a loop
    // `space` frames long into out (position lo at out[0]), in list order.
    void add(const std::vector<Placement>& list, std::int64_t space, std::int64_t lo,
             std::int64_t hi, float* out) const;
    const std::vector<float>& samplesOf(std::size_t note) const;

    int rate_;
    std::int64_t frames_;
    std::vector<Note> notes_;
    std::vector<Placement> placements_;  // in the order they add up
    std::vector<Period> periods_;        // each summed on its own, then added, in this order
    // Notes made for the windows being rendered: kept while consecutive
    // windows use them.
    mutable std::vector<std::vector<float>> made_;  // by note; empty while not made
    mutable std::vector<bool> used_;                // by note, during the current render
    mutable std::vector<float> periodMix_;          // one period's share of a window
};

// Renders one pass as a clip whose end flows into its start (notes ringing
// over the end are heard at the start), scaled to the given peak level.
// Throws std::invalid_argument on a step that is not a note, "x", "-" or ".".
engine::sound::Clip renderSong(const Song& song, int sampleRate, float peak);

// The same pass as 16-bit samples (what compact() makes of renderSong's
// clip), rendered as it plays: the clip's stream renders each block when a
// source reaches it, so no part of the pass is kept. Making it renders the
// pass once, to find its loudest sample.
engine::sound::Clip streamSong(const Song& song, int sampleRate, float peak);

// Length of one pass in frames, without rendering anything.
std::int64_t songFrames(const Song& song, int sampleRate);

}  // namespace audio::synth
