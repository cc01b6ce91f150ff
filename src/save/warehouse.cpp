/*
 * Builds, copies, fills and compares the save record. The best times sit behind a shared pointer
 * that can be null, so copying, levels() and comparison each allow for a record without an array.
 */
#include "save/warehouse.h"

#include <bit>
#include <utility>

namespace save {

warehouse::warehouse() : score_(std::make_shared<scorearray>()) {}

warehouse::warehouse(const warehouse& other)
    : coins(other.coins),
      name(other.name),
      upgrades(other.upgrades),
      music(other.music),
      sound(other.sound),
      score_(other.score_ ? std::make_shared<scorearray>(*other.score_) : nullptr) {}

warehouse& warehouse::operator=(const warehouse& other) {
    if (this != &other) {
        // The copy is finished before anything here changes, so a failed allocation leaves this
        // record as it was. Whoever holds the old array from scoreb() keeps it, cut off from this
        // record.
        warehouse copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void warehouse::warehousestore(std::int32_t intcoins, std::optional<std::string> nameStr,
                               const Upgrades& levels) {
    coins = intcoins;
    name = std::move(nameStr);
    upgrades = levels;
}

void warehouse::settingss(float musics, float sounds) {
    music = musics;
    sound = sounds;
}

bool warehouse::levels(float lscore, std::int32_t llevel) {
    if (!score_ || llevel < 0 || llevel >= asize) return false;
    (*score_)[static_cast<std::size_t>(llevel)] = lscore;
    return true;
}

namespace {

bool samebits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

}  // namespace

bool warehouse::operator==(const warehouse& other) const {
    if (coins != other.coins || name != other.name || upgrades != other.upgrades ||
        !samebits(music, other.music) || !samebits(sound, other.sound))
        return false;
    // Two records without an array match; one without never equals one with, even if its times are
    // all 0.
    if (!score_ || !other.score_) return !score_ && !other.score_;
    for (std::size_t i = 0; i < score_->size(); ++i)
        if (!samebits((*score_)[i], (*other.score_)[i])) return false;
    return true;
}

}  // namespace save
