/*
 * Formats a millisecond count as clock text using integer division alone, with the sign kept
 * apart.
 */
#include "engine/services/score_text.h"

#include <cstdio>

namespace engine::services {

// 65209 ms gives 6520 hundredths, then 65 seconds and 20 cents: "1:05.20". Minutes are not split
// into hours.
std::string timeText(std::int64_t ms) {
    // Work on the magnitude in unsigned arithmetic so the smallest int64 has one too.
    bool negative = ms < 0;
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
    // Dividing the magnitude cuts negative times towards zero too: -20509 becomes "-20.50".
    std::uint64_t hundredths = magnitude / 10;
    std::uint64_t seconds = hundredths / 100;
    unsigned cents = static_cast<unsigned>(hundredths % 100);
    char text[48];
    if (seconds < 60)
        std::snprintf(text, sizeof text, "%s%llu.%02u", negative ? "-" : "",
                      static_cast<unsigned long long>(seconds), cents);
    else
        std::snprintf(text, sizeof text, "%s%llu:%02u.%02u", negative ? "-" : "",
                      static_cast<unsigned long long>(seconds / 60),
                      static_cast<unsigned>(seconds % 60), cents);
    return text;
}

}  // namespace engine::services
