#include "ads/house_art.h"
#include "app/boot.h"
#include "app/platforms.h"
#include "engine/ads/local_ads.h"

namespace app {

// The local network serves every game, headless runs and tests included: it
// needs no connection and tracks nobody.
void installAds(engine::Game& game, const LaunchOptions&) {
    game.provide<engine::ads::AdsPlatform>(
        std::make_unique<engine::ads::LocalAds>(game, ads::houseArt()));
}

}  // namespace app
