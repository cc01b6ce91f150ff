/*
 * Turns a save record into an ordered JSON object and back. tojson() writes the fields in a fixed
 * order, with floatjson() giving text forms to the values JSON numbers cannot hold. fromjson()
 * first checks that the object has exactly the names in kFields, then reads the values, the
 * numbers through fieldreader, whose methods store a value only after its kind and range have
 * passed. The first problem ends the reading: its place and reason go to the caller's string and
 * no record is returned.
 */
#include "save/tool/jsonrecord.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include "save/best_times_access.h"

namespace save {

namespace {

using json = nlohmann::ordered_json;

json floatjson(float f) {
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    // The shortest text that reads back as this float, carried as the double it names, so
    // the JSON shows 0.1 rather than 0.100000001490116.
    char text[32];
    // Without a format argument to_chars picks the shortest round-trip text, well under 32
    // characters for a float. For 0.1f it gives 0.1, and the parse below turns that into the
    // double 0.1.
    const auto end = std::to_chars(text, text + sizeof text, f).ptr;
    double d = 0;
    std::from_chars(text, end, d);
    return d;
}

struct fieldreader {
    const json& j;
    std::string* error;

    bool fail(const std::string& where, const std::string& why) {
        if (error) *error = where + ": " + why;
        return false;
    }

    bool integer(const char* key, std::int32_t& out) {
        const json& v = j.at(key);
        // The number must be written without fraction or exponent: 5.0 is held as a floating-point
        // value and refused.
        if (!v.is_number_integer()) return fail(key, "expected a whole number");
        // The parser holds non-negative numbers as unsigned. Read as int64, 18446744073709551615
        // would become -1 and pass, so each kind is tested in its own type; 2147483647 fits,
        // 2147483648 does not.
        const bool fits =
            v.is_number_unsigned()
                ? v.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max()
                : v.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                      v.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
        if (!fits) return fail(key, v.dump() + " is outside the 32-bit range");
        out = static_cast<std::int32_t>(v.get<std::int64_t>());
        return true;
    }

    bool single(const json& v, const std::string& where, float& out) {
        if (v.is_string()) {
            const auto& s = v.get_ref<const std::string&>();
            if (s == "NaN")
                out = std::numeric_limits<float>::quiet_NaN();
            else if (s == "Infinity")
                out = std::numeric_limits<float>::infinity();
            else if (s == "-Infinity")
                out = -std::numeric_limits<float>::infinity();
            else
                return fail(where, "expected a number, \"NaN\", \"Infinity\" or \"-Infinity\"");
            return true;
        }
        if (!v.is_number()) return fail(where, "expected a number");
        const double d = v.get<double>();
        // Converting a double beyond the float range is undefined, so 1e39 stops here; smaller
        // magnitudes are rounded to a float.
        if (std::fabs(d) > std::numeric_limits<float>::max())
            return fail(where, v.dump() + " is beyond the float range");
        out = static_cast<float>(d);
        return true;
    }
};

// The keys tojson() writes. The six upgrade names have to match Upgrades::kNames: fromjson()
// checks presence against this list but looks values up by kNames, and at() throws on an absent
// key.
constexpr const char* kFields[] = {"coins",    "name",       "energy", "pins",  "siren", "engine",
                                   "maxspeed", "suspension", "score",  "music", "sound"};

}  // namespace

nlohmann::ordered_json tojson(const SaveRecord& w) {
    json j;
    j["coins"] = w.coins;
    j["name"] = w.name ? json(*w.name) : json(nullptr);
    for (int line = 0; line < Upgrades::kLineCount; ++line)
        j[Upgrades::kNames[line]] = w.upgrades[line];
    if (auto score = w.bestTimes()) {
        json times = json::array();
        for (float t : *score) times.push_back(floatjson(t));
        j["score"] = std::move(times);
    } else {
        j["score"] = nullptr;
    }
    j["music"] = floatjson(w.music);
    j["sound"] = floatjson(w.sound);
    return j;
}

std::optional<SaveRecord> fromjson(const nlohmann::ordered_json& j, std::string* error) {
    fieldreader r{j, error};
    if (!j.is_object()) {
        r.fail("record", "expected a JSON object");
        return std::nullopt;
    }
    for (const char* key : kFields)
        if (!j.contains(key)) {
            r.fail(key, "missing");
            return std::nullopt;
        }
    for (const auto& [key, value] : j.items()) {
        if (std::find(std::begin(kFields), std::end(kFields), key) == std::end(kFields)) {
            r.fail(key, "not a field of the save record");
            return std::nullopt;
        }
    }
    // The new record comes with its own array of times, so the setBestTime() calls below, with
    // indexes 0 to 19, succeed.
    SaveRecord w;
    if (!r.integer("coins", w.coins)) return std::nullopt;
    for (int line = 0; line < Upgrades::kLineCount; ++line)
        if (!r.integer(Upgrades::kNames[line], w.upgrades[line])) return std::nullopt;
    if (!r.single(j.at("music"), "music", w.music) || !r.single(j.at("sound"), "sound", w.sound))
        return std::nullopt;

    const json& name = j.at("name");
    if (name.is_string()) {
        w.name = name.get<std::string>();
    } else if (!name.is_null()) {
        r.fail("name", "expected a string or null");
        return std::nullopt;
    }

    const json& score = j.at("score");
    if (score.is_null()) {
        // null stands for a record without an array, which is not the same as twenty zero times.
        BestTimesAccess::set(w, nullptr);
    } else {
        if (!score.is_array() ||
            score.size() != static_cast<std::size_t>(SaveRecord::kLevelCount)) {
            r.fail("score",
                   "expected an array of " + std::to_string(SaveRecord::kLevelCount) + " numbers");
            return std::nullopt;
        }
        for (std::int32_t i = 0; i < SaveRecord::kLevelCount; ++i) {
            float t;
            if (!r.single(score[static_cast<std::size_t>(i)], "score[" + std::to_string(i) + "]",
                          t))
                return std::nullopt;
            (void)w.setBestTime(t, i);
        }
    }
    return w;
}

}  // namespace save
