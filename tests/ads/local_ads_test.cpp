// The local ads network on a bare headless game: load timing and fill,
// full-screen ads suspending the game, the close button's delay, the reward
// and the banner strip.

#include "engine/ads/local_ads.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../services/temp_dir.h"
#include "engine/ads/full_screen_ad.h"
#include "engine/ads/house_ad.h"
#include "engine/ads/local_banner.h"
#include "engine/ads/reward_video.h"
#include "engine/core/game.h"
#include "engine/platform/renderer.h"
#include "engine/sound/sound.h"

namespace {

using servicestest::TempDir;

using engine::ads::AdRequest;
using engine::ads::LocalAds;

// Waits in this file are counted in frames and turned into seconds with this step: 18 frames are
// 0.3 s, 90 are 1.5 s and 120 are 2 s.
constexpr double kFrame = 1.0 / 60.0;  // headless frame, seconds

// A headless game with the local network installed, as the app installs it.
struct AdsGame {
    explicit AdsGame(std::uint64_t seed = 1, bool initialise = true) {
        engine::GameOptions o;
        o.headless = true;
        // Saved data goes to this fixture's own temporary folder, so one test's files don't reach
        // another.
        o.dataFolder = dir.path();
        o.logToStderr = false;
        o.seed = seed;
        game = std::make_unique<engine::Game>(o, nullptr);
        engine::ads::HouseArt art;
        art.vehicle = [this](engine::gfx::Renderer&, engine::Vec2, float size, float) {
            vehicleSizes.push_back(size);
        };
        auto local = std::make_unique<LocalAds>(*game, std::move(art));
        // The plain pointer is taken before the move below hands ownership to the game. It is for
        // access only and must not be deleted here.
        ads = local.get();
        game->provide<engine::ads::AdsPlatform>(std::move(local));
        // Skipped for the case that checks what a load answers when the network was never
        // initialised.
        if (initialise) ads->initialise("test-app");
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game->frame();
    }
    // Frames run until pred holds; -1 if it never does within max.
    int framesUntil(const std::function<bool()>& pred, int max = 600) {
        for (int i = 1; i <= max; ++i) {
            game->frame();
            if (pred()) return i;
        }
        return -1;
    }
    // Press and release arrive with no frame between them. Callers run a frame afterwards before
    // they look for the tap's effect.
    void tap(engine::Vec2 px) {
        game->input().pointerDown(0, px);
        game->input().pointerUp(0, px);
    }

