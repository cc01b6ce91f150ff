#pragma once
// A level as its author writes it: a theme, the road's control points and the
// shape of the road from each to the next, coin runs, the actors by the road,
// the finish. The game builds the level's scene from this (levels/builder.h);
// the editor changes it and writes it back.
//
// A level file (data/levels/levelN.json, or one the player made):
//   {"format": 1, "title": "", "theme": "meadow", "view": 6, "walls": true, "roofs": false,
//    "start": 2 | [2, 0.32], "finish": 520, "reference": 41.28,
//    "road": [[0, 0], [40, 0, "line"], [52, 3.2, "gap"], [56, 3.4, "gap", "tall"], ...],
//    "coins": [{"run": 14, "count": 4}, {"arc": 56, "count": 3, "peak": 2.2}, {"at": [80, 1.5]}],
//    "actors": [{"police": -12}, {"checkpoint": 300}, {"traffic": 30, "count": 2, ...}, ...],
//    "obstacles": [[310, 370, "brake drop"]]}
// Metres throughout, x growing towards the finish, y up; every field but the
// theme, the road and the finish may be left out for its default. A jump, a
// pontoon, a row of humps or a brake drop is a run of road points with the
// right shapes. An actor's fields are those of its kind; the others keep
// their defaults.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace levels {

// A level file at fault: the message names the file, the piece ("road[4]",
// "actors[2].count") and the reason.
class LevelError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The shape of the road from a control point to the next.
enum class Piece {
    Smooth,  // a Catmull-Rom curve through the run of smooth points
    Line,    // a straight ramp or wall
    Gap,     // no road: a pit whose floor makes the rider fall
};

struct RoadPoint {
    double x = 0, y = 0;  // metres
    Piece piece = Piece::Smooth;
    // On a gap: its landing gets a brake drop's roof, one that reaches up out of sight.
    bool tall = false;
    bool operator==(const RoadPoint&) const = default;
};

// Coins: a run along the road, a jump's arc over it, or one at a world point.
struct CoinRun {
    enum class Kind { Run, Arc, At };
    Kind kind = Kind::Run;
    double x = 0;          // the first coin's x (the coin's x for At)
    double y = 0;          // At: the coin's height
    int count = 1;         // Run, Arc
    double spacing = 2.2;  // metres between coins (Run 2.2, Arc 2.5 by default)
    double above = 0.85;   // Run: metres over the road
    double peak = 1.8;     // Arc: metres over the road at its middle
    double base = 0.85;    // Arc: metres over the road at its ends
    bool operator==(const CoinRun&) const = default;
};

// The traffic cars' looks.
inline constexpr std::string_view kCarKinds[] = {"hatchback", "van", "taxi"};
// The looks of a block.
inline constexpr std::string_view kBlockLooks[] = {"girder", "container", "rock"};
// The slopes a ramp zone lifts traffic cars on.
inline constexpr std::string_view kRampKinds[] = {"long", "short", "curve"};

struct Actor {
    enum class Kind {
        Police,      // x: where the police car waits
        Checkpoint,  // x: a zone that slows the police and ends its chase
        Traffic,     // count cars from x, spacing apart, looks taken in turn from kinds
        Light,       // a traffic light at x
        Barrier,     // the street closed to traffic at x: cars queue behind it
        Kicker,      // a wooden jump ramp in the near lane: its foot at x, length, rise
        Overpass,    // a deck `deck` long, `height` over the road, reached by ramps `ramp` long
        RampZone,  // a zone from x to x1 that lifts traffic cars: ramp is "long", "short", "curve"
        Block,     // a solid block: left edge at x, width by height, its bottom `above` the road
    };
    Kind kind = Kind::Police;
    double x = 0;
    // Traffic
    int count = 1;
    double spacing = 9.0;
    std::vector<std::string> kinds{"hatchback", "van", "taxi"};
    // Kicker: length 6.5, rise 1.6. Block: width, height.
    double length = 6.5, rise = 1.6;
    // Overpass: deck, height 2.6, ramp 13.
    double deck = 0, height = 2.6, ramp = 13.0;
    // RampZone
    std::string slope = "long";
    double x1 = 0;
    // Block
    double width = 0, above = 0;
    std::string look = "girder";
    bool operator==(const Actor&) const = default;
};

