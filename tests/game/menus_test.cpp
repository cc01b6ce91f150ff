// The menus driven headless through their real scenes: the splash, the main
// menu with its store and settings, the level select, the small screens, the
// settings file, and two whole journeys by keyboard alone and gamepad alone.

#include "race_fixture.h"

#include <cmath>
#include <fstream>

#include "ads/ad_manager.h"
#include "audio/audio_manager.h"
#include "common/medals.h"
#include "common/names.h"
#include "common/numfmt.h"
#include "engine/ads/local_banner.h"
#include "engine/core/audio_source.h"
#include "engine/platform/desktop.h"
#include "menus/game_settings.h"
#include "menus/level_select.h"
#include "menus/main_menu.h"
#include "menus/screens.h"
#include "online/online_race.h"
#include "save/savefile.h"

using testing_support::TempDir;

namespace {

// Each test has its own data folder, and boot() may be called several times on it: the later game
// reads the save and settings the earlier one wrote. That is how the tests tell what reached the
// disk from what was just held in memory. The helpers look objects up by name again at each call,
// because a scene change replaces them.
class MenuTest : public ::testing::Test {
  protected:
    // Starts the game as a player does (the splash) and, unless empty, goes to a scene.
    void boot(const std::string& scene = "Start") {
        app::LaunchOptions o;
        o.data = data_.path();
        o.logToStderr = false;
        // The old game is ended before the new one is made, so two games do not share the data
        // folder or the static instances such as AudioManager::instance.
        game_.reset();
        game_ = app::startGame(o);
        // With an empty name the game is left on the splash, for tests that watch the start
        // itself.
        if (scene.empty()) return;
        game_->scenes().load(scene);
        ASSERT_TRUE(app::runUntilScene(*game_, scene, 10));
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game_->frame();
    }
    engine::Game& game() { return *game_; }
    // findAny also reaches objects that are switched off, such as the closed store panel, so a
    // result here does not mean the object is on screen. Use shown() for that.
    engine::GameObject* obj(const std::string& name) { return game_->scene().findAny(name); }
    bool shown(const std::string& name) {
        auto* o = game_->scene().find(name);
        return o && o->activeInHierarchy();
    }
    // A missing object or text is recorded as a failure and gives an empty string, so the test
    // carries on instead of reading through a null pointer.
    std::string text(const std::string& name) {
        auto* o = obj(name);
        auto* t = o ? o->get<engine::Text>() : nullptr;
        EXPECT_NE(t, nullptr) << name;
        return t ? t->text : std::string();
    }
    engine::Button* button(const std::string& name) {
        auto* o = obj(name);
        EXPECT_NE(o, nullptr) << name;
        return o ? o->get<engine::Button>() : nullptr;
    }
    void click(const std::string& name) {
        // The frame after the click lets the game act on it. Where the click loads a scene, the
        // tests run at least one more frame before they look at the new scene.
        game_->input().clickButton(button(name));
        frames(1);
    }
    // A key or gamepad button pressed and let go, as a player does.
    void tap(const std::string& control) {
        // Press and release get a frame each, so code that looks at the controls once a frame sees
        // the control down and then up. A tap therefore costs two frames.
        game_->input().controlDown(control);
        frames(1);
        game_->input().controlUp(control);
        frames(1);
    }
    // Null when the active scene has no main menu, and the pointer is good just for the scene it
    // was taken from.
    MainMenu* menu() {
        auto* o = game_->scene().find("menu");
        return o ? o->get<MainMenu>() : nullptr;
    }
    LevelSelect* levels() {
        auto* o = game_->scene().find("levelselect");
        return o ? o->get<LevelSelect>() : nullptr;
    }
    std::filesystem::path savePath() const { return save::savepath(data_.path()); }
    // Reads the file back from disk, not the menu's counters. A read that fails is recorded as a
    // failure and gives an empty record, so the caller can go on.
    save::SaveRecord saved() {
        auto r = save::readsavefile(savePath());
        EXPECT_EQ(r.status, save::readstatus::ok) << r.error;
        return r.record.value_or(save::SaveRecord{});
    }
    // Writes a save before the game starts. The name RIDER differs from the TIB of a fresh save,
    // and best1 is the time of level 1, stored at index 0; at 0 no time is set.
    void writeSave(int coins, const save::Upgrades& levels = {}, float best1 = 0) {
        save::SaveRecord w;
        w.setProgress(coins, std::string("RIDER"), levels);
        if (best1 > 0) {
            EXPECT_TRUE(w.setBestTime(best1, 0));
        }
        ASSERT_TRUE(save::writesavefile(savePath(), w, nullptr));
    }
    bool logged(const std::string& needle) {
        for (const auto& l : game_->log().recent())
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }
    // The headless game's desktop, which notes the pages opened and the window switches so that a
    // test can read them. The cast gives null for a desktop of another kind.
    engine::RecordingDesktop* desktop() {
        return dynamic_cast<engine::RecordingDesktop*>(game_->platform<engine::Desktop>());
    }

