// MY LEVELS on the level select of a real headless game: the data folder's level files with
// their best times and medals from the services store, a file at fault named with its reason,
// and the game server's shared levels browsed and downloaded into the folder (the real server
// process on 127.0.0.1).

#include "menus/my_levels.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/boot.h"
#include "app/level_scenes.h"
#include "engine/core/game.h"
#include "engine/core/scene.h"
#include "engine/core/ui.h"
#include "engine/services/score_store.h"
#include "race/race_controller.h"
#include "server/sha256.h"
#include "server/store.h"
#include "tests/net/server_fixture.h"

using namespace nettest;

namespace {

const std::string kLevel =
    R"({"format": 1, "title": "Flat Out", "theme": "meadow", "finish": 100, "road": [[0, 0], [120, 0]]})";

std::vector<std::uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

class MyLevelsTest : public ::testing::Test {
  protected:
    void boot(const std::string& server = "") {
        app::LaunchOptions o;
        o.data = data_.path();
        o.logToStderr = false;
        o.server = server;
        game_ = app::startGame(o);
        game_->scenes().load("levels");
        ASSERT_TRUE(app::runUntilScene(*game_, "levels", 10));
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game_->frame();
    }
    bool until(const std::function<bool()>& done) {
        // A limit for the server's answer (a proof rides far slower under a sanitizer), not a
        // figure.
        auto end = Clock::now() + Ms(30000);
        while (!done()) {
            if (Clock::now() > end) return false;
            game_->frame();
            std::this_thread::sleep_for(Ms(1));
        }
        return true;
    }
    void click(const std::string& name) {
        auto* o = game_->scene().findAny(name);
        ASSERT_NE(o, nullptr) << name;
        game_->input().clickButton(o->get<engine::Button>());
        frames(1);
    }
    std::string text(const std::string& name) {
        auto* o = game_->scene().findAny(name);
        auto* t = o ? o->get<engine::Text>() : nullptr;
        return t ? t->text : "(no " + name + ")";
    }
    bool shown(const std::string& name) {
        auto* o = game_->scene().findAny(name);
        return o && o->activeInHierarchy();
    }
    MyLevels* screen() { return game_->scene().findAny("mylevels")->get<MyLevels>(); }
    // PLAY on the level's panel, the accelerator held to the finish, and the results left
    // (closing the interstitial on the way, as a player would) back to the level's panel.
    void playToTheFinish() {
        click("mineplay");
        ASSERT_TRUE(app::runUntilScene(*game_, app::kLevelFileScene));
        frames(2);
        auto* gas = game_->scene().findAny("accelerator");
        ASSERT_NE(gas, nullptr);
        game_->input().pressButton(gas->get<engine::Button>());
        auto* race = game_->scene().findAny("race")->get<RaceController>();
        for (int f = 0; f < 60 * 60 && !race->finished; ++f) game_->frame();
        ASSERT_TRUE(race->finished);
        game_->input().releaseButton(gas->get<engine::Button>());
        frames(2);
        click("leaveb");
        for (int f = 0; f < 60 * 8 && game_->scenes().activeName() != "levels"; ++f) {
            if (game_->suspended() && f % 30 == 0) {
                game_->input().controlDown("Escape");
                game_->input().controlUp("Escape");
            }
            frames(1);
        }
        ASSERT_TRUE(app::runUntilScene(*game_, "levels"));
    }
    void write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(data_.path() / "levels");
        std::ofstream(data_.path() / "levels" / name) << text;
    }

    TempDir data_;
    std::unique_ptr<engine::Game> game_;
};

}  // namespace

