#include "engine/ads/house_ad.h"

#include <cmath>

#include "engine/ads/ad_art.h"
#include "engine/platform/renderer.h"

namespace engine::ads {

namespace {
constexpr float kRideSpeed = 140;  // pixels per second the road scrolls under the vehicle
}

HouseAd::HouseAd(Vec2 screen, std::string gameName, HouseArt art, std::function<void()> onClose)
    : FullScreenAd(screen, kClosableAfter, std::move(onClose)),
      gameName_(std::move(gameName)),
      art_(std::move(art)) {}

void HouseAd::drawContent(gfx::Renderer& r) {
    const Vec2 s = screen();
    const float t = static_cast<float>(shownFor());
    const float horizon = s.y * 0.62f;
    art::gradient(r, {0, 0, s.x, horizon}, art::kSkyTop, art::kSkyBottom);
    r.fillCircle({s.x * 0.86f, s.y * 0.42f}, 46, Color{1.0f, 0.86f, 0.45f, 1});
    art::hills(r, horizon, s.x, t * kRideSpeed * 0.3f);
    art::road(r, horizon, s.y, s.x, t * kRideSpeed);
    // The vehicle bobs a little on its suspension while the road runs.
    float bob = 3.f * std::sin(t * 9.f);
    if (art_.vehicle) art_.vehicle(r, {s.x * 0.5f, horizon + 70 + bob}, 190, -t * 8.f);

    r.drawText(gameName_, 84, {s.x / 2, s.y * 0.16f}, art::kCream, gfx::Align::Center,
               gfx::VAlign::Middle);
    r.drawText(art_.interstitialLine, 30, {s.x / 2, s.y * 0.28f}, art::kCream, gfx::Align::Center,
               gfx::VAlign::Middle);
    // The ad's label, as every ad carries one.
    r.fillRect({kCloseMargin, kCloseMargin, 52, 30}, art::kCoinGold);
    r.drawText("Ad", 20, {kCloseMargin + 26, kCloseMargin + 15}, art::kPanel, gfx::Align::Center,
               gfx::VAlign::Middle);
}

}  // namespace engine::ads
