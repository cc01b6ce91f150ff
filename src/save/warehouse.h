#pragma once
// The save record: everything the player has earned, as one object.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "save/upgrades.h"

namespace save {

struct scoreaccess;

class warehouse {
  public:
    // Number of levels, and so the length of the best-time array; never stored.
    static constexpr std::int32_t asize = 20;
    // The best-time array: seconds per level, entry i is level i + 1, 0 = no time yet.
    using scorearray = std::array<float, asize>;

    std::int32_t coins = 0;           // coins the player owns
    std::optional<std::string> name;  // player name (UTF-8); absent on a new record
    Upgrades upgrades;                // the six upgrade levels, stored in line order
    float music = 0;                  // music volume, decibels (the mixer's "musicvol")
    float sound = 0;                  // sound-effect volume, decibels (the mixer's "sfxvol")

    // A new record: all numbers 0, no name, twenty times of 0 s.
    warehouse();
    // Copies own a separate best-time array: a copy is a new record, not a view of this one.
    warehouse(const warehouse& other);
    // Replaces every field with a copy of other's, giving this record a new best-time array.
    warehouse& operator=(const warehouse& other);
    // Moves take the other record's array along; the moved-from record has none.
    warehouse(warehouse&&) noexcept = default;
    // Moves take the other record's array along; the moved-from record has none.
    warehouse& operator=(warehouse&&) noexcept = default;

    // Sets coins, name and the six upgrade levels.
    void warehousestore(std::int32_t intcoins, std::optional<std::string> nameStr,
                        const Upgrades& levels);
    // Sets both volume settings, decibels.
    void settingss(float musics, float sounds);
    // Sets the best time of level llevel + 1 to lscore seconds. False, changing nothing, when
    // llevel is outside 0 to 19 or the record has no array; the caller's operation must stop.
    [[nodiscard]] bool levels(float lscore, std::int32_t llevel);
    // The record's own best-time array (shared, not copied): a holder sees later levels()
    // calls on this record. Null when the record carries no array.
    std::shared_ptr<scorearray> scoreb() const { return score_; }

    // Same stored content: floats compare by bit pattern, so this is "encodes to the same
    // bytes" (NaN equals itself, 0 and -0 differ).
    bool operator==(const warehouse& other) const;

  private:
    friend struct scoreaccess;  // readers of stored records, which may carry no array
    std::shared_ptr<scorearray> score_;
};

}  // namespace save
