#pragma once
// What the house ads show of the game they advertise. The ads are drawn by
// this layer; the game's own picture and lines are the game's, handed in when
// the network is made.

#include <functional>
#include <string>

#include "engine/math.h"

namespace engine::gfx {
class Renderer;
}

namespace engine::ads {

struct HouseArt {
    // Draws the game's vehicle standing at `ground` (the point between its
    // wheels, logical pixels, y down), `size` pixels from wheel to wheel, its
    // wheels turned by `spin` radians. Empty: the ads show the road alone.
    std::function<void(gfx::Renderer&, Vec2 ground, float size, float spin)> vehicle;
    std::string bannerLine;        // under the game's name on the banner strip
    std::string interstitialLine;  // under the game's name on the interstitial
};

}  // namespace engine::ads
