#include <memory>
#include <string>

#include "app/boot.h"
#include "app/platforms.h"
#include "engine/services/local_services.h"
#include "online/achievements.h"
#include "online/leaderboard_ids.h"

namespace app {

namespace {
// The platform's file of profiles, achievements and leaderboards in the data folder.
constexpr const char* kServicesFile = "services.db";
}  // namespace

void installServices(engine::Game& game, const LaunchOptions& options) {
    engine::services::LocalOptions local;
    local.database = game.files().dataFolder() / kServicesFile;
    for (size_t i = 0; i < online::kLevelLeaderboards.size(); ++i)
        local.leaderboards.push_back(
            {std::string(online::kLevelLeaderboards[i]), "Level " + std::to_string(i + 1)});
    for (const auto& a : online::kAchievements)
        local.achievements.push_back({std::string(a.id), std::string(a.name), std::string(a.takes)});
    // Headless runs replay the same frames every time, results included.
    local.waitForStorage = options.headless;
    game.setServices(std::make_unique<engine::services::LocalServices>(game, std::move(local)));
}

}  // namespace app
