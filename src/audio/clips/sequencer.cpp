#include "audio/clips/sequencer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace audio::synth {

namespace {

struct NoteEvent {
    float hz = 0.0f;          // pitch (ignored by drums)
    std::int64_t start = 0;   // frames into the song
    std::int64_t length = 0;  // held time, frames
};

// Turns the first `bars` bars of a part's text into notes. Positions are whole
// frames from whole-frame bars, so bars tile without drift.
std::vector<NoteEvent> parsePart(const Part& part, const Song& song, int bars,
                                 std::int64_t barFrames) {
    std::vector<NoteEvent> events;
    bool holding = false;
    for (int bar = 0; bar < bars && !part.bars.empty(); ++bar) {
        std::istringstream line(part.bars[static_cast<std::size_t>(bar) % part.bars.size()]);
        std::vector<std::string> steps;
        for (std::string step; line >> step;) steps.push_back(step);
        const auto count = static_cast<std::int64_t>(steps.size());
        auto stepStart = [&](std::int64_t i) { return bar * barFrames + i * barFrames / count; };
        for (std::int64_t i = 0; i < count; ++i) {
            const std::string& step = steps[static_cast<std::size_t>(i)];
            const std::int64_t length = stepStart(i + 1) - stepStart(i);
            if (step == "-") {
                if (holding) events.back().length += length;
            } else if (step == ".") {
                holding = false;
            } else {
                const float hz = step == "x" ? 0.0f : noteHz(step);
                if (step != "x" && hz == 0.0f) {
                    throw std::invalid_argument(song.name + ": bad step \"" + step + "\"");
                }
                events.push_back({hz, stepStart(i), length});
                holding = true;
            }
        }
    }
    return events;
}

std::int64_t barFramesOf(const Song& song, int sampleRate) {
    return framesIn(4.0 * 60.0 / song.bpm, sampleRate);
}

}  // namespace

std::int64_t songFrames(const Song& song, int sampleRate) {
    return std::max<std::int64_t>(1, song.bars * barFramesOf(song, sampleRate));
}

SongRenderer::SongRenderer(const Song& song, int sampleRate)
    : rate_(sampleRate), frames_(songFrames(song, sampleRate)) {
    const std::int64_t barFrames = barFramesOf(song, sampleRate);
    // A part whose pattern repeats within the song (a one-bar drum beat, a
    // four-bar bass line) is laid into a period of that length, which is then
    // tiled over the pass: the parts sharing a period sum there first.
    std::map<int, Period> periodic;
    const auto delay = framesIn(song.echoBeats * 60.0 / song.bpm, sampleRate);
    for (const Part& part : song.parts) {
        const int patternBars = static_cast<int>(part.bars.size());
        const bool repeats = !part.echo && patternBars > 0 && patternBars < song.bars &&
                             song.bars % patternBars == 0;
        const int bars = repeats ? patternBars : song.bars;
        Period* period = nullptr;
        if (repeats) {
            period = &periodic.try_emplace(bars).first->second;
            period->frames = std::max<std::int64_t>(1, bars * barFrames);
        }
        std::vector<Placement>& list = period ? period->placements : placements_;
        const std::int64_t space = period ? period->frames : frames_;
        auto add = [&](std::int64_t start, std::size_t note, float gain, float pan) {
            const auto [left, right] = panGains(gain, pan);
            list.push_back({note, ((start % space) + space) % space, left, right});
        };
        // Music repeats itself: each distinct note is made once per window
        // that needs it, however often it sounds there. Drum hits take one of
        // four noise seeds in turn so repeats are not identical.
        std::map<std::tuple<float, std::int64_t, std::uint32_t>, std::size_t> known;
        std::uint32_t hit = 0;
        for (const NoteEvent& e : parsePart(part, song, bars, barFrames)) {
            const std::uint32_t seed = 1 + hit++ % 4;
            auto [at, fresh] = known.try_emplace({e.hz, e.length, seed}, notes_.size());
            if (fresh) {
                const double gate = static_cast<double>(e.length) / sampleRate;
                notes_.push_back(
                    {part.voice, e.hz, gate, seed, noteFrames(part.voice, gate, sampleRate)});
            }
            const std::size_t note = at->second;
            add(e.start, note, part.gain, part.pan);
            if (part.echo) {
                // Two repeats, the first on the other side.
                const float g = part.gain * song.echoGain;
                add(e.start + delay, note, g, -part.pan);
                add(e.start + 2 * delay, note, g * song.echoGain, part.pan);
            }
        }
    }
    for (auto& [bars, period] : periodic) periods_.push_back(std::move(period));
    made_.resize(notes_.size());
    used_.resize(notes_.size());
}

const std::vector<float>& SongRenderer::samplesOf(std::size_t note) const {
    std::vector<float>& samples = made_[note];
    if (samples.empty()) {
        const Note& n = notes_[note];
        renderNote(n.voice, n.hz, n.gateSeconds, rate_, samples, n.seed);
    }
    used_[note] = true;
    return samples;
}

