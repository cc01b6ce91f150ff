#include "app/boot.h"

#include <charconv>
#include <iostream>
#include <stdexcept>

#include "app/custom_levels.h"
#include "app/editing.h"
#include "app/gametypes.h"
#include "app/level_scenes.h"
#include "app/platforms.h"
#include "app/replay_viewer.h"
#include "app/save_notice.h"
#include "app/split_board.h"
#include "audio/audio_manager.h"
#include "audio/clipset.h"
#include "common/names.h"
#include "common/view_feel.h"
#include "engine/platform/desktop.h"
#include "engine/sound/sound.h"
#include "levels/level.h"
#include "menus/ghost_picker.h"
#include "menus/my_levels.h"
#include "online/level_list.h"
#include "online/online_race.h"
#include "replay/replay_desk.h"
#include "save/savefile.h"

namespace app {

namespace {
// An installed game finds its data folder beside its own executable
// ("<prefix>/bin/scooter" reads "<prefix>/share/scooterrush").
std::filesystem::path installedAssets() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    auto folder = (exe.parent_path() / SCOOTER_INSTALLED_DATA).lexically_normal();
    return std::filesystem::exists(folder / "build.json", ec) ? folder : std::filesystem::path{};
}
}  // namespace

std::unique_ptr<engine::Game> startGame(const LaunchOptions& options,
                                        std::unique_ptr<engine::sound::SoundSystem> sound) {
    engine::GameOptions go;
    go.gameName = SCOOTER_GAME_NAME;
    go.assetFolder = options.assets;
    if (options.assets == std::filesystem::path(SCOOTER_DATA_DIR))
        if (auto installed = installedAssets(); !installed.empty()) go.assetFolder = installed;
    go.dataFolder = options.data;
    go.headless = options.headless;
    go.seed = options.seed;
    go.logToStderr = options.logToStderr;
    auto game = std::make_unique<engine::Game>(go, std::move(sound));
    // The folder is this game's now (Files holds its lock), so no other
    // writer's temporary file can be among the stale ones.
    if (std::string problem = game->files().writeProblem(); !problem.empty()) {
        const std::string line = "Nothing will be saved: " + problem;
        game->log().line(line);
        if (!options.logToStderr)
            std::cerr << line << '\n';  // --quiet or not, the player hears of it
        auto notice = std::make_unique<SaveNotice>(problem, game.get());
        game->addOverlay(notice.get());
        game->provide<SaveNotice>(std::move(notice));
    } else {
        for (const auto& name : save::removestaletemps(game->files().dataFolder()))
            game->log().line("Removed " + name + ", left behind by a save that was cut off");
    }
    game->provide<replay::Desk>(std::make_unique<replay::Desk>(*game));
    game->provide<ReplayViewer>(std::make_unique<ReplayViewer>(*game));
    game->provide<SplitBoard>(std::make_unique<SplitBoard>(*game));
    game->provide<GhostPicker>(std::make_unique<GhostPicker>(*game, options.rider));
    installEditor(*game);
    installMyLevels(*game);
    game->provide<ViewFeel>(std::make_unique<ViewFeel>());
    installServices(*game, options);
    installAds(*game, options);
    // No browser or window until the window loop provides its own desktop.
    game->provide<engine::Desktop>(std::make_unique<engine::RecordingDesktop>());
    registerGameTypes(game->types());
    installLevelBuilder(*game);
    addGameClips(*game);
    // The saved volumes hold from the first sound on, however the game starts
    // (straight into a level, a race or a scene, not only through the main menu).
    AudioManager::applySavedVolumes(game->sound().mixer(), game->files().dataFolder());
    game->scenes().loadNow(0);
    game->frame();
    const int count = online::levelCount(game->scenes());
    if (options.level >= 1 && options.level <= count && OnlineRace::instance && options.online) {
        // As ONLINE on the level select does, from there: the race loads when
        // the room connects, and a failed request comes back to it.
        OnlineRace::instance->single = false;
        game->scenes().loadNow(names::kLevelSelectIndex);
        game->frame();
        OnlineRace::instance->createQuickGame(options.level);
    } else if (options.level >= 1 && options.level <= count && OnlineRace::instance) {
        OnlineRace::instance->single = true;
        OnlineRace::instance->launchSingle(options.level);
    } else if (options.level != 0) {
        game->log().line("There is no level " + std::to_string(options.level) +
                         " (levels are 1 to " + std::to_string(count) + ")");
    } else if (!options.levelFile.empty()) {
        // Refused at once with its reason, rather than as a level that fails to load.
        std::string why;
        if (!playLevelFile(*game, options.levelFile, true, &why)) throw std::runtime_error(why);
        // MY LEVELS lists it from now on.
        if (!MyLevels::remember(*game, options.levelFile, &why))
            game->log().line("MY LEVELS: " + options.levelFile + " not remembered: " + why);
    } else if (!options.edit.empty()) {
        // Over the main menu, quiet behind it, which test rides come back to.
        game->scenes().loadNow(names::kMainMenuIndex);
        game->frame();
        std::string why;
        if (!openEditor(*game, levelFilePath(*game, options.edit), true, &why))
            throw std::runtime_error(why);
    } else if (!options.scene.empty()) {
        int index = -1;
        auto [end, ec] = std::from_chars(options.scene.data(),
                                         options.scene.data() + options.scene.size(), index);
        if (ec == std::errc() && end == options.scene.data() + options.scene.size())
            game->scenes().load(index);
        else
            game->scenes().load(options.scene);
    }
    return game;
}

bool runUntilScene(engine::Game& game, const std::string& name, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        const std::string& active = game.scenes().activeName();
        if (!game.scenes().hasPending() &&
            (name.empty() ? active.rfind("level", 0) == 0 : active == name))
            return true;
        game.frame();
    }
    return false;
}

LaunchOptions stockSaveLaunch(const std::filesystem::path& data, int level) {
    return saveLaunch(data, level, save::SaveRecord{});
}

LaunchOptions saveLaunch(const std::filesystem::path& data, int level,
                         const save::SaveRecord& record) {
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    std::string error;
    if (!save::writesavefile(save::savepath(data), record, &error)) throw std::runtime_error(error);
    LaunchOptions o;
    o.data = data;
    o.level = level;
    o.logToStderr = false;
    return o;
}

}  // namespace app
