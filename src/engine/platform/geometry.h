#pragma once
// Turning outlines into triangles, free of any drawing library so it can be
// checked on its own.

#include <span>
#include <vector>

#include "engine/math.h"

namespace engine::gfx {

// Twice the signed area; positive for counter-clockwise in y-up axes
// (clockwise on a y-down screen).
float signedArea2(std::span<const Vec2> points);

// True if every turn goes the same way (collinear runs allowed).
bool isConvex(std::span<const Vec2> points);

// Appends triangle indices (three per triangle) covering the simple polygon.
// Convex input becomes a fan; anything else is ear clipped. Degenerate input
// (fewer than three points, zero area) adds nothing. Indices are offset by base.
void triangulate(std::span<const Vec2> points, std::vector<int>& indices, int base = 0);

// The outline of rect with rounded corners, the radius clamped to half the
// shorter side: clockwise on screen from the right end of the top edge, six
// points a corner; the four corners alone for a radius under a pixel.
void roundedRectOutline(Rect rect, float radius, std::vector<Vec2>& out);

// The same outline as triangles: points gets the outline and then the four
// corners' centres, indices small fans over the corners, a band along each
// side and the middle in two. Unlike a fan from one point, whose long slivers
// cross many of a software rasteriser's tiles, nearly every edge inside is
// short or axis-aligned; all of them join outline points or the centres, so
// the pixels covered are those of the outline.
void roundedRectTriangles(Rect rect, float radius, std::vector<Vec2>& points,
                          std::vector<int>& indices);

// A horizontal run of pixels x0 <= x < x1 on row y.
struct Span {
    int y = 0;   // pixel row
    int x0 = 0;  // first pixel covered
    int x1 = 0;  // one past the last pixel covered
};

// Appends the pixel runs whose centres lie inside the polygon (even-odd rule,
// either winding), clipped to 0 <= x < width and 0 <= y < height. A pixel on
// an edge shared by two polygons belongs to exactly one of them, so adjacent
// shapes leave no gap and translucent ones no double-blended seam.
// Holds the edge tables between calls so a frame's many shapes reuse one allocation.
class PolygonScanner {
  public:
    void scan(std::span<const Vec2> points, int width, int height, std::vector<Span>& out);

  private:
    struct Edge {
        float y0, y1;  // pixel rows spanned, y0 < y1
        float x0;      // x at y0
        float slope;   // dx/dy
    };
    std::vector<Edge> edges_;
    std::vector<const Edge*> active_;
    std::vector<float> xs_;
};

// Which part of the frame the opaque layers still to be drawn will hide: for
// each column of kColumn logical pixels, the row from which everything down to
// the frame's bottom is covered. A layer drawn behind them can then leave out
// what they paint over anyway (software OpenGL pays for every pixel drawn).
// Conservative: a column counts as covered only where a shape spans it whole.
class CoverMap {
  public:
    static constexpr float kColumn = 16;  // logical pixels per column

    explicit CoverMap(float width = 1280, float height = 720) { reset(width, height); }
    // Nothing covered, for a frame of width x height logical pixels.
    void reset(float width, float height);
    // An opaque area spanning x0..x1 from row `top` down to row `bottom`:
    // extends the cover of every column it spans whole, where it reaches down
    // to the part already covered (or to the frame's bottom).
    void add(float x0, float x1, float top, float bottom);
    // The row from which every pixel of x0..x1 is hidden; height() when none is.
    float coveredFrom(float x0, float x1) const;
    // The opaque area from the line (points with increasing x) down to row
    // `bottom`, column by column: a column counts from the line's lowest
    // point over it, plus a pixel for the rasteriser's rounding.
    void addUnder(std::span<const Vec2> line, float bottom);
    float height() const { return height_; }
    float width() const { return width_; }
    int columns() const { return static_cast<int>(from_.size()); }
    float columnFrom(int c) const { return from_[static_cast<std::size_t>(c)]; }
    bool any() const { return any_; }

  private:
    float width_ = 0, height_ = 0;
    bool any_ = false;
    std::vector<float> from_;  // per column, logical pixels
};

// Segments for a circle of radiusPx so that the chord strays at most a third
// of a pixel from the true edge; between 8 and 256.
int circleSegments(float radiusPx);

// Points on the unit circle, counter-clockwise from angle 0, one per segment.
std::vector<Vec2> unitCircle(int segments);

}  // namespace engine::gfx
