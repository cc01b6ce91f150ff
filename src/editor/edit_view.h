#pragma once
// The editor's side view of a level: which world point lies at the middle of
// the view's rectangle on screen and how many logical pixels a metre spans.
// World metres have y up; the screen's logical pixels have y down.

#include "engine/math.h"

namespace editor {

class EditView {
  public:
    // Zoom limits, logical pixels a metre: from a whole long level in view to a coin's detail.
    static constexpr float kMinScale = 0.5f;
    static constexpr float kMaxScale = 240.0f;

    // The rectangle of the screen the view fills, logical pixels.
    void setArea(engine::Rect area) { area_ = area; }
    const engine::Rect& area() const { return area_; }

    engine::Vec2 center() const { return center_; }
    float scale() const { return scale_; }
    void setCenter(engine::Vec2 world) { center_ = world; }
    void setScale(float pixelsPerMetre);

    engine::Vec2 toScreen(engine::Vec2 world) const;
    engine::Vec2 toWorld(engine::Vec2 screen) const;
    bool contains(engine::Vec2 screen) const;
    // The world x range and y range in view, metres.
    float left() const;
    float right() const;
    float bottom() const;
    float top() const;

    // Moves the picture by a drag of `pixels` (the world follows the pointer).
    void pan(engine::Vec2 pixels);
    // Zooms by factor (above 1 in) keeping the world point under `screen` where it is.
    void zoomAbout(engine::Vec2 screen, float factor);
    // Pans so that world point p lies inside the view with `margin` pixels to spare.
    void keepInView(engine::Vec2 world, float margin);

  private:
    engine::Rect area_{0, 0, 1280, 720};
    engine::Vec2 center_{0, 0};
    float scale_ = 12;  // a 1280 pixel view shows about 100 m of road
};

}  // namespace editor
