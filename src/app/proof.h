#pragma once
// Proof of a posted time: the replay that claims it is ridden again headless
// on this game's own level files, and the time stands only if the replay
// finishes there, bit for bit. The game server proves every leaderboard post
// so; whoever else must believe a ride (a published level's author run) asks
// the same function.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/boot.h"
#include "replay/replay_file.h"

namespace app {

// What a post says of its replay.
struct Claim {
    std::string scene;    // the level it must ride ("level4"; kLevelFileScene for a player's)
    std::int64_t ms = 0;  // the time posted, milliseconds, as the game rounds its finish
    // A player's level file (its bytes) for the replay to ride, built as the game builds one
    // it plays from a file; empty for a level of the game's own.
    std::span<const std::uint8_t> levelFile;
};

struct Proof {
    bool proved = false;
    std::string why;                     // for the player, when not proved
    std::optional<replay::Replay> ride;  // the decoded replay, once it was read
    float finishTime = 0;                // the finish ridden again, seconds (proved only)
};

// Race frames beyond the claimed time a proof will ride: the countdown, pauses and a fall's
// slow motion take frames the race clock does not count. Five minutes of them (at 60 frames
// a second) bounds what one hostile post can cost (a ride of a posted hour is about 4 s).
inline constexpr std::int64_t kSpareFrames = 60 * 300;

// Whether two replays ride the same race: the same level, start and inputs, whoever's name and
// whichever game version they carry.
bool sameRide(const replay::Replay& a, const replay::Replay& b);

// Why the replay cannot prove the claim without riding it ("" when it may): another level,
// another game version, no finish, another time, far too many frames.
std::string screen(const replay::Replay& r, const Claim& claim);

// Decodes, screens and rides the replay in a headless game already started (its random
// source reseeded with the replay's seed first, so no proof depends on the one before). A
// claim on a player's level rides the scene the game's list has under kLevelFileScene.
Proof prove(engine::Game& game, std::span<const std::uint8_t> bytes, const Claim& claim);

// A headless game kept for proofs, on a data folder of its own that goes with it. One game
// runs on one thread at a time (the game's singletons are the process's), so a prover is
// used by one thread.
class Prover {
  public:
    // Throws when the game cannot start from the assets.
    explicit Prover(std::filesystem::path assets = SCOOTER_DATA_DIR);
    ~Prover();
    Prover(const Prover&) = delete;
    Prover& operator=(const Prover&) = delete;

    // A game that threw mid-ride is built again for the next proof. A claim's level file is
    // read and built with the game's own reader and limits (a fault refused with the reader's
    // words) and ridden as the game rides a level file: the replay must have been recorded on
    // the scene that file builds.
    Proof prove(std::span<const std::uint8_t> bytes, const Claim& claim);
    // The scene name of a level of the game's build list (1..20); empty for none.
    std::string levelScene(int level);

  private:
    void start();
    std::filesystem::path assets_, folder_;
    std::unique_ptr<engine::Game> game_;
};

}  // namespace app
