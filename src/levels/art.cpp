/*
 * Builds the pieces of a level as JSON, from flat coloured polygons, circles and lines up to whole
 * scene objects. Shape helpers make single parts, props and block looks collect parts into lists,
 * and the later functions wrap such lists, or a prefab's name with its overrides, into named
 * objects with a position. No state is kept between calls, so a result depends on the arguments
 * alone. Props stand on y = 0 with y pointing up, while blocks are centred on the origin. Child
 * objects and the fields that refer to them are tied by names derived from the instance's name, so
 * both ends must be changed together.
 */
#include "levels/art.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <system_error>

namespace levels::art {

using nlohmann::json;

// round(0.125, 2) gives 0.12, because 0.125 is exact in binary and the tie goes to the even digit;
// round(2.675, 2) gives 2.67, because the nearest double lies just below 2.675.
double round(double v, int digits) {
    // Fixed notation rounds the exact binary value correctly, halves to even,
    // as printf's %.*f does, and reading it back is strtod's correct rounding:
    // the same value, at a tenth of the cost (a level's build rounds tens of
    // thousands of coordinates). Room for the largest double in full.
    char text[DBL_MAX_10_EXP + 64];
    const auto written =
        std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, digits);
    // Happens when the text does not fit, which takes a very large digits; v then goes back
    // unrounded.
    if (written.ec != std::errc{}) return v;
    double out = v;
    std::from_chars(text, written.ptr, out);
    return out;
}

// A part is told apart by which key it has, "poly", "circle" or "line"; moved() depends on these
// same keys to find the coordinates.
json poly(json points, json color) {
    return {{"poly", std::move(points)}, {"color", std::move(color)}};
}

json circle(double x, double y, double radius, json color) {
    return {{"circle", json::array({x, y})}, {"radius", radius}, {"color", std::move(color)}};
}

json line(json points, double width, json color) {
    return {{"line", std::move(points)}, {"width", width}, {"color", std::move(color)}};
}

// Works on a copy and shifts coordinates alone: radius, width and colour stay as they are. The
// sums are rounded again, so adding 0.1 to 0.2 with 3 digits gives 0.3 and not
// 0.30000000000000004.
json moved(const json& part, double dx, double dy, int digits) {
    json q = part;
    if (q.contains("circle"))
        q["circle"] = json::array({round(q["circle"][0].get<double>() + dx, digits),
                                   round(q["circle"][1].get<double>() + dy, digits)});
    // The key is tested before use because operator[] on a mutable object would insert a null
    // entry for a missing one.
    for (const char* key : {"poly", "line"})
        if (q.contains(key))
            for (json& p : q[key])
                p = json::array({round(p[0].get<double>() + dx, digits),
                                 round(p[1].get<double>() + dy, digits)});
    return q;
}

