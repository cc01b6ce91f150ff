/*
 * Checks recorded times by riding their replays again in the game. gameProver() makes functions
 * that judge one submitted run at a time and also turn down copies of other players' runs.
 * verifyBoards() instead walks the boards already in a store, prints a verdict per entry and
 * returns an exit status. Both give app::Prover a scene, the claimed score and, for a player's
 * level, the bytes of its file.
 */
#include "server/game_prover.h"

#include <cstdio>
#include <memory>

#include "app/level_scenes.h"
#include "app/proof.h"
#include "server/sha256.h"
#include "server/store.h"

namespace server {

namespace {

// The ride's level, start and inputs, whoever's name and game it carries.
std::string rideDigest(const replay::Replay& ride) {
    // Works on a copy, so the caller's ride keeps its name and version. With both cleared, the
    // same inputs sent under two names give one digest.
    replay::Replay anyone = ride;
    anyone.player.clear();
    anyone.gameVersion.clear();
    const Digest d = sha256(replay::encode(anyone));
    return std::string(d.begin(), d.end());
}

}  // namespace

ProverMaker gameProver(std::filesystem::path assets) {
    return [assets]() -> ProveFn {
        // Built anew on each call of the maker, so separate ProveFns do not share a game, while
        // copies of one ProveFn do. An exception from starting the game is not caught here and
        // reaches the maker's caller.
        auto prover = assets.empty() ? std::make_shared<app::Prover>()
                                     : std::make_shared<app::Prover>(assets);
        return [prover](const ProofJob& job) {
            ProofVerdict v;
            const std::string scene =
                job.level.empty() ? prover->levelScene(job.board) : app::kLevelFileScene;
            // Reached for a board number the game does not know; a job with level bytes uses the
            // fixed scene instead.
            if (scene.empty()) {
                v.why = "the server's game has no level " + std::to_string(job.board);
                return v;
            }
            app::Proof p = prover->prove(job.replay, {scene, job.score, job.level});
            if (p.proved && p.ride) {
                // Proved, but perhaps another player's run: theirs stands, the copy does not.
                for (const auto& other : job.others) {
                    auto theirs = replay::decode(other);
                    // A stored replay that does not decode is passed over, so one bad entry cannot
                    // block a new run.
                    if (theirs.replay && app::sameRide(*theirs.replay, *p.ride)) {
                        v.why = "this replay is another player's run, on the board already";
                        return v;
                    }
                }
            }
            v.proved = p.proved;
            v.why = p.why;
            // Filled whenever the prover hands back a ride, even one that was not proved; a copy
            // has returned earlier, without a digest.
            if (p.ride) v.ride = rideDigest(*p.ride);
            return v;
        };
    };
}

// Returns 0 when no entry failed, which includes empty boards, 1 when some did, and 2 when the
// check could not be completed. A 2 can follow verdicts already printed, and then no totals line
// appears.
int verifyBoards(const std::string& db, const std::filesystem::path& data, int level,
                 const std::filesystem::path& assets, std::ostream& out, std::ostream& err) {
    std::string error;
    if (db.empty() && !std::filesystem::exists(data / "accounts.db")) {
        err << "no leaderboards in " << data.string() << " (no accounts.db there)\n";
        return 2;
    }
    auto store = openStore(db, data, error);
    if (!store) {
        err << error << "\n";
        return 2;
    }
    std::unique_ptr<app::Prover> prover;
    try {
        prover = assets.empty() ? std::make_unique<app::Prover>()
                                : std::make_unique<app::Prover>(assets);
    } catch (const std::exception& e) {
        err << "cannot start the game to ride the replays: " << e.what() << "\n";
        return 2;
    }
    // Every entry of a board, however long it grows.
    constexpr size_t kEveryRow = 1'000'000'000;
    int proved = 0, failed = 0;
    auto line = [&](const app::Proof& p) {
        if (p.proved) {
            out << "proved\n";
            ++proved;
        } else {
            out << "NOT PROVED: " << p.why << "\n";
            ++failed;
        }
    };
    // Milliseconds to seconds with three decimals: 83456 becomes "83.456 s".
    auto timeText = [](std::int64_t ms) {
        char time[32];
        std::snprintf(time, sizeof time, "%.3f s", static_cast<double>(ms) / 1000);
        return std::string(time);
    };
    // A single level gives a range of one: 3 runs from 3 to 3. A number below 1 rides no board,
    // because the loop tests for it.
    const int first = level == kEveryBoard ? 1 : level,
              last = level == kEveryBoard ? engine::net::kBoards : level;
    for (int board = first; board >= 1 && board <= last; ++board) {
        auto runs = store->runs(board, kEveryRow);
        if (!runs) {
            err << store->error() << "\n";
            return 2;
        }
        const std::string scene = prover->levelScene(board);
        size_t place = 0;
        for (const KeptRun& run : *runs) {
            ++place;
            out << "level " << board << ", " << place << ". " << run.name << ", "
                << timeText(run.score) << ": ";
            // A time without a replay cannot be ridden, so it counts as failed and makes the final
            // status 1.
            if (run.replay.empty()) {
                out << "NOT PROVED: no replay of it is kept\n";
                ++failed;
                continue;
            }
            line(prover->prove(run.replay, {scene, run.score, {}}));
        }
    }
    // The players' levels, newest first, each one's board ridden on its published file.
    constexpr size_t kListed = 100;
    // Pages through offsets 0, 100, 200 and so on until the store says there are no more. When one
    // numbered board was asked for, the condition is false from the start.
    for (size_t offset = 0; level == kEveryBoard || level == kPlayersLevels; offset += kListed) {
        auto page = store->browse(engine::net::LevelOrder::kNewest, offset, kListed);
        if (!page) {
            err << store->error() << "\n";
            return 2;
        }
        for (const auto& listed : page->levels) {
            std::optional<std::vector<std::uint8_t>> file;
            engine::net::LevelInfo info;
            // A failure in either call ends up as an empty runs, so one check below reports both.
            auto runs = store->levelFile(listed.level, false, file, info)
                            ? store->levelRuns(listed.level, kEveryRow)
                            : std::nullopt;
            if (!runs) {
                err << store->error() << "\n";
                return 2;
            }
            size_t place = 0;
            for (const KeptRun& run : *runs) {
                ++place;
                out << "\"" << listed.name << "\" by " << listed.author << ", " << place << ". "
                    << run.name << ", " << timeText(run.score) << ": ";
                if (!file || file->empty()) {
                    out << "NOT PROVED: the level's file is gone\n";
                    ++failed;
                    continue;
                }
                line(prover->prove(run.replay, {app::kLevelFileScene, run.score, *file}));
            }
        }
        if (!page->more) break;
    }
    out << proved << " time" << (proved == 1 ? "" : "s") << " proved, " << failed << " not\n";
    return failed == 0 ? 0 : 1;
}

}  // namespace server
