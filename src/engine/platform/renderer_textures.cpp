// The Renderer's textures: the handle table, loading, pixel buffers, render
// targets and drawing; and its text drawing, which draws cached textures too.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/platform/image_files.h"
#include "engine/platform/renderer.h"
#include "engine/platform/sdl_renderer_impl.h"

namespace engine::gfx {

namespace {

// A TextureId packs the slot index into its low 16 bits and that slot's generation into the high
// 16. Index 3 with generation 1 is 0x00010003. Changing the split also changes how many textures
// can live at once and how many reuses a slot can tell apart.
constexpr std::uint32_t kIndexBits = 16;
constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;

// Reads the alpha of each pixel and stops at the first below 255, so a fully opaque image costs a
// scan of all its pixels. The answer decides whether drawTexture may copy without blending.
bool surfaceOpaque(SDL_Surface* s) {
    if (!s->format->Amask) return true;
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    bool opaque = true;
    for (int y = 0; y < s->h && opaque; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            Uint32 px = 0;
            // Copies only as many bytes as the format has per pixel, so a 24-bit row is not read
            // past its end. memcpy also avoids an unaligned load.
            std::memcpy(&px, row + x * s->format->BytesPerPixel,
                        std::min<int>(4, s->format->BytesPerPixel));
            Uint8 r, g, b, a;
            SDL_GetRGBA(px, s->format, &r, &g, &b, &a);
            if (a != 255) {
                opaque = false;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return opaque;
}

}  // namespace

// A handle is live only if its index is in range and not 0, the slot holds a texture, and the
// generations match. The pointer aims into the slots vector, so any adopt() that grows the vector
// invalidates it: look the slot up again after creating textures.
Renderer::Impl::TextureSlot* Renderer::Impl::slot(TextureId id) {
    std::uint32_t index = id.value & kIndexMask;
    if (index == 0 || index >= slots.size()) return nullptr;
    TextureSlot& s = slots[index];
    if (!s.texture || s.generation != (id.value >> kIndexBits)) return nullptr;
    return &s;
}

const Renderer::Impl::TextureSlot* Renderer::Impl::slot(TextureId id) const {
    // Casting const away is harmless because the lookup only reads.
    return const_cast<Impl*>(this)->slot(id);
}

// Reuses the most recently freed slot before growing the table. A reused slot keeps the generation
// destroyTexture left there, which sets the new handle apart from the old one. Ownership passes
// even on failure: when the table is full the texture is destroyed before the throw, so callers
// must not free it themselves.
TextureId Renderer::Impl::adopt(SDL_Texture* texture, int width, int height, bool opaque) {
    std::uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        // Indices must fit in 16 bits, so the highest usable one is 65535. A larger one would
        // spill into the generation bits.
        if (slots.size() > kIndexMask) {
            SDL_DestroyTexture(texture);
            throw std::runtime_error("too many textures");
        }
        index = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
    }
    TextureSlot& s = slots[index];
    s.texture = texture;
    s.width = width;
    s.height = height;
    s.opaque = opaque;
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return TextureId{(std::uint32_t{s.generation} << kIndexBits) | index};
}

namespace {

// Consumes the surface whether or not the upload succeeds. Opacity and size are therefore read
// before it is freed, and callers must not touch it afterwards.
TextureId fromSurface(Renderer::Impl& impl, SDL_Surface* surface, const char* what) {
    bool opaque = surfaceOpaque(surface);
    SDL_Texture* tex = SDL_CreateTextureFromSurface(impl.sdl, surface);
    int w = surface->w, h = surface->h;
    SDL_FreeSurface(surface);
    if (!tex) throwSdlError(what);
    return impl.adopt(tex, w, h, opaque);
}

}  // namespace

TextureId Renderer::loadTexture(const std::string& path) {
    SDL_Surface* s = detail::readImageFile(path.c_str());
    if (!s) throwSdlError(("image " + path).c_str());
    return fromSurface(*impl_, s, "texture");
}

TextureId Renderer::createTexture(int width, int height, std::span<const std::uint8_t> rgba) {
    // The product is taken in size_t so that large dimensions do not overflow int. A 2x2 texture
    // needs 16 bytes; a longer buffer passes and its tail is ignored.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        throw std::invalid_argument("createTexture: buffer smaller than width * height * 4");
    // This surface only borrows the caller's bytes, so they must stay valid until the conversion
    // below has made its own copy. The conversion just reads them, which is why the const_cast is
    // acceptable.
    SDL_Surface* view =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height,
                                           32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!view) throwSdlError("pixel buffer");
    // Copy into the renderer's native layout so software blits take the fast path.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(view, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(view);
    if (!s) throwSdlError("pixel buffer");
    return fromSurface(*impl_, s, "texture");
}

TextureId Renderer::makeGradientTexture(int width, int height, Color top, Color bottom) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Written straight in the renderer's own layout, one colour per row, and
    // known opaque from its two ends: a full-screen sky costs no conversion
    // and no scan of its texels.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) throwSdlError("gradient");
    bool opaque = true;
    for (int y = 0; y < height; ++y) {
        // Dividing by height - 1 makes the last row exactly the bottom colour: three rows get t =
        // 0, 0.5 and 1. A single row takes the top colour instead of dividing zero by zero.
        float t = height > 1 ? static_cast<float>(y) / static_cast<float>(height - 1) : 0;
        Pixel p = toPixel({top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                           top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t});
        // Tests the converted 8-bit alpha, the value actually stored, rather than the float ends.
        opaque = opaque && p.a == 255;
        Uint32 value = SDL_MapRGBA(s->format, p.r, p.g, p.b, p.a);
        // Rows are stepped by pitch in bytes, since SDL may pad a row beyond width * 4.
        auto* row = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
        std::fill(row, row + width, value);
    }
    SDL_Texture* tex = SDL_CreateTextureFromSurface(impl_->sdl, s);
    SDL_FreeSurface(s);
    if (!tex) throwSdlError("texture");
    return impl_->adopt(tex, width, height, opaque);
}

