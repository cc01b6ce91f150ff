#pragma once
// The game's achievements and the component that unlocks them.
//
// `achievements` sits in each level scene. The race controller tells it of
// the rider's falls and of the level end (time and coins); it counts the
// level's coins and the checkpoints that end a police chase, and reads the
// save record at the start; what the ride earned it unlocks through
// `OnlineRace::unlockAchievement` on its next frame. Unlocking again is harmless: the platform
// keeps the highest progress.

#include <array>
#include <optional>
#include <string_view>

#include "engine/core/component.h"
#include "online/race_listener.h"
#include "save/save_record.h"

class OnlineRace;

namespace engine {
class TypeRegistry;
}  // namespace engine

namespace online {

struct Achievement {
    std::string_view id;     // identifier reported to the game-services platform
    std::string_view name;   // shown on the achievements page
    std::string_view takes;  // what unlocks it
};

inline constexpr std::array<Achievement, 15> kAchievements{{
    {"firstfinish", "First Finish", "Finish any level"},
    {"fivedown", "Five Down", "Set a time on five levels"},
    {"halfway", "Halfway There", "Finish level 10"},
    {"finale", "Midnight Rider", "Finish level 20"},
    {"alllevels", "Grand Tour", "Set a time on all twenty levels"},
    {"allcoins", "Coin Collector", "Pick up every coin of a level in one ride"},
    {"nofall", "Clean Ride", "Finish a level from level 4 on without a fall"},
    {"comeback", "Back on Track", "Finish a level after a fall and a continue"},
    {"escape", "Got Away", "Finish a level the police chase you through"},
    {"reftime", "Pro Rider", "Finish a level faster than its reference ride"},
    {"fullupgrade", "Fully Tuned", "Take one upgrade line to level 5"},
    {"allupgrades", "Showroom Scooter", "Take all six upgrade lines to level 5"},
    {"coins100", "Piggy Bank", "Save up 100 coins"},
    {"allgold", "Gold Standard", "Hold a gold medal on all twenty levels"},
    {"allauthor", "Author's Equal", "Match the author's time on all twenty levels"},
}};

}  // namespace online

class AchievementTracker : public engine::Component, public online::RaceListener {
  public:
    float reference = 0;  // the level's reference ride time, seconds (scene); 0 for none

    void start() override;
    void update() override;
    void riderFell() override { ++falls; }
    void raceEnded(const online::RaceEnd& end) override;

    int falls = 0;         // falls seen in this ride
    int coinsInLevel = 0;  // coins lying in the level at the start
    bool chased = false;   // the level has a police chase (checkpoints that end it)

  private:
    void unlock(std::string_view id);
    void finished(const online::RaceEnd& end);
    void upgrades();

    OnlineRace* online_ = nullptr;
    save::SaveRecord::BestTimes
        times_{};  // best times per level in the record at the start, seconds
    std::optional<online::RaceEnd> ended_;  // told of the level end, not yet looked at
    bool done_ = false;
};

void registerAchievementTrackerType(engine::TypeRegistry& types);
