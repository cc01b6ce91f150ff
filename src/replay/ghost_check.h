#pragma once
// A run downloaded from a game server's top ten, checked before it is raced as a ghost: its
// replay rides again headless on this game's own level data, in a child `scooter
// --verify-replay FILE --ghost-track TRACK` (one game a process: the race state and the sound
// are the process's), which writes the poses it rode through. The run is taken only when that
// ride reaches the finish at the board's time; anything else is refused in words. The child is
// waited for without blocking the frame: poll() each frame.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "replay/replay_desk.h"

namespace replay {

class GhostCheck {
  public:
    struct Setup {
        std::filesystem::path rider;   // the scooter program; empty: nothing can be checked
        std::filesystem::path assets;  // the game's data folder, which the child rides on
        std::filesystem::path folder;  // the check's own files go here (made; removed after)
        std::string scene;             // the level the run must be of ("level3")
        // A child riding longer than this is stopped and the run refused: a replay the board
        // took rides a few hundred milliseconds (a proof of a posted hour takes about 4 s).
        std::chrono::milliseconds limit{60'000};
    };
    struct Result {
        bool ok = false;
        std::string why;  // for the player, when refused
        GhostRun run;     // ok: the poses, the finish and the splits as ridden again here
    };

    // The run as the server sent it: whose, its board time (milliseconds) and its replay file.
    // A run refused without riding has its result at the first poll.
    GhostCheck(Setup setup, std::string name, std::int64_t boardMs,
               std::vector<std::uint8_t> replayBytes);
    // A child still riding is stopped and reaped; the check's files go.
    ~GhostCheck();
    GhostCheck(const GhostCheck&) = delete;
    GhostCheck& operator=(const GhostCheck&) = delete;

    // The result once the child has ended (or at once for a run refused unridden); nullopt
    // while it rides.
    std::optional<Result> poll();

  private:
    std::string screen() const;  // why the header alone refuses the run; "" when it may ride
    Result finish(int status);
    void refuse(std::string why);

    Setup setup_;
    std::string name_;
    std::int64_t boardMs_ = 0;
    std::vector<std::uint8_t> bytes_;
    std::chrono::steady_clock::time_point started_;
    pid_t child_ = -1;
    std::optional<Result> result_;
};

}  // namespace replay
