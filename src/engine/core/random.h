#pragma once
// Seedable uniform random numbers. One generator per game, so a run replays
// exactly from its seed.

#include <cstdint>
#include <random>

namespace engine {

class Random {
  public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    void seed(uint64_t s) { gen_.seed(s); }
    // Uniform float in [min, max], both ends possible.
    float range(float min, float max) {
        if (max <= min) return min;
        // Drawing from 2^24 equally spaced steps makes both ends reachable.
        uint32_t step = static_cast<uint32_t>(gen_() >> 40);  // 0 .. 2^24-1
        return min + (max - min) * (static_cast<float>(step) / static_cast<float>((1u << 24) - 1));
    }

  private:
    std::mt19937_64 gen_;
};

}  // namespace engine
