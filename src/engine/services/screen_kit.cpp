/*
 * Draws the shared look of the platform's own screens, a labelled button and a dimmed backdrop
 * with an outlined card, and shortens names without splitting a UTF-8 character.
 */
#include "engine/services/screen_kit.h"

#include "engine/platform/gfx_types.h"
#include "engine/platform/renderer.h"

namespace engine::services {

void drawButton(gfx::Renderer& renderer, Rect box, std::string_view label, float sizePx,
                bool highlighted) {
    renderer.fillRect(box, highlighted ? look::kHighlight : look::kButton);
    renderer.drawText(label, sizePx, {box.x + box.w / 2, box.y + box.h / 2}, look::kText,
                      gfx::Align::Center, gfx::VAlign::Middle);
}

void drawCard(gfx::Renderer& renderer, Rect panel) {
    renderer.fillRect(
        {0, 0, static_cast<float>(gfx::kLogicalWidth), static_cast<float>(gfx::kLogicalHeight)},
        look::kDim);
    const float edge = 3;  // outline width, pixels
    // The outline is a larger filled box, so the panel has to be painted after it.
    renderer.fillRect({panel.x - edge, panel.y - edge, panel.w + 2 * edge, panel.h + 2 * edge},
                      look::kEdge);
    renderer.fillRect(panel, look::kPanel);
}

std::string shortName(const std::string& name, std::size_t maxChars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
        // The cut waits for one character beyond the limit: with maxChars 3, "abc" stays whole and
        // "abcd" becomes "abc...", so the dots come on top of maxChars.
        if (chars++ == maxChars) return name.substr(0, i) + "...";
    }
    return name;
}

}  // namespace engine::services
