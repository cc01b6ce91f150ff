#pragma once
// A banner view of the local network: once loaded and shown, its strip sits
// over the game; hidden it keeps its ad; destroyed it is gone for good.

#include <string>

#include "engine/ads/ads.h"
#include "engine/ads/banner_strip.h"

namespace engine::ads {

class LocalAds;

class LocalBanner : public BannerView, public std::enable_shared_from_this<LocalBanner> {
  public:
    LocalBanner(LocalAds& ads, std::string unitId, BannerPosition position);

    void load(const AdRequest& request) override;
    void show() override;
    void hide() override;
    void destroy() override;

    bool loaded() const { return loaded_; }
    bool destroyed() const { return destroyed_; }
    // True while its strip is on screen.
    bool onScreen() const { return onScreen_; }
    const BannerStrip& strip() const { return strip_; }

  private:
    void refresh();

    LocalAds& ads_;
    std::string unitId_;
    BannerStrip strip_;
    bool loading_ = false;
    bool loaded_ = false;
    bool wanted_ = false;  // show() was called last, not hide()
    bool destroyed_ = false;
    bool onScreen_ = false;
};

}  // namespace engine::ads
