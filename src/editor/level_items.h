#pragma once
// What the editor shows of a level and lets a designer grab: the road as it
// will be ridden, and one handle per thing placed on it (a road point, the
// start, the finish, a coin run, an actor), each at a world point.

#include <string>
#include <vector>

#include "engine/math.h"
#include "levels/level.h"

namespace editor {

// One thing of the level a handle stands for.
struct ItemRef {
    enum class Kind { Start, Finish, Point, Coins, Actor };
    Kind kind = Kind::Point;
    int index = 0;  // into the road, the coins or the actors; 0 for the start and the finish
    bool operator==(const ItemRef&) const = default;
};

struct Item {
    ItemRef ref;
    engine::Vec2 at;  // world metres: where its handle is drawn and grabbed
};

// The road as drawn and ridden: its surface in pieces (a gap ends a piece),
// sampled every half metre, smooth runs as Catmull-Rom curves.
struct RoadPath {
    std::vector<std::vector<engine::Vec2>> pieces;  // each with x increasing
    std::vector<std::pair<float, float>> gaps;      // x from, x to, metres

    // The road's height at x; over a gap the line between its edges; beyond
    // the ends the nearest end's. Metres.
    float heightAt(float x) const;
    bool overGap(float x) const;
};

RoadPath tracePath(const levels::Level& level);

// Texts as the editor's status line and lists show them: metres with one decimal ("12.5"), and
// words in capitals (ASCII letters only, whatever the locale).
std::string fixed1(double v);
std::string upper(std::string s);

// Every handle, ordered along the road (by x, then start, points, coins,
// actors and the finish): the order the keyboard's list walks them in.
std::vector<Item> itemsOf(const levels::Level& level, const RoadPath& path);

// The coins a run places, world metres.
std::vector<engine::Vec2> coinsOf(const levels::CoinRun& run, const RoadPath& path);

// The scooter's origin over the road when it stands (the builder's start height).
inline constexpr double kRideHeight = 0.32;
// Closest two road points may come in x, metres: the road never folds back.
inline constexpr double kMinPointSpacing = 0.2;

// Moves the item's handle to world point `to` (snapped to the level's rules:
// a road point stays between its neighbours, an actor stands on the road).
void moveItem(levels::Level& level, const RoadPath& path, ItemRef item, engine::Vec2 to);
// Removes it; false when it cannot go (the start, the finish, one of the last two road points).
bool removeItem(levels::Level& level, ItemRef item);
// A road point at world point p, placed in x order; returns its index, or -1
// when a point lies within kMinPointSpacing of p's x already.
int insertPoint(levels::Level& level, engine::Vec2 p);

// One line of the keyboard's list ("POINT 4  X 52.0  Y 3.2  GAP").
std::string describe(const levels::Level& level, ItemRef item);
// Its kind in one word, as the buttons name it ("POINT", "COINS", "POLICE").
std::string kindName(const levels::Level& level, ItemRef item);

// What of an item a designer may set besides where it is, in the order G walks them: a coin
// run's count, spacing and height, traffic's cars, spacing and looks, a kicker's, an
// overpass's and a block's sizes, a ramp zone's length and slope. Empty for the rest.
std::vector<std::string> settingsOf(const levels::Level& level, ItemRef item);
// "TRAFFIC SPACING: 9.0 M"; empty when the item has no such setting.
std::string settingLine(const levels::Level& level, ItemRef item, std::size_t setting);
// Steps it up (by > 0) or down, held within what a level file takes; false when the item has
// no such setting.
bool stepSetting(levels::Level& level, ItemRef item, std::size_t setting, int by);

// The level a new file starts as: flat road from behind the start to past
// the finish, the meadow theme.
levels::Level newLevel();

}  // namespace editor
