/*
 * Draws the house ads' scenery and close button as plain shapes through the renderer. The
 * functions keep no state: motion comes from the caller passing a new phase or scroll each frame.
 * Later shapes cover earlier ones, so the order of the calls matters.
 */
#include "engine/ads/ad_art.h"

#include <array>
#include <cmath>

#include "engine/platform/renderer.h"

namespace engine::ads::art {

void gradient(gfx::Renderer& r, Rect rect, Color top, Color bottom) {
    Vec2 a{rect.x, rect.y}, b{rect.x + rect.w, rect.y}, c{rect.x + rect.w, rect.y + rect.h},
        d{rect.x, rect.y + rect.h};
    const std::array<gfx::Vertex, 6> v{
        {{a, top}, {b, top}, {c, bottom}, {a, top}, {c, bottom}, {d, bottom}}};
    r.fillTriangles(v);
}

void hills(gfx::Renderer& r, float horizonY, float width, float phase) {
    // Two sine swells make the skyline; the polygon closes below the horizon.
    constexpr int kSteps = 48;
    // 49 skyline points, both ends included, plus the two bottom corners.
    std::array<Vec2, kSteps + 3> pts;
    for (int i = 0; i <= kSteps; ++i) {
        float x = width * static_cast<float>(i) / kSteps;
        // At 0.006 radians a pixel the first swell repeats about every 1047 pixels; the second
        // runs 2.3 times as fast, so the two drift apart.
        float u = (x + phase) * 0.006f;
        pts[static_cast<size_t>(i)] = {
            x, horizonY - 40.f - 30.f * std::sin(u) - 18.f * std::sin(u * 2.3f + 1.f)};
    }
    pts[kSteps + 1] = {width, horizonY + 2};
    pts[kSteps + 2] = {0, horizonY + 2};
    r.fillPolygon(pts, kHills);
}

void road(gfx::Renderer& r, float top, float bottom, float width, float scroll) {
    r.fillRect({0, top, width, bottom - top}, kAsphalt);
    r.fillRect({0, top, width, 6}, Color{0.45f, 0.45f, 0.48f, 1});  // kerb
    constexpr float kDash = 70, kGap = 50;
    float y = top + (bottom - top) * 0.55f;
    // Zero or negative for a forward scroll, so a dash can enter partly cut off: a scroll of 130
    // gives dashes at -10, 110, 230.
    float start = -std::fmod(scroll, kDash + kGap);
    for (float x = start; x < width; x += kDash + kGap) r.fillRect({x, y - 4, kDash, 8}, kLaneMark);
}

void coin(gfx::Renderer& r, Vec2 c, float radius) {
    r.fillCircle(c, radius, Color{0.80f, 0.56f, 0.08f, 1});
    r.fillCircle(c, radius * 0.78f, kCoinGold);
    r.fillRect({c.x - radius * 0.12f, c.y - radius * 0.45f, radius * 0.24f, radius * 0.9f},
               Color{0.80f, 0.56f, 0.08f, 1});
}

void closeButton(gfx::Renderer& r, Rect rect) {
    Vec2 c{rect.x + rect.w / 2, rect.y + rect.h / 2};
    // The shorter side sets the radius, so the disc stays inside a rect that is not square.
    float rad = std::min(rect.w, rect.h) / 2;
    r.fillCircle(c, rad, Color{0, 0, 0, 0.75f});
    r.fillCircle(c, rad * 0.86f, kCream);
    float k = rad * 0.38f;
    const Color ink{0.1f, 0.1f, 0.12f, 1};
    r.line(c + Vec2{-k, -k}, c + Vec2{k, k}, rad * 0.2f, ink);
    r.line(c + Vec2{-k, k}, c + Vec2{k, -k}, rad * 0.2f, ink);
}

}  // namespace engine::ads::art
