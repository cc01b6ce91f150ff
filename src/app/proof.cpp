/*
 * Decides whether a posted time is borne out by its replay, with the cheap tests first: the bytes
 * are decoded, screen() compares what the replay says of itself with the claim, and only then is
 * it ridden again. Prover owns the headless game used for that and a temporary folder for its
 * data. The game is kept from one proof to the next, and dropped after an exception so that the
 * next call starts another. A player's own level is first written into the folder and listed as a
 * scene.
 */
#include "app/proof.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

#include "app/level_scenes.h"
#include "app/replay_run.h"
#include "common/names.h"
#include "engine/core/game.h"
#include "engine/core/scenes.h"
#include "levels/builder.h"
#include "levels/level.h"
#include "replay/replay_desk.h"

namespace app {

namespace {

std::string secondsText(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", s);
    return text;
}

// Rounds to the nearest millisecond, so 62.3456 s becomes 62346.
std::int64_t roundedMs(float seconds) {
    return std::llround(static_cast<double>(seconds) * 1000);
}

}  // namespace

// Each field is compared exactly except the finish time, which goes through sameTime.
bool sameRide(const replay::Replay& a, const replay::Replay& b) {
    return a.scene == b.scene && a.levelDigest == b.levelDigest && a.upgrades == b.upgrades &&
           a.coins == b.coins && a.seed == b.seed && a.ending == b.ending &&
           sameTime(a.finishTime, b.finishTime) && a.frames == b.frames &&
           a.controls == b.controls && a.events == b.events;
}

std::string screen(const replay::Replay& r, const Claim& claim) {
    // The same mismatch as below, worded for a claim on a player's own level, whose scene name
    // would tell the reader nothing.
    if (r.scene != claim.scene && claim.scene == kLevelFileScene)
        return "the replay is of " + r.scene + ", not of a player's level";
    if (r.scene != claim.scene)
        return "the replay is of " + r.scene + ", not of the level posted (" + claim.scene + ")";
    if (r.gameVersion != SCOOTER_VERSION)
        return "the replay was recorded by game version " + r.gameVersion +
               "; this server proves times of version " SCOOTER_VERSION;
    if (r.ending != replay::Ending::Finish)
        return std::string("the replay does not finish the level (it ends in a ") +
               replay::endingName(r.ending) + ")";
    // Finite and positive are tested before the rounding, as llround has no defined result for a
    // NaN or an infinity.
    if (!std::isfinite(r.finishTime) || r.finishTime <= 0 || roundedMs(r.finishTime) != claim.ms)
        return "the replay finishes in " + secondsText(r.finishTime) + ", not in the " +
               secondsText(static_cast<double>(claim.ms) / 1000) + " posted";
    // At 60 frames a second, 62345 ms allows 3740 frames (3740.7 cut down) plus kSpareFrames. This
    // keeps a replay padded with extra frames from being ridden at length.
    if (r.frames > claim.ms * 60 / 1000 + kSpareFrames)
        return "the replay runs " + std::to_string(r.frames) + " frames, far more than a ride of " +
               secondsText(static_cast<double>(claim.ms) / 1000) + " takes";
    return "";
}

Proof prove(engine::Game& game, std::span<const std::uint8_t> bytes, const Claim& claim) {
    Proof p;
    auto decoded = replay::decode(bytes);
    if (!decoded.replay) {
        p.why = "the replay cannot be read: " + decoded.error;
        return p;
    }
    p.ride = std::move(decoded.replay);
    if (std::string why = screen(*p.ride, claim); !why.empty()) {
        p.why = why;
        return p;
    }
    // The game may have served an earlier proof, so its random numbers are set back to the
    // replay's seed before each ride.
    game.random().seed(p.ride->seed);
    Verdict v = verifyIn(game, *p.ride);
    // A refusal means that no ride was judged, which is kept apart from a ride that ended
    // differently.
    if (!v.refused.empty()) {
        p.why = v.refused;
        return p;
    }
    if (!v.matches) {
        const bool finished = v.outcome.over && v.outcome.ending == replay::Ending::Finish;
        p.why = finished
                    ? "ridden again, the replay finishes in " + secondsText(v.outcome.finishTime) +
                          ", not in its recorded " + secondsText(p.ride->finishTime)
                    : std::string("ridden again, the replay does not reach the finish (") +
                          (v.outcome.over ? replay::endingName(v.outcome.ending) : "it runs out") +
                          ")";
        return p;
    }
    p.proved = true;
    // The time reported is the one the new ride reached, not the one written in the replay.
    p.finishTime = v.outcome.finishTime;
    return p;
}

Prover::Prover(std::filesystem::path assets) : assets_(std::move(assets)) {
    std::random_device rd;
    // The process id and a random number keep the folders of two provers apart.
    folder_ = std::filesystem::temp_directory_path() /
              ("scooter-prover-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    start();
}

Prover::~Prover() {
    // The game goes before the folder that holds its data. The error code keeps a failed removal
    // from throwing out of the destructor.
    game_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void Prover::start() {
    // The old game is gone before another opens the same data folder.
    game_.reset();
    LaunchOptions o;
    o.headless = true;
    o.assets = assets_;
    o.data = folder_;
    o.logToStderr = false;
    game_ = startGame(o);
    if (auto* desk = game_->platform<replay::Desk>()) {
        desk->setRecording(false);
        desk->setGhosts(false);  // a proof rides alone: nothing of the data folder's
    }
}

std::string Prover::levelScene(int level) {
    // Empty for a number out of range, and below for a level the scene list has no entry for.
    if (level < 1 || level > names::kLevelCount) return "";
    if (!game_) start();
    const engine::SceneEntry* e = game_->scenes().entry(names::levelIndex(level));
    return e ? e->name : "";
}

Proof Prover::prove(std::span<const std::uint8_t> bytes, const Claim& claim) {
    try {
        if (!game_) start();
        if (!claim.levelFile.empty()) {
            Proof p;
            const std::string text(reinterpret_cast<const char*>(claim.levelFile.data()),
                                   claim.levelFile.size());
            // Refused in the reader's and the builder's words before anything rides it.
            try {
                levels::buildScene(levels::parse(text, "the level"), "the level");
            } catch (const levels::LevelError& e) {
                p.why = e.what();
                return p;
            }
            // The game builds and digests a level from its file, as it does one a player
            // opens; the file's place is no part of its digest.
            const std::filesystem::path file = folder_ / "proving.level.json";
            {
                // Each proof overwrites the level of the one before. The block closes the file
                // before the game reads it.
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                out.write(text.data(), static_cast<std::streamsize>(text.size()));
                if (!out.flush()) {
                    p.why = "the server could not ride the replay: cannot write " + file.string();
                    return p;
                }
            }
            game_->scenes().addScene(kLevelFileScene, file.string(), kLevelBuilder);
        }
        return app::prove(*game_, bytes, claim);
    } catch (const std::exception& e) {
        // An exception may leave the game half way through a ride, so it is not used again.
        game_.reset();
        Proof p;
        p.why = std::string("the server could not ride the replay: ") + e.what();
        return p;
    }
}

}  // namespace app
