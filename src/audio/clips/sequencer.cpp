#include "audio/clips/sequencer.h"

#include <algorithm>
#include <cmath>
#include <map>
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

SongRenderer::SongRenderer(const Song& song, int sampleRate)
    : frames_(std::max<std::int64_t>(1, song.bars * barFramesOf(song, sampleRate))) {
    const std::int64_t barFrames = barFramesOf(song, sampleRate);
    // A part whose pattern repeats within the song (a one-bar drum beat, a
    // four-bar bass line) is rendered for one period into a loop of that
    // length, which is then laid end to end: the same sound for less work.
    std::map<int, StereoBuffer> periodic;
    const auto delay = framesIn(song.echoBeats * 60.0 / song.bpm, sampleRate);
    for (const Part& part : song.parts) {
        const int patternBars = static_cast<int>(part.bars.size());
        const bool repeats = !part.echo && patternBars > 0 && patternBars < song.bars &&
                             song.bars % patternBars == 0;
        const int bars = repeats ? patternBars : song.bars;
        StereoBuffer* loop =
            repeats ? &periodic.try_emplace(bars, sampleRate, bars * barFrames, true).first->second
                    : nullptr;
        auto add = [&](std::int64_t start, const std::vector<float>& mono, float gain, float pan) {
            if (loop) return loop->addMono(start, mono, gain, pan);
            const auto [left, right] = panGains(gain, pan);
            placements_.push_back({&mono, ((start % frames_) + frames_) % frames_, left, right});
        };
        // Music repeats itself: each distinct note is rendered once. Drum hits
        // take one of four noise seeds in turn so repeats are not identical.
        std::map<std::tuple<float, std::int64_t, std::uint32_t>, std::vector<float>*> rendered;
        std::uint32_t hit = 0;
        for (const NoteEvent& e : parsePart(part, song, bars, barFrames)) {
            const std::uint32_t seed = 1 + hit++ % 4;
            auto [at, fresh] = rendered.try_emplace({e.hz, e.length, seed});
            if (fresh) {
                at->second = &notes_.emplace_back();
                renderNote(part.voice, e.hz, static_cast<double>(e.length) / sampleRate, sampleRate,
                           *at->second, seed);
            }
            const std::vector<float>& note = *at->second;
            add(e.start, note, part.gain, part.pan);
            if (part.echo) {
                // Two repeats, the first on the other side.
                const float g = part.gain * song.echoGain;
                add(e.start + delay, note, g, -part.pan);
                add(e.start + 2 * delay, note, g * song.echoGain, part.pan);
            }
        }
        // A period's notes are in its buffer now; only the pass's own are kept.
        if (loop) {
            for (auto& [key, note] : rendered) std::vector<float>().swap(*note);
        }
    }
    for (auto& [bars, loop] : periodic) periods_.push_back(std::move(loop));
}

void SongRenderer::render(std::int64_t from, std::int64_t count, float* out) const {
    std::fill(out, out + 2 * count, 0.0f);
    const std::int64_t to = from + count;
    for (const Placement& p : placements_) {
        // The note covers pass positions [at, at + size), wrapping every frames_:
        // each wrap k adds to the window where it overlaps, in the order of the note.
        const auto size = static_cast<std::int64_t>(p.mono->size());
        const float* in = p.mono->data();
        for (std::int64_t base = 0; base < p.at + size; base += frames_) {
            const std::int64_t lo = std::max(p.at, base + from);
            const std::int64_t hi = std::min(p.at + size, base + to);
            float* o = out + 2 * (lo - base - from);
            for (std::int64_t pos = lo; pos < hi; ++pos, o += 2) {
                o[0] += p.left * in[pos - p.at];
                o[1] += p.right * in[pos - p.at];
            }
        }
    }
    for (const StereoBuffer& loop : periods_) {
        const std::vector<float>& in = loop.samples();
        const auto tile = static_cast<std::int64_t>(in.size());
        for (std::int64_t i = 2 * from; i < 2 * to; ++i)
            out[i - 2 * from] += in[static_cast<std::size_t>(i % tile)];
    }
}

namespace {

// Frames mixed at a time when a pass is rendered window by window.
constexpr std::int64_t kWindowFrames = 8192;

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

engine::sound::Clip renderSong16(const Song& song, int sampleRate, float peak) {
    const SongRenderer renderer(song, sampleRate);
    const float loudest = renderer.loudest();
    // As toClip scales: a silent pass stays silent.
    const float scale = loudest > 0.0f ? peak / loudest : 1.0f;
    engine::sound::Clip clip{song.name, sampleRate, 2, {}};
    clip.pcm16.resize(static_cast<std::size_t>(2 * renderer.frames()));
    std::vector<float> window(2 * kWindowFrames);
    for (std::int64_t from = 0; from < renderer.frames(); from += kWindowFrames) {
        const std::int64_t count = std::min(kWindowFrames, renderer.frames() - from);
        renderer.render(from, count, window.data());
        for (std::int64_t i = 0; i < 2 * count; ++i)
            clip.pcm16[static_cast<std::size_t>(2 * from + i)] =
                engine::sound::toPcm16(window[i] * scale);
    }
    return clip;
}

}  // namespace audio::synth
