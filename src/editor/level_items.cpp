/*
 * Turns a level's data into positions that can be drawn and dragged, and turns edits back into
 * changes of that data. The road is first sampled into a path of pieces and gaps; heights, coin
 * positions and handles are then read from that path, so the path has to be traced again after a
 * change to the road. Items are named by kind and index into the level's own vectors, so an
 * insertion or removal can make an index kept from before name another item. The settings of an
 * item are built afresh for each question about them, and their order alone gives a setting its
 * number. Nothing is kept here between calls: the caller holds the level, the path and the
 * selection.
 */
#include "editor/level_items.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>

namespace editor {

namespace {

using engine::Vec2;
using levels::Piece;

constexpr double kStep = 0.5;      // metres between road samples, as the builder takes them
constexpr double kSteepRun = 3.0;  // a smooth segment narrower than this stays straight (a wall)

// Appends samples of a curve that passes through the control points of p. Each segment gives its
// start and the samples inside it but not its end, so the last control point is never written and
// the caller has to add it. With fewer than two points nothing is appended.
void catmullRom(const std::vector<Vec2>& p, std::vector<Vec2>& out) {
    const std::size_t n = p.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // The spline needs a neighbour on both sides of the segment; at the two ends of the run
        // the end point stands in for the missing one.
        const Vec2 p0 = p[i == 0 ? 0 : i - 1], p1 = p[i], p2 = p[i + 1],
                   p3 = p[std::min(i + 2, n - 1)];
        const bool steep = std::fabs(p2.x - p1.x) < kSteepRun;
        // The count comes from the segment's width in x: 20 m gives 40 samples. A steep segment
        // gives only its start, and the straight line to the next segment's start then forms the
        // wall. The max keeps at least one sample, so no control point before the last is skipped.
        const int count =
            steep ? 1 : std::max(1, static_cast<int>(std::ceil((p2.x - p1.x) / kStep)));
        for (int k = 0; k < count; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(count);
            if (steep) {
                out.push_back({p1.x + (p2.x - p1.x) * t, p1.y + (p2.y - p1.y) * t});
                continue;
            }
            const float t2 = t * t, t3 = t2 * t;
            // The uniform Catmull-Rom polynomial: at t = 0 it gives b exactly, and towards t = 1
            // it runs to c. It is applied to x as well as y, so with unevenly spaced control
            // points the samples are not evenly spaced in x and can even run past a control point.
            auto f = [&](float a, float b, float c, float d) {
                return 0.5f * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                               (-a + 3 * b - 3 * c + d) * t3);
            };
            out.push_back({f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)});
        }
    }
}

// Keeps x increasing, as the road's collider needs.
void increasing(std::vector<Vec2>& piece) {
    std::vector<Vec2> clean;
    clean.reserve(piece.size());
    // Each point is compared with the last one kept, not with its neighbour in the input: x of
    // 5.0, 5.005 and 5.02 keeps 5.0 and 5.02. The first point always stays, so a piece that had
    // points never becomes empty.
    for (const Vec2& v : piece)
        if (clean.empty() || v.x > clean.back().x + 0.01f) clean.push_back(v);
    piece.swap(clean);
}

// Height of one piece at x, linear between the two samples around it. The piece must not be empty
// and must be sorted by x, as increasing() leaves it; outside its ends the end heights hold.
float heightOn(const std::vector<Vec2>& piece, float x) {
    auto it = std::lower_bound(piece.begin(), piece.end(), x,
                               [](const Vec2& v, float xx) { return v.x < xx; });
    if (it == piece.begin()) return piece.front().y;
    if (it == piece.end()) return piece.back().y;
    const Vec2 a = *std::prev(it), b = *it;
    const float t = b.x > a.x ? (x - a.x) / (b.x - a.x) : 0;
    return a.y + (b.y - a.y) * t;
}

}  // namespace

