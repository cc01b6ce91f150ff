/*
 * Plays a timed animation, drawn anew each frame from the time shown so far, and reports when it
 * has run its length. advance() decides when the reward is due and sets watched_; drawContent()
 * only reads that flag, to switch from the countdown to the end card. Positions follow from
 * progress, so no animation state is stored.
 */
#include "engine/ads/reward_video.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ads/ad_art.h"
#include "engine/platform/renderer.h"

namespace engine::ads {

namespace {
constexpr int kCoins = 5;         // coins along the road, one per second of video
constexpr float kBarHeight = 14;  // progress bar, pixels

// 5.0 gives "5", while 2.5 takes the six decimals of std::to_string and gives "2.500000".
std::string amountText(double amount) {
    // Whole amounts without decimals, as the reward reads on the end card.
    if (amount == std::floor(amount)) return std::to_string(static_cast<long long>(amount));
    return std::to_string(amount);
}
}  // namespace

RewardVideo::RewardVideo(Vec2 screen, HouseArt art, double amount, std::string type,
                         std::function<void()> onWatched, std::function<void()> onClose)
    : FullScreenAd(screen, 0.0, std::move(onClose)),
      art_(std::move(art)),
      amount_(amount),
      type_(std::move(type)),
      onWatched_(std::move(onWatched)) {}

void RewardVideo::advance(double) {
    if (watched_ || shownFor() < kLength) return;
    // Set before the callback, so the reward is granted once even if the callback leads back here.
    watched_ = true;
    if (onWatched_) onWatched_();
}

void RewardVideo::drawContent(gfx::Renderer& r) {
    const Vec2 s = screen();
    // Capped at 1 because the end card stays up past kLength; 2.5 s shown gives 0.5.
    const float progress = static_cast<float>(std::min(1.0, shownFor() / kLength));
    const float horizon = s.y * 0.6f;
    art::gradient(r, {0, 0, s.x, horizon}, art::kSkyBottom, Color{0.93f, 0.72f, 0.45f, 1});
    art::hills(r, horizon, s.x, progress * 300.f);
    art::road(r, horizon, s.y, s.x, 0);

    // The vehicle crosses from the left edge to the right over the video; each
    // coin vanishes as the vehicle reaches it.
    const float startX = -120, endX = s.x + 120;
    const float x = startX + (endX - startX) * progress;
    const float groundY = horizon + 80;
    for (int i = 0; i < kCoins; ++i) {
        // Evenly spaced with a gap at both edges: a 1200-pixel screen has coins at 200, 400, 600,
        // 800 and 1000. The first goes once x reaches 160, about 0.97 s in.
        float cx = s.x * (static_cast<float>(i) + 1.f) / (kCoins + 1);
        if (cx > x + 40) art::coin(r, {cx, groundY - 150}, 22);
    }
    if (art_.vehicle) art_.vehicle(r, {x, groundY}, 180, -progress * 60.f);

    if (watched_) {
        r.fillRect({s.x / 2 - 300, s.y * 0.18f, 600, 140}, art::kPanel);
        r.drawText("Reward earned: " + amountText(amount_) + " " + type_, 40,
                   {s.x / 2, s.y * 0.18f + 50}, art::kCoinGold, gfx::Align::Center,
                   gfx::VAlign::Middle);
        r.drawText("Close the video to go on", 24, {s.x / 2, s.y * 0.18f + 105}, art::kCream,
                   gfx::Align::Center, gfx::VAlign::Middle);
        // Subtracting 2 centres a row of five, at offsets -140 to 140; another kCoins needs
        // another middle.
        for (int i = 0; i < kCoins; ++i)
            art::coin(r, {s.x / 2 + (static_cast<float>(i) - 2.f) * 70.f, s.y * 0.18f + 200}, 26);
    } else {
        // Rounded up: 4.7 s left reads 5, and the last second reads 1 rather than 0.
        int left = static_cast<int>(std::ceil(kLength - shownFor()));
        r.drawText("Reward in " + std::to_string(left) + " s", 28,
                   {kCloseMargin, kCloseMargin + 20}, art::kCream, gfx::Align::Left,
                   gfx::VAlign::Middle);
    }
    // Progress bar along the bottom edge.
    r.fillRect({0, s.y - kBarHeight, s.x, kBarHeight}, Color{0, 0, 0, 0.6f});
    r.fillRect({0, s.y - kBarHeight, s.x * progress, kBarHeight}, art::kCoinGold);
}

}  // namespace engine::ads