namespace {

// Points start with a number, so a braced list of them becomes a JSON array; pairs that start with
// a string would turn the list into an object.
json pt(double x, double y) {
    return json::array({x, y});
}

double r3(double v) {
    return round(v, 3);
}
double r4(double v) {
    return round(v, 4);
}

// Corners run from (x0, y0) along the bottom and back along the top, each rounded to 3 digits.
json box(double x0, double y0, double x1, double y1, const json& color) {
    return poly({pt(r3(x0), r3(y0)), pt(r3(x1), r3(y0)), pt(r3(x1), r3(y1)), pt(r3(x0), r3(y1))},
                color);
}

// A theme's argument for a detail, or its default.
json arg(const json& args, const char* key, const char* fallback) {
    // The type of the default picks the overload. This one passes a theme's value on whatever its
    // type is; args may also be null or anything else that is not an object, which gives the
    // default.
    return args.is_object() && args.contains(key) ? args[key] : json(fallback);
}
// A value that is not a number, such as the string "3", counts as absent and gives the default.
double arg(const json& args, const char* key, double fallback) {
    return args.is_object() && args.contains(key) && args[key].is_number() ? args[key].get<double>()
                                                                           : fallback;
}

json fence(const json& a) {
    const json color = arg(a, "color", "#b08968"), dark = arg(a, "dark", "#7f5539");
    const double length = arg(a, "length", 3.0);
    json parts = json::array({box(0, 0.55, length, 0.62, dark), box(0, 0.28, length, 0.35, dark)});
    // One post per whole unit, both ends included: a length of 3 puts posts at 0, 1, 2 and 3, and
    // a length of 2.5 at 0, 1 and 2.
    for (long k = 0; k < static_cast<long>(length) + 1; ++k) {
        const double x = static_cast<double>(k);
        parts.push_back(box(x - 0.05, 0, x + 0.05, 0.8, color));
    }
    return parts;
}

json grass(const json& a) {
    const json color = arg(a, "color", "#5a9e48"), dark = arg(a, "dark", "#3f7a35");
    // Each row is the blade's base centre, its height and how far the tip leans from that centre.
    // The first blade stands on -0.3 to -0.2 and ends at (-0.33, 0.32); blades alternate between
    // the two colours, starting with dark.
    const double blades[][3] = {{-0.25, 0.32, -0.08},
                                {-0.1, 0.45, -0.03},
                                {0.05, 0.38, 0.05},
                                {0.2, 0.3, 0.1},
                                {0.32, 0.22, 0.12}};
    json out = json::array();
    int k = 0;
    for (auto& b : blades) {
        const double dx = b[0], h = b[1], lean = b[2];
        out.push_back(poly({pt(r3(dx - 0.05), 0), pt(r3(dx + 0.05), 0), pt(r3(dx + lean), r3(h))},
                           k % 2 ? color : dark));
        ++k;
    }
    return out;
}

json rock(const json& a) {
    const json color = arg(a, "color", "#8a817c"), light = arg(a, "light", "#a8a29e");
    // The points below are fractions of w and h, so the rock stretches without changing character.
    // At the default size the outline runs from -0.45 to 0.45 with its peak at (0.09, 0.5).
    const double w = arg(a, "w", 0.9), h = arg(a, "h", 0.5);
    return json::array({poly({pt(r3(-w / 2), 0), pt(r3(w / 2), 0), pt(r3(w * 0.4), r3(h * 0.6)),
                              pt(r3(w * 0.1), r3(h)), pt(r3(-w * 0.3), r3(h * 0.85)),
                              pt(r3(-w * 0.48), r3(h * 0.35))},
                             color),
                        poly({pt(r3(-w * 0.25), r3(h * 0.6)), pt(r3(w * 0.05), r3(h * 0.92)),
                              pt(r3(w * 0.2), r3(h * 0.7))},
                             light)});
}

json lamp(const json& a) {
    // The halo has its own default and is not derived from glow, so a theme that changes the
    // light's colour has to give both.
    const json post = arg(a, "post", "#4a4e69"), glow = arg(a, "glow", "#ffe8a3"),
               halo = arg(a, "halo", "#ffe8a340");
    return json::array({box(-0.05, 0, 0.05, 2.6, post),
                        line({pt(0, 2.55), pt(0.35, 2.7)}, 0.06, post),
                        circle(0.38, 2.62, 0.45, halo), circle(0.38, 2.64, 0.11, glow)});
}

json sign(const json& a) {
    const json board = arg(a, "board", "#2a9d8f"), post = arg(a, "post", "#6c757d"),
               mark = arg(a, "mark", "#ffffff");
    // The mark is an arrow to the right: a shaft from 1.3 to 1.4 and a head from 1.22 to 1.48 with
    // its tip at y = 1.35, the middle of the board (1.1 to 1.6).
    return json::array({box(-0.04, 0, 0.04, 1.4, post), box(-0.35, 1.1, 0.35, 1.6, board),
                        poly({pt(-0.2, 1.3), pt(0.1, 1.3), pt(0.1, 1.22), pt(0.25, 1.35),
                              pt(0.1, 1.48), pt(0.1, 1.4), pt(-0.2, 1.4)},
                             mark)});
}

json buoy(const json& a) {
    const json body = arg(a, "body", "#e63946"), band = arg(a, "band", "#ffffff"),
               post = arg(a, "post", "#343a40");
    // The band ends 0.29 from the ball's centre and is 0.06 high on either side. The ball is
    // sqrt(0.09 - 0.0036), about 0.294, wide there, so the corners stay inside its edge.
    return json::array({box(-0.06, 0, 0.06, 0.7, post), circle(0.45, 0.3, 0.3, body),
                        box(0.16, 0.24, 0.74, 0.36, band)});
}

json bollard(const json& a) {
    const json color = arg(a, "color", "#343a40"), top = arg(a, "top", "#6c757d");
    return json::array({box(-0.14, 0, 0.14, 0.5, color), box(-0.2, 0.46, 0.2, 0.56, top)});
}

json cactus(const json& a) {
    const json color = arg(a, "color", "#2d6a4f"), light = arg(a, "light", "#52b788");
    // Each arm is a level piece starting at the trunk's side plus an upright from the same base
    // line, overlapping at the elbow so no gap shows.
    return json::array({box(-0.12, 0, 0.12, 1.3, color), box(-0.45, 0.55, -0.12, 0.67, color),
                        box(-0.45, 0.55, -0.33, 1.0, color), box(0.12, 0.75, 0.4, 0.86, color),
                        box(0.28, 0.75, 0.4, 1.1, color), box(-0.05, 0.1, 0.0, 1.25, light)});
}

json pole(const json& a) {
    const json color = arg(a, "color", "#e63946"), white = arg(a, "white", "#ffffff");
    const double h = arg(a, "h", 1.4);
    json parts = json::array();
    // Seven equal bands, 0.2 each at the default height. Even ones are white, so the pole begins
    // and ends in white.
    for (int k = 0; k < 7; ++k)
        parts.push_back(box(-0.04, h * k / 7, 0.04, h * (k + 1) / 7, k % 2 ? color : white));
    return parts;
}

json barrel(const json& a) {
    const json color = arg(a, "color", "#e76f51"), band = arg(a, "band", "#343a40");
    return json::array({box(-0.28, 0, 0.28, 0.85, color), box(-0.28, 0.2, 0.28, 0.26, band),
                        box(-0.28, 0.6, 0.28, 0.66, band)});
}

json cone(const json& a) {
    const json color = arg(a, "color", "#f77f00"), white = arg(a, "white", "#ffffff");
    // The foot plate's colour is fixed; a theme can change the other two.
    return json::array({poly({pt(-0.22, 0), pt(0.22, 0), pt(0.05, 0.6), pt(-0.05, 0.6)}, color),
                        box(-0.13, 0.25, 0.13, 0.33, white), box(-0.3, 0, 0.3, 0.05, "#343a40")});
}

json rail(const json& a) {
    const json color = arg(a, "color", "#adb5bd"), post = arg(a, "post", "#6c757d");
    const double length = arg(a, "length", 3.0);
    json parts = json::array({box(0, 0.45, length, 0.62, color)});
    // A post every 1.5 units from the start: a length of 3 gives posts at 0, 1.5 and 3, and a
    // length of 4 gives the same three, the bar running on past the last.
    for (long k = 0; k < static_cast<long>(std::floor(length / 1.5)) + 1; ++k) {
        const double x = static_cast<double>(k) * 1.5;
        parts.push_back(box(x - 0.05, 0, x + 0.05, 0.6, post));
    }
    return parts;
}

json palm(const json& a) {
    const json trunk = arg(a, "trunk", "#6d4c41"), leaf = arg(a, "leaf", "#2d6a4f");
    json parts =
        json::array({poly({pt(-0.08, 0), pt(0.08, 0), pt(0.22, 2.2), pt(0.1, 2.2)}, trunk)});
    // Offsets of the frond tips from the crown at (0.16, 2.2), the middle of the leaning trunk's
    // top. Each frond bends at its halfway point, lifted by 0.15: the first goes through (-0.29,
    // 2.2) to (-0.74, 1.9).
    const double fronds[][2] = {{-0.9, -0.3}, {0.9, -0.25}, {-0.6, 0.35}, {0.7, 0.4}, {0.05, 0.55}};
    for (auto& f : fronds) {
        const double dx = f[0], dy = f[1];
        parts.push_back(line({pt(0.16, 2.2), pt(r3(0.16 + dx * 0.5), r3(2.2 + dy * 0.5 + 0.15)),
                              pt(r3(0.16 + dx), r3(2.2 + dy))},
                             0.12, leaf));
    }
    return parts;
}

json hedge(const json& a) {
    const json color = arg(a, "color", "#40916c"), dark = arg(a, "dark", "#2d6a4f");
    const double w = arg(a, "w", 1.6);
    // The width moves the outer bushes and stretches the base; the radii and the middle bush stay
    // fixed. The default w of 1.6 gives a base from -0.72 to 0.8.
    return json::array({circle(-w * 0.3, 0.3, 0.35, dark), circle(0.1, 0.38, 0.42, color),
                        circle(w * 0.35, 0.28, 0.32, dark),
                        box(-w * 0.45, 0, w * 0.5, 0.3, color)});
}

// ---- traffic

constexpr int kWorld = 1, kScooter = 2, kRider = 4;
constexpr int kCarOrder = 15;     // above the road, below the scooter
constexpr int kLightOrder = -20;  // behind the road: the pole stands on the far pavement

// The sizes are written for a wheel of radius 0.18 and scaled by k: a radius of 0.33 gives k =
// 1.833 and a rim of 0.22. Everything is centred on the origin, so the wheel can turn about its
// own position.
json wheelParts(double radius) {
    const double k = radius / 0.18;
    const char* rim = "#c9ced6";
    json parts = json::array({circle(0, 0, r4(radius), "#1b1b1d"), circle(0, 0, r4(0.12 * k), rim),
                              circle(0, 0, r4(0.1 * k), "#3d4148")});
    // Five spokes, 72 degrees apart, the first along +x. They all start at the centre, where the
    // hub added afterwards covers the joint.
    for (int i = 0; i < 5; ++i) {
        const double a = 2 * std::numbers::pi * i / 5;
        parts.push_back(
            line({pt(0, 0), pt(r4(0.105 * k * std::cos(a)), r4(0.105 * k * std::sin(a)))},
                 r4(0.022 * k), rim));
    }
    parts.push_back(circle(0, 0, r4(0.035 * k), "#e9ecef"));
    return parts;
}

// The name is how the owning car's fields find this object, so it has to be passed exactly as they
// spell it.
json wheel(const std::string& name, double x, double y, double radius, int order) {
    return {{"name", name},
            {"position", json::array({x, y, -0.01})},
            {"components",
             json::array({{{"type", "Shape"}, {"order", order}, {"parts", wheelParts(radius)}}})}};
}

}  // namespace

