/*
 * Hands out banners, interstitials and the one rewarded video, and serves them as the network
 * behind them. Their loads come back through load(), which passes them to the scheduler, and
 * full-screen ads go on and off screen through present() and dismiss(). It owns the ad on screen,
 * while the game is given a plain pointer to it.
 */
#include "engine/ads/local_ads.h"

#include <algorithm>

#include "engine/ads/full_screen_ad.h"
#include "engine/ads/local_banner.h"
#include "engine/ads/local_interstitial.h"
#include "engine/ads/local_rewarded.h"
#include "engine/core/game.h"

namespace engine::ads {

// rewarded_ receives this object before banners_ and showing_ are constructed, so its constructor
// must not touch them.
LocalAds::LocalAds(Game& game, HouseArt art)
    : game_(game),
      gameName_(game.options().gameName),
      art_(std::move(art)),
      loads_(game, game.options().seed),
      rewarded_(std::make_unique<LocalRewarded>(*this)) {}

// The game's overlay list is gone by the time its platforms go, so nothing
// here may reach back into the game.
LocalAds::~LocalAds() = default;

void LocalAds::initialise(const std::string& appId) {
    appId_ = appId;
}

Vec2 LocalAds::screen() const {
    return {static_cast<float>(game_.screenWidth()), static_cast<float>(game_.screenHeight())};
}

std::shared_ptr<BannerView> LocalAds::createBanner(const std::string& unitId, BannerSize,
                                                   BannerPosition position) {
    auto banner = std::make_shared<LocalBanner>(*this, unitId, position);
    banners_.push_back(banner);
    return banner;
}

std::shared_ptr<Interstitial> LocalAds::createInterstitial(const std::string& unitId) {
    return std::make_shared<LocalInterstitial>(*this, unitId);
}

RewardedVideo& LocalAds::rewardedVideo() {
    return *rewarded_;
}

void LocalAds::load(const std::string& unitId, LoadScheduler::Done done) {
    // Refusals go through the scheduler too, so a caller gets its answer later in every case,
    // never inside this call.
    if (!initialised())
        loads_.startFailing(kNotInitialised, std::move(done));
    else if (unitId.empty())
        loads_.startFailing(kNoUnit, std::move(done));
    else
        loads_.start(std::move(done));
}

bool LocalAds::present(std::unique_ptr<FullScreenAd> ad) {
    // The refused ad is destroyed with the parameter.
    if (showing_) return false;
    showing_ = std::move(ad);
    game_.addOverlay(showing_.get());
    return true;
}

void LocalAds::dismiss() {
    if (!showing_) return;
    // Only the first ad retired posts the clearing; later ones before it runs share it.
    game_.removeOverlay(showing_.get());
    // Called from the ad's own input handler: free it once the frame is over.
    if (retired_.empty()) game_.post([this] { retired_.clear(); });
    retired_.push_back(std::move(showing_));
}

void LocalAds::releaseBanner(const LocalBanner* banner) {
    std::erase_if(banners_, [banner](const auto& b) { return b.get() == banner; });
}

}  // namespace engine::ads