    // Declared before game_, since members are destroyed in reverse order: the game must be gone
    // before the folder it writes to.
    TempDir data_;
    std::unique_ptr<engine::Game> game_;
};

// ---- splash and the small screens

TEST_F(MenuTest, TheSplashLoadsTheMainMenuOnTheFrameThatReachesFourSeconds) {
    boot("");
    auto* logo = obj("logo")->get<SplashScreen>();
    // Set so that the limit falls between two frames of 1/60 s: the first brings the timer to
    // 3.989, the second to about 4.006.
    logo->timer = 3.99f - 1.f / 60.f - 0.001f;
    frames(1);
    EXPECT_FALSE(game().scenes().hasPending());
    EXPECT_EQ(game().scenes().activeName(), "splash");
    frames(1);  // 3.99 -> 4.006
    EXPECT_EQ(game().scenes().activeName(), names::kStartScene);
    // From the first frame, with nothing forced: the menu after 4 s of frames.
    boot("");
    int n = 0;
    while (game().scenes().activeName() == "splash" && n < 400) {
        frames(1);
        ++n;
    }
    // 4 s at 60 frames a second is 240 frames; one either way allows for the rounding of the added
    // frame times. The cap of 400 ends the loop if the menu does not come.
    EXPECT_GE(n, 239);
    EXPECT_LE(n, 241);
}

TEST_F(MenuTest, TheGameOverScreenReturnsAfterTwoPointFourSecondsWhateverTheTimeScaleWas) {
    boot("level1");
    // A race can leave time slowed down. If the screen kept this scale, its 2.4 s would take 2.4 /
    // 0.3 = 8 s and the last check would fail.
    game().time().timeScale = 0.3f;
    game().scenes().load("gameover");
    frames(2);
    ASSERT_EQ(game().scenes().activeName(), "gameover");
    EXPECT_EQ(game().time().timeScale, 1.f);
    frames(140);  // 2.33 s
    EXPECT_EQ(game().scenes().activeName(), "gameover");
    // Together with the 140 frames before, this makes 146 / 60 = 2.43 s, just past the 2.4 s
    // limit.
    frames(6);
    EXPECT_EQ(game().scenes().activeIndex(), names::kMainMenuIndex);
}

TEST_F(MenuTest, TheLoadingScreenFillsItsBarAndOpensTheMainMenu) {
    // The loading screen asks for the main menu in the frame that builds it,
    // so it is never a scene with no load pending: run up to it by hand.
    boot("");
    game().scenes().load("loading");
    for (int i = 0; i < 10 && game().scenes().activeName() != "loading"; ++i) frames(1);
    ASSERT_EQ(game().scenes().activeName(), "loading");
    EXPECT_TRUE(game().scenes().hasPending());
    for (int i = 0; i < 10 && game().scenes().activeName() == "loading"; ++i) frames(1);
    EXPECT_EQ(game().scenes().activeName(), names::kStartScene);
}

TEST_F(MenuTest, CreditsOpenTheShippedPrivacyPageAndGoBack) {
    boot("credits");
    EXPECT_EQ(game().scenes().activeIndex(), game().scenes().sceneCount() - 2);
    click("privacyb");
    ASSERT_EQ(desktop()->opened.size(), 1u);
    const std::string url = desktop()->opened[0];
    ASSERT_EQ(url.rfind("file://", 0), 0u) << url;
    EXPECT_TRUE(std::filesystem::exists(url.substr(7))) << url;
    EXPECT_NE(url.find("privacy.html"), std::string::npos);
    tap("Escape");
    frames(1);
    EXPECT_EQ(game().scenes().activeIndex(), names::kMainMenuIndex);
}

// ---- the main menu

TEST_F(MenuTest, FirstLaunchWritesTibWithNoCoinsAndShowsThem) {
    // The folder is empty here, so this start has to create the save itself.
    boot();
    auto w = saved();
    EXPECT_EQ(w.name.value_or(""), "TIB");
    EXPECT_EQ(w.coins, 0);
    EXPECT_EQ(text("playercoins"), "0");
    auto* dj = AudioManager::instance;
    EXPECT_EQ(dj->effectsSource->clip(), dj->click);  // the new save's click
    EXPECT_EQ(dj->musicSource->clip(), dj->menuMusic);
    EXPECT_TRUE(shown("play"));
    EXPECT_FALSE(shown("notebook"));
    EXPECT_TRUE(logged("game launched"));
    // The rankings open the services' screen over the menu; QUIT ends the game.
    click("leaderboard");
    frames(1);
    EXPECT_TRUE(game().suspended());
    EXPECT_TRUE(logged("leader"));
    // Escape goes to the services' screen while the game is suspended, so it closes that screen
    // and the menu beneath is ready for the click on QUIT.
    tap("Escape");
    frames(1);
    EXPECT_FALSE(game().suspended());
    click("quitb");
    EXPECT_TRUE(game().quitRequested());
}

TEST_F(MenuTest, AnUnreadableSaveIsKeptAsideAndTheMenuStartsAfresh) {
    { std::ofstream(savePath(), std::ios::binary) << "this is not a save record"; }
    // The stream above stands in a block of its own, so the file is closed and complete before the
    // game reads it.
    boot();
    EXPECT_EQ(saved().name.value_or(""), "TIB");
    int kept = 0;
    std::string keptName;
    for (auto& e : std::filesystem::directory_iterator(data_.path()))
        if (e.path().filename().string().rfind("save.dat.unreadable-", 0) == 0) {
            ++kept;
            keptName = e.path().filename().string();
        }
    // Exactly one copy must remain, and the notice has to give its full name, so that the player
    // can find the old file.
    ASSERT_EQ(kept, 1);
    EXPECT_NE(text("notice").find(keptName), std::string::npos) << text("notice");
}

TEST_F(MenuTest, VolumeMarksSwitchBelowMinus49AndTheMixerFollowsLiveSilentWhenOff) {
    boot();
    click("settings");
    ASSERT_TRUE(menu()->isSettingsOpen());
    struct Case {
        const char* slider;
        const char* on;
        const char* off;
        const char* param;
        float value;
        bool expectOn;
    };
    // The two values stand on either side of the switch: -49 is still on and reaches the mixer as
    // it is, while -49.5 counts as off. The last row for each slider leaves it at -49.5, which is
    // what the save is checked for at the end.
    for (const Case& c : {Case{"musicslider", "musiconb", "musicoffb", "musicvol", -49.f, true},
                          Case{"musicslider", "musiconb", "musicoffb", "musicvol", -49.5f, false},
                          Case{"soundslider", "soundonb", "soundoffb", "sfxvol", -49.f, true},
                          Case{"soundslider", "soundonb", "soundoffb", "sfxvol", -49.5f, false}}) {
        obj(c.slider)->get<engine::Slider>()->setValue(c.value);
        frames(1);
        float db = 0;
        ASSERT_TRUE(game().sound().mixer().getFloat(c.param, db));
        // OFF silences the group; the slider's lowest value alone would still play at -50 dB.
        EXPECT_EQ(db, c.expectOn ? c.value : engine::sound::Mixer::kSilentDb) << c.slider;
        const auto group = std::string(c.param) == "musicvol" ? engine::sound::Group::Music
                                                              : engine::sound::Group::Effects;
        // The gain is checked as well as the decibels, since it must be exactly 0 for silence and
        // not just very small.
        if (!c.expectOn) {
            EXPECT_EQ(game().sound().mixer().gain(group), 0.f) << c.slider;
        }
        EXPECT_EQ(shown(c.on), c.expectOn) << c.slider << " " << c.value;
        EXPECT_EQ(shown(c.off), !c.expectOn) << c.slider << " " << c.value;
    }
    EXPECT_EQ(saved().music, 0.f);  // only the back button saves
    click("back");
    EXPECT_EQ(saved().music, -49.5f);
    EXPECT_EQ(saved().sound, -49.5f);
}

TEST_F(MenuTest, BackFromTheStoreSavesCoinsButNotTheVolumes) {
    boot();
    click("shop");
    // The slider is moved while the store is open. The back button saves according to the panel it
    // closes, so this -30 must not reach the file although the coins do.
    obj("musicslider")->get<engine::Slider>()->setValue(-30);
    menu()->coins = 77;
    click("back");
    EXPECT_EQ(saved().music, 0.f);
    EXPECT_EQ(saved().coins, 77);
}

TEST_F(MenuTest, ARewardedBonusCountsOnceAndIsLostWithoutASave) {
    boot();
    auto* ads = obj(names::kAdManagerObject)->get<AdManager>();
    // Setting the flag stands in for a video watched to its end. The menu takes the flag and
    // clears it in the same frame, so the three further frames add nothing to the 5 coins.
    ads->rewarded = true;
    frames(1);
    EXPECT_FALSE(ads->rewarded);
    EXPECT_EQ(text("playercoins"), "5");
    frames(3);
    EXPECT_EQ(text("playercoins"), "5");
    // Leaving through PLAY does not write the save, so the 5 coins held by the menu are gone once
    // its scene is replaced.
    click("play");
    frames(1);
    EXPECT_EQ(game().scenes().activeName(), names::kLevelsScene);
    EXPECT_EQ(saved().coins, 0);
    // A video watched during a race is credited when the menu runs next.
    ads->rewarded = true;
    game().scenes().load(names::kStartScene);
    frames(3);
    EXPECT_EQ(text("playercoins"), "5");
    click("settings");
    click("back");
    EXPECT_EQ(saved().coins, 5);
}

TEST_F(MenuTest, AVideoWatchedFromTheMenuToItsEndAddsFiveCoins) {
    boot();
    frames(120);  // the video has loaded
    click("videob");
    ASSERT_TRUE(game().suspended());
    for (int i = 0; i < 60 * 8; ++i) frames(1);  // the 5-second video plays out
    // The loop stops as soon as the game runs again, so that no further Escape reaches the menu.
    // The bound of 30 ends it if the video cannot be closed.
    for (int i = 0; i < 30 && game().suspended(); ++i) tap("Escape");  // and is closed
    EXPECT_FALSE(game().suspended());
    frames(2);
    EXPECT_EQ(text("playercoins"), "5");
}

TEST_F(MenuTest, TheBannerShowsInTheMainMenuAndEveryLaunchHidesIt) {
    boot();
    frames(120);  // the house network answers within 1.5 s
    auto* ads = obj(names::kAdManagerObject)->get<AdManager>();
    // Reads the banner afresh at each call; no banner, or one of another kind, counts as not on
    // screen.
    auto onScreen = [&] {
        auto* b = dynamic_cast<engine::ads::LocalBanner*>(ads->banner.get());
        return b && b->onScreen();
    };
    EXPECT_TRUE(onScreen());
    // The manager lives on across scenes, so reaching the menu must not leave a second one beside
    // it. Objects already marked as destroyed may still be listed and are passed over.
    int admanagers = 0;
    for (auto* c : game().scene().all<AdManager>())
        if (!c->object().destroyed()) ++admanagers;
    EXPECT_EQ(admanagers, 1);
    // Both ways of launching are tried, since alone a level is loaded and online the level select
    // stays while a game is looked for. The banner is put up by hand each time, and must be gone
    // in the very frame of the click.
    for (bool single : {true, false}) {
        game().scenes().load(names::kLevelsScene);
        frames(2);
        ads->showBanner();
        frames(120);
        ASSERT_TRUE(onScreen());
        OnlineRace::instance->single = single;
        click("level3b");
        click("launchb");
        EXPECT_FALSE(onScreen()) << single;
        frames(2);
    }
}

TEST_F(MenuTest, DeleteThenRecheckWritesAFreshTibWhileTheMenuKeepsItsCounters) {
    writeSave(500, {2, 0, 0, 0, 0, 0});
    boot();
    auto* m = menu();
    m->deletesave();
    EXPECT_FALSE(std::filesystem::exists(savePath()));
    // With the file gone, this writes a new save with energy 0, but the menu goes on with the
    // energy step of 2 it read at the start.
    m->rechecksave();
    EXPECT_EQ(saved().name.value_or(""), "TIB");
    EXPECT_EQ(saved().upgrades.energy, 0);
    EXPECT_EQ(m->bought.energy, 2);
    click("settings");
    click("back");
    EXPECT_EQ(saved().upgrades.energy, 2);  // the old counters written into the new file
}

TEST_F(MenuTest, NewSaveOpensOnCancelAndWipesOnlyWhenStartOverIsHeldAfterASecondAsk) {
    writeSave(70);
    boot();
    click("newsaveb");
    ASSERT_TRUE(shown("nameslist"));
    // The focus starts on the harmless button, so an Enter pressed too often closes the panel
    // instead of wiping the save.
    EXPECT_EQ(game().input().focused(), button("namecancel"));
    tap("Enter");  // one Enter on the panel as it opens leaves everything
    EXPECT_FALSE(shown("nameslist"));
    EXPECT_EQ(saved().coins, 70);

    click("newsaveb");
    tap("Left");  // to START OVER
    ASSERT_EQ(game().input().focused(), button("savebutton"));
    tap("Enter");  // asks once more
    EXPECT_TRUE(shown("nameslist"));
    EXPECT_EQ(button("savebutton")->label, "HOLD TO WIPE");
    EXPECT_EQ(saved().coins, 70);
    // Keeps Enter down over many frames, unlike tap(), which holds it for one. The last frame lets
    // the release be seen.
    auto hold = [&](int frameCount) {
        game().input().controlDown("Enter");
        frames(frameCount);
        game().input().controlUp("Enter");
        frames(1);
    };
    hold(30);  // half a second is not enough
    EXPECT_TRUE(shown("nameslist"));
    EXPECT_EQ(saved().coins, 70);
    // 61 frames are just over a second, against the half second of the 30 before. The short hold
    // also must not count towards this one, because the key was let go between them.
    hold(61);
    EXPECT_FALSE(shown("nameslist"));
    EXPECT_EQ(saved().coins, 0);
    EXPECT_EQ(menu()->coins, 0);
    // Opened again, the panel asks afresh.
    click("newsaveb");
    EXPECT_EQ(button("savebutton")->label, "START OVER");
}

// ---- the store

TEST_F(MenuTest, TheStoreShowsEachLinesStepsPriceAndBonus) {
    struct Case {
        int line;
        int level;
        const char* key;
        const char* price;
        const char* description;
    };
    // The price and bonus are those of the next step, not of the one owned. With level 1 bought,
    // the price is 30 x 2 = 60 and the bonus 20 x 2 = 40%. At level 5 there is no next step: the
    // price reads MAX and the bonus stays at its full value.
    for (const Case& c :
         {Case{save::Upgrades::kEnergy, 4, "energy", "150", "+100% Tires Friction"},
          Case{save::Upgrades::kSiren, 4, "siren", "150", "+5% siren time"},
          Case{save::Upgrades::kEnergy, 1, "energy", "60", "+40% Tires Friction"},
          Case{save::Upgrades::kSiren, 2, "siren", "90", "+3% siren time"},
          Case{save::Upgrades::kSuspension, 5, "suspension", "MAX", "+100% Suspension Frequency"},
          Case{save::Upgrades::kEngine, 0, "engine", "30", "+20% Engine Torque"}}) {
        save::Upgrades levels;
        levels[c.line] = c.level;
        writeSave(0, levels);
        boot();
        click("shop");
        EXPECT_EQ(text(std::string(c.key) + "price"), c.price) << c.key << c.level;
        EXPECT_EQ(text(std::string(c.key) + "description"), c.description) << c.key << c.level;
        const auto& marks = menu()->lines[c.line].upgrade;
        ASSERT_EQ(marks.size(), 5u);
        // The first `level` marks carry the bought colour and the rest must not, so comparing the
        // two conditions checks both at once.
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(marks[k]->get<engine::Image>()->color == menu()->boughtColor, k < c.level)
                << c.key << " mark " << k;
    }
}

TEST_F(MenuTest, BuyingStepsChargesTheirPricesAndSavesEachOne) {
    writeSave(30);
    boot();
    click("shop");
    click("buyenergy");
    EXPECT_EQ(saved().coins, 0);
    EXPECT_EQ(saved().upgrades.energy, 1);
    EXPECT_EQ(text("energyprice"), "60");
    EXPECT_EQ(text("playercoins"), "0");

    // One coin short of the fifth step's 150: the purchase must leave both the save and the
    // counters alone and say what is missing.
    writeSave(149, {4, 0, 0, 0, 0, 0});
    boot();
    click("shop");
    click("buyenergy");
    EXPECT_EQ(saved().coins, 149);
    EXPECT_EQ(menu()->bought.energy, 4);
    EXPECT_EQ(text("storenote"), "NOT ENOUGH COINS: THIS STEP COSTS 150, YOU HAVE 149");
    // Changes the running menu's coins and not the file, so the saved 0 further down shows that
    // the purchase wrote the result.
    menu()->coins = 150;
    click("buyenergy");
    EXPECT_EQ(text("storenote"), "");  // a step bought clears it
    EXPECT_EQ(saved().coins, 0);
    EXPECT_EQ(saved().upgrades.energy, 5);
    EXPECT_EQ(text("energyprice"), "MAX");
    EXPECT_EQ(menu()->lines[save::Upgrades::kEnergy].upgrade[4]->get<engine::Image>()->color,
              menu()->boughtColor);
    // A sixth step: only the click, nothing spent or saved.
    menu()->coins = 1000;
    // An unchanged write time shows that the refused step did not save at all, which equal
    // contents alone could not tell.
    auto before = std::filesystem::last_write_time(savePath());
    click("buyenergy");
    EXPECT_EQ(menu()->coins, 1000);
    EXPECT_EQ(text("storenote"), "ALREADY AT THE TOP STEP");
    EXPECT_EQ(std::filesystem::last_write_time(savePath()), before);
    EXPECT_EQ(AudioManager::instance->effectsSource->clip(), AudioManager::instance->click);

    // Every line from 0 to 5: 2700 coins.
    writeSave(3000);
    boot();
    click("shop");
    for (const char* line : {"energy", "pins", "siren", "engine", "maxspeed", "suspension"})
        for (int i = 0; i < 6; ++i) click(std::string("buy") + line);
    auto w = saved();
    EXPECT_EQ(w.coins, 300);
    EXPECT_EQ(w.upgrades, (save::Upgrades{5, 5, 5, 5, 5, 5}));
}

// ---- the level select

TEST_F(MenuTest, LevelPanelsShowTheBestTimes) {
    boot(names::kLevelsScene);
    click("level5b");
    EXPECT_EQ(text("levelnum"), "LEVEL 5");
    EXPECT_EQ(text("scoret"), "BEST TIME : --");
    // No time yet: the panel names the first medal to aim for.
    EXPECT_EQ(text("medalt").rfind("BRONZE ", 0), 0u) << text("medalt");
    writeSave(0, {}, 37.5f);
    boot(names::kLevelsScene);
    // The expected texts are built from the medal file the game itself uses, so changed medal
    // times do not break this test.
    const medals::Table table = medals::load(game().files().assetFolder());
    ASSERT_EQ(table.size(), static_cast<size_t>(names::kLevelCount));
    EXPECT_EQ(text("level1time"), medals::shortline(37.5f, table[0]));
    EXPECT_NE(text("level1time").find("37.50"), std::string::npos);
    EXPECT_EQ(text("level2time"), "--");
    click("level1b");
    EXPECT_EQ(text("scoret"), "BEST TIME : 37.50");
    EXPECT_EQ(text("medalt"), medals::line(37.5f, table[0]));
}

TEST_F(MenuTest, BackClosesThePanelFirstThenLeavesForTheMainMenu) {
    boot(names::kLevelsScene);
    click("level2b");
    ASSERT_TRUE(shown("launchb"));
    click("levelsback");
    // The first press is used up by the open panel: no scene load may be waiting after it.
    EXPECT_FALSE(game().scenes().hasPending());
    EXPECT_TRUE(shown("level2b"));
    EXPECT_FALSE(shown("launchb"));
    click("levelsback");
    frames(1);
    EXPECT_EQ(game().scenes().activeIndex(), names::kMainMenuIndex);
}

TEST_F(MenuTest, LaunchingAloneLoadsTheLevelAndOnlineOnlyAsksForAQuickGame) {
    boot(names::kLevelsScene);
    click("level20b");
    click("singleb");
    click("launchb");
    frames(1);
    // Level 20 has scene index 22, two more than its number, so inserting a scene before the
    // levels would shift this.
    EXPECT_EQ(game().scenes().activeIndex(), 22);

    boot(names::kLevelsScene);
    click("level7b");
    click("multib");
    EXPECT_FALSE(OnlineRace::instance->single);
    click("launchb");
    // Online, the click just notes the request and the level. The scene must not change yet, since
    // there is no opponent to ride against.
    EXPECT_FALSE(game().scenes().hasPending());
    EXPECT_EQ(game().scenes().activeName(), names::kLevelsScene);
    EXPECT_TRUE(OnlineRace::instance->quickGame);
    EXPECT_EQ(OnlineRace::instance->quickGameLevel, 7);
    EXPECT_FALSE(text("searching").empty());
}

// ---- pointer, keyboard and settings

TEST_F(MenuTest, APanelKeepsThePointerFromTheButtonsUnderIt) {
    boot();
    writeSave(100);
    obj("notebook")->setActive(true);  // the store panel over a still shown main screen
    // The centre of the covered button, taken as a screen position. A real pointer press is needed
    // here, because click() names its button directly and would not test what lies on top.
    engine::Vec2 shopAt = button("shop")->screenCenter();
    game().input().pointerDown(0, shopAt);
    frames(1);
    EXPECT_FALSE(button("shop")->pressed());
    game().input().pointerUp(0, shopAt);
    frames(1);
    // A button on the panel takes the press.
    menu()->coins = 100;
    engine::Vec2 buyAt = button("buyenergy")->screenCenter();
    // Press and release arrive before the same frame and must still count as one click: 100 - 30 =
    // 70 coins.
    game().input().pointerDown(0, buyAt);
    game().input().pointerUp(0, buyAt);
    frames(1);
    EXPECT_EQ(menu()->coins, 70);
}

TEST_F(MenuTest, ArrowsMoveTheFocusAndSlidersMoveWithLeftAndRight) {
    boot();
    EXPECT_EQ(game().input().focused(), button("play"));
    tap("Down");
    EXPECT_NE(game().input().focused(), button("play"));
    tap("Up");
    EXPECT_EQ(game().input().focused(), button("play"));
    click("settings");
    auto* music = obj("musicslider")->get<engine::Slider>();
    game().input().setFocus(music);
    // A fresh save has the music at 0 dB, and a step is 2.5 dB: two steps left, one by key and one
    // by gamepad, give -5, and one right gives -2.5.
    tap("Left");
    tap("pad:DpadLeft");
    EXPECT_FLOAT_EQ(music->value, -5.f);
    tap("Right");
    EXPECT_FLOAT_EQ(music->value, -2.5f);
}

TEST_F(MenuTest, SettingsFileMissingOrBrokenGivesTheDefaults) {
    const auto file = data_.path() / "settings.json";
    boot();
    EXPECT_TRUE(logged("settings: no "));
    EXPECT_EQ(GameSettings::find(game())->settings, menus::Settings::defaults());
    // The broken files are, in turn, not JSON, an unknown format number, a format of the wrong
    // type twice, text in place of a yes or no, and a gamepad button among the keys. One bad entry
    // makes the whole file fall back to the defaults.
    for (const char* broken :
         {"{not json", R"({"format": 2})", R"({"format": "1"})", R"({"format": {}})",
          R"({"format": 1, "fullscreen": "yes"})",
          R"({"format": 1, "controls": {"accelerate": {"keys": ["pad:A"]}}})"}) {
        // The stream is a temporary, closed at the end of this statement, so the game started next
        // reads the complete file.
        std::ofstream(file) << broken;
        boot();
        EXPECT_TRUE(logged("using the defaults")) << broken;
        EXPECT_EQ(GameSettings::find(game())->settings, menus::Settings::defaults()) << broken;
    }
}

TEST_F(MenuTest, ARebindingIsSavedAndDrivesTheRaceNextTime) {
    boot();
    click("settings");
    click("controlsb");
    ASSERT_TRUE(shown("controlspanel"));
    click("acceleratekey");
    tap("W");
    EXPECT_EQ(button("acceleratekey")->label, "W");
    click("acceleratepad");
    tap("pad:X");
    EXPECT_EQ(button("acceleratepad")->label, "X");
    // Escape while waiting cancels instead of binding.
    click("brakekey");
    tap("Escape");
    EXPECT_EQ(button("brakekey")->label, "LEFT");
    EXPECT_EQ(button("brakekey2")->label, "A");
    EXPECT_TRUE(shown("controlspanel"));

    // A new game on the same folder, so the bindings tested here come from the settings file. The
    // old key Right must no longer work, and W is let go first so that it cannot hide that.
    boot("level1");
    auto* accel = button("accelerator");
    game().input().controlDown("W");
    frames(1);
    EXPECT_TRUE(accel->pressed());
    game().input().controlUp("W");
    game().input().controlDown("Right");
    frames(1);
    EXPECT_FALSE(accel->pressed());
    game().input().controlDown("pad:X");
    frames(1);
    EXPECT_TRUE(accel->pressed());

    boot();
    click("settings");
    click("controlsb");
    click("restoreb");
    EXPECT_EQ(button("acceleratekey")->label, "RIGHT");
    menus::Settings s;
    std::string why;
    // Parses the file on the disk itself: the button's label would be right even if restoring had
    // not been saved.
    ASSERT_TRUE(
        menus::parseSettings(*engine::Files::readAll(game().files().settingsFile()), s, why))
        << why;
    EXPECT_EQ(s, menus::Settings::defaults());
}

TEST_F(MenuTest, TheFullscreenSwitchReachesTheDesktopAndTheFile) {
    boot();
    click("settings");
    click("fullscreenb");
    EXPECT_TRUE(desktop()->fullscreen());
    EXPECT_EQ(button("fullscreenb")->label, "FULLSCREEN : ON");
    boot();
    frames(1);
    EXPECT_TRUE(desktop()->fullscreen());  // the new game's desktop switched from the file
}

TEST_F(MenuTest, VsyncAndFrameRateSwitchesReachTheDesktopAndTheFile) {
    boot();
    click("settings");
    EXPECT_EQ(button("vsyncb")->label, "VSYNC : ON");
    EXPECT_EQ(button("frameRateb")->label, "FRAME RATE (F3) : OFF");
    click("vsyncb");
    click("frameRateb");
    EXPECT_FALSE(desktop()->vsync());
    EXPECT_EQ(button("vsyncb")->label, "VSYNC : OFF");
    EXPECT_EQ(button("frameRateb")->label, "FRAME RATE (F3) : ON");
    // The labels and the desktop show the running game's state; reading the file shows that both
    // switches were also saved.
    menus::Settings s;
    std::string why;
    ASSERT_TRUE(
        menus::parseSettings(*engine::Files::readAll(game().files().settingsFile()), s, why));
    EXPECT_FALSE(s.vsync);
    EXPECT_TRUE(s.frameRate);
}

TEST_F(MenuTest, TheVolumeSwitchesAreReachedAndUsedByKeys) {
    boot();
    click("settings");
    auto* music = obj("musicslider")->get<engine::Slider>();
    game().input().setFocus(music);
    tap("Left");  // -2.5 dB, the volume the switch brings back
    tap("Tab");
    ASSERT_EQ(game().input().focused(), button("musiconb"));
    tap("Enter");
    // Switching off moves the slider to its lowest value, yet the volume before it is remembered:
    // the second Enter brings back -2.5 and not 0.
    EXPECT_FLOAT_EQ(music->value, music->minValue);
    EXPECT_TRUE(shown("musicoffb"));
    EXPECT_FALSE(shown("musiconb"));
    // The focus stays on the switch, so the same key turns it back on.
    EXPECT_EQ(game().input().focused(), button("musicoffb"));
    tap("Enter");
    EXPECT_FLOAT_EQ(music->value, -2.5f);
    EXPECT_TRUE(shown("musiconb"));
    EXPECT_EQ(game().input().focused(), button("musiconb"));
}

TEST_F(MenuTest, AKeySetForTwoActionsIsShownNotTakenAway) {
    boot();
    click("settings");
    click("controlsb");
    EXPECT_EQ(text("controlsprompt"), "CHOOSE A CONTROL TO CHANGE IT");
    click("acceleratekey2");
    // The same key may stand under two actions. The new binding is accepted and the old one kept,
    // with both marked, so the player decides which to change.
    tap("A");  // brake's second key
    EXPECT_EQ(button("acceleratekey2")->label, "A");
    EXPECT_EQ(button("brakekey2")->label, "A");
    const engine::Color red = obj("controls")->get<ControlsMenu>()->clashColor;
    for (const char* marked : {"acceleratekey2", "brakekey2"})
        EXPECT_EQ(button(marked)->color, red) << marked;
    // Just the two slots that share the key are marked, not the other key of the same action.
    EXPECT_NE(button("acceleratekey")->color, red);
    EXPECT_EQ(text("controlsprompt"), "A IS SET FOR ACCELERATE AND BRAKE");
    click("controlsback");
    EXPECT_EQ(text("clashnotice"), "CONTROLS: A IS SET FOR ACCELERATE AND BRAKE");

    // Delete takes the second key away, and the clash with it.
    click("controlsb");
    click("acceleratekey2");
    // While a slot waits for a control, Delete empties it instead of being bound. It works here
    // because accelerate still has its first key.
    tap("Delete");
    EXPECT_EQ(button("acceleratekey2")->label, "--");
    EXPECT_NE(button("brakekey2")->color, red);
    EXPECT_EQ(text("controlsprompt"), "CHOOSE A CONTROL TO CHANGE IT");
    click("controlsback");
    EXPECT_EQ(text("clashnotice"), "");
}

// ---- whole journeys

struct Controls {
    // The names of the controls of one device. The four directions move the focus, `use` presses
    // the focused button, `back` closes a panel or leaves a scene, and `gas` is held during the
    // race.
    const char* up;
    const char* down;
    const char* left;
    const char* right;
    const char* use;
    const char* back;
    const char* gas;
};

// Runs the same journey once for each set of controls. Buttons are reached by moving the focus, so
// a button the directions cannot lead to fails the test, which click() would not notice.
class Journey : public MenuTest, public ::testing::WithParamInterface<Controls> {
  protected:
    // Moves the focus to a button with the direction controls alone, as a
    // player looking at the screen would.
    void focusOn(const std::string& name) {
        const Controls& c = GetParam();
        engine::Widget* target = button(name);
        // Each round looks again at where the focus is and taps along the longer distance; y grows
        // downwards. A target 300 to the right and 100 below gives a tap right, and equal
        // distances go up or down. Twelve taps without arriving count as a failure.
        for (int i = 0; i < 12 && game().input().focused() != target; ++i) {
            auto* f = game().input().focused();
            ASSERT_NE(f, nullptr);
            engine::Vec2 d{target->screenCenter().x - f->screenCenter().x,
                           target->screenCenter().y - f->screenCenter().y};
            tap(std::abs(d.x) > std::abs(d.y) ? (d.x > 0 ? c.right : c.left)
                                              : (d.y > 0 ? c.down : c.up));
        }
        ASSERT_EQ(game().input().focused(), target) << name;
    }
    void use(const std::string& name) {
        focusOn(name);
        tap(GetParam().use);
        frames(1);
    }
};

TEST_P(Journey, FromTheSplashThroughTheStoreAndARaceBackToTheMenu) {
    const Controls& c = GetParam();
    writeSave(40);
    boot("");
    // The splash alone takes about 240 frames, so the limit given here is larger than those for
    // the other scenes.
    ASSERT_TRUE(app::runUntilScene(game(), names::kStartScene, 300));
    frames(1);
    EXPECT_EQ(text("playercoins"), "40");

    use("shop");
    ASSERT_TRUE(shown("notebook"));
    use("buyenergy");
    EXPECT_EQ(text("energyprice"), "60");
    EXPECT_EQ(text("energydescription"), "+40% Tires Friction");
    EXPECT_EQ(saved().coins, 10);
    EXPECT_EQ(saved().upgrades.energy, 1);
    tap(c.back);
    ASSERT_TRUE(shown("play"));
    EXPECT_EQ(text("playercoins"), "10");

    use("play");
    ASSERT_TRUE(app::runUntilScene(game(), names::kLevelsScene, 5));
    frames(1);
    use("level1b");
    EXPECT_EQ(text("scoret"), "BEST TIME : --");
    use("launchb");
    ASSERT_TRUE(app::runUntilScene(game(), "level1", 5));

    auto* p = game().scene().findWithTag(names::kPlayerTag)->get<Scooter>();
    // The race starts some time after the scene is there. The gas is pressed once it runs, and the
    // wait ends after 600 frames, or 10 s.
    for (int i = 0; i < 600 && !p->racing; ++i) frames(1);
    game().input().controlDown(c.gas);
    // finishTime stays 0 until the line is crossed. The limit is 80 s of riding.
    for (int i = 0; i < 60 * 80 && p->finishTime == 0; ++i) frames(1);
    game().input().controlUp(c.gas);
    ASSERT_GT(p->finishTime, 0.f);
    // Copied now, because the scooter belongs to the level's scene and must not be read after that
    // is left.
    const float best = p->finishTime;
    frames(2);
    ASSERT_TRUE(shown("leaveb"));
    // The results show the coins now owned: the 10 left and what the ride earned.
    const std::string owned = text("coinssingle");
    ASSERT_EQ(owned.rfind("X ", 0), 0u);
    const int total = std::stoi(owned.substr(2));
    // At least the 10 coins left from the store plus those picked up. The finish may add more, so
    // the exact total is taken from the screen and compared with the save later.
    EXPECT_GE(total, 10 + p->coinsCollected);
    EXPECT_EQ(text("resultsingle"), numfmt::raceTime(best));
    tap(c.use);
    // An interstitial may suspend the game on the way out. Back is tapped just while it is
    // suspended, since on the level select the same control would leave for the main menu.
    for (int i = 0; i < 600 && game().scenes().activeName() != names::kLevelsScene; ++i) {
        if (game().suspended()) tap(c.back);  // the interstitial closes with back
        frames(1);
    }
    ASSERT_EQ(game().scenes().activeName(), names::kLevelsScene);
    frames(1);
    EXPECT_EQ(text("level1time"),
              medals::shortline(best, medals::load(game().files().assetFolder())[0]));
    // The ride must add its coins and its time to the save without losing the energy step bought
    // before it.
    auto w = saved();
    EXPECT_EQ(w.coins, total);
    EXPECT_FLOAT_EQ((*w.bestTimes())[0], best);
    EXPECT_EQ(w.upgrades.energy, 1);

    tap(c.back);
    ASSERT_TRUE(app::runUntilScene(game(), names::kStartScene, 5));
    frames(1);
    EXPECT_EQ(text("playercoins"), std::to_string(total));
    EXPECT_FALSE(AudioManager::instance->effectsSource
                     ->loop());  // no engine sound left running under the menu
}

// Right is both a direction and the gas on the keyboard, while the gamepad uses its trigger for
// the gas. The last argument gives the two runs readable names.
INSTANTIATE_TEST_SUITE_P(
    Alone, Journey,
    ::testing::Values(Controls{"Up", "Down", "Left", "Right", "Enter", "Escape", "Right"},
                      Controls{"pad:DpadUp", "pad:DpadDown", "pad:DpadLeft", "pad:DpadRight",
                               "pad:A", "pad:B", "pad:RightTrigger"}),
    [](const auto& info) { return info.index == 0 ? "Keyboard" : "Gamepad"; });

}  // namespace