// Picks a prop by name; args may leave out whatever should keep its default. An unknown name gives
// an empty list, so a misspelt prop shows up as nothing drawn, not as an error.
json prop(const std::string& name, const json& args) {
    if (name == "fence") return fence(args);
    if (name == "grass") return grass(args);
    if (name == "rock") return rock(args);
    if (name == "lamp") return lamp(args);
    if (name == "sign") return sign(args);
    if (name == "buoy") return buoy(args);
    if (name == "bollard") return bollard(args);
    if (name == "cactus") return cactus(args);
    if (name == "pole") return pole(args);
    if (name == "barrel") return barrel(args);
    if (name == "cone") return cone(args);
    if (name == "rail") return rail(args);
    if (name == "palm") return palm(args);
    if (name == "hedge") return hedge(args);
    return json::array();
}

// Draws a w by h block around the origin. An unknown look is drawn as a girder, which has no test
// of its own.
json blockParts(const std::string& look, double w, double h) {
    const double x0 = -w / 2, x1 = w / 2, y0 = -h / 2, y1 = h / 2;
    if (look == "container") {
        json parts = json::array({box(x0, y0, x1, y1, "#1f618d")});
        // Ribs stand 0.4 apart, counted from the left edge, and the count is cut to a whole
        // number. With w = 3, 3 / 0.4 = 7.5 becomes 7, so k runs from 1 to 6 and the ribs from
        // -1.1 to 0.9.
        for (long k = 1; k < static_cast<long>(w / 0.4); ++k) {
            const double a = x0 + 0.4 * static_cast<double>(k);
            parts.push_back(
                line({pt(r3(a), r3(y0 + 0.05)), pt(r3(a), r3(y1 - 0.05))}, 0.05, "#1a5276"));
        }
        return parts;
    }
    // The outline is uneven at the top but touches y1 at its peak and keeps the full width at the
    // bottom, so it stays within the w by h box.
    if (look == "rock")
        return json::array(
            {poly({pt(r3(x0), r3(y0)), pt(r3(x1), r3(y0)), pt(r3(x1 - w * 0.1), r3(y1 * 0.6)),
                   pt(r3(w * 0.15), r3(y1)), pt(r3(-w * 0.2), r3(y1 * 0.8)),
                   pt(r3(x0 + w * 0.05), r3(y1 * 0.3))},
                  "#6e5a4a")});
    // A girder.
    json parts =
        json::array({box(x0, y0, x1, y1, "#c0392b"), box(x0, y0 + 0.08, x1, y1 - 0.08, "#a93226")});
    // The bays are about 0.8 wide but always fill the width exactly: w = 3 gives 3 bays of 1. The
    // minimum of 2 also keeps the division below defined for a narrow block, so w = 1 gives 2 bays
    // of 0.5.
    const long n = std::max(2L, static_cast<long>(w / 0.8));
    for (long k = 0; k < n; ++k) {
        const double a = x0 + w * static_cast<double>(k) / static_cast<double>(n);
        parts.push_back(
            line({pt(r3(a), r3(y0 + 0.08)), pt(r3(a + w / static_cast<double>(n)), r3(y1 - 0.08))},
                 0.06, "#7b241c"));
    }
    return parts;
}

