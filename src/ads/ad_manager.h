#pragma once
// The game's only contact with the ads platform. It keeps one interstitial
// and one rewarded video preloaded, shows the banner when it first starts in
// the main menu, hides it when a level is launched, and raises `rewarded`
// once the player has earned a reward (the main menu turns that into coins).
// It survives scene loads; a later copy of its object removes itself.

#include <memory>
#include <string>
#include <vector>

#include "engine/ads/ad_units.h"
#include "engine/ads/ads.h"
#include "engine/core/component.h"

namespace engine {
class TypeRegistry;
}

class AdManager : public engine::Component {
  public:
    std::string appId = engine::ads::kAppId;  // the ad app identifier (a build setting)
    bool videoAd = false;                     // public; not read
    bool rewarded = false;  // a rewarded video granted its reward, until a consumer clears it
    std::string bannerUnit = engine::ads::kBannerUnit;        // ad unit of the banner
    std::shared_ptr<engine::ads::Interstitial> interstitial;  // the interstitial loading or loaded
    std::string interstitialUnit = engine::ads::kInterstitialUnit;  // ad unit of the interstitial
    std::string rewardedUnit = engine::ads::kRewardedUnit;          // ad unit of the rewarded video
    std::shared_ptr<engine::ads::BannerView> banner;      // the banner most recently requested
    engine::ads::RewardedVideo* rewardedVideo = nullptr;  // the service's shared rewarded video

    // When created: keeps the object across loads and starts the service.
    void awake() override;
    // When first enabled: preloads the ads, shows the banner in the main menu.
    void start() override;
    // Started before the main menu (the splash carries it): shows the banner
    // on the first frame of the main menu instead.
    void update() override;

    // Buttons and other components.
    void showBanner();
    void showRewardedVideo();
    void hideBanner();
    void showInterstitial();

    // Notification handlers of the ads platform.
    void onVideoLoaded();
    void onVideoFailedToLoad(const std::string& message);
    void onVideoRewarded(double amount, const std::string& type);
    void onVideoClosed();
    void onInterstitialClosed();

  private:
    void requestBanner();
    void requestRewardedVideo();
    engine::ads::AdsPlatform* ads() const;
    // A new interstitial for interstitialUnit, loading.
    void renewInterstitial();

    bool duplicate_ = false;      // a later copy, on its way out
    bool bannerPending_ = false;  // started outside the main menu; the banner waits for it
    std::vector<engine::ads::Connection> handlers_;
};

void registerAdManagerType(engine::TypeRegistry& types);
