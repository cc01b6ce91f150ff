#pragma once
// Rides that check what a level asks of a player, shared by the ride tests,
// the level report and the riding bots: the upgrade sets a level must hold
// against, and what holding the accelerator alone does on one of them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "save/save_record.h"

namespace app {

// A save's upgrade levels under a short name ("stock", "maxspeed 3", "all 5", "random 2").
struct UpgradeSet {
    std::string name;
    save::SaveRecord record;
};

// Stock; each of the six lines alone at 1, 3 and 5; all at 5; and four sets
// drawn from a fixed seed (the same on every run).
std::vector<UpgradeSet> upgradeSets();

// How a ride ended: a finish, a fall (the fall panel), the scooter stuck (no
// metre in five seconds), or still riding when the time ran out.
struct RideEnd {
    enum Kind { kFinish, kFall, kStuck, kRiding } kind = kRiding;
    float seconds = 0;  // race clock at the finish
    float x = 0;        // metres: where it ended
    std::string describe() const;
};

// Holds the accelerator from `pressFrame` (by default from before GO: it drives
// from the GO frame) for two minutes on `level` with
// `record` as the save, in a fresh data folder `scratch` (emptied), with the
// game's data folder `assets`.
RideEnd holdTheAccelerator(int level, const save::SaveRecord& record,
                           const std::filesystem::path& scratch,
                           const std::filesystem::path& assets = SCOOTER_DATA_DIR,
                           std::int64_t pressFrame = 30);

}  // namespace app