json barrierParts() {
    json parts =
        json::array({poly({pt(-0.9, 0), pt(-0.82, 0), pt(-0.82, 1.3), pt(-0.9, 1.3)}, "#6c757d"),
                     poly({pt(0.82, 0), pt(0.9, 0), pt(0.9, 1.3), pt(0.82, 1.3)}, "#6c757d")});
    // Bottom edges of the two boards, each 0.3 high; the upper one ends at 1.3, level with the
    // posts.
    const double rows[] = {0.55, 1.0};
    for (int k = 0; k < 2; ++k) {
        const double y = rows[k];
        parts.push_back(
            poly({pt(-1.0, y), pt(1.0, y), pt(1.0, y + 0.3), pt(-1.0, y + 0.3)}, "#ffffff"));
        // Five cells of 0.4 cover the board's width of 2. Adding the row to the cell index
        // staggers the stripes: red falls on cells 0, 2 and 4 of the lower board and 1 and 3 of
        // the upper, with the white board showing between.
        for (int j = 0; j < 5; ++j) {
            const double x0 = -1.0 + 0.4 * j;
            if ((j + k) % 2 == 0)
                parts.push_back(
                    poly({pt(x0, y), pt(x0 + 0.4, y), pt(x0 + 0.4, y + 0.3), pt(x0, y + 0.3)},
                         "#e63946"));
        }
    }
    return parts;
}

