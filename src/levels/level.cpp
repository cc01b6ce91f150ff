/*
 * Turns the JSON text of a level into a checked Level and a Level back into JSON text. load reads
 * the bytes and hands them to parse, which lets the JSON library build a tree and then has a
 * Reader walk it, field by field, into the Level; a fault found on the way is thrown as a
 * LevelError that names the file and the spot. Fields left out keep the values Level and its parts
 * start with, and write leaves out fields that equal those defaults, so the two directions have to
 * agree on them. Nothing is kept between calls.
 */
#include "levels/level.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

namespace levels {

using nlohmann::json;

namespace {

// Ties an actor kind to the JSON key that announces it. The views point at string literals, so a
// name handed out from the table stays valid for the whole run.
struct KindName {
    Actor::Kind kind;
    std::string_view name;
};
// Searched in both directions: actors() looks for a key to learn the kind, name() looks for a kind
// to get the key. A kind added to the enum needs a row here, or it can't be read and name()
// answers "police" for it. The table's order also decides which name comes first in the "both a
// ... and a ..." complaint.
constexpr KindName kActorNames[] = {
    {Actor::Kind::Police, "police"},     {Actor::Kind::Checkpoint, "checkpoint"},
    {Actor::Kind::Traffic, "traffic"},   {Actor::Kind::Light, "light"},
    {Actor::Kind::Barrier, "barrier"},   {Actor::Kind::Kicker, "kicker"},
    {Actor::Kind::Overpass, "overpass"}, {Actor::Kind::RampZone, "rampzone"},
    {Actor::Kind::Block, "block"},
};

// N is deduced from the array, so a name list can grow without a change here. The match is exact,
// upper and lower case included.
template <std::size_t N>
bool oneOf(const std::string& s, const std::string_view (&names)[N]) {
    return std::find(std::begin(names), std::end(names), s) != std::end(names);
}

template <std::size_t N>
std::string list(const std::string_view (&names)[N]) {
    std::string out;
    // The separator goes in front of each name but the first, while out is still empty: two names
    // a and b give "a, b". The view is made a std::string because a char pointer and a string_view
    // can't be added.
    for (auto n : names) out += (out.empty() ? "" : ", ") + std::string(n);
    return out;
}

// Reads one level file, naming the file and the piece in every complaint.
class Reader {
  public:
    // The name is kept for the messages alone; the Reader opens nothing and works on a tree that
    // is already parsed.
    explicit Reader(std::string file) : file_(std::move(file)) {}

    // An empty `where` drops the middle part, for faults of the document as a whole. Since it
    // never returns, callers go on after a check as if it had passed, as actors() does when it
    // dereferences `kind`.
    [[noreturn]] void fail(const std::string& where, const std::string& why) const {
        throw LevelError(file_ + ": " + (where.empty() ? "" : where + ": ") + why);
    }

    // The keys an object may have; any other is refused.
    void only(const json& j, const std::string& where, std::initializer_list<const char*> keys) {
        // Expects an object, which callers have made sure of before. A misspelt optional key such
        // as "spacng" is thus an error, not a default used in silence.
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (const char* k : keys) known = known || it.key() == k;
            if (!known) fail(where, "unknown field \"" + it.key() + "\"");
        }
    }

    // Both ends of the range are allowed, and a whole number in the JSON counts as a number too.
    double number(const json& j, const std::string& where, double lo, double hi) const {
        if (!j.is_number()) fail(where, "expected a number");
        double v = j.get<double>();
        // A NaN compares false with both bounds and would slip through the range test, hence the
        // isfinite.
        if (!std::isfinite(v) || v < lo || v > hi) {
            std::ostringstream s;
            s << "expected a number from " << lo << " to " << hi;
            fail(where, s.str());
        }
        return v;
    }
    // Positions may be negative, and the limit is the same on both sides of zero.
    double coordinate(const json& j, const std::string& where) const {
        return number(j, where, -limits::kMaxCoordinate, limits::kMaxCoordinate);
    }
    double length(const json& j, const std::string& where, double lo = 0) const {
        return number(j, where, lo, limits::kMaxLength);
    }
    // A length that must be more than zero.
    double size(const json& j, const std::string& where) const {
        // A negative value already fails inside length() with the range message; what is left to
        // refuse here is exactly 0, which length() lets through.
        double v = length(j, where);
        if (v <= 0) fail(where, "expected a number above 0");
        return v;
    }
    int integer(const json& j, const std::string& where, int lo, int hi) const {
        // A number written with a fraction is refused even when whole: 3 passes, 3.0 does not. The
        // bounds are compared as long long, before the narrowing to int, since 4294967297 cut down
        // to 32 bits would pass for 1.
        if (!j.is_number_integer() || j.get<long long>() < lo || j.get<long long>() > hi)
            fail(where, "expected a whole number from " + std::to_string(lo) + " to " +
                            std::to_string(hi));
        return static_cast<int>(j.get<long long>());
    }
    bool boolean(const json& j, const std::string& where) const {
        if (!j.is_boolean()) fail(where, "expected true or false");
        return j.get<bool>();
    }
    std::string text(const json& j, const std::string& where) const {
        if (!j.is_string()) fail(where, "expected a text");
        auto s = j.get<std::string>();
        if (s.size() > limits::kMaxText)
            fail(where, "longer than " + std::to_string(limits::kMaxText) + " characters");
        return s;
    }

