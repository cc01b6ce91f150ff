#pragma once
// The rewarded video the local network serves: a 5-second animation of the
// game's vehicle riding across the screen and picking up coins, with a progress bar.
// Watched to the end it grants its reward; the close button is there from
// the start, and closing early forfeits the reward.

#include <functional>

#include "engine/ads/full_screen_ad.h"
#include "engine/ads/house_art.h"

namespace engine::ads {

class RewardVideo : public FullScreenAd {
  public:
    // Length of the video, real seconds.
    static constexpr double kLength = 5.0;

    // onWatched runs once, when the video reaches its end; onClose when closed.
    RewardVideo(Vec2 screen, HouseArt art, double amount, std::string type,
                std::function<void()> onWatched, std::function<void()> onClose);

    // True once played to the end.
    bool watched() const { return watched_; }

  protected:
    void drawContent(gfx::Renderer& renderer) override;
    void advance(double realSeconds) override;

  private:
    HouseArt art_;
    double amount_;
    std::string type_;
    std::function<void()> onWatched_;
    bool watched_ = false;
};

}  // namespace engine::ads
