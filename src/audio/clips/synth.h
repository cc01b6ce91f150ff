#pragma once
// The few building blocks every game sound is made of: a stereo buffer that
// can wrap around for seamless loops, band-limited oscillators, an envelope,
// one-pole filters and seeded noise. Plain C++: it makes sample buffers only.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/sound/sound.h"

namespace audio::synth {

// Seeded white noise, the same sequence for the same seed on every machine.
class Noise {
  public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
    // Next value, uniform in [-1, 1).
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_ >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
    // Uniform in [lo, hi).
    float range(float lo, float hi) { return lo + (hi - lo) * 0.5f * (next() + 1.0f); }

  private:
    std::uint32_t state_;
};

// floor() without a library call (|x| < 2^31).
inline float fastFloor(float x) {
    const float t = static_cast<float>(static_cast<int>(x));
    return t > x ? t - 1.0f : t;
}

// sin(2 pi * turns), accurate to about 0.1 %: cheap enough to run per sample.
inline float sineTurns(float turns) {
    float x = turns - fastFloor(turns + 0.5f);  // [-0.5, 0.5)
    float y = 8.0f * x - 16.0f * x * std::fabs(x);
    return 0.225f * (y * std::fabs(y) - y) + y;
}

// Frequency in Hz of a note name such as "A4" (440 Hz), "F#3" or "Bb2"; 0 if
// the text is not a note.
float noteHz(const std::string& name);

enum class Wave {
    Sine,      // pure tone
    Triangle,  // soft, hollow: bass lines
    Pulse,     // the chiptune lead; `duty` sets its colour
    Saw,       // bright and brassy
    Kick,      // drum: falling sine thump (pitch ignored)
    Snare,     // drum: noise with a short tone (pitch ignored)
    Hat,       // drum: short high noise tick (pitch ignored)
};

// How one instrument sounds: waveform, envelope and tone. Times in seconds.
struct Voice {
    Wave wave = Wave::Pulse;    // oscillator
    float duty = 0.5f;          // pulse width, 0..1 (0.5 is a square)
    float attack = 0.005f;      // rise to full level, s
    float decay = 0.2f;         // fall towards `sustain`, time constant in s
    float sustain = 0.6f;       // held level while the note is down, 0..1
    float release = 0.1f;       // fade after the note ends, time constant in s
    float vibratoHz = 0.0f;     // pitch wobble rate, Hz
    float vibratoSemis = 0.0f;  // pitch wobble depth, semitones
    float cutoffHz = 0.0f;      // one-pole low-pass corner, Hz (0: open)
};

// One note of `voice` at `hz`, held for `gateSeconds`, then released; the
// result (held part plus its release tail) replaces `out`. `seed` varies the
// noise of the drums.
void renderNote(const Voice& voice, float hz, double gateSeconds, int sampleRate,
                std::vector<float>& out, std::uint32_t seed = 1);

// Length in frames of what renderNote makes, without making it.
std::int64_t noteFrames(const Voice& voice, double gateSeconds, int sampleRate);

// Left and right gains that place a mono signal at `pan` (-1 left .. 1 right)
// with constant power, scaled by `gain`.
struct PanGains {
    float left;
    float right;
};
PanGains panGains(float gain, float pan);

// A stereo buffer under construction. A looping buffer wraps writes past its
// end to its start, so whatever rings over the end is heard at the start of
// the next pass and the seam cannot click; a one-shot buffer drops them.
class StereoBuffer {
  public:
    // `frames` long (at least one frame) at `sampleRate` frames per second.
    StereoBuffer(int sampleRate, std::int64_t frames, bool loops);

    // Frames per second.
    int sampleRate() const { return rate_; }
    // Length in frames.
    std::int64_t frames() const { return frames_; }
    // True if writes past the end wrap to the start.
    bool loops() const { return loops_; }

    // Adds a mono signal from frame `start`, placed by `pan` (-1 left .. 1 right)
    // with constant power, scaled by `gain`.
    void addMono(std::int64_t start, const std::vector<float>& mono, float gain, float pan);
    // Adds `other` (a looping buffer whose length divides this one's) over and
    // over, from the start to the end.
    void addTiled(const StereoBuffer& other);
    // Left and right samples, interleaved.
    std::vector<float>& samples() { return samples_; }
    const std::vector<float>& samples() const { return samples_; }

    // The finished clip, scaled so its loudest sample is `peak` (a silent
    // buffer stays silent).
    engine::sound::Clip toClip(const std::string& name, float peak) &&;

  private:
    int rate_;
    std::int64_t frames_;
    bool loops_;
    std::vector<float> samples_;
};

// Frames in `seconds` at `sampleRate`, rounded to the nearest frame.
inline std::int64_t framesIn(double seconds, int sampleRate) {
    return static_cast<std::int64_t>(std::llround(seconds * sampleRate));
}

}  // namespace audio::synth
