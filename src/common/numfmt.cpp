#include "common/numfmt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace numfmt {

std::string fixed(double value, int decimals) {
    if (!std::isfinite(value))
        return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    // printf rounds exact halves to even; the game's texts round them away
    // from zero, so print more digits and round the decimal string ourselves.
    // Worked in place: the clock and speed texts are made every frame.
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed,
                             decimals + 12);
    const char* dot = std::find(buf, res.ptr, '.');
    const auto kept = static_cast<size_t>(decimals);
    const auto intLen = static_cast<size_t>(dot - buf);
    char digits[sizeof buf + 1];
    char* k = digits + 1;  // room for a carried 1 in front
    std::memcpy(k, buf, intLen);
    std::memcpy(k + intLen, dot + 1, kept);
    size_t len = intLen + kept;
    if (dot[1 + kept] >= '5') {
        std::ptrdiff_t i = static_cast<std::ptrdiff_t>(len) - 1;
        while (i >= 0 && k[i] == '9') k[i--] = '0';
        if (i < 0) {
            *--k = '1';
            ++len;
        } else {
            ++k[i];
        }
    }
    const bool zero = std::all_of(k, k + len, [](char c) { return c == '0'; });
    std::string out;
    out.reserve(len + 2);
    if (value < 0 && !zero) out += '-';
    out.append(k, len - kept);
    if (kept > 0) {
        out += '.';
        out.append(k + len - kept, kept);
    }
    return out;
}

std::string messageNumber(float value) {
    // to_chars, unlike printf, ignores the process's locale: "." on every machine.
    if (!std::isfinite(value))
        return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value),
                             std::chars_format::general, 7);
    std::string s(buf, res.ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

}  // namespace numfmt
