#pragma once
// What the platform's own screens draw with: their colours, a labelled
// button and the card (their input is engine/core/modal_screen.h's).

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/math.h"

namespace engine::gfx {
class Renderer;
}

namespace engine::services {

namespace look {
inline constexpr Color kDim{0, 0, 0, 0.72f};                // over the suspended game
inline constexpr Color kPanel{0.09f, 0.16f, 0.27f, 0.98f};  // the screen's card
inline constexpr Color kEdge{0.66f, 0.85f, 0.86f, 1};       // card outline
inline constexpr Color kText{0.95f, 0.98f, 0.93f, 1};
inline constexpr Color kMuted{0.66f, 0.85f, 0.86f, 1};
inline constexpr Color kButton{0.27f, 0.48f, 0.62f, 1};
inline constexpr Color kHighlight{0.90f, 0.22f, 0.27f, 1};  // the player's own row, the selection
}  // namespace look

// A filled box with a centred label, sizePx tall text.
void drawButton(gfx::Renderer& renderer, Rect box, std::string_view label, float sizePx,
                bool highlighted = false);
// The card: the dimmed game, then the panel with its outline.
void drawCard(gfx::Renderer& renderer, Rect panel);
// A UTF-8 name cut to at most maxChars characters, ending in "..." when cut.
std::string shortName(const std::string& name, std::size_t maxChars);

}  // namespace engine::services