TextureId Renderer::createTargetTexture(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    SDL_Texture* tex = SDL_CreateTexture(impl_->sdl, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_TARGET, width, height);
    if (!tex) throwSdlError("target texture");
    // Registered as not opaque because its contents are undefined until something draws there.
    // renderToTexture overrides this when its caller promises full cover.
    return impl_->adopt(tex, width, height, false);
}

void Renderer::beginTextureTarget(TextureId texture) {
    Impl::TextureSlot* s = impl_->slot(texture);
    if (!s) throw std::invalid_argument("beginTextureTarget: not a live texture");
    if (impl_->target) throw std::logic_error("beginTextureTarget: a target is already bound");
    if (SDL_SetRenderTarget(impl_->sdl, s->texture) != 0) throwSdlError("render target");
    // Recorded only after SDL has switched, so a failed bind leaves the frame as the current
    // target.
    impl_->target = texture.value;
}

void Renderer::endTextureTarget() {
    // Calling this with nothing bound does nothing, so cleanup paths can call it without checking.
    if (!impl_->target) return;
    SDL_SetRenderTarget(impl_->sdl, nullptr);
    impl_->target = 0;
}

TextureId Renderer::renderToTexture(int width, int height,
                                    const std::function<void(Renderer&)>& draw, bool opaque) {
    TextureId id = createTargetTexture(width, height);
    impl_->slot(id)->opaque = opaque;
    beginTextureTarget(id);
    // A new target's texels are undefined, so they are cleared before draw() adds to them.
    clear({0, 0, 0, 0});
    try {
        draw(*this);
    } catch (...) {
        // Drawing must return to the frame before the exception leaves, or the next
        // beginTextureTarget would throw because a target is still bound.
        endTextureTarget();
        destroyTexture(id);
        throw;
    }
    endTextureTarget();
    return id;
}

