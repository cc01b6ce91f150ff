// Levels past the twenty shipped ones: a level file played with --level-file,
// and a 21st level added to the game's data. Both ride to their finish, and
// neither keeps a time in the save file (its twenty levels stay as they are)
// nor unlocks an achievement of the shipped levels.

#include "race_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "app/level_scenes.h"
#include "engine/services/local_services.h"
#include "online/level_list.h"
#include "save/savefile.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RaceTest;
using testing_support::TempDir;

// 100 m of flat meadow, the finish at 60 m: the gas alone gets there.
const char* kShortLevel =
    R"({"format": 1, "theme": "meadow", "finish": 60, "road": [[0, 0], [100, 0]],
        "coins": [{"run": 10, "count": 3}]})";

class PlayedLevels : public RaceTest {
  protected:
    void start(app::LaunchOptions o, const std::string& scene) {
        o.data = data_.path();
        o.logToStderr = false;
        game_.reset();
        game_ = app::startGame(o);
        ASSERT_TRUE(app::runUntilScene(*game_, scene));
    }
    // The save's best times and the achievements unlocked, after a finish.
    void expectNothingKept() {
        auto read = save::readsavefile(save::savepath(data_.path()));
        ASSERT_TRUE(read.record);
        ASSERT_TRUE(read.record->bestTimes());
        const auto& times = *read.record->bestTimes();
        EXPECT_TRUE(std::all_of(times.begin(), times.end(), [](float t) { return t == 0; }));
        auto* services = dynamic_cast<engine::services::LocalServices*>(&game().services());
        ASSERT_NE(services, nullptr);
        services->waitIdle();
        frames(1);
        services->showLeaderboards();
        services->waitIdle();
        frames(1);
        const auto* screen = services->leaderboardScreen();
        ASSERT_NE(screen, nullptr);
        for (const auto& a : screen->achievements()) EXPECT_FALSE(a.unlocked) << a.name;
    }
};

TEST_F(PlayedLevels, ALevelFileRidesToItsFinishKeepingNoSavedTimeNorAchievement) {
    store(save::SaveRecord{});
    const fs::path file = data_.path() / "short.json";
    std::ofstream(file) << kShortLevel;
    app::LaunchOptions o;
    o.levelFile = file.string();
    start(o, app::kLevelFileScene);
    EXPECT_GT(holdToTheFinish(), 0.f);
    frames(2);
    expectNothingKept();
}

TEST_F(PlayedLevels, ALevelFileAtFaultStopsTheStartWithItsReason) {
    const fs::path file = data_.path() / "bad.json";
    std::ofstream(file) << R"({"format": 1, "theme": "meadow", "finish": 60})";
    app::LaunchOptions o;
    o.data = data_.path();
    o.logToStderr = false;
    o.levelFile = file.string();
    try {
        app::startGame(o);
        ADD_FAILURE() << "started";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), file.string() + ": road: missing");
    }
}

TEST_F(PlayedLevels, ATwentyFirstLevelInTheDataIsALevelOfTheGame) {
    // The shipped data with level 1's file again as level 21, listed after level 20.
    TempDir assets;
    fs::copy(SCOOTER_DATA_DIR, assets.path(), fs::copy_options::recursive);
    fs::copy_file(assets.path() / "levels/level1.json", assets.path() / "levels/level21.json");
    nlohmann::json build;
    std::ifstream(assets.path() / "build.json") >> build;
    auto& scenes = build["scenes"];
    for (std::size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i]["name"] == "level20") {
            const nlohmann::json entry = {
                {"name", "level21"}, {"file", "levels/level21.json"}, {"build", "level"}};
            scenes.insert(scenes.begin() + static_cast<long>(i) + 1, entry);
            break;
        }
    std::ofstream(assets.path() / "build.json", std::ios::trunc) << build.dump(1);
    store(save::SaveRecord{});
    app::LaunchOptions o;
    o.assets = assets.path();
    o.level = 21;
    start(o, "level21");
    EXPECT_EQ(online::levelCount(game().scenes()), 21);
    EXPECT_EQ(online::leaderboardId(21), "scooterrushlevel21");
    EXPECT_GT(holdToTheFinish(), 0.f);
    frames(2);
    expectNothingKept();
}

}  // namespace
