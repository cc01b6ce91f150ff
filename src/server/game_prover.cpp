#include "server/game_prover.h"

#include <cstdio>
#include <memory>

#include "app/proof.h"
#include "server/sha256.h"
#include "server/store.h"

namespace server {

ProverMaker gameProver(std::filesystem::path assets) {
    return [assets]() -> ProveFn {
        auto prover = assets.empty() ? std::make_shared<app::Prover>()
                                     : std::make_shared<app::Prover>(assets);
        return [prover](const ProofJob& job) {
            ProofVerdict v;
            const std::string scene = prover->levelScene(job.board);
            if (scene.empty()) {
                v.why = "the server's game has no level " + std::to_string(job.board);
                return v;
            }
            app::Proof p = prover->prove(job.replay, {scene, job.score});
            if (p.proved && p.ride) {
                // Proved, but perhaps another player's run: theirs stands, the copy does not.
                for (const auto& other : job.others) {
                    auto theirs = replay::decode(other);
                    if (theirs.replay && app::sameRide(*theirs.replay, *p.ride)) {
                        v.why = "this replay is another player's run, on the board already";
                        return v;
                    }
                }
            }
            v.proved = p.proved;
            v.why = p.why;
            if (p.ride) {
                replay::Replay anyone = *p.ride;
                anyone.player.clear();
                anyone.gameVersion.clear();
                const Digest d = sha256(replay::encode(anyone));
                v.ride.assign(d.begin(), d.end());
            }
            return v;
        };
    };
}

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
    const int first = level == 0 ? 1 : level, last = level == 0 ? engine::net::kBoards : level;
    for (int board = first; board <= last; ++board) {
        auto runs = store->runs(board, kEveryRow);
        if (!runs) {
            err << store->error() << "\n";
            return 2;
        }
        const std::string scene = prover->levelScene(board);
        size_t place = 0;
        for (const KeptRun& run : *runs) {
            ++place;
            char time[32];
            std::snprintf(time, sizeof time, "%.3f s", static_cast<double>(run.score) / 1000);
            out << "level " << board << ", " << place << ". " << run.name << ", " << time << ": ";
            if (run.replay.empty()) {
                out << "NOT PROVED: no replay of it is kept\n";
                ++failed;
                continue;
            }
            app::Proof p = prover->prove(run.replay, {scene, run.score});
            if (p.proved) {
                out << "proved\n";
                ++proved;
            } else {
                out << "NOT PROVED: " << p.why << "\n";
                ++failed;
            }
        }
    }
    out << proved << " time" << (proved == 1 ? "" : "s") << " proved, " << failed << " not\n";
    return failed == 0 ? 0 : 1;
}

}  // namespace server