// The wheels are placed at a height equal to their radius, so they touch the car's y = 0. Their
// names are written twice, on the children and in the fields: a car named "a" has "afront" and
// "arear" in both places. An unknown kind still becomes the prefab name and gets the hatchback's
// wheels.
json carInstance(const std::string& kind, const std::string& name, double x, double y) {
    // Each look's wheel x and radius (data/prefabs has the rest of the car).
    double wx = 1.22, wr = 0.31;  // hatchback
    if (kind == "van") wx = 1.55, wr = 0.33;
    if (kind == "taxi") wx = 1.4, wr = 0.32;
    return {
        {"prefab", kind},
        {"name", name},
        {"position", json::array({r4(x), r4(y), 0})},
        {"children", json::array({wheel(name + "front", wx, wr, wr, kCarOrder + 1),
                                  wheel(name + "rear", -wx, wr, wr, kCarOrder + 1)})},
        {"fields",
         {{"aicars",
           {{"fronttire", name + "front"}, {"reartire", name + "rear"}, {"aicol", name + "#3"}}}}}};
}

// Makes one child per lamp, named after the light and the lamp's colour, and lists the same names
// in the fields. Just the green child starts active. The children all sit at the pole's origin;
// the height of each lamp is in its shapes.
json lightInstance(const std::string& name, double x, double y) {
    struct Lamp {
        const char* color;
        double y;
        const char* lit;
    };
    const Lamp lamps[] = {
        {"red", 3.18, "#ff2d2d"}, {"yellow", 2.85, "#ffd000"}, {"green", 2.52, "#26e05a"}};
    json children = json::array();
    for (const Lamp& l : lamps) {
        // Reads the two hex digits at `at` as a fraction: "#ffd000" gives 1, 208 / 255 = 0.816 and
        // 0. The digits are copied out first because strtol would otherwise read on through the
        // rest of the colour.
        auto channel = [&](int at) {
            return std::strtol(std::string(l.lit + at, 2).c_str(), nullptr, 16) / 255.0;
        };
        // The halo is the lit colour at 0.3 opacity, derived here so that it follows any change to
        // the lamp table.
        const json glow = json::array({channel(1), channel(3), channel(5), 0.3});
        children.push_back(
            {{"name", name + l.color},
             {"position", json::array({0, 0, -0.01})},
             {"active", std::string(l.color) == "green"},
             {"components",
              json::array(
                  {{{"type", "Shape"},
                    {"order", kLightOrder + 2},
                    {"parts", json::array({circle(0, l.y, 0.32, glow), circle(0, l.y, 0.12, l.lit),
                                           circle(-0.035, l.y + 0.035, 0.04, "#ffffff")})}}})}});
    }
    return {{"prefab", "trafficlight"},
            {"name", name},
            {"position", json::array({r4(x), r4(y), 0})},
            {"children", std::move(children)},
            {"fields",
             {{"lightpole",
               {{"redlight", name + "red"},
                {"yellowlight", name + "yellow"},
                {"greenlight", name + "green"}}}}}};
}

