#pragma once
// The six upgrade lines the store sells and the save record keeps: how many steps of each
// line the player has bought.

#include <algorithm>
#include <cstdint>

namespace save {

struct Upgrades {
    // The lines, in the record's order (the store shows them in the same order).
    enum Line { kEnergy, kPins, kSiren, kEngine, kMaxspeed, kSuspension, kLineCount };
    // Steps in a line: level 0 is nothing bought, kTop the line complete.
    static constexpr std::int32_t kTop = 5;
    // Each line's member name in the save file and the save tool's JSON, in line order.
    static constexpr const char* kNames[kLineCount] = {"energy", "pins",     "siren",
                                                       "engine", "maxspeed", "suspension"};

    // As stored: the store only sells 0 to kTop, but a hand-edited or foreign save file may
    // hold any number, and the record keeps it as it is.
    std::int32_t energy = 0;      // rear tyre grip
    std::int32_t pins = 0;        // lean: the tilting torque of the pedals
    std::int32_t siren = 0;       // siren time; changes nothing on the scooter
    std::int32_t engine = 0;      // rear motor torque
    std::int32_t maxspeed = 0;    // rear motor top speed
    std::int32_t suspension = 0;  // suspension damping

    std::int32_t& operator[](int line) { return this->*member(line); }
    std::int32_t operator[](int line) const { return this->*member(line); }

    // The level a stored level is ridden and sold at: the nearest one of 0 to kTop.
    static constexpr std::int32_t applicable(std::int32_t level) {
        return std::clamp(level, std::int32_t{0}, kTop);
    }
    // Every line at its applicable level.
    Upgrades clamped() const {
        Upgrades u;
        for (int i = 0; i < kLineCount; ++i) u[i] = applicable((*this)[i]);
        return u;
    }
    // Whether some line, or every line, is complete (at kTop or, hand-edited, beyond).
    bool anyComplete() const {
        for (int i = 0; i < kLineCount; ++i)
            if ((*this)[i] >= kTop) return true;
        return false;
    }
    bool allComplete() const {
        for (int i = 0; i < kLineCount; ++i)
            if ((*this)[i] < kTop) return false;
        return true;
    }

    friend bool operator==(const Upgrades&, const Upgrades&) = default;

  private:
    static constexpr std::int32_t Upgrades::*member(int line) {
        constexpr std::int32_t Upgrades::*kMembers[kLineCount] = {
            &Upgrades::energy, &Upgrades::pins,     &Upgrades::siren,
            &Upgrades::engine, &Upgrades::maxspeed, &Upgrades::suspension};
        return kMembers[line];
    }
};

}  // namespace save
