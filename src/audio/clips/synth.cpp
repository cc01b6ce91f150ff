#include "audio/clips/synth.h"

#include <algorithm>
#include <utility>

namespace audio::synth {

namespace {

constexpr float kTwoPi = 6.28318530718f;

// Removes the step of a naive waveform's jump at phase 0 (PolyBLEP), which
// keeps high notes from sounding grainy. t: phase in turns, dt: turns per sample.
float blep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

template <Wave W>
float oscillator(float phase, float dt, float duty) {
    if constexpr (W == Wave::Sine) {
        return sineTurns(phase);
    } else if constexpr (W == Wave::Triangle) {
        return 4.0f * std::fabs(phase - 0.5f) - 1.0f;
    } else if constexpr (W == Wave::Saw) {
        return 2.0f * phase - 1.0f - blep(phase, dt);
    } else {
        const float v = phase < duty ? 1.0f : -1.0f;
        float shifted = phase + 1.0f - duty;
        if (shifted >= 1.0f) shifted -= 1.0f;
        // Centred so a narrow pulse carries no offset.
        return v + blep(phase, dt) - blep(shifted, dt) - (2.0f * duty - 1.0f);
    }
}

// Drums: short fixed sounds, ended with a smooth fade so nothing clicks.
bool isDrum(Wave wave) {
    return wave == Wave::Kick || wave == Wave::Snare || wave == Wave::Hat;
}

std::int64_t drumFrames(Wave wave, int rate) {
    return framesIn(wave == Wave::Kick ? 0.32 : wave == Wave::Snare ? 0.22 : 0.06, rate);
}

// The release fades as (1 - u)^2 over three time constants: it reaches
// exactly zero with zero slope, so a note's tail never clicks.
std::int64_t releaseFrames(const Voice& voice, int rate) {
    return std::max<std::int64_t>(1, framesIn(3.0 * voice.release, rate));
}

void renderDrum(Wave wave, int rate, std::vector<float>& out, std::uint32_t seed) {
    const auto n = drumFrames(wave, rate);
    out.assign(static_cast<std::size_t>(n), 0.0f);
    Noise noise(seed);
    // Exponential decays as per-sample factors; time constants in seconds.
    auto factor = [rate](float seconds) { return std::exp(-1.0f / (seconds * rate)); };
    const float fastStep = factor(wave == Wave::Kick    ? 0.03f
                                  : wave == Wave::Snare ? 0.035f
                                                        : 0.012f);
    const float slowStep = factor(wave == Wave::Kick ? 0.11f : 0.05f);
    float phase = 0.0f, low = 0.0f, fast = 1.0f, slow = 1.0f;
    const float hatCorner = 1.0f - std::exp(-kTwoPi * 6000.0f / rate);
    for (std::int64_t i = 0; i < n; ++i) {
        const float fade = 1.0f - static_cast<float>(i) / static_cast<float>(n);
        float v = 0.0f;
        if (wave == Wave::Kick) {
            // A thump that falls from about 155 Hz to 45 Hz in a few tens of ms.
            fast *= fastStep;
            slow *= slowStep;
            phase += (45.0f + 110.0f * fast) / rate;
            if (phase >= 1.0f) phase -= 1.0f;
            v = sineTurns(phase) * slow;
        } else if (wave == Wave::Snare) {
            fast *= fastStep;
            slow *= slowStep;
            phase += 190.0f / rate;
            if (phase >= 1.0f) phase -= 1.0f;
            v = 0.7f * noise.next() * slow + 0.5f * sineTurns(phase) * fast;
        } else {
            const float x = noise.next();
            fast *= fastStep;
            low += hatCorner * (x - low);
            v = (x - low) * fast;
        }
        out[static_cast<std::size_t>(i)] = v * fade * fade;
    }
}

}  // namespace

float noteHz(const std::string& name) {
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return 0.0f;
    int semis = kSemitone[name[0] - 'A'];
    std::size_t at = 1;
    if (name[at] == '#' || name[at] == 'b') {
        semis += name[at] == '#' ? 1 : -1;
        ++at;
    }
    if (at != name.size() - 1 || name[at] < '0' || name[at] > '9') return 0.0f;
    const int midi = 12 * (name[at] - '0' + 1) + semis;
    return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
}

namespace {

// The oscillator, envelope and filter of one note; the waveform is a template
// argument so the per-sample loop carries no switch.
template <Wave W>
void renderTone(const Voice& voice, float hz, std::int64_t gate, std::int64_t tail, int sampleRate,
                float* out) {
    const float rate = static_cast<float>(sampleRate);
    const auto attack = std::max<std::int64_t>(1, framesIn(voice.attack, sampleRate));
    const float decayStep = std::exp(-1.0f / (std::max(voice.decay, 1e-4f) * rate));
    const float corner =
        voice.cutoffHz > 0.0f ? 1.0f - std::exp(-kTwoPi * voice.cutoffHz / rate) : 1.0f;
    const float vibratoStep = voice.vibratoHz / rate;
    const float vibratoDepth = std::exp2(voice.vibratoSemis / 12.0f) - 1.0f;
    const std::int64_t vibratoStart = framesIn(0.15, sampleRate);  // let the note settle first
    const float baseStep = hz / rate;

    // The envelope first, segment by segment, into `out`...
    const std::int64_t rise = std::min(attack, gate);
    float level = 0.0f;
    for (std::int64_t i = 0; i < rise; ++i) out[i] = level = static_cast<float>(i + 1) / attack;
    float decayLeft = 1.0f;
    for (std::int64_t i = rise; i < gate; ++i) {
        decayLeft *= decayStep;
        out[i] = level = voice.sustain + (1.0f - voice.sustain) * decayLeft;
    }
    const float du = 1.0f / static_cast<float>(tail);
    float u = 0.0f;
    for (std::int64_t i = gate; i < gate + tail; ++i) {
        u += du;
        out[i] = level * (1.0f - u) * (1.0f - u);
    }
    // ...then the oscillator through the filter, scaled by it. The vibrato
    // moves slowly, so its pitch is worked out once per short run of samples.
    constexpr std::int64_t kRun = 16;
    float phase = 0.0f, vibratoPhase = 0.0f, y = 0.0f;
    for (std::int64_t from = 0; from < gate + tail; from += kRun) {
        float dt = baseStep;
        if (vibratoDepth > 0.0f && from > vibratoStart) {
            vibratoPhase += vibratoStep * kRun;
            if (vibratoPhase >= 1.0f) vibratoPhase -= 1.0f;
            dt *= 1.0f + vibratoDepth * sineTurns(vibratoPhase);
        }
        const std::int64_t to = std::min(from + kRun, gate + tail);
        for (std::int64_t i = from; i < to; ++i) {
            phase += dt;
            if (phase >= 1.0f) phase -= 1.0f;
            y += corner * (oscillator<W>(phase, dt, voice.duty) - y);
            out[i] *= y;
        }
    }
}

}  // namespace

std::int64_t noteFrames(const Voice& voice, double gateSeconds, int sampleRate) {
    if (isDrum(voice.wave)) return drumFrames(voice.wave, sampleRate);
    return framesIn(gateSeconds, sampleRate) + releaseFrames(voice, sampleRate);
}

void renderNote(const Voice& voice, float hz, double gateSeconds, int sampleRate,
                std::vector<float>& out, std::uint32_t seed) {
    if (isDrum(voice.wave)) {
        renderDrum(voice.wave, sampleRate, out, seed);
        return;
    }
    const auto gate = framesIn(gateSeconds, sampleRate);
    const auto tail = releaseFrames(voice, sampleRate);
    out.resize(static_cast<std::size_t>(gate + tail));
    switch (voice.wave) {
        case Wave::Sine:
            return renderTone<Wave::Sine>(voice, hz, gate, tail, sampleRate, out.data());
        case Wave::Triangle:
            return renderTone<Wave::Triangle>(voice, hz, gate, tail, sampleRate, out.data());
        case Wave::Saw:
            return renderTone<Wave::Saw>(voice, hz, gate, tail, sampleRate, out.data());
        default:
            return renderTone<Wave::Pulse>(voice, hz, gate, tail, sampleRate, out.data());
    }
}

StereoBuffer::StereoBuffer(int sampleRate, std::int64_t frames, bool loops)
    : rate_(sampleRate),
      frames_(std::max<std::int64_t>(1, frames)),
      loops_(loops),
      samples_(static_cast<std::size_t>(2 * frames_), 0.0f) {}

PanGains panGains(float gain, float pan) {
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * (kTwoPi / 8.0f);
    return {gain * std::cos(angle) * 1.41421356f, gain * std::sin(angle) * 1.41421356f};
}

void StereoBuffer::addMono(std::int64_t start, const std::vector<float>& mono, float gain,
                           float pan) {
    const auto [left, right] = panGains(gain, pan);
    const auto count = static_cast<std::int64_t>(mono.size());
    std::int64_t at = ((start % frames_) + frames_) % frames_;
    if (!loops_ && (start < 0 || start >= frames_)) return;
    // Copy in runs up to the buffer's end, then wrap (or stop for a one-shot).
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t run = std::min(count - done, frames_ - at);
        float* o = samples_.data() + 2 * at;
        const float* in = mono.data() + done;
        for (std::int64_t j = 0; j < run; ++j) {
            o[2 * j] += left * in[j];
            o[2 * j + 1] += right * in[j];
        }
        done += run;
        at = 0;
        if (!loops_) break;
    }
}

void StereoBuffer::addTiled(const StereoBuffer& other) {
    const std::size_t tile = other.samples_.size();
    for (std::size_t at = 0; at < samples_.size(); at += tile) {
        const std::size_t n = std::min(tile, samples_.size() - at);
        float* o = samples_.data() + at;
        const float* in = other.samples_.data();
        for (std::size_t i = 0; i < n; ++i) o[i] += in[i];
    }
}

engine::sound::Clip StereoBuffer::toClip(const std::string& name, float peak) && {
    engine::sound::Clip clip{name, rate_, 2, std::move(samples_)};
    float loudest = 0.0f;
    for (float v : clip.samples) loudest = std::max(loudest, std::fabs(v));
    if (loudest > 0.0f) {
        const float scale = peak / loudest;
        for (float& v : clip.samples) v *= scale;
    }
    return clip;
}

}  // namespace audio::synth