TextureId Renderer::renderPicture(int width, int height,
                                  const std::function<void(Renderer&)>& draw) {
    // Blending onto clear texels leaves every colour multiplied by its alpha:
    // the layers blended once as one.
    TextureId id = renderToTexture(width, height, draw, false);
    // Looked up only after draw() has run, since draw() may create textures and move the slots.
    Impl::TextureSlot* s = impl_->slot(id);
    // Outside the software path the texels stay multiplied, and the flag makes drawTexture choose
    // the matching blend. Half-transparent pure red, for example, is stored as red 128 with alpha
    // 128.
    if (!impl_->spanRaster) {
        s->premultiplied = true;
        return id;
    }
    // The software renderer copies with the standard blends only: the
    // colours are divided back by their alpha, and each clear texel takes a
    // neighbour's colour so that linear filtering leaves no dark fringe.
    const int w = s->width, h = s->height;
    std::vector<Uint32> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    beginTextureTarget(id);
    // SDL reads from the bound target, so the picture is bound again for this call. The result is
    // kept and checked only after unbinding and destroying, so a failure leaks nothing.
    const int rc =
        SDL_RenderReadPixels(impl_->sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
    endTextureTarget();
    destroyTexture(id);
    if (rc != 0) throwSdlError("picture");
    for (Uint32& v : px) {
        const Uint32 a = v >> 24;
        // Alpha 0 would divide by zero, and at 255 the division changes nothing.
        if (a == 0 || a == 255) continue;
        // Rounded division: a channel of 64 at alpha 128 becomes (64 * 255 + 64) / 128 = 128. The
        // clamp catches channels that blending's rounding left slightly above their alpha, which
        // would otherwise overflow into the next channel.
        auto un = [a](Uint32 c) { return std::min<Uint32>(255, (c * 255 + a / 2) / a); };
        v = (a << 24) | (un((v >> 16) & 255) << 16) | (un((v >> 8) & 255) << 8) | un(v & 255);
    }
    const std::vector<Uint32> seen = px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Uint32& v = px[static_cast<std::size_t>(y) * w + x];
            if (v >> 24) continue;
            // Tries right, left, below, then above, and takes the first neighbour that is not
            // clear. Filled texels keep alpha 0, so the colour spreads one texel at most, which is
            // as far as linear filtering reaches at the edge.
            for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const Uint32 n = seen[static_cast<std::size_t>(ny) * w + nx];
                if (n >> 24) {
                    // Drops the neighbour's alpha so the texel stays invisible: 0x80FF0000 is
                    // stored as 0x00FF0000.
                    v = n & 0xFFFFFFu;
                    break;
                }
            }
        }
    SDL_Texture* tex =
        SDL_CreateTexture(impl_->sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!tex) throwSdlError("picture");
    if (SDL_UpdateTexture(tex, nullptr, px.data(), w * 4) != 0) {
        SDL_DestroyTexture(tex);
        throwSdlError("picture");
    }
    return impl_->adopt(tex, w, h, false);
}

void Renderer::destroyTexture(TextureId texture) {
    Impl::TextureSlot* s = impl_->slot(texture);
    if (!s) return;
    // Unbinds first, so that target never names a destroyed texture and later draws go to the
    // frame.
    if (impl_->target == texture.value) endTextureTarget();
    SDL_DestroyTexture(s->texture);
    // A null texture is what marks the slot as dead for slot().
    s->texture = nullptr;
    // Generation 0 would let a stale handle collide with "no texture" at index 0 only,
    // but skip it anyway so every live handle has a non-zero high part.
    s->generation = static_cast<std::uint16_t>(s->generation + 1 == 0 ? 1 : s->generation + 1);
    impl_->freeSlots.push_back(texture.value & kIndexMask);
}

Vec2 Renderer::textureSize(TextureId texture) const {
    const Impl::TextureSlot* s = impl_->slot(texture);
    if (!s) return {};
    return {static_cast<float>(s->width), static_cast<float>(s->height)};
}

std::size_t Renderer::textureCount() const {
    // Subtracts the reserved slot 0 and the freed slots. It relies on slot 0 being present, as an
    // empty table would wrap below zero.
    return impl_->slots.size() - 1 - impl_->freeSlots.size();
}

