#pragma once
// Plain value types of the drawing interface. Everything on screen is measured
// in logical pixels of a fixed 1280x720 frame, origin top-left, y down.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math.h"

namespace engine::gfx {

inline constexpr int kLogicalWidth = 1280;  // logical frame width, pixels
inline constexpr int kLogicalHeight = 720;  // logical frame height, pixels

// A handle to a texture owned by a Renderer. Zero is "no texture"; a destroyed
// handle stays invalid even if its slot is reused.
struct TextureId {
    std::uint32_t value = 0;  // slot index in the low 16 bits, slot generation above

    constexpr bool valid() const { return value != 0; }
    constexpr bool operator==(const TextureId&) const = default;
};

// One corner of a triangle drawn with per-vertex colour.
struct Vertex {
    Vec2 pos;     // logical pixels
    Color color;  // interpolated across the triangle
};

enum class Align { Left, Center, Right };             // where pos.x sits on the text
enum class VAlign { Top, Middle, Baseline, Bottom };  // where pos.y sits on the text

// An 8-bit colour read back from a frame.
struct Pixel {
    std::uint8_t r = 0;  // red, 0..255
    std::uint8_t g = 0;  // green, 0..255
    std::uint8_t b = 0;  // blue, 0..255
    std::uint8_t a = 0;  // opacity, 0..255

    constexpr bool operator==(const Pixel&) const = default;
};

// A frame read back from the renderer, top row first.
struct Image {
    int width = 0;              // pixels
    int height = 0;             // pixels
    std::vector<Pixel> pixels;  // width * height, row-major

    Pixel at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Converts a float colour to 8 bits, clamping each component to 0..1 first.
Pixel toPixel(Color c);

enum class WindowBackend {
    Auto,      // OpenGL where it opens, else software
    Software,  // SDL's software renderer blitting to the window surface
    OpenGL,    // SDL's OpenGL renderer (Mesa's llvmpipe under Xvfb)
};

struct WindowOptions {
    std::string title = "ScooterRush";  // window caption
    int width = kLogicalWidth;          // initial window width, screen pixels
    int height = kLogicalHeight;        // initial window height, screen pixels
    bool vsync = true;                  // wait for the display's refresh on present()
    bool fullscreen = false;            // start in desktop fullscreen
    bool placed = false;                // at x, y (screen pixels) rather than centred
    int x = 0, y = 0;
    WindowBackend backend = WindowBackend::Auto;  // which SDL renderer drives the window
    bool realDisplayOnly = false;  // refuse SDL's offscreen and dummy video drivers (benchmarks)
};

struct RendererOptions {
    // TrueType font file for drawText; empty: the UI font fontconfig finds (font_finder.h).
    std::string fontPath;
    std::size_t textCacheEntries = 256;  // rendered strings kept before the oldest is dropped
};

}  // namespace engine::gfx
