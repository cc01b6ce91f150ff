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

#include "app/custom_levels.h"
#include "app/level_scenes.h"
#include "common/medals.h"
#include "common/numfmt.h"
#include "engine/net/secure_channel.h"
#include "engine/services/local_services.h"
#include "menus/my_levels.h"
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
    // MY LEVELS lists it from now on, as a level the player added.
    game().scenes().load("levels");
    ASSERT_TRUE(app::runUntilScene(game(), "levels"));
    click("mylevelsb");
    frames(1);
    const auto& listed = game().scene().findAny("mylevels")->get<MyLevels>()->entries();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].file, fs::weakly_canonical(file));
    EXPECT_FALSE(listed[0].downloaded);
    expectNothingKept();
}

// MY LEVELS' PLAY: the level's race rides to its finish, and its time goes to the services
// store with its replay. The author's own level takes its author's time from their best
// finish; a downloaded one keeps the one it was published with. Back on MY LEVELS the level's
// panel shows the time and the medal.
TEST_F(PlayedLevels, ALevelPlayedFromMyLevelsKeepsItsTimeAndMedalInTheServicesStore) {
    store(save::SaveRecord{});
    const fs::path own = data_.path() / "levels" / "a-short.json";
    const fs::path shared = data_.path() / "levels" / "shared" / "b-shared.json";
    fs::create_directories(shared.parent_path());
    std::ofstream(own) << kShortLevel;
    const std::string sharedText = R"({"format": 1, "title": "Far Away", "theme": "meadow",
        "finish": 60, "road": [[0, 0], [100, 0]]})";
    std::ofstream(shared) << sharedText;
    const auto sharedKey = engine::net::sha256(
        {reinterpret_cast<const std::uint8_t*>(sharedText.data()), sharedText.size()});
    app::LaunchOptions o;
    o.scene = "levels";
    start(o, "levels");
    auto* services = dynamic_cast<engine::services::LocalServices*>(&game().services());
    ASSERT_NE(services, nullptr);
    // The shared level came with its author's time of 10 s: out of reach, the medals follow it.
    services->setLevelAuthorTime(sharedKey, 10000, {});
    services->waitIdle();
    auto* mine = game().scene().findAny("mylevels")->get<MyLevels>();

    struct Case {
        int row;
        fs::path file;
        bool authored;
    };
    for (const Case& c : {Case{1, own, true}, Case{2, shared, false}}) {
        SCOPED_TRACE(c.file.filename().string());
        click("mylevelsb");
        frames(1);
        services->waitIdle();
        frames(1);
        click("mylevel" + std::to_string(c.row - 1) + "b");
        frames(1);
        ASSERT_NE(mine->chosen(), nullptr);
        EXPECT_EQ(mine->chosen()->file, c.file);
        click("mineplay");
        ASSERT_TRUE(app::runUntilScene(game(), app::kLevelFileScene));
        const float time = holdToTheFinish();
        ASSERT_GT(time, 0.f);
        services->waitIdle();
        frames(2);
        const std::int64_t ms = std::llround(static_cast<double>(time) * 1000);
        const std::string shown = numfmt::raceTime(static_cast<float>(ms) / 1000.f);
        auto* results = race();
        EXPECT_EQ(results->bestTimeText->text, "BEST " + shown);
        EXPECT_EQ(results->medalText->text.rfind(c.authored ? "AUTHOR " : "", 0), 0u)
            << results->medalText->text;
        EXPECT_TRUE(results->newBestMark->activeSelf());
        click("leaveb");
        // The way out may show an interstitial, closed as a player would once it lets them.
        for (int f = 0; f < 60 * 8 && game().scenes().activeName() != "levels"; ++f) {
            if (game().suspended() && f % 30 == 0) {
                game().input().controlDown("Escape");
                game().input().controlUp("Escape");
            }
            frames(1);
        }
        ASSERT_TRUE(app::runUntilScene(game(), "levels"));
        frames(1);
        services->waitIdle();
        frames(2);
        mine = game().scene().findAny("mylevels")->get<MyLevels>();
        // Back on MY LEVELS, on the level's panel.
        ASSERT_NE(mine->chosen(), nullptr);
        EXPECT_EQ(mine->chosen()->file, c.file);
        EXPECT_TRUE(mine->detail->activeInHierarchy());
        EXPECT_EQ(mine->best->text, "BEST TIME : " + shown);
        const auto& record = mine->chosen()->record;
        ASSERT_TRUE(record);
        EXPECT_EQ(record->bestMs, ms);
        EXPECT_FALSE(record->replay.empty());
        EXPECT_EQ(record->authorMs, c.authored ? ms : 10000);
        EXPECT_EQ(mine->medal->text,
                  medals::line(static_cast<float>(ms) / 1000.f,
                               medals::fromAuthor(static_cast<float>(record->authorMs) / 1000.f)));
        // Finished by its author: it can be published. A download cannot.
        EXPECT_EQ(mine->publishButton->interactable, c.authored);
        click("minedetailback");
        frames(1);
    }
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

