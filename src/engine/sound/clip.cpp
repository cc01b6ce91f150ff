/*
 * Gives a clip's length and 16-bit samples whichever way it is held: floats, 16-bit samples, a
 * packed stream or only a length, which reads as silence. The forms are tested in that order, so
 * the first one present wins. compact() moves a clip from the first form to the second.
 */
#include "engine/sound/sound.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine::sound {

std::int64_t Clip::frames() const {
    if (channels <= 0) return 0;
    if (!samples.empty()) return static_cast<std::int64_t>(samples.size()) / channels;
    if (!pcm16.empty()) return static_cast<std::int64_t>(pcm16.size()) / channels;
    if (stream) return stream->frames();
    return length;
}

void Clip::read16(std::int64_t from, std::int64_t count, std::int16_t* out) const {
    // A range past the end is cut short, and the rest of out stays untouched.
    const std::int64_t end = std::min(from + count, frames());
    if (from < 0 || end <= from) return;
    const auto n = static_cast<std::size_t>((end - from) * channels);
    const auto first = static_cast<std::size_t>(from * channels);
    if (!samples.empty()) {
        for (std::size_t i = 0; i < n; ++i) out[i] = toPcm16(samples[first + i]);
    } else if (!pcm16.empty()) {
        std::copy_n(pcm16.begin() + static_cast<std::ptrdiff_t>(first), n, out);
    } else if (stream) {
        const int per = stream->blockFrames();
        std::vector<std::int16_t> block(static_cast<std::size_t>(per * channels));
        for (std::int64_t at = from; at < end;) {
            // With full 1000-frame blocks, reading frames 2500 to 3200 takes 500 frames of block 2
            // from offset 500, then 200 of block 3.
            const std::int64_t b = at / per;
            const int got = stream->readBlock(b, block.data());
            const std::int64_t skip = at - b * per;
            const std::int64_t take = std::min<std::int64_t>(got - skip, end - at);
            std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(skip * channels),
                        static_cast<std::size_t>(take * channels), out + (at - from) * channels);
            at += take;
        }
    } else {
        std::fill_n(out, n, std::int16_t{0});
    }
}

void Clip::compact() {
    if (samples.empty()) return;
    pcm16.resize(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) pcm16[i] = toPcm16(samples[i]);
    // Swapping with an empty vector gives up the memory clear() would keep, and frees frames() and
    // read16() to use pcm16.
    std::vector<float>().swap(samples);
}

double Clip::seconds() const {
    if (sampleRate <= 0) return 0.0;
    return static_cast<double>(frames()) / sampleRate;
}

SoundSystem::~SoundSystem() = default;

}  // namespace engine::sound
