/*
 * Draws one centred line of white text on a red strip, whose place is worked out on each draw from
 * the banners among the game's overlays.
 */
#include "app/save_notice.h"

#include <algorithm>

#include "engine/ads/banner_strip.h"
#include "engine/core/game.h"
#include "engine/platform/renderer.h"

namespace app {

namespace {
// A strip low enough to leave the pedals and the HUD readable, logical pixels.
constexpr float kTextPx = 18, kHeight = 28, kWidth = 1280, kBottom = 720;
}  // namespace

SaveNotice::SaveNotice(std::string problem, const engine::Game* game)
    : text_("Progress will not be saved: " + std::move(problem)), game_(game) {}

float SaveNotice::top() const {
    float bottom = kBottom;
    if (game_)
        for (const engine::Overlay* o : game_->overlays())
            if (auto* banner = dynamic_cast<const engine::ads::BannerStrip*>(o)) {
                const engine::Rect r = banner->rect();
                // A banner along the top fails this test: one ending at 90 is not below 692. One
                // at y 630, 90 high, ends at 720, so the strip's top becomes 602.
                if (r.y + r.h > bottom - kHeight) bottom = std::min(bottom, r.y);
            }
    return bottom - kHeight;
}

void SaveNotice::draw(engine::gfx::Renderer& r) {
    const float y = top();
    r.fillRect({0, y, kWidth, kHeight}, {0.55f, 0.05f, 0.05f, 0.85f});
    r.drawText(text_, kTextPx, {kWidth / 2, y + kHeight / 2}, {1, 1, 1, 1},
               engine::gfx::Align::Center, engine::gfx::VAlign::Middle);
}

}  // namespace app
