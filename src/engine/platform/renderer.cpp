// The Renderer's construction, primitives, read-back and window control.
#include "engine/platform/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/platform/geometry.h"
#include "engine/platform/image_files.h"
#include "engine/platform/sdl_renderer_impl.h"

namespace engine::gfx {

// Rounds to the nearest step: 0.5 becomes 0.5 * 255 + 0.5 = 128. Values just under 1 reach at most
// 255 after truncation, so the cast cannot wrap.
Pixel toPixel(Color c) {
    auto to8 = [](float v) {
        if (!(v > 0)) return std::uint8_t{0};  // also catches NaN
        if (v >= 1) return std::uint8_t{255};
        return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
    };
    return {to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
}

// Call this straight after the SDL call that failed, because SDL_GetError holds only the latest
// message.
void throwSdlError(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

namespace {

SDL_Color sdlColor(Color c) {
    Pixel p = toPixel(c);
    return {p.r, p.g, p.b, p.a};
}

// Opaque colours skip blending, which the software renderer does per pixel
// even at full opacity (see Impl::blendFor for OpenGL).
void useColor(Renderer::Impl& im, SDL_Color c, float area) {
    SDL_SetRenderDrawColor(im.sdl, c.r, c.g, c.b, c.a);
    im.blendFor(c.a == 255, area);
}

// The area of the box around the points, logical pixels.
template <class P, class F>
float boxArea(std::span<const P> points, F&& at) {
    if (points.empty()) return 0;
    float x0 = at(points[0]).x, x1 = x0, y0 = at(points[0]).y, y1 = y0;
    for (const P& p : points) {
        const Vec2 q = at(p);
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return (x1 - x0) * (y1 - y0);
}
float boxArea(std::span<const Vec2> points) {
    return boxArea(points, [](Vec2 p) { return p; });
}
float boxArea(std::span<const SDL_Vertex> v) {
    return boxArea(v, [](const SDL_Vertex& p) { return Vec2{p.position.x, p.position.y}; });
}

// The index of the named render driver, or -1 (let SDL choose) if absent.
int driverIndex(const char* name) {
    for (int i = 0, n = SDL_GetNumRenderDrivers(); i < n; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, name) == 0) return i;
    }
    return -1;
}

// The reason the video driver that started draws nowhere, or "".
std::string nowhereDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    if (name.empty() || name == "offscreen" || name == "dummy" || name == "evdev")
        return "SDL's video driver is \"" + name + "\", which shows nothing";
    return "";
}

}  // namespace

void Renderer::Impl::blendFor(bool opaque, float area) {
    // Blending 30,000 pixels costs about one change of mode.
    constexpr float kSmall = 30000;  // logical pixels
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    if (opaque && (spanRaster || lastBlend != SDL_BLENDMODE_BLEND || area >= kSmall))
        mode = SDL_BLENDMODE_NONE;
    lastBlend = mode;
    SDL_SetRenderDrawBlendMode(sdl, mode);
}

std::string displayProblem() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return SDL_GetError();
    std::string why = nowhereDriver();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return why;
}

