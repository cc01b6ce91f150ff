#pragma once
// Medals of a level, earned by its best time: bronze, silver, gold and the author's time
// (the reference ride). The times are data of the game (data/medals.json, written by the
// level tools from the reference rides); the save file keeps only the best times.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace medals {

enum class Medal { None, Bronze, Silver, Gold, Author };

// Seconds; a medal takes a best time at or below its own.
struct Times {
    float author = 0, gold = 0, silver = 0, bronze = 0;
};

// Index level - 1. Empty when the file could not be read.
using Table = std::vector<Times>;

// Reads the medal file: {"levels": [{"level": 1, "author": ..., "gold": ..., "silver": ...,
// "bronze": ...}, ...]} with every level from 1 to the count once, each time finite, above
// 0 and no lower than the medal above it. A refusal says why.
std::optional<Table> parse(const std::string& text, int levelCount, std::string& why);
// The game's medal file in its asset folder; a missing or broken one gives no medals and why.
Table load(const std::filesystem::path& assetFolder, std::string& why);
inline constexpr const char* kFile = "medals.json";
inline Table load(const std::filesystem::path& assetFolder) {
    std::string why;
    return load(assetFolder, why);
}

// A custom level's medals, from its author's time (seconds) as the game's own levels have
// theirs: gold, silver and bronze at 1.08, 1.20 and 1.40 times it, rounded up to a tenth.
// All zero (no medal to earn) for no author time.
Times fromAuthor(float author);

// The medal a best time (0: none yet) earns.
Medal earned(float best, const Times& t);
// "BRONZE", "SILVER", "GOLD", "AUTHOR"; "" for none.
const char* name(Medal m);
// The time the next medal up asks for; 0 when there is none above.
float next(Medal m, const Times& t);
// What the player reads: "GOLD 41.20 — 0.35 to go", "AUTHOR 38.50", "52.10 — 1.30 to go"
// (no medal yet, seconds to bronze), "BRONZE 58.00" (no time yet: what to aim for).
std::string line(float best, const Times& t);

// The level select's short form under a level's button: "GOLD 41.20", "41.20", "--".
std::string shortline(float best, const Times& t);

}  // namespace medals
