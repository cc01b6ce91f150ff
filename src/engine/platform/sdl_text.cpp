/*
 * Turns strings into SDL textures and keeps them, so a text drawn again with the same look costs a
 * lookup instead of a rendering. A request goes through two caches, first the finished textures
 * and then the open fonts, and a miss in either fills it. Teardown runs in the order textures,
 * fonts, SDL_ttf. The renderer has to outlive this object, since the textures belong to it.
 */
#include "engine/platform/sdl_text.h"

#include "engine/platform/font_finder.h"

#include <filesystem>
#include <stdexcept>

namespace engine::gfx::detail {

namespace {
// Font sizes kept open; a text that animates its size would otherwise open one per frame.
constexpr std::size_t kOpenFonts = 16;
}  // namespace

std::size_t SdlText::KeyHash::operator()(const Key& k) const {
    std::size_t h = std::hash<std::string>{}(k.text);
    // Size takes the upper 32 bits and colour the lower, so size 24 in opaque white mixes in
    // 0x00000018FFFFFFFF.
    h ^= std::hash<std::uint64_t>{}((std::uint64_t{static_cast<std::uint32_t>(k.size)} << 32) |
                                    k.rgba) +
         0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= std::hash<int>{}(k.wrap * 4 + k.align) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

SdlText::SdlText(SDL_Renderer* renderer, std::string fontPath, std::size_t cacheEntries)
    : renderer_(renderer),
      fontPath_(fontPath.empty() ? uiFont() : std::move(fontPath)),
      fonts_(kOpenFonts, [](TTF_Font*& f) { TTF_CloseFont(f); }),
      lines_(cacheEntries, [](Line& l) { SDL_DestroyTexture(l.texture); }) {
    // Checked before TTF_Init, so this throw has no library start to undo.
    if (!std::filesystem::is_regular_file(fontPath_))
        throw std::runtime_error("font file not found: " + fontPath_ +
                                 " (leave the font path empty to use the font fontconfig finds)");
    if (TTF_Init() != 0) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
    ttfStarted_ = true;
    // Opening one size shows that SDL_ttf can read the file. The destructor does not run when a
    // constructor throws, so the library is shut down here, after its error text has been copied.
    if (!font(16)) {
        std::string err = TTF_GetError();
        fonts_.clear();
        TTF_Quit();
        throw std::runtime_error("cannot open font " + fontPath_ + ": " + err);
    }
}

SdlText::~SdlText() {
    lines_.clear();
    fonts_.clear();
    if (ttfStarted_) TTF_Quit();
}

TTF_Font* SdlText::font(int sizePx) {
    if (TTF_Font** f = fonts_.find(sizePx)) return *f;
    TTF_Font* f = TTF_OpenFont(fontPath_.c_str(), sizePx);
    if (!f) return nullptr;
    return fonts_.insert(sizePx, f);
}

const SdlText::Line* SdlText::line(std::string_view utf8, int sizePx, Pixel color, int wrapPx,
                                   Align align) {
    if (utf8.empty()) return nullptr;
    wrapPx = std::max(0, wrapPx);
    // The key owns a copy of the text, which also gives SDL_ttf the terminating null a string_view
    // lacks. Alignment counts as 0 for unwrapped text, so one line asked for with different
    // alignments shares an entry.
    Key key{std::string(utf8), sizePx,
            (std::uint32_t{color.r} << 24) | (std::uint32_t{color.g} << 16) |
                (std::uint32_t{color.b} << 8) | color.a,
            wrapPx, wrapPx > 0 ? static_cast<int>(align) : 0};
    if (Line* l = lines_.find(key)) return l;
    TTF_Font* f = font(sizePx);
    if (!f) return nullptr;
    const SDL_Color c{color.r, color.g, color.b, color.a};
    SDL_Surface* s = nullptr;
    if (wrapPx > 0) {
        // The font is shared by every text of its size: its alignment is set
        // for each wrapped string rendered.
        TTF_SetFontWrappedAlign(f, align == Align::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                   : align == Align::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                           : TTF_WRAPPED_ALIGN_LEFT);
        s = TTF_RenderUTF8_Blended_Wrapped(f, key.text.c_str(), c, static_cast<Uint32>(wrapPx));
    } else {
        s = TTF_RenderUTF8_Blended(f, key.text.c_str(), c);
    }
    if (!s) return nullptr;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, s);
    // The size is read before the surface goes, and the surface is freed before the texture is
    // tested, so both outcomes release it.
    Line l{tex, s->w, s->h};
    SDL_FreeSurface(s);
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    // The pointer leads into a bounded cache whose cleanup destroys the texture, so use it before
    // asking for more lines.
    return &lines_.insert(std::move(key), l);
}

Vec2 SdlText::measure(std::string_view utf8, int sizePx, int wrapPx) {
    TTF_Font* f = font(sizePx);
    if (!f) return {};
    int w = 0, h = 0;
    if (utf8.empty()) return {0, static_cast<float>(TTF_FontHeight(f))};
    if (wrapPx > 0) {
        // SDL_ttf measures no wrapped block: the rendered one, kept in the cache, tells.
        const Line* l = line(utf8, sizePx, {255, 255, 255, 255}, wrapPx);
        return l ? Vec2{static_cast<float>(l->width), static_cast<float>(l->height)} : Vec2{};
    }
    TTF_SizeUTF8(f, std::string(utf8).c_str(), &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

int SdlText::ascent(int sizePx) {
    TTF_Font* f = font(sizePx);
    return f ? TTF_FontAscent(f) : 0;
}

}  // namespace engine::gfx::detail