TEST_F(MyLevelsTest, ListsTheFoldersLevelsWithTheirBestTimesAndMedalsAndSaysWhatIsAtFault) {
    write("a-flat.json", kLevel);
    write("b-broken.json", R"({"format": 1, "theme": "meadow", "road": []})");
    boot();
    // The player's best on the level and its author's time, as a finish and a download keep them.
    const auto key = server::sha256(bytesOf(kLevel));
    {
        engine::services::ScoreStore store;
        ASSERT_TRUE(store.open(data_.path() / "services.db")) << store.error();
        auto profile = store.lastProfile();
        ASSERT_TRUE(profile && !profile->empty());
        ASSERT_TRUE(store.keepLevelRun(key, *profile, 42000, bytesOf("replay")));
        ASSERT_TRUE(store.setAuthorTime(key, 40000));
    }
    click("mylevelsb");
    EXPECT_TRUE(shown("mylevelscanvas"));
    EXPECT_FALSE(shown("levellist"));
    ASSERT_TRUE(until([&] { return text("mylevel0time") != "--"; }));
    EXPECT_EQ(text("mylevel0name"), "FLAT OUT");
    EXPECT_EQ(text("mylevel0time"), "GOLD 42.00");  // gold is 43.20 for an author's 40.00
    EXPECT_EQ(text("mylevel1name"), "B-BROKEN");
    EXPECT_EQ(text("mylevel1time"), "NOT A LEVEL");
    EXPECT_FALSE(shown("mylevel2b"));
    click("mylevel1b");
    EXPECT_NE(text("mylevelsmsg").find("b-broken.json"), std::string::npos) << text("mylevelsmsg");
    // Without a game server, nothing to browse, in words.
    click("browseb");
    EXPECT_NE(text("browsemsg").find("NEED A GAME SERVER"), std::string::npos) << text("browsemsg");
    click("browseclose");
    click("mylevelsclose");
    EXPECT_TRUE(shown("levellist"));
}

TEST_F(MyLevelsTest, SharedLevelsAreBrowsedAndOneDownloadedIntoMyLevelsWithItsAuthorsMedals) {
    TempDir serverData;
    const auto file = bytesOf(kLevel);
    const auto key = server::sha256(file);
    {
        std::string error;
        auto store = server::openSqlite(serverData.path() / "accounts.db", error);
        ASSERT_TRUE(store) << error;
        auto ann = store->create(*server::newToken(), "Ann");
        bool fresh = false;
        ASSERT_TRUE(store->publish(ann->id, key, "Flat Out", 40000, file, bytesOf("r"), fresh));
    }
    ServerProcess server(serverData.path());
    ASSERT_NE(server.port(), 0);
    boot("127.0.0.1:" + std::to_string(server.port()));
    click("mylevelsb");
    click("browseb");
    ASSERT_TRUE(until([&] { return shown("shared0b"); })) << text("browsemsg");
    EXPECT_EQ(text("shared0name"), "FLAT OUT \xE2\x80\x94 Ann");
    EXPECT_EQ(text("shared0info"), "AUTHOR 40.00  0 PLAYS");
    click("shared0b");
    ASSERT_TRUE(until([&] { return text("browsemsg") == "FLAT OUT IS IN MY LEVELS"; }))
        << text("browsemsg");
    click("browseclose");
    ASSERT_EQ(screen()->entries().size(), 1u);
    EXPECT_EQ(screen()->entries()[0].key, key);
    std::ifstream in(screen()->entries()[0].file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kLevel);
    // No time yet: the author's medals to aim for.
    ASSERT_TRUE(until([&] { return text("mylevel0time") == "--"; }));
    engine::services::ScoreStore store;
    ASSERT_TRUE(store.open(data_.path() / "services.db"));
    EXPECT_EQ(store.levelRecord(key, *store.lastProfile())->authorMs, 40000);
}

