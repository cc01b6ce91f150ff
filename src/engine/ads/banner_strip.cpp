/*
 * Draws the banner strip and takes the presses that begin on it. The constructor fixes the
 * rectangle, and drawing and hit testing both use it, so they agree. A press is held by pointer id
 * from pointerDown to pointerUp.
 */
#include "engine/ads/banner_strip.h"

#include "engine/ads/ad_art.h"
#include "engine/platform/renderer.h"

namespace engine::ads {

BannerStrip::BannerStrip(Vec2 screen, BannerPosition position, std::string gameName, HouseArt art)
    : gameName_(std::move(gameName)), art_(std::move(art)) {
    const Vec2 size = kStandardSize;
    float y = position == BannerPosition::Top ? 0.f : screen.y - size.y;
    // On a 1280 x 720 screen a bottom banner gets x 400, y 645.
    rect_ = {(screen.x - size.x) / 2, y, size.x, size.y};
}

void BannerStrip::draw(gfx::Renderer& r) {
    const Rect b = rect_;
    r.fillRect(b, art::kPanel);
    r.fillRect({b.x, b.y, b.w, 3}, art::kScooterRed);
    if (art_.vehicle)
        art_.vehicle(r, {b.x + 55, b.y + b.h - 9}, 44, -static_cast<float>(shownFor_) * 6.f);
    r.drawText(gameName_, 28, {b.x + 110, b.y + 24}, art::kCream, gfx::Align::Left,
               gfx::VAlign::Middle);
    r.drawText(art_.bannerLine, 17, {b.x + 110, b.y + 54}, art::kCoinGold, gfx::Align::Left,
               gfx::VAlign::Middle);
    r.fillRect({b.x + b.w - 34, b.y + 8, 26, 16}, art::kCoinGold);
    r.drawText("Ad", 12, {b.x + b.w - 21, b.y + 16}, art::kPanel, gfx::Align::Center,
               gfx::VAlign::Middle);
}

bool BannerStrip::pointerDown(int id, Vec2 px) {
    if (!rect_.contains(px)) return false;
    pressed_ = id;
    return true;
}

bool BannerStrip::pointerUp(int id, Vec2) {
    // The release point is ignored, so a press that slid off the strip is still taken.
    if (pressed_ != id) return false;
    pressed_ = -1;
    return true;
}

}  // namespace engine::ads
