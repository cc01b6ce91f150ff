#pragma once
// What the server asks of whoever proves a posted time: a post, and the
// verdict of riding its replay again. The server runs the proofs on a worker
// pool of their own (server/worker_pool.h), so a flood of posts waits in a
// bounded queue and never delays the relay; the game itself rides the
// replays (server/game_prover.h), the server core knows nothing of it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace server {

// A post waiting for its proof.
struct ProofJob {
    std::int64_t account = 0;
    int board = 0;                     // level 1..20; 0 for a player's level
    std::int64_t score = 0;            // milliseconds
    std::vector<std::uint8_t> replay;  // the replay's file bytes
    // A player's level (its file's bytes) the replay must ride: the one published with it, or
    // the published one a time is posted on. Empty for a level of the game's own.
    std::vector<std::uint8_t> level;
    // The replays other accounts keep on the board at this very time: a copy of one of them,
    // whatever name it now carries, is no ride of this account.
    std::vector<std::vector<std::uint8_t>> others;
};

struct ProofVerdict {
    bool proved = false;
    std::string why;   // for the player, when not proved
    std::string ride;  // a digest of the ride's level, start and inputs, whoever's name it carries
};

// Rides a job's replay. Made on the proof worker's own thread at the first post, and called
// there alone (a prover that keeps a game keeps it on one thread).
using ProveFn = std::function<ProofVerdict(const ProofJob&)>;
using ProverMaker = std::function<ProveFn()>;

}  // namespace server