namespace {

// A sound system that is heard (so the clips are made at the full rate behind
// the splash), rendered offline.
class HeardOffline : public engine::sound::SoundSystem {
  public:
    // The calls are passed on to an offline system, so no sound device is needed. What differs is
    // audible(), which answers true until startOutput() is told to fail, and exclusive(), which
    // counts its calls.
    HeardOffline() : inner_(engine::sound::makeOfflineSoundSystem(8000)) {}
    engine::sound::Source* createSource() override { return inner_->createSource(); }
    void destroySource(engine::sound::Source* s) override { inner_->destroySource(s); }
    engine::sound::Mixer& mixer() override { return inner_->mixer(); }
    void update(double s) override { inner_->update(s); }
    bool audible() const override { return !failed_; }
    void exclusive(const std::function<void()>& fn) override {
        // Counted before passing the work on, so a test can tell how often the mix was locked.
        ++exclusiveCalls;
        inner_->exclusive(fn);
    }
    // As a device that is opened once the first frame shows and turns out not to be there.
    void startOutput() override { failed_ = failsToOpen; }
    int exclusiveCalls = 0;
    // Set before the system is handed to the game; startOutput() copies it into failed_, and from
    // then on audible() is false.
    bool failsToOpen = false;

  private:
    std::unique_ptr<engine::sound::OfflineSoundSystem> inner_;
    bool failed_ = false;
};

TEST(MenuSound, TheClipsArriveBehindTheSplashAndTheMenuPlaysTheIntro) {
    TempDir dir;
    app::LaunchOptions o;
    o.data = dir.path();
    o.logToStderr = false;
    auto sound = std::make_unique<HeardOffline>();
    // The game takes ownership in the next line, so this plain pointer is kept to read the
    // counter, and is good as long as the game lives.
    HeardOffline* heard = sound.get();
    auto game = app::startGame(o, std::move(sound));
    // Every clip has its place from the first frame, so the scenes found theirs.
    ASSERT_NE(game->clip("intromusic"), nullptr);
    ASSERT_TRUE(app::runUntilScene(*game, names::kStartScene, 300));
    game->frame();
    EXPECT_EQ(heard->exclusiveCalls, 1);  // the samples moved in once, under the mix lock
    const auto* intro = game->clip("intromusic");
    // The clip found before its samples arrived must now have its real length and be the very
    // object the music source plays, so scenes need not look it up again.
    EXPECT_GT(intro->seconds(), 10.0);
    EXPECT_EQ(intro->sampleRate, 48000);
    EXPECT_TRUE(intro->samples.empty());  // kept as 16 bits
    auto* dj = AudioManager::instance;
    EXPECT_EQ(dj->musicSource->clip(), intro);
    EXPECT_TRUE(dj->musicSource->isPlaying());
}

TEST(MenuSound, ADeviceThatDoesNotOpenLeavesTheClipsOnlyTimed) {
    TempDir dir;
    app::LaunchOptions o;
    o.data = dir.path();
    o.logToStderr = false;
    auto sound = std::make_unique<HeardOffline>();
    sound->failsToOpen = true;
    auto game = app::startGame(o, std::move(sound));
    // A headless game has no window to make this call, so the test does, early enough that the
    // splash is still showing.
    game->sound().startOutput();  // what the window does after its first frame
    ASSERT_TRUE(app::runUntilScene(*game, names::kStartScene, 300));
    game->frame();
    const auto* intro = game->clip("intromusic");
    EXPECT_FALSE(intro->audible()) << "nothing synthesized for no one";
    // The clip has no sound to play but keeps its length, so the source still counts as playing
    // and whatever waits for the music's end goes on working.
    EXPECT_GT(intro->seconds(), 10.0);
    EXPECT_TRUE(AudioManager::instance->musicSource->isPlaying());
}

}  // namespace