// The shipped data with level 1's file again as level 21, listed after level 20.
void addATwentyFirstLevel(const fs::path& assets) {
    fs::copy(SCOOTER_DATA_DIR, assets, fs::copy_options::recursive);
    fs::copy_file(assets / "levels/level1.json", assets / "levels/level21.json");
    nlohmann::json build;
    std::ifstream(assets / "build.json") >> build;
    auto& scenes = build["scenes"];
    for (std::size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i]["name"] == "level20") {
            const nlohmann::json entry = {
                {"name", "level21"}, {"file", "levels/level21.json"}, {"build", "level"}};
            scenes.insert(scenes.begin() + static_cast<long>(i) + 1, entry);
            break;
        }
    std::ofstream(assets / "build.json", std::ios::trunc) << build.dump(1);
}

TEST_F(PlayedLevels, ATwentyFirstLevelInTheDataIsALevelOfTheGame) {
    TempDir assets;
    addATwentyFirstLevel(assets.path());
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

// The level select pages past twenty levels: the 21st is the first button of a second page,
// and its RIDE! starts it.
TEST_F(PlayedLevels, TheLevelSelectGivesATwentyFirstLevelAButtonOnASecondPage) {
    TempDir assets;
    addATwentyFirstLevel(assets.path());
    store(save::SaveRecord{});
    app::LaunchOptions o;
    o.assets = assets.path();
    o.scene = "levels";
    start(o, "levels");
    auto shown = [&](const std::string& name) {
        auto* obj = game().scene().findAny(name);
        return obj && obj->activeInHierarchy();
    };
    auto text = [&](const std::string& name) {
        return game().scene().findAny(name)->get<engine::Text>()->text;
    };
    EXPECT_TRUE(shown("level20b"));
    EXPECT_FALSE(shown("levelsprev"));
    ASSERT_TRUE(shown("levelsnext"));
    click("levelsnext");
    frames(1);
    EXPECT_TRUE(shown("level1b"));
    EXPECT_EQ(text("level1num"), "21");
    EXPECT_EQ(text("level1time"), "--");
    EXPECT_FALSE(shown("level2b"));
    EXPECT_FALSE(shown("levelsnext"));
    EXPECT_TRUE(shown("levelsprev"));
    click("level1b");
    frames(1);
    EXPECT_EQ(text("levelnum"), "LEVEL 21");
    click("launchb");
    ASSERT_TRUE(app::runUntilScene(game(), "level21"));
    EXPECT_GT(holdToTheFinish(), 0.f);
    // Back to the level select on the 21st level's page.
    game().scenes().load("levels");
    ASSERT_TRUE(app::runUntilScene(game(), "levels"));
    EXPECT_EQ(text("level1num"), "21");
    EXPECT_TRUE(shown("levelsprev"));
}

}  // namespace
