#include "app/save_notice.h"

#include "engine/platform/renderer.h"

namespace app {

SaveNotice::SaveNotice(std::string problem)
    : text_("Progress will not be saved: " + std::move(problem)) {}

void SaveNotice::draw(engine::gfx::Renderer& r) {
    // A strip low enough to leave the pedals and the HUD readable, logical pixels.
    constexpr float kTextPx = 18, kHeight = 28, kWidth = 1280, kBottom = 720;
    r.fillRect({0, kBottom - kHeight, kWidth, kHeight}, {0.55f, 0.05f, 0.05f, 0.85f});
    r.drawText(text_, kTextPx, {kWidth / 2, kBottom - kHeight / 2}, {1, 1, 1, 1},
               engine::gfx::Align::Center, engine::gfx::VAlign::Middle);
}

}  // namespace app
