#include "ads/house_art.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/ads/ad_art.h"
#include "engine/platform/renderer.h"

namespace ads {

namespace {

using engine::Color;
using engine::kPi;
using engine::Vec2;
namespace gfx = engine::gfx;
namespace art = engine::ads::art;

// The scooter with its rider standing on the ground at g (the point between
// the wheels), size pixels from wheel to wheel; spin turns the wheels (radians).
void scooter(gfx::Renderer& r, Vec2 g, float size, float spin) {
    const Color body = art::kScooterRed;
    float s = size / 100.f;  // the drawing is laid out 100 units from wheel to wheel
    auto p = [&](float x, float y) { return Vec2{g.x + x * s, g.y - y * s}; };
    const Color tyre{0.08f, 0.08f, 0.09f, 1}, hub{0.72f, 0.74f, 0.78f, 1},
        skin{0.96f, 0.78f, 0.62f, 1}, shirt{0.20f, 0.45f, 0.85f, 1},
        trousers{0.15f, 0.17f, 0.25f, 1};
    const float wheelR = 17 * s;
    const std::array<Vec2, 2> wheels{p(-50, 17), p(50, 17)};
    // Deck and rear cowl.
    const std::array<Vec2, 7> deck{p(-62, 28), p(-58, 52), p(-30, 58), p(-20, 38),
                                   p(30, 34),  p(36, 24),  p(-55, 22)};
    r.fillPolygon(deck, body);
    r.fillRect({p(-48, 64).x, p(-48, 64).y, 30 * s, 7 * s}, tyre);  // seat
    // Steering column and handlebar.
    r.line(p(34, 30), p(46, 92), 7 * s, body);
    r.line(p(38, 92), p(56, 94), 5 * s, tyre);
    r.fillCircle(p(50, 84), 5 * s, art::kCoinGold);  // headlight
    // Rider: legs to the deck, torso leaning forward, arms to the bar, helmet.
    r.line(p(-32, 66), p(-4, 62), 10 * s, trousers);
    r.line(p(-4, 62), p(2, 36), 9 * s, trousers);
    r.line(p(-30, 66), p(-10, 108), 14 * s, shirt);
    r.line(p(-10, 104), p(40, 92), 7 * s, skin);
    r.fillCircle(p(-4, 122), 14 * s, body);
    r.fillRect({p(-2, 126).x, p(-2, 126).y, 14 * s, 6 * s}, Color{0.15f, 0.2f, 0.3f, 1});  // visor
    for (Vec2 w : wheels) {
        r.fillCircle(w, wheelR, tyre);
        r.fillCircle(w, wheelR * 0.55f, hub);
        for (int k = 0; k < 3; ++k) {
            float a = spin + static_cast<float>(k) * kPi / 3.f;
            Vec2 d{std::cos(a) * wheelR * 0.5f, std::sin(a) * wheelR * 0.5f};
            r.line(w - d, w + d, std::max(1.f, 2 * s), tyre);
        }
    }
}

}  // namespace

engine::ads::HouseArt houseArt() {
    return {scooter, "Ride 20 levels against the clock",
            "20 levels against the clock. Outrun the police!"};
}

}  // namespace ads