    // The tree is const, and operator[] on a const object must not be asked for a key that isn't
    // there, so each lookup comes after a contains(). The order matters as well: road() needs
    // `walls`, and the checks of start and finish need the road.
    Level level(const json& j) {
        if (!j.is_object())
            fail("", "not a level (a JSON object with a theme, a road and a finish)");
        only(j, "",
             {"format", "title", "theme", "view", "walls", "roofs", "start", "finish", "reference",
              "road", "coins", "actors", "obstacles"});
        Level l;
        // The three tests run left to right, each relying on the one before. Nothing is stored:
        // l.format keeps the value Level starts with, and write puts that one out.
        if (!j.contains("format") || !j["format"].is_number_integer() || j["format"] != 1)
            fail("format", "unsupported format (expected \"format\": 1)");
        if (j.contains("title")) l.title = text(j["title"], "title");
        if (!j.contains("theme")) fail("theme", "missing");
        l.theme = text(j["theme"], "theme");
        if (!oneOf(l.theme, kThemes))
            fail("theme", "unknown theme \"" + l.theme + "\" (one of " + list(kThemes) + ")");
        if (j.contains("view")) l.view = number(j["view"], "view", 1, 100);
        if (j.contains("walls")) l.walls = boolean(j["walls"], "walls");
        if (j.contains("roofs")) l.roofs = boolean(j["roofs"], "roofs");
        if (j.contains("reference")) l.reference = number(j["reference"], "reference", 0, 1e6);
        road(j, l);
        // front() and back() are valid because road() refuses fewer than two points, and they are
        // the lowest and highest x because it refuses an x that goes back.
        const double first = l.road.front().x, last = l.road.back().x;
        if (!j.contains("finish")) fail("finish", "missing");
        l.finish = coordinate(j["finish"], "finish");
        if (j.contains("start")) {
            const json& s = j["start"];
            // The pair also sets startY, the single number leaves it unset. write picks the form
            // by that same difference.
            if (s.is_array()) {
                if (s.size() != 2) fail("start", "expected an x or an [x, y] point");
                l.startX = coordinate(s[0], "start[0]");
                l.startY = coordinate(s[1], "start[1]");
            } else {
                l.startX = coordinate(s, "start");
            }
        }
        // Also run when "start" is left out, so a road that doesn't reach Level's own startX has
        // to name a start.
        if (l.startX < first || l.startX > last) fail("start", "not over the road");
        if (l.finish < first || l.finish > last) fail("finish", "not over the road");
        // Together with the two checks above, this refuses a road whose points all share one x:
        // start and finish would both have to be that x, and then the finish isn't past the start.
        if (l.finish <= l.startX) fail("finish", "not past the start");
        if (j.contains("coins")) coins(j["coins"], l);
        if (j.contains("actors")) actors(j["actors"], l);
        if (j.contains("obstacles")) obstacles(j["obstacles"], l);
        return l;
    }

