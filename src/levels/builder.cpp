/*
 * Turns a parsed level and its theme into the JSON scene the game loads. The level's control
 * points are first sampled into one polyline with strictly growing x, pits included. That polyline
 * becomes the ground's collider and is also where the road-bound objects (details, actors, coins,
 * the finish) get their heights, so it has to exist before they are placed. Random spacing comes
 * from generators seeded by the level's own numbers, so building the same level again gives the
 * same scene. A separate pass merges gaps and the level's listed obstacles into named stretches of
 * road.
 */
#include "levels/builder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <set>

#include "levels/art.h"
#include "levels/pyrandom.h"

namespace levels {

using nlohmann::json;

namespace {

// Collision categories the scenes' objects share with the prefabs.
constexpr int kWorld = 1, kScooter = 2, kRider = 4, kZone = 8, kTraffic = 16;
constexpr int kRoad = 64;  // the road besides WORLD: traffic meets it, not the scooter-only props

// Sets the top of the pit's trigger in pitObjects, measured down from the lower of the gap's two
// edges.
constexpr double kPitFall = 0.9;  // a scooter sunk this far below a gap's edge cannot climb out
// Also decides which gaps get no roof: a landing shorter than this plus 2 m before the next gap
// stays open.
constexpr double kRoofLength = 8.0;
constexpr double kRoofThickness = 3.0;
constexpr double kTallRoof = 12.0;
// How far a tall roof's face stands out over the pit, before the landing's edge.
constexpr double kTallRoofOverhang = 0.4;
// Height of a roof's underside over the landing, for both the tall and the ordinary roof.
constexpr double kRoofClearance = 2.2;
// A gap counts as an obstacle from this far before its near edge to kObstacleAfter past its far
// one, so a gap from 40 to 46 spans 32 to 52.
constexpr double kObstacleBefore = 8.0;
constexpr double kObstacleAfter = 6.0;
constexpr double kPropChunk = 40.0;  // metres of road whose details are one drawing
constexpr const char* kPitVoid = "#07080c";
constexpr const char* kSpike = "#e9ecf1";
constexpr const char* kSpikeEdge = "#59606e";

struct Pt {
    double x, y;
};
using Path = std::vector<Pt>;

double r2(double v) {
    return art::round(v, 2);
}
double r3(double v) {
    return art::round(v, 3);
}

// A Catmull-Rom curve through the points every `step` metres; steep control
// segments (walls, under 3 m across) stay straight.
Path catmullRom(const std::vector<Pt>& points, double step) {
    // Each segment runs from p1 to p2, with p0 and p3 shaping its tangents. At either end of the
    // list the missing neighbour is the end point itself, used twice. The list must hold at least
    // one point.
    Path out;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Pt& p0 = points[i == 0 ? 0 : i - 1];
        const Pt& p1 = points[i];
        const Pt& p2 = points[i + 1];
        const Pt& p3 = points[std::min(i + 2, n - 1)];
        const bool steep = std::abs(p2.x - p1.x) < 3;
        // Rounded up, so samples lie no further apart than `step` on average: 10 m at a step of
        // 0.8 gives 13 parts of about 0.77 m.
        const long count =
            steep ? 1 : std::max(1L, static_cast<long>(std::ceil((p2.x - p1.x) / step)));
        for (long k = 0; k < count; ++k) {
            // t stops short of 1, because the segment's end is the next segment's first sample;
            // the last point of all is added after the loop.
            const double t = static_cast<double>(k) / static_cast<double>(count);
            if (steep) {
                out.push_back({p1.x + (p2.x - p1.x) * t, p1.y + (p2.y - p1.y) * t});
                continue;
            }
            // The blend gives exactly b at t = 0 and would give c at t = 1, so the curve passes
            // through its control points. x goes through the same blend as y, so with uneven
            // spacing x is not linear in t and can overshoot.
            const double t2 = t * t, t3 = t * t * t;
            auto f = [&](double a, double b, double c, double d) {
                return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                              (-a + 3 * b - 3 * c + d) * t3);
            };
            out.push_back({f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    out.push_back(points.back());
    // x keeps increasing (the curve may bend back a hair near the walls).
    Path clean{out.front()};
    // Points that advance by 0.01 m or less are dropped, the final control point too if the curve
    // has already reached its x. The 0.01 m margin also keeps x growing once it is rounded to
    // millimetres.
    for (std::size_t i = 1; i < out.size(); ++i)
        if (out[i].x > clean.back().x + 0.01) clean.push_back(out[i]);
    for (Pt& p : clean) p = {r3(p.x), r3(p.y)};
    return clean;
}

// A road point or the top of an end wall. `piece` tells how the road runs from this point to the
// next one, not how it arrived here.
struct Control {
    double x, y;
    Piece piece;
};

// The road as points every kStep metres, walls at both ends, pits with floors
// of rocks under gaps.
Path sample(const Level& level) {
    // The walls are two extra control points, 2 m outside the road's ends and kWall higher. At 2 m
    // across they fall under the 3 m limit, here and in catmullRom, and so stay one straight
    // segment.
    std::vector<Control> pts;
    const RoadPoint &first = level.road.front(), &last = level.road.back();
    if (level.walls) pts.push_back({first.x - 2, first.y + kWall, Piece::Line});
    for (const RoadPoint& p : level.road) pts.push_back({p.x, p.y, p.piece});
    if (level.walls) pts.push_back({last.x + 2, last.y + kWall, Piece::Line});
    Path out;
    std::size_t i = 0;
    while (i + 1 < pts.size()) {
        const Piece kind = pts[i].piece;
        if (kind == Piece::Smooth) {
            // j stops at the first point that is not Smooth, or at the last point, and that point
            // still belongs to the curve as its end. Points marked Smooth, Smooth, Line make one
            // curve through all three.
            std::size_t j = i;
            while (j + 1 < pts.size() && pts[j].piece == Piece::Smooth) ++j;
            std::vector<Pt> run;
            for (std::size_t k = i; k <= j; ++k) run.push_back({pts[k].x, pts[k].y});
            Path piece = catmullRom(run, kStep);
            // A long segment before a short one bends past its end point in x;
            // what lies beyond would cut into the ramp or wall that follows.
            for (std::size_t k = 0; k + 1 < piece.size(); ++k)
                if (piece[k].x < pts[j].x) out.push_back(piece[k]);
            // The run's end point was left out above, since the piece that starts at j pushes it
            // as its own first point, or the push after the loop does.
            i = j;
            continue;
        }
        const Control &a = pts[i], &b = pts[i + 1];
        if (kind == Piece::Line) {
            const long n = b.x - a.x >= 3
                               ? std::max(1L, static_cast<long>(std::ceil((b.x - a.x) / kStep)))
                               : 1;
            for (long k = 0; k < n; ++k)
                out.push_back(
                    {a.x + (b.x - a.x) * static_cast<double>(k) / static_cast<double>(n),
                     a.y + (b.y - a.y) * static_cast<double>(k) / static_cast<double>(n)});
        } else {
            // Sheer sides and a floor of rocks: nothing rests upright down there.
            const double floor = std::min(a.y, b.y) - kPitDepth;
            // The sides lean by 0.05 m rather than standing upright, because x has to grow from
            // point to point: a truly vertical side would be dropped by the pass below.
            out.push_back({a.x, a.y});
            out.push_back({a.x + 0.05, floor});
            // Teeth are about 0.9 m wide, at least one to a pit. A 5 m gap gives 4.9 / 0.9 = 5
            // teeth of 0.98 m: k runs from 1 to 9, odd k being the apexes 1.2 m up and even k the
            // floor between them. pitObjects repeats this count to draw the teeth, so the two must
            // change together.
            const long n = std::max(1L, static_cast<long>((b.x - a.x - 0.1) / 0.9));
            for (long k = 1; k < 2 * n; ++k)
                out.push_back(
                    {a.x + 0.05 +
                         (b.x - a.x - 0.1) * static_cast<double>(k) / static_cast<double>(2 * n),
                     k % 2 ? floor + 1.2 : floor});
            // The far side is closed by the next piece's first point, at b's own height.
            out.push_back({b.x - 0.05, floor});
        }
        ++i;
    }
    out.push_back({pts.back().x, pts.back().y});
    // roadHeight searches by x and relies on the strict growth this pass gives across the joints
    // between pieces.
    Path clean{out.front()};
    for (std::size_t k = 1; k < out.size(); ++k)
        if (out[k].x > clean.back().x + 0.01) clean.push_back(out[k]);
    for (Pt& p : clean) p = {r3(p.x), r3(p.y)};
    return clean;
}

// The road's height at x, between its sample points (past either end: the
// last point's height, as the level tools have always had it).
double roadHeight(const Path& path, double x) {
    // The first sample segment that reaches x; the samples' x only grows.
    auto it = std::lower_bound(path.begin() + 1, path.end(), x,
                               [](const Pt& p, double v) { return p.x < v; });
    // Both ends are caught here: no sample reaches x, or x lies before the first sample.
    if (it == path.end() || (it - 1)->x > x) return path.back().y;
    const Pt &a = *(it - 1), &b = *it;
    // With samples at (10, 2) and (11, 4), x = 10.25 gives t = 0.25 and a height of 2.5.
    const double t = b.x > a.x ? (x - a.x) / (b.x - a.x) : 0;
    return a.y + (b.y - a.y) * t;
}

struct Span {
    double a, b;
};

// A gap reaches from the point marked Gap to the next road point, so the mark on the road's last
// point has no effect. The spans come out in road order with the control points' own x, which
// actorObjects compares exactly.
std::vector<Span> gaps(const Level& level) {
    std::vector<Span> out;
    for (std::size_t i = 0; i + 1 < level.road.size(); ++i)
        if (level.road[i].piece == Piece::Gap)
            out.push_back({level.road[i].x, level.road[i + 1].x});
    return out;
}

// Road height at x; over a gap, the height of its edges' line.
double surface(const std::vector<Span>& spans, const Path& path, double x) {
    for (const Span& s : spans)
        if (s.a <= x && x <= s.b) {
            // The edges are read 0.01 m outside the gap, since just inside it the path already
            // falls down the pit's side. With edges at 20 and 24 and heights 3 and 1, x = 21 gives
            // 2.5.
            const double ya = roadHeight(path, s.a - 0.01), yb = roadHeight(path, s.b + 0.01);
            return ya + (yb - ya) * (x - s.a) / (s.b - s.a);
        }
    return roadHeight(path, x);
}

json point(double x, double y) {
    return json::array({x, y});
}

// Gives two objects for each gap, both placed at the middle of the pit's floor: the dark void with
// the trigger that catches a sunk scooter, and the spikes. Their drawing orders, -1 and 1, lie on
// either side of the terrain's 0. Coordinates inside them are local, so y = 0 is the floor and
// kPitDepth the lower edge.
json pitObjects(const Level& level) {
    json out = json::array();
    int number = 0;
    for (std::size_t i = 0; i + 1 < level.road.size(); ++i) {
        if (level.road[i].piece != Piece::Gap) continue;
        const RoadPoint &a = level.road[i], &b = level.road[i + 1];
        const double floor = std::min(a.y, b.y) - kPitDepth;
        const double cx = (a.x + b.x) / 2, w = b.x - a.x;
        const double x0 = a.x + 0.05 - cx, x1 = b.x - 0.05 - cx;
        // Top of the trigger above the floor. Its size of top + 1 and offset of (top - 1) / 2 make
        // it reach from 1 m under the floor up to this height: a top of 4 gives a box 5 high
        // centred at 1.5, from -1 to 4.
        const double top = kPitDepth - kPitFall;
        // The teeth of the floor as the road's samples lay them: apexes at odd steps.
        const long n = std::max(1L, static_cast<long>((w - 0.1) / 0.9));
        // Holds 2n + 1 places across the floor: even ones are the feet of the teeth, odd ones
        // their apexes.
        std::vector<double> xs;
        for (long k = 0; k <= 2 * n; ++k)
            xs.push_back(x0 + (x1 - x0) * static_cast<double>(k) / static_cast<double>(2 * n));
        // The void up to the lower edge: above it the scenery shows, as over any drop.
        json parts =
            json::array({art::poly({point(r3(a.x - cx), -0.2), point(r3(b.x - cx), -0.2),
                                    point(r3(b.x - cx), kPitDepth), point(r3(a.x - cx), kPitDepth)},
                                   kPitVoid)});
        json spikes = json::array();
        for (long k = 1; k < 2 * n; k += 2) {
            const auto ku = static_cast<std::size_t>(k);
            spikes.push_back(art::poly(
                {point(r3(xs[ku - 1]), 0), point(r3(xs[ku]), 1.2), point(r3(xs[ku + 1]), 0)},
                kSpikeEdge));
            // The bright tooth is drawn over the darker one and is 18% narrower on each side,
            // which leaves the darker colour showing as a rim. A tooth 1 m wide keeps a bright
            // foot 0.64 m wide.
            const double inset = (xs[ku + 1] - xs[ku - 1]) * 0.18;
            spikes.push_back(
                art::poly({point(r3(xs[ku - 1] + inset), 0.05), point(r3(xs[ku]), 1.05),
                           point(r3(xs[ku + 1] - inset), 0.05)},
                          kSpike));
        }
        ++number;
        const json position = json::array({r3(cx), r3(floor), 0});
        // Category 8 and mask 2 are kZone and kScooter: the trigger is a zone that meets the
        // scooter alone.
        out.push_back(
            {{"name", "pit" + std::to_string(number)},
             {"tag", "pit"},
             {"position", position},
             {"components", json::array({{{"type", "BoxCollider"},
                                          {"isTrigger", true},
                                          {"size", point(r3(x1 - x0), r3(top + 1))},
                                          {"offset", point(0, r3((top - 1) / 2))},
                                          {"category", 8},
                                          {"mask", 2}},
                                         {{"type", "Shape"}, {"order", -1}, {"parts", parts}}})}});
        out.push_back(
            {{"name", "spikes" + std::to_string(number)},
             {"position", position},
             {"components", json::array({{{"type", "Shape"}, {"order", 1}, {"parts", spikes}}})}});
    }
    return out;
}

// The scenery's bands' bases and highest tops, metres from the road at the
// start, back (the far background) to front; the camera at rest shows 4.3 m
// of sky over the scooter.
constexpr double kBandBases[] = {-0.4, -0.8, -1.1, -1.4};
// A band's drawn height is its top less its base, so the four come to 2.0, 2.2, 2.3 and 2.35 m:
// the front ones are taller but stand lower.
constexpr double kBandTops[] = {1.6, 1.4, 1.2, 0.95};
constexpr double kBandFloors[] = {0.72, 0.64, 0.5,
                                  0.45};  // each band's lowest point, a share of its height

// Scatters drops or flakes over a field 80 m wide, in the object's own frame. A kind other than
// "rain" or "snow" gives an empty drawing. The generator is seeded from the height span and the
// kind's length, so the number and order of the draws decide the picture, and an extra draw moves
// everything after it.
json weatherParts(const std::string& kind, double span) {
    PyRandom rng = PyRandom::seededByFloat(span * 1000 + static_cast<double>(kind.size()));
    json parts = json::array();
    const double top = span + 10;
    if (kind == "rain") {
        for (int i = 0; i < 420; ++i) {
            const double x = rng.uniform(-40, 40), y = rng.uniform(-4, top);
            parts.push_back(art::line({point(r2(x), r2(y)), point(r2(x - 0.18), r2(y - 0.7))}, 0.03,
                                      "#c8d6e5a0"));
        }
    } else if (kind == "snow") {
        for (int i = 0; i < 360; ++i) {
            const double x = rng.uniform(-40, 40), y = rng.uniform(-4, top);
            parts.push_back(art::circle(r2(x), r2(y), r3(rng.uniform(0.04, 0.09)), "#ffffffd0"));
        }
    }
    return parts;
}

// Sky, far background and the bands that ride along with the scooter. Each
// band stands `base` metres below the road at the start (`ground`) and rises
// with the scooter by the share of its climbs that its parallax leaves.
json scenery(const json& theme, double lo, double hi, double ground) {
    json objs = json::array();
    // A copy, because the theme is shared by all levels and the type and order are added to it
    // here.
    json sky = theme["sky"];
    sky["type"] = "Backdrop";
    sky["order"] = -100;
    objs.push_back({{"name", "sky"}, {"components", json::array({sky})}});
    const double span = hi - lo;
    // The background counts as band 0 and the theme's layers follow it, back to front. The tables
    // above hold four bands, so layers past the third are left out.
    std::vector<json> bands{theme["background"]};
    for (const json& l : theme["layers"]) bands.push_back(l);
    for (std::size_t i = 0; i < bands.size() && i < std::size(kBandBases); ++i) {
        // Back to front each band stands lower, so each shows over the one in
        // front; the tallest stays under half of the sky at the camera's rest.
        bands[i]["height"] = r2(kBandTops[i] - kBandBases[i]);
        bands[i]["floor"] = kBandFloors[i];
    }
    json bg = bands[0];
    // The theme's own "base" is taken out of the component: the band's place comes from kBandBases
    // through the object's position.
    bg.erase("base");
    bg["type"] = "Hills";
    bg["order"] = -90;
    objs.push_back(
        {{"name", "background"},
         {"position", json::array({0, r2(ground + kBandBases[0]), 0})},
         {"components", json::array({bg, {{"type", "backgroud"}, {"player", "scooter"}}})}});
    for (std::size_t i = 1; i < bands.size() && i < std::size(kBandBases); ++i) {
        json layer = bands[i];
        std::string name = "layer" + std::to_string(i);
        if (layer.contains("name")) {
            // The name belongs to the object, so it is moved out of the component's fields.
            name = layer["name"].get<std::string>();
            layer.erase("name");
        }
        layer.erase("base");
        layer["type"] = "Hills";
        // Gives -80, -75 and -70, in front of the background at -90 and the sky at -100.
        layer["order"] = -80 + 5 * static_cast<int>(i - 1);
        objs.push_back({{"name", name},
                        {"position", json::array({0, r2(ground + kBandBases[i]), 0})},
                        {"components", json::array({layer, {{"type", "layercont"}}})}});
    }
    if (theme.contains("weather")) {
        int i = 0;
        for (const json& w : theme["weather"]) {
            // Drops start 4 m below the object, which itself stands 4 m below the road at the
            // start. With a span of 12 they reach from 8 m under that road to 18 m over it.
            objs.push_back(
                {{"name", "weather" + std::to_string(++i)},
                 {"position", json::array({0, r2(ground - 4), 0})},
                 {"components", json::array({{{"type", "Shape"},
                                              {"order", 30},
                                              {"parts", weatherParts(w.get<std::string>(), span)}},
                                             {{"type", "layercont"}}})}});
        }
    }
    return objs;
}

// The theme's details by the road, on its far edge behind the scooter: never
// over a gap, at the finish, nor on a slope too steep to stand on.
json propObjects(const Level& level, const Path& path, const json& theme, double startX) {
    json out = json::array();
    if (!theme.contains("props")) return out;
    const json& kinds = theme["props"]["kinds"];
    const double every = theme["props"]["every"].get<double>();
    if (kinds.empty()) return out;
    // Its own generator, apart from the clouds' one, so a change to the details' spacing leaves
    // the clouds where they were.
    PyRandom rng(static_cast<std::uint64_t>(path.size()) * 7 + 3);
    const std::vector<Span> spans = gaps(level);
    struct Chunk {
        double cx, cy;
        json parts = json::array();
    };
    // Details are gathered by stretch of road, so each stretch becomes one object with one Shape
    // instead of an object per detail.
    std::map<long, Chunk> chunks;
    double x = startX + 5.0;
    std::size_t k = 0;
    const double first = level.road.front().x, last = level.road.back().x;
    while (x < last - 3) {
        const double y = roadHeight(path, x);
        // Rise over the 1.2 m around x, so the 0.3 limit is a slope of about 17 degrees.
        const double slope = std::abs(roadHeight(path, x + 0.6) - roadHeight(path, x - 0.6)) / 1.2;
        bool clear = std::abs(x - level.finish) > 3.5 && slope < 0.3;
        // Keeps 2.5 m clear on both sides of a gap.
        for (const Span& s : spans) clear = clear && !(s.a - 2.5 <= x && x <= s.b + 2.5);
        if (clear) {
            // Kinds take turns, and k moves on only when a detail is placed, so a spot that is not
            // clear does not cost a kind its turn.
            const json& kind = kinds[k % kinds.size()];
            ++k;
            // floor, not a plain cast, so that x just below zero falls in chunk -1. x = 95 is in
            // chunk 2, whose middle is 100.
            const long chunk = static_cast<long>(std::floor(x / kPropChunk));
            const double cx = (static_cast<double>(chunk) + 0.5) * kPropChunk;
            auto [it, made] = chunks.try_emplace(chunk);
            if (made) {
                it->second.cx = cx;
                // The middle is held within the road, as roadHeight gives the last point's height
                // past either end. This height only places the object: each part is shifted
                // relative to it and still lands on the road at its own x.
                it->second.cy = roadHeight(path, std::min(std::max(cx, first), last));
            }
            Chunk& c = it->second;
            // The 0.03 m sinks the detail's foot slightly into the road's surface.
            for (const json& p : art::prop(kind[0].get<std::string>(), kind[1]))
                c.parts.push_back(art::moved(p, x - c.cx, y - c.cy - 0.03, 3));
        }
        // The draw is made for skipped spots too. An `every` of 10 gives steps of 7 to 13 m.
        x += every * rng.uniform(0.7, 1.3);
    }
    int n = 0;
    for (auto& [_, c] : chunks)
        out.push_back({{"name", "props" + std::to_string(++n)},
                       {"position", json::array({r3(c.cx), r3(c.cy), 0.2})},
                       {"components",
                        json::array({{{"type", "Shape"}, {"order", -5}, {"parts", c.parts}}})}});
    return out;
}

// The actors' objects, and the roofs over the landings when the level has them.
json actorObjects(const Level& level, const Path& path) {
    json objs = json::array();
    // Last number given for each name, so objects of one sort are numbered from 1 across the whole
    // level.
    std::map<std::string, int> counts;
    auto road = [&](double x) { return roadHeight(path, x); };
    auto add = [&](const std::string& prefab, double x) {
        const int n = ++counts[prefab];
        objs.push_back({{"prefab", prefab},
                        {"name", prefab + std::to_string(n)},
                        {"position", json::array({r2(x), r2(road(x)), 0})}});
    };
    // x is the left end, not the middle. The bottom is found from `above` and the road, unless
    // atBase is set; then `base` is the bottom's height outright.
    struct Block {
        double x, w, h, above;
        std::string look;
        bool atBase = false;
        double base = 0;
    };
    struct Todo {
        const Actor* actor = nullptr;
        Block block;
    };
    // Actors come first and roofs after them, so roofs take block numbers that follow the level's
    // own blocks. A null actor marks an entry to be built from its block; the other pointers refer
    // into level.actors, which must not change meanwhile.
    std::vector<Todo> todo;
    for (const Actor& a : level.actors) {
        Todo t{&a, {}};
        if (a.kind == Actor::Kind::Block) {
            t.actor = nullptr;
            t.block = {a.x, a.width, a.height, a.above, a.look};
        }
        todo.push_back(t);
    }
    if (level.roofs) {
        const std::vector<Span> spans = gaps(level);
        // Holds the x of the points marked tall. Looking up a span's start by exact equality works
        // because both are unrounded copies of the same road point's x.
        std::set<double> tall;
        for (const RoadPoint& p : level.road)
            if (p.tall) tall.insert(p.x);
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const double a = spans[i].a, b = spans[i].b;
            // The island of a pontoon: its hop must stay open.
            if (i + 1 < spans.size() && spans[i + 1].a - b < kRoofLength + 2) continue;
            if (tall.count(a)) {
                // A brake drop's roof reaches higher than a fast rider flies; its
                // face stands over the pit, so a scooter that meets it drops in.
                const double base = road(b + 0.01) + kRoofClearance;
                // The roof starts 0.4 m before the landing and is longer by as much, so it ends 8
                // m past the edge like an ordinary one. Its bottom is given as a height because
                // its left end hangs over the pit, where the road's height is that of the pit's
                // side or floor.
                todo.push_back({nullptr,
                                {b - kTallRoofOverhang, kRoofLength + kTallRoofOverhang, kTallRoof,
                                 0.0, "girder", true, base}});
            } else {
                // An ordinary roof starts at the landing's edge, with its underside 2.2 m over the
                // lower of the road heights at its two ends.
                todo.push_back(
                    {nullptr, {b, kRoofLength, kRoofThickness, kRoofClearance, "girder"}});
            }
        }
    }
    for (const Todo& t : todo) {
        if (!t.actor) {
            const Block& b = t.block;
            const int n = ++counts["block"];
            // Its bottom `above` the road under its ends, or at a height given.
            const double y = b.atBase ? b.base : std::min(road(b.x), road(b.x + b.w)) + b.above;
            // The position is the block's middle: a left end at 10, a bottom at 1, a width of 4
            // and a height of 2 give (12, 2).
            objs.push_back(
                {{"name", "block" + std::to_string(n)},
                 {"tag", "ground"},
                 {"position", json::array({r3(b.x + b.w / 2), r3(y + b.h / 2), 0})},
                 {"components",
                  json::array(
                      {{{"type", "BoxCollider"}, {"size", point(b.w, b.h)}, {"category", 1}},
                       {{"type", "Shape"},
                        {"order", 2},
                        {"parts", art::blockParts(b.look, b.w, b.h)}}})}});
            continue;
        }
        const Actor& a = *t.actor;
        switch (a.kind) {
            case Actor::Kind::Police:
                add("police", a.x);
                // Replaces the height that add has just written, so it must directly follow that
                // call.
                objs.back()["position"][1] = r3(road(a.x) + art::kPoliceLift);
                break;
            case Actor::Kind::Traffic:
                // The first car stands at a.x and the rest follow towards the finish, each set on
                // the road at its own x. Kinds repeat in turn, so five cars of two kinds go 0, 1,
                // 0, 1, 0; the list must not be empty when count is above zero.
                for (int k = 0; k < a.count; ++k) {
                    const int n = ++counts["car"];
                    const double cx = a.x + a.spacing * k;
                    objs.push_back(
                        art::carInstance(a.kinds[static_cast<std::size_t>(k) % a.kinds.size()],
                                         "car" + std::to_string(n), cx, road(cx) + 0.02));
                }
                break;
            case Actor::Kind::Light: {
                const int n = ++counts["light"];
                objs.push_back(art::lightInstance("light" + std::to_string(n), a.x, road(a.x)));
                break;
            }
            case Actor::Kind::RampZone: {
                // A slope that is neither "short" nor "curve" counts as long.
                const std::string tag = a.slope == "short"   ? "upshortst"
                                        : a.slope == "curve" ? "upcurvest"
                                                             : "uplongst";
                const int n = ++counts["rampzone"];
                objs.push_back(art::rampInstance(tag, "rampzone" + std::to_string(n), a.x, a.x1,
                                                 road(a.x), road(a.x1)));
                break;
            }
            case Actor::Kind::Kicker: {
                const int n = ++counts["kicker"];
                objs.push_back(
                    art::kicker("kicker" + std::to_string(n), a.x, road(a.x), a.length, a.rise));
                break;
            }
            case Actor::Kind::Overpass: {
                const int n = ++counts["overpass"];
                objs.push_back(art::overpass("overpass" + std::to_string(n), a.x, road(a.x), a.ramp,
                                             a.deck, a.height));
                break;
            }
            // Two boxes, both 3 m high from the road up. The solid wall covers -0.15 to 0.15
            // around a.x, and the trigger covers -0.65 to -0.15, so it ends at the wall's near
            // face and a car enters it first. Both meet traffic alone, and the scooter passes
            // through.
            case Actor::Kind::Barrier: {
                const int n = ++counts["barrier"];
                // A closed street is a light that stays red: the first car stops
                // before it as a queue does, rather than pushing on against the
                // wall (and a car held so may fall asleep). The wall is there for
                // a car that comes too fast.
                objs.push_back({{"name", "barrier" + std::to_string(n)},
                                {"tag", "red light"},
                                {"position", json::array({a.x, r3(road(a.x)), 0})},
                                {"components", json::array({{{"type", "BoxCollider"},
                                                             {"size", point(0.3, 3.0)},
                                                             {"offset", point(0, 1.5)},
                                                             {"category", kRoad},
                                                             {"mask", kTraffic}},
                                                            {{"type", "BoxCollider"},
                                                             {"isTrigger", true},
                                                             {"size", point(0.5, 3.0)},
                                                             {"offset", point(-0.4, 1.5)},
                                                             {"category", kZone},
                                                             {"mask", kTraffic}},
                                                            {{"type", "Shape"},
                                                             {"order", -19},
                                                             {"parts", art::barrierParts()}}})}});
                break;
            }
            case Actor::Kind::Checkpoint:
                add("checkpoint", a.x);
                break;
            case Actor::Kind::Block:
                break;  // above
        }
    }
    return objs;
}

}  // namespace

extern const char* const kThemesJson;

// The themes are parsed once, at the first call, and kept until the program ends, so the returned
// reference stays valid. An unknown name gives a null json.
const json& theme(std::string_view name) {
    static const json themes = json::parse(kThemesJson);
    static const json none;
    auto it = themes.find(std::string(name));
    return it == themes.end() ? none : *it;
}

// Gives the stretches of road that hold an obstacle, in order of x and without overlaps. Gaps at
// 40 to 46 and 54 to 60 widen to 32 to 52 and 46 to 66 and become one "gap" from 32 to 66.
std::vector<Obstacle> obstacleSpans(const Level& level) {
    std::vector<Obstacle> spans;
    for (const Span& g : gaps(level))
        spans.push_back({g.a - kObstacleBefore, g.b + kObstacleAfter, "gap"});
    for (const Obstacle& o : level.obstacles) spans.push_back(o);
    // The merge below looks only at the last stretch, so it needs them sorted by start. Ties are
    // settled by end and then name, which makes the joined names independent of the order in the
    // level.
    std::sort(spans.begin(), spans.end(), [](const Obstacle& a, const Obstacle& b) {
        if (a.from != b.from) return a.from < b.from;
        if (a.to != b.to) return a.to < b.to;
        return a.what < b.what;
    });
    std::vector<Obstacle> out;
    for (const Obstacle& s : spans) {
        // Stretches that merely touch are joined as well. The end takes the larger value because a
        // later stretch may lie wholly inside the earlier one.
        if (!out.empty() && s.from <= out.back().to) {
            Obstacle& o = out.back();
            o.to = std::max(o.to, s.to);
            // Each name once in the joined name.
            bool named = false;
            std::size_t at = 0;
            // Compares whole names between the " + " marks, so "gap" is not found inside a longer
            // name. After the last name `at` lands past the end of the string, which ends the
            // loop.
            while (at <= o.what.size()) {
                std::size_t end = o.what.find(" + ", at);
                if (end == std::string::npos) end = o.what.size();
                named = named || o.what.compare(at, end - at, s.what) == 0;
                at = end + 3;
            }
            if (!named) o.what += " + " + s.what;
        } else {
            out.push_back(s);
        }
    }
    // Rounded only now, so that the merge is decided on the exact values.
    for (Obstacle& o : out) {
        o.from = r2(o.from);
        o.to = r2(o.to);
    }
    return out;
}

// From here on only the copy that went through parse is used, not `checked`. The objects are added
// in a fixed order, and the generators and counters run along with it.
json buildScene(const Level& checked, const std::string& file) {
    // The same rules as for a file, whether the level was read or made.
    const Level level = parse(write(checked), file);
    const json& th = theme(level.theme);
    const Path path = sample(level);
    const std::vector<Span> spans = gaps(level);
    // The road's height range, pit floors left out.
    double lo = 0, hi = 0;
    // Until a height has been found, lo and hi are set rather than compared, so the starting 0
    // does not count as a height. They stay 0 if no whole metre lies clear of the gaps.
    bool any = false;
    for (long x = static_cast<long>(level.road.front().x);
         x < static_cast<long>(level.road.back().x); ++x) {
        const double fx = static_cast<double>(x);
        bool inGap = false;
        // Half a metre is added at both ends of a gap, which keeps the pit's sides out of the
        // range as well.
        for (const Span& s : spans) inGap = inGap || (s.a - 0.5 <= fx && fx <= s.b + 0.5);
        if (inGap) continue;
        const double y = roadHeight(path, fx);
        lo = any ? std::min(lo, y) : y;
        hi = any ? std::max(hi, y) : y;
        any = true;
    }
    const double startX = level.startX;
    // A height given by the level is taken as it stands; otherwise the scooter starts kRideHeight
    // over the road at startX.
    const double startY = level.startY ? *level.startY : r3(roadHeight(path, startX) + kRideHeight);

    json objects = json::array();
    objects.push_back({{"prefab", "audioman"}});
    objects.push_back({{"prefab", "saveman"}});
    // The view: centred 0.6 m behind and 0.4 m below the camera object, so the
    // scooter rides clear of the pedals.
    objects.push_back({{"name", "maincamera"},
                       {"position", json::array({startX + 6, startY + 2, -8})},
                       {"components", json::array({{{"type", "Camera2D"},
                                                    {"size", level.view},
                                                    {"offset", point(-0.6, -0.4)},
                                                    {"background", th["sky"]["bottom"]}},
                                                   {{"type", "camera"}, {"player", "scooter"}}})}});
    for (json& o : scenery(th, lo, hi, roadHeight(path, startX))) objects.push_back(std::move(o));

    // Seeded by the number of road samples, so the clouds stay put between builds until the road's
    // sampling changes.
    PyRandom rng(static_cast<std::uint64_t>(path.size()));
    // Spacing and height range used when the theme sets no clouds of its own.
    long every = 26;
    double above0 = 8.5, above1 = 13.5;
    if (th.contains("clouds")) {
        every = th["clouds"]["every"].get<long>();
        above0 = th["clouds"]["above"][0].get<double>();
        above1 = th["clouds"]["above"][1].get<double>();
    }
    int cloud = 0;
    // Starts 10 m before the road. Each cloud then shifts by up to 6 m either way, while its
    // height is measured from the road at the unshifted x.
    for (long x = static_cast<long>(level.road.front().x) - 10;
         x < static_cast<long>(level.road.back().x); x += every) {
        const double fx = static_cast<double>(x);
        const double cx = r2(fx + rng.uniform(-6, 6));
        const double cy = r2(roadHeight(path, fx) + rng.uniform(above0, above1));
        objects.push_back({{"prefab", "cloud"},
                           {"name", "cloud" + std::to_string(++cloud)},
                           {"position", json::array({cx, cy, 5})}});
    }
    // The same samples the heights were read from, pits and end walls included, so objects and
    // collider agree.
    json chain = json::array();
    for (const Pt& p : path) chain.push_back(point(p.x, p.y));
    json terrain = th["terrain"];
    terrain["type"] = "Terrain";
    terrain["order"] = 0;
    // The collider carries both categories, 1 and 64, so a mask with either bit meets the road.
    // The road material's friction is the grip set at the end of this function.
    objects.push_back({{"name", "ground"},
                       {"tag", "ground"},
                       {"components", json::array({{{"type", "ChainCollider"},
                                                    {"points", std::move(chain)},
                                                    {"material", "road"},
                                                    {"category", kWorld | kRoad}},
                                                   terrain})}});
    for (json& o : pitObjects(level)) objects.push_back(std::move(o));
    for (json& o : propObjects(level, path, th, startX)) objects.push_back(std::move(o));
    for (json& o : actorObjects(level, path)) objects.push_back(std::move(o));
    objects.push_back(
        {{"prefab", "finish"},
         {"position", json::array({level.finish, r3(roadHeight(path, level.finish)), 0})}});
    // Counts over all runs, so coin names do not repeat between them.
    int coin = 0;
    for (const CoinRun& c : level.coins) {
        auto put = [&](double x, double y) {
            objects.push_back({{"prefab", "coin"},
                               {"name", "coin" + std::to_string(++coin)},
                               {"position", json::array({r2(x), r2(y), 0})}});
        };
        switch (c.kind) {
            case CoinRun::Kind::Run:
                for (int k = 0; k < c.count; ++k) {
                    const double x = c.x + c.spacing * k;
                    // surface rather than roadHeight, so a run that crosses a gap goes straight
                    // from edge to edge instead of down into the pit.
                    put(x, surface(spans, path, x) + c.above);
                }
                break;
            case CoinRun::Kind::Arc:
                for (int k = 0; k < c.count; ++k) {
                    // Dividing by count + 1 leaves the arc's two ends empty, so even the first
                    // coin is above the base. Three coins with base 1 and peak 3 have t = 0.25,
                    // 0.5 and 0.75, which gives 2.5, 3 and 2.5 m over the road.
                    const double t = static_cast<double>(k + 1) / static_cast<double>(c.count + 1);
                    const double x = c.x + c.spacing * k;
                    put(x, surface(spans, path, x) + c.base + (c.peak - c.base) * 4 * t * (1 - t));
                }
                break;
            case CoinRun::Kind::At:
                // Placed at the height given, with no regard to the road.
                put(c.x, c.y);
                break;
        }
    }
    // The other racers' scooters; those of the third and fourth places are
    // driven by the computer racers while nobody holds the place.
    const std::pair<int, const char*> opponents[] = {{2, "ghost"}, {3, "donutsguy"}, {4, "ai4"}};
    // Place n waits 1.5 m further back for each place after the first: 1.5, 3 and 4.5 m behind the
    // scooter, at its starting height.
    for (auto [n, prefab] : opponents)
        objects.push_back({{"prefab", prefab},
                           {"name", "opponent" + std::to_string(n)},
                           {"position", json::array({startX - 1.5 * (n - 1), startY, 0.5})}});
    objects.push_back({{"prefab", "scooter"}, {"position", json::array({startX, startY, 0})}});
    objects.push_back({{"prefab", "racescreen"}});
    objects.push_back({{"name", "achievements"},
                       {"components", json::array({{{"type", "achievements"},
                                                    {"reference", level.reference}}})}});
    // A theme can make the road more or less slippery; without a grip of its own the friction is
    // 0.9.
    const double grip = th.contains("grip") ? th["grip"].get<double>() : 0.9;
    return {{"format", 1},
            {"gravity", point(0, -9.81)},
            {"materials",
             {{"road", {{"friction", grip}}},
              {"tyre", {{"friction", 0.5}}},
              {"tyrefront", {{"friction", 0.7}}}}},
            {"objects", std::move(objects)}};
}

}  // namespace levels
