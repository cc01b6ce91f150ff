#include "app/boot.h"
#include "app/platforms.h"

namespace app {

void installServices(engine::Game&, const LaunchOptions&) {}

}  // namespace app
