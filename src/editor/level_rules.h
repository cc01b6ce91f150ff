#pragma once
// What the editor will not ride: a level whose finish cannot be reached or
// that the game should not be asked to run. Each problem is told in the
// player's words, with the item at fault so the editor can show it.

#include <optional>
#include <string>
#include <vector>

#include "editor/level_items.h"
#include "levels/level.h"

namespace editor {

// How far the stock scooter flies at top speed, as measured with the game's
// own physics (see jump_reach.h): off a ramp's lip onto ground level with it,
// and how much farther each metre the landing lies lower takes it.
struct JumpReach {
    double level = 0;    // metres flown to a landing as high as the lip
    double speedX = 0;   // metres a second along x at the lip
    double speedY = 0;   // metres a second up at the lip
    double gravity = 0;  // metres a second squared, downwards (above 0)
    // The widest gap it clears when the landing lies `drop` metres below the lip
    // (above 0 lower, below 0 higher), metres; 0 when even the lip's height is out of reach.
    double across(double drop) const;
};

// The editor's own bounds: a level drawn by hand stays well inside them, and
// a test ride of one that reaches them would no longer run smoothly.
inline constexpr std::size_t kMaxEditorPoints = 2000;
inline constexpr int kMaxEditorCoins = 1500;
inline constexpr int kMaxEditorActors = 300;  // every traffic car counted

struct Problem {
    std::string text;  // upper case, for the screen
    std::optional<ItemRef> item;
};

// Everything that stops a ride of `level`; empty when it may be ridden.
std::vector<Problem> rideProblems(const levels::Level& level, const RoadPath& path,
                                  const JumpReach& reach);

}  // namespace editor
