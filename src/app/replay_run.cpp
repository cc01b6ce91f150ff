/*
 * Plays a recorded replay through the game again and tells whether it comes to the same end. The
 * scene and its digest are checked first, then the desk is given the replay and the level is
 * launched as a single race, and game frames run until the desk reports an outcome or a limit is
 * reached. One entry point works in a game that runs already; the other starts a headless game in
 * a temporary data folder and calls the first. Refusals and exceptions end up as text in the
 * verdict.
 */
#include "app/replay_run.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "app/level_scenes.h"
#include "common/names.h"
#include "engine/core/game.h"
#include "online/online_race.h"
#include "replay/level_digest.h"

namespace app {

// Comparing bytes differs from == in two cases: 0.0 and -0.0 count as different, and a NaN equals
// a NaN of the same bits.
bool sameTime(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string unplayable(engine::Game& game, const replay::Replay& r) {
    // A scene the list lacks gives no entry and level 0, so the test below refuses it before its
    // digest is asked for.
    const engine::SceneEntry* entry = game.scenes().entry(r.scene);
    const int level = entry ? names::levelAt(entry->index) : 0;
    // The levels past the twenty are built from level files: a 21st of the data, or a player's.
    const bool built = entry && entry->builder == kLevelBuilder;
    if (!entry || level < 1 || (level > names::kLevelCount && !built))
        return "the replay is of \"" + r.scene + "\", which is no level of this game";
    auto* desk = game.platform<replay::Desk>();
    if (!desk) return "this game keeps no replays";
    std::string why;
    auto digest = desk->digestOf(r.scene, &why);
    if (!digest) return why;
    // kLevelFileScene names whichever level file the list holds, so a mismatch there means another
    // level, not a changed one. It is tested first because the next test would catch it too.
    if (*digest != r.levelDigest && r.scene == kLevelFileScene)
        return "the replay was not ridden on this level (the scene it builds differs from the "
               "replay's), so it would not ride the same";
    if (*digest != r.levelDigest)
        return "level " + std::to_string(level) +
               " has changed since the replay was recorded (its scene data differ), so the "
               "replay would not ride the same";
    return "";
}

bool startPlayback(engine::Game& game, const replay::Replay& r, std::string* error) {
    // Everything that can refuse comes before the first change, so a false return leaves the desk
    // and the race state as they were.
    if (std::string why = unplayable(game, r); !why.empty()) {
        if (error) *error = why;
        return false;
    }
    if (!OnlineRace::instance) {
        if (error) *error = "the game has no race state to play the replay in";
        return false;
    }
    // The desk and the scene entry are used unchecked from here on, because unplayable has refused
    // a game without either. The desk gets the replay before the launch, so it is in place when
    // the level loads.
    game.platform<replay::Desk>()->play(r);
    OnlineRace::instance->single = true;
    OnlineRace::instance->launchSingle(names::levelAt(game.scenes().entry(r.scene)->index));
    return true;
}

// The caller must have seeded the game with r.seed; nothing here does it.
Verdict verifyIn(engine::Game& game, const replay::Replay& r, bool withTrack) {
    Verdict v;
    v.sameGame = r.gameVersion == SCOOTER_VERSION;
    auto* desk = game.platform<replay::Desk>();
    if (desk) desk->keepPlaybackTrack(withTrack);
    if (!startPlayback(game, r, &v.refused)) return v;
    // A finish the replay does not reach comes no later than its recorded end
    // plus the slowest the race clock can run behind it (a fall's slow motion).
    const std::int64_t limit = r.frames * 2 + 600;
    // Two counts bound the loop. For 3600 recorded frames the limit is 7800 race frames, and n
    // stops it at 7820 game frames even if the race never starts counting.
    for (std::int64_t n = 0; !desk->outcome().over && n < limit + 20 && !game.quitRequested();
         ++n) {
        game.frame();
        if (desk->raceFrame() > limit) break;
    }
    v.outcome = desk->outcome();
    if (!v.outcome.over) v.outcome.frames = desk->raceFrame();
    if (withTrack) v.track = desk->track();
    desk->keepPlaybackTrack(false);
    desk->stopPlaying();
    // The time is compared only for a recorded finish; for other endings the same kind of ending
    // is enough.
    v.matches =
        v.outcome.over && v.outcome.ending == r.ending &&
        (r.ending != replay::Ending::Finish || sameTime(v.outcome.finishTime, r.finishTime));
    return v;
}

Verdict verify(const replay::Replay& r, const std::filesystem::path& assets, bool withTrack) {
    namespace fs = std::filesystem;
    // A folder of this run's own, so a game that is open on the player's data is no obstacle.
    std::random_device rd;
    const fs::path folder =
        fs::temp_directory_path() /
        ("scooter-verify-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    Verdict v;
    // The game lives inside this block, so it is gone before its folder is removed.
    try {
        LaunchOptions o;
        o.headless = true;
        o.seed = r.seed;
        o.assets = assets;
        o.data = folder;
        o.logToStderr = false;
        auto game = startGame(o);
        game->platform<replay::Desk>()->setRecording(false);
        v = verifyIn(*game, r, withTrack);
    } catch (const std::exception& e) {
        v.refused = e.what();
    }
    // With an error code, a folder that cannot be removed does not throw away the verdict.
    std::error_code ec;
    fs::remove_all(folder, ec);
    return v;
}

nlohmann::json verdictJson(const replay::Replay& r, const Verdict& v) {
    using nlohmann::json;
    json j;
    j["scene"] = r.scene;
    j["player"] = r.player;
    j["gameVersion"] = r.gameVersion;
    j["sameGameVersion"] = v.sameGame;
    j["levelDigest"] = replay::hex(r.levelDigest);
    j["seed"] = r.seed;
    j["upgrades"] = json::object();
    for (int i = 0; i < save::Upgrades::kLineCount; ++i)
        j["upgrades"][save::Upgrades::kNames[i]] = r.upgrades[i];
    j["coins"] = r.coins;
    j["recorded"] = {{"ending", replay::endingName(r.ending)},
                     {"finishTime", r.finishTime},
                     {"frames", r.frames},
                     {"splits", r.splits}};
    // The output has either "refused" or "reproduced", not both; an ending of "none" means the
    // ride ran into its limit.
    if (!v.refused.empty()) {
        j["refused"] = v.refused;
    } else {
        j["reproduced"] = {
            {"ending", v.outcome.over ? replay::endingName(v.outcome.ending) : "none"},
            {"finishTime", v.outcome.finishTime},
            {"frames", v.outcome.frames},
            {"splits", v.outcome.splits}};
    }
    j["matches"] = v.matches;
    return j;
}

}  // namespace app
