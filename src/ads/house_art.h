#pragma once
// The game's face on its own house ads: the scooter with its rider, and the
// lines under the game's name.

#include "engine/ads/house_art.h"

namespace ads {

engine::ads::HouseArt houseArt();

}  // namespace ads
