#pragma once
// How the local network answers a load: after a short random wait in real
// time (the frames' unscaled seconds, so a suspended game still waits), it
// fills the request or reports a failure, as often as its fill rate says.
// Its random numbers are seeded from the game's seed, so a run replays.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/random.h"

namespace engine {
class Game;
}

namespace engine::ads {

class LoadScheduler {
  public:
    // Told whether the request was filled, and if not, why.
    using Done = std::function<void(bool filled, const std::string& failure)>;

    LoadScheduler(Game& game, std::uint64_t seed);

    // Share of requests filled, 0 to 1 (clamped).
    void setFillRate(double rate);
    double fillRate() const { return fillRate_; }
    // The message of a request that was not filled.
    void setFailureMessage(std::string message) { failure_ = std::move(message); }
    const std::string& failureMessage() const { return failure_; }
    // Range of the wait before an answer, real seconds (min <= max, both >= 0).
    void setDelayRange(double minSeconds, double maxSeconds);
    double minDelay() const { return minDelay_; }
    double maxDelay() const { return maxDelay_; }

    // Starts a request; done runs on the frame thread between frames, at the
    // earliest on the next frame, never inside this call.
    void start(Done done);
    // Answers the request with this failure instead of drawing one (a request
    // the network refuses outright still takes its time).
    void startFailing(std::string failure, Done done);
    // Requests not yet answered.
    std::size_t pending() const { return loads_.size(); }

  private:
    struct Load {
        double remaining;     // real seconds until the answer
        std::string refusal;  // a fixed failure, or empty to draw from the fill rate
        Done done;
    };
    void enqueue(std::string refusal, Done done);
    void tick();

    Game& game_;
    Random random_;
    double fillRate_ = 1.0;  // house ads: there is always one to show; tests lower it
    std::string failure_ = "No fill";
    double minDelay_ = 0.3;
    double maxDelay_ = 1.5;
    std::vector<Load> loads_;
    bool ticking_ = false;  // a tick is posted for the next frame
};

}  // namespace engine::ads
