/*
 * Holds the closing rules shared by full-screen ads. Time added in update decides whether draw
 * puts a countdown or the close button over the derived class's content, and whether input may
 * close the ad. Pointer and control input both end in close(), which acts only once.
 */
#include "engine/ads/full_screen_ad.h"

#include <array>
#include <cmath>
#include <string_view>

#include "engine/ads/ad_art.h"
#include "engine/platform/renderer.h"

namespace engine::ads {

namespace {
constexpr std::array<std::string_view, 4> kCloseControls{"Escape", "Backspace", "pad:B",
                                                         "pad:Back"};
}

FullScreenAd::FullScreenAd(Vec2 screen, double closableAfter, std::function<void()> onClose)
    : screen_(screen), closableAfter_(closableAfter), onClose_(std::move(onClose)) {}

Rect FullScreenAd::closeButton() const {
    return {screen_.x - kCloseMargin - kCloseSize, kCloseMargin, kCloseSize, kCloseSize};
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

bool FullScreenAd::pointerDown(int id, Vec2 px) {
    // A press made before the button is offered is not recorded, so holding there until it appears
    // and then letting go does not close the ad.
    if (closable() && closeButton().contains(px)) pressedOnClose_ = id;
    return true;
}

bool FullScreenAd::pointerUp(int id, Vec2 px) {
    bool onButton = pressedOnClose_ == id && closeButton().contains(px);
    // Forgotten wherever the release lands, so a later press elsewhere with the same id cannot
    // close the ad.
    if (pressedOnClose_ == id) pressedOnClose_ = -1;
    if (onButton && closable()) close();
    return true;
}

bool FullScreenAd::controlDown(const std::string& name) {
    for (auto c : kCloseControls)
        if (name == c && closable()) {
            close();
            break;
        }
    return true;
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