namespace {

// The window's place and vsync live in the settings file beside the controls.
TEST(SettingsFile, WindowPlaceAndVsyncReadBackAndBadOnesAreRefused) {
    menus::Settings s = menus::Settings::defaults();
    EXPECT_TRUE(s.vsync);
    EXPECT_FALSE(s.window.known);
    s.vsync = false;
    s.frameRate = true;
    // A known place, then x, y, width and height. The negative x is meant: a window on a screen to
    // the left of the main one has such a place and must read back unchanged.
    s.window = {true, -300, 40, 900, 500};
    menus::Settings back;
    std::string why;
    ASSERT_TRUE(menus::parseSettings(menus::settingsText(s), back, why)) << why;
    EXPECT_EQ(back, s);
    // The wrong types are refused, not converted: 1 is not taken for true, and 1.5 is not rounded.
    // A width of 0 has the right type but no window can have it.
    for (const char* bad :
         {R"({"format": 1, "vsync": "no"})", R"({"format": 1, "frameRate": 1})",
          R"({"format": 1, "window": {"x": 0, "y": 0, "width": 0, "height": 5}})",
          R"({"format": 1, "window": {"x": 1.5, "y": 0, "width": 9, "height": 5}})",
          R"({"format": 1, "window": [1, 2]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(menus::parseSettings(bad, back, why));
        EXPECT_FALSE(why.empty());
    }
}

// Two keys an action: a file of one key each still reads; a key set twice is
// a clash left in place; a key moved within its action changes places.
TEST(SettingsFile, TwoKeysAnActionAndTheirClashes) {
    menus::Settings s;
    std::string why;
    ASSERT_TRUE(menus::parseSettings(
        R"({"format": 1, "controls": {"accelerate": {"keys": ["W"], "pad": ["pad:A"]}}})", s, why))
        << why;
    // The list in the file replaces the default keys as a whole, so accelerate has W alone. The
    // actions the file does not name cause no clash with it.
    EXPECT_EQ(s.controls[0].keys, std::vector<std::string>{"W"});
    EXPECT_EQ(menus::clashText(s), "");
    // Refused, because an action must keep at least one key.
    EXPECT_FALSE(menus::clearKey(s, menus::Action::Accelerate, 0));  // its only key

    struct Case {
        menus::Action action;
        bool pad;
        int slot;
        const char* control;
        std::vector<std::string> keys;  // the action's keys after it
        const char* clash;
    };
    // The defaults are Right and D to accelerate, Left and A to brake. Right set in slot 1 swaps
    // the two into D, Right instead of standing twice. In the last row a gamepad button is bound:
    // the brake's keys stay as they were, and the A in the message is the gamepad's.
    const Case cases[] = {
        {menus::Action::Accelerate, false, 1, "Up", {"Right", "Up"}, ""},
        {menus::Action::Accelerate, false, 1, "Right", {"D", "Right"}, ""},
        {menus::Action::Accelerate,
         false,
         0,
         "Left",
         {"Left", "D"},
         "LEFT IS SET FOR ACCELERATE AND BRAKE"},
        {menus::Action::Pause, false, 1, "D", {"Escape", "D"}, "D IS SET FOR ACCELERATE AND PAUSE"},
        {menus::Action::Brake,
         true,
         0,
         "pad:A",
         {"Left", "A"},
         "A IS SET FOR ACCELERATE AND BRAKE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // Each row starts from the defaults, so a clash made by one does not carry over to the
        // next.
        menus::Settings d = menus::Settings::defaults();
        menus::bindControl(d, c.action, c.pad, c.slot, c.control);
        EXPECT_EQ(d.controls[static_cast<int>(c.action)].keys, c.keys);
        EXPECT_EQ(menus::clashText(d), c.clash);
        // An empty text means that no clash is expected; otherwise the one binding must have made
        // exactly one.
        if (*c.clash) {
            EXPECT_EQ(menus::clashes(d).size(), 1u);
        }
    }
    menus::Settings d = menus::Settings::defaults();
    // Right already accelerates by default, so these two bindings make it serve three actions.
    // They are reported in one line, not as a clash for each pair.
    menus::bindControl(d, menus::Action::Brake, false, 0, "Right");
    menus::bindControl(d, menus::Action::Pause, false, 0, "Right");
    EXPECT_EQ(menus::clashText(d), "RIGHT IS SET FOR ACCELERATE, BRAKE AND PAUSE");
}

}  // namespace
