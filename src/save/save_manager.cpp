#include "save/save_manager.h"

#include <charconv>

#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "save/savefile.h"

SaveManager* SaveManager::instance_ = nullptr;

namespace {

// Volumes as the log shows them: the shortest text that reads back as the same float.
std::string floattext(float f) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

}  // namespace

SaveManager::~SaveManager() {
    if (instance_ == this) instance_ = nullptr;
}

void SaveManager::awake() {
    if (instance_ && instance_ != this) {
        game().scene().destroy(&object());
        return;
    }
    instance_ = this;
    object().keepOnLoad();
}

void SaveManager::start() {
    path_ = save::savepath(game().files().dataFolder());
}

// Patches a copy of record, writes the copy over the file, and patches record itself only once
// the file holds the new record: a folder that cannot be written leaves record as it was, and
// record keeps its own best-time array, so holders of record.bestTimes() see every saved time.
template <class Patch>
bool SaveManager::rewrite(const char* operation, const std::string& path, Patch patch) {
    auto& log = game().log();
    failure_ = "the game could not find its save file";
    if (path.empty()) {
        log.line(std::string("saveman: ") + operation +
                 " before the save manager started; nothing saved");
        return false;
    }
    // A file there that holds no record is still the player's: it goes aside, whole, before
    // anything replaces it, and a file that cannot even be read is not replaced at all.
    save::ReadResult before = save::readsavefile(path);
    if (before.status == save::readstatus::ioerror) {
        log.line(std::string("saveman: ") + operation + " failed, nothing saved: " + before.error);
        failure_ = save::playerreason(before.oserror);
        return false;
    }
    if (before.status == save::readstatus::unreadable && !setAside(path, before.error)) {
        log.line(std::string("saveman: ") + operation + " failed, nothing saved: the unreadable " +
                 path + " cannot be kept aside");
        failure_ = "the old save file cannot be moved aside";
        return false;
    }
    if (!synced_ && before.record) adopt(*before.record);
    save::SaveRecord next = record;
    if (!patch(next)) {
        log.line(std::string("saveman: ") + operation + ": no such level; nothing saved");
        failure_ = "there is no such level";
        return false;
    }
    std::string error;
    int oserror = 0;
    if (!save::writesavefile(path, next, &error, &oserror)) {
        log.line(std::string("saveman: ") + operation + " failed, nothing saved: " + error);
        failure_ = save::playerreason(oserror);
        return false;
    }
    failure_.clear();
    patch(record);
    synced_ = true;
    return true;
}

// Field by field, so record keeps its own best-time array.
void SaveManager::adopt(const save::SaveRecord& file) {
    record.setProgress(file.coins, file.name, file.upgrades);
    record.setVolumes(file.music, file.sound);
    if (auto times = file.bestTimes())
        for (int i = 0; i < save::SaveRecord::kLevelCount; ++i)
            (void)record.setBestTime((*times)[static_cast<std::size_t>(i)], i);
}

bool SaveManager::saveFresh(int coins, const std::string& name) {
    const bool ok = rewrite("namesave", path_, [&](save::SaveRecord& w) {
        w.setProgress(coins, name, save::Upgrades{});
        w.setVolumes(0, 0);
        for (int i = 0; i < save::SaveRecord::kLevelCount; ++i)
            if (!w.setBestTime(0, i)) return false;
        return true;
    });
    if (!ok) return false;
    game().log().line(name);
    game().log().line(std::to_string(coins));
    return true;
}

bool SaveManager::saveVolumes(float music, float sound) {
    if (!rewrite("settingsback", path_, [&](save::SaveRecord& w) {
            w.setVolumes(music, sound);
            return true;
        }))
        return false;
    game().log().line(floattext(music));
    game().log().line(floattext(sound));
    return true;
}

bool SaveManager::saveProgress(const save::Progress& progress) {
    if (save::saveexists(path_) && !rewrite("buysave", path_, [&](save::SaveRecord& w) {
            w.setProgress(progress.coins, progress.name, progress.upgrades);
            return true;
        }))
        return false;
    game().log().line(std::to_string(progress.coins));
    return true;
}

bool SaveManager::saveAll(const save::Progress& progress, save::Volumes volumes,
                          std::span<const float> score) {
    if (score.size() < static_cast<std::size_t>(save::SaveRecord::kLevelCount)) {
        game().log().line("saveman: saveload given " + std::to_string(score.size()) +
                          " times, needs 20; nothing saved");
        return false;
    }
    if (!rewrite("saveload", path_, [&](save::SaveRecord& w) {
            w.setProgress(progress.coins, progress.name, progress.upgrades);
            w.setVolumes(volumes.music, volumes.sound);
            for (int i = 0; i < save::SaveRecord::kLevelCount; ++i)
                if (!w.setBestTime(score[static_cast<std::size_t>(i)], i)) return false;
            return true;
        }))
        return false;
    game().log().line(std::to_string(progress.coins));
    return true;
}

bool SaveManager::saveLevelEnd(const save::Progress& progress, save::LevelTime best) {
    // The path is built afresh rather than taken from path_: a level result must land
    // even if this manager was never started.
    const std::string path = save::savepath(game().files().dataFolder());
    if (!rewrite("finishlevel", path, [&](save::SaveRecord& w) {
            w.setProgress(progress.coins, progress.name, progress.upgrades);
            return w.setBestTime(best.seconds, best.slot);
        }))
        return false;
    save::ReadResult back = save::readsavefile(path);
    if (!back.record) {
        // record already equals what was written; only the fresh copy is missing.
        game().log().line("saveman: finishlevel saved, but cannot read it back: " +
                          (back.error.empty() ? path + ": missing" : back.error));
        return false;
    }
    record = std::move(*back.record);
    return true;
}

std::optional<std::filesystem::path> SaveManager::keepUnreadable() {
    save::ReadResult read = save::readsavefile(path_);
    if (read.status != save::readstatus::unreadable) {
        if (read.status == save::readstatus::ioerror)
            game().log().line("saveman: cannot check the save file, left as it is: " + read.error);
        return std::nullopt;
    }
    return setAside(path_, read.error);
}

std::optional<std::filesystem::path> SaveManager::setAside(const std::string& path,
                                                           const std::string& why) {
    auto& log = game().log();
    std::string error;
    auto aside = save::moveunreadableaside(path, &error);
    if (!aside) {
        log.line("saveman: unreadable save file " + why + "; " + error);
        return std::nullopt;
    }
    log.line("saveman: unreadable save file " + why + "; kept as " + aside->string());
    return aside;
}

void registerSaveManagerType(engine::TypeRegistry& types) {
    types.add<SaveManager>("saveman");
}
