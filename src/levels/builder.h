#pragma once
// From a level to the scene the game plays: the road sampled into one ground
// chain with walls at both ends and pits under its gaps, the theme's sky,
// scenery bands, clouds, weather and details by the road, the actors with
// their drawings, the coins, the finish, the scooter and the other racers.
// One builder for the shipped levels, the editor's test rides and the
// players' own levels; the same level always gives the same scene, to the
// bit, so a ride replays on it.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "levels/level.h"

namespace levels {

// The scene document of the level, in the scene loader's format. The level
// is checked first as its file would be (a level made in code too): a fault
// throws LevelError naming `file`, the piece and the reason.
nlohmann::json buildScene(const Level& level, const std::string& file = "level");

// The level's obstacles in order, for the riding bots: every gap with its
// ramp and landing (a pontoon's two gaps are one), merged with the stretches
// the level names. `what` joins the names of merged ones with " + ".
std::vector<Obstacle> obstacleSpans(const Level& level);

// A theme's looks (sky, scenery bands, props, terrain, clouds, weather, grip),
// as src/levels/themes.json gives them; null for an unknown name.
const nlohmann::json& theme(std::string_view name);

// Metres: where a level's geometry sits, for the editor's drawing and checks.
inline constexpr double kStep = 0.5;         // between road samples
inline constexpr double kPitDepth = 7.0;     // from a gap's lower edge down to its floor
inline constexpr double kWall = 9.0;         // height of the walls at both ends
inline constexpr double kRideHeight = 0.32;  // the scooter's origin above the road at rest

}  // namespace levels