std::string fixed1(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Changes ASCII letters only and leaves other bytes as they are, so UTF-8 text stays valid.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Walks the road's points, where a point's piece kind describes the stretch from it to the next
// point; the last point's kind therefore has no effect. Each branch adds samples up to but not
// including its end point, which the next branch or the final push adds. There is always one more
// piece than there are gaps, and gaps[g] lies between pieces[g] and pieces[g + 1]; heightAt relies
// on that pairing. An empty road gives an empty path.
RoadPath tracePath(const levels::Level& level) {
    RoadPath path;
    const auto& road = level.road;
    if (road.empty()) return path;
    std::vector<Vec2> piece;
    std::size_t i = 0;
    auto at = [&](std::size_t k) {
        return Vec2{static_cast<float>(road[k].x), static_cast<float>(road[k].y)};
    };
    while (i + 1 < road.size()) {
        if (road[i].piece == Piece::Smooth) {
            // Consecutive smooth points are gathered and curved as one run, so the slope carries
            // on through the points inside it. j stops at the first point that is not smooth, or
            // at the last point, and that point closes the curve. Since road[i] is smooth and has
            // a successor, j ends beyond i and the loop moves on.
            std::size_t j = i;
            while (j + 1 < road.size() && road[j].piece == Piece::Smooth) ++j;
            std::vector<Vec2> ctrl;
            for (std::size_t k = i; k <= j; ++k) ctrl.push_back(at(k));
            std::vector<Vec2> curve;
            catmullRom(ctrl, curve);
            // The curve can swing past its last control point in x. Such samples are dropped,
            // because that control point is added next and x would otherwise run backwards.
            for (const Vec2& v : curve)
                if (v.x < ctrl.back().x) piece.push_back(v);
            i = j;
            continue;
        }
        const Vec2 a = at(i), b = at(i + 1);
        if (road[i].piece == Piece::Line) {
            // A straight stretch of 10 m gives 20 samples; one narrower than kSteepRun gives only
            // its start, as in a steep smooth segment.
            const int n = b.x - a.x >= kSteepRun
                              ? std::max(1, static_cast<int>(std::ceil((b.x - a.x) / kStep)))
                              : 1;
            for (int k = 0; k < n; ++k) {
                const float t = static_cast<float>(k) / static_cast<float>(n);
                piece.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            }
        } else {  // a gap ends the piece; the next starts at its far edge
            // The near edge belongs to the piece that ends here. Two gaps in a row still leave a
            // piece of one point between them, so the pairing of gaps and pieces holds. The clear
            // gives the moved-from vector a known empty state before it is filled again.
            piece.push_back(a);
            increasing(piece);
            path.pieces.push_back(std::move(piece));
            piece.clear();
            path.gaps.emplace_back(a.x, b.x);
        }
        ++i;
    }
    piece.push_back(at(road.size() - 1));
    increasing(piece);
    path.pieces.push_back(std::move(piece));
    return path;
}

// Both edges count as road: only an x strictly between them is over the gap.
bool RoadPath::overGap(float x) const {
    return std::any_of(gaps.begin(), gaps.end(),
                       [&](const auto& g) { return x > g.first && x < g.second; });
}

// Gives a height for any x, so things can be placed over gaps and beyond the road's ends too.
// Before the road the first height holds, after it the last, and a path without pieces gives 0.
float RoadPath::heightAt(float x) const {
    if (pieces.empty()) return 0;
    for (std::size_t g = 0; g < gaps.size() && g + 1 < pieces.size(); ++g)
        if (x > gaps[g].first && x < gaps[g].second) {
            // Over a gap the height lies on the straight line between its two edges: for a gap
            // from 10 to 20 with edges at heights 2 and 4, x = 15 gives 3. The strict test above
            // also ensures the divisor is not zero.
            const float ya = pieces[g].back().y, yb = pieces[g + 1].front().y;
            return ya + (yb - ya) * (x - gaps[g].first) / (gaps[g].second - gaps[g].first);
        }
    for (const auto& p : pieces)
        if (!p.empty() && x <= p.back().x) return heightOn(p, x);
    return pieces.back().empty() ? 0 : pieces.back().back().y;
}

// A single coin has its own absolute y; the coins of a run or an arc are set over the path's
// height at their x, so they follow the road when it changes. The count is clamped, so a zero or
// negative one gives no coins.
std::vector<Vec2> coinsOf(const levels::CoinRun& run, const RoadPath& path) {
    std::vector<Vec2> out;
    using K = levels::CoinRun::Kind;
    if (run.kind == K::At) {
        out.push_back({static_cast<float>(run.x), static_cast<float>(run.y)});
        return out;
    }
    const int n = std::clamp(run.count, 0, levels::limits::kMaxCoinsInRun);
    for (int k = 0; k < n; ++k) {
        const float x = static_cast<float>(run.x + run.spacing * k);
        float over = static_cast<float>(run.above);
        if (run.kind == K::Arc) {
            // The arc is a parabola that is 0 at t = 0 and t = 1 and 1 in the middle. Counting
            // from k + 1 over n + 1 puts the coins inside those ends: three coins with base 1 and
            // peak 3 get t = 0.25, 0.5 and 0.75, so heights of 2.5, 3 and 2.5.
            const double t = static_cast<double>(k + 1) / (n + 1);
            over = static_cast<float>(run.base + (run.peak - run.base) * 4 * t * (1 - t));
        }
        out.push_back({x, path.heightAt(x) + over});
    }
    return out;
}

// Gives each thing in the level one handle, ordered from left to right. The refs keep the indices
// of the level's vectors, not positions in this sorted list.
std::vector<Item> itemsOf(const levels::Level& level, const RoadPath& path) {
    std::vector<Item> out;
    using K = ItemRef::Kind;
    const float sx = static_cast<float>(level.startX);
    out.push_back({{K::Start, 0},
                   {sx, level.startY ? static_cast<float>(*level.startY)
                                     : path.heightAt(sx) + static_cast<float>(kRideHeight)}});
    for (std::size_t i = 0; i < level.road.size(); ++i)
        out.push_back({{K::Point, static_cast<int>(i)},
                       {static_cast<float>(level.road[i].x), static_cast<float>(level.road[i].y)}});
    for (std::size_t i = 0; i < level.coins.size(); ++i) {
        const auto coins = coinsOf(level.coins[i], path);
        const float x = static_cast<float>(level.coins[i].x);
        // A run without coins still gets a handle, 1 m over the road, so it can be selected and
        // changed.
        out.push_back({{K::Coins, static_cast<int>(i)},
                       coins.empty() ? Vec2{x, path.heightAt(x) + 1} : coins.front()});
    }
    for (std::size_t i = 0; i < level.actors.size(); ++i) {
        const auto& a = level.actors[i];
        const float x = static_cast<float>(a.x);
        float y = path.heightAt(x);
        if (a.kind == levels::Actor::Kind::Block) y += static_cast<float>(a.above);
        out.push_back({{K::Actor, static_cast<int>(i)}, {x, y}});
    }
    const float fx = static_cast<float>(level.finish);
    out.push_back({{K::Finish, 0}, {fx, path.heightAt(fx)}});
    auto rank = [](K k) {
        switch (k) {
            case K::Start:
                return 0;
            case K::Point:
                return 1;
            case K::Coins:
                return 2;
            case K::Actor:
                return 3;
            case K::Finish:
                return 4;
        }
        return 5;
    };
    // Items at the same x are ordered by kind, and the stable sort keeps those of one kind in the
    // level's order, so the list does not shuffle between calls.
    std::stable_sort(out.begin(), out.end(), [&](const Item& a, const Item& b) {
        if (a.at.x != b.at.x) return a.at.x < b.at.x;
        return rank(a.ref.kind) < rank(b.ref.kind);
    });
    return out;
}

// Moves one item to a world position, as far as its kind allows. The path is the one traced before
// the move, and only the heights of coins and blocks are measured from it. A stale or negative
// index changes nothing, as the cast turns a negative one into a huge number that fails the bounds
// checks.
void moveItem(levels::Level& level, const RoadPath& path, ItemRef item, Vec2 to) {
    using K = ItemRef::Kind;
    const double lim = levels::limits::kMaxCoordinate;
    const double x = std::clamp(static_cast<double>(to.x), -lim, lim);
    const double y = std::clamp(static_cast<double>(to.y), -lim, lim);
    const double ground = path.heightAt(static_cast<float>(x));
    switch (item.kind) {
        case K::Start:
            level.startX = x;
            // Dropping the explicit height puts the start back on the road at its new x: itemsOf
            // then takes the road's height plus kRideHeight.
            level.startY.reset();
            break;
        case K::Finish:
            level.finish = x;
            break;
        case K::Point: {
            auto& road = level.road;
            const auto i = static_cast<std::size_t>(item.index);
            if (i >= road.size()) return;
            // A point cannot pass its neighbours, which keeps the road sorted by x as
            // insertPoint's search needs. When the neighbours are too close to leave any room, x
            // stays and only the height changes.
            double lo = -lim, hi = lim;
            if (i > 0) lo = road[i - 1].x + kMinPointSpacing;
            if (i + 1 < road.size()) hi = road[i + 1].x - kMinPointSpacing;
            road[i].x = lo <= hi ? std::clamp(x, lo, hi) : road[i].x;
            road[i].y = y;
            break;
        }
        case K::Coins: {
            const auto i = static_cast<std::size_t>(item.index);
            if (i >= level.coins.size()) return;
            auto& c = level.coins[i];
            c.x = x;
            if (c.kind == levels::CoinRun::Kind::At)
                c.y = y;
            else if (c.kind == levels::CoinRun::Kind::Run)
                c.above = std::clamp(y - ground, 0.3, 30.0);
            else {
                // Base and peak get the same lift, so the arc keeps its shape: with base 1 and
                // peak 3, a height of 2 over the road gives a lift of 1, so base 2 and peak 4.
                const double lift = std::clamp(y - ground, 0.3, 30.0) - c.base;
                c.base += lift;
                c.peak += lift;
            }
            break;
        }
        case K::Actor: {
            const auto i = static_cast<std::size_t>(item.index);
            if (i >= level.actors.size()) return;
            auto& a = level.actors[i];
            // The shift has to be taken before x is overwritten; a ramp zone's end moves by the
            // same amount, which keeps its length.
            const double dx = x - a.x;
            a.x = x;
            if (a.kind == levels::Actor::Kind::RampZone) a.x1 += dx;
            if (a.kind == levels::Actor::Kind::Block) a.above = std::clamp(y - ground, 0.0, 100.0);
            break;
        }
    }
}

// Returns false when nothing was removed. The start and the finish always stay, and the road keeps
// at least two points, so it still has a stretch between them. Removing a road point lets the
// previous point's piece reach to the next one: taking out the point that begins a gap removes
// that gap.
bool removeItem(levels::Level& level, ItemRef item) {
    using K = ItemRef::Kind;
    const auto i = static_cast<std::size_t>(item.index);
    switch (item.kind) {
        case K::Start:
        case K::Finish:
            return false;
        case K::Point:
            if (level.road.size() <= 2 || i >= level.road.size()) return false;
            level.road.erase(level.road.begin() + item.index);
            return true;
        case K::Coins:
            if (i >= level.coins.size()) return false;
            level.coins.erase(level.coins.begin() + item.index);
            return true;
        case K::Actor:
            if (i >= level.actors.size()) return false;
            level.actors.erase(level.actors.begin() + item.index);
            return true;
    }
    return false;
}

// Puts a point into the road in order of x and returns its index, or -1 with the level unchanged
// when a neighbour is closer than kMinPointSpacing. The road must already be sorted by x. Indices
// of the points after it grow by one.
int insertPoint(levels::Level& level, Vec2 p) {
    auto& road = level.road;
    auto it = std::lower_bound(road.begin(), road.end(), static_cast<double>(p.x),
                               [](const levels::RoadPoint& r, double x) { return r.x < x; });
    if ((it != road.end() && it->x - p.x < kMinPointSpacing) ||
        (it != road.begin() && p.x - std::prev(it)->x < kMinPointSpacing))
        return -1;
    levels::RoadPoint point;
    point.x = p.x;
    point.y = p.y;
    // A point put inside a straight piece keeps both halves straight; inside a
    // gap it ends the gap there (the new point starts smooth road).
    if (it != road.begin() && std::prev(it)->piece == levels::Piece::Line)
        point.piece = levels::Piece::Line;
    // The index is taken before the insertion, which invalidates the iterator.
    const auto at = it - road.begin();
    road.insert(it, point);
    return static_cast<int>(at);
}

std::string kindName(const levels::Level& level, ItemRef item) {
    using K = ItemRef::Kind;
    switch (item.kind) {
        case K::Start:
            return "START";
        case K::Finish:
            return "FINISH";
        case K::Point:
            return "POINT";
        case K::Coins:
            return "COINS";
        case K::Actor: {
            if (static_cast<std::size_t>(item.index) >= level.actors.size()) return "ACTOR";
            return upper(
                std::string(levels::name(level.actors[static_cast<std::size_t>(item.index)].kind)));
        }
    }
    return "";
}

// One line of text for an item. Road points are numbered from 1 here, while the ref counts from 0.
// An index out of range gives just the bare word, so a stale ref can still be shown.
std::string describe(const levels::Level& level, ItemRef item) {
    using K = ItemRef::Kind;
    const auto i = static_cast<std::size_t>(item.index);
    switch (item.kind) {
        case K::Start:
            return "START  X " + fixed1(level.startX);
        case K::Finish:
            return "FINISH  X " + fixed1(level.finish);
        case K::Point: {
            if (i >= level.road.size()) return "POINT";
            const auto& p = level.road[i];
            const char* shape = p.piece == Piece::Gap    ? "GAP"
                                : p.piece == Piece::Line ? "STRAIGHT"
                                                         : "SMOOTH";
            return "POINT " + std::to_string(i + 1) + "  X " + fixed1(p.x) + "  Y " + fixed1(p.y) +
                   "  " + shape + (p.tall ? " TALL" : "");
        }
        case K::Coins: {
            if (i >= level.coins.size()) return "COINS";
            const auto& c = level.coins[i];
            using CK = levels::CoinRun::Kind;
            if (c.kind == CK::At) return "COIN  X " + fixed1(c.x) + "  Y " + fixed1(c.y);
            return std::string(c.kind == CK::Arc ? "COIN ARC " : "COIN RUN ") +
                   std::to_string(c.count) + "  X " + fixed1(c.x);
        }
        case K::Actor: {
            if (i >= level.actors.size()) return "ACTOR";
            const auto& a = level.actors[i];
            std::string line = kindName(level, item) + "  X " + fixed1(a.x);
            if (a.kind == levels::Actor::Kind::Traffic)
                line += "  " + std::to_string(a.count) + (a.count == 1 ? " CAR" : " CARS");
            return line;
        }
    }
    return "";
}

namespace {

// One setting: its name, its value as the status line shows it, and a step up or down.
struct Knob {
    std::string name;
    std::function<std::string(const levels::Level&)> show;
    std::function<void(levels::Level&, int)> step;
};

// A number in metres (or another unit), stepped by `step` and held from lo to hi: a level file
// takes every value the editor can make.
Knob number(std::string name, std::function<double*(levels::Level&)> at, double step, double lo,
            double hi, std::string unit = " M") {
    return {std::move(name),
            [at, unit](const levels::Level& l) {
                // The accessor is shared with the step, which needs a level it can write to; here
                // the value is only read, so the const_cast changes nothing.
                return fixed1(*at(const_cast<levels::Level&>(l))) + unit;
            },
            [at, step, lo, hi](levels::Level& l, int by) {
                double& v = *at(l);
                // On the step's grid, so ten steps up and ten down come back to the same value.
                const double next = std::round((v + by * step) / step) * step;
                v = std::clamp(std::round(next * 1000) / 1000, lo, hi);
            }};
}

// A whole number held from 1 to hi, so stepping down never empties a run; a 0 already in the level
// becomes 1 at the first step either way.
Knob count(std::string name, std::function<int*(levels::Level&)> at, int hi, std::string unit) {
    return {std::move(name),
            [at, unit](const levels::Level& l) {
                return std::to_string(*at(const_cast<levels::Level&>(l))) + unit;
            },
            [at, hi](levels::Level& l, int by) { *at(l) = std::clamp(*at(l) + by, 1, hi); }};
}

// One of a few choices, in turn.
template <class T>
Knob choice(std::string name, std::function<T*(levels::Level&)> at, std::vector<T> choices,
            std::function<std::string(const T&)> words) {
    return {
        std::move(name),
        [at, words](const levels::Level& l) { return words(*at(const_cast<levels::Level&>(l))); },
        [at, choices](levels::Level& l, int by) {
            T& v = *at(l);
            const auto n = static_cast<int>(choices.size());
            auto it = std::find(choices.begin(), choices.end(), v);
            // A value that is not among the choices is entered from the end that fits the
            // direction: up gives the first choice, down the last.
            const int i =
                it == choices.end() ? (by > 0 ? -1 : 0) : static_cast<int>(it - choices.begin());
            // The double modulo wraps negative sums too: with four choices, one down from index 0
            // is -1 and becomes 3. The choices must not be empty, or this would divide by zero.
            v = choices[static_cast<std::size_t>(((i + by) % n + n) % n)];
        }};
}

// Lists the settings that fit the item's kind; a single coin, a road point, the start and the
// finish have none. The order of the pushes is the numbering that callers pass back. The accessors
// hold the item's index rather than a pointer and do not check it, so a knob may be used only on a
// level that still has that item.
std::vector<Knob> knobsOf(const levels::Level& level, ItemRef item) {
    using levels::limits::kMaxLength;
    using K = ItemRef::Kind;
    const auto i = static_cast<std::size_t>(item.index);
    std::vector<Knob> s;
    if (item.kind == K::Coins && i < level.coins.size()) {
        using CK = levels::CoinRun::Kind;
        const auto kind = level.coins[i].kind;
        if (kind == CK::At) return s;
        auto run = [i](levels::Level& l) { return &l.coins[i]; };
        s.push_back(count(
            "COINS", [run](levels::Level& l) { return &run(l)->count; },
            levels::limits::kMaxCoinsInRun, ""));
        s.push_back(number(
            "SPACING", [run](levels::Level& l) { return &run(l)->spacing; }, 0.1, 0.5, 20));
        if (kind == CK::Run) {
            s.push_back(number(
                "HEIGHT OVER THE ROAD", [run](levels::Level& l) { return &run(l)->above; }, 0.1,
                0.3, 30));
        } else {
            s.push_back(number(
                "PEAK", [run](levels::Level& l) { return &run(l)->peak; }, 0.1, 0.3, 30));
            s.push_back(number(
                "ENDS", [run](levels::Level& l) { return &run(l)->base; }, 0.1, 0.3, 30));
        }
    }
    if (item.kind != K::Actor || i >= level.actors.size()) return s;
    auto actor = [i](levels::Level& l) { return &l.actors[i]; };
    using AK = levels::Actor::Kind;
    switch (level.actors[i].kind) {
        case AK::Traffic: {
            s.push_back(count(
                "CARS", [actor](levels::Level& l) { return &actor(l)->count; },
                levels::limits::kMaxCarsInRun, ""));
            s.push_back(number(
                "SPACING", [actor](levels::Level& l) { return &actor(l)->spacing; }, 0.5, 5, 100));
            // The first choice is a mix of three kinds, followed by each kind on its own. Whole
            // lists are compared, order included, so any other mix counts as not among the
            // choices.
            std::vector<std::vector<std::string>> looks = {{"hatchback", "van", "taxi"}};
            for (auto k : levels::kCarKinds) looks.push_back({std::string(k)});
            s.push_back(choice<std::vector<std::string>>(
                "LOOKS", [actor](levels::Level& l) { return &actor(l)->kinds; }, looks,
                [](const std::vector<std::string>& v) {
                    std::string out;
                    for (const auto& k : v) out += (out.empty() ? "" : ", ") + upper(k);
                    return out;
                }));
            break;
        }
        case AK::Kicker:
            s.push_back(number(
                "LENGTH", [actor](levels::Level& l) { return &actor(l)->length; }, 0.5, 1, 40));
            s.push_back(number(
                "RISE", [actor](levels::Level& l) { return &actor(l)->rise; }, 0.1, 0.2, 10));
            break;
        case AK::Overpass:
            s.push_back(number(
                "DECK", [actor](levels::Level& l) { return &actor(l)->deck; }, 1, 1, 200));
            s.push_back(number(
                "HEIGHT", [actor](levels::Level& l) { return &actor(l)->height; }, 0.1, 0.5, 20));
            s.push_back(number(
                "RAMPS", [actor](levels::Level& l) { return &actor(l)->ramp; }, 0.5, 1, 100));
            break;
        case AK::RampZone: {
            // Its length, the zone's end kept past its start.
            s.push_back({"LENGTH",
                         [i](const levels::Level& l) {
                             return fixed1(l.actors[i].x1 - l.actors[i].x) + " M";
                         },
                         [i](levels::Level& l, int by) {
                             auto& a = l.actors[i];
                             // The length is rounded to whole metres before the step: 12.4 goes up
                             // to 13 or down to 11. The start stays where it is and only the end
                             // moves.
                             const double len = std::clamp(std::round(a.x1 - a.x) + by, 1.0,
                                                           std::min(kMaxLength, 1000.0));
                             a.x1 = a.x + len;
                         }});
            std::vector<std::string> slopes(std::begin(levels::kRampKinds),
                                            std::end(levels::kRampKinds));
            s.push_back(choice<std::string>(
                "SLOPE", [actor](levels::Level& l) { return &actor(l)->slope; }, slopes, upper));
            break;
        }
        case AK::Block: {
            s.push_back(number(
                "WIDTH", [actor](levels::Level& l) { return &actor(l)->width; }, 0.5, 0.5, 100));
            s.push_back(number(
                "HEIGHT", [actor](levels::Level& l) { return &actor(l)->height; }, 0.5, 0.5, 100));
            s.push_back(number(
                "HEIGHT OVER THE ROAD", [actor](levels::Level& l) { return &actor(l)->above; }, 0.1,
                0, 50));
            std::vector<std::string> looks(std::begin(levels::kBlockLooks),
                                           std::end(levels::kBlockLooks));
            s.push_back(choice<std::string>(
                "LOOK", [actor](levels::Level& l) { return &actor(l)->look; }, looks, upper));
            break;
        }
        default:
            break;
    }
    return s;
}

}  // namespace

// The names stand in the same order as the indices that settingLine and stepSetting take, as all
// three build the list with knobsOf.
std::vector<std::string> settingsOf(const levels::Level& level, ItemRef item) {
    std::vector<std::string> names;
    for (const auto& s : knobsOf(level, item)) names.push_back(s.name);
    return names;
}

// Gives for example "COINS SPACING: 2.0 M", or an empty string when the item has no setting of
// that number, which can happen after the selection moves to another kind.
std::string settingLine(const levels::Level& level, ItemRef item, std::size_t setting) {
    const auto knobs = knobsOf(level, item);
    if (setting >= knobs.size()) return "";
    return kindName(level, item) + " " + knobs[setting].name + ": " + knobs[setting].show(level);
}

// Changes the level in place. True means that the setting exists, not that its value moved: at a
// limit the clamp may leave it as it was.
bool stepSetting(levels::Level& level, ItemRef item, std::size_t setting, int by) {
    const auto knobs = knobsOf(level, item);
    if (setting >= knobs.size()) return false;
    knobs[setting].step(level, by);
    return true;
}

// A flat road from -20 to 180 with the finish 20 m before its end. The start's height is left
// unset, so it follows the road.
levels::Level newLevel() {
    levels::Level l;
    l.theme = "meadow";
    l.startX = levels::kStartX;
    l.road = {{-20, 0}, {0, 0}, {60, 0}, {120, 0}, {180, 0}};
    l.finish = 160;
    return l;
}

}  // namespace editor
