#pragma once
// The ghost a level is raced against, as the level panel picks it: the player's best run, one
// of the game server's top ten for the level, or none. A top-ten run is downloaded with its
// replay and checked (it must ride again here to its board time) before it is shown; the pick
// and what was downloaded are kept for the session. One per game
// (Game::platform<GhostPicker>()).

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "replay/ghost_check.h"
#include "replay/replay_desk.h"

namespace engine {
class Game;
}

class GhostPicker {
  public:
    // Places of a board's top ten a ghost can be picked from.
    static constexpr int kPlaces = 10;
    enum class State { Downloading, Checking, Ready, Refused };

    // rider: the scooter program that rides a downloaded run again (see replay::GhostCheck);
    // empty: top-ten runs are refused.
    GhostPicker(engine::Game& game, std::filesystem::path rider);
    ~GhostPicker();
    GhostPicker(const GhostPicker&) = delete;
    GhostPicker& operator=(const GhostPicker&) = delete;

    // Moves the level's pick along the panel's order, by +1 or -1, round: the player's best, the
    // board's first to tenth, none.
    void step(int level, int by);
    // Picks the level's ghost; a board place is downloaded and checked (once a session while it
    // comes out ready; a refused one is tried again).
    void pick(int level, replay::GhostPick pick);
    replay::GhostPick picked(int level) const;
    // Where the level's board pick stands; nullopt for the other picks.
    std::optional<State> state(int level) const;
    // The panel's line for the level's pick: "GHOST : MY BEST", "GHOST : #1 ANN 39.23" ...
    std::string line(int level) const;
    // Why the level's board pick was refused, for the player; empty otherwise.
    std::string refusal(int level) const;
    // The limits on one download (a server that never sends the run) and on one check.
    void setDownloadLimit(std::chrono::milliseconds limit) { downloadLimit_ = limit; }
    void setCheckLimit(std::chrono::milliseconds limit) { limit_ = limit; }

  private:
    struct Entry {
        State state = State::Downloading;
        std::string name;
        std::int64_t ms = 0;
        std::string why;
        replay::GhostRun run;
        std::unique_ptr<replay::GhostCheck> check;
        std::uint64_t ask = 0;  // which download its answer must be
        std::chrono::steady_clock::time_point asked;
    };
    using Key = std::pair<int, int>;  // level, place
    const Entry* entry(int level) const;
    void download(int level, int place);
    void pollChecks();
    void schedulePoll();

    engine::Game& game_;
    std::filesystem::path rider_;
    std::filesystem::path folder_;  // this game's checks' files, removed with it
    std::chrono::milliseconds downloadLimit_{30'000};
    std::chrono::milliseconds limit_{60'000};
    std::map<Key, Entry> entries_;
    std::uint64_t checks_ = 0;  // checks started, to keep their folders apart
    std::uint64_t asks_ = 0;    // downloads asked for, to know a late answer
    bool pollPosted_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // downloads' answers check it first
};
