// The replay file: what the writer puts in comes back out, and whatever else
// a file may hold (cut off, altered, foreign, random) is refused with a reason.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "replay/level_digest.h"
#include "replay/replay_file.h"

namespace {

replay::Replay sample() {
    replay::Replay r;
    r.gameVersion = "0.1";
    r.scene = "level3";
    for (std::size_t i = 0; i < r.levelDigest.size(); ++i)
        r.levelDigest[i] = static_cast<std::uint8_t>(i * 7);
    r.upgrades = {1, 2, 3, 4, 5, 0};
    r.coins = 1234;
    r.seed = 0xfedcba9876543210ULL;
    r.player = "Rider \xc3\xa9";
    r.ending = replay::Ending::Finish;
    r.finishTime = 39.632900238f;
    r.frames = 2553;
    r.splits = {10.5f, 20.25f};
    r.controls = {"accelerator", "brakepedal", "pauseb"};
    for (std::int64_t f = 0; f < 2500; f += 18)
        r.events.push_back({f, static_cast<std::uint16_t>((f / 18) % 3),
                            static_cast<replay::Change>((f / 18) % 3)});
    return r;
}

// A folder of this test run's own under the system's temporary folder: other builds' tests run
// at the same time on the same machine.
std::filesystem::path ownFolder(const std::string& name) {
    return std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
}

TEST(ReplayFile, WhatIsWrittenIsReadBackAndAChangeEveryThirdOfASecondIsTwoBytes) {
    const replay::Replay r = sample();
    const auto bytes = replay::encode(r);
    const auto back = replay::decode(bytes);
    ASSERT_TRUE(back.replay) << back.error;
    EXPECT_EQ(*back.replay, r);
    // Header and check aside, each change of the pedals costs two bytes.
    EXPECT_LE(bytes.size(), 140 + 2 * r.events.size());
}

TEST(ReplayFile, BrokenCutOffForeignAndRandomFilesAreRefusedWithAReason) {
    const auto good = replay::encode(sample());
    auto cut = [&](std::size_t n) {
        return std::vector<std::uint8_t>(good.begin(), good.begin() + n);
    };
    auto flipped = good;
    flipped[40] ^= 0x10;
    auto version = good;
    version[4] = 9;
    const std::vector<std::uint8_t> save = {0x00, 0x01, 0x00, 0x00, 0x00,
                                            0xff, 0xff, 0xff, 0xff, 0x01};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"empty", {}, "too short"},
        {"the magic alone", cut(4), "cut off"},
        {"cut after the header", cut(30), "cut off"},
        {"cut before the last byte", cut(good.size() - 1), "cut off"},
        {"a byte altered", flipped, "damaged"},
        {"another format version", version, "format 9"},
        {"a save file", save, "not a replay"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto d = replay::decode(c.bytes);
        EXPECT_FALSE(d.replay);
        EXPECT_NE(d.error.find(c.says), std::string::npos) << d.error;
    }
    // Random bytes behind a good magic and version: refused, never a crash.
    std::mt19937 gen(7);
    for (int i = 0; i < 2000; ++i) {
        std::vector<std::uint8_t> junk(good.begin(), good.begin() + 5);
        junk.resize(5 + gen() % 300);
        for (std::size_t k = 5; k < junk.size(); ++k) junk[k] = static_cast<std::uint8_t>(gen());
        EXPECT_FALSE(replay::decode(junk).replay);
    }
}

