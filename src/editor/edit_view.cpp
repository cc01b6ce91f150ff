/*
 * Maps between world metres and screen pixels for the editor's picture, from one centre, scale and
 * area. toScreen and toWorld undo each other, and the moving methods shift the centre alone,
 * leaving the area as it is. Vertical signs are flipped in both directions, since the two y axes
 * run opposite ways.
 */
#include "editor/edit_view.h"

#include <algorithm>

namespace editor {

void EditView::setScale(float pixelsPerMetre) {
    scale_ = std::clamp(pixelsPerMetre, kMinScale, kMaxScale);
}

engine::Vec2 EditView::toScreen(engine::Vec2 w) const {
    return {area_.x + area_.w * 0.5f + (w.x - center_.x) * scale_,
            area_.y + area_.h * 0.5f - (w.y - center_.y) * scale_};
}

engine::Vec2 EditView::toWorld(engine::Vec2 s) const {
    return {center_.x + (s.x - area_.x - area_.w * 0.5f) / scale_,
            center_.y - (s.y - area_.y - area_.h * 0.5f) / scale_};
}

bool EditView::contains(engine::Vec2 s) const {
    return area_.contains(s);
}

float EditView::left() const {
    return center_.x - area_.w * 0.5f / scale_;
}
float EditView::right() const {
    return center_.x + area_.w * 0.5f / scale_;
}
float EditView::bottom() const {
    return center_.y - area_.h * 0.5f / scale_;
}
float EditView::top() const {
    return center_.y + area_.h * 0.5f / scale_;
}

void EditView::pan(engine::Vec2 pixels) {
    center_.x -= pixels.x / scale_;
    center_.y += pixels.y / scale_;
}

// Reads the world point under the pointer before and after the scale changes and moves the centre
// by the difference.
void EditView::zoomAbout(engine::Vec2 screen, float factor) {
    const engine::Vec2 fixed = toWorld(screen);
    setScale(scale_ * factor);
    // Whatever the clamp left of the factor, the point under the pointer stays put.
    const engine::Vec2 now = toWorld(screen);
    center_.x += fixed.x - now.x;
    center_.y += fixed.y - now.y;
}

void EditView::keepInView(engine::Vec2 world, float margin) {
    const engine::Vec2 s = toScreen(world);
    // Capped so the two margins cannot meet: in a view 100 pixels high a margin of 80 becomes 40.
    const float m = std::min(margin, std::min(area_.w, area_.h) * 0.4f);
    engine::Vec2 shift{0, 0};
    if (s.x < area_.x + m) shift.x = area_.x + m - s.x;
    if (s.x > area_.x + area_.w - m) shift.x = area_.x + area_.w - m - s.x;
    if (s.y < area_.y + m) shift.y = area_.y + m - s.y;
    if (s.y > area_.y + area_.h - m) shift.y = area_.y + area_.h - m - s.y;
    pan(shift);
}

}  // namespace editor
