/*
 * Stateless drawing helpers that build each picture from the renderer's triangles, polygons,
 * rectangles, lines and circles. Nothing is kept between calls, so all motion comes from the
 * phase, scroll and spin the caller passes in. Within a function the order of the calls is the
 * depth order: later shapes go over earlier ones.
 */
#include "engine/ads/ad_art.h"

#include <array>
#include <cmath>

#include "engine/platform/renderer.h"

namespace engine::ads::art {

void gradient(gfx::Renderer& r, Rect rect, Color top, Color bottom) {
    Vec2 a{rect.x, rect.y}, b{rect.x + rect.w, rect.y}, c{rect.x + rect.w, rect.y + rect.h},
        d{rect.x, rect.y + rect.h};
    // Two triangles share the diagonal from a to c. Both corners of an edge carry the same colour,
    // so the blend runs only from top to bottom.
    const std::array<gfx::Vertex, 6> v{
        {{a, top}, {b, top}, {c, bottom}, {a, top}, {c, bottom}, {d, bottom}}};
    r.fillTriangles(v);
}

void hills(gfx::Renderer& r, float horizonY, float width, float phase) {
    // Two sine swells make the skyline; the polygon closes below the horizon.
    constexpr int kSteps = 48;
    // The loop includes both ends, giving 49 skyline points; the two bottom corners make 51, which
    // is kSteps + 3.
    std::array<Vec2, kSteps + 3> pts;
    for (int i = 0; i <= kSteps; ++i) {
        float x = width * static_cast<float>(i) / kSteps;
        // At 0.006 radians per pixel the main swell repeats about every 1047 pixels, and the
        // second, 2.3 times as fast, about every 455.
        float u = (x + phase) * 0.006f;
        pts[static_cast<size_t>(i)] = {
            x, horizonY - 40.f - 30.f * std::sin(u) - 18.f * std::sin(u * 2.3f + 1.f)};
    }
    // The outline goes on from the last skyline point at the right edge, so the right corner must
    // come before the left or the polygon would cross itself.
    pts[kSteps + 1] = {width, horizonY + 2};
    pts[kSteps + 2] = {0, horizonY + 2};
    r.fillPolygon(pts, kHills);
}

void road(gfx::Renderer& r, float top, float bottom, float width, float scroll) {
    r.fillRect({0, top, width, bottom - top}, kAsphalt);
    r.fillRect({0, top, width, 6}, Color{0.45f, 0.45f, 0.48f, 1});  // kerb
    constexpr float kDash = 70, kGap = 50;
    float y = top + (bottom - top) * 0.55f;
    // Only the remainder within one 120-pixel period matters. A scroll of 250 starts at -10, so
    // the first dash covers -10 to 60 and enters from the left edge without a gap.
    float start = -std::fmod(scroll, kDash + kGap);
    for (float x = start; x < width; x += kDash + kGap) r.fillRect({x, y - 4, kDash, 8}, kLaneMark);
}

void scooter(gfx::Renderer& r, Vec2 g, float size, float spin, Color body) {
    float s = size / 100.f;  // the drawing is laid out 100 units from wheel to wheel
    // Maps drawing units, with y up from the ground, to pixels with y down. At size 190, p(50, 17)
    // lies 95 pixels right of g and 32.3 above it.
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
    r.fillCircle(p(50, 84), 5 * s, kCoinGold);  // headlight
    // Rider: legs to the deck, torso leaning forward, arms to the bar, helmet.
    r.line(p(-32, 66), p(-4, 62), 10 * s, trousers);
    r.line(p(-4, 62), p(2, 36), 9 * s, trousers);
    r.line(p(-30, 66), p(-10, 108), 14 * s, shirt);
    r.line(p(-10, 104), p(40, 92), 7 * s, skin);
    r.fillCircle(p(-4, 122), 14 * s, body);
    r.fillRect({p(-2, 126).x, p(-2, 126).y, 14 * s, 6 * s}, Color{0.15f, 0.2f, 0.3f, 1});  // visor
    // The wheels come after the deck so that they cover its lower edge.
    for (Vec2 w : wheels) {
        r.fillCircle(w, wheelR, tyre);
        r.fillCircle(w, wheelR * 0.55f, hub);
        for (int k = 0; k < 3; ++k) {
            float a = spin + static_cast<float>(k) * kPi / 3.f;
            Vec2 d{std::cos(a) * wheelR * 0.5f, std::sin(a) * wheelR * 0.5f};
            // Each line is a full diameter, so three of them, 60 degrees apart, look like six
            // spokes. They stop at 0.5 of the wheel radius, inside the hub's 0.55. The floor of 1
            // pixel matters for small scooters: size 44 would give 0.88.
            r.line(w - d, w + d, std::max(1.f, 2 * s), tyre);
        }
    }
}

void coin(gfx::Renderer& r, Vec2 c, float radius) {
    r.fillCircle(c, radius, Color{0.80f, 0.56f, 0.08f, 1});
    r.fillCircle(c, radius * 0.78f, kCoinGold);
    r.fillRect({c.x - radius * 0.12f, c.y - radius * 0.45f, radius * 0.24f, radius * 0.9f},
               Color{0.80f, 0.56f, 0.08f, 1});
}

void closeButton(gfx::Renderer& r, Rect rect) {
    Vec2 c{rect.x + rect.w / 2, rect.y + rect.h / 2};
    // The shorter side sets the radius, so the button stays round and inside a rect that is not
    // square.
    float rad = std::min(rect.w, rect.h) / 2;
    r.fillCircle(c, rad, Color{0, 0, 0, 0.75f});
    r.fillCircle(c, rad * 0.86f, kCream);
    float k = rad * 0.38f;
    const Color ink{0.1f, 0.1f, 0.12f, 1};
    r.line(c + Vec2{-k, -k}, c + Vec2{k, k}, rad * 0.2f, ink);
    r.line(c + Vec2{-k, k}, c + Vec2{k, -k}, rad * 0.2f, ink);
}

}  // namespace engine::ads::art
