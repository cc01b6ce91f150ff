#include "engine/sound/sound.h"

namespace engine::sound {

std::int64_t Clip::frames() const {
    if (channels <= 0) return 0;
    return static_cast<std::int64_t>(samples.size()) / channels;
}

double Clip::seconds() const {
    if (sampleRate <= 0) return 0.0;
    return static_cast<double>(frames()) / sampleRate;
}

SoundSystem::~SoundSystem() = default;

}  // namespace engine::sound
