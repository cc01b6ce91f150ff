#pragma once
// World-space drawing components and the orthographic camera. Shapes are
// given in the object's local metres and follow its position and rotation.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/cached_texture.h"
#include "engine/core/component.h"
#include "engine/math.h"
#include "engine/platform/geometry.h"
#include "engine/platform/gfx_types.h"

namespace engine {

namespace gfx {
class Renderer;
}
class TypeRegistry;
class GameObject;

// World-to-screen mapping of the frame being drawn.
struct View {
    Vec2 center;             // world point at the middle of the screen, metres
    float pixelsPerMetre;    // logical pixels per world metre
    Vec2 screen{1280, 720};  // logical screen size, pixels
    // The camera's half-height over its rest half-height (Camera2D::restSize):
    // 1 at rest, above 1 zoomed out. Far scenery shrinks less than the road.
    float zoom = 1;

    Vec2 toScreen(Vec2 w) const {
        return {screen.x * 0.5f + (w.x - center.x) * pixelsPerMetre,
                screen.y * 0.5f - (w.y - center.y) * pixelsPerMetre};
    }
    // Visible world x range.
    float left() const { return center.x - screen.x * 0.5f / pixelsPerMetre; }
    float right() const { return center.x + screen.x * 0.5f / pixelsPerMetre; }
    float bottom() const { return center.y - screen.y * 0.5f / pixelsPerMetre; }
    float top() const { return center.y + screen.y * 0.5f / pixelsPerMetre; }
};

struct DrawContext {
    explicit DrawContext(gfx::Renderer& r, View v = {}, std::vector<Vec2> pts = {},
                         std::vector<gfx::Vertex> verts = {})
        : renderer(r), view(v), points(std::move(pts)), vertices(std::move(verts)) {}

    gfx::Renderer& renderer;
    View view;
    std::vector<Vec2> points;           // scratch, reused between draws
    std::vector<gfx::Vertex> vertices;  // scratch, reused between draws
    // What the opaque layers in front of the one being drawn will paint over;
    // null when nothing is known.
    const gfx::CoverMap* cover = nullptr;
    std::vector<Vec2> line2;             // scratch, reused between draws
    std::vector<Vec2> line3;             // scratch, reused between draws
    std::vector<gfx::Vertex> vertices2;  // scratch, reused between draws
    std::vector<int> indices;            // scratch, reused between draws
};

// The orthographic camera: the view's centre is the object's position moved by offset.
class Camera2D : public Component {
  public:
    float size = 5;                // half the view's height, metres
    Vec2 offset{0, 0};             // metres from the object's position to the view's centre
    Color background{0, 0, 0, 1};  // clear colour
    // Half the view's height at which far scenery is drawn at its own scale,
    // metres; 0 when the camera never zooms (scenery then always is).
    float restSize = 0;
};

class Drawable : public Component {
  public:
    int order = 0;            // drawing order: higher draws on top
    Color color{1, 1, 1, 1};  // tint multiplied into every colour (a sprite's colour)

    virtual void draw(DrawContext& ctx) = 0;
    // Frees what it keeps in the renderer, which is about to go away.
    virtual void releaseTextures() {}
    // Adds what this frame's draw() will paint fully opaque, so that the
    // layers behind may leave it out.
    virtual void addCover(const View&, gfx::CoverMap&) {}
    // True if draw() reads ctx.cover.
    virtual bool usesCover() const { return false; }
    // False when this frame's draw() would put nothing inside the view.
    virtual bool inView(const View&) { return true; }
    // True when draw() paints every pixel of the frame at full opacity that
    // the cover it is given leaves visible: the frame then needs no clear.
    virtual bool paintsWholeFrame() const { return false; }
};

// One piece of a shape, in the object's local metres.
struct ShapePart {
    enum class Kind { Polygon, Circle, Line, Gradient } kind = Kind::Polygon;
    std::vector<Vec2>
        points;  // polygon outline, line ends, gradient fan (first point is the centre)
    std::vector<Color> colors;  // per-point colours of a gradient fan
    Vec2 center;                // circle centre
    float radius = 0;           // circle radius, metres
    float width = 0.05f;        // line width, metres
    Color color;
};

// Vector art: polygons, circles, lines and gradient fans in depth order.
class Shape : public Drawable {
  public:
    std::vector<ShapePart> parts;
    // 0 to 1: how much of its size on screen the shape keeps while the camera
    // zooms out (View::zoom). 0 is world scale; 1 keeps its pixels, as far
    // sky does. Scaled about the object's origin.
    float keepOnScreen = 0;
    void draw(DrawContext& ctx) override;
    bool inView(const View& view) override;
    void onDestroy() override { picture_.release(); }
    void releaseTextures() override { picture_.release(); }
    // What the parts are multiplied by in this view (see keepOnScreen).
    float drawnScale(const View& view) const;
    // True when the last draw copied a picture of the parts (see draw) rather
    // than drawing them one by one.
    bool drewPicture() const { return drewPicture_; }

