#pragma once
// The local ads network: behaves as an ad network does, without any network
// connection and without tracking anyone. Loads finish after a short random
// wait and may go unfilled; it serves the game's own house ads: a banner
// strip, a full-screen interstitial and a 5-second rewarded video worth 5
// coins. Full-screen ads are modal overlays, so the game is suspended behind
// them as a phone app is behind a real ad. It lives as long as its game, and
// the ads it hands out must not outlive it.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/ads.h"
#include "engine/ads/house_art.h"
#include "engine/ads/load_scheduler.h"
#include "engine/math.h"

namespace engine {
class Game;
}

namespace engine::ads {

class FullScreenAd;
class LocalBanner;
class LocalRewarded;

class LocalAds : public AdsPlatform {
  public:
    // The reward of every rewarded video this network serves.
    static constexpr double kRewardAmount = 5;
    static constexpr const char* kRewardType = "coins";
    // Why a load fails before initialise() or without an ad unit.
    static constexpr const char* kNotInitialised = "The ads service is not initialised";
    static constexpr const char* kNoUnit = "No ad unit identifier";

    // art: the game's picture and lines on the house ads.
    LocalAds(Game& game, HouseArt art);
    ~LocalAds() override;

    void initialise(const std::string& appId) override;
    std::shared_ptr<BannerView> createBanner(const std::string& unitId, BannerSize size,
                                             BannerPosition position) override;
    std::shared_ptr<Interstitial> createInterstitial(const std::string& unitId) override;
    RewardedVideo& rewardedVideo() override;

    // --- the network's behaviour (fill rate, failure message, wait) --------
    LoadScheduler& network() { return loads_; }
    bool initialised() const { return !appId_.empty(); }
    const std::string& appId() const { return appId_; }
    // The full-screen ad on screen, or null.
    FullScreenAd* fullScreenAd() const { return showing_.get(); }

    // --- used by the ads it hands out ----------------------------------------
    Game& game() const { return game_; }
    const std::string& gameName() const { return gameName_; }
    const HouseArt& houseArt() const { return art_; }
    // Logical screen size, pixels.
    Vec2 screen() const;
    // Starts a load for an ad unit; fails as a real service would before
    // initialise() or without a unit.
    void load(const std::string& unitId, LoadScheduler::Done done);
    // Puts a full-screen ad over the game; false (and it is dropped) if one is
    // already on screen.
    bool present(std::unique_ptr<FullScreenAd> ad);
    // Takes the full-screen ad off screen; it is freed after the frame.
    void dismiss();
    // Banners stay alive until destroyed, as a platform's views do.
    void releaseBanner(const LocalBanner* banner);

  private:
    Game& game_;
    std::string gameName_;
    HouseArt art_;
    LoadScheduler loads_;
    std::string appId_;
    std::unique_ptr<LocalRewarded> rewarded_;
    std::vector<std::shared_ptr<LocalBanner>> banners_;
    std::unique_ptr<FullScreenAd> showing_;
    std::vector<std::unique_ptr<FullScreenAd>> retired_;  // closed this frame, freed on the next
};

}  // namespace engine::ads
