// The ad manager through the real game: the rewarded video from the race,
// the interstitial on the way out, the banner of the main menu, and the game
// suspended behind a full-screen ad.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include "ads/ad_manager.h"
#include "common/names.h"
#include "engine/ads/banner_strip.h"
#include "engine/ads/full_screen_ad.h"
#include "engine/ads/local_ads.h"
#include "engine/ads/local_banner.h"
#include "engine/core/registry.h"
#include "race_fixture.h"

namespace {

using testing_support::TempDir;

// The downcast reaches what the general ads interface does not offer the tests: the simulated
// network's fill rate and the full-screen ad now on screen.
engine::ads::LocalAds& localAds(engine::Game& g) {
    auto* ads = dynamic_cast<engine::ads::LocalAds*>(g.platform<engine::ads::AdsPlatform>());
    EXPECT_NE(ads, nullptr);
    return *ads;
}

// Null when no object carries the tag, so the callers assert on the result before they use it.
AdManager* findAdmanager(engine::Game& g) {
    auto* o = g.scene().findWithTag(names::kAdManagerTag);
    return o ? o->get<AdManager>() : nullptr;
}

// Calls an operation by its registered name, as a button bound to it does.
void callOp(AdManager& a, const std::string& name) {
    // An unknown name fails the assertion, which leaves only this helper; the calling test carries
    // on with the failure recorded.
    const engine::OperationInfo* op = a.type().operation(name);
    ASSERT_NE(op, nullptr) << name;
    op->call(a);
}

// Only entries equal to the whole line count. The result is a running total and is not reset
// between calls, so tests wait for a first or second occurrence rather than for a new one.
int logged(engine::Game& g, const std::string& line) {
    const auto& lines = g.log().recent();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// The condition is checked before each frame, so no frame runs if it already holds, and once more
// after the last one. It can therefore be called twice in the same state and must not change
// anything. At 60 frames a second the default limit is 5 s of play.
bool runUntil(engine::Game& g, const std::function<bool()>& pred, int maxFrames = 300) {
    for (int i = 0; i < maxFrames && !pred(); ++i) g.frame();
    return pred();
}

// Presses and releases at the centre of the close button without a frame in between; the callers
// run frames afterwards before they look for the effect. An ad must be on screen, because its
// button is read here.
void tapClose(engine::Game& g) {
    engine::Rect b = localAds(g).fullScreenAd()->closeButton();
    engine::Vec2 c{b.x + b.w / 2, b.y + b.h / 2};
    g.input().pointerDown(0, c);
    g.input().pointerUp(0, c);
}

// Compared as whole lines by logged(), so rewording either message in the game means changing it
// here too.
const char* kLoaded = "Rewarded Video ad loaded successfully";
const char* kClosed = "Rewarded video has closed";

class AdsRaceTest : public testing_support::RaceTest {
  protected:
    void SetUp() override {
        launch(1);
        ads_ = findAdmanager(game());
        ASSERT_NE(ads_, nullptr);
    }
    engine::ads::LocalAds& network() { return localAds(game()); }
    // Runs until the rewarded video has loaded `times` times in all.
    void untilVideoLoaded(int times = 1) {
        ASSERT_TRUE(runUntil(game(), [&] { return logged(game(), kLoaded) >= times; }));
    }
    AdManager* ads_ = nullptr;
};

TEST_F(AdsRaceTest, VideoNotLoadedShowsNothingAsksAgainAndLogs) {
    // Set before any wait, so that the first answer the test sees is a refusal.
    network().network().setFillRate(0);
    const std::string failed =
        "Failed to load rewarded video ad : " + network().network().failureMessage();
    // Waiting for exactly one failure fixes the starting count; a second one at the end can then
    // only come from a further request.
    ASSERT_TRUE(runUntil(game(), [&] { return logged(game(), failed) == 1; }));

    race()->showRewardedAd();  // the fall panel's video button
    EXPECT_EQ(logged(game(), "reward not loaded"), 1);
    frames(1);
    EXPECT_EQ(network().fullScreenAd(), nullptr);
    EXPECT_FALSE(game().suspended());
    // The new request is answered too (and fails again at this fill rate).
    EXPECT_TRUE(runUntil(game(), [&] { return logged(game(), failed) == 2; }));
}

TEST_F(AdsRaceTest, VideoSuspendsTheRaceAndClosedEarlyGivesNoReward) {
    network().network().setFillRate(1);
    untilGo();
    untilVideoLoaded();
    // Half a second of riding moves the race clock off zero, so that finding it unchanged later
    // means something.
    frames(30);
    const float clock = player()->raceClock;
    ASSERT_GT(clock, 0.f);

    callOp(*ads_, "onclickshowad");
    ASSERT_NE(network().fullScreenAd(), nullptr);
    // The controls the player presses go to the video, not the race.
    game().input().controlDown("Right");
    // Both controls would leave a mark if they reached the race: one as the forward lean, the
    // other as the pause checked below.
    game().input().controlDown("P");
    // One second, well short of the 5 s video, so the tap that follows closes it early.
    frames(60);
    EXPECT_EQ(player()->raceClock, clock) << "the race clock ran behind the video";
    EXPECT_FALSE(player()->leaningForward);
    EXPECT_FALSE(race()->paused);

    tapClose(game());
    // Released before the next frame runs, so that neither control is still held when the race
    // takes input again.
    game().input().controlUp("Right");
    game().input().controlUp("P");
    frames(2);
    EXPECT_EQ(network().fullScreenAd(), nullptr);
    EXPECT_FALSE(ads_->rewarded);
    EXPECT_EQ(logged(game(), kClosed), 1);
    frames(10);
    EXPECT_GT(player()->raceClock, clock) << "the race goes on after the video";
    untilVideoLoaded(2);  // the next video was requested
}

TEST_F(AdsRaceTest, VideoWatchedToTheEndRaisesTheRewardFlag) {
    network().network().setFillRate(1);
    untilVideoLoaded();
    callOp(*ads_, "onclickshowad");
    frames(301);  // 5 s of video and a frame to hear of it
    EXPECT_TRUE(ads_->rewarded);
    // The video has already run its length here, so the reward flag is up before the close and
    // must still be up after it.
    game().input().controlDown("Escape");
    frames(2);
    EXPECT_EQ(network().fullScreenAd(), nullptr);
    EXPECT_FALSE(race()->paused) << "the key that closed the video also paused the race";
    EXPECT_TRUE(ads_->rewarded);

    const auto& lines = game().log().recent();
    auto it = std::find(lines.begin(), lines.end(), "You have been rewarded with 5 coins");
    ASSERT_NE(it, lines.end());
    // The reward message may be the last entry, so the line after it is checked to exist before it
    // is read.
    ASSERT_NE(it + 1, lines.end());
    EXPECT_NE(it[1].find(ads_->rewardedUnit), std::string::npos)
        << "then the rewarded-video object";
    EXPECT_EQ(logged(game(), kClosed), 1);
}

// The house network always has an ad of its own: with its defaults, whatever the seed, the
// interstitial is ready when the race ends.
class AdsDefaults : public testing_support::RaceTest {};

TEST_F(AdsDefaults, TheHouseNetworkFillsTheInterstitialOnEverySeed) {
    for (std::uint64_t seed : {1u, 2u, 3u, 7u, 42u}) {
        SCOPED_TRACE(seed);
        launch(1, seed);
        AdManager* ads = findAdmanager(game());
        ASSERT_NE(ads, nullptr);
        // The pointer is tested first because the manager may not have made its interstitial yet.
        EXPECT_TRUE(
            runUntil(game(), [&] { return ads->interstitial && ads->interstitial->isLoaded(); }));
        // No refusal may come before the success: an ad that loaded only on a retry would fail
        // here.
        EXPECT_EQ(logged(game(), "Interstitial ad failed to load : No fill"), 0);
    }
}

TEST_F(AdsRaceTest, ShowinterWithoutAnInterstitialLoadsTheLevelSelect) {
    network().network().setFillRate(0);
    ASSERT_TRUE(runUntil(
        game(), [&] { return logged(game(), "Interstitial ad failed to load : No fill") == 1; }));
    // Taken before the call, which puts a new interstitial in the member.
    auto old = ads_->interstitial;
    callOp(*ads_, "showinter");
    EXPECT_NE(ads_->interstitial, old) << "a fresh interstitial replaces the old one";
    EXPECT_EQ(network().fullScreenAd(), nullptr);
    // The scene change takes effect in a frame, not inside the operation.
    frames(1);
    EXPECT_EQ(game().scenes().activeName(), names::kLevelsScene);
}

TEST_F(AdsRaceTest, ShowinterWithAnInterstitialLoadedShowsItAndLoadsNoScene) {
    network().network().setFillRate(1);
    ASSERT_TRUE(runUntil(game(), [&] { return ads_->interstitial->isLoaded(); }));
    auto shown = ads_->interstitial;
    callOp(*ads_, "showinter");
    ASSERT_NE(network().fullScreenAd(), nullptr);
    EXPECT_TRUE(game().suspended());
    // The replacement is made while the old interstitial is still on screen, and it has not been
    // answered yet.
    EXPECT_NE(ads_->interstitial, shown);
    EXPECT_FALSE(ads_->interstitial->isLoaded());

    // 119 frames are 119 / 60 = 1.98 s, just under the 2 s limit, so this tap is refused; after
    // one more frame the next tap is accepted.
    frames(119);
    tapClose(game());  // not yet 2 s on screen: stays
    frames(1);
    ASSERT_NE(network().fullScreenAd(), nullptr);
    tapClose(game());
    // Besides closing the ad, these frames give the network time to answer the request for the
    // next interstitial.
    frames(30);
    EXPECT_EQ(network().fullScreenAd(), nullptr);
    EXPECT_EQ(game().scenes().activeName(), "level1");
    EXPECT_TRUE(ads_->interstitial->isLoaded()) << "the next interstitial is ready";
}

// A build whose main menu (build index 1) carries the ad manager, so that
// it first starts there.
class MenuAdsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The parent folder is made first, since opening an output stream does not create folders.
        auto write = [&](const std::string& rel, const std::string& text) {
            std::filesystem::create_directories((assets_.path() / rel).parent_path());
            std::ofstream(assets_.path() / rel) << text;
        };
        // Order matters: a scene's place in this list is its build index, which puts the menu at
        // 1.
        write("build.json", R"({"format": 1, "scenes": [
            {"name": "splash", "file": "scenes/splash.json"},
            {"name": "Start", "file": "scenes/menu.json"},
            {"name": "levels", "file": "scenes/levels.json"}]})");
        write("scenes/splash.json", R"({"format": 1, "objects": []})");
        write("scenes/menu.json", R"({"format": 1, "objects": [
            {"name": "ADmanager", "tag": "adman", "components": [{"type": "admanager"}]}]})");
        write("scenes/levels.json", R"({"format": 1, "objects": []})");
        app::LaunchOptions o;
        o.assets = assets_.path();
        o.data = data_.path();
        o.scene = "Start";
        o.logToStderr = false;
        game_ = app::startGame(o);
        ASSERT_TRUE(app::runUntilScene(*game_, "Start"));
        // Set before the manager's first frame, so that the banner it asks for is certain to be
        // filled.
        localAds(*game_).network().setFillRate(1);
        game_->frame();  // the ad manager's first frame
    }
    // Counts by type, so any other overlay the game draws is left out.
    std::size_t banners() const {
        return std::count_if(game_->overlays().begin(), game_->overlays().end(), [](auto* o) {
            return dynamic_cast<engine::ads::BannerStrip*>(o) != nullptr;
        });
    }

    // Declared before the game, so they are destroyed after it and the folders outlast its use of
    // them.
    TempDir assets_, data_;
    std::unique_ptr<engine::Game> game_;
};

