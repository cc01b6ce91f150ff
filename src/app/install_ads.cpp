#include "app/boot.h"
#include "app/platforms.h"

namespace app {

void installAds(engine::Game&, const LaunchOptions&) {}

}  // namespace app
