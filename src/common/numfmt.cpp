#include "common/numfmt.h"

#include <cmath>
#include <charconv>

namespace numfmt {

std::string fixed(double value, int decimals) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    // printf rounds exact halves to even; the game's texts round them away
    // from zero, so print more digits and round the decimal string ourselves.
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, decimals + 12);
    std::string s(buf, res.ptr);
    size_t dot = s.find('.');
    std::string intPart = s.substr(0, dot), frac = s.substr(dot + 1);
    std::string keep = intPart + frac.substr(0, static_cast<size_t>(decimals));
    bool roundUp = frac[static_cast<size_t>(decimals)] >= '5';
    if (roundUp) {
        int i = static_cast<int>(keep.size()) - 1;
        while (i >= 0 && keep[static_cast<size_t>(i)] == '9') keep[static_cast<size_t>(i--)] = '0';
        if (i < 0) keep.insert(keep.begin(), '1');
        else ++keep[static_cast<size_t>(i)];
    }
    std::string out = decimals > 0 ? keep.substr(0, keep.size() - static_cast<size_t>(decimals)) + "." +
                                         keep.substr(keep.size() - static_cast<size_t>(decimals))
                                   : keep;
    bool zero = out.find_first_not_of("0.") == std::string::npos;
    return (value < 0 && !zero) ? "-" + out : out;
}

std::string g7(float value) {
    // to_chars, unlike printf, ignores the process's locale: "." on every machine.
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::general, 7);
    std::string s(buf, res.ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

}  // namespace numfmt
