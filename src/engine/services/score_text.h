#pragma once
// Leaderboard times as the screen shows them: seconds with two decimals
// under a minute ("20.50"), minutes and seconds above ("1:05.20").
// Hundredths are cut, not rounded, as a race clock shows them.

#include <cstdint>
#include <string>

namespace engine::services {

// ms: a leaderboard score in milliseconds.
std::string timeText(std::int64_t ms);

}  // namespace engine::services
