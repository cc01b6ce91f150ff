// What the tests of proved times share: a finish's time as boards keep it, the game's own
// reference ride of level 1 recorded in the test's process, and scooter-server run as a tool.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/boot.h"
#include "app/runner.h"
#include "engine/core/game.h"
#include "replay/replay_desk.h"
#include "replay/replay_file.h"
#include "tests/net/server_fixture.h"

namespace nettest {

inline std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A finish time in the whole milliseconds that boards and posts carry.
inline std::int64_t msOf(const replay::Replay& r) {
    return std::llround(static_cast<double>(r.finishTime) * 1000);
}

#ifdef SCOOTER_SOURCE_DIR
inline std::filesystem::path referenceScript() {
    return std::filesystem::path(SCOOTER_SOURCE_DIR) / "tools/levels/courses/level1.ride.jsonl";
}

// Level 1's reference ride, recorded by the game in this process (its best run's file).
inline const replay::Replay& levelOneRide() {
    static const replay::Replay ride = [] {
        TempDir dir;
        auto game = app::startGame(app::stockSaveLaunch(dir.path(), 1));
        app::RunOptions run;
        run.script = app::readScript(readText(referenceScript()));
        run.frames = 60 * 120;
        app::run(*game, run);
        auto read = replay::readFile(game->platform<replay::Desk>()->lastWritten().string());
        if (!read.replay || read.replay->ending != replay::Ending::Finish) {
            ADD_FAILURE() << "the reference ride did not finish: " << read.error;
            return replay::Replay{};
        }
        return *read.replay;
    }();
    return ride;
}
#endif

#ifdef SCOOTER_SERVER_PATH
// scooter-server run to its exit; its standard output and exit status.
inline std::pair<int, std::string> runServerTool(const std::vector<std::string>& args) {
    std::string command = SCOOTER_SERVER_PATH;
    for (const auto& a : args) command += " '" + a + "'";
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    std::string out;
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    int status = p ? pclose(p) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}
#endif

}  // namespace nettest
