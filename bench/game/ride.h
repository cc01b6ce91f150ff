#pragma once
// A real game on a level (level 1 unless told), headless, ridden by holding
// the accelerator from the end of the countdown: the workload every game
// benchmark measures.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/core/game.h"

namespace game_bench {

class Ride {
  public:
    // Frames after start-up when the accelerator goes down, as the ride test does.
    static constexpr int kPressFrame = 180;
    // Frames of riding per run: about 33 s, well before the finish.
    static constexpr int kRideFrames = 2000;

    // Rides `level` of the given asset folder (default: the shipped one).
    explicit Ride(int level = 1, std::filesystem::path assets = {});
    ~Ride();
    Ride(const Ride&) = delete;
    Ride& operator=(const Ride&) = delete;

    // Starts a fresh game and rides up to the press of the accelerator, plus
    // `extra` frames.
    void restart(int extra = 1);
    engine::Game& game() { return *game_; }
    // Frames since the accelerator went down.
    int ridden() const { return ridden_; }
    // One frame of the game; returns whether it ran a physics step.
    bool frame();

  private:
    std::filesystem::path assets_;  // empty: the shipped data folder
    std::filesystem::path data_;    // a fresh persistent data folder: no save file
    std::unique_ptr<engine::Game> game_;
    int level_;
    int ridden_ = 0;
};

}  // namespace game_bench