void SongRenderer::add(const std::vector<Placement>& list, std::int64_t space, std::int64_t lo,
                       std::int64_t hi, float* out) const {
    for (const Placement& p : list) {
        // The note covers loop positions [at, at + size), wrapping every `space`:
        // each wrap k adds to the window where it overlaps, in the order of the note.
        const std::int64_t size = notes_[p.note].frames;
        for (std::int64_t base = 0; base < p.at + size; base += space) {
            const std::int64_t from = std::max(p.at, base + lo);
            const std::int64_t to = std::min(p.at + size, base + hi);
            if (from >= to) continue;
            const float* in = samplesOf(p.note).data();
            float* o = out + 2 * (from - base - lo);
            for (std::int64_t pos = from; pos < to; ++pos, o += 2) {
                o[0] += p.left * in[pos - p.at];
                o[1] += p.right * in[pos - p.at];
            }
        }
    }
}

void SongRenderer::render(std::int64_t from, std::int64_t count, float* out) const {
    std::fill(out, out + 2 * count, 0.0f);
    std::fill(used_.begin(), used_.end(), false);
    const std::int64_t to = from + count;
    add(placements_, frames_, from, to, out);
    // Each period's sum first, exactly as a period-long loop buffer would hold
    // it, then added to the window.
    periodMix_.resize(static_cast<std::size_t>(2 * count));
    for (const Period& period : periods_) {
        std::fill(periodMix_.begin(), periodMix_.end(), 0.0f);
        for (std::int64_t at = from; at < to;) {
            const std::int64_t tile = at / period.frames * period.frames;
            const std::int64_t end = std::min(to, tile + period.frames);
            add(period.placements, period.frames, at - tile, end - tile,
                periodMix_.data() + 2 * (at - from));
            at = end;
        }
        for (std::int64_t i = 0; i < 2 * count; ++i)
            out[i] += periodMix_[static_cast<std::size_t>(i)];
    }
    // Notes this window did not need are let go: windows come in order.
    for (std::size_t n = 0; n < made_.size(); ++n)
        if (!used_[n]) std::vector<float>().swap(made_[n]);
}

std::size_t SongRenderer::heldSamples() const {
    std::size_t held = 0;
    for (const auto& samples : made_) held += samples.size();
    return held;
}

namespace {

// Frames mixed at a time when a pass is rendered window by window.
constexpr std::int64_t kWindowFrames = 8192;

// The 16-bit pass, rendered a block at a time when a source asks for it.
class SongStream final : public engine::sound::ClipStream {
  public:
    SongStream(const Song& song, int sampleRate, float peak) : renderer_(song, sampleRate) {
        const float loudest = renderer_.loudest();
        // As toClip scales: a silent pass stays silent.
        scale_ = loudest > 0.0f ? peak / loudest : 1.0f;
        window_.resize(2 * kBlockFrames);
    }

    std::int64_t frames() const override { return renderer_.frames(); }
    int blockFrames() const override { return kBlockFrames; }

    int readBlock(std::int64_t block, std::int16_t* out) const override {
        const std::int64_t from = block * kBlockFrames;
        if (block < 0 || from >= renderer_.frames()) return 0;
        const auto count =
            static_cast<int>(std::min<std::int64_t>(kBlockFrames, renderer_.frames() - from));
        std::lock_guard lock(mutex_);
        renderer_.render(from, count, window_.data());
        for (int i = 0; i < 2 * count; ++i)
            out[i] = engine::sound::toPcm16(window_[static_cast<std::size_t>(i)] * scale_);
        return count;
    }

  private:
    static constexpr int kBlockFrames = 4096;

    SongRenderer renderer_;
    float scale_ = 1.0f;
    mutable std::mutex mutex_;  // the renderer's notes in use and the window
    mutable std::vector<float> window_;
};

}  // namespace

float SongRenderer::loudest() const {
    std::vector<float> window(2 * kWindowFrames);
    float loudest = 0.0f;
    for (std::int64_t from = 0; from < frames_; from += kWindowFrames) {
        const std::int64_t count = std::min(kWindowFrames, frames_ - from);
        render(from, count, window.data());
        for (std::int64_t i = 0; i < 2 * count; ++i)
            loudest = std::max(loudest, std::fabs(window[i]));
    }
    return loudest;
}

engine::sound::Clip renderSong(const Song& song, int sampleRate, float peak) {
    const SongRenderer renderer(song, sampleRate);
    StereoBuffer mix(sampleRate, renderer.frames(), true);
    renderer.render(0, renderer.frames(), mix.samples().data());
    return std::move(mix).toClip(song.name, peak);
}

engine::sound::Clip streamSong(const Song& song, int sampleRate, float peak) {
    engine::sound::Clip clip{song.name, sampleRate, 2, {}};
    clip.stream = std::make_shared<SongStream>(song, sampleRate, peak);
    return clip;
}

}  // namespace audio::synth
