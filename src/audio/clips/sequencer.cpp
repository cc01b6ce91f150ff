#include "audio/clips/sequencer.h"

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

engine::sound::Clip renderSong(const Song& song, int sampleRate, float peak) {
    const std::int64_t barFrames = barFramesOf(song, sampleRate);
    StereoBuffer mix(sampleRate, song.bars * barFrames, true);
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
        StereoBuffer& target =
            repeats ? periodic.try_emplace(bars, sampleRate, bars * barFrames, true).first->second
                    : mix;
        // Music repeats itself: each distinct note is rendered once. Drum hits
        // take one of four noise seeds in turn so repeats are not identical.
        std::map<std::tuple<float, std::int64_t, std::uint32_t>, std::vector<float>> rendered;
        std::uint32_t hit = 0;
        for (const NoteEvent& e : parsePart(part, song, bars, barFrames)) {
            const std::uint32_t seed = 1 + hit++ % 4;
            auto [at, fresh] = rendered.try_emplace({e.hz, e.length, seed});
            if (fresh) {
                renderNote(part.voice, e.hz, static_cast<double>(e.length) / sampleRate, sampleRate,
                           at->second, seed);
            }
            target.addMono(e.start, at->second, part.gain, part.pan);
            if (part.echo) {
                // Two repeats, the first on the other side.
                const float g = part.gain * song.echoGain;
                target.addMono(e.start + delay, at->second, g, -part.pan);
                target.addMono(e.start + 2 * delay, at->second, g * song.echoGain, part.pan);
            }
        }
    }
    for (const auto& [bars, loop] : periodic) mix.addTiled(loop);
    return std::move(mix).toClip(song.name, peak);
}

}  // namespace audio::synth
