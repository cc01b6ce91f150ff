#pragma once
// The drawing interface: a window or an offscreen software frame, both drawn
// through the same code. All coordinates are logical pixels (see gfx_types.h).

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/platform/geometry.h"
#include "engine/platform/gfx_types.h"

namespace engine::gfx {

// Why no window can be shown, or "" when one can: no video driver starts, or
// the one SDL picks draws nowhere (its offscreen and dummy drivers, chosen
// through SDL_VIDEODRIVER). Starts and stops SDL's video for the look.
std::string displayProblem();

class Renderer {
  public:
    // An offscreen 1280x720 frame in memory. Needs no display and never starts
    // SDL's video subsystem, so it serves headless runs and tests.
    static std::unique_ptr<Renderer> createOffscreen(const RendererOptions& options = {});
    // A resizable window whose contents are scaled (letterboxed) from the
    // logical frame. Throws std::runtime_error when no display can be opened.
    static std::unique_ptr<Renderer> createWindow(const WindowOptions& window,
                                                  const RendererOptions& options = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // --- frame -------------------------------------------------------------
    void clear(Color color);  // fills the whole frame (or the texture target)
    // True when the logical frame leaves bars of the window uncovered, which
    // only clear() paints.
    bool letterboxed() const;
    void present();            // shows the frame in the window; a no-op offscreen
    bool isOffscreen() const;  // true for the in-memory frame

    // --- primitives --------------------------------------------------------
    // Any simple polygon, either winding. Convex outlines draw as a fan; concave
    // ones are split into triangles by ear clipping.
    void fillPolygon(std::span<const Vec2> points, Color color);
    // Independent triangles, three vertices each, colours interpolated.
    void fillTriangles(std::span<const Vertex> vertices);
    // radius in logical pixels; segment count follows the radius.
    void fillCircle(Vec2 center, float radius, Color color);
    // A straight stroke of widthPx logical pixels (at least 1), cut flat at a and b.
    void line(Vec2 a, Vec2 b, float widthPx, Color color);
    void fillRect(Rect rect, Color color);
    // rect with rounded corners (see roundedRectOutline): the pixels of that
    // outline, drawn through OpenGL as triangles without long slivers.
    void fillRoundedRect(Rect rect, float radius, Color color);
    // The area from the line `top` (points with increasing x) down to the row
    // `bottom`, in one colour, leaving out the rows that `cover` says later
    // layers hide. Drawn as a few large pieces: software OpenGL pays for
    // every triangle edge that crosses its tiles.
    void fillUnder(std::span<const Vec2> top, float bottom, Color color,
                   const CoverMap* cover = nullptr);
    // The band between two lines through the same x positions, `top` above
    // `bottom` (top[i].x == bottom[i].x), in one colour.
    void fillBand(std::span<const Vec2> top, std::span<const Vec2> bottom, Color color);
    // A vertical gradient over rect, one flat colour per pixel row from top to
    // bottom (the rows of makeGradientTexture), drawn in one call: row fills in
    // software; through OpenGL one smoothly shaded quad when smoothGradient()
    // says it gives those very rows, else a list of row quads.
    void fillVerticalGradient(Rect rect, Color top, Color bottom);
    // True when a gradient between these ends is drawn as one shaded quad
    // (OpenGL, both ends opaque and exact in 8 bits), which costs about what a flat fill
    // of the same area does: far less than copying a texture there.
    bool smoothGradient(Color top, Color bottom) const;
    // Limits drawing to rect (logical pixels, whole numbers), or lifts the limit.
    void setClip(std::optional<Rect> rect);

    // --- textures ----------------------------------------------------------
    // Loads a PNG (or any format SDL_image reads). Throws std::runtime_error on failure.
    TextureId loadTexture(const std::string& path);
    // From tightly packed RGBA bytes, top row first (w * h * 4 bytes).
    TextureId createTexture(int width, int height, std::span<const std::uint8_t> rgba);
    // A vertical gradient from top to bottom, computed per row (for skies).
    TextureId makeGradientTexture(int width, int height, Color top, Color bottom);
    // A texture the draw calls can render into between begin/endTextureTarget.
    TextureId createTargetTexture(int width, int height);
    // Draws into texture (made by createTargetTexture) until endTextureTarget;
    // coordinates are then the texture's pixels. Not nestable.
    void beginTextureTarget(TextureId texture);
    void endTextureTarget();
    // Makes a target texture of the given size and runs draw with it bound.
    // With opaque, draw promises to cover every texel at full opacity, so
    // copies of the texture skip blending (a plain blit in software).
    TextureId renderToTexture(int width, int height, const std::function<void(Renderer&)>& draw,
                              bool opaque = false);
    // A picture drawn once and copied many times: a width x height texture,
    // clear at first, that draw() paints with the draw calls (texels as
    // coordinates). Unlike renderToTexture, its translucent parts copy as
    // they would have drawn: drawTexture blends it as the layered draws
    // would have blended, once, with its edges smoothed by linear filtering.
    TextureId renderPicture(int width, int height, const std::function<void(Renderer&)>& draw);
    void destroyTexture(TextureId texture);  // ignores invalid or stale handles
    // Texture size in texels, or {0, 0} for an invalid handle.
    Vec2 textureSize(TextureId texture) const;
    // Draws the texture (or its src part, in texels) into dst, rotated by
    // angleDeg clockwise on screen about dst's centre, modulated by tint.
    void drawTexture(TextureId texture, Rect dst, float angleDeg = 0, Color tint = {},
                     std::optional<Rect> src = std::nullopt);
    std::size_t textureCount() const;  // live textures, for leak checks

    // --- text --------------------------------------------------------------
    // UTF-8 text, sizePx tall (font pixel size), placed by pos and the two
    // anchors: one line, or with wrapWidth > 0 as many lines at most that wide
    // (logical pixels) as it needs, each aligned as align says. Rendered
    // strings are cached (LRU bounded).
    void drawText(std::string_view utf8, float sizePx, Vec2 pos, Color color,
                  Align align = Align::Left, VAlign valign = VAlign::Top, float wrapWidth = 0);
    // Width and height in logical pixels of utf8 at sizePx (one line's height
    // unless wrapped at wrapWidth).
    Vec2 measureText(std::string_view utf8, float sizePx, float wrapWidth = 0);
    std::size_t cachedTextCount() const;  // strings currently held by the text cache
    std::size_t openFontCount() const;    // font sizes currently open

    // --- read back ---------------------------------------------------------
    // One pixel of the current frame, in logical coordinates. Read before present().
    Pixel readPixel(int x, int y);
    // The whole current frame (window: the letterboxed area at window
    // resolution, bars excluded). Read before present().
    Image readFrame();
    // Writes readFrame() as PNG. Throws std::runtime_error on failure.
    void screenshot(const std::string& path);

    // --- window ------------------------------------------------------------
    void setFullscreen(bool on);  // desktop fullscreen; ignored offscreen
    void toggleFullscreen();
    bool isFullscreen() const;
    // The window's size in screen pixels (the logical size offscreen).
    Vec2 windowSize() const;
    // The window's top left corner on the desktop, screen pixels ({0, 0} offscreen).
    Vec2 windowPosition() const;
    // The display's refresh rate in Hz, or 60 when unknown or offscreen.
    int refreshRateHz() const;
    // True when present() waits for the display (vsync requested and granted).
    bool vsyncActive() const;
    // Asks for vsync on or off from the next present(); ignored offscreen or
    // where the driver cannot change it (vsyncActive() tells what holds).
    void setVsync(bool on);
    // Converts window pixel coordinates to logical pixels (inverse of the letterbox).
    Vec2 windowToLogical(Vec2 windowPx) const;
    // The operating system window's id, to match window events (0 offscreen).
    std::uint32_t windowId() const;
    // The SDL renderer's driver name, e.g. "software" or "opengl".
    std::string backendName() const;

    struct Impl;

  private:
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::gfx
