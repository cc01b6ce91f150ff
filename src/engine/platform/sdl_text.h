#pragma once
// Internal to the platform module: SDL_ttf fonts by size and an LRU-bounded
// cache of rendered strings. Not part of the engine's public interface.

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/math.h"
#include "engine/platform/gfx_types.h"
#include "engine/platform/lru_cache.h"

namespace engine::gfx::detail {

class SdlText {
  public:
    struct Line {
        SDL_Texture* texture = nullptr;  // owned by the cache
        int width = 0;                   // pixels
        int height = 0;                  // pixels
    };

    // An empty fontPath is the system's UI font (uiFont()). Throws
    // std::runtime_error naming the font if it cannot be found or opened.
    SdlText(SDL_Renderer* renderer, std::string fontPath, std::size_t cacheEntries);
    ~SdlText();
    SdlText(const SdlText&) = delete;
    SdlText& operator=(const SdlText&) = delete;

    // The rendered string, from the cache when it is there; nullptr for empty
    // text. wrapPx > 0 breaks it into lines at most that wide (pixels), each
    // placed in the block as align says.
    const Line* line(std::string_view utf8, int sizePx, Pixel color, int wrapPx = 0,
                     Align align = Align::Left);
    // Width and height in pixels (one line's height unless wrapped).
    Vec2 measure(std::string_view utf8, int sizePx, int wrapPx = 0);
    int ascent(int sizePx);  // pixels from top to baseline

    std::size_t cachedCount() const { return lines_.size(); }  // strings held
    std::size_t fontCount() const { return fonts_.size(); }    // sizes open

  private:
    struct Key {
        std::string text;
        int size = 0;
        std::uint32_t rgba = 0;
        int wrap = 0;  // pixels, 0 for one line
        int align = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };

    TTF_Font* font(int sizePx);

    SDL_Renderer* renderer_;
    std::string fontPath_;
    bool ttfStarted_ = false;
    LruCache<int, TTF_Font*> fonts_;
    LruCache<Key, Line, KeyHash> lines_;
};

}  // namespace engine::gfx::detail