    // Supersampling of a shape's picture: texels a drawn pixel, each way.
    static constexpr float kPictureSamples = 2;
    // A picture is drawn again once the shape's size on screen is this
    // factor away from the size it was drawn at.
    static constexpr float kPictureRescale = 1.25f;
    // Pictures wider or taller than this many texels are not kept.
    static constexpr int kPictureMax = 2048;
    // Game frames the parts must stay unchanged before they are pictured;
    // until then they are drawn one by one with soft edges.
    static constexpr std::uint64_t kStillFrames = 30;

  private:
    // Draws the parts through toScreen (local metres to pixels), ppm pixels a metre.
    template <class F>
    void drawParts(DrawContext& ctx, gfx::Renderer& r, Color tint, F&& toScreen, float ppm);
    // Draws the parts directly, each with a soft edge (see feather.h), in one call.
    template <class F>
    void drawSmooth(DrawContext& ctx, Color tint, F&& toScreen, float ppm);
    // True once the parts have stayed as they are for kStillFrames game frames.
    bool still();

    float reach_ = -1;               // metres from the origin to the farthest part; below 0 unknown
    const void* reachOf_ = nullptr;  // parts.data() when reach_ was measured
    size_t reachCount_ = 0;          // parts.size() then
    // A still shape is drawn once, supersampled, into a picture that is then
    // copied (rotated with the object) every frame: one smooth-edged copy in
    // place of many overlapping, hard-edged parts.
    CachedTexture picture_;
    float pictureScale_ = 0;      // pixels a metre the picture was drawn for
    Vec2 pictureLo_, pictureHi_;  // its corners, local metres
    std::uint64_t partsHash_ = 0, pictureHash_ = 0;
    std::uint64_t changedAt_ = 0;  // the game frame in which the parts last changed
    bool seen_ = false;            // the parts have been hashed once
    bool changed_ = false;         // and have changed since
    bool drewPicture_ = false;
};

// The filled ground under a ChainCollider on the same object (or under its own
// points): earth, a road band along the surface, a kerb line and lane dashes.
class Terrain : public Drawable {
  public:
    std::vector<Vec2> points;              // used when the object has no ChainCollider
    Color earth{0.45f, 0.32f, 0.2f};       // fill below the road
    Color earthDeep{0.33f, 0.22f, 0.14f};  // fill deeper down
    Color road{0.22f, 0.22f, 0.25f};       // the road band
    Color kerb{0.55f, 0.75f, 0.3f};        // the thin top edge (grass)
    Color dash{0.95f, 0.9f, 0.6f};         // lane dashes
    float roadDepth = 0.45f;               // metres of road below the surface
    float kerbWidth = 0.12f;               // metres
    float dashLength = 1.5f;               // metres; 0 for none
    float dashGap = 2.0f;                  // metres
    float deepOffset = 3.0f;               // metres below the surface where the deeper earth starts

    void start() override;
    void draw(DrawContext& ctx) override;
    void addCover(const View& view, gfx::CoverMap& cover) override;
    bool usesCover() const override { return true; }

