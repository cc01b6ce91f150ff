// The shipped levels' files and the scenes the builder makes of levels. That
// the shipped levels still ride as their reference rides did is the ride
// tests' (tests/rides), run on the scenes built here.

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "levels/builder.h"
#include "levels/level.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const fs::path kSource = SCOOTER_SOURCE_DIR;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ShippedLevel : public testing::TestWithParam<int> {};

// In the writer's form (as levelfmt leaves it), so the editor's save of an
// unchanged level changes nothing, and carrying its reference ride's time, the
// time its scene's achievement and its proof are measured by.
TEST_P(ShippedLevel, FileIsInTheWritersFormWithItsReferenceRidesTime) {
    const std::string base = "level" + std::to_string(GetParam());
    const fs::path file = kSource / "data/levels" / (base + ".json");
    const std::string text = readFile(file);
    const levels::Level level = levels::parse(text, file.string());
    EXPECT_EQ(levels::write(level), text) << "run build/tools/levelfmt " << file.string();
    const json check =
        json::parse(readFile(kSource / "tools/levels/courses" / (base + ".ride.check.json")));
    EXPECT_EQ(level.reference, check["score"].get<double>())
        << base << "'s reference ride was recorded again: its time goes into " << file.string();
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, testing::Range(1, 21));

std::multiset<std::string> namesOf(const json& scene) {
    std::multiset<std::string> out;
    for (const json& o : scene["objects"])
        out.insert(o.contains("name") ? o["name"].get<std::string>() : o.value("prefab", "?"));
    return out;
}

TEST(LevelScene, EveryActorRoofPitAndCoinHasItsObjectAndTheSameLevelBuildsTheSame) {
    const std::string text = readFile(kSource / "fuzz/corpus/levels/every_field.json");
    const levels::Level level = levels::parse(text, "every_field.json");
    const json scene = levels::buildScene(level, "every_field.json");
    EXPECT_EQ(scene, levels::buildScene(levels::parse(text, "again.json"), "again.json"));
    const auto names = namesOf(scene);
    for (const char* n :
         {"police1", "car1",     "car2",        "kicker1",   "overpass1",    "rampzone1", "block1",
          "light1",  "barrier1", "checkpoint1", "pit1",      "spikes1",      "pit2",      "spikes2",
          "ground",  "finish",   "scooter",     "opponent2", "achievements", "maincamera"})
        EXPECT_EQ(names.count(n), 1u) << n;
    // Its own block and two roofs: the tall one of a brake drop's landing and a plain one.
    EXPECT_EQ(names.count("block3"), 1u);
    int coins = 0;
    for (const json& o : scene["objects"]) coins += o.value("prefab", "") == "coin";
    EXPECT_EQ(coins, 4 + 3 + 1);
    EXPECT_EQ(scene["materials"]["road"]["friction"], 0.9);  // the harbour's grip
}

TEST(LevelScene, ALevelMadeInCodeIsCheckedAsItsFileWouldBe) {
    levels::Level level;
    level.road = {{0, 0}, {50, 0}};
    level.finish = 80;  // past the road's end
    try {
        levels::buildScene(level, "made.json");
        ADD_FAILURE() << "built";
    } catch (const levels::LevelError& e) {
        EXPECT_STREQ(e.what(), "made.json: finish: not over the road");
    }
}

}  // namespace
