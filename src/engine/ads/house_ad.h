#pragma once
// The interstitial the local network serves: a full-screen ad for the game
// itself, its vehicle riding along a road under its name. It can be closed
// after 2 s.

#include <string>

#include "engine/ads/full_screen_ad.h"
#include "engine/ads/house_art.h"

namespace engine::ads {

class HouseAd : public FullScreenAd {
  public:
    // Real seconds before the close button appears.
    static constexpr double kClosableAfter = 2.0;

    HouseAd(Vec2 screen, std::string gameName, HouseArt art, std::function<void()> onClose);

  protected:
    void drawContent(gfx::Renderer& renderer) override;

  private:
    std::string gameName_;
    HouseArt art_;
};

}  // namespace engine::ads
