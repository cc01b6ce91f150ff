#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/boot.h"
#include "app/platforms.h"
#include "engine/services/local_services.h"
#include "engine/services/net_services.h"
#include "menus/game_settings.h"
#include "online/achievements.h"
#include "online/leaderboard_ids.h"
#include "online/level_list.h"

namespace app {

namespace {
// The platform's file of profiles, achievements and leaderboards in the data folder.
constexpr const char* kServicesFile = "services.db";
// The game server accounts' tokens in the data folder, readable by the player alone.
constexpr const char* kTokenFile = "server_accounts";
// Each game server's public key as first met, one line per server.
constexpr const char* kKeyFile = "server_keys";

// The command line's server, else the settings file's; empty for none.
std::string serverAddress(engine::Game& game, const LaunchOptions& options) {
    if (!options.server.empty()) return options.server;
    std::ifstream in(game.files().settingsFile());
    if (!in) return {};
    std::string text((std::istreambuf_iterator<char>(in)), {});
    menus::Settings settings;
    std::string why;
    return menus::parseSettings(text, settings, why) ? settings.server : std::string();
}
}  // namespace

void installServices(engine::Game& game, const LaunchOptions& options) {
    engine::services::LocalOptions local;
    local.database = game.files().dataFolder() / kServicesFile;
    // A board for every level the data lists, a 21st too.
    const int count = online::levelCount(game.scenes());
    for (int n = 1; n <= count; ++n)
        if (std::string id = online::leaderboardId(n); !id.empty())
            local.leaderboards.push_back({id, "Level " + std::to_string(n)});
    for (const auto& a : online::kAchievements)
        local.achievements.push_back(
            {std::string(a.id), std::string(a.name), std::string(a.takes)});
    // A pop-up at the top starts below the race's clock, speed and coin boxes
    // (they end 110 pixels down).
    local.popupTop = 116;
    // Headless runs replay the same frames every time, results included.
    local.waitForStorage = options.headless;
    auto machine = std::make_unique<engine::services::LocalServices>(game, std::move(local));
    std::string server = serverAddress(game, options);
    if (server.empty()) {
        game.setServices(std::move(machine));
        return;
    }
    // With a game server, rooms and leaderboards go to it; the rest stays here.
    engine::services::NetOptions net;
    net.server = server;
    net.tokenFile = game.files().dataFolder() / kTokenFile;
    net.keyFile = game.files().dataFolder() / kKeyFile;
    for (int n = 1; n <= count; ++n)
        if (std::string id = online::leaderboardId(n); !id.empty()) net.leaderboards.push_back(id);
    game.setServices(
        std::make_unique<engine::services::NetServices>(game, std::move(machine), std::move(net)));
}

}  // namespace app