  private:
    // A shape belongs to the stretch from its point to the next one. With [10, 0, "gap"] followed
    // by [14, 0] the gap runs from x 10 to x 14 and is 4 m wide.
    void road(const json& j, Level& l) {
        if (!j.contains("road")) fail("road", "missing");
        const json& r = j["road"];
        if (!r.is_array() || r.size() < 2) fail("road", "expected a list of at least 2 points");
        if (r.size() > limits::kMaxRoadPoints)
            fail("road", "more than " + std::to_string(limits::kMaxRoadPoints) + " points");
        for (std::size_t i = 0; i < r.size(); ++i) {
            const std::string at = "road[" + std::to_string(i) + "]";
            const json& p = r[i];
            if (!p.is_array() || p.size() < 2 || p.size() > 4)
                fail(at, "expected [x, y], [x, y, shape] or [x, y, \"gap\", \"tall\"]");
            RoadPoint pt;
            pt.x = coordinate(p[0], at + "[0]");
            pt.y = coordinate(p[1], at + "[1]");
            // Without a third element the piece stays as RoadPoint sets it. write leaves the word
            // out for a smooth point, so that default has to be Smooth for a road to come back the
            // same.
            if (p.size() > 2) {
                const std::string shape = text(p[2], at + "[2]");
                if (shape == "smooth")
                    pt.piece = Piece::Smooth;
                else if (shape == "line")
                    pt.piece = Piece::Line;
                else if (shape == "gap")
                    pt.piece = Piece::Gap;
                else
                    fail(at + "[2]", "unknown shape \"" + shape + "\" (smooth, line or gap)");
            }
            // The fourth element can't exist without the third, so pt.piece is already read from
            // the file when the gap test looks at it.
            if (p.size() > 3) {
                if (text(p[3], at + "[3]") != "tall") fail(at + "[3]", "expected \"tall\"");
                if (pt.piece != Piece::Gap) fail(at + "[3]", "only a gap has a tall roof");
                pt.tall = true;
            }
            if (!l.road.empty()) {
                const RoadPoint& prev = l.road.back();
                // The road is a height over x: it never turns back (a point repeated
                // bends the curve through it more tightly), and a gap needs room for its pit.
                if (pt.x < prev.x) fail(at, "x goes back past the point before");
                // A gap's width is known once the next point is read, so the complaint names the
                // point before, where the gap begins: [10, 0, "gap"] and then [10.3, 0] is 0.3 m
                // wide and is reported at the first of the two.
                if (prev.piece == Piece::Gap && pt.x - prev.x < 0.5)
                    fail("road[" + std::to_string(i - 1) + "]", "a gap narrower than 0.5 m");
                if (prev.piece == Piece::Gap && pt.x - prev.x > limits::kMaxGap)
                    fail("road[" + std::to_string(i - 1) + "]",
                         "a gap wider than " + std::to_string(int(limits::kMaxGap)) + " m");
            }
            l.road.push_back(pt);
        }
        // As x never goes back, the distance from first to last point is the whole extent of the
        // road.
        if (l.road.back().x - l.road.front().x > limits::kMaxRoadLength)
            fail("road", "longer than " + std::to_string(int(limits::kMaxRoadLength)) + " m");
        // The loop measures a gap when it meets the following point, so a gap on the last point is
        // never measured there. With walls it is refused here; without walls it is accepted.
        if (l.walls && l.road.back().piece == Piece::Gap)
            fail("road[" + std::to_string(r.size() - 1) + "]", "a gap into the end wall");
    }