// The heights may come in either order, but x0 must be the smaller x, or the size turns negative.
// Around its position the box reaches from 0.2 below the lower height to 2.2 above the higher: for
// heights 0 and 2 the centre is y = 2 and the size 4.4, so it spans -0.2 to 4.2.
json rampInstance(const std::string& tag, const std::string& name, double x0, double x1, double y0,
                  double y1) {
    const double lo = std::min(y0, y1), hi = std::max(y0, y1);
    return {{"prefab", tag},
            {"name", name},
            {"position", json::array({r4((x0 + x1) / 2), r4((lo + hi) / 2 + 1.0), 0})},
            {"fields", {{"BoxCollider", {{"size", pt(r4(x1 - x0), r4(hi - lo + 2.4))}}}}}};
}

// A wedge rising from its own origin to (length, rise); length must not be 0, as the slope divides
// by it. The wood is drawn down to -0.45, below the origin, but the collider stops at 0.
json kicker(const std::string& name, double x, double y, double length, double rise) {
    const char *wood = "#c08552", *edge = "#8c5a3c", *dark = "#5e3b28";
    json parts =
        json::array({poly({pt(0, -0.45), pt(0, 0), pt(length, rise), pt(length, -0.45)}, wood),
                     line({pt(0, 0.02), pt(length, r4(rise + 0.02))}, 0.1, edge)});
    // Uprights at a quarter, half and three quarters of the length, each ending on the slope
    // because its height takes the same fraction of the rise.
    for (int k = 1; k < 4; ++k) {
        const double px = r4(length * k / 4);
        parts.push_back(line({pt(px, -0.45), pt(px, r4(rise * k / 4))}, 0.06, dark));
    }
    parts.push_back(poly({pt(r4(length - 0.15), -0.45), pt(length, -0.45), pt(length, rise),
                          pt(r4(length - 0.15), r4(rise * (1 - 0.15 / length)))},
                         dark));
    // Stripes on the lip, so the edge reads at speed.
    for (int k = 0; k < 3; ++k) {
        // Counts back from the lip: a length of 4 puts the stripes' starts at 3.35, 2.85 and 2.35.
        // Both ends take their height from the slope less 0.25, so the stripes run parallel to the
        // surface. The third starts 1.65 before the lip, so a kicker should be longer than that.
        const double x0 = r4(length - 0.15 - 0.5 * (k + 1));
        parts.push_back(line({pt(x0, r4(rise * x0 / length - 0.25)),
                              pt(r4(x0 + 0.25), r4(rise * (x0 + 0.25) / length - 0.25))},
                             0.12, "#f1c40f"));
    }
    return {{"name", name},
            {"tag", "ground"},
            {"position", json::array({r4(x), r4(y), 0})},
            {"components",
             json::array({{{"type", "PolygonCollider"},
                           {"points", json::array({pt(0, 0), pt(length, rise), pt(length, 0)})},
                           {"category", kWorld},
                           {"mask", kScooter | kRider},
                           {"friction", 0.9}},
                          {{"type", "Shape"}, {"order", 17}, {"parts", parts}}})}};
}