// PUBLISH sends the author's finish and its replay to the real server, which rides the replay on
// the level's file before it takes it; the panel shows the server's answer in words, a forged
// replay's refusal as much as a proved finish's welcome. The published level is then on the
// server's shelf.
TEST_F(MyLevelsTest, PublishSendsTheAuthorsFinishAndShowsTheServersAnswer) {
    const std::string forged =
        R"({"format": 1, "title": "Forged", "theme": "meadow", "finish": 80, "road": [[0, 0], [90, 0]]})";
    write("a-flat.json", kLevel);
    write("b-forged.json", forged);
    TempDir serverData;
    ServerProcess server(serverData.path());
    ASSERT_NE(server.port(), 0);
    boot("127.0.0.1:" + std::to_string(server.port()));
    {
        // A finish no ride made: 5 s on 80 m, with a replay that is none.
        engine::services::ScoreStore store;
        ASSERT_TRUE(store.open(data_.path() / "services.db")) << store.error();
        ASSERT_TRUE(store.keepLevelRun(server::sha256(bytesOf(forged)), *store.lastProfile(), 5000,
                                       bytesOf("forged replay")));
    }
    click("mylevelsb");
    ASSERT_TRUE(until([&] { return text("mylevel1time") != "--"; }));
    click("mylevel1b");
    ASSERT_TRUE(screen()->publishButton->interactable);
    click("minepublish");
    ASSERT_TRUE(until([&] { return text("minemsg").rfind("PUBLISHING", 0) != 0; }));
    EXPECT_EQ(text("minemsg").rfind("NOT PUBLISHED: ", 0), 0u) << text("minemsg");
    EXPECT_GT(text("minemsg").size(), std::string("NOT PUBLISHED: ").size());

    // Not finished yet: PUBLISH waits for the author's finish.
    click("minedetailback");
    click("mylevel0b");
    EXPECT_FALSE(screen()->publishButton->interactable);
    playToTheFinish();
    ASSERT_NE(screen()->chosen(), nullptr);
    ASSERT_TRUE(until([&] { return screen()->publishButton->interactable; }));
    click("minepublish");
    ASSERT_TRUE(until([&] { return text("minemsg").rfind("PUBLISHING", 0) != 0; }));
    EXPECT_EQ(text("minemsg"), "PUBLISHED: FLAT OUT IS ON THE GAME SERVER");
    click("minedetailback");
    click("browseb");
    ASSERT_TRUE(until([&] { return shown("shared0b"); })) << text("browsemsg");
    EXPECT_EQ(text("shared0name").rfind("FLAT OUT \xE2\x80\x94 ", 0), 0u) << text("shared0name");
    ASSERT_EQ(screen()->shelf().size(), 1u);
    EXPECT_EQ(screen()->shelf()[0].name, "Flat Out");  // published under its title as written
    EXPECT_FALSE(shown("shared1b"));
}

// A shared level downloaded, played from its panel to the finish: the time goes to the level's
// board on the server, proved by its replay, and the panel's board shows it above the author's.
TEST_F(MyLevelsTest, ASharedLevelPlayedPostsItsTimeToItsBoard) {
    TempDir serverData;
    const auto file = bytesOf(kLevel);
    {
        std::string error;
        auto store = server::openSqlite(serverData.path() / "accounts.db", error);
        ASSERT_TRUE(store) << error;
        auto ann = store->create(*server::newToken(), "Ann");
        bool fresh = false;
        ASSERT_TRUE(store->publish(ann->id, server::sha256(file), "Flat Out", 40000, file,
                                   bytesOf("r"), fresh));
    }
    ServerProcess server(serverData.path());
    ASSERT_NE(server.port(), 0);
    boot("127.0.0.1:" + std::to_string(server.port()));
    click("mylevelsb");
    click("browseb");
    ASSERT_TRUE(until([&] { return shown("shared0b"); })) << text("browsemsg");
    click("shared0b");
    // The download opens its panel, its board on it.
    ASSERT_TRUE(until([&] { return screen()->chosen() != nullptr; })) << text("browsemsg");
    EXPECT_TRUE(screen()->chosen()->downloaded);
    EXPECT_FALSE(screen()->editButton->interactable);
    EXPECT_FALSE(screen()->publishButton->interactable);
    ASSERT_TRUE(until([&] { return text("mineboard0") == "1. Ann  40.00"; })) << text("mineboard0");
    playToTheFinish();
    ASSERT_NE(screen()->chosen(), nullptr);
    EXPECT_TRUE(screen()->chosen()->downloaded);
    // The server rides the replay before the time stands: the panel asked again until it does.
    ASSERT_TRUE(until([&] {
        if (text("mineboard3").rfind("YOU: 1. ", 0) == 0) return true;
        click("minedetailback");
        click("mylevel0b");
        frames(20);
        return false;
    })) << text("mineboard0")
        << " / " << text("mineboard3");
    EXPECT_EQ(text("mineboard1"), "2. Ann  40.00");
}