    // Each entry gets its kind from the key it holds, looked for in the order run, arc, at. An
    // entry with two of them is caught by only(): {"run": 5, "at": [1, 2]} fails with unknown
    // field "at".
    void coins(const json& c, Level& l) {
        if (!c.is_array()) fail("coins", "expected a list");
        int total = 0;
        if (c.size() > limits::kMaxCoinRuns)
            fail("coins", "more than " + std::to_string(limits::kMaxCoinRuns) + " entries");
        for (std::size_t i = 0; i < c.size(); ++i) {
            const std::string at = "coins[" + std::to_string(i) + "]";
            const json& e = c[i];
            if (!e.is_object())
                fail(at, "expected {\"run\": x, ...}, {\"arc\": x, ...} or {\"at\": [x, y]}");
            CoinRun run;
            auto field = [&](const char* k) { return at + "." + k; };
            // Shared by runs and arcs, where the count is required; a single coin placed with "at"
            // has none.
            auto count = [&] {
                if (!e.contains("count")) fail(field("count"), "missing");
                run.count = integer(e["count"], field("count"), 1, limits::kMaxCoinsInRun);
            };
            if (e.contains("run")) {
                only(e, at, {"run", "count", "spacing", "above"});
                run.kind = CoinRun::Kind::Run;
                run.x = coordinate(e["run"], field("run"));
                count();
                if (e.contains("spacing")) run.spacing = size(e["spacing"], field("spacing"));
                if (e.contains("above")) run.above = coordinate(e["above"], field("above"));
            } else if (e.contains("arc")) {
                only(e, at, {"arc", "count", "spacing", "peak", "base"});
                run.kind = CoinRun::Kind::Arc;
                // An arc's default spacing differs from the one CoinRun starts with, so it is set
                // before the file's own value may replace it. write compares with the same 2.5 to
                // decide whether to leave the field out; change both together.
                run.spacing = 2.5;
                run.x = coordinate(e["arc"], field("arc"));
                count();
                if (e.contains("spacing")) run.spacing = size(e["spacing"], field("spacing"));
                if (e.contains("peak")) run.peak = coordinate(e["peak"], field("peak"));
                if (e.contains("base")) run.base = coordinate(e["base"], field("base"));
            } else if (e.contains("at")) {
                only(e, at, {"at"});
                run.kind = CoinRun::Kind::At;
                const json& p = e["at"];
                if (!p.is_array() || p.size() != 2) fail(field("at"), "expected [x, y]");
                run.x = coordinate(p[0], field("at") + "[0]");
                run.y = coordinate(p[1], field("at") + "[1]");
            } else {
                fail(at, "expected a \"run\", an \"arc\" or an \"at\"");
            }
            l.coins.push_back(run);
            // A coin placed by "at" counts as one whatever run.count holds. Checking after each
            // entry stops the sum as soon as it passes the limit.
            total += run.kind == CoinRun::Kind::At ? 1 : run.count;
            if (total > limits::kMaxCoins)
                fail("coins", "more than " + std::to_string(limits::kMaxCoins) + " coins in all");
        }
    }

