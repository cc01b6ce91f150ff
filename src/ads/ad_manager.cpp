/*
 * Keeps one ad manager per game and drives the ads platform through it. awake settles which copy
 * stays and initialises the service; start then preloads an interstitial and a rewarded video and
 * connects the handlers. The banner is requested in the main menu, either by start or by update
 * once that scene becomes active. Showing an interstitial or closing a rewarded video requests the
 * next one. Without a platform, start leaves the ad members unset and showInterstitial goes
 * straight to the levels scene.
 */
#include "ads/ad_manager.h"

#include <charconv>

#include "common/names.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"

namespace {

// A number as the log shows it by default: the shortest text that reads back
// as the same value ("5", "2.5").
std::string defaultFormat(double v) {
    char buf[32];
    // The shortest text of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so 32 are enough. to_chars writes no terminator, which is why the string is built from the
    // range up to end.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}

}  // namespace

engine::ads::AdsPlatform* AdManager::ads() const {
    return game().platform<engine::ads::AdsPlatform>();
}

void AdManager::awake() {
    // One ad manager per game: the object comes with a scene that may be
    // loaded again, and a second copy would double every request and reward.
    for (engine::Component* c : game().scene().components()) {
        // A copy that has not awoken yet does not count, so of two managers in one scene the first
        // to awaken stays and the second removes itself.
        if (c == this || !c || !c->awoken() || c->object().destroyed()) continue;
        if (dynamic_cast<AdManager*>(c)) {
            // start tests this flag, so a copy on its way out requests no ads and connects no
            // handlers.
            duplicate_ = true;
            game().scene().destroy(&object());
            return;
        }
    }
    object().keepOnLoad();
    if (auto* service = ads())
        service->initialise(appId);
    else
        game().log().line("admanager: no ads platform; ads are off");
}

void AdManager::start() {
    engine::ads::AdsPlatform* service = ads();
    if (duplicate_ || !service) return;
    rewardedVideo = &service->rewardedVideo();
    // Has to come before the handlers are connected: interstitial is null until this call creates
    // it, and its onClosed is used below.
    renewInterstitial();
    if (game().scenes().activeIndex() == names::kMainMenuIndex)
        requestBanner();
    else
        bannerPending_ = true;
    rewarded = false;
    requestRewardedVideo();
    handlers_.push_back(rewardedVideo->onLoaded([this] { onVideoLoaded(); }));
    handlers_.push_back(
        rewardedVideo->onFailedToLoad([this](const std::string& m) { onVideoFailedToLoad(m); }));
    handlers_.push_back(rewardedVideo->onRewarded(
        [this](double amount, const std::string& type) { onVideoRewarded(amount, type); }));
    handlers_.push_back(rewardedVideo->onClosed([this] { onVideoClosed(); }));
    handlers_.push_back(interstitial->onClosed([this] { onInterstitialClosed(); }));
}

void AdManager::update() {
    if (!bannerPending_ || game().scenes().activeIndex() != names::kMainMenuIndex) return;
    // Cleared before the request, so the banner is requested once and not on each frame spent in
    // the menu.
    bannerPending_ = false;
    requestBanner();
}

// Uses ads() without a null test, so callers must have checked for a platform first, as start and
// showInterstitial do.
void AdManager::renewInterstitial() {
    interstitial = ads()->createInterstitial(interstitialUnit);
    interstitial->load(engine::ads::AdRequest{});
}

void AdManager::requestBanner() {
    engine::ads::AdsPlatform* service = ads();
    if (!service) return;
    // A banner requested earlier stays as it is.
    banner = service->createBanner(bannerUnit, engine::ads::BannerSize::Standard,
                                   engine::ads::BannerPosition::Bottom);
    banner->load(engine::ads::AdRequest{});
    banner->show();
}

void AdManager::showBanner() {
    requestBanner();
}

void AdManager::hideBanner() {
    // Without a banner, or with one already destroyed, nothing is on screen.
    if (!banner) return;
    banner->hide();
    banner->destroy();
}

void AdManager::requestRewardedVideo() {
    if (rewardedVideo) rewardedVideo->load(engine::ads::AdRequest{}, rewardedUnit);
}

void AdManager::showRewardedVideo() {
    if (rewardedVideo && rewardedVideo->isLoaded()) {
        rewardedVideo->show();
    } else {
        // Asks again, so that a later press can find a video even after an earlier load failed.
        requestRewardedVideo();
        game().log().line("reward not loaded");
    }
}

void AdManager::showInterstitial() {
    if (!ads()) {
        game().scenes().load(names::kLevelsScene);
        return;
    }
    if (interstitial && interstitial->isLoaded()) {
        interstitial->show();
        renewInterstitial();
    } else {
        // With nothing ready to show, a fresh interstitial starts loading for the next time and
        // the player goes on to the levels without waiting.
        renewInterstitial();
        game().scenes().load(names::kLevelsScene);
    }
}

void AdManager::onVideoLoaded() {
    game().log().line("Rewarded Video ad loaded successfully");
}

void AdManager::onVideoFailedToLoad(const std::string& message) {
    game().log().line("Failed to load rewarded video ad : " + message);
}

void AdManager::onVideoRewarded(double amount, const std::string& type) {
    rewarded = true;
    game().log().line("You have been rewarded with " + defaultFormat(amount) + " " + type);
    game().log().line(rewardedVideo ? rewardedVideo->describe() : std::string("no rewarded video"));
}

void AdManager::onVideoClosed() {
    game().log().line("Rewarded video has closed");
    requestRewardedVideo();
}

void AdManager::onInterstitialClosed() {}

void registerAdManagerType(engine::TypeRegistry& types) {
    types.add<AdManager>("admanager")
        .field("videoad", &AdManager::videoAd)
        .op("onclickshowbanner", &AdManager::showBanner)
        .op("onclickshowad", &AdManager::showRewardedVideo)
        .op("hidebanner", &AdManager::hideBanner)
        .op("showinter", &AdManager::showInterstitial);
}