// Ramp up, level deck, ramp down, starting at the object's origin; ramp is the length of each
// slope. The top line is the whole collider, an open chain, so the slab, pillars and railing are
// drawn but not solid.
json overpass(const std::string& name, double x, double y, double ramp, double deck,
              double height) {
    const char *slab = "#a3a8ad", *edge = "#6c757d", *rail = "#495057", *pillar = "#8a9097";
    // With ramp = 10 and deck = 20 the corners of the top line lie at x = 0, 10, 30 and 40.
    const double x1 = ramp, x2 = ramp + deck, x3 = 2 * ramp + deck;
    const json top = json::array({pt(0, 0), pt(x1, height), pt(x2, height), pt(x3, 0)});
    json parts = json::array();
    // For that same bridge the pillars stand at 12, 19 and 26: from 2 past the deck's start, every
    // 7, ending short of 1 before its end. Their tops at height - 0.3 reach 0.02 into the slab,
    // whose underside is at height - 0.32, so no gap shows.
    for (long px = static_cast<long>(x1) + 2; px < static_cast<long>(x2) - 1; px += 7) {
        const double p = static_cast<double>(px);
        parts.push_back(poly({pt(p - 0.18, -0.4), pt(p + 0.18, -0.4), pt(p + 0.18, height - 0.3),
                              pt(p - 0.18, height - 0.3)},
                             pillar));
    }
    // The slab thins out towards the ground: its underside starts at x = 0.9, y = -0.2 and reaches
    // the full thickness of 0.32 at the deck. The third slab piece mirrors this one.
    parts.push_back(
        poly({pt(0, 0), pt(x1, height), pt(x1, r4(height - 0.32)), pt(0.9, -0.2)}, slab));
    parts.push_back(
        poly({pt(x1, height), pt(x2, height), pt(x2, r4(height - 0.32)), pt(x1, r4(height - 0.32))},
             slab));
    parts.push_back(
        poly({pt(x2, height), pt(x3, 0), pt(r4(x3 - 0.9), -0.2), pt(x2, r4(height - 0.32))}, slab));
    parts.push_back(
        line({pt(0, 0.02), pt(x1, r4(height + 0.02)), pt(x2, r4(height + 0.02)), pt(x3, 0.02)},
             0.08, edge));
    // The handrail keeps 0.7 above the road. It starts 30 % of the way up the ramp, where the road
    // is at 0.3 of the height, and ends at the matching point on the far side.
    parts.push_back(
        line({pt(r4(x1 * 0.3), r4(height * 0.3 + 0.7)), pt(x1, r4(height + 0.7)),
              pt(x2, r4(height + 0.7)), pt(r4(x3 - ramp * 0.3), r4(height * 0.3 + 0.7))},
             0.06, rail));
    // Railing posts stand every 2 units on the deck alone; the added 1 lets the last one fall on
    // the deck's end, so a deck from 10 to 30 has posts at 10, 12 and on to 30.
    for (long px = static_cast<long>(x1); px < static_cast<long>(x2) + 1; px += 2) {
        const double p = static_cast<double>(px);
        parts.push_back(line({pt(p, height), pt(p, r4(height + 0.7))}, 0.04, rail));
    }
    return {{"name", name},
            {"tag", "ground"},
            {"position", json::array({r4(x), r4(y), 0})},
            {"components", json::array({{{"type", "ChainCollider"},
                                         {"points", top},
                                         {"category", kWorld},
                                         {"mask", kScooter | kRider},
                                         {"friction", 0.9}},
                                        {{"type", "Shape"}, {"order", 17}, {"parts", parts}}})}};
}

}  // namespace levels::art