    // Declared before the game so that it is destroyed after it: the data folder outlives the game
    // that uses it.
    TempDir dir;
    std::unique_ptr<engine::Game> game;
    LocalAds* ads = nullptr;
    std::vector<float> vehicleSizes;  // each drawing of the game's vehicle, pixels wheel to wheel
};

engine::Vec2 centre(engine::Rect r) {
    return {r.x + r.w / 2, r.y + r.h / 2};
}

// Frames each of n interstitials, loaded together, took to load.
std::vector<int> loadFrames(std::uint64_t seed, int n) {
    AdsGame g(seed);
    // With every request filled, a missing load can't be put down to a refusal.
    g.ads->network().setFillRate(1);
    std::vector<std::shared_ptr<engine::ads::Interstitial>> ads;
    for (int i = 0; i < n; ++i) {
        ads.push_back(g.ads->createInterstitial("unit"));
        ads.back()->load(AdRequest{});
        EXPECT_FALSE(ads.back()->isLoaded()) << "answered inside the call";
    }
    std::vector<int> took(static_cast<size_t>(n), -1);
    for (int f = 1; f <= 200; ++f) {
        g.game->frame();
        for (int i = 0; i < n; ++i)
            if (took[static_cast<size_t>(i)] < 0 && ads[static_cast<size_t>(i)]->isLoaded())
                took[static_cast<size_t>(i)] = f;
    }
    return took;
}

TEST(LocalAds, LoadsAnswerAfterARandomWaitThatReplaysFromTheSeed) {
    auto a = loadFrames(7, 12);
    for (int f : a) {
        // The tiny allowance absorbs rounding when 18 frames are multiplied back to 0.3 s. The
        // upper bound leaves two frames beyond 1.5 s, so frame 92 is the last accepted.
        EXPECT_GE(f * kFrame, 0.3 - 1e-9);
        EXPECT_LE(f * kFrame, 1.5 + 2 * kFrame);
    }
    // The same seed must repeat all twelve waits and another seed must change them. The last check
    // makes sure the waits differ within one run too, which a fixed delay would not.
    EXPECT_EQ(loadFrames(7, 12), a);
    EXPECT_NE(loadFrames(8, 12), a);
    EXPECT_NE(*std::min_element(a.begin(), a.end()), *std::max_element(a.begin(), a.end()));
}

TEST(LocalAds, RewardedLoadIsFilledOrFailsWithTheMessage) {
    struct Case {
        const char* what;
        bool initialise;
        double fill;
        bool loaded;
        std::string failure;
    };
    // An empty failure text means that no failure is expected. The last case has a fill rate of 1,
    // so its failure can only come from the missing initialise.
    const Case cases[] = {
        {"filled", true, 1.0, true, ""},
        {"no fill", true, 0.0, false, "Out of house ads"},
        {"before initialise", false, 1.0, false, LocalAds::kNotInitialised},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdsGame g(1, c.initialise);
        g.ads->network().setFillRate(c.fill);
        g.ads->network().setFailureMessage("Out of house ads");
        auto& video = g.ads->rewardedVideo();
        int loaded = 0;
        std::vector<std::string> failures;
        auto l = video.onLoaded([&] { ++loaded; });
        auto f = video.onFailedToLoad([&](const std::string& m) { failures.push_back(m); });
        video.load(AdRequest{}, "rewarded-unit");
        video.load(AdRequest{}, "rewarded-unit");  // joins the first
        // Neither outcome may be reported from inside load(), not even the refusal before
        // initialise.
        EXPECT_EQ(loaded + failures.size(), 0u);
        // 120 frames are 2 s, longer than the longest load wait of 1.5 s, so each request has been
        // answered by now.
        g.frames(120);
        EXPECT_EQ(video.isLoaded(), c.loaded);
        EXPECT_EQ(loaded, c.loaded ? 1 : 0);
        // Comparing whole lists checks the count as well as the text: two loads that were joined
        // must give one failure, not two.
        EXPECT_EQ(failures, c.failure.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{c.failure});
    }
}

TEST(LocalAds, FillRateBetweenFillsSomeAndRefusesOthers) {
    AdsGame g;
    g.ads->network().setFillRate(0.5);
    int filled = 0;
    const int n = 40;
    std::vector<std::shared_ptr<engine::ads::Interstitial>> ads;
    for (int i = 0; i < n; ++i) {
        ads.push_back(g.ads->createInterstitial("unit"));
        ads.back()->load(AdRequest{});
    }
    g.frames(120);
    for (auto& a : ads) filled += a->isLoaded() ? 1 : 0;
    // About 20 of the 40 should be filled, and 6 to 34 are accepted. The wide range leaves room
    // for chance while still catching a rate treated as all or nothing.
    EXPECT_GT(filled, 5);
    EXPECT_LT(filled, n - 5);
}

TEST(LocalAds, InterstitialSuspendsTheGameAndClosesOnlyAfterTwoSeconds) {
    AdsGame g;
    g.ads->network().setFillRate(1);
    auto inter = g.ads->createInterstitial("inter-unit");
    int closed = 0;
    auto c = inter->onClosed([&] { ++closed; });

    inter->show();  // not loaded: nothing happens
    EXPECT_EQ(g.ads->fullScreenAd(), nullptr);
    inter->load(AdRequest{});
    ASSERT_GT(g.framesUntil([&] { return inter->isLoaded(); }), 0);

    inter->show();
    auto* ad = g.ads->fullScreenAd();
    ASSERT_NE(ad, nullptr);
    EXPECT_TRUE(g.game->suspended());
    // Showing uses up the loaded ad at once, not when it closes.
    EXPECT_FALSE(inter->isLoaded());
    // Read after show(), so that any later change means the game itself advanced while the ad was
    // up.
    const std::uint64_t frameCount = g.game->time().frameCount;

    // Before 2 s neither a tap on the button's place nor Escape closes it.
    g.frames(60);
    g.tap(centre(ad->closeButton()));
    g.game->input().controlDown("Escape");
    // 60 + 59 = 119 frames, about 1.98 s. These frames also give the early tap and Escape time to
    // act, so an input that was merely held back until later would be noticed if it closed the ad.
    g.frames(59);  // 1 frame short of 2 s on screen
    EXPECT_FALSE(ad->closable());
    EXPECT_EQ(g.ads->fullScreenAd(), ad);
    EXPECT_EQ(g.game->time().frameCount, frameCount) << "game frames ran behind the ad";

    // The 120th frame completes the 2 s. The ad is still up here, so the early inputs were dropped
    // and not saved for this moment.
    g.frames(1);
    EXPECT_TRUE(ad->closable());
    g.tap({100, 400});  // off the button: still shown
    g.frames(1);
    EXPECT_EQ(g.ads->fullScreenAd(), ad);
    g.tap(centre(ad->closeButton()));
    g.frames(1);
    EXPECT_EQ(g.ads->fullScreenAd(), nullptr);
    EXPECT_FALSE(g.game->suspended());
    EXPECT_EQ(closed, 0) << "the close is told on the next frame";
    // The ad is gone and the game resumed one frame before the callback runs, so code waiting for
    // the close needs this extra frame.
    g.frames(1);
    EXPECT_EQ(closed, 1);

    inter->show();  // spent: an interstitial serves once
    EXPECT_EQ(g.ads->fullScreenAd(), nullptr);
}

TEST(LocalAds, RewardOnlyWhenTheVideoIsWatchedToTheEnd) {
    struct Case {
        const char* what;
        int framesBeforeClose;
        bool rewarded;
    };
    // The video lasts 5 s, or 300 frames. In the middle case the button is pressed after frame
    // 299, so the close has to win over the reward on the frame that would have completed the
    // video.
    const Case cases[] = {
        {"closed after 1 s", 60, false},
        {"closed a frame before the end", 299, false},
        {"watched to the end", 301, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdsGame g;
        g.ads->network().setFillRate(1);
        auto& video = g.ads->rewardedVideo();
        std::vector<std::string> events;
        auto r = video.onRewarded([&](double amount, const std::string& type) {
            // The amount is cut to a whole number because to_string on a double would give
            // "5.000000" instead of "5".
            events.push_back(std::to_string(static_cast<int>(amount)) + " " + type);
        });
        auto cl = video.onClosed([&] { events.push_back("closed"); });
        video.load(AdRequest{}, "rewarded-unit");
        ASSERT_GT(g.framesUntil([&] { return video.isLoaded(); }), 0);
        video.show();
        ASSERT_NE(g.ads->fullScreenAd(), nullptr);
        EXPECT_TRUE(g.ads->fullScreenAd()->closable()) << "the video can be left at once";
        EXPECT_FALSE(video.isLoaded());
        g.frames(c.framesBeforeClose);
        g.game->input().controlDown("pad:B");
        // One frame for the close and one for its callback, as with the interstitial.
        g.frames(2);
        EXPECT_EQ(g.ads->fullScreenAd(), nullptr);
        // The order matters: the reward has to be reported before the close.
        auto expected = c.rewarded ? std::vector<std::string>{"5 coins", "closed"}
                                   : std::vector<std::string>{"closed"};
        EXPECT_EQ(events, expected);
    }
}

TEST(LocalAds, BannerStripComesAndGoesWithShowHideAndDestroy) {
    AdsGame g;
    g.ads->network().setFillRate(1);
    auto view = g.ads->createBanner("banner-unit", engine::ads::BannerSize::Standard,
                                    engine::ads::BannerPosition::Bottom);
    // The strip and its loaded state are reached through the local type. The cast is unchecked and
    // relies on this network creating LocalBanner objects.
    auto* banner = static_cast<engine::ads::LocalBanner*>(view.get());
    view->load(AdRequest{});
    view->show();
    EXPECT_TRUE(g.game->overlays().empty()) << "shown before its ad arrived";
    // The earlier show() is remembered: the strip appears when the ad arrives, without a second
    // call.
    ASSERT_GT(g.framesUntil([&] { return banner->loaded(); }), 0);
    ASSERT_EQ(g.game->overlays().size(), 1u);
    EXPECT_FALSE(g.game->suspended()) << "a banner does not stop the game";
    engine::Rect r = banner->strip().rect();
    EXPECT_FLOAT_EQ(r.y + r.h, static_cast<float>(g.game->screenHeight()));
    EXPECT_FLOAT_EQ(r.x + r.w / 2, static_cast<float>(g.game->screenWidth()) / 2);

    view->hide();
    EXPECT_TRUE(g.game->overlays().empty());
    // Hiding keeps the loaded ad, so the strip returns at once with no new load and no frame in
    // between.
    view->show();
    EXPECT_EQ(g.game->overlays().size(), 1u);
    // Destroying is final, unlike hiding: the show() after it must bring nothing back.
    view->destroy();
    view->show();
    EXPECT_TRUE(g.game->overlays().empty());
}

TEST(LocalAds, DrawnCloseButtonAppearsAfterTwoSecondsAndVideoShowsProgress) {
    auto renderer = engine::gfx::Renderer::createOffscreen();
    AdsGame g;
    g.ads->network().setFillRate(1);
    auto inter = g.ads->createInterstitial("inter-unit");
    inter->load(AdRequest{});
    ASSERT_GT(g.framesUntil([&] { return inter->isLoaded(); }), 0);
    inter->show();
    auto* ad = g.ads->fullScreenAd();
    // A point on the button's pale face, outside the countdown shown before it.
    engine::Rect b = ad->closeButton();
    // The point lies 88% of the way across the button at mid height: on a button 50 pixels wide,
    // 44 pixels from its left edge.
    int px = static_cast<int>(b.x + b.w / 2 + b.w * 0.38f), py = static_cast<int>(b.y + b.h / 2);
    g.frames(60);
    g.game->render(*renderer);
    EXPECT_LT(renderer->readPixel(px, py).r, 128);
    // 121 frames in all, just past the 2 s after which the button is drawn.
    g.frames(61);
    g.game->render(*renderer);
    EXPECT_GT(renderer->readPixel(px, py).r, 200);
    // The interstitial has to be closed before the video can take the screen.
    g.game->input().controlDown("Escape");
    g.frames(2);

    auto& video = g.ads->rewardedVideo();
    video.load(AdRequest{}, "rewarded-unit");
    ASSERT_GT(g.framesUntil([&] { return video.isLoaded(); }), 0);
    video.show();
    g.frames(150);  // half the video
    g.game->render(*renderer);
    // At half time the bar should reach the middle of the screen, so on this row the point at one
    // quarter is bright and the one at three quarters still dark.
    const int barY = g.game->screenHeight() - 5;
    auto done = renderer->readPixel(g.game->screenWidth() / 4, barY);
    auto ahead = renderer->readPixel(g.game->screenWidth() * 3 / 4, barY);
    EXPECT_GT(done.r, 200);
    EXPECT_LT(ahead.r, 100);
}

TEST(LocalAds, EveryAdDrawsTheGamesOwnVehicle) {
    auto renderer = engine::gfx::Renderer::createOffscreen();
    AdsGame g;
    g.ads->network().setFillRate(1);
    auto view = g.ads->createBanner("banner-unit", engine::ads::BannerSize::Standard,
                                    engine::ads::BannerPosition::Bottom);
    auto* banner = static_cast<engine::ads::LocalBanner*>(view.get());
    view->load(AdRequest{});
    view->show();
    ASSERT_GT(g.framesUntil([&] { return banner->loaded(); }), 0);
    // Each ad is rendered exactly once, because each drawing of the vehicle adds an entry to
    // vehicleSizes and the final comparison expects three.
    g.game->render(*renderer);
    // Removed before the next render, or the banner could draw its vehicle again and add a size.
    view->destroy();

    auto inter = g.ads->createInterstitial("inter-unit");
    inter->load(AdRequest{});
    ASSERT_GT(g.framesUntil([&] { return inter->isLoaded(); }), 0);
    inter->show();
    g.game->render(*renderer);
    // 130 frames are past the 2 s delay, so Escape is accepted and the video can follow.
    g.frames(130);
    g.game->input().controlDown("Escape");
    g.frames(2);

    auto& video = g.ads->rewardedVideo();
    video.load(AdRequest{}, "rewarded-unit");
    ASSERT_GT(g.framesUntil([&] { return video.isLoaded(); }), 0);
    video.show();
    g.game->render(*renderer);
    // Banner, interstitial and video, each at its own size.
    EXPECT_EQ(g.vehicleSizes, (std::vector<float>{44, 190, 180}));
}

}  // namespace