// The order matters: text and textures belong to the SDL renderer and go before it, the renderer
// goes before the surface or window it draws into, and the video subsystem stops last. Each member
// is tested because a factory that throws halfway destroys a partly built Impl through its
// unique_ptr.
Renderer::Impl::~Impl() {
    text.reset();
    for (TextureSlot& s : slots)
        if (s.texture) SDL_DestroyTexture(s.texture);
    if (sdl) SDL_DestroyRenderer(sdl);
    if (frame) SDL_FreeSurface(frame);
    if (window) SDL_DestroyWindow(window);
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    // Slot 0 is taken from the start: with generation zero its handle would be the value that
    // TextureId keeps for "no texture".
    impl_->slots.resize(1);
    SDL_SetRenderDrawBlendMode(impl_->sdl, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info;
    // Asks the renderer that was really made, not the backend requested, so a window that fell
    // back to software also takes the pixel-run paths. Nearly every fill method branches on this
    // flag.
    impl_->spanRaster =
        SDL_GetRendererInfo(impl_->sdl, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

Renderer::~Renderer() = default;

// Draws into a surface in memory, with no window and no video subsystem. No logical size is set,
// so the scale stays 1 and a logical pixel is exactly one pixel of the frame.
std::unique_ptr<Renderer> Renderer::createOffscreen(const RendererOptions& options) {
    auto impl = std::make_unique<Impl>();
    impl->frame = SDL_CreateRGBSurfaceWithFormat(0, kLogicalWidth, kLogicalHeight, 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
    if (!impl->frame) throwSdlError("offscreen frame");
    impl->sdl = SDL_CreateSoftwareRenderer(impl->frame);
    if (!impl->sdl) throwSdlError("software renderer");
    impl->text =
        std::make_unique<detail::SdlText>(impl->sdl, options.fontPath, options.textCacheEntries);
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

std::unique_ptr<Renderer> Renderer::createWindow(const WindowOptions& window,
                                                 const RendererOptions& options) {
    auto impl = std::make_unique<Impl>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throwSdlError("video");
    impl->videoStarted = true;
    if (window.realDisplayOnly) {
        // Without a display SDL can fall back to drivers that draw nowhere;
        // a figure measured there would be no window's.
        if (std::string why = nowhereDriver(); !why.empty())
            throw std::runtime_error("no real display: " + why +
                                     " (set DISPLAY, e.g. run under xvfb-run -a)");
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | (window.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    impl->window =
        SDL_CreateWindow(window.title.c_str(), window.placed ? window.x : SDL_WINDOWPOS_CENTERED,
                         window.placed ? window.y : SDL_WINDOWPOS_CENTERED,
                         std::max(window.width, 1), std::max(window.height, 1), flags);
    if (!impl->window) throwSdlError("window");
    impl->vsyncRequested = window.vsync;
    // SDL queues draw calls only when it picks the driver itself; naming one
    // turns queueing off unless asked, and llvmpipe then pays per call.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    Uint32 rflags = window.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    // Under Xvfb a scene frame took about 5 ms through OpenGL (llvmpipe,
    // which rasterises on several threads) against 11 ms through the software
    // renderer, 5 ms of which is pushing the window surface to the X server.
    if (window.backend != WindowBackend::Software) {
        impl->sdl = SDL_CreateRenderer(impl->window, driverIndex("opengl"),
                                       rflags | SDL_RENDERER_ACCELERATED);
    }
    if (!impl->sdl) {
        // The software renderer is always there when a window is.
        impl->sdl = SDL_CreateRenderer(impl->window, driverIndex("software"),
                                       rflags | SDL_RENDERER_SOFTWARE);
    }
    if (!impl->sdl) throwSdlError("window renderer");
    if (SDL_RenderSetLogicalSize(impl->sdl, kLogicalWidth, kLogicalHeight) != 0)
        throwSdlError("logical size");
    impl->text =
        std::make_unique<detail::SdlText>(impl->sdl, options.fontPath, options.textCacheEntries);
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

// No blend mode is chosen because a clear overwrites the whole target whatever the mode, including
// the bars beside a letterboxed frame.
void Renderer::clear(Color color) {
    SDL_Color c = sdlColor(color);
    SDL_SetRenderDrawColor(impl_->sdl, c.r, c.g, c.b, c.a);
    SDL_RenderClear(impl_->sdl);
}

// Compares the viewport, scaled to output pixels, with the whole output. A 1600x900 output has
// scale 1.25 and 1280 * 1.25 = 1600, so there are no bars; at 1600x720 the scale is 1 and the
// viewport starts at x = 160, so there are. A failed size query answers true.
bool Renderer::letterboxed() const {
    if (!impl_->window) return false;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(impl_->sdl, &w, &h) != 0) return true;
    float sx = 1, sy = 1;
    SDL_RenderGetScale(impl_->sdl, &sx, &sy);
    SDL_Rect vp;
    SDL_RenderGetViewport(impl_->sdl, &vp);
    return vp.x != 0 || vp.y != 0 || std::lround(static_cast<float>(vp.w) * sx) != w ||
           std::lround(static_cast<float>(vp.h) * sy) != h;
}

void Renderer::present() {
    SDL_RenderPresent(impl_->sdl);
}

bool Renderer::isOffscreen() const {
    return impl_->window == nullptr;
}

namespace {

// Two triangles a-b-d and a-d-e; a and b take colour top, d and e bottom.
void pushQuad(std::vector<SDL_Vertex>& v, Vec2 a, Vec2 b, Vec2 d, Vec2 e, SDL_Color top,
              SDL_Color bottom) {
    // Corners are repeated instead of indexed, so that any number of quads can be appended to one
    // list and drawn by a single call without indices.
    v.insert(v.end(), {{{a.x, a.y}, top, {0, 0}},
                       {{b.x, b.y}, top, {0, 0}},
                       {{d.x, d.y}, bottom, {0, 0}},
                       {{a.x, a.y}, top, {0, 0}},
                       {{d.x, d.y}, bottom, {0, 0}},
                       {{e.x, e.y}, bottom, {0, 0}}});
}

// One draw call of the untextured triangles in v.
void drawTriangles(Renderer::Impl& im, const std::vector<SDL_Vertex>& v, bool opaque) {
    if (v.empty()) return;
    im.blendFor(opaque, boxArea(v));
    SDL_RenderGeometry(im.sdl, nullptr, v.data(), static_cast<int>(v.size()), nullptr, 0);
}

// The outline's pixel runs at the output resolution, so that a scaled window
// gets edges as sharp as triangles would give. Returns the output scale.
Vec2 scanSpans(Renderer::Impl& im, std::span<const Vec2> points) {
    float sx = 1, sy = 1;
    SDL_RenderGetScale(im.sdl, &sx, &sy);
    SDL_Rect vp;
    SDL_RenderGetViewport(im.sdl, &vp);
    std::span<const Vec2> scan = points;
    // At scale 1 the points are scanned where they are. Otherwise a scaled copy goes to
    // pointScratch, so the caller's points, which may sit in circleScratch, stay in logical
    // pixels.
    if (sx != 1 || sy != 1) {
        im.pointScratch.resize(points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            im.pointScratch[i] = {points[i].x * sx, points[i].y * sy};
        scan = im.pointScratch;
    }
    // The viewport is in logical units, so its size is scaled back to output pixels for the
    // clipping bounds. Runs are relative to the viewport's corner, whose offset SDL adds when
    // filling. The scanner appends to im.spans, so callers clear it first unless they are
    // gathering several shapes.
    im.scanner.scan(scan, static_cast<int>(std::lround(static_cast<float>(vp.w) * sx)),
                    static_cast<int>(std::lround(static_cast<float>(vp.h) * sy)), im.spans);
    return {sx, sy};
}

// Fills the runs gathered in im.spans (output pixels) and empties the list.
void flushSpans(Renderer::Impl& im, Vec2 scale, Color color) {
    if (im.spans.empty()) return;
    const float sx = scale.x, sy = scale.y;
    const bool unit = sx == 1 && sy == 1;
    im.rects.resize(im.spans.size());
    for (std::size_t i = 0; i < im.spans.size(); ++i) {
        const Span& s = im.spans[i];
        auto x = static_cast<float>(s.x0), y = static_cast<float>(s.y),
             w = static_cast<float>(s.x1 - s.x0);
        if (unit) {
            im.rects[i] = {x, y, w, 1};
        } else {
            // SDL multiplies by the scale and truncates to whole output
            // pixels; half a pixel of slack lands each run exactly.
            im.rects[i] = {(x + 0.5f) / sx, (y + 0.5f) / sy, (w + 0.5f) / sx, 1 / sy};
        }
    }
    useColor(im, sdlColor(color), 0);  // only in software, where the area does not matter
    SDL_RenderFillRectsF(im.sdl, im.rects.data(), static_cast<int>(im.rects.size()));
    im.spans.clear();
}

void fillSpans(Renderer::Impl& im, std::span<const Vec2> points, Color color) {
    im.spans.clear();
    Vec2 scale = scanSpans(im, points);
    flushSpans(im, scale, color);
}

// Replaces the runs with their parts that the cover leaves visible.
void clipSpans(std::vector<Span>& spans, std::vector<Span>& scratch, Vec2 scale,
               const CoverMap& cover) {
    scratch.clear();
    for (const Span& s : spans) {
        float row = (static_cast<float>(s.y) + 0.5f) / scale.y;  // logical row centre
        int x = s.x0;
        // Walks the run one cover column at a time. At scale 1, a run 10..40 splits at 16 and 32;
        // if only column 1 is covered at this row, the runs 10..16 and 32..40 remain.
        while (x < s.x1) {
            int c = std::min(cover.columns() - 1,
                             static_cast<int>(static_cast<float>(x) / scale.x / CoverMap::kColumn));
            // First output pixel of the next column.
            int next = static_cast<int>(
                std::ceil(static_cast<float>(c + 1) * CoverMap::kColumn * scale.x - 0.5f));
            // The lower bound of x + 1 guarantees progress even if rounding puts the column's edge
            // at or before x, which would otherwise loop for ever. The upper bound keeps the piece
            // inside the run.
            next = std::clamp(next, x + 1, s.x1);
            // A map without columns gives c = -1 and hides nothing.
            if (c < 0 || row < cover.columnFrom(c)) {
                // Visible: extend the last run if it ends here on this row.
                if (!scratch.empty() && scratch.back().y == s.y && scratch.back().x1 == x)
                    scratch.back().x1 = next;
                else
                    scratch.push_back({s.y, x, next});
            }
            x = next;
        }
    }
    // Swapping instead of copying keeps both allocations for the next shape.
    spans.swap(scratch);
}

}  // namespace

void Renderer::fillUnder(std::span<const Vec2> top, float bottom, Color color,
                         const CoverMap* cover) {
    if (top.size() < 2) return;
    auto& im = *impl_;
    if (im.spanRaster) {
        auto& poly = im.circleScratch;
        poly.assign(top.begin(), top.end());
        poly.push_back({top.back().x, bottom});
        poly.push_back({top.front().x, bottom});
        im.spans.clear();
        // The outline is scaled into pointScratch; poly stays as it is.
        Vec2 scale = scanSpans(im, poly);
        if (cover && cover->any()) clipSpans(im.spans, im.clipped, scale, *cover);
        flushSpans(im, scale, color);
        return;
    }
    // Short pieces from the line down to a flat row under each stretch of
    // about 64 pixels, and one tall rectangle below each stretch: only the
    // line itself and a few straight edges cross the rasteriser's tiles.
    // Every edge inside is axis-aligned or a segment of the line, so the
    // pixels filled are those of the outline as a whole.
    constexpr float kStretch = 64;  // logical pixels
    auto& verts = im.vertexScratch;
    verts.clear();
    SDL_Color c = sdlColor(color);
    auto quad = [&](Vec2 a, Vec2 b, Vec2 d, Vec2 e) { pushQuad(verts, a, b, d, e, c, c); };
    std::size_t i = 0;
    while (i + 1 < top.size()) {
        std::size_t j = i + 1;
        while (j + 1 < top.size() && top[j].x - top[i].x < kStretch) ++j;
        float flat = top[i].y;
        for (std::size_t k = i + 1; k <= j; ++k) flat = std::max(flat, top[k].y);
        flat = std::min(flat, bottom);
        for (std::size_t k = i; k < j; ++k) {
            Vec2 a = top[k], b = top[k + 1];
            if (a.y >= flat && b.y >= flat) continue;
            quad(a, b, {b.x, flat}, {a.x, flat});
        }
        float low = bottom;
        if (cover && cover->any()) low = std::min(low, cover->coveredFrom(top[i].x, top[j].x));
        if (low > flat) quad({top[i].x, flat}, {top[j].x, flat}, {top[j].x, low}, {top[i].x, low});
        i = j;
    }
    drawTriangles(im, verts, c.a == 255);
}

void Renderer::fillBand(std::span<const Vec2> top, std::span<const Vec2> bottom, Color color) {
    const std::size_t n = std::min(top.size(), bottom.size());
    if (n < 2) return;
    auto& im = *impl_;
    if (im.spanRaster) {
        auto& poly = im.circleScratch;
        poly.assign(top.begin(), top.begin() + static_cast<std::ptrdiff_t>(n));
        for (std::size_t k = n; k-- > 0;) poly.push_back(bottom[k]);
        fillSpans(im, poly, color);
        return;
    }
    // As fillUnder does, in stretches of about 64 pixels: short pieces from
    // the top line down to its lowest point in the stretch, one rectangle
    // from there to the bottom line's highest point, and short pieces from
    // there down to the bottom line. A quad per segment instead would run
    // the band's whole height at every point of the lines, and llvmpipe
    // shades each 4x4 block such an edge crosses once for each side. Where
    // the band is thinner than its lines rise over a stretch, that stretch
    // is drawn a quad per segment. Every shared edge is one of the lines' or
    // a straight cut through their points, so the pixels are the outline's.
    constexpr float kStretch = 64;  // logical pixels
    auto& verts = im.vertexScratch;
    verts.clear();
    SDL_Color c = sdlColor(color);
    auto quad = [&](Vec2 a, Vec2 b, Vec2 d, Vec2 e) { pushQuad(verts, a, b, d, e, c, c); };
    std::size_t i = 0;
    while (i + 1 < n) {
        std::size_t j = i + 1;
        while (j + 1 < n && top[j].x - top[i].x < kStretch) ++j;
        float flatTop = top[i].y, flatBottom = bottom[i].y;
        for (std::size_t k = i + 1; k <= j; ++k) {
            flatTop = std::max(flatTop, top[k].y);
            flatBottom = std::min(flatBottom, bottom[k].y);
        }
        if (flatTop < flatBottom) {
            for (std::size_t k = i; k < j; ++k) {
                Vec2 a = top[k], b = top[k + 1];
                if (a.y < flatTop || b.y < flatTop) quad(a, b, {b.x, flatTop}, {a.x, flatTop});
            }
            quad({top[i].x, flatTop}, {top[j].x, flatTop}, {top[j].x, flatBottom},
                 {top[i].x, flatBottom});
            for (std::size_t k = i; k < j; ++k) {
                Vec2 a = bottom[k], b = bottom[k + 1];
                if (a.y > flatBottom || b.y > flatBottom)
                    quad({a.x, flatBottom}, {b.x, flatBottom}, b, a);
            }
        } else {
            for (std::size_t k = i; k < j; ++k) quad(top[k], top[k + 1], bottom[k + 1], bottom[k]);
        }
        i = j;
    }
    drawTriangles(im, verts, c.a == 255);
}

void Renderer::fillPolygon(std::span<const Vec2> points, Color color) {
    if (impl_->spanRaster) {
        fillSpans(*impl_, points, color);
        return;
    }
    auto& idx = impl_->indexScratch;
    idx.clear();
    triangulate(points, idx);
    if (idx.empty()) return;
    auto& verts = impl_->vertexScratch;
    verts.resize(points.size());
    SDL_Color c = sdlColor(color);
    useColor(*impl_, c, boxArea(points));
    for (std::size_t i = 0; i < points.size(); ++i)
        verts[i] = {{points[i].x, points[i].y}, c, {0, 0}};
    SDL_RenderGeometry(impl_->sdl, nullptr, verts.data(), static_cast<int>(verts.size()),
                       idx.data(), static_cast<int>(idx.size()));
}

void Renderer::fillTriangles(std::span<const Vertex> vertices) {
    const std::size_t n = vertices.size() - vertices.size() % 3;
    if (n == 0) return;
    auto& im = *impl_;
    auto& verts = im.vertexScratch;
    verts.clear();
    bool opaque = true;
    auto flushShaded = [&] {
        if (verts.empty()) return;
        im.blendFor(opaque, boxArea(std::span<const SDL_Vertex>(verts)));
        SDL_RenderGeometry(im.sdl, nullptr, verts.data(), static_cast<int>(verts.size()), nullptr,
                           0);
        verts.clear();
        opaque = true;
    };
    auto pushShaded = [&](std::size_t i) {
        for (std::size_t k = i; k < i + 3; ++k) {
            verts.push_back(
                {{vertices[k].pos.x, vertices[k].pos.y}, sdlColor(vertices[k].color), {0, 0}});
            opaque = opaque && verts.back().color.a == 255;
        }
    };
    if (!im.spanRaster) {
        for (std::size_t i = 0; i < n; i += 3) pushShaded(i);
        flushShaded();
        return;
    }
    // SDL's software triangles leave one-pixel cracks between neighbours;
    // flat ones are filled as pixel runs, which meet exactly. Runs and shaded
    // triangles are drawn in the order given, so a soft edge laid along a
    // shape stays under the shapes that follow it.
    im.spans.clear();
    Vec2 scale{1, 1};
    Color runColor{};
    for (std::size_t i = 0; i < n; i += 3) {
        Color c = vertices[i].color;
        bool flat = toPixel(c) == toPixel(vertices[i + 1].color) &&
                    toPixel(c) == toPixel(vertices[i + 2].color);
        if (!flat) {
            flushSpans(im, scale, runColor);
            pushShaded(i);
            continue;
        }
        flushShaded();
        if (!im.spans.empty() && !(toPixel(c) == toPixel(runColor)))
            flushSpans(im, scale, runColor);
        runColor = c;
        Vec2 tri[3] = {vertices[i].pos, vertices[i + 1].pos, vertices[i + 2].pos};
        scale = scanSpans(im, tri);
    }
    flushSpans(im, scale, runColor);
    flushShaded();
}

void Renderer::fillCircle(Vec2 center, float radius, Color color) {
    // Written as a negated comparison so that a NaN radius is rejected along with zero and
    // negative ones.
    if (!(radius > 0)) return;
    int segments = circleSegments(radius);
    // Unit circles are cached by segment count, not by radius, so radii that need the same number
    // of segments share one table and only the scaling below is repeated.
    auto it = impl_->circles.find(segments);
    if (it == impl_->circles.end())
        it = impl_->circles.emplace(segments, unitCircle(segments)).first;
    const std::vector<Vec2>& unit = it->second;

    auto& rim = impl_->circleScratch;
    rim.resize(unit.size());
    for (std::size_t i = 0; i < unit.size(); ++i) rim[i] = center + unit[i] * radius;
    fillPolygon(rim, color);
}

void Renderer::line(Vec2 a, Vec2 b, float widthPx, Color color) {
    Vec2 d = b - a;
    float len = d.length();
    if (!(len > 0)) return;
    // Lines are at least one pixel wide, so thin ones do not vanish between pixel centres.
    float half = std::max(widthPx, 1.0f) * 0.5f;
    // The perpendicular, scaled to half the width. From (0,0) to (10,0) with width 4, n is (0,2)
    // and the corners are (0,2), (10,2), (10,-2) and (0,-2). The ends are cut square at a and b.
    Vec2 n = Vec2{-d.y, d.x} * (half / len);
    Vec2 q[4] = {a + n, b + n, b - n, a - n};
    fillPolygon(q, color);
}

void Renderer::fillRect(Rect rect, Color color) {
    useColor(*impl_, sdlColor(color), rect.w * rect.h);
    SDL_FRect r{rect.x, rect.y, rect.w, rect.h};
    SDL_RenderFillRectF(impl_->sdl, &r);
}

void Renderer::fillRoundedRect(Rect rect, float radius, Color color) {
    auto& im = *impl_;
    if (im.spanRaster) {
        roundedRectOutline(rect, radius, im.circleScratch);
        fillSpans(im, im.circleScratch, color);
        return;
    }
    auto& pts = im.circleScratch;
    auto& idx = im.indexScratch;
    roundedRectTriangles(rect, radius, pts, idx);
    auto& verts = im.vertexScratch;
    verts.resize(pts.size());
    SDL_Color c = sdlColor(color);
    useColor(im, c, rect.w * rect.h);
    for (std::size_t i = 0; i < pts.size(); ++i) verts[i] = {{pts[i].x, pts[i].y}, c, {0, 0}};
    SDL_RenderGeometry(im.sdl, nullptr, verts.data(), static_cast<int>(verts.size()), idx.data(),
                       static_cast<int>(idx.size()));
}

void Renderer::fillVerticalGradient(Rect rect, Color top, Color bottom) {
    const int rows = static_cast<int>(std::lround(rect.h));
    if (rows <= 0 || !(rect.w > 0)) return;
    auto rowColor = [&](int y) {
        float t = rows > 1 ? static_cast<float>(y) / static_cast<float>(rows - 1) : 0;
        return sdlColor({top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                         top.b + (bottom.b - top.b) * t, top.a + (bottom.a - top.a) * t});
    };
    if (impl_->spanRaster) {
        // A row fill is a plain memset-like run in software.
        for (int y = 0; y < rows; ++y) {
            useColor(*impl_, rowColor(y), rect.w);
            SDL_FRect r{rect.x, rect.y + static_cast<float>(y), rect.w, 1};
            SDL_RenderFillRectF(impl_->sdl, &r);
        }
        return;
    }
    auto& verts = impl_->vertexScratch;
    verts.clear();
    if (smoothGradient(top, bottom) && rows > 1) {
        // Shaded from the top row's centre to the bottom row's, OpenGL
        // rounds each row to the colour the row fills would have. The first
        // and last rows, whose centres lie on the quad's edges, are strips of
        // their own over it (the ends are opaque, so the overlap is harmless).
        SDL_Color ct = sdlColor(top), cb = sdlColor(bottom);
        float x0 = rect.x, x1 = rect.x + rect.w, y0 = rect.y + 0.5f,
              y1 = rect.y + static_cast<float>(rows) - 0.5f;
        auto quad = [&](float ya, float yb, SDL_Color ca, SDL_Color cz) {
            pushQuad(verts, {x0, ya}, {x1, ya}, {x1, yb}, {x0, yb}, ca, cz);
        };
        quad(y0, y1, ct, cb);
        quad(y0 - 0.5f, y0 + 0.5f, ct, ct);
        quad(y1 - 0.5f, y1 + 0.5f, cb, cb);
        drawTriangles(*impl_, verts, true);
        return;
    }
    // Through OpenGL every fill is a draw call of its own; one list of flat
    // row quads is one.
    bool opaque = true;
    for (int y = 0; y < rows; ++y) {
        SDL_Color c = rowColor(y);
        opaque = opaque && c.a == 255;
        float y0 = rect.y + static_cast<float>(y), y1 = y0 + 1, x0 = rect.x, x1 = rect.x + rect.w;
        SDL_Vertex a{{x0, y0}, c, {0, 0}}, b{{x1, y0}, c, {0, 0}}, d{{x1, y1}, c, {0, 0}},
            e{{x0, y1}, c, {0, 0}};
        verts.insert(verts.end(), {a, b, d, a, d, e});
    }
    impl_->blendFor(opaque, rect.w * rect.h);
    SDL_RenderGeometry(impl_->sdl, nullptr, verts.data(), static_cast<int>(verts.size()), nullptr,
                       0);
}

// True if one shaded quad can stand in for separate row fills. The quad interpolates between end
// colours already rounded to 8 bits, while rowColor interpolates the unrounded ones, so both ends
// must fall on whole steps: 0.2 * 255 = 51 does, 0.5 * 255 = 127.5 does not. Both must also be
// opaque, because the quad and its end strips overlap.
bool Renderer::smoothGradient(Color top, Color bottom) const {
    if (impl_->spanRaster) return false;
    auto exact = [](Color c) {
        Pixel p = toPixel(c);
        auto same = [](float v, std::uint8_t b) {
            return std::fabs(std::clamp(v, 0.f, 1.f) * 255.f - static_cast<float>(b)) < 1e-3f;
        };
        return same(c.r, p.r) && same(c.g, p.g) && same(c.b, p.b) && same(c.a, p.a);
    };
    return exact(top) && exact(bottom) && top.a >= 1 && bottom.a >= 1;
}

void Renderer::setClip(std::optional<Rect> rect) {
    if (!rect) {
        SDL_RenderSetClipRect(impl_->sdl, nullptr);
        return;
    }
    // SDL clips to whole units, so position and size are each rounded to the nearest: x 10.4 with
    // width 20.4 becomes 10 and 20. The clip stays in force until the next call changes or removes
    // it.
    SDL_Rect r{static_cast<int>(std::lround(rect->x)), static_cast<int>(std::lround(rect->y)),
               static_cast<int>(std::lround(rect->w)), static_cast<int>(std::lround(rect->h))};
    SDL_RenderSetClipRect(impl_->sdl, &r);
}

namespace {

// The frame (or bound target) area in output pixels that logical pixel (x, y) covers.
SDL_Rect logicalToOutput(SDL_Renderer* sdl, float x, float y, float w, float h) {
    float sx = 1, sy = 1;
    SDL_RenderGetScale(sdl, &sx, &sy);
    SDL_Rect vp;
    SDL_RenderGetViewport(sdl, &vp);
    auto px = [](float v) { return static_cast<int>(std::floor(v)); };
    // Reading back works in output pixels, so the viewport's offset and the scale are applied by
    // hand. With scale 2 and a viewport at x = 80, logical x = 10 becomes (80 + 10) * 2 = 180.
    // Sizes are kept to at least 1, since a scale below 1 would round a single pixel down to
    // nothing.
    return {px((static_cast<float>(vp.x) + x) * sx), px((static_cast<float>(vp.y) + y) * sy),
            std::max(1, px(w * sx)), std::max(1, px(h * sy))};
}

}  // namespace

Pixel Renderer::readPixel(int x, int y) {
    SDL_Rect r = logicalToOutput(impl_->sdl, static_cast<float>(x), static_cast<float>(y), 1, 1);
    // A logical pixel can cover several output pixels, but argb has room for one, so only the
    // top-left one is read.
    r.w = r.h = 1;
    Uint32 argb = 0;
    if (SDL_RenderReadPixels(impl_->sdl, &r, SDL_PIXELFORMAT_ARGB8888, &argb, 4) != 0)
        throwSdlError("read pixel");
    // Alpha is the top byte, then red, green and blue: 0xFF102030 gives r 16, g 32, b 48, a 255.
    return {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
            static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)};
}

// The image has the output's resolution, not the logical one: 1600x900 at scale 1.25. Bars outside
// the viewport are left out. Call it before present(), after which SDL no longer guarantees the
// back buffer's contents.
Image Renderer::readFrame() {
    SDL_Rect vp;
    SDL_RenderGetViewport(impl_->sdl, &vp);
    SDL_Rect r =
        logicalToOutput(impl_->sdl, 0, 0, static_cast<float>(vp.w), static_cast<float>(vp.h));
    std::vector<Uint32> argb(static_cast<std::size_t>(r.w) * r.h);
    if (SDL_RenderReadPixels(impl_->sdl, &r, SDL_PIXELFORMAT_ARGB8888, argb.data(), r.w * 4) != 0)
        throwSdlError("read frame");
    Image img{r.w, r.h, std::vector<Pixel>(argb.size())};
    for (std::size_t i = 0; i < argb.size(); ++i) {
        Uint32 v = argb[i];
        img.pixels[i] = {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                         static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 24)};
    }
    return img;
}

void Renderer::screenshot(const std::string& path) {
    Image img = readFrame();
    // The surface borrows img's pixels without copying, so img must outlive it. Pixel's four bytes
    // lie in the order r, g, b, a, which is what RGBA32 means on either byte order.
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormatFrom(
        img.pixels.data(), img.width, img.height, 32, img.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!shot) throwSdlError("screenshot surface");
    int rc = detail::writePngFile(shot, path.c_str());
    // Freed before the result is checked, so that a failed write does not leak the surface.
    SDL_FreeSurface(shot);
    if (rc != 0) throwSdlError(("screenshot " + path).c_str());
}

void Renderer::setFullscreen(bool on) {
    // An offscreen renderer has no window, so the request is ignored.
    if (!impl_->window) return;
    SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Renderer::toggleFullscreen() {
    setFullscreen(!isFullscreen());
}

bool Renderer::isFullscreen() const {
    // The desktop fullscreen flag contains this bit, so the test holds for the mode that
    // setFullscreen uses.
    return impl_->window && (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

Vec2 Renderer::windowSize() const {
    if (!impl_->window) return {float(kLogicalWidth), float(kLogicalHeight)};
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 Renderer::windowPosition() const {
    if (!impl_->window) return {0, 0};
    int x = 0, y = 0;
    SDL_GetWindowPosition(impl_->window, &x, &y);
    return {static_cast<float>(x), static_cast<float>(y)};
}

int Renderer::refreshRateHz() const {
    SDL_DisplayMode mode;
    // A refresh rate of 0 means that SDL does not know it; that, a failed query and an offscreen
    // renderer all give 60, so the result is always positive.
    if (impl_->window && SDL_GetWindowDisplayMode(impl_->window, &mode) == 0 &&
        mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

void Renderer::setVsync(bool on) {
    if (!impl_->window) return;
    impl_->vsyncRequested = on;
    SDL_RenderSetVSync(impl_->sdl, on ? 1 : 0);
}

// Reports what the created renderer says it does, which may differ from the vsync that was
// requested.
bool Renderer::vsyncActive() const {
    SDL_RendererInfo info;
    return impl_->window && SDL_GetRendererInfo(impl_->sdl, &info) == 0 &&
           (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

Vec2 Renderer::windowToLogical(Vec2 windowPx) const {
    if (!impl_->window) return windowPx;
    float x = 0, y = 0;
    // Undoes the scaling and centring: in a 1600x900 window (800, 450) becomes (640, 360). The
    // input is cut to whole window pixels first, and points on the letterbox bars come out beyond
    // the frame's edges.
    SDL_RenderWindowToLogical(impl_->sdl, static_cast<int>(windowPx.x),
                              static_cast<int>(windowPx.y), &x, &y);
    return {x, y};
}

std::uint32_t Renderer::windowId() const {
    // SDL numbers its windows from 1, so 0 can stand for no window.
    return impl_->window ? SDL_GetWindowID(impl_->window) : 0;
}

std::string Renderer::backendName() const {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(impl_->sdl, &info) != 0) return "unknown";
    return info.name;
}

}  // namespace engine::gfx
