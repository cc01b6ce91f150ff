#pragma once
// Turning outlines into triangles, free of any drawing library so it can be
// checked on its own.

#include <cstdint>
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

// Segments for a circle of radiusPx so that the chord strays at most a third
// of a pixel from the true edge; between 8 and 256.
int circleSegments(float radiusPx);

// Points on the unit circle, counter-clockwise from angle 0, one per segment.
std::vector<Vec2> unitCircle(int segments);

}  // namespace engine::gfx
