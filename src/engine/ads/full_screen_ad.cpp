#include "engine/ads/full_screen_ad.h"

#include <cmath>

#include "engine/ads/ad_art.h"
#include "engine/platform/renderer.h"

namespace engine::ads {

FullScreenAd::FullScreenAd(Vec2 screen, double closableAfter, std::function<void()> onClose)
    : screen_(screen),
      closeButton_{screen.x - kCloseMargin - kCloseSize, kCloseMargin, kCloseSize, kCloseSize},
      closableAfter_(closableAfter),
      onClose_(std::move(onClose)) {}

std::span<const Rect> FullScreenAd::buttons() const {
    if (!closable()) return {};
    return {&closeButton_, 1};
}

void FullScreenAd::update(double realSeconds) {
    if (closed_) return;
    shownFor_ += realSeconds;
    advance(realSeconds);
}

void FullScreenAd::draw(gfx::Renderer& r) {
    drawContent(r);
    Rect b = closeButton();
    // With a 2 s wait, 0.5 s shown leaves 1.5, displayed as 2. The countdown branch runs only
    // while time is left, so it does not reach 0.
    if (closable()) {
        art::closeButton(r, b);
    } else {
        // The wait until the button appears, in whole seconds.
        int left = static_cast<int>(std::ceil(closableAfter_ - shownFor_));
        Vec2 c{b.x + b.w / 2, b.y + b.h / 2};
        r.fillCircle(c, b.w * 0.32f, Color{0, 0, 0, 0.55f});
        r.drawText(std::to_string(left), 26, c, art::kCream, gfx::Align::Center,
                   gfx::VAlign::Middle);
    }
}

void FullScreenAd::control(const std::string& name) {
    if (closable() && isAny(name, {"Escape", "Backspace", "pad:B", "pad:Back"})) close();
}

void FullScreenAd::close() {
    if (closed_) return;
    // Set before the callback, so a nested call to close() returns at once and onClose_ runs once.
    closed_ = true;
    // The owner takes the overlay off screen here; it keeps this object alive
    // until the frame is over.
    if (onClose_) onClose_();
}

}  // namespace engine::ads