void Renderer::drawTexture(TextureId texture, Rect dst, float angleDeg, Color tint,
                           std::optional<Rect> src) {
    Impl::TextureSlot* s = impl_->slot(texture);
    if (!s) return;
    Pixel t = toPixel(tint);
    if (s->premultiplied) {
        // The colours carry their alpha: the tint's alpha scales them too.
        auto times = [&](std::uint8_t c) {
            // Rounded c * alpha / 255: a tint channel of 200 at alpha 128 becomes 100. Without
            // this a fading tint would lower the coverage but leave the colours at full strength,
            // because the blend below takes the source colour as it is.
            return static_cast<std::uint8_t>((c * t.a + 127) / 255);
        };
        t = {times(t.r), times(t.g), times(t.b), t.a};
        // Gives source + destination * (1 - source alpha), for colour and alpha alike. It is
        // composed once, on first use, and shared by all renderers.
        static const SDL_BlendMode kOver = SDL_ComposeCustomBlendMode(
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        SDL_SetTextureColorMod(s->texture, t.r, t.g, t.b);
        SDL_SetTextureAlphaMod(s->texture, t.a);
        impl_->lastBlend = kOver;
        SDL_SetTextureBlendMode(s->texture, kOver);
    } else {
        SDL_SetTextureColorMod(s->texture, t.r, t.g, t.b);
        SDL_SetTextureAlphaMod(s->texture, t.a);
    }
    // Opaque, unrotated copies skip blending: a plain blit in the software renderer.
    // Rotation leaves uncovered corners that must blend away.
    bool blit = s->opaque && t.a == 255 && angleDeg == 0;
    if (!s->premultiplied) {
        // lastBlend has to follow each mode change made here, because blendFor relies on it to
        // decide whether blending is already on.
        impl_->lastBlend = blit ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        SDL_SetTextureBlendMode(s->texture, impl_->lastBlend);
    }
    SDL_FRect d{dst.x, dst.y, dst.w, dst.h};
    SDL_Rect sr;
    // sr is filled only when src is given; otherwise the copies below pass null, which means the
    // whole texture. Position and size are rounded separately to whole texels.
    if (src) {
        sr = {static_cast<int>(std::lround(src->x)), static_cast<int>(std::lround(src->y)),
              static_cast<int>(std::lround(src->w)), static_cast<int>(std::lround(src->h))};
    }
    if (angleDeg == 0) {
        SDL_RenderCopyF(impl_->sdl, s->texture, src ? &sr : nullptr, &d);
    } else {
        // The null centre makes SDL rotate about the middle of d.
        SDL_RenderCopyExF(impl_->sdl, s->texture, src ? &sr : nullptr, &d, angleDeg, nullptr,
                          SDL_FLIP_NONE);
    }
}

void Renderer::drawText(std::string_view utf8, float sizePx, Vec2 pos, Color color, Align align,
                        VAlign valign, float wrapWidth) {
    // Rounds to a whole font size and never below 1, so 0.3 still asks for size 1. measureText
    // rounds the same way, which keeps its results in step with what is drawn.
    int size = std::max(1, static_cast<int>(std::lround(sizePx)));
    // The colour is part of the request because the copy below applies no tint. Null means there
    // is nothing to draw.
    const detail::SdlText::Line* l = impl_->text->line(
        utf8, size, toPixel(color), static_cast<int>(std::lround(wrapWidth)), align);
    if (!l) return;
    float w = static_cast<float>(l->width), h = static_cast<float>(l->height);
    // Shifts the left edge by the text's own width: 100 wide at x = 200 starts at 150 when centred
    // and at 100 when right-aligned.
    float x = pos.x - (align == Align::Center ? w * 0.5f : align == Align::Right ? w : 0.0f);
    float y = pos.y;
    switch (valign) {
        case VAlign::Top:
            break;
        case VAlign::Middle:
            y -= h * 0.5f;
            break;
        case VAlign::Bottom:
            y -= h;
            break;
        case VAlign::Baseline:
            // Lifts the text by the font's ascent so that pos.y falls on the baseline; for wrapped
            // text that is the first line's.
            y -= static_cast<float>(impl_->text->ascent(size));
            break;
    }
    // Whole pixels keep glyph edges crisp in the software renderer.
    SDL_FRect d{std::round(x), std::round(y), w, h};
    impl_->lastBlend = SDL_BLENDMODE_BLEND;  // the text's textures blend
    // This texture belongs to the text cache and has no slot, so textureCount() does not include
    // it and it must not be destroyed here.
    SDL_RenderCopyF(impl_->sdl, l->texture, nullptr, &d);
}

Vec2 Renderer::measureText(std::string_view utf8, float sizePx, float wrapWidth) {
    return impl_->text->measure(utf8, std::max(1, static_cast<int>(std::lround(sizePx))),
                                static_cast<int>(std::lround(wrapWidth)));
}

std::size_t Renderer::cachedTextCount() const {
    return impl_->text->cachedCount();
}
std::size_t Renderer::openFontCount() const {
    return impl_->text->fontCount();
}

}  // namespace engine::gfx
