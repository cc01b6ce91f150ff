#pragma once
// Installs the game-services and ads platforms a game talks to.

namespace engine {
class Game;
}

namespace app {
struct LaunchOptions;

// The game-services platform (sign-in, leaderboards, rooms).
void installServices(engine::Game& game, const LaunchOptions& options);
// The ads platform (banner, interstitial, rewarded video).
void installAds(engine::Game& game, const LaunchOptions& options);
}  // namespace app
