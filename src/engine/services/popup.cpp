/*
 * Shows one short text box over the game and counts down its real seconds. show() stores text,
 * place and time; update() spends the time and calls onExpired_ when it runs out, after which
 * draw() paints nothing. The rectangle is worked out again at each use, so a new gravity or top
 * margin moves a pop-up already showing.
 */
#include "engine/services/popup.h"

#include "engine/core/services.h"
#include "engine/platform/renderer.h"
#include "engine/services/screen_kit.h"

namespace engine::services {

namespace {
constexpr float kMargin = 20;  // from the screen's edge, pixels
}

void Popup::show(std::string text, int gravityValue, double seconds) {
    text_ = std::move(text);
    gravity_ = gravityValue;
    left_ = seconds;
}

Rect Popup::box() const {
    const float w = static_cast<float>(gfx::kLogicalWidth);
    const float h = static_cast<float>(gfx::kLogicalHeight);
    float x = (w - kSize.x) / 2;
    switch (gravity_ & gravity::kHorizontalMask) {
        case gravity::kLeft:
            x = kMargin;
            break;
        case gravity::kRight:
            x = w - kSize.x - kMargin;
            break;
        default:
            break;
    }
    float y = topMargin_;  // a gravity without a vertical part puts it at the top
    switch (gravity_ & gravity::kVerticalMask) {
        case gravity::kBottom:
            y = h - kSize.y - kMargin;
            break;
        case gravity::kCenterVertical:
            y = (h - kSize.y) / 2;
            break;
        default:
            break;
    }
    return {x, y, kSize.x, kSize.y};
}

void Popup::update(double realSeconds) {
    // Once left_ has reached zero, later updates stop here, so one show() gives one callback.
    if (left_ <= 0) return;  // waiting to be taken off
    left_ -= realSeconds;
    if (left_ <= 0) onExpired_();
}

void Popup::draw(gfx::Renderer& r) {
    if (expired()) return;
    Rect b = box();
    // A 524 by 60 edge under the 520 by 56 panel leaves a 2 pixel border.
    r.fillRect({b.x - 2, b.y - 2, b.w + 4, b.h + 4}, look::kEdge);
    r.fillRect(b, look::kPanel);
    r.drawText(text_, 24, {b.x + b.w / 2, b.y + b.h / 2}, look::kText, gfx::Align::Center,
               gfx::VAlign::Middle);
}

}  // namespace engine::services
