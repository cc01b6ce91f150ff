#include "engine/core/drawables.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game.h"
#include "engine/core/particles.h"
#include "engine/core/physics_components.h"
#include "engine/core/registry.h"
#include "engine/platform/feather.h"
#include "engine/platform/renderer.h"

namespace engine {

using gfx::toPixel;
using nlohmann::json;

namespace {

// Every loop that walks the view in steps of a float stops after this many
// steps, whether or not the float still advances.
constexpr int kMaxDrawSteps = 20000;

Color tinted(Color c, Color t) {
    return {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
}

void readParts(Shape& s, const json& j, LoadContext& ctx) {
    if (!j.is_array()) ctx.fail("\"parts\" must be a list");
    s.parts.clear();
    for (auto& pj : j) {
        if (!pj.is_object()) ctx.fail("a shape part must be an object");
        ShapePart p;
        if (pj.contains("color")) readField(p.color, pj["color"], ctx);
        if (pj.contains("poly")) {
            p.kind = ShapePart::Kind::Polygon;
            readField(p.points, pj["poly"], ctx);
            checkRange(p.points, kCoordinate, ctx);
            if (p.points.size() < 3) ctx.fail("a polygon needs three points");
        } else if (pj.contains("rect")) {
            p.kind = ShapePart::Kind::Polygon;
            std::vector<float> r;
            readField(r, pj["rect"], ctx);
            if (r.size() != 4) ctx.fail("a rect is [centre x, centre y, width, height]");
            checkRange(r[0], kCoordinate, ctx);
            checkRange(r[1], kCoordinate, ctx);
            checkRange(r[2], {0, limits::kMaxSize}, ctx);
            checkRange(r[3], {0, limits::kMaxSize}, ctx);
            float hw = r[2] / 2, hh = r[3] / 2;
            p.points = {{r[0] - hw, r[1] - hh},
                        {r[0] + hw, r[1] - hh},
                        {r[0] + hw, r[1] + hh},
                        {r[0] - hw, r[1] + hh}};
        } else if (pj.contains("circle")) {
            p.kind = ShapePart::Kind::Circle;
            readField(p.center, pj["circle"], ctx);
            checkRange(p.center, kCoordinate, ctx);
            if (!pj.contains("radius")) ctx.fail("a circle needs a radius");
            readField(p.radius, pj["radius"], ctx);
            checkRange(p.radius, {0, limits::kMaxSize}, ctx);
        } else if (pj.contains("line")) {
            p.kind = ShapePart::Kind::Line;
            readField(p.points, pj["line"], ctx);
            checkRange(p.points, kCoordinate, ctx);
            if (p.points.size() < 2) ctx.fail("a line needs two points");
            if (pj.contains("width")) readField(p.width, pj["width"], ctx);
            checkRange(p.width, {0, limits::kMaxSize}, ctx);
        } else if (pj.contains("fan")) {
            p.kind = ShapePart::Kind::Gradient;
            readField(p.points, pj["fan"], ctx);
            checkRange(p.points, kCoordinate, ctx);
            if (p.points.size() < 3) ctx.fail("a fan needs a centre and two points");
            if (!pj.contains("colors") || !pj["colors"].is_array() ||
                pj["colors"].size() != p.points.size())
                ctx.fail("a fan needs one colour per point");
            for (auto& cj : pj["colors"]) {
                Color c;
                readField(c, cj, ctx);
                p.colors.push_back(c);
            }
        } else {
            ctx.fail("a shape part is a poly, rect, circle, line or fan");
        }
        s.parts.push_back(std::move(p));
    }
}

}  // namespace

// ---- Shape

template <class F>
void Shape::drawParts(DrawContext& ctx, gfx::Renderer& r, Color tint, F&& toScreen, float ppm) {
    for (auto& p : parts) {
        Color col = tinted(p.color, tint);
        if (col.a <= 0.003f && p.kind != ShapePart::Kind::Gradient) continue;
        switch (p.kind) {
            case ShapePart::Kind::Polygon:
                ctx.points.clear();
                for (auto v : p.points) ctx.points.push_back(toScreen(v));
                r.fillPolygon(ctx.points, col);
                break;
            case ShapePart::Kind::Circle:
                r.fillCircle(toScreen(p.center), p.radius * ppm, col);
                break;
            case ShapePart::Kind::Line:
                for (size_t i = 0; i + 1 < p.points.size(); ++i)
                    r.line(toScreen(p.points[i]), toScreen(p.points[i + 1]),
                           std::max(1.f, p.width * ppm), col);
                break;
            case ShapePart::Kind::Gradient: {
                ctx.vertices.clear();
                Vec2 center = toScreen(p.points[0]);
                Color cc = tinted(p.colors[0], tint);
                for (size_t i = 1; i + 1 < p.points.size(); ++i) {
                    ctx.vertices.push_back({center, cc});
                    ctx.vertices.push_back({toScreen(p.points[i]), tinted(p.colors[i], tint)});
                    ctx.vertices.push_back(
                        {toScreen(p.points[i + 1]), tinted(p.colors[i + 1], tint)});
                }
                r.fillTriangles(ctx.vertices);
                break;
            }
        }
    }
}

template <class F>
void Shape::drawSmooth(DrawContext& ctx, Color tint, F&& toScreen, float ppm) {
    // Every part with its soft edge, in order, in one call.
    auto& v = ctx.vertices2;
    v.clear();
    auto& outline = ctx.points;
    for (auto& p : parts) {
        Color col = tinted(p.color, tint);
        if (col.a <= 0.003f && p.kind != ShapePart::Kind::Gradient) continue;
        switch (p.kind) {
            case ShapePart::Kind::Polygon:
                outline.clear();
                for (auto q : p.points) outline.push_back(toScreen(q));
                gfx::appendSmoothPolygon(outline, col, v, ctx.indices);
                break;
            case ShapePart::Kind::Circle: {
                const float radius = p.radius * ppm;
                if (!(radius > 0)) break;
                const Vec2 c = toScreen(p.center);
                outline.clear();
                for (Vec2 u : gfx::unitCircle(gfx::circleSegments(radius)))
                    outline.push_back(c + u * radius);
                gfx::appendSmoothPolygon(outline, col, v, ctx.indices);
                break;
            }
            case ShapePart::Kind::Line:
                for (size_t i = 0; i + 1 < p.points.size(); ++i) {
                    Vec2 a = toScreen(p.points[i]), b = toScreen(p.points[i + 1]), d = b - a;
                    const float len = d.length();
                    if (!(len > 0)) continue;
                    const Vec2 n = Vec2{-d.y, d.x} * (std::max(1.f, p.width * ppm) * 0.5f / len);
                    const Vec2 quad[4] = {a + n, b + n, b - n, a - n};
                    gfx::appendSmoothPolygon(quad, col, v, ctx.indices);
                }
                break;
            case ShapePart::Kind::Gradient: {
                Vec2 center = toScreen(p.points[0]);
                Color cc = tinted(p.colors[0], tint);
                for (size_t i = 1; i + 1 < p.points.size(); ++i) {
                    v.push_back({center, cc});
                    v.push_back({toScreen(p.points[i]), tinted(p.colors[i], tint)});
                    v.push_back({toScreen(p.points[i + 1]), tinted(p.colors[i + 1], tint)});
                }
                break;
            }
        }
    }
    ctx.renderer.fillTriangles(v);
}

bool Shape::still() {
    // FNV-1a over every number and colour of the parts: cheap next to
    // drawing them, and it catches a pose changed in place.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (const ShapePart& p : parts) {
        mix(&p.kind, sizeof p.kind);
        if (!p.points.empty()) mix(p.points.data(), p.points.size() * sizeof(Vec2));
        if (!p.colors.empty()) mix(p.colors.data(), p.colors.size() * sizeof(Color));
        mix(&p.center, sizeof p.center);
        mix(&p.radius, sizeof p.radius);
        mix(&p.width, sizeof p.width);
        mix(&p.color, sizeof p.color);
    }
    // Still once they have stayed the same for kStillFrames: every draw
    // within one frame takes the same way, and a pose that moves now and
    // then (a rider leaning with the pedals) is not pictured anew each time
    // it rests for a frame, which would cost a texture and a switch of
    // render target each time. Parts that have never changed count as
    // still from the first: a level's first frames copy pictures, as later
    // ones do, rather than drawing every coin and prop part by part.
    const std::uint64_t frame = game().time().frameCount;
    if (!seen_) {
        seen_ = true;
        partsHash_ = h;
    }
    if (h != partsHash_) {
        partsHash_ = h;
        changedAt_ = frame;
        changed_ = true;
    }
    return !changed_ || frame - changedAt_ >= kStillFrames;
}

void Shape::draw(DrawContext& ctx) {
    Pose pose = object().drawnPose();
    Vec3 pos = pose.position;
    float rad = pose.angle * kDegToRad;
    const float scale = drawnScale(ctx.view);
    float c = std::cos(rad) * scale, s = std::sin(rad) * scale;
    auto toScreen = [&](Vec2 l) {
        return ctx.view.toScreen({pos.x + c * l.x - s * l.y, pos.y + s * l.x + c * l.y});
    };
    float ppm = ctx.view.pixelsPerMetre * scale;
    drewPicture_ = false;
    if (still() && ppm > 0) {
        if (pictureHash_ != partsHash_ || !(ppm < pictureScale_ * kPictureRescale) ||
            !(ppm > pictureScale_ / kPictureRescale)) {
            picture_.release();
            pictureHash_ = partsHash_;
            pictureScale_ = ppm;
            // The parts' box in local metres, with two drawn pixels to spare
            // so that the filtered edge fades out inside the picture.
            Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
            auto grow = [&](Vec2 p, float r) {
                lo = {std::min(lo.x, p.x - r), std::min(lo.y, p.y - r)};
                hi = {std::max(hi.x, p.x + r), std::max(hi.y, p.y + r)};
            };
            for (const ShapePart& p : parts) {
                const float r = p.kind == ShapePart::Kind::Line ? p.width * 0.5f + 1 / ppm : 0;
                for (Vec2 v : p.points) grow(v, r);
                if (p.kind == ShapePart::Kind::Circle) grow(p.center, p.radius);
            }
            const float pad = 2 / ppm;
            pictureLo_ = {lo.x - pad, lo.y - pad};
            pictureHi_ = {hi.x + pad, hi.y + pad};
        }
        const float texelsPerMetre = pictureScale_ * kPictureSamples;
        const float wm = pictureHi_.x - pictureLo_.x, hm = pictureHi_.y - pictureLo_.y;
        const int tw = static_cast<int>(std::ceil(wm * texelsPerMetre));
        const int th = static_cast<int>(std::ceil(hm * texelsPerMetre));
        if (wm > 0 && hm > 0 && tw <= kPictureMax && th <= kPictureMax) {
            gfx::TextureId picture = picture_.get(ctx.renderer, [&](gfx::Renderer& r) {
                return r.renderPicture(tw, th, [&](gfx::Renderer& rr) {
                    auto toTexel = [&](Vec2 l) {
                        return Vec2{(l.x - pictureLo_.x) * texelsPerMetre,
                                    (pictureHi_.y - l.y) * texelsPerMetre};
                    };
                    drawParts(ctx, rr, Color{1, 1, 1, 1}, toTexel, texelsPerMetre);
                });
            });
            if (picture.valid()) {
                // Placed by its centre, which turns with the object about its origin.
                const Vec2 mid =
                    toScreen({pictureLo_.x + static_cast<float>(tw) * 0.5f / texelsPerMetre,
                              pictureHi_.y - static_cast<float>(th) * 0.5f / texelsPerMetre});
                const float k = ppm / texelsPerMetre;  // drawn pixels a texel
                const float w = static_cast<float>(tw) * k, h = static_cast<float>(th) * k;
                ctx.renderer.drawTexture(picture, {mid.x - w * 0.5f, mid.y - h * 0.5f, w, h},
                                         -pose.angle, color);
                drewPicture_ = true;
                return;
            }
        }
    }
    drawSmooth(ctx, color, toScreen, ppm);
}

namespace {
// True if a disc of `radius` metres about `centre` reaches into the view.
bool discInView(const View& view, Vec2 centre, float radius) {
    return centre.x + radius >= view.left() && centre.x - radius <= view.right() &&
           centre.y + radius >= view.bottom() && centre.y - radius <= view.top();
}
}  // namespace

bool Shape::inView(const View& view) {
    // The reach is measured again whenever the parts are replaced.
    if (reach_ < 0 || reachOf_ != parts.data() || reachCount_ != parts.size()) {
        float r2 = 0, extra = 0;
        for (const auto& p : parts) {
            for (Vec2 v : p.points) r2 = std::max(r2, v.x * v.x + v.y * v.y);
            if (p.kind == ShapePart::Kind::Circle)
                extra = std::max(
                    extra, std::sqrt(p.center.x * p.center.x + p.center.y * p.center.y) + p.radius);
            if (p.kind == ShapePart::Kind::Line) extra = std::max(extra, std::sqrt(r2) + p.width);
        }
        reach_ = std::max(std::sqrt(r2), extra);
        reachOf_ = parts.data();
        reachCount_ = parts.size();
    }
    return discInView(view, object().drawnPose().position.xy(), reach_ * drawnScale(view));
}

float Shape::drawnScale(const View& view) const {
    if (keepOnScreen <= 0 || view.zoom == 1) return 1;
    return std::pow(std::max(view.zoom, 0.01f), keepOnScreen);
}

// ---- Terrain

void Terrain::start() {
    if (auto* chain = object().get<ChainCollider>())
        path_ = &chain->path();
    else
        path_ = &points;
}

void Terrain::surface(const View& view, std::vector<Vec2>& out) {
    if (!path_) start();
    const auto& path = *path_;
    out.clear();
    if (path.size() < 2) return;
    Vec3 pos = object().position();
    float left = view.left() - pos.x, right = view.right() - pos.x;
    auto first =
        std::lower_bound(path.begin(), path.end(), left, [](Vec2 p, float v) { return p.x < v; });
    size_t i0 = first == path.begin() ? 0 : static_cast<size_t>(first - path.begin()) - 1;
    // Up to and with the first point past the right edge.
    for (size_t i = i0; i < path.size(); ++i) {
        out.push_back(view.toScreen({pos.x + path[i].x, pos.y + path[i].y}));
        if (path[i].x > right) break;
    }
}

namespace {
// A straight stroke of widthPx, cut flat at a and b, as two triangles.
void stroke(std::vector<gfx::Vertex>& v, Vec2 a, Vec2 b, float widthPx, Color c) {
    Vec2 d = b - a;
    float len = d.length();
    if (!(len > 0)) return;
    Vec2 n = Vec2{-d.y, d.x} * (std::max(widthPx, 1.0f) * 0.5f / len);
    Vec2 q0 = a + n, q1 = b + n, q2 = b - n, q3 = a - n;
    v.insert(v.end(), {{q0, c}, {q1, c}, {q2, c}, {q0, c}, {q2, c}, {q3, c}});
}
}  // namespace

void Terrain::addCover(const View& view, gfx::CoverMap& cover) {
    if (toPixel(tinted(road, color)).a < 255 || toPixel(tinted(earth, color)).a < 255 ||
        toPixel(tinted(earthDeep, color)).a < 255)
        return;
    std::vector<Vec2> line;
    surface(view, line);
    cover.addUnder(line, view.screen.y + 2);
}

void Terrain::draw(DrawContext& ctx) {
    auto& top = ctx.points;
    surface(ctx.view, top);
    if (top.size() < 2) return;
    const auto& path = *path_;
    Vec3 pos = object().position();
    float left = ctx.view.left() - pos.x, right = ctx.view.right() - pos.x;
    float bottomY = ctx.view.screen.y + 2;
    float ppm = ctx.view.pixelsPerMetre;
    // The road band, the earth under it and the deeper earth down to the
    // bottom of the screen, each as one piece.
    auto& road2 = ctx.line2;
    road2.clear();
    for (Vec2 p : top) road2.push_back({p.x, p.y + roadDepth * ppm});
    auto& deep = ctx.line3;
    deep.clear();
    for (Vec2 p : top) deep.push_back({p.x, std::min(bottomY, p.y + deepOffset * ppm)});
    ctx.renderer.fillBand(top, road2, tinted(road, color));
    ctx.renderer.fillBand(road2, deep, tinted(earth, color));
    ctx.renderer.fillUnder(deep, bottomY, tinted(earthDeep, color), ctx.cover);
    // In one blended call: the kerb along the surface with a soft top edge
    // (the road's outline against the scenery) and the lane dashes.
    auto& v = ctx.vertices;
    v.clear();
    Color kerbC = tinted(kerb, color);
    const float kerbPx = std::max(1.f, kerbWidth * ppm);
    for (size_t i = 0; i + 1 < top.size(); ++i) stroke(v, top[i], top[i + 1], kerbPx, kerbC);
    // The kerb's top edge: the surface raised by half the stroke, measured
    // upright (half the width over the cosine of the slope, at most three
    // halves where the road turns steep).
    auto& edge = ctx.line2;
    edge.clear();
    for (size_t i = 0; i < top.size(); ++i) {
        const Vec2 d = top[std::min(i + 1, top.size() - 1)] - top[i > 0 ? i - 1 : 0];
        const float len = d.length();
        const float rise = len > 0 ? std::min(3.f, len / std::max(std::fabs(d.x), 1e-3f)) : 1.f;
        edge.push_back({top[i].x, top[i].y - kerbPx * 0.5f * rise});
    }
    gfx::appendFeatherAlong(edge, kerbC, v);
    if (dashLength <= 0) {
        ctx.renderer.fillTriangles(v);
        return;
    }
    Color dashC = tinted(dash, color);
    float period = dashLength + dashGap;
    auto height = [&](float x) {
        auto it = std::lower_bound(path.begin(), path.end(), x,
                                   [](Vec2 p, float val) { return p.x < val; });
        if (it == path.begin()) return path.front().y;
        if (it == path.end()) return path.back().y;
        Vec2 hb = *it, ha = *(it - 1);
        float t = hb.x > ha.x ? (x - ha.x) / (hb.x - ha.x) : 0;
        return ha.y + (hb.y - ha.y) * t;
    };
    float start = std::floor(std::max(left, path.front().x) / period) * period;
    float mid = roadDepth * 0.5f;
    // Counted as well: at large x a small period may not change x at all.
    int dashes = 0;
    for (float x = start; x < std::min(right, path.back().x) && dashes < kMaxDrawSteps;
         x += period, ++dashes) {
        float x2 = std::min(x + dashLength, path.back().x);
        // No dash down a wall or over the edge of a pit: only along the road.
        float y0 = height(x);
        bool wall = std::abs(height(x2) - y0) > 0.5f * dashLength;
        for (auto it = std::lower_bound(path.begin(), path.end(), x,
                                        [](Vec2 p, float val) { return p.x < val; });
             !wall && it != path.end() && it->x < x2; ++it)
            wall = std::abs(it->y - y0) > 0.5f * dashLength;
        if (wall) continue;
        Vec2 a = ctx.view.toScreen({pos.x + x, pos.y + height(x) - mid}),
             b = ctx.view.toScreen({pos.x + x2, pos.y + height(x2) - mid}), d = b - a;
        const float len = d.length();
        if (!(len > 0)) continue;
        const Vec2 n = Vec2{-d.y, d.x} * (std::max(1.f, 0.08f * ppm) * 0.5f / len);
        const Vec2 quad[4] = {a + n, b + n, b - n, a - n};
        gfx::appendSmoothPolygon(quad, dashC, v, ctx.indices);
    }
    ctx.renderer.fillTriangles(v);
}

// ---- Backdrop

namespace {
// Calls part(rect) for the stretches of the frame's top that the cover leaves
// visible: as wide as the rasteriser's 64-pixel tiles, equal neighbours joined.
template <class F>
void visibleTop(const gfx::CoverMap* cover, int w, int h, F&& part) {
    if (!cover || !cover->any()) {
        part(Rect{0, 0, static_cast<float>(w), static_cast<float>(h)});
        return;
    }
    constexpr int kStretch = 64;
    auto reach = [&](int x0) {
        float from = cover->coveredFrom(static_cast<float>(x0),
                                        static_cast<float>(std::min(w, x0 + kStretch) - 1));
        return std::clamp(static_cast<int>(std::ceil(from)), 0, h);
    };
    int x0 = 0, rows = reach(0);
    for (int x = kStretch; x < w + kStretch; x += kStretch) {
        int next = x < w ? reach(x) : -1;
        if (next == rows) continue;
        int x1 = std::min(x, w);
        if (rows > 0)
            part(Rect{static_cast<float>(x0), 0, static_cast<float>(x1 - x0),
                      static_cast<float>(rows)});
        x0 = x1;
        rows = next;
    }
}
}  // namespace

void Backdrop::draw(DrawContext& ctx) {
    auto& r = ctx.renderer;
    int w = static_cast<int>(ctx.view.screen.x), h = static_cast<int>(ctx.view.screen.y);
    Rect whole{0, 0, static_cast<float>(w), static_cast<float>(h)};
    auto sunDisc = [&](gfx::Renderer& rr, Color s) {
        if (sunRadius <= 0) return;
        Vec2 c{sunAt.x * static_cast<float>(w), sunAt.y * static_cast<float>(h)};
        // The halo fades smoothly from the rim to nothing at 1.7 radii (a
        // stack of flat translucent discs would show their edges as rings),
        // and the disc ends in a soft edge of its own.
        struct Ring {
            float radius, alpha;  // radii, share of the sun's opacity
        };
        constexpr Ring kHalo[] = {{1.f, 0.6f}, {1.25f, 0.3f}, {1.7f, 0.f}};
        const std::vector<Vec2> unit = gfx::unitCircle(gfx::circleSegments(sunRadius * 1.7f));
        auto& v = ctx.vertices2;
        v.clear();
        for (std::size_t k = 0; k + 1 < std::size(kHalo); ++k) {
            const Ring in = kHalo[k], out = kHalo[k + 1];
            const Color ci = s.withAlpha(s.a * in.alpha), co = s.withAlpha(s.a * out.alpha);
            for (std::size_t i = 0; i < unit.size(); ++i) {
                Vec2 u0 = unit[i], u1 = unit[(i + 1) % unit.size()];
                Vec2 a = c + u0 * (sunRadius * in.radius), b = c + u1 * (sunRadius * in.radius);
                Vec2 d = c + u1 * (sunRadius * out.radius), e = c + u0 * (sunRadius * out.radius);
                v.insert(v.end(), {{a, ci}, {b, ci}, {d, co}, {a, ci}, {d, co}, {e, co}});
            }
        }
        auto& disc = ctx.line3;
        disc.clear();
        for (Vec2 u : unit) disc.push_back(c + u * sunRadius);
        gfx::appendSmoothPolygon(disc, s, v, ctx.indices);
        rr.fillTriangles(v);
    };
    Color t = tinted(top, color), b = tinted(bottom, color);
    if (r.smoothGradient(t, b)) {
        // Shaded in place each frame, only where the layers in front leave
        // it visible: about the cost of a flat fill, where copying a texture
        // over the same area costs twice as much or more.
        visibleTop(ctx.cover, w, h, [&](Rect part) {
            r.setClip(part);
            r.fillVerticalGradient(whole, t, b);
        });
        r.setClip(std::nullopt);
        sunDisc(r, tinted(sun, color));
        return;
    }
    gfx::TextureId picture = texture_.get(r, [&](gfx::Renderer& rr0) {
        // Opaque ends make an opaque sky (the sun blends onto it), which is
        // then copied each frame without blending.
        bool opaque = top.a >= 1 && bottom.a >= 1;
        return rr0.renderToTexture(
            w, h,
            [&](gfx::Renderer& rr) {
                rr.fillVerticalGradient(whole, top, bottom);
                sunDisc(rr, sun);
            },
            opaque);
    });
    visibleTop(toPixel(color).a < 255 ? nullptr : ctx.cover, w, h,
               [&](Rect part) { r.drawTexture(picture, part, 0, color, part); });
}

bool Backdrop::paintsWholeFrame() const {
    return toPixel(color).a == 255 && toPixel(tinted(top, color)).a == 255 &&
           toPixel(tinted(bottom, color)).a == 255;
}

// ---- Hills

namespace {
// A smooth pseudo-random profile, periodic over [0, 1), values 0..1.
float profile(float u, int seed, int harmonics) {
    float v = 0, norm = 0;
    for (int k = 1; k <= harmonics; ++k) {
        float phase =
            std::fmod(static_cast<float>(seed) * 12.9898f * static_cast<float>(k), 6.2831853f);
        float amp = 1.f / static_cast<float>(k);
        v += amp * std::sin(6.2831853f * static_cast<float>(k) * u + phase);
        norm += amp;
    }
    return 0.5f + 0.5f * v / norm;
}
}  // namespace

float Hills::depthScale(const View& view) const {
    const float z = std::max(1.f, view.zoom), p = std::clamp(parallax, 0.f, 1.f);
    return z / (z * p + (1 - p));
}

namespace {
// A band drawn `scale` times its size keeps its pattern about the view's
// middle: world x and the pattern's own x (metres at scale 1) map so.
struct BandScale {
    float pivot, scale;
    float pattern(float x) const { return pivot + (x - pivot) / scale; }
    float world(float u) const { return pivot + (u - pivot) * scale; }
};
}  // namespace

float Hills::ridgeLine(const View& view, std::vector<Vec2>& out) const {
    Vec3 pos = object().drawnPose().position;
    float ppm = view.pixelsPerMetre;
    // The pattern's origin moves with the object at (1 - parallax), so a band
    // carried along with the scooter still drifts past at `parallax`.
    float origin = pos.x * (1.f - parallax);
    float left = view.left() - 1, right = view.right() + 1;
    const BandScale band{view.center.x, depthScale(view)};
    const float low = floor >= 0 ? floor : 0.25f;
    auto ridge = [&](float x) {
        float t = (band.pattern(x) - origin) / period;
        return pos.y +
               band.scale * height * (low + (1 - low) * profile(t - std::floor(t), seed, 4));
    };
    // A ridge line sampled every few pixels.
    out.clear();
    // Every 12 pixels: a chord of the gentlest ridges strays a fifth of a
    // pixel from the curve, and llvmpipe pays for each piece under the line.
    float stepM = std::max(0.25f, 12.f / ppm);
    out.push_back(view.toScreen({left, ridge(left)}));
    int samples = 0;
    for (float x = left + stepM; x <= right + stepM && samples < kMaxDrawSteps;
         x += stepM, ++samples)
        out.push_back(view.toScreen({x, ridge(x)}));
    float baseY = view.toScreen({0, pos.y}).y;
    float bottom = std::min(view.screen.y, baseY + depthBelow * ppm);
    // Filled down to the base, and on below it by depthBelow.
    return std::min(std::max(bottom, baseY), view.screen.y + 2);
}

namespace {
constexpr float kBlock = 4.f;  // metres of pattern between city blocks' left edges
}  // namespace

template <class F>
void Hills::cityBlocks(const View& view, F&& each) const {
    Vec3 pos = object().drawnPose().position;
    float origin = pos.x * (1.f - parallax);
    const BandScale band{view.center.x, depthScale(view)};
    float left = band.pattern(view.left() - 1), right = band.pattern(view.right() + 1);
    // Blocks of buildings of varying width and height.
    int blocks = 0;
    for (float k = std::floor((left - origin) / kBlock);
         origin + k * kBlock < right && blocks < kMaxDrawSteps; k += 1, ++blocks) {
        float x0 = origin + k * kBlock;
        int idx = static_cast<int>(k) & 1023;
        const float low = floor >= 0 ? floor : 0.35f;
        float h =
            height * (low + (1 - low) * profile(static_cast<float>(idx % 97) * 0.173f, seed, 3));
        float w =
            kBlock * (0.7f + 0.28f * profile(static_cast<float>(idx % 89) * 0.311f, seed + 5, 2));
        each(band.world(x0), w * band.scale, h * band.scale, idx);
    }
}

float Hills::topAt(const View& view, float x) const {
    Vec3 pos = object().drawnPose().position;
    if (kind == Style::City) {
        float top = pos.y;
        cityBlocks(view, [&](float x0, float w, float h, int) {
            if (x >= x0 && x < x0 + w) top = pos.y + h;
        });
        return top;
    }
    float origin = pos.x * (1.f - parallax);
    const BandScale band{view.center.x, depthScale(view)};
    float t = (band.pattern(x) - origin) / period;
    const float low = floor >= 0 ? floor : 0.25f;
    return pos.y + band.scale * height * (low + (1 - low) * profile(t - std::floor(t), seed, 4));
}

void Hills::addCover(const View& view, gfx::CoverMap& cover) {
    Color f = tinted(fill, color), a = tinted(accent, color);
    if (toPixel(f).a < 255) return;
    Vec3 pos = object().drawnPose().position;
    float baseY = view.toScreen({0, pos.y}).y;
    float bottom = std::min(view.screen.y, baseY + depthBelow * view.pixelsPerMetre);
    if (kind == Style::City) {
        if (bottom > baseY) cover.add(0, view.screen.x, baseY, bottom);
        if (toPixel(a).a < 255) return;
        cityBlocks(view, [&](float x0, float w, float h, int) {
            Vec2 tl = view.toScreen({x0, pos.y + h}), br = view.toScreen({x0 + w, pos.y});
            cover.add(tl.x, br.x, tl.y + 0.5f, br.y);
        });
        return;
    }
    std::vector<Vec2> line;
    float down = ridgeLine(view, line);
    cover.addUnder(line, down);
}

void Hills::draw(DrawContext& ctx) {
    Vec3 pos = object().drawnPose().position;
    float ppm = ctx.view.pixelsPerMetre;
    float origin = pos.x * (1.f - parallax);
    float left = ctx.view.left() - 1, right = ctx.view.right() + 1;
    float baseY = ctx.view.toScreen({0, pos.y}).y;
    const BandScale band{ctx.view.center.x, depthScale(ctx.view)};
    const float sc = band.scale;
    Color f = tinted(fill, color), a = tinted(accent, color);
    auto& v = ctx.vertices;
    v.clear();
    auto quad = [&](Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, Color c) {
        v.insert(v.end(), {{p0, c}, {p1, c}, {p2, c}, {p0, c}, {p2, c}, {p3, c}});
    };
    // The row from which the layers in front hide x0..x1 (a pixel of slack on
    // each side for the rasteriser's pixel centres); below the frame if none.
    const gfx::CoverMap* cover = ctx.cover && ctx.cover->any() ? ctx.cover : nullptr;
    auto hiddenFrom = [&](float x0, float x1) {
        return cover ? cover->coveredFrom(x0 - 1, x1 + 1) : ctx.view.screen.y + 4;
    };
    if (kind == Style::City) {
        // The blocks and the ground under them are opaque and go in one call
        // without blending; the lit windows, which never overlap them, blend
        // in a second. What the layers in front hide is left out of both.
        auto& lit = ctx.vertices2;
        lit.clear();
        int budget = kMaxDrawSteps;
        cityBlocks(ctx.view, [&](float x0, float w, float h, int idx) {
            Vec2 tl = ctx.view.toScreen({x0, pos.y + h}), br = ctx.view.toScreen({x0 + w, pos.y});
            float hidden = hiddenFrom(tl.x, br.x);
            if (hidden <= tl.y) return;
            quad(tl, {br.x, tl.y}, {br.x, std::min(br.y, hidden)}, {tl.x, std::min(br.y, hidden)},
                 (idx % 2) ? f : a);
            // Windows in the block's own metres, drawn at its scale.
            for (float wy = 0.8f; wy < h / sc - 0.4f && budget > 0; wy += 0.9f)
                for (float wx = 0.4f; wx < w / sc - 0.5f && --budget > 0; wx += 0.8f)
                    if (profile(wx * 0.37f + wy * 0.23f + static_cast<float>(idx) * 0.07f, seed,
                                2) > 0.55f) {
                        Vec2 q0 = ctx.view.toScreen({x0 + wx * sc, pos.y + (wy + 0.45f) * sc});
                        Vec2 q1 = ctx.view.toScreen({x0 + (wx + 0.3f) * sc, pos.y + wy * sc});
                        float low = std::min(q1.y, hidden);
                        if (low <= q0.y) continue;
                        Color c{1.f, 0.93f, 0.62f, 0.85f * f.a};
                        lit.insert(lit.end(), {{q0, c},
                                               {{q1.x, q0.y}, c},
                                               {{q1.x, low}, c},
                                               {q0, c},
                                               {{q1.x, low}, c},
                                               {{q0.x, low}, c}});
                    }
        });
        float bottom = std::min(ctx.view.screen.y, baseY + depthBelow * ppm);
        // The ground in stretches of 64 pixels, each down to where the layers
        // in front take over.
        constexpr float kStretch = 64;
        for (float x0 = 0; bottom > baseY && x0 < ctx.view.screen.x; x0 += kStretch) {
            float x1 = std::min(x0 + kStretch, ctx.view.screen.x);
            float low = std::min(bottom, hiddenFrom(x0, x1));
            if (low > baseY - 0.5f)
                quad({x0, baseY - 0.5f}, {x1, baseY - 0.5f}, {x1, low}, {x0, low}, f);
        }
        ctx.renderer.fillTriangles(v);
        ctx.renderer.fillTriangles(lit);
        return;
    }
    // The ridge filled down in one piece, leaving out what the layers in front cover.
    float down = ridgeLine(ctx.view, ctx.points);
    ctx.renderer.fillUnder(ctx.points, down, f, ctx.cover);
    // The trees in one opaque call, then the soft edges of the ridge and the
    // trees in one blended call.
    auto& soft = ctx.vertices2;
    soft.clear();
    gfx::appendFeatherAlong(ctx.points, f, soft);
    if (kind == Style::Trees) {
        // Conifers standing along the ridge, spaced in the band's own metres.
        auto u = [&](float x) {
            float t = (band.pattern(x) - origin) / period;
            return t - std::floor(t);
        };
        const float low = floor >= 0 ? floor : 0.25f;
        auto ridge = [&](float x) {
            return pos.y + sc * height * (low + (1 - low) * profile(u(x), seed, 4));
        };
        constexpr float kSpacing = 2.2f;
        const float from = band.pattern(left), to = band.pattern(right);
        int trees = 0;
        for (float ux = std::floor((from - origin) / kSpacing) * kSpacing + origin;
             ux < to && trees < kMaxDrawSteps; ux += kSpacing, ++trees) {
            float x = band.world(ux);
            float top = ridge(x);
            float th = (0.9f + 1.1f * profile(u(x) * 7.f, seed + 3, 3)) * sc, tw = th * 0.3f;
            Vec2 p0 = ctx.view.toScreen({x - tw, top - 0.3f * sc}),
                 p1 = ctx.view.toScreen({x + tw, top - 0.3f * sc}),
                 p2 = ctx.view.toScreen({x, top + th});
            if (p2.y >= hiddenFrom(p0.x, p1.x)) continue;  // wholly behind the layers in front
            v.insert(v.end(), {{p0, a}, {p1, a}, {p2, a}});
            const Vec2 tree[3] = {p0, p1, p2};
            gfx::appendFeather(tree, a, soft);
        }
        ctx.renderer.fillTriangles(v);
    }
    ctx.renderer.fillTriangles(soft);
}

// ---- Sprite

void Sprite::draw(DrawContext& ctx) {
    auto& r = ctx.renderer;
    gfx::TextureId picture =
        texture_.picture(r, game(), image, "Sprite \"" + object().name() + "\"");
    if (!picture.valid()) return;
    Pose pose = object().drawnPose();
    Vec2 c = ctx.view.toScreen(pose.position.xy());
    float w = size.x * ctx.view.pixelsPerMetre, h = size.y * ctx.view.pixelsPerMetre;
    // Screen rotation is clockwise; the world's is counter-clockwise.
    r.drawTexture(picture, {c.x - w / 2, c.y - h / 2, w, h}, -pose.angle, color);
}

bool Sprite::inView(const View& view) {
    return discInView(view, object().drawnPose().position.xy(),
                      0.5f * std::sqrt(size.x * size.x + size.y * size.y));
}

// ---- Label

void Label::draw(DrawContext& ctx) {
    if (text.empty() || color.a <= 0) return;
    Vec2 at = object().drawnPose().position.xy();
    Vec2 c = ctx.view.toScreen({at.x, at.y + above});
    // Its baseline a little over the point, with the shadow the HUD's texts have.
    ctx.renderer.drawText(text, size, {c.x + size * 0.06f, c.y + size * 0.06f},
                          Color{0, 0, 0, 0.45f * color.a}, gfx::Align::Center, gfx::VAlign::Bottom);
    ctx.renderer.drawText(text, size, c, color, gfx::Align::Center, gfx::VAlign::Bottom);
}

bool Label::inView(const View& view) {
    if (text.empty()) return false;
    Vec2 at = object().drawnPose().position.xy();
    // A name is at most a few metres wide at any zoom the game uses.
    return discInView(view, {at.x, at.y + above}, 4 + size * 12 / view.pixelsPerMetre);
}

// ---- registration

void registerDrawableTypes(TypeRegistry& types) {
    // Ranges keep every loop over the view short and every vertex finite; see
    // the limits in fieldio.h.
    const Range kDepth{0, 1e3};      // metres of road or earth below the surface
    const Range kHeight{0, 1e3};     // metres of a scenery band
    const Range kPixels{0, 1e4};     // logical pixels
    const Range kFraction{-10, 10};  // shares of the screen or of the camera's motion
    // At least half a metre: closer in, a point a whole world away would land
    // beyond the renderer's integer pixel range.
    types.add<Camera2D>("Camera2D")
        .field("size", &Camera2D::size, Range{0.5, limits::kMaxSize})
        .field("offset", &Camera2D::offset, Range{-limits::kMaxSize, limits::kMaxSize})
        .field("background", &Camera2D::background)
        .field("restSize", &Camera2D::restSize, Range{0, limits::kMaxSize});
    auto common = [](auto b) {
        using T = typename decltype(b)::Type;
        b.field("order", static_cast<int T::*>(&Drawable::order))
            .field("color", static_cast<Color T::*>(&Drawable::color))
            .copyable();
        return b;
    };
    common(types.add<Label>("Label"))
        .field("text", &Label::text)
        .field("size", &Label::size, Range{1, 200})
        .field("above", &Label::above, Range{-limits::kMaxSize, limits::kMaxSize});
    common(types.add<Shape>("Shape"))
        .field("parts", [](Shape& s, const json& j, LoadContext& ctx) { readParts(s, j, ctx); })
        .field("keepOnScreen", &Shape::keepOnScreen, Range{0, 1});
    common(types.add<Terrain>("Terrain"))
        .field("points", &Terrain::points, kCoordinate)
        .field("earth", &Terrain::earth)
        .field("earthDeep", &Terrain::earthDeep)
        .field("road", &Terrain::road)
        .field("kerb", &Terrain::kerb)
        .field("dash", &Terrain::dash)
        .field("roadDepth", &Terrain::roadDepth, kDepth)
        .field("kerbWidth", &Terrain::kerbWidth, kDepth)
        .field("dashLength", &Terrain::dashLength, kDepth)
        .field("dashGap", &Terrain::dashGap, kDepth)
        .field("deepOffset", &Terrain::deepOffset, kDepth)
        .check([](Terrain& t, LoadContext& ctx) {
            if (t.dashLength > 0 && t.dashLength + t.dashGap < 0.1f)
                ctx.fail("a lane dash and its gap must make at least 0.1 m together");
        });
    common(types.add<Backdrop>("Backdrop"))
        .field("top", &Backdrop::top)
        .field("bottom", &Backdrop::bottom)
        .field("sun", &Backdrop::sun)
        .field("sunAt", &Backdrop::sunAt, kFraction)
        .field("sunRadius", &Backdrop::sunRadius, kPixels);
    common(types.add<Hills>("Hills"))
        .field("style",
               [](Hills& h, const json& j, LoadContext& ctx) {
                   readField(h.style, j, ctx);
                   h.kind = h.style == "city"    ? Hills::Style::City
                            : h.style == "trees" ? Hills::Style::Trees
                                                 : Hills::Style::Hills;
               })
        .field("fill", &Hills::fill)
        .field("accent", &Hills::accent)
        .field("height", &Hills::height, kHeight)
        .field("period", &Hills::period, Range{1, limits::kMaxSize})
        .field("parallax", &Hills::parallax, kFraction)
        .field("depthBelow", &Hills::depthBelow, kDepth)
        .field("seed", &Hills::seed)
        .field("floor", &Hills::floor, Range{-1, 1})
        .check([](Hills& h, LoadContext& ctx) {
            if (h.style != "hills" && h.style != "trees" && h.style != "city")
                ctx.fail("style is \"hills\", \"trees\" or \"city\", not \"" + h.style + "\"");
        });
    registerParticleTypes(types);
    common(types.add<Sprite>("Sprite"))
        .field("image", &Sprite::image)
        .field("size", &Sprite::size, kSize);
}

}  // namespace engine
