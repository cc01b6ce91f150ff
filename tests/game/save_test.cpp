// The save manager against a real game and a real data folder, and the level readers of
// the save file: stored upgrades applied to the scooter, an unreadable file read in a level.

#include "race_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "common/names.h"
#include "engine/physics/material.h"
#include "engine/services/local_services.h"
#include "online/online_race.h"
#include "save/codec.h"
#include "save/save_manager.h"
#include "save/savefile.h"

using testing_support::RaceTest;

namespace {

// A level's best time in the fixtures: distinct per level, seconds.
float fixturetime(int i) {
    return 30.25f + 1.5f * static_cast<float>(i);
}

std::vector<float> fixturetimes() {
    std::vector<float> t;
    for (int i = 0; i < save::SaveRecord::kLevelCount; ++i) t.push_back(fixturetime(i));
    return t;
}

void writebytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string readbytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Not a save record: the decoder stops at its first byte.
const std::string kGarbage = "this is no save file\n";

class SaveTest : public RaceTest {
  protected:
    // A game on its splash screen, whose first frame created and started the save manager.
    SaveManager& boot() {
        app::LaunchOptions o;
        o.data = data_.path();
        o.logToStderr = false;
        game_.reset();
        game_ = app::startGame(o);
        SaveManager* m = SaveManager::instance();
        EXPECT_NE(m, nullptr);
        EXPECT_EQ(m->savePath(), (data_.path() / "save.dat").string());
        return *m;
    }
    std::filesystem::path savefile() const { return data_.path() / "save.dat"; }
    save::SaveRecord filerecord() {
        auto r = save::readsavefile(savefile());
        EXPECT_EQ(r.status, save::readstatus::ok) << r.error;
        return r.record.value_or(save::SaveRecord{});
    }
    // The last n lines of the log.
    std::vector<std::string> lastlines(std::size_t n) {
        const auto& all = game_->log().recent();
        n = std::min(n, all.size());
        return {all.end() - static_cast<std::ptrdiff_t>(n), all.end()};
    }
    bool logged(const std::string& part) {
        const auto& all = game_->log().recent();
        return std::any_of(all.begin(), all.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    // A main menu's start-up with a full record: every field set, times from fixturetime.
    void fill(SaveManager& m) {
        auto t = fixturetimes();
        ASSERT_TRUE(m.saveAll({120, "Ann", {1, 2, 3, 4, 5, 1}}, {-10.5f, -20}, t));
    }
};

TEST_F(SaveTest, SaveLoadWritesEveryFieldAndCopiesTheTimesIntoItsOwnArray) {
    SaveManager& m = boot();
    auto own = m.record.bestTimes();
    auto t = fixturetimes();
    ASSERT_TRUE(m.saveAll({120, "Ann", {1, 2, 3, 4, 5, 1}}, {-10.5f, -20}, t));
    t[0] = 99;  // the caller's array is not the record's
    save::SaveRecord f = filerecord();
    EXPECT_EQ(f, m.record);
    EXPECT_EQ(f.coins, 120);
    EXPECT_EQ(f.name, "Ann");
    EXPECT_EQ(f.upgrades, (save::Upgrades{1, 2, 3, 4, 5, 1}));
    EXPECT_FLOAT_EQ(f.music, -10.5f);
    EXPECT_FLOAT_EQ(f.sound, -20);
    EXPECT_EQ(m.record.bestTimes(), own);
    EXPECT_FLOAT_EQ((*own)[0], fixturetime(0));
    EXPECT_FLOAT_EQ((*own)[19], fixturetime(19));
    EXPECT_EQ(lastlines(1), std::vector<std::string>{"120"});
}

TEST_F(SaveTest, NameSaveKeepsNothingButCoinsAndName) {
    SaveManager& m = boot();
    fill(m);
    ASSERT_TRUE(m.saveFresh(0, "Bo"));
    save::SaveRecord fresh;
    fresh.setProgress(0, "Bo", {0, 0, 0, 0, 0, 0});
    EXPECT_EQ(filerecord(), fresh);
    EXPECT_EQ(m.record, fresh);
    EXPECT_EQ(lastlines(2), (std::vector<std::string>{"Bo", "0"}));
}

TEST_F(SaveTest, SettingsBackAfterDeleteRecreatesTheFileFromDataAndTheNewVolumes) {
    SaveManager& m = boot();
    fill(m);
    save::SaveRecord before = m.record;
    ASSERT_TRUE(save::deletesavefile(savefile(), nullptr));
    ASSERT_TRUE(m.saveVolumes(-3.5f, 0.25f));
    before.setVolumes(-3.5f, 0.25f);
    EXPECT_EQ(filerecord(), before);
    EXPECT_EQ(m.record, before);
    EXPECT_EQ(lastlines(2), (std::vector<std::string>{"-3.5", "0.25"}));
}

TEST_F(SaveTest, BuySaveWritesOnlyWhileTheFileExists) {
    SaveManager& m = boot();
    fill(m);
    ASSERT_TRUE(m.saveProgress({80, "Ann", {2, 2, 3, 4, 5, 2}}));
    save::SaveRecord want = filerecord();
    EXPECT_EQ(want.coins, 80);
    EXPECT_EQ(want.upgrades, (save::Upgrades{2, 2, 3, 4, 5, 2}));
    EXPECT_FLOAT_EQ(want.music, -10.5f);  // volumes and times as data held them
    EXPECT_FLOAT_EQ((*want.bestTimes())[7], fixturetime(7));
    EXPECT_EQ(m.record, want);

    ASSERT_TRUE(save::deletesavefile(savefile(), nullptr));
    EXPECT_TRUE(m.saveProgress({5, "Zed", {5, 5, 5, 5, 5, 5}}));
    EXPECT_FALSE(save::saveexists(savefile()));
    EXPECT_EQ(m.record, want);
    EXPECT_EQ(lastlines(1), std::vector<std::string>{"5"});  // only the coin count
}

TEST_F(SaveTest, FinishLevelTwentyChangesOnlyTheLastTimeAndReplacesTheRecord) {
    SaveManager& m = boot();
    fill(m);
    auto earlier = m.record.bestTimes();
    ASSERT_TRUE(m.saveLevelEnd({150, "Ann", {2, 3, 4, 5, 5, 2}}, {19, 42.5f}));
    save::SaveRecord f = filerecord();
    EXPECT_EQ(f, m.record);
    EXPECT_EQ(f.coins, 150);
    EXPECT_EQ(f.upgrades, (save::Upgrades{2, 3, 4, 5, 5, 2}));
    EXPECT_FLOAT_EQ(f.music, -10.5f);
    EXPECT_FLOAT_EQ(f.sound, -20);
    for (int i = 0; i < 19; ++i) EXPECT_FLOAT_EQ((*f.bestTimes())[i], fixturetime(i)) << i;
    EXPECT_FLOAT_EQ((*f.bestTimes())[19], 42.5f);
    // The record read back is a new one: the earlier array no longer follows the manager.
    EXPECT_NE(m.record.bestTimes(), earlier);
    ASSERT_TRUE(m.saveLevelEnd({150, "Ann", {2, 3, 4, 5, 5, 2}}, {0, 11}));
    EXPECT_FLOAT_EQ((*m.record.bestTimes())[0], 11);
    EXPECT_FLOAT_EQ((*earlier)[0], fixturetime(0));
}

TEST_F(SaveTest, ArgumentsOutOfRangeSaveNothing) {
    SaveManager& m = boot();
    fill(m);
    const std::string bytes = readbytes(savefile());
    const save::SaveRecord before = m.record;
    std::vector<float> short19(19, 1.f);
    EXPECT_FALSE(m.saveAll({1, "X", {}}, {}, short19));
    EXPECT_FALSE(m.saveLevelEnd({1, "X", {}}, {20, 10}));
    EXPECT_FALSE(m.saveLevelEnd({1, "X", {}}, {-1, 10}));
    EXPECT_EQ(readbytes(savefile()), bytes);
    EXPECT_EQ(m.record, before);
    EXPECT_TRUE(logged("saveman: saveload given 19 times"));
    EXPECT_TRUE(logged("saveman: finishlevel: no such level"));
}

// A data folder that cannot take the new file: the save fails with a line in the log, data
// and any old file stay as they were, and the game goes on. Both breakages hold for root too.
TEST_F(SaveTest, AFolderThatCannotBeWrittenLeavesDataAndTheGameGoingOn) {
    struct Case {
        const char* what;
        const char* reason;  // in the log line
        bool filestays;      // saveProgress writes only while there is something at the save path
        void (*breakit)(const std::filesystem::path& folder);
    };
    const Case cases[] = {
        {"save.dat is a folder", "cannot read", true,
         [](const std::filesystem::path& d) {
             std::filesystem::remove(d / "save.dat");
             std::filesystem::create_directories(d / "save.dat" / "inside");
         }},
        {"the data folder is gone", "cannot create", false,
         [](const std::filesystem::path& d) { std::filesystem::remove_all(d); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(data_.path());
        SaveManager& m = boot();
        fill(m);
        const save::SaveRecord before = m.record;
        // The services platform writes its database in the same folder on a
        // worker thread: let it finish before the folder is broken.
        if (auto* local = dynamic_cast<engine::services::LocalServices*>(&game_->services()))
            local->waitIdle();
        c.breakit(data_.path());
        auto t = fixturetimes();
        EXPECT_FALSE(m.saveFresh(0, "Bo"));
        EXPECT_FALSE(m.saveVolumes(0, 0));
        EXPECT_EQ(m.saveProgress({7, "Bo", {}}), !c.filestays);
        EXPECT_FALSE(m.saveAll({7, "Bo", {}}, {}, t));
        EXPECT_FALSE(m.saveLevelEnd({7, "Bo", {}}, {3, 1}));
        EXPECT_EQ(m.record, before);
        for (const char* op : {"namesave", "settingsback", "buysave", "saveload", "finishlevel"})
            EXPECT_EQ(logged(std::string("saveman: ") + op + " failed, nothing saved: " + c.reason),
                      std::string(op) != "buysave" || c.filestays)
                << op;
        if (std::filesystem::exists(data_.path())) {  // no temporary file left behind
            std::vector<std::string> left;
            for (auto& e : std::filesystem::directory_iterator(data_.path()))
                left.push_back(e.path().filename().string());
            EXPECT_EQ(std::count_if(left.begin(), left.end(),
                                    [](auto& n) { return n.find(".tmp-") != std::string::npos; }),
                      0);
        }
        const auto frame0 = game_->time().frameCount;
        frames(30);
        EXPECT_EQ(game_->time().frameCount, frame0 + 30);
        EXPECT_EQ(SaveManager::instance(), &m);
        std::filesystem::remove_all(data_.path());
    }
}

TEST_F(SaveTest, AnUnreadableFileIsKeptAsideAndAFreshRecordCanBeWritten) {
    SaveManager& m = boot();
    writebytes(savefile(), kGarbage);
    auto aside = m.keepUnreadable();
    ASSERT_TRUE(aside.has_value());
    EXPECT_EQ(aside->parent_path(), data_.path());
    const std::string name = aside->filename().string();
    EXPECT_EQ(name.rfind("save.dat.unreadable-", 0), 0u) << name;
    EXPECT_EQ(name.back(), 'Z');  // a UTC time stamp
    EXPECT_EQ(readbytes(*aside), kGarbage);
    EXPECT_FALSE(save::saveexists(savefile()));
    EXPECT_TRUE(logged("saveman: unreadable save file " + savefile().string() + ": "));
    EXPECT_TRUE(logged("at byte 0"));
    EXPECT_TRUE(logged("kept as " + aside->string()));

    ASSERT_TRUE(m.saveFresh(0, "TIB"));
    EXPECT_EQ(filerecord().name, "TIB");
    // A second unreadable file gets a name of its own; the first one stays.
    writebytes(savefile(), kGarbage + "again");
    auto second = m.keepUnreadable();
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*second, *aside);
    EXPECT_EQ(readbytes(*aside), kGarbage);
    EXPECT_EQ(readbytes(*second), kGarbage + "again");
}

TEST_F(SaveTest, OnlyAnUnreadableFileIsMovedAside) {
    SaveManager& m = boot();
    EXPECT_FALSE(m.keepUnreadable().has_value());  // no file
    ASSERT_TRUE(m.saveFresh(3, "Ann"));
    const std::string good = readbytes(savefile());
    EXPECT_FALSE(m.keepUnreadable().has_value());
    EXPECT_EQ(readbytes(savefile()), good);
    std::filesystem::remove(savefile());
    std::filesystem::create_directory(savefile());  // there, but not readable as a file
    EXPECT_FALSE(m.keepUnreadable().has_value());
    EXPECT_TRUE(std::filesystem::is_directory(savefile()));
    EXPECT_TRUE(logged("saveman: cannot check the save file, left as it is"));
    for (auto& e : std::filesystem::directory_iterator(data_.path()))
        EXPECT_EQ(e.path().filename().string().find("unreadable"), std::string::npos);
}

TEST_F(SaveTest, ALaterSaveManagerRemovesItselfAndTheFirstKeepsItsData) {
    SaveManager& first = boot();
    first.record.coins = 77;
    first.record.name = "kept";
    // Level 1 carries a saveman of its own, as every scene that can be started alone does.
    ASSERT_TRUE(game_->scenes().loadNow(names::kFirstLevelIndex));
    auto copies = [&] {
        std::vector<engine::GameObject*> all;
        for (auto& o : game_->scene().objects())
            if (o->name() == names::kSaveManagerObject) all.push_back(o.get());
        return all;
    };
    auto both = copies();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0]->get<SaveManager>(), &first);
    EXPECT_TRUE(both[0]->persistent());
    EXPECT_TRUE(both[1]->destroyed());
    frames(2);
    ASSERT_EQ(copies().size(), 1u);
    EXPECT_EQ(SaveManager::instance(), &first);
    EXPECT_EQ(game_->scene().find(names::kSaveManagerObject)->get<SaveManager>(), &first);
    EXPECT_EQ(first.record.coins, 77);
    EXPECT_EQ(first.record.name, "kept");
    // Tearing the game down leaves no manager behind for the next game.
    game_.reset();
    EXPECT_EQ(SaveManager::instance(), nullptr);
}

// Stored upgrade levels turned into the scooter's physics, and the race controller's copy
// of the record, in a real level 1.
TEST_F(SaveTest, ALevelAppliesTheStoredUpgradesAndReadsTheRecord) {
    struct Case {
        int energy, pins, siren, engine, maxspeed, suspension;
        float damping, friction, balance, power, topspeed;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 1.0f, 0.5f, 5, 5, 5000},
        {5, 5, 5, 5, 5, 5, 0.5f, 1.0f, 10, 10, 10000},
        // Every line at a level of its own, so a line read from the wrong field shows.
        {2, 3, 1, 4, 5, 1, 0.9f, 0.7f, 8, 9, 10000},
        // A hand-edited file: the scooter rides the nearest level the store sells.
        {-3, 11, 99, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 1000, 0.5f,
         0.5f, 10, 10, 5000},
        {std::numeric_limits<int>::min(), -1, 0, -7, std::numeric_limits<int>::max(), 6, 0.5f, 0.5f,
         5, 5, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("energy " + std::to_string(c.energy) + ", suspension " +
                     std::to_string(c.suspension));
        save::SaveRecord stored;
        stored.setProgress(321, "Rider",
                           {c.energy, c.pins, c.siren, c.engine, c.maxspeed, c.suspension});
        for (int i = 0; i < save::SaveRecord::kLevelCount; ++i)
            ASSERT_TRUE(stored.setBestTime(fixturetime(i), i));
        std::string error;
        ASSERT_TRUE(save::writesavefile(savefile(), stored, &error)) << error;
        launch(1);
        frames(1);
        Scooter* p = player();
        ASSERT_TRUE(p && p->rearWheel && p->frontWheel && p->rearTyre);
        EXPECT_NEAR(p->rearWheel->suspension().dampingRatio, c.damping, 1e-6);
        EXPECT_NEAR(p->frontWheel->suspension().dampingRatio, c.damping, 1e-6);
        auto* tyre = p->rearTyre->get<engine::CircleCollider>();
        ASSERT_TRUE(tyre && tyre->material);
        EXPECT_NEAR(tyre->material->friction(), c.friction, 1e-6);
        EXPECT_FLOAT_EQ(p->leanTorque, c.balance);
        EXPECT_FLOAT_EQ(p->motorTorque, c.power);
        EXPECT_FLOAT_EQ(p->motorSpeed, c.topspeed);
        const int levels[] = {c.suspension, c.energy, c.pins, c.engine, c.maxspeed};
        const char* lines[] = {"suspension", "energy", "pins", "engine", "maxspeed"};
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(logged(std::string("Player: upgrade ") + lines[k] + " level " +
                             std::to_string(levels[k]) + " is outside 0 to 5"),
                      levels[k] < 0 || levels[k] > 5)
                << lines[k];

        RaceController* r = race();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->coins, 321);
        EXPECT_EQ(r->playerName, "Rider");
        EXPECT_EQ(r->bestTimes, fixturetimes());
        EXPECT_EQ(r->upgrades,
                  (save::Upgrades{c.energy, c.pins, c.siren, c.engine, c.maxspeed, c.suspension}));
    }
}

TEST_F(SaveTest, AFinishReachedWithoutTheMenuKeepsTheOtherTimesAndTheVolumes) {
    // --level skips the main menu, whose start-up would have read the file into the
    // save manager: the level end must still save over the file's record, not a blank one.
    save::SaveRecord stored;
    stored.setProgress(40, "Rider", {0, 0, 0, 0, 0, 0});
    stored.setVolumes(-12.5f, -30);
    for (int i = 0; i < save::SaveRecord::kLevelCount; ++i)
        ASSERT_TRUE(stored.setBestTime(fixturetime(i), i));
    ASSERT_TRUE(stored.setBestTime(0, 0));  // level 1 has no time yet
    std::string error;
    ASSERT_TRUE(save::writesavefile(savefile(), stored, &error)) << error;
    launch(1);
    const float time = holdToTheFinish();
    ASSERT_GT(time, 0.f);
    frames(1);
    save::SaveRecord after = filerecord();
    ASSERT_TRUE(after.bestTimes());
    const save::SaveRecord::BestTimes& times = *after.bestTimes();
    EXPECT_FLOAT_EQ(times[0], time);
    for (int i = 1; i < save::SaveRecord::kLevelCount; ++i)
        EXPECT_FLOAT_EQ(times[static_cast<std::size_t>(i)], fixturetime(i)) << i;
    EXPECT_FLOAT_EQ(after.music, -12.5f);
    EXPECT_FLOAT_EQ(after.sound, -30);
    EXPECT_EQ(after.name.value_or(""), "Rider");
}

TEST_F(SaveTest, ALevelWithAnUnreadableFileLogsItAndStillCountsDown) {
    writebytes(savefile(), kGarbage);
    launch(1);
    untilGo();
    EXPECT_TRUE(logged("Player: " + savefile().string() + ": "));
    EXPECT_TRUE(logged("maestro: " + savefile().string() + ": "));
    EXPECT_TRUE(logged("at byte 0"));
    EXPECT_FALSE(player()->record.has_value());
    EXPECT_FLOAT_EQ(player()->leanTorque, 5);  // rides as a fresh record would
    EXPECT_FLOAT_EQ(player()->motorTorque, 5);
    EXPECT_FALSE(race()->record.has_value());
    EXPECT_EQ(race()->coins, 0);
    EXPECT_EQ(readbytes(savefile()), kGarbage);  // a reader never touches the file
}

}  // namespace

