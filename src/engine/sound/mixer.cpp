/*
 * Keeps one decibel level per group in a relaxed atomic and converts it to a linear factor only
 * when gain() is called, so one thread can set a level while another reads it without a lock.
 */
#include <cmath>

#include "engine/sound/sound.h"

namespace engine::sound {

bool Mixer::setFloat(const std::string& name, float dB) {
    if (std::isnan(dB)) return false;
    std::atomic<float>* target = nullptr;
    if (name == "musicvol") target = &musicDb_;
    if (name == "sfxvol") target = &sfxDb_;
    if (!target) return false;
    target->store(std::fmax(std::fmin(dB, kMaxDb), -1000.0f), std::memory_order_relaxed);
    return true;
}

bool Mixer::getFloat(const std::string& name, float& dB) const {
    if (name == "musicvol") {
        dB = musicDb_.load(std::memory_order_relaxed);
        return true;
    }
    if (name == "sfxvol") {
        dB = sfxDb_.load(std::memory_order_relaxed);
        return true;
    }
    return false;
}

float Mixer::gain(Group group) const {
    const auto& level = group == Group::Music ? musicDb_ : sfxDb_;
    return dbToGain(level.load(std::memory_order_relaxed));
}

float Mixer::dbToGain(float dB) {
    // The negated test also sends NaN to 0. Above the floor, 20 dB is a factor of ten: -20 gives
    // 0.1.
    if (!(dB > kSilentDb)) return 0.0f;
    return std::pow(10.0f, std::fmin(dB, kMaxDb) / 20.0f);
}

}  // namespace engine::sound