// A stretch of road that asks for a skill beyond its gaps (the riding bots time it).
struct Obstacle {
    double from = 0, to = 0;  // metres
    std::string what = "obstacle";
    bool operator==(const Obstacle&) const = default;
};

// The themes a level may name (their looks are the builder's).
inline constexpr std::string_view kThemes[] = {
    "meadow",     "harbour", "forest",   "desert", "canyon", "nightcity", "snow",
    "industrial", "cliffs",  "rain",     "autumn", "sunset", "volcano",   "jungle",
    "ice",        "storm",   "midnight", "town",   "suburb", "dusk",
};

// Where the scooter waits for GO when the level does not say.
inline constexpr double kStartX = 2.0;

struct Level {
    int format = 1;
    std::string title;
    std::string theme = "meadow";
    double view = 6.0;  // half the view's height, metres (the camera's size)
    bool walls = true;  // walls at both ends of the road (false: its own points end it)
    // A roof over the start of every landing but a pontoon's island: a rider who
    // comes in low passes under it, a long flight ends against it.
    bool roofs = false;
    double startX = kStartX;
    std::optional<double> startY;  // the scooter's origin; unset: standing on the road at startX
    double finish = 0;             // x of the finish gate
    // The level's reference ride time, seconds (0: none): the time to beat for
    // the achievement, and the author's time of a custom level.
    double reference = 0;
    std::vector<RoadPoint> road;
    std::vector<CoinRun> coins;
    std::vector<Actor> actors;
    std::vector<Obstacle> obstacles;
    bool operator==(const Level&) const = default;
};

// What a level file may hold: enough for any level a person draws, and few
// enough that a hostile file cannot make the builder run long or grow large.
namespace limits {
inline constexpr double kMaxCoordinate = 1e5;  // metres, any x or y
inline constexpr double kMaxLength = 1e3;      // metres: a size, spacing or height
inline constexpr std::size_t kMaxRoadPoints = 20000;
inline constexpr std::size_t kMaxCoinRuns = 5000;
inline constexpr int kMaxCoinsInRun = 500;
inline constexpr int kMaxCoins = 5000;  // in all the runs
inline constexpr int kMaxCars = 500;    // in all the traffic
inline constexpr std::size_t kMaxActors = 2000;
inline constexpr int kMaxCarsInRun = 100;
inline constexpr std::size_t kMaxObstacles = 2000;
inline constexpr std::size_t kMaxText = 200;  // characters of a title or an obstacle's name
// A road longer than this (first to last point) is refused: the builder's work grows with it.
inline constexpr double kMaxRoadLength = 20000;
// Wider than this a gap is no jump any scooter makes, and its pit's teeth cost the builder.
inline constexpr double kMaxGap = 250;
}  // namespace limits

// Reads a level file's text; throws LevelError naming `file`, the piece and
// the reason. Unknown fields are refused, so a misspelt one is not lost.
Level parse(std::string_view text, const std::string& file);
// Reads a level file from disk (the same errors; one that cannot be read says so).
Level load(const std::string& path);

// The level's file text: stable field order, one road point, coin run, actor
// or obstacle a line, defaults left out, numbers written to round-trip exactly
// (parse(write(l)) == l, and write(parse(write(l))) == write(l)).
std::string write(const Level& level);

// The name of a piece, actor kind or coin kind in the file ("smooth", "police", "arc").
std::string_view name(Piece p);
std::string_view name(Actor::Kind k);
std::string_view name(CoinRun::Kind k);

}  // namespace levels
