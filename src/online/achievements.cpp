#include "online/achievements.h"

#include <algorithm>

#include "common/medals.h"
#include "common/names.h"
#include "engine/core/files.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "online/level_list.h"
#include "online/online_race.h"
#include "save/savefile.h"

namespace {
constexpr int kFirstHardLevel = 4;  // the levels where holding the gas is not enough
constexpr const char* kCheckpointTag = "pinsst";
}  // namespace

void AchievementTracker::start() {
    auto& scene = game().scene();
    if (auto* o = scene.findWithTag(names::kOnlineRaceTag)) online_ = o->get<OnlineRace>();
    coinsInLevel = static_cast<int>(scene.findAllWithTag(names::kCoinTag).size());
    chased = !scene.findAllWithTag(kCheckpointTag).empty();
    upgrades();
}

void AchievementTracker::raceEnded(const online::RaceEnd& end) {
    if (!done_) ended_ = end;
}

// The unlocks wait for this component's frame, as the platform is told of
// them after the level end has done its work.
void AchievementTracker::update() {
    if (done_ || !ended_) return;
    done_ = true;
    finished(*ended_);
}

void AchievementTracker::unlock(std::string_view id) {
    if (online_) online_->unlockAchievement(std::string(id));
}

void AchievementTracker::upgrades() {
    // The record as the race starts: the race controller reads the same one.
    auto read = save::readsavefile(save::savepath(game().files().dataFolder()));
    if (!read.record) return;
    const auto& r = *read.record;
    if (r.bestTimes()) times_ = *r.bestTimes();
    if (r.upgrades.anyComplete()) unlock("fullupgrade");
    if (r.upgrades.allComplete()) unlock("allupgrades");
    if (r.coins >= 100) unlock("coins100");
}

void AchievementTracker::finished(const online::RaceEnd& end) {
    if (!end.finished) return;
    const int level = names::levelAt(game().scenes().activeIndex());
    // A level past the twenty, or one played from a file, counts for none of theirs.
    if (!online::isSavedLevel(level)) return;
    unlock("firstfinish");
    if (level == 10) unlock("halfway");
    if (level == 20) unlock("finale");
    if (coinsInLevel > 0 && end.coins >= coinsInLevel) unlock("allcoins");
    if (falls == 0 && level >= kFirstHardLevel) unlock("nofall");
    if (falls > 0) unlock("comeback");
    if (chased) unlock("escape");
    if (reference > 0 && end.time > 0 && end.time < reference) unlock("reftime");
    // The levels with a time: those the record held at the start, and this one now.
    auto times = times_;
    if (level >= 1 && level <= static_cast<int>(times.size()) && end.time > 0) {
        float& best = times[static_cast<size_t>(level - 1)];
        best = best > 0 ? std::min(best, end.time) : end.time;
    }
    long timed = std::count_if(times.begin(), times.end(), [](float t) { return t > 0; });
    if (timed >= 5) unlock("fivedown");
    if (timed >= static_cast<long>(times.size())) unlock("alllevels");
    // The medals of the best times, this ride's counted.
    const medals::Table table = medals::load(game().files().assetFolder());
    if (table.size() != times.size()) return;
    bool gold = true, author = true;
    for (size_t i = 0; i < times.size(); ++i) {
        const medals::Medal m = medals::earned(times[i], table[i]);
        gold = gold && (m == medals::Medal::Gold || m == medals::Medal::Author);
        author = author && m == medals::Medal::Author;
    }
    if (gold) unlock("allgold");
    if (author) unlock("allauthor");
}

void registerAchievementTrackerType(engine::TypeRegistry& types) {
    types.add<AchievementTracker>("achievements")
        .field("reference", &AchievementTracker::reference);
}
