#pragma once
// Number texts as the player sees them: times with two decimals, speeds and
// the countdown with none, coin counts as "X " and the count.

#include <string>

namespace numfmt {

// Fixed-point with `decimals` digits, halves rounded away from zero. Never "-0".
std::string fixed(double value, int decimals);
// A time in seconds as the clock, the results and the best times show it: "38.90".
inline std::string raceTime(double seconds) {
    return fixed(seconds, 2);
}
// A speed (km/h) or a countdown step as a whole number: "56", "3".
inline std::string wholeNumber(double v) {
    return fixed(v, 0);
}
// A coin count as the player sees it: "X 30".
inline std::string coins(int count) {
    return "X " + std::to_string(count);
}
// A number as race messages carry it (and the log shows it): general format
// with at most 7 significant digits, fixed from 1e-4 to below 1e7, exponent
// notation otherwise ("1E-05", "1.234568E+07"). Always "." before the
// decimals, whatever the process's locale.
std::string messageNumber(float value);

}  // namespace numfmt
