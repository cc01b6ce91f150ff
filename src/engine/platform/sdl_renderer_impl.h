#pragma once
// Internal to the platform module: the SDL state behind engine::gfx::Renderer,
// shared by the files that implement it.

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/platform/geometry.h"
#include "engine/platform/renderer.h"
#include "engine/platform/sdl_text.h"

namespace engine::gfx {

struct Renderer::Impl {
    struct TextureSlot {
        SDL_Texture* texture = nullptr;
        std::uint16_t generation = 1;  // bumped on destroy so old handles go stale
        int width = 0;                 // texels
        int height = 0;                // texels
        bool opaque = false;           // every texel has alpha 255: may skip blending
        // Colours multiplied by their alpha already (a picture drawn through
        // OpenGL): copied with a blend that does not multiply again.
        bool premultiplied = false;
    };

    ~Impl();

    SDL_Window* window = nullptr;  // null offscreen
    SDL_Surface* frame = nullptr;  // the offscreen frame; null with a window
    SDL_Renderer* sdl = nullptr;
    bool videoStarted = false;  // this instance holds a reference on SDL video
    bool vsyncRequested = false;
    std::unique_ptr<detail::SdlText> text;

    std::vector<TextureSlot> slots;  // index 0 unused so that handle 0 is never valid
    std::vector<std::uint32_t> freeSlots;
    std::uint32_t target = 0;  // handle bound by beginTextureTarget, 0 for the frame

    std::map<int, std::vector<Vec2>> circles;  // unit circles by segment count
    // The software renderer rasterises triangles pixel by pixel over their
    // bounding boxes; flat shapes are far cheaper as runs of filled rows.
    bool spanRaster = false;
    PolygonScanner scanner;
    std::vector<Span> spans;
    std::vector<Span> clipped;  // spans left visible by a cover
    std::vector<SDL_FRect> rects;
    std::vector<Vec2> pointScratch;   // outlines scaled to output pixels
    std::vector<Vec2> circleScratch;  // a circle's rim in logical pixels
    std::vector<SDL_Vertex> vertexScratch;
    std::vector<int> indexScratch;
    // The blend mode the last draw left the GPU in. Through OpenGL a change
    // of blend mode costs about what blending 30,000 pixels does (llvmpipe
    // sets its pipeline up anew), so small opaque draws keep blending on.
    SDL_BlendMode lastBlend = SDL_BLENDMODE_BLEND;

    // Sets the blend mode for an untextured draw covering about `area`
    // logical pixels: blending for translucent colours; for opaque ones none,
    // unless blending is on already and the draw is small. An opaque colour
    // blends to exactly itself, so the picture is the same either way.
    void blendFor(bool opaque, float area);

    // The slot behind a live handle, or nullptr.
    TextureSlot* slot(TextureId id);
    const TextureSlot* slot(TextureId id) const;
    // Takes ownership of texture and returns its handle.
    TextureId adopt(SDL_Texture* texture, int width, int height, bool opaque);
};

// Throws std::runtime_error with what and SDL's last error.
[[noreturn]] void throwSdlError(const char* what);

}  // namespace engine::gfx