  private:
    // The visible stretch of the surface, in screen pixels.
    void surface(const View& view, std::vector<Vec2>& out);
    const std::vector<Vec2>* path_ = nullptr;
};

// A picture that fills the screen behind everything: a vertical sky gradient
// with a sun, pre-rendered once into a texture.
class Backdrop : public Drawable {
  public:
    Color top{0.35f, 0.6f, 0.95f};
    Color bottom{0.85f, 0.93f, 1.0f};
    Color sun{1.0f, 0.95f, 0.7f, 0.9f};
    Vec2 sunAt{0.8f, 0.2f};  // fraction of the screen
    float sunRadius = 48;    // pixels; 0 for none

    void onDestroy() override { texture_.release(); }
    void releaseTextures() override { texture_.release(); }
    void draw(DrawContext& ctx) override;
    bool usesCover() const override { return true; }
    bool paintsWholeFrame() const override;

  private:
    CachedTexture texture_;
};

// A band of scenery (hills, trees, buildings) repeating along x, drawn as flat
// triangles. The band's phase scrolls with the object's x at `parallax`, so a
// band carried along with the scooter still drifts slowly.
class Hills : public Drawable {
  public:
    enum class Style { Hills, Trees, City };
    std::string style = "hills";  // "hills", "trees" or "city", as the scene gives it
    Style kind = Style::Hills;    // style, read once at load
    Color fill{0.4f, 0.6f, 0.45f};
    Color accent{0.3f, 0.5f, 0.35f};
    float height = 6;   // metres from the band's base to its highest point
    float period = 40;  // metres before the pattern repeats
    float parallax =
        0.3f;  // share of the camera's motion the band shows (0 fixed, 1 like the road)
    float depthBelow = 20;  // metres of solid fill below the base
    int seed = 1;
    // The lowest point of the band as a share of height; below 0 the style's
    // own (a quarter for ridges, 0.35 for blocks). A far range set high shows
    // over the bands in front all along.
    float floor = -1;

    void draw(DrawContext& ctx) override;
    void addCover(const View& view, gfx::CoverMap& cover) override;
    bool usesCover() const override { return true; }
    // The world height of the band's top at world x in this view (its base
    // where a city leaves a gap between blocks), metres.
    float topAt(const View& view, float x) const;
    // How much larger than its own size the band is drawn in this view: a
    // far band (small parallax) shrinks on screen less than the road as the
    // camera zooms out, as it would seen from a camera pulled back.
    float depthScale(const View& view) const;

  private:
    // The ridge across the view in screen pixels; returns the row the band
    // is filled down to.
    float ridgeLine(const View& view, std::vector<Vec2>& out) const;
    // Calls each(top left, bottom right, block number) for the city blocks in view.
    template <class F>
    void cityBlocks(const View& view, F&& each) const;
};

// A picture file drawn at the object, `size` metres, rotated with it.
class Sprite : public Drawable {
  public:
    std::string image;  // path under the asset folder
    Vec2 size{1, 1};    // metres
    bool inView(const View& view) override;

    void onDestroy() override { texture_.release(); }
    void releaseTextures() override { texture_.release(); }
    void draw(DrawContext& ctx) override;

  private:
    CachedTexture texture_;
};

// A short text over the object, upright whatever the object's tilt and the same size at any
// zoom: the name over a rider. Drawn with the world, so every canvas (the HUD) covers it.
class Label : public Drawable {
  public:
    std::string text;  // UTF-8, one line; nothing is drawn while empty
    float size = 16;   // font size, logical pixels
    float above = 2;   // metres over the object's position, straight up in the world
    void draw(DrawContext& ctx) override;
    bool inView(const View& view) override;
};

void registerDrawableTypes(TypeRegistry& types);

// Draws the world (through the active Camera2D) and then the canvases. With
// leaveOutHidden false every layer is drawn whole, even where the opaque
// layers in front paint over it: the same picture, at more cost.
void renderScene(class Game& game, gfx::Renderer& renderer, bool leaveOutHidden = true);

}  // namespace engine
