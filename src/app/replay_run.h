#pragma once
// Replays ridden again by the game itself: headless, to prove what a replay
// reproduces (scooter --verify-replay, the game server's proof of a posted
// time), or in a window to watch one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/boot.h"
#include "replay/replay_desk.h"
#include "replay/replay_file.h"

namespace app {

// Why a replay cannot be played in this game, or "" when it can: a scene the
// game lacks, or a level whose scene data no longer match the replay's digest.
std::string unplayable(engine::Game& game, const replay::Replay& r);

// Loads r's level in game as a single-player race that r plays. False and
// *error when it cannot be played (see unplayable).
bool startPlayback(engine::Game& game, const replay::Replay& r, std::string* error);

struct Verdict {
    std::string refused;      // why it was not ridden at all; empty when it was
    replay::Outcome outcome;  // what the game reproduced
    bool sameGame = false;    // recorded by this game's version
    bool matches = false;     // the reproduced end is the recorded one, the finish bit for bit
    std::vector<replay::Pose> track;  // where the scooter stood each race frame (when asked)
};

// Rides r again headless in a game of its own (its seed, a fresh data folder
// that is removed afterwards: nothing of the player's is read or written).
// With withTrack, the verdict keeps the poses the ride went through (a ghost of it).
Verdict verify(const replay::Replay& r, const std::filesystem::path& assets = SCOOTER_DATA_DIR,
               bool withTrack = false);

// Rides r again in a game already started (headless): the way a server proves
// many posts without starting a game for each.
Verdict verifyIn(engine::Game& game, const replay::Replay& r, bool withTrack = false);

// The verdict as the JSON that --verify-replay prints.
nlohmann::json verdictJson(const replay::Replay& r, const Verdict& v);

// Whether two race times are the same float, bit for bit.
bool sameTime(float a, float b);

}  // namespace app
