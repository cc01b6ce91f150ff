/*
 * Turns the text of a medal file into four times per level, and a best time into a medal and the
 * words shown for it. load reads the file and passes its text to parse, which hands back either a
 * complete table or a reason, not a partly filled one. fromAuthor derives the same four times from
 * a single number instead. line and shortline both take their medal from earned, so they agree on
 * every boundary, and no state is kept between calls.
 */
#include "common/medals.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/names.h"
#include "common/numfmt.h"

namespace medals {

namespace {
constexpr const char* kDash = " \xE2\x80\x94 ";  // an em dash between spaces

// On failure `out` keeps its old value and `why` names the key; on success `why` is left alone.
bool readTime(const nlohmann::json& j, const char* key, float& out, std::string& why) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) {
        why = std::string("no number \"") + key + "\"";
        return false;
    }
    const double v = it->get<double>();
    if (!std::isfinite(v) || v <= 0 || v > 3600) {
        why = std::string("\"") + key + "\" is not a time from 0 to 3600 s";
        return false;
    }
    out = static_cast<float>(v);
    return true;
}
}  // namespace

std::optional<Table> parse(const std::string& text, int levelCount, std::string& why) {
    // The false turns exceptions off: bad text comes back as a discarded value.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        why = "not JSON";
        return std::nullopt;
    }
    if (!doc.is_object() || !doc.contains("levels") || !doc["levels"].is_array()) {
        why = "no \"levels\" list";
        return std::nullopt;
    }
    // levelCount must not be negative, since the cast would turn it into an enormous size.
    Table table(static_cast<size_t>(levelCount));
    std::vector<bool> seen(static_cast<size_t>(levelCount), false);
    for (const auto& entry : doc["levels"]) {
        // A number written as 1.0 is refused too, because the library stores it as floating point.
        if (!entry.is_object() || !entry.contains("level") || !entry["level"].is_number_integer()) {
            why = "an entry without a level number";
            return std::nullopt;
        }
        const auto n = entry["level"].get<std::int64_t>();
        // The range tests must stay in front: they keep n - 1 a valid index into `seen`.
        if (n < 1 || n > levelCount || seen[static_cast<size_t>(n - 1)]) {
            why = "level " + std::to_string(n) + " outside 1 to " + std::to_string(levelCount) +
                  " or given twice";
            return std::nullopt;
        }
        Times t;
        // Stops at the first bad time, so `why` tells of that one and then gets the level put
        // before it.
        if (!readTime(entry, "author", t.author, why) || !readTime(entry, "gold", t.gold, why) ||
            !readTime(entry, "silver", t.silver, why) ||
            !readTime(entry, "bronze", t.bronze, why)) {
            why = "level " + std::to_string(n) + ": " + why;
            return std::nullopt;
        }
        // Equal neighbours pass: 40, 40, 48, 56 is accepted, while gold 39 under author 40 is not.
        if (!(t.author <= t.gold && t.gold <= t.silver && t.silver <= t.bronze)) {
            why = "level " + std::to_string(n) + ": a medal asks for less than the one below it";
            return std::nullopt;
        }
        seen[static_cast<size_t>(n - 1)] = true;
        table[static_cast<size_t>(n - 1)] = t;
    }
    // Repeats were refused above, so only gaps remain; the lowest missing level is reported.
    for (int n = 1; n <= levelCount; ++n)
        if (!seen[static_cast<size_t>(n - 1)]) {
            why = "no medal times for level " + std::to_string(n);
            return std::nullopt;
        }
    return table;
}

Table load(const std::filesystem::path& assetFolder, std::string& why) {
    const auto path = assetFolder / kFile;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot read " + path.string();
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto table = parse(text.str(), names::kLevelCount, why);
    if (!table) {
        why = path.string() + ": " + why;
        return {};
    }
    return *table;
}

Times fromAuthor(float author) {
    // Written as a negated test so that NaN is caught along with zero and negatives.
    if (!(author > 0) || !std::isfinite(author)) return {};
    // Tenths are counted in double, so 39.23 s x 1.08 rounds up as the level tools round it.
    auto tenthUp = [&](double factor) {
        // 39.23 x 1.08 x 10 is 423.684, which goes up to 424 and gives 42.4. Taking 1e-6 off first
        // keeps a product that is a hair above a whole tenth from rising to the next one.
        return static_cast<float>(std::ceil(static_cast<double>(author) * factor * 10 - 1e-6) / 10);
    };
    return {author, tenthUp(1.08), tenthUp(1.20), tenthUp(1.40)};
}

// Tested from the strictest time down, so the first match is the best medal. All-zero times match
// nothing and give None.
Medal earned(float best, const Times& t) {
    if (!(best > 0)) return Medal::None;
    if (best <= t.author) return Medal::Author;
    if (best <= t.gold) return Medal::Gold;
    if (best <= t.silver) return Medal::Silver;
    if (best <= t.bronze) return Medal::Bronze;
    return Medal::None;
}

const char* name(Medal m) {
    switch (m) {
        case Medal::Bronze:
            return "BRONZE";
        case Medal::Silver:
            return "SILVER";
        case Medal::Gold:
            return "GOLD";
        case Medal::Author:
            return "AUTHOR";
        case Medal::None:
            break;
    }
    return "";
}

// The 0 for Author is what line tests to leave out the "to go" part.
float next(Medal m, const Times& t) {
    switch (m) {
        case Medal::None:
            return t.bronze;
        case Medal::Bronze:
            return t.silver;
        case Medal::Silver:
            return t.gold;
        case Medal::Gold:
            return t.author;
        case Medal::Author:
            break;
    }
    return 0;
}

std::string line(float best, const Times& t) {
    if (!(best > 0)) return std::string(name(Medal::Bronze)) + " " + numfmt::raceTime(t.bronze);
    const Medal m = earned(best, t);
    std::string out = m == Medal::None ? numfmt::raceTime(best)
                                       : std::string(name(m)) + " " + numfmt::raceTime(best);
    // With gold 42.40 and author 40.85, a best of 41.20 has 0.35 to go. The gap is positive
    // because earned has already found `best` above `goal`.
    if (const float goal = next(m, t); goal > 0)
        out += kDash + numfmt::raceTime(best - goal) + " to go";
    return out;
}

std::string shortline(float best, const Times& t) {
    if (!(best > 0)) return "--";
    const Medal m = earned(best, t);
    return m == Medal::None ? numfmt::raceTime(best)
                            : std::string(name(m)) + " " + numfmt::raceTime(best);
}

}  // namespace medals
