/*
 * Reproduces the seeding and output of MT19937 exactly, so one seed gives one fixed sequence of
 * doubles. Both ways of seeding end in the constructor, which fills the state and marks it used
 * up; the first draw then refreshes all 624 words before handing any out. Reordering or skipping a
 * draw shifts every later value.
 */
#include "levels/pyrandom.h"

#include <cmath>
#include <vector>

namespace levels {

namespace {
constexpr std::size_t kN = 624, kM = 397;
}

PyRandom::PyRandom(std::uint64_t seed) {
    // init_by_array over the seed's 32-bit words, lowest first.
    std::vector<std::uint32_t> key{static_cast<std::uint32_t>(seed)};
    // A zero high half adds no word: key length enters the mixing, so a padded key would give
    // another sequence.
    if (seed >> 32) key.push_back(static_cast<std::uint32_t>(seed >> 32));
    mt_[0] = 19650218u;
    for (std::size_t i = 1; i < kN; ++i)
        mt_[i] = 1812433253u * (mt_[i - 1] ^ (mt_[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    std::size_t i = 1, j = 0;
    for (std::size_t k = std::max(kN, key.size()); k; --k) {
        mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1664525u)) + key[j] +
                 static_cast<std::uint32_t>(j);
        ++i;
        ++j;
        if (i >= kN) {
            mt_[0] = mt_[kN - 1];
            i = 1;
        }
        if (j >= key.size()) j = 0;
    }
    for (std::size_t k = kN - 1; k; --k) {
        mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1566083941u)) -
                 static_cast<std::uint32_t>(i);
        ++i;
        if (i >= kN) {
            mt_[0] = mt_[kN - 1];
            i = 1;
        }
    }
    mt_[0] = 0x80000000u;
    index_ = kN;
}

PyRandom PyRandom::seededByFloat(double v) {
    // The hash of a finite double: its value modulo the prime 2^61 - 1.
    constexpr int kBits = 61;
    constexpr std::uint64_t kModulus = (std::uint64_t{1} << kBits) - 1;
    int e = 0;
    double m = std::frexp(v, &e);
    int sign = 1;
    if (m < 0) {
        sign = -1;
        m = -m;
    }
    std::uint64_t x = 0;
    while (m != 0) {
        x = ((x << 28) & kModulus) | x >> (kBits - 28);
        m *= 268435456.0;  // 2^28
        e -= 28;
        const auto y = static_cast<std::uint64_t>(m);
        m -= static_cast<double>(y);
        x += y;
        if (x >= kModulus) x -= kModulus;
    }
    // Brings the exponent into 0..60, since 2^61 is 1 under this modulus and scaling by 2^e is a
    // 61-bit rotation. For 0.5 the loop leaves x = 2^27 and e = -28; e becomes 33 and x becomes
    // 2^60.
    e = e >= 0 ? e % kBits : kBits - 1 - ((-1 - e) % kBits);
    x = ((x << e) & kModulus) | x >> (kBits - e);
    if (sign < 0) x = static_cast<std::uint64_t>(-static_cast<std::int64_t>(x));
    // The hash -1 is reserved, so -1.0 seeds exactly as -2.0 does.
    if (x == static_cast<std::uint64_t>(-1)) x = static_cast<std::uint64_t>(-2);
    // A negative hash seeds as its two's complement, a whole 64-bit word.
    return PyRandom(x);
}

std::uint32_t PyRandom::next() {
    if (index_ >= kN) {
        // Works upwards in place: from k = 227 on, the word at k + 397 wraps round to one already
        // refreshed.
        for (std::size_t k = 0; k < kN; ++k) {
            const std::uint32_t y = (mt_[k] & 0x80000000u) | (mt_[(k + 1) % kN] & 0x7fffffffu);
            mt_[k] = mt_[(k + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
        }
        index_ = 0;
    }
    std::uint32_t y = mt_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

double PyRandom::random() {
    // The 27 high bits must be drawn before the 26 low ones; a * 2^26 + b is below 2^53, so the
    // result stays below 1.
    const std::uint32_t a = next() >> 5, b = next() >> 6;
    return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

}  // namespace levels
