#include "engine/sound/sound.h"

#include <algorithm>
#include <cmath>

namespace engine::sound {

std::int64_t Clip::frames() const {
    if (channels <= 0) return 0;
    return static_cast<std::int64_t>(samples.empty() ? pcm16.size() : samples.size()) / channels;
}

void Clip::compact() {
    if (samples.empty()) return;
    pcm16.resize(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) pcm16[i] = toPcm16(samples[i]);
    std::vector<float>().swap(samples);
}

double Clip::seconds() const {
    if (sampleRate <= 0) return 0.0;
    return static_cast<double>(frames()) / sampleRate;
}

SoundSystem::~SoundSystem() = default;

}  // namespace engine::sound
