/*
 * Implements the record's copying, checked writes and bitwise comparison. The best-time array sits
 * behind a shared_ptr, so a member-wise copy would leave two records writing to one array; the
 * copy constructor clones it, copy assignment goes through that constructor, and moves hand the
 * pointer on.
 */
#include "save/save_record.h"

#include <bit>
#include <utility>

namespace save {

SaveRecord::SaveRecord() : bestTimes_(std::make_shared<BestTimes>()) {}

SaveRecord::SaveRecord(const SaveRecord& other)
    : coins(other.coins),
      name(other.name),
      upgrades(other.upgrades),
      music(other.music),
      sound(other.sound),
      bestTimes_(other.bestTimes_ ? std::make_shared<BestTimes>(*other.bestTimes_) : nullptr) {}

SaveRecord& SaveRecord::operator=(const SaveRecord& other) {
    if (this != &other) {
        // Copying first means that an allocation failure throws before this record has changed;
        // the noexcept move then only hands the parts over.
        SaveRecord copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void SaveRecord::setProgress(std::int32_t newCoins, std::optional<std::string> newName,
                             const Upgrades& newUpgrades) {
    coins = newCoins;
    name = std::move(newName);
    upgrades = newUpgrades;
}

void SaveRecord::setVolumes(float musicDb, float soundDb) {
    music = musicDb;
    sound = soundDb;
}

bool SaveRecord::setBestTime(float seconds, std::int32_t index) {
    if (!bestTimes_ || index < 0 || index >= kLevelCount) return false;
    (*bestTimes_)[static_cast<std::size_t>(index)] = seconds;
    return true;
}

namespace {

bool samebits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

}  // namespace

bool SaveRecord::operator==(const SaveRecord& other) const {
    if (coins != other.coins || name != other.name || upgrades != other.upgrades ||
        !samebits(music, other.music) || !samebits(sound, other.sound))
        return false;
    // A missing array equals only another missing one, not twenty zeros; past this line both
    // pointers can be dereferenced.
    if (!bestTimes_ || !other.bestTimes_) return !bestTimes_ && !other.bestTimes_;
    for (std::size_t i = 0; i < bestTimes_->size(); ++i)
        if (!samebits((*bestTimes_)[i], (*other.bestTimes_)[i])) return false;
    return true;
}

}  // namespace save
