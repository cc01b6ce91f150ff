#pragma once
// How a loaded banner looks: a strip of the standard size at the top or the
// bottom of the screen, centred, advertising the game itself. It does not
// stop the game; a tap on it is taken so the button under it stays untouched.

#include <string>

#include "engine/ads/ads.h"
#include "engine/ads/house_art.h"
#include "engine/core/overlay.h"

namespace engine::ads {

class BannerStrip : public Overlay {
  public:
    // The standard banner (320 x 50 at phone scale), logical pixels.
    static constexpr Vec2 kStandardSize{480, 75};

    BannerStrip(Vec2 screen, BannerPosition position, std::string gameName, HouseArt art);

    bool modal() const override { return false; }
    void update(double realSeconds) override { shownFor_ += realSeconds; }
    void draw(gfx::Renderer& renderer) override;
    bool pointerDown(int id, Vec2 px) override;
    bool pointerUp(int id, Vec2 px) override;

    // Where the strip sits, logical pixels.
    Rect rect() const { return rect_; }

  private:
    Rect rect_;
    std::string gameName_;
    HouseArt art_;
    double shownFor_ = 0;  // real seconds, turns the wheels
    int pressed_ = -1;     // pointer whose press began on the strip
};

}  // namespace engine::ads
