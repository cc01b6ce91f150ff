#include "save/save_manager.h"

#include <charconv>

#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "save/savefile.h"

SaveManager* SaveManager::instance = nullptr;

namespace {

// Volumes as the log shows them: the shortest text that reads back as the same float.
std::string floattext(float f) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

}  // namespace

SaveManager::~SaveManager() {
    if (instance == this) instance = nullptr;
}

void SaveManager::awake() {
    if (instance && instance != this) {
        game().scene().destroy(&object());
        return;
    }
    instance = this;
    object().keepOnLoad();
}

void SaveManager::start() {
    destination = save::savepath(game().files().dataFolder());
}

// Patches a copy of data, writes the copy over the file, and patches data itself only once
// the file holds the new record: a folder that cannot be written leaves data as it was, and
// data keeps its own best-time array, so holders of data.scoreb() see every saved time.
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
    if (before.status == save::readstatus::unreadable && !setaside(path, before.error)) {
        log.line(std::string("saveman: ") + operation + " failed, nothing saved: the unreadable " +
                 path + " cannot be kept aside");
        failure_ = "the old save file cannot be moved aside";
        return false;
    }
    if (!synced_ && before.record) adopt(*before.record);
    save::warehouse next = data;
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
    patch(data);
    synced_ = true;
    return true;
}

// Field by field, so data keeps its own best-time array.
void SaveManager::adopt(const save::warehouse& file) {
    data.warehousestore(file.coins, file.name, file.upgrades);
    data.settingss(file.music, file.sound);
    if (auto times = file.scoreb())
        for (int i = 0; i < save::warehouse::asize; ++i)
            (void)data.levels((*times)[static_cast<std::size_t>(i)], i);
}

bool SaveManager::namesave(int coins, const std::string& currentname) {
    const bool ok = rewrite("namesave", destination, [&](save::warehouse& w) {
        w.warehousestore(coins, currentname, save::Upgrades{});
        w.settingss(0, 0);
        for (int i = 0; i < save::warehouse::asize; ++i)
            if (!w.levels(0, i)) return false;
        return true;
    });
    if (!ok) return false;
    game().log().line(currentname);
    game().log().line(std::to_string(coins));
    return true;
}

bool SaveManager::settingsback(float music, float sound) {
    if (!rewrite("settingsback", destination, [&](save::warehouse& w) {
            w.settingss(music, sound);
            return true;
        }))
        return false;
    game().log().line(floattext(music));
    game().log().line(floattext(sound));
    return true;
}

bool SaveManager::buysave(const save::Progress& progress) {
    if (save::saveexists(destination) && !rewrite("buysave", destination, [&](save::warehouse& w) {
            w.warehousestore(progress.coins, progress.name, progress.upgrades);
            return true;
        }))
        return false;
    game().log().line(std::to_string(progress.coins));
    return true;
}

bool SaveManager::saveload(const save::Progress& progress, save::Volumes volumes,
                           std::span<const float> score) {
    if (score.size() < static_cast<std::size_t>(save::warehouse::asize)) {
        game().log().line("saveman: saveload given " + std::to_string(score.size()) +
                          " times, needs 20; nothing saved");
        return false;
    }
    if (!rewrite("saveload", destination, [&](save::warehouse& w) {
            w.warehousestore(progress.coins, progress.name, progress.upgrades);
            w.settingss(volumes.music, volumes.sound);
            for (int i = 0; i < save::warehouse::asize; ++i)
                if (!w.levels(score[static_cast<std::size_t>(i)], i)) return false;
            return true;
        }))
        return false;
    game().log().line(std::to_string(progress.coins));
    return true;
}

bool SaveManager::finishlevel(const save::Progress& progress, save::LevelTime best) {
    // The path is built afresh rather than taken from destination: a level result must land
    // even if this manager was never started.
    const std::string path = save::savepath(game().files().dataFolder());
    if (!rewrite("finishlevel", path, [&](save::warehouse& w) {
            w.warehousestore(progress.coins, progress.name, progress.upgrades);
            return w.levels(best.seconds, best.slot);
        }))
        return false;
    save::ReadResult back = save::readsavefile(path);
    if (!back.record) {
        // data already equals what was written; only the fresh copy is missing.
        game().log().line("saveman: finishlevel saved, but cannot read it back: " +
                          (back.error.empty() ? path + ": missing" : back.error));
        return false;
    }
    data = std::move(*back.record);
    return true;
}

std::optional<std::filesystem::path> SaveManager::keepunreadable() {
    save::ReadResult read = save::readsavefile(destination);
    if (read.status != save::readstatus::unreadable) {
        if (read.status == save::readstatus::ioerror)
            game().log().line("saveman: cannot check the save file, left as it is: " + read.error);
        return std::nullopt;
    }
    return setaside(destination, read.error);
}

std::optional<std::filesystem::path> SaveManager::setaside(const std::string& path,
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
