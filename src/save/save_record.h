#pragma once
// The save record: everything the player has earned, as one object.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "save/upgrades.h"

namespace save {

struct BestTimesAccess;

class SaveRecord {
  public:
    // Number of levels, and so the length of the best-time array; never stored.
    static constexpr std::int32_t kLevelCount = 20;
    // The best-time array: seconds per level, entry i is level i + 1, 0 = no time yet.
    using BestTimes = std::array<float, kLevelCount>;

    std::int32_t coins = 0;           // coins the player owns
    std::optional<std::string> name;  // player name (UTF-8); absent on a new record
    Upgrades upgrades;                // the six upgrade levels, stored in line order
    float music = 0;                  // music volume, decibels (the mixer's "musicvol")
    float sound = 0;                  // sound-effect volume, decibels (the mixer's "sfxvol")

    // A new record: all numbers 0, no name, twenty times of 0 s.
    SaveRecord();
    // Copies own a separate best-time array: a copy is a new record, not a view of this one.
    SaveRecord(const SaveRecord& other);
    // Replaces every field with a copy of other's, giving this record a new best-time array.
    SaveRecord& operator=(const SaveRecord& other);
    // Moves take the other record's array along; the moved-from record has none.
    SaveRecord(SaveRecord&&) noexcept = default;
    // Moves take the other record's array along; the moved-from record has none.
    SaveRecord& operator=(SaveRecord&&) noexcept = default;

    // Sets coins, name and the six upgrade levels.
    void setProgress(std::int32_t newCoins, std::optional<std::string> newName,
                     const Upgrades& newUpgrades);
    // Sets both volume settings, decibels.
    void setVolumes(float musicDb, float soundDb);
    // Sets the best time of level index + 1 to seconds. False, changing nothing, when
    // index is outside 0 to 19 or the record has no array; the caller's operation must stop.
    [[nodiscard]] bool setBestTime(float seconds, std::int32_t index);
    // The record's own best-time array (shared, not copied): a holder sees later setBestTime()
    // calls on this record. Null when the record carries no array.
    std::shared_ptr<BestTimes> bestTimes() const { return bestTimes_; }

    // Same stored content: floats compare by bit pattern, so this is "encodes to the same
    // bytes" (NaN equals itself, 0 and -0 differ).
    bool operator==(const SaveRecord& other) const;

  private:
    friend struct BestTimesAccess;  // readers of stored records, which may carry no array
    std::shared_ptr<BestTimes> bestTimes_;
};

}  // namespace save
