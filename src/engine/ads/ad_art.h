#pragma once
// The shapes the house ads are drawn from: sky, hills, road, coins and the
// close button (the game's own vehicle comes with its HouseArt). Everything in
// logical pixels, y down.

#include "engine/math.h"

namespace engine::gfx {
class Renderer;
}

namespace engine::ads::art {

// The house ads' colours.
inline constexpr Color kSkyTop{0.11f, 0.21f, 0.34f, 1};
inline constexpr Color kSkyBottom{0.27f, 0.48f, 0.62f, 1};
inline constexpr Color kHills{0.16f, 0.45f, 0.29f, 1};
inline constexpr Color kAsphalt{0.17f, 0.17f, 0.19f, 1};
inline constexpr Color kLaneMark{0.95f, 0.93f, 0.82f, 1};
inline constexpr Color kScooterRed{0.90f, 0.22f, 0.27f, 1};
inline constexpr Color kCream{0.95f, 0.98f, 0.93f, 1};
inline constexpr Color kCoinGold{1.00f, 0.80f, 0.18f, 1};
inline constexpr Color kPanel{0.06f, 0.09f, 0.16f, 0.92f};

// A vertical gradient filling rect.
void gradient(gfx::Renderer& r, Rect rect, Color top, Color bottom);
// Rolling hills along a horizon line y, across width pixels; phase shifts them (pixels).
void hills(gfx::Renderer& r, float horizonY, float width, float phase);
// A road from y = top down to bottom with dashed lane marks scrolled by scroll pixels.
void road(gfx::Renderer& r, float top, float bottom, float width, float scroll);
// A coin of radius pixels.
void coin(gfx::Renderer& r, Vec2 center, float radius);
// The round close button with its cross, filling rect.
void closeButton(gfx::Renderer& r, Rect rect);

}  // namespace engine::ads::art