TEST_F(MenuAdsTest, BannerShownInTheMainMenuAndHiddenAndDestroyedByHidebanner) {
    AdManager* ads = findAdmanager(*game_);
    ASSERT_NE(ads, nullptr);
    ASSERT_NE(ads->banner, nullptr);
    ASSERT_TRUE(runUntil(*game_, [&] { return banners() == 1; }));
    // Taking the front overlay relies on the wait above, which proved the list is not empty.
    auto* strip = dynamic_cast<engine::ads::BannerStrip*>(game_->overlays().front());
    // Top plus height equals the screen height: the strip sits on the bottom edge.
    EXPECT_FLOAT_EQ(strip->rect().y + strip->rect().h, static_cast<float>(game_->screenHeight()));
    EXPECT_FALSE(game_->suspended());

    callOp(*ads, "hidebanner");
    EXPECT_EQ(banners(), 0u);
    // The manager still holds the banner object after hiding it, so its destroyed state can be
    // read.
    EXPECT_TRUE(static_cast<engine::ads::LocalBanner*>(ads->banner.get())->destroyed());
    callOp(*ads, "hidebanner");  // again, with the banner gone: nothing to do
    game_->scenes().load(names::kLevelsScene);
    EXPECT_TRUE(app::runUntilScene(*game_, names::kLevelsScene));
    game_->frame();
    EXPECT_EQ(banners(), 0u);
    EXPECT_EQ(findAdmanager(*game_), ads) << "the ad manager survives the load";
}

TEST_F(MenuAdsTest, MenuLoadedAgainKeepsTheFirstAdManagerOnly) {
    AdManager* first = findAdmanager(*game_);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(runUntil(*game_, [&] { return banners() == 1; }));
    game_->scenes().load(names::kMainMenuIndex);
    ASSERT_TRUE(app::runUntilScene(*game_, "Start"));
    game_->frame();

    int copies = 0;
    // The list can hold empty entries, hence the null test before the cast.
    for (engine::Component* c : game_->scene().components())
        if (c && dynamic_cast<AdManager*>(c)) ++copies;
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(findAdmanager(*game_), first);
    // The condition is never true, so exactly 120 frames run: two seconds in which a second banner
    // would have time to appear.
    runUntil(
        *game_, [] { return false; }, 120);
    EXPECT_EQ(banners(), 1u) << "the copy requested a banner of its own";
}

}  // namespace
