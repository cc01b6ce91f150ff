#pragma once
// The game's achievements and the component that unlocks them.
//
// `achievements` sits in each level scene. It watches the race as the player
// sees it (the fall panel, the level end, the coins, the checkpoints that end
// a police chase) and reads the save record at the start and after the
// finish; what the ride earned it unlocks through `ps.unlockach`. Unlocking
// again is harmless: the platform keeps the highest progress.

#include <array>
#include <string_view>

#include "engine/core/component.h"
#include "save/warehouse.h"

class RaceController;
class Player;
class ps;

namespace engine {
class GameObject;
class TypeRegistry;
}  // namespace engine

namespace online {

struct Achievement {
    std::string_view id;     // identifier reported to the game-services platform
    std::string_view name;   // shown on the achievements page
    std::string_view takes;  // what unlocks it
};

inline constexpr std::array<Achievement, 13> kAchievements{{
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
}};

}  // namespace online

class achievements : public engine::Component {
  public:
    float reference = 0;  // the level's reference ride time, seconds (scene); 0 for none

    void start() override;
    void update() override;

    int falls = 0;         // falls seen in this ride
    int coinsInLevel = 0;  // coins lying in the level at the start
    bool chased = false;   // the level has a police chase (checkpoints that end it)

  private:
    void unlock(std::string_view id);
    void finished();
    void upgrades();

    RaceController* race_ = nullptr;
    Player* player_ = nullptr;
    ps* ps_ = nullptr;
    engine::GameObject* fallPanel_ = nullptr;
    save::warehouse::scorearray
        times_{};  // best times per level in the record at the start, seconds
    bool wasFallen_ = false;
    bool done_ = false;
};

void registerAchievementsType(engine::TypeRegistry& types);
