#include "editor/level_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace editor {

namespace {

using levels::Actor;

std::string metres(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f M", v);
    return buf;
}

// The stretch of road an actor stands on, metres; nullopt for what anything
// may share: a zone (a checkpoint, a traffic ramp zone) or a deck over the
// road (an overpass, whose street below holds its barrier and its queue).
std::optional<std::pair<double, double>> footprint(const Actor& a) {
    constexpr double kCar = 4.4;   // a car's length, metres (the police car's too)
    constexpr double kPost = 0.8;  // a light's or a barrier's post
    switch (a.kind) {
        case Actor::Kind::Police:
            return std::pair{a.x - kCar / 2, a.x + kCar / 2};
        case Actor::Kind::Traffic:
            return std::pair{a.x - kCar / 2, a.x + std::max(0, a.count - 1) * a.spacing + kCar / 2};
        case Actor::Kind::Light:
        case Actor::Kind::Barrier:
            return std::pair{a.x - kPost / 2, a.x + kPost / 2};
        case Actor::Kind::Block:
            return std::pair{a.x, a.x + a.width};
        case Actor::Kind::Checkpoint:
        case Actor::Kind::RampZone:
        case Actor::Kind::Overpass:
        case Actor::Kind::Kicker:  // in the near lane: the street's cars and lights pass beside it
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

double JumpReach::across(double drop) const {
    if (gravity <= 0 || speedX <= 0) return 0;
    // Where the flight from the lip comes down to `drop` below it: the
    // measured flight to the lip's height, and the rest of a fall from there
    // at the speed it came down with (level flight lands as fast as it left).
    const double vy = speedY;
    const double disc = vy * vy + 2 * gravity * drop;
    if (disc < 0) return 0;
    const double t = (vy + std::sqrt(disc)) / gravity;
    const double ballistic = speedX * t;
    const double ballisticLevel = speedX * 2 * std::max(0.0, vy) / gravity;
    // What the scooter really flew beyond the pure ballistic arc (its shape and
    // the spin off the lip) carries over to any drop.
    return std::max(0.0, ballistic + (level - ballisticLevel));
}

std::vector<Problem> rideProblems(const levels::Level& level, const RoadPath& path,
                                  const JumpReach& reach) {
    std::vector<Problem> out;
    using K = ItemRef::Kind;
    const auto& road = level.road;
    if (road.size() < 2) {
        out.push_back({"THE ROAD NEEDS AT LEAST TWO POINTS", std::nullopt});
        return out;
    }
    const double first = road.front().x, last = road.back().x;
    if (level.finish <= level.startX)
        out.push_back({"THE FINISH (X " + metres(level.finish) + ") LIES BEFORE THE START (X " +
                           metres(level.startX) + ")",
                       ItemRef{K::Finish, 0}});
    if (level.startX <= first || level.startX >= last)
        out.push_back({"THE START LIES OFF THE ROAD", ItemRef{K::Start, 0}});
    else if (path.overGap(static_cast<float>(level.startX)))
        out.push_back({"THE START LIES OVER A GAP", ItemRef{K::Start, 0}});
    if (level.finish <= first || level.finish >= last)
        out.push_back({"THE FINISH LIES OFF THE ROAD", ItemRef{K::Finish, 0}});
    else if (path.overGap(static_cast<float>(level.finish)))
        out.push_back({"THE FINISH LIES OVER A GAP", ItemRef{K::Finish, 0}});

    for (std::size_t i = 0; i + 1 < road.size(); ++i) {
        if (road[i].piece != levels::Piece::Gap) continue;
        const double width = road[i + 1].x - road[i].x;
        const double most = reach.across(road[i].y - road[i + 1].y);
        if (width > most)
            out.push_back({"THE GAP AT X " + metres(road[i].x) + " IS " + metres(width) +
                               " WIDE: THE STOCK SCOOTER AT TOP SPEED CLEARS " + metres(most),
                           ItemRef{K::Point, static_cast<int>(i)}});
    }

    // Actors on the same stretch of road would be built into each other.
    struct Span {
        double from, to;
        int index;
    };
    std::vector<Span> spans;
    for (std::size_t i = 0; i < level.actors.size(); ++i)
        if (auto f = footprint(level.actors[i]))
            spans.push_back({f->first, f->second, static_cast<int>(i)});
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.from < b.from; });
    for (std::size_t i = 1; i < spans.size(); ++i) {
        // Against the span reaching farthest so far: a long overpass covers all under it.
        const auto widest =
            std::max_element(spans.begin(), spans.begin() + static_cast<long>(i),
                             [](const Span& a, const Span& b) { return a.to < b.to; });
        if (spans[i].from < widest->to) {
            const ItemRef a{K::Actor, widest->index}, b{K::Actor, spans[i].index};
            out.push_back({kindName(level, b) + " AT X " + metres(level.actors[b.index].x) +
                               " OVERLAPS " + kindName(level, a) + " AT X " +
                               metres(level.actors[a.index].x),
                           b});
        }
    }
    for (const Actor& a : level.actors)
        if (a.kind == Actor::Kind::Traffic && a.count > 1 && a.spacing < 4.6) {
            const int i = static_cast<int>(&a - level.actors.data());
            out.push_back({"THE CARS OF THE TRAFFIC AT X " + metres(a.x) + " OVERLAP (" +
                               metres(a.spacing) + " APART, A CAR IS 4.4 M LONG)",
                           ItemRef{K::Actor, i}});
        }

    long coins = 0, actors = 0;
    for (const auto& c : level.coins)
        coins += c.kind == levels::CoinRun::Kind::At ? 1 : std::max(0, c.count);
    for (const Actor& a : level.actors)
        actors += a.kind == Actor::Kind::Traffic ? std::max(0, a.count) : 1;
    if (road.size() > kMaxEditorPoints)
        out.push_back({"TOO MANY ROAD POINTS: " + std::to_string(road.size()) + " OF AT MOST " +
                           std::to_string(kMaxEditorPoints),
                       std::nullopt});
    if (coins > kMaxEditorCoins)
        out.push_back({"TOO MANY COINS: " + std::to_string(coins) + " OF AT MOST " +
                           std::to_string(kMaxEditorCoins),
                       std::nullopt});
    if (actors > kMaxEditorActors)
        out.push_back({"TOO MANY ACTORS: " + std::to_string(actors) + " OF AT MOST " +
                           std::to_string(kMaxEditorActors),
                       std::nullopt});
    return out;
}

}  // namespace editor
