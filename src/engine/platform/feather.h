#pragma once
// Soft edges for flat shapes drawn as triangles: a narrow band along an edge
// that fades from the shape's colour to clear, so that a hill, a tree or a
// rider's outline blends into what lies behind instead of stepping a whole
// pixel at a time. One band costs about a pixel per pixel of edge, far less
// than multisampling the frame (which llvmpipe pays for every pixel).
// Everything here appends triangles for Renderer::fillTriangles.

#include <span>
#include <vector>

#include "engine/math.h"
#include "engine/platform/gfx_types.h"

namespace engine::gfx {

// Width of the soft edge, logical pixels: about one output pixel in the
// 1280x720 frame, wide enough to hide the stair steps of a slanted edge.
inline constexpr float kFeather = 1.0f;

// Appends the band just outside a simple polygon (either winding, repeated
// points allowed): colour c on the outline, clear at `width` pixels out.
// Corners are mitred, a sharp one limited to twice the width.
void appendFeather(std::span<const Vec2> outline, Color c, std::vector<Vertex>& out,
                   float width = kFeather);

// Appends the polygon filled in colour c (triangulated as Renderer::fillPolygon
// would) and then its feather band. `indices` is scratch.
void appendSmoothPolygon(std::span<const Vec2> outline, Color c, std::vector<Vertex>& out,
                         std::vector<int>& indices, float width = kFeather);

// Appends the band along a line (points with increasing x) that fades from
// colour c on the line to clear `width` pixels above it (up < 0 on screen) or,
// with below, under it: the soft edge of a filled area under (or over) the line.
void appendFeatherAlong(std::span<const Vec2> line, Color c, std::vector<Vertex>& out,
                        bool below = false, float width = kFeather);

}  // namespace engine::gfx
