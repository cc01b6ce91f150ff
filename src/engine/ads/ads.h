#pragma once
// The ads platform as the game sees it: initialisation with the app's
// identifier, a banner, interstitials and the shared rewarded video, each
// with the notifications the game subscribes to. A backend may serve real
// network ads or, like the local one, the game's own house ads; the game
// cannot tell which. Loads never finish inside the call that starts them:
// notifications run on the frame thread between frames.

#include <memory>
#include <string>

#include "engine/ads/signal.h"

namespace engine::ads {

// One ad request. The game asks every time with a fresh default request and
// no targeting options, so there is nothing to fill in.
struct AdRequest {};

// Banner sizes the platform offers.
enum class BannerSize {
    Standard,  // the standard banner: 320 x 50 at phone scale
};

// Where a banner is anchored on the screen.
enum class BannerPosition { Top, Bottom };

// A banner view: a strip over the game that does not stop it.
class BannerView {
  public:
    virtual ~BannerView() = default;
    // Fetches an ad for the view; it appears once loaded if the view is shown.
    virtual void load(const AdRequest& request) = 0;
    // Shows or hides the view; a hidden view keeps its ad.
    virtual void show() = 0;
    virtual void hide() = 0;
    // Removes the view for good; later calls on it do nothing.
    virtual void destroy() = 0;
};

// A full-screen ad shown between screens; each one is shown at most once.
class Interstitial {
  public:
    virtual ~Interstitial() = default;
    // Fetches the ad.
    virtual void load(const AdRequest& request) = 0;
    // True once fetched and not yet shown.
    virtual bool isLoaded() const = 0;
    // Shows it over the game, which is suspended until the player closes it.
    // Does nothing unless loaded.
    virtual void show() = 0;
    // The player closed it.
    virtual Connection onClosed(std::function<void()> handler) = 0;
};

// The platform's one rewarded video: a full-screen video that grants a
// reward when watched to the end.
class RewardedVideo {
  public:
    virtual ~RewardedVideo() = default;
    // Fetches a video for the ad unit.
    virtual void load(const AdRequest& request, const std::string& unitId) = 0;
    // True once fetched and not yet shown.
    virtual bool isLoaded() const = 0;
    // Plays it over the game, which is suspended until the player closes it.
    // Does nothing unless loaded.
    virtual void show() = 0;
    // A video is ready to show.
    virtual Connection onLoaded(std::function<void()> handler) = 0;
    // No video could be fetched; the message says why.
    virtual Connection onFailedToLoad(std::function<void(const std::string& message)> handler) = 0;
    // The video was watched to the end: the reward's amount and type.
    virtual Connection onRewarded(
        std::function<void(double amount, const std::string& type)> handler) = 0;
    // The player closed the video.
    virtual Connection onClosed(std::function<void()> handler) = 0;
    // A one-line description of the object, for the diagnostic log.
    virtual std::string describe() const = 0;
};

class AdsPlatform {
  public:
    virtual ~AdsPlatform() = default;
    // Starts the service for the app; loads before this fail.
    virtual void initialise(const std::string& appId) = 0;
    // A new banner view for an ad unit, hidden until shown.
    virtual std::shared_ptr<BannerView> createBanner(const std::string& unitId, BannerSize size,
                                                     BannerPosition position) = 0;
    // A new interstitial for an ad unit, not yet loaded.
    virtual std::shared_ptr<Interstitial> createInterstitial(const std::string& unitId) = 0;
    // The service's shared rewarded-video object; lives as long as the platform.
    virtual RewardedVideo& rewardedVideo() = 0;
};

}  // namespace engine::ads
