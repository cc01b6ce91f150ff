#pragma once
// Small clips whose samples say where they came from, for checking what a mix plays.

#include <string>
#include <vector>

#include "engine/sound/sound.h"

namespace sound_test {

// A stereo clip of `frames` frames: left is `level` * (i + 1) / frames at
// frame i, right is minus left, so every frame (and its side) is recognisable.
inline engine::sound::Clip rampClip(const std::string& name, int frames, int rate,
                                    float level = 0.5f) {
    engine::sound::Clip clip{name, rate, 2, {}};
    for (int i = 0; i < frames; ++i) {
        const float v = level * static_cast<float>(i + 1) / static_cast<float>(frames);
        clip.samples.push_back(v);
        clip.samples.push_back(-v);
    }
    return clip;
}

// A stereo clip holding the constant pair (left, right) for `frames` frames.
inline engine::sound::Clip constantClip(const std::string& name, int frames, int rate, float left,
                                        float right) {
    engine::sound::Clip clip{name, rate, 2, {}};
    for (int i = 0; i < frames; ++i) {
        clip.samples.push_back(left);
        clip.samples.push_back(right);
    }
    return clip;
}

// Left channel of interleaved stereo output.
inline std::vector<float> leftOf(const std::vector<float>& stereo) {
    std::vector<float> left;
    for (std::size_t i = 0; i < stereo.size(); i += 2) left.push_back(stereo[i]);
    return left;
}

}  // namespace sound_test