    // Each actor is an object whose kind is itself a key, with the x as its value: {"kicker": 40,
    // "rise": 1} is a kicker at x 40. The other keys allowed depend on the kind.
    void actors(const json& a, Level& l) {
        if (!a.is_array()) fail("actors", "expected a list");
        int cars = 0;
        if (a.size() > limits::kMaxActors)
            fail("actors", "more than " + std::to_string(limits::kMaxActors) + " entries");
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::string at = "actors[" + std::to_string(i) + "]";
            const json& e = a[i];
            if (!e.is_object()) fail(at, "expected an object such as {\"police\": x}");
            const KindName* kind = nullptr;
            // Goes through the whole table without stopping at the first match, so that {"police":
            // 10, "light": 20} is refused and not read as one of the two. An option field must
            // therefore never share its name with a kind.
            for (auto& k : kActorNames)
                if (e.contains(std::string(k.name))) {
                    if (kind)
                        fail(at,
                             "both a " + std::string(kind->name) + " and a " + std::string(k.name));
                    kind = &k;
                }
            if (!kind)
                fail(at,
                     "no actor kind (one of police, checkpoint, traffic, light, barrier, "
                     "kicker, overpass, rampzone, block)");
            Actor act;
            act.kind = kind->kind;
            const std::string key(kind->name);
            auto field = [&](const char* k) { return at + "." + k; };
            act.x = coordinate(e[key], field(key.c_str()));
            switch (act.kind) {
                case Actor::Kind::Police:
                case Actor::Kind::Checkpoint:
                case Actor::Kind::Light:
                case Actor::Kind::Barrier:
                    // These kinds have a position and no options, so their own key is the single
                    // one allowed.
                    only(e, at, {key.c_str()});
                    break;
                case Actor::Kind::Traffic:
                    only(e, at, {"traffic", "count", "spacing", "kinds"});
                    if (e.contains("count"))
                        act.count = integer(e["count"], field("count"), 1, limits::kMaxCarsInRun);
                    if (e.contains("spacing")) act.spacing = size(e["spacing"], field("spacing"));
                    if (e.contains("kinds")) {
                        const json& k = e["kinds"];
                        if (!k.is_array() || k.empty() || k.size() > 16)
                            fail(field("kinds"), "expected a list of 1 to 16 car looks");
                        // Drops the list Actor starts with, so the looks in the file replace it
                        // and aren't added to it. The list can't end up empty, as an empty one was
                        // refused just above, and a look may be repeated.
                        act.kinds.clear();
                        for (std::size_t n = 0; n < k.size(); ++n) {
                            const std::string where =
                                field("kinds") + "[" + std::to_string(n) + "]";
                            std::string s = text(k[n], where);
                            if (!oneOf(s, kCarKinds))
                                fail(where,
                                     "unknown car \"" + s + "\" (one of " + list(kCarKinds) + ")");
                            act.kinds.push_back(std::move(s));
                        }
                    }
                    break;
                case Actor::Kind::Kicker:
                    only(e, at, {"kicker", "length", "rise"});
                    if (e.contains("length")) act.length = size(e["length"], field("length"));
                    if (e.contains("rise")) act.rise = size(e["rise"], field("rise"));
                    break;
                case Actor::Kind::Overpass:
                    only(e, at, {"overpass", "deck", "height", "ramp"});
                    // The deck is required, while height and ramp fall back on Actor's values;
                    // write accordingly puts the deck out each time.
                    if (!e.contains("deck")) fail(field("deck"), "missing");
                    act.deck = size(e["deck"], field("deck"));
                    if (e.contains("height")) act.height = size(e["height"], field("height"));
                    if (e.contains("ramp")) act.ramp = size(e["ramp"], field("ramp"));
                    break;
                case Actor::Kind::RampZone:
                    only(e, at, {"rampzone", "to", "slope"});
                    if (!e.contains("to")) fail(field("to"), "missing");
                    // The zone's end is a position, not a length: {"rampzone": 20, "to": 50}
                    // covers 30 m. That is why the length limit is checked on the difference.
                    act.x1 = coordinate(e["to"], field("to"));
                    if (act.x1 <= act.x) fail(field("to"), "not past the zone's start");
                    if (act.x1 - act.x > limits::kMaxLength)
                        fail(field("to"), "a zone longer than " +
                                              std::to_string(int(limits::kMaxLength)) + " m");
                    if (e.contains("slope")) {
                        act.slope = text(e["slope"], field("slope"));
                        if (!oneOf(act.slope, kRampKinds))
                            fail(field("slope"), "unknown slope \"" + act.slope + "\" (one of " +
                                                     list(kRampKinds) + ")");
                    }
                    break;
                case Actor::Kind::Block:
                    only(e, at, {"block", "width", "height", "above", "look"});
                    if (!e.contains("width")) fail(field("width"), "missing");
                    if (!e.contains("height")) fail(field("height"), "missing");
                    act.width = size(e["width"], field("width"));
                    act.height = size(e["height"], field("height"));
                    if (e.contains("above")) act.above = coordinate(e["above"], field("above"));
                    if (e.contains("look")) {
                        act.look = text(e["look"], field("look"));
                        if (!oneOf(act.look, kBlockLooks))
                            fail(field("look"), "unknown look \"" + act.look + "\" (one of " +
                                                    list(kBlockLooks) + ")");
                    }
                    break;
            }
            // The sum grows inside the condition, and && keeps it from being touched for other
            // kinds. Traffic without a "count" adds the default count of Actor, so it uses up the
            // limit too.
            if (act.kind == Actor::Kind::Traffic && (cars += act.count) > limits::kMaxCars)
                fail(at, "more than " + std::to_string(limits::kMaxCars) + " traffic cars in all");
            l.actors.push_back(std::move(act));
        }
    }

    // Stretches are taken as they stand: they may overlap, come in any order, have zero length or
    // lie off the road.
    void obstacles(const json& o, Level& l) {
        if (!o.is_array()) fail("obstacles", "expected a list");
        if (o.size() > limits::kMaxObstacles)
            fail("obstacles", "more than " + std::to_string(limits::kMaxObstacles) + " entries");
        for (std::size_t i = 0; i < o.size(); ++i) {
            const std::string at = "obstacles[" + std::to_string(i) + "]";
            const json& e = o[i];
            if (!e.is_array() || e.size() < 2 || e.size() > 3)
                fail(at, "expected [from, to] or [from, to, what]");
            Obstacle ob;
            ob.from = coordinate(e[0], at + "[0]");
            ob.to = coordinate(e[1], at + "[1]");
            if (ob.to < ob.from) fail(at, "ends before it starts");
            // Without a third element the name stays as Obstacle sets it; write drops the word
            // "obstacle" on the strength of that default.
            if (e.size() > 2) ob.what = text(e[2], at + "[2]");
            l.obstacles.push_back(std::move(ob));
        }
    }

    std::string file_;
};

// A number as the shortest text that reads back as the same double; whole
// numbers without a fraction, so a hand-written 40 stays 40.
using ojson = nlohmann::ordered_json;

