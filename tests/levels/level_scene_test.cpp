// The scenes the builder makes of the shipped levels' files: the very scenes
// their reference rides were recorded on, number for number.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "levels/builder.h"
#include "levels/level.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const fs::path kData = fs::path(SCOOTER_SOURCE_DIR) / "data";

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The first place where two documents differ, as a path and both values; empty when equal.
std::string firstDifference(const json& a, const json& b, const std::string& at = "") {
    if (a.is_number() && b.is_number()) {
        if (a.get<double>() == b.get<double>()) return "";
    } else if (a.type() != b.type()) {
        return at + ": " + a.dump() + " against " + b.dump();
    } else if (a.is_array()) {
        if (a.size() != b.size())
            return at + ": " + std::to_string(a.size()) + " entries against " +
                   std::to_string(b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            const json& e = a[i];
            std::string name =
                e.is_object() && e.contains("name") ? "(" + e["name"].dump() + ")" : "";
            if (auto d = firstDifference(e, b[i], at + "[" + std::to_string(i) + "]" + name);
                !d.empty())
                return d;
        }
        return "";
    } else if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (!b.contains(it.key())) return at + "." + it.key() + ": not in the other";
            if (auto d = firstDifference(it.value(), b[it.key()], at + "." + it.key()); !d.empty())
                return d;
        }
        for (auto it = b.begin(); it != b.end(); ++it)
            if (!a.contains(it.key())) return at + "." + it.key() + ": only in the other";
        return "";
    }
    return a == b ? "" : at + ": " + a.dump() + " against " + b.dump();
}

class ShippedLevel : public testing::TestWithParam<int> {};

TEST_P(ShippedLevel, BuildsTheSceneItsRidesWereRecordedOn) {
    const int n = GetParam();
    const std::string name = "level" + std::to_string(n) + ".json";
    const levels::Level level = levels::load((kData / "levels" / name).string());
    const json built = levels::buildScene(level, name);
    const json recorded = json::parse(readFile(kData / "scenes" / name));
    EXPECT_EQ(firstDifference(built, recorded), "");
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, testing::Range(1, 21));

}  // namespace