namespace {

// The files beside save.dat that hold a kept-aside unreadable save.
std::vector<std::filesystem::path> keptaside(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    for (auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind("save.dat.unreadable-", 0) == 0)
            out.push_back(e.path());
    return out;
}

TEST_F(SaveTest, AnUnreadableFileIsKeptAsideBeforeEverySave) {
    struct Op {
        const char* name;
        bool (*save)(SaveManager&);
    };
    const Op ops[] = {
        {"namesave", [](SaveManager& m) { return m.saveFresh(3, "Bo"); }},
        {"settingsback", [](SaveManager& m) { return m.saveVolumes(-3, -4); }},
        {"buysave",
         [](SaveManager& m) {
             return m.saveProgress({3, "Bo", {1, 0, 0, 0, 0, 0}});
         }},
        {"saveload",
         [](SaveManager& m) {
             auto t = fixturetimes();
             return m.saveAll({3, "Bo", {1, 1, 1, 1, 1, 1}}, {}, t);
         }},
        {"finishlevel",
         [](SaveManager& m) {
             return m.saveLevelEnd({3, "Bo", {}}, {0, 31.5f});
         }},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        game_.reset();  // its services write in the folder too
        std::filesystem::remove_all(data_.path());
        std::filesystem::create_directories(data_.path());
        SaveManager& m = boot();
        writebytes(savefile(), kGarbage);
        ASSERT_TRUE(op.save(m));
        auto aside = keptaside(data_.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readbytes(aside[0]), kGarbage);
        EXPECT_EQ(filerecord(), m.record);
        EXPECT_TRUE(logged("kept as " + aside[0].string()));
        // A readable file is simply replaced: nothing more goes aside.
        ASSERT_TRUE(op.save(m));
        EXPECT_EQ(keptaside(data_.path()).size(), 1u);
    }
}

// Straight into a level, as `--level 1` does, past the menus that would notice the file.
TEST_F(SaveTest, AFinishOverAnUnreadableFileKeepsItAsideFirst) {
    save::SaveRecord good;
    good.setProgress(40, "Ann", {1, 1, 1, 1, 1, 1});
    ASSERT_TRUE(good.setBestTime(44.5f, 0));
    std::string error;
    ASSERT_TRUE(save::writesavefile(savefile(), good, &error)) << error;
    const std::string whole = readbytes(savefile());
    const std::string cases[] = {whole.substr(0, whole.size() / 2), kGarbage};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        game_.reset();  // its services write in the folder too
        std::filesystem::remove_all(data_.path());
        std::filesystem::create_directories(data_.path());
        writebytes(savefile(), bytes);
        launch(1);
        const float time = holdToTheFinish();
        ASSERT_GT(time, 25.f);
        auto aside = keptaside(data_.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readbytes(aside[0]), bytes);  // the player's file, byte for byte
        save::SaveRecord now = filerecord();    // and a fresh record in its place
        EXPECT_EQ(now.coins, player()->coinsCollected + 5);
        EXPECT_FLOAT_EQ((*now.bestTimes())[0], time);
    }
}

}  // namespace