ojson num(double v) {
    // Below 1e15 a whole double is exact and fits a long long, so 40.0 becomes 40 and number()
    // reads it back as the same double. Negative zero has to stay a double, since an integer would
    // lose its sign.
    if (std::floor(v) == v && std::abs(v) < 1e15 && !(v == 0 && std::signbit(v)))
        return static_cast<long long>(v);
    return v;
}

}  // namespace

// These words must match the ones road() compares with, as write puts them in the file. The last
// return serves a value outside the enum.
std::string_view name(Piece p) {
    switch (p) {
        case Piece::Smooth:
            return "smooth";
        case Piece::Line:
            return "line";
        case Piece::Gap:
            return "gap";
    }
    return "smooth";
}

// The reverse lookup in the actor table, used by write for an actor's key. A kind without a row
// comes out as "police".
std::string_view name(Actor::Kind k) {
    for (auto& n : kActorNames)
        if (n.kind == k) return n.name;
    return "police";
}

// The same words are spelled out separately as keys in coins() and in write, so a renamed kind has
// to be changed in all three places.
std::string_view name(CoinRun::Kind k) {
    switch (k) {
        case CoinRun::Kind::Run:
            return "run";
        case CoinRun::Kind::Arc:
            return "arc";
        case CoinRun::Kind::At:
            return "at";
    }
    return "run";
}

// `file` is used for messages and never opened, so text that was never saved can be parsed under a
// made-up name.
Level parse(std::string_view text, const std::string& file) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        // The line and column a text editor shows for the byte the parser stopped at.
        std::size_t at = std::min(e.byte == 0 ? 0 : e.byte - 1, text.size());
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < at; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string why = e.what();
        // The library's message begins with its own error tag and position, ending in a colon.
        // Cutting after the first ": " leaves the bare reason, so the position isn't given twice;
        // without a colon the message stays whole.
        if (auto colon = why.find(": "); colon != std::string::npos) why = why.substr(colon + 2);
        throw LevelError(file + ": not valid JSON at line " + std::to_string(line) + ", column " +
                         std::to_string(column) + ": " + why);
    } catch (const json::exception& e) {
        // For library errors that are no parse_error and carry no byte, such as a number too large
        // for a double. parse_error derives from this type, so its handler has to stay first.
        throw LevelError(file + ": not valid JSON: " + e.what());
    }
    return Reader(file).level(j);
}

// The path doubles as the name in the complaints. Binary mode keeps line ends untranslated, so
// positions are counted on the bytes as they are in the file.
Level load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LevelError(path + ": cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    // An empty file gets past this test: copying nothing sets the fail bit of s, not the bad bit
    // of `in`. parse then reports it as invalid JSON.
    if (in.bad()) throw LevelError(path + ": cannot be read");
    return parse(s.str(), path);
}

