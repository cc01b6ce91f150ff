// A result that cannot be saved is told to the player on the results, with the
// system's reason, and the balance shown is the one the save file still keeps.
// The game runs as a player starts it, on real file systems that fail: a FIFO
// in the save's place, and, inside a private mount namespace, a tmpfs that is
// full or mounted read-only.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "race_fixture.h"
#include "save/savefile.h"

namespace {

using testing_support::TempDir;

struct Ride {
    int status = -1;
    nlohmann::json last;  // the trace's last frame
};

// Rides level 1 on the gas to the finish in `data`, after `setup` (shell commands) ran
// there; with `privateMount`, data is a fresh 256 KiB tmpfs holding a save with 35 coins.
Ride ride(const TempDir& scratch, const std::string& setup, bool privateMount) {
    const auto dir = scratch.path();
    std::ofstream(dir / "ride.json") << R"([{"frame": 200, "press": "accelerator"}])";
    save::SaveRecord w;
    w.setProgress(35, std::string("RIDER"), save::Upgrades{});
    EXPECT_TRUE(save::writesavefile(dir / "stock.dat", w, nullptr));
    const std::string data = (dir / "data").string();
    std::filesystem::create_directories(data);
    const std::string game = std::string(SCOOTER_PATH) + " --headless --quiet --data " + data;
    std::string script = "set -e; ";
    if (privateMount)
        script += "mount -t tmpfs -o size=256k tmpfs " + data + "; cp " +
                  (dir / "stock.dat").string() + " " + data + "/save.dat; ";
    script += setup + "; set +e; " + game + " --level 1 --frames 2800 --script " +
              (dir / "ride.json").string() + " --trace " + (dir / "trace.jsonl").string() +
              "; s=$?; if [ -f " + data + "/save.dat ]; then cp " + data + "/save.dat " +
              (dir / "after.dat").string() + "; fi; exit $s";
    std::ofstream(dir / "ride.sh") << script;
    const std::string cmd = (privateMount ? "unshare -rm sh " : "sh ") +
                            (dir / "ride.sh").string() + " </dev/null >/dev/null 2>" +
                            (dir / "stderr").string();
    const int raw = std::system(cmd.c_str());
    Ride r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(dir / "trace.jsonl");
    std::string line, last;
    while (std::getline(in, line)) last = line;
    if (!last.empty()) r.last = nlohmann::json::parse(last);
    return r;
}

bool privateMountsWork() {
    return std::system("unshare -rm sh -c 'mount -t tmpfs tmpfs /mnt' >/dev/null 2>&1") == 0;
}

TEST(SaveFailure, AFifoInTheSavesPlaceIsToldOnTheResults) {
    TempDir scratch;
    Ride r = ride(scratch, "mkfifo " + (scratch.path() / "data" / "save.dat").string(), false);
    ASSERT_EQ(r.status, 0);
    ASSERT_TRUE(r.last.value("finished", false)) << r.last.dump();
    EXPECT_EQ(r.last["saveStatus"], "NOT SAVED: something other than a save file is in its place");
    EXPECT_EQ(r.last["balance"], "X 0");  // nothing was read, nothing is kept
    struct stat st;
    ASSERT_EQ(::lstat((scratch.path() / "data" / "save.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
}

TEST(SaveFailure, AFullDiskAndAReadOnlyFolderAreToldWithTheBalanceKept) {
    if (!privateMountsWork())
        GTEST_SKIP() << "no private mount namespace here (unshare -rm and a tmpfs mount)";
    struct Case {
        const char* name;
        std::string setup;
        const char* says;
    };
    const std::string fill = "dd if=/dev/zero of=DATA/filler bs=4k 2>/dev/null || true";
    for (const Case& c : {
             // The first run makes the services' database; then the disk fills up.
             Case{"full", "GAME --frames 2; " + fill, "NOT SAVED: no space left on the disk"},
             Case{"read-only", "mount -o remount,ro DATA", "NOT SAVED: the disk is read-only"},
         }) {
        SCOPED_TRACE(c.name);
        TempDir scratch;
        const std::string data = (scratch.path() / "data").string();
        std::string setup = c.setup;
        for (std::string::size_type at; (at = setup.find("DATA")) != std::string::npos;)
            setup.replace(at, 4, data);
        for (std::string::size_type at; (at = setup.find("GAME")) != std::string::npos;)
            setup.replace(at, 4, std::string(SCOOTER_PATH) + " --headless --quiet --data " + data);
        Ride r = ride(scratch, setup, true);
        ASSERT_EQ(r.status, 0);
        ASSERT_TRUE(r.last.value("finished", false)) << r.last.dump();
        EXPECT_EQ(r.last["saveStatus"], c.says);
        // The finish would have paid 30 coins and more; the save still holds 35.
        EXPECT_EQ(r.last["balance"], "X 35");
        auto kept = save::readsavefile(scratch.path() / "after.dat");
        ASSERT_TRUE(kept.record) << kept.error;
        EXPECT_EQ(kept.record->coins, 35);
    }
}

}  // namespace