// Values a writer would never put in, behind a valid check: the reader still refuses them.
TEST(ReplayFile, OutOfRangeFieldsAreRefusedEvenWithAValidCheck) {
    struct Case {
        const char* what;
        void (*spoil)(replay::Replay&);
        const char* says;
    } cases[] = {
        {"an event past the end", [](replay::Replay& r) { r.events.back().frame = r.frames + 1; },
         "after the end"},
        {"an event of no button", [](replay::Replay& r) { r.events.back().control = 3; },
         "no button"},
        {"a negative finish", [](replay::Replay& r) { r.finishTime = -1; }, "finish time"},
        {"a name too long", [](replay::Replay& r) { r.player.assign(300, 'a'); }, "longer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        replay::Replay r = sample();
        c.spoil(r);
        const auto d = replay::decode(replay::encode(r));
        EXPECT_FALSE(d.replay);
        EXPECT_NE(d.error.find(c.says), std::string::npos) << d.error;
    }
}

TEST(ReplayFile, AFileIsReplacedWholeAndAMissingOneIsNamed) {
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("replay-file-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "a.rpl").string();
    std::string error;
    ASSERT_TRUE(replay::writeFile(path, sample(), &error)) << error;
    replay::Replay other = sample();
    other.player = "Other";
    ASSERT_TRUE(replay::writeFile(path, other, &error)) << error;
    const auto read = replay::readFile(path);
    ASSERT_TRUE(read.replay) << read.error;
    EXPECT_EQ(read.replay->player, "Other");
    // Only the file itself is left: no temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    const auto missing = replay::readFile((dir / "none.rpl").string());
    EXPECT_FALSE(missing.replay);
    EXPECT_NE(missing.error.find("none.rpl"), std::string::npos);
    EXPECT_FALSE(replay::writeFile((dir / "no-folder" / "b.rpl").string(), sample(), &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

// The digest follows every file the level is built from: its scene and its prefabs.
TEST(ReplayFile, TheLevelDigestChangesWithTheSceneAndWithAPrefabItUses) {
    namespace fs = std::filesystem;
    const fs::path copy = ownFolder("replay-digest-test");
    fs::remove_all(copy);
    fs::create_directories(copy / "scenes");
    fs::copy(fs::path(SCOOTER_DATA_DIR) / "prefabs", copy / "prefabs");
    const std::string scene = "scenes/level.json";
    std::ofstream(copy / scene)
        << R"({"format": 1, "objects": [{"prefab": "coin"}, {"prefab": "scooter"}]})";
    std::string error;
    const auto stock = replay::levelDigest(copy, scene, &error);
    ASSERT_TRUE(stock) << error;
    auto append = [](const fs::path& p) { std::ofstream(p, std::ios::app) << ' '; };
    append(copy / "prefabs/coin.json");
    const auto coin = replay::levelDigest(copy, scene, &error);
    EXPECT_NE(coin, stock);
    append(copy / scene);
    EXPECT_NE(replay::levelDigest(copy, scene, &error), coin);
    fs::remove(copy / "prefabs/scooter.json");
    EXPECT_FALSE(replay::levelDigest(copy, scene, &error));
    EXPECT_NE(error.find("scooter.json"), std::string::npos) << error;
    fs::remove_all(copy);
}

// A level made from a source file is digested as the scene it makes: a change
// of layout alone is none, a change of what it makes is, and a source the
// maker refuses gives no digest but the maker's reason.
TEST(ReplayFile, ALevelMadeFromItsSourceIsDigestedAsTheSceneItMakes) {
    namespace fs = std::filesystem;
    const fs::path copy = ownFolder("replay-digest-made-test");
    fs::remove_all(copy);
    fs::create_directories(copy);
    fs::copy(fs::path(SCOOTER_DATA_DIR) / "prefabs", copy / "prefabs");
    const replay::SceneMaker make = [](const std::string& text, const std::string& file) {
        const auto src = nlohmann::json::parse(text);
        if (!src.contains("thing")) throw std::runtime_error(file + ": no thing");
        return nlohmann::json{{"format", 1},
                              {"objects", nlohmann::json::array({{{"prefab", src["thing"]}}})}};
    };
    auto digest = [&](const std::string& text, std::string* error) {
        std::ofstream(copy / "source.json", std::ios::trunc) << text;
        return replay::levelDigest(copy, "source.json", error, make);
    };
    std::string error;
    const auto coin = digest(R"({"thing": "coin"})", &error);
    ASSERT_TRUE(coin) << error;
    EXPECT_EQ(digest("{\n  \"thing\":   \"coin\"\n}\n", &error), coin);
    const auto scooter = digest(R"({"thing": "scooter"})", &error);
    ASSERT_TRUE(scooter) << error;
    EXPECT_NE(scooter, coin);
    std::ofstream(copy / "prefabs/scooter.json", std::ios::app) << ' ';
    EXPECT_NE(digest(R"({"thing": "scooter"})", &error), scooter);
    EXPECT_FALSE(digest(R"({"other": 1})", &error));
    EXPECT_NE(error.find("source.json: no thing"), std::string::npos) << error;
    // A player's level file digests the same wherever it is kept: another machine's game (the
    // server proving it) has it elsewhere.
    std::optional<replay::Digest> placed[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path where = copy / ("folder" + std::to_string(i)) / "mine.json";
        fs::create_directories(where.parent_path());
        std::ofstream(where) << R"({"thing": "coin"})";
        placed[i] = replay::levelDigest(copy, where.string(), &error, make);
        ASSERT_TRUE(placed[i]) << error;
    }
    EXPECT_EQ(placed[0], placed[1]);
    fs::remove_all(copy);
}

}  // namespace