// Puts the text together by hand and lets the library dump the single values, which gives one line
// per field and keeps the keys in a fixed order. Nothing is checked here; a Level made in code is
// written as it is, and parse judges it when it is read.
std::string write(const Level& l) {
    std::ostringstream out;
    // `more` says whether another field follows, because JSON allows no comma after the last one.
    auto line = [&](const char* key, const ojson& v, bool more = true) {
        out << " \"" << key << "\": " << v.dump() << (more ? ",\n" : "\n");
    };
    // A list with one entry a line: a moved point or coin is a one-line change.
    auto rows = [&](const char* key, const std::vector<ojson>& items, bool more) {
        out << " \"" << key << "\": [";
        // The comma is written before each entry but the first, so none is left over at the end.
        // An empty list closes on the same line as [].
        for (std::size_t i = 0; i < items.size(); ++i)
            out << (i ? ",\n  " : "\n  ") << items[i].dump();
        out << (items.empty() ? "]" : "\n ]") << (more ? ",\n" : "\n");
    };
    out << "{\n";
    line("format", l.format);
    if (!l.title.empty()) line("title", l.title);
    line("theme", l.theme);
    // This 6.0 has to equal the view Level starts with; otherwise a view of 6 would be left out
    // here and read back as something else.
    if (l.view != 6.0) line("view", num(l.view));
    if (!l.walls) line("walls", false);
    if (l.roofs) line("roofs", true);
    // Tests whether a height is set, not its value, so a start at height 0 is still written as a
    // pair, and with it the x even if that is the default.
    if (l.startY)
        line("start", ojson::array({num(l.startX), num(*l.startY)}));
    else if (l.startX != kStartX)
        line("start", num(l.startX));
    line("finish", num(l.finish));
    if (l.reference != 0) line("reference", num(l.reference));

    std::vector<ojson> road;
    for (auto& p : l.road) {
        ojson row = ojson::array({num(p.x), num(p.y)});
        // "tall" is read from the fourth place, so a tall point has to carry its shape word to
        // fill the third.
        if (p.piece != Piece::Smooth || p.tall) row.push_back(std::string(name(p.piece)));
        if (p.tall) row.push_back("tall");
        road.push_back(std::move(row));
    }
    // Worked out before the road is written, since the comma after each list depends on whether
    // another one follows.
    const bool anyCoins = !l.coins.empty(), anyActors = !l.actors.empty(),
               anyObstacles = !l.obstacles.empty();
    rows("road", road, anyCoins || anyActors || anyObstacles);

    if (anyCoins) {
        std::vector<ojson> coins;
        for (auto& c : l.coins) {
            ojson e = ojson::object();
            switch (c.kind) {
                case CoinRun::Kind::Run:
                    e["run"] = num(c.x);
                    e["count"] = c.count;
                    // 2.2 and 0.85 stand for the defaults of CoinRun, which the reader leaves in
                    // place when the fields are missing. A default changed there must be changed
                    // here, or files lose the old value.
                    if (c.spacing != 2.2) e["spacing"] = num(c.spacing);
                    if (c.above != 0.85) e["above"] = num(c.above);
                    break;
                case CoinRun::Kind::Arc:
                    e["arc"] = num(c.x);
                    e["count"] = c.count;
                    if (c.spacing != 2.5) e["spacing"] = num(c.spacing);
                    if (c.peak != 1.8) e["peak"] = num(c.peak);
                    if (c.base != 0.85) e["base"] = num(c.base);
                    break;
                case CoinRun::Kind::At:
                    e["at"] = ojson::array({num(c.x), num(c.y)});
                    break;
            }
            coins.push_back(std::move(e));
        }
        rows("coins", coins, anyActors || anyObstacles);
    }
    if (anyActors) {
        // A fresh Actor supplies the defaults to compare with, so unlike the coins' numbers these
        // follow a change in Actor by themselves.
        const Actor plain;
        std::vector<ojson> actors;
        for (auto& a : l.actors) {
            ojson e = ojson::object();
            e[std::string(name(a.kind))] = num(a.x);
            switch (a.kind) {
                case Actor::Kind::Traffic:
                    if (a.count != plain.count) e["count"] = a.count;
                    if (a.spacing != plain.spacing) e["spacing"] = num(a.spacing);
                    if (a.kinds != plain.kinds) e["kinds"] = a.kinds;
                    break;
                case Actor::Kind::Kicker:
                    if (a.length != plain.length) e["length"] = num(a.length);
                    if (a.rise != plain.rise) e["rise"] = num(a.rise);
                    break;
                case Actor::Kind::Overpass:
                    e["deck"] = num(a.deck);
                    if (a.height != plain.height) e["height"] = num(a.height);
                    if (a.ramp != plain.ramp) e["ramp"] = num(a.ramp);
                    break;
                case Actor::Kind::RampZone:
                    e["to"] = num(a.x1);
                    if (a.slope != plain.slope) e["slope"] = a.slope;
                    break;
                case Actor::Kind::Block:
                    e["width"] = num(a.width);
                    e["height"] = num(a.height);
                    if (a.above != plain.above) e["above"] = num(a.above);
                    if (a.look != plain.look) e["look"] = a.look;
                    break;
                // Kinds with nothing but a position need no more than the key already written. A
                // new kind with options needs its own case, or its options are dropped without a
                // word.
                default:
                    break;
            }
            actors.push_back(std::move(e));
        }
        rows("actors", actors, anyObstacles);
    }
    if (anyObstacles) {
        std::vector<ojson> obstacles;
        for (auto& o : l.obstacles) {
            ojson e = ojson::array({num(o.from), num(o.to)});
            if (o.what != "obstacle") e.push_back(o.what);
            obstacles.push_back(std::move(e));
        }
        // Obstacles come last when there are any, hence never a comma after them.
        rows("obstacles", obstacles, false);
    }
    out << "}\n";
    return out.str();
}

}  // namespace levels
