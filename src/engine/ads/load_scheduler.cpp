/*
 * Queues requests with a random wait and counts them down in a tick that posts itself again while
 * requests remain. The ticking_ flag keeps at most one tick posted, whether a request or the tick
 * itself asks for it.
 */
#include "engine/ads/load_scheduler.h"

#include <algorithm>
#include <utility>

#include "engine/core/game.h"

namespace engine::ads {

namespace {
// Keeps the ads' draws apart from the game's own stream for the same seed.
constexpr std::uint64_t kSeedSalt = 0xad5ad5ad5ad5ad5ull;
}  // namespace

LoadScheduler::LoadScheduler(Game& game, std::uint64_t seed)
    : game_(game), random_(seed ^ kSeedSalt) {}

void LoadScheduler::setFillRate(double rate) {
    fillRate_ = std::clamp(rate, 0.0, 1.0);
}

void LoadScheduler::setDelayRange(double minSeconds, double maxSeconds) {
    // The minimum is settled first and the maximum raised to it, so a range of 2 to 1 becomes 2 to
    // 2.
    minDelay_ = std::max(0.0, minSeconds);
    maxDelay_ = std::max(minDelay_, maxSeconds);
}

void LoadScheduler::start(Done done) {
    enqueue({}, std::move(done));
}

void LoadScheduler::startFailing(std::string failure, Done done) {
    enqueue(std::move(failure), std::move(done));
}

void LoadScheduler::enqueue(std::string refusal, Done done) {
    double wait = random_.range(static_cast<float>(minDelay_), static_cast<float>(maxDelay_));
    loads_.push_back({wait, std::move(refusal), std::move(done)});
    if (!ticking_) {
        ticking_ = true;
        game_.post([this] { tick(); });
    }
}

void LoadScheduler::tick() {
    ticking_ = false;
    double dt = game_.time().unscaledDeltaTime;
    // Due loads leave the queue before being answered, because a done callback may start a load
    // and grow loads_ during the loop.
    std::vector<Load> due;
    for (auto it = loads_.begin(); it != loads_.end();) {
        it->remaining -= dt;
        if (it->remaining <= 0) {
            due.push_back(std::move(*it));
            it = loads_.erase(it);
        } else {
            ++it;
        }
    }
    // Answers may start new requests; those wait from the next frame on.
    for (auto& load : due) {
        // Drawn even for a refused load, so each answer uses up one number and refusals do not
        // shift the sequence.
        float draw = random_.range(0.f, 1.f);
        if (!load.refusal.empty())
            load.done(false, load.refusal);
        else if (fillRate_ >= 1.0 || draw < fillRate_)
            load.done(true, {});
        else
            load.done(false, failure_);
    }
    // An answer may already have posted a tick through enqueue; a second would take the frame's
    // time off twice.
    if (!loads_.empty() && !ticking_) {
        ticking_ = true;
        game_.post([this] { tick(); });
    }
}

}  // namespace engine::ads
