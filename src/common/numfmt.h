#pragma once
// Number texts as the player sees them: times with two decimals, speeds and
// the countdown with none, coin counts as "X " and the count.

#include <string>

namespace numfmt {

// Fixed-point with `decimals` digits, halves rounded away from zero. Never "-0".
std::string fixed(double value, int decimals);
inline std::string f2(double v) {
    return fixed(v, 2);
}
inline std::string f0(double v) {
    return fixed(v, 0);
}
inline std::string coins(int count) {
    return "X " + std::to_string(count);
}
// General format with at most 7 significant digits: fixed from 1e-4 to below
// 1e7, exponent notation otherwise ("1E-05", "1.234568E+07"). Always "."
// before the decimals, whatever the process's locale.
std::string g7(float value);

}  // namespace numfmt
