/*
 * Drawing and tap helpers shared by screens. Clicks remembers which box each pointer went down on
 * and reports a click only when it comes up on the same one.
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
    // Painted back to front: the dimming over the whole screen, the outline, then the panel
    // covering all but its rim.
    renderer.fillRect(
        {0, 0, static_cast<float>(gfx::kLogicalWidth), static_cast<float>(gfx::kLogicalHeight)},
        look::kDim);
    const float edge = 3;  // outline width, pixels
    renderer.fillRect({panel.x - edge, panel.y - edge, panel.w + 2 * edge, panel.h + 2 * edge},
                      look::kEdge);
    renderer.fillRect(panel, look::kPanel);
}

std::string shortName(const std::string& name, std::size_t maxChars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
        // Cuts before the first character past the limit, so UTF-8 sequences stay whole: "Annabel"
        // with 4 gives "Anna...". The dots come on top of maxChars.
        if (chars++ == maxChars) return name.substr(0, i) + "...";
    }
    return name;
}

int hitIndex(Vec2 px, std::span<const Rect> boxes) {
    // Where boxes overlap, the earlier one wins.
    for (size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i].contains(px)) return static_cast<int>(i);
    return Clicks::kNone;
}

void Clicks::down(int pointer, Vec2 px, std::span<const Rect> buttons) {
    pressed_[pointer] = hitIndex(px, buttons);
}

int Clicks::up(int pointer, Vec2 px, std::span<const Rect> buttons) {
    auto it = pressed_.find(pointer);
    if (it == pressed_.end()) return kNone;
    int was = it->second;
    // Forgotten on release, so one press gives at most one click.
    pressed_.erase(it);
    return was != kNone && was == hitIndex(px, buttons) ? was : kNone;
}

}  // namespace engine::services
