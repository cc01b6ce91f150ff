#pragma once
// The random numbers the level tools have always scattered clouds, details
// and weather with: a Mersenne Twister seeded from an integer's 32-bit words
// (or a number's hash), drawing doubles of 53 bits. Kept bit for bit, so a
// level built now is the very scene its reference rides were recorded on.

#include <array>
#include <cstdint>

namespace levels {

class PyRandom {
  public:
    explicit PyRandom(std::uint64_t seed);
    // Seeded as by a number that need not be whole: its hash (mod 2^61 - 1,
    // as the tools' language hashes numbers) is the seed.
    static PyRandom seededByFloat(double seed);

    double random();  // [0, 1)
    double uniform(double a, double b) { return a + (b - a) * random(); }

  private:
    std::uint32_t next();
    std::array<std::uint32_t, 624> mt_{};
    std::size_t index_ = 624;
};

}  // namespace levels
