// The game's command line, run as a player or CI runs it: bad options and
// paths fail at once with a clear message and status 2, files that cannot be
// written with 1, scenes that fail to load with 1 and the loader's error,
// actions that find no button with 3; never an abort.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "race_fixture.h"

namespace {

using testing_support::TempDir;

// Each test builds a shell command, runs the real game binary as a child process and judges it
// from outside, by exit status and by text searched for in standard error. scooter() runs one
// command and packs the result in this struct; expectAll() feeds it a table of cases. Scripts,
// traces and a broken copy of the assets go into the test's TempDir. Runs of one test share its
// data folder and its capture files, so they go one after another.
struct Outcome {
    int status;
    std::string out, err;
};

// Runs the game with a shell command line of arguments, in its own data folder;
// env: a prefix such as "env NAME=VALUE".
Outcome scooter(const std::string& args, const TempDir& dir, const std::string& env = "") {
    const auto out = dir.path() / "stdout", err = dir.path() / "stderr";
    const std::string cmd = env + " " + std::string(SCOOTER_PATH) + " --data " +
                            (dir.path() / "data").string() + " " + args + " </dev/null >" +
                            out.string() + " 2>" + err.string();
    const int raw = std::system(cmd.c_str());
    auto slurp = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), slurp(out), slurp(err)};
}

struct Case {
    // Borrowed, not copied: the string has to live until expectAll() returns.
    const char* args;
    int status;
    // A part of standard error, so other lines may stand around it.
    const char* mustSay;
};

void expectAll(const std::vector<Case>& cases, const TempDir& dir) {
    for (const auto& c : cases) {
        // Names the failing command line. The checks are EXPECT and not ASSERT, so one bad row
        // doesn't hide the rows after it.
        SCOPED_TRACE(c.args);
        Outcome o = scooter(c.args, dir);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_NE(o.err.find(c.mustSay), std::string::npos) << o.err;
    }
}

TEST(CommandLine, BadOptionsAndPathsFailAtOnceWithStatusTwo) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "folder");
    const std::string folder = (dir.path() / "folder").string();
    auto script = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir.path() / name) << text;
        return (dir.path() / name).string();
    };
    const std::string unknownKey = script("key.json", R"([{"frame": 5, "key": "Rigth"}])");
    const std::string hugeTime =
        script("time.json", R"([{"time": 1e300, "press": "accelerator"}])");
    const std::string negative = script("neg.json", R"([{"frame": -3, "press": "accelerator"}])");
    const std::string twoVerbs =
        script("two.json", R"([{"frame": 3, "press": "accelerator", "key": "Right"}])");
    expectAll(
        {
            {"--level 0", 2, "--level takes 1 to 999"},
            {"--level 1000", 2, "--level takes 1 to 999"},
            {"--level 4294967297", 2, "--level takes 1 to 999"},
            {"--level 99999999999999999999", 2, "--level takes 1 to 999"},
            {"--frames -5", 2, "--frames takes 0 to"},
            {"--seed -1", 2, "--seed needs a whole number from 0 to 18446744073709551615"},
            {"--seed 18446744073709551616", 2, "--seed needs"},
            {"--window 0x720", 2, "--window takes 1 to 16384"},
            {"--headless --screenshot 10:/nonexistent/x.png", 2, "there is no folder /nonexistent"},
            {("--headless --screenshot 10:" + folder).c_str(), 2, "is a folder"},
            {"--headless --screenshot -1:x.png", 2, "--screenshot takes 0 to"},
            {"--headless --frames 100 --screenshot 100:x.png", 2, "the run has frames 0 to 99"},
            {"--screenshot 10:x.png", 2, "--screenshot works with --headless"},
            {("--headless --script " + folder).c_str(), 2, "is not a file"},
            {"--headless --script /nonexistent/ride.json", 2, "is not a file"},
            {("--headless --script " + unknownKey).c_str(), 2, "\"Rigth\" is no control"},
            {("--headless --script " + hugeTime).c_str(), 2, "\"time\" is out of range"},
            {("--headless --script " + negative).c_str(), 2, "\"frame\" is out of range"},
            {("--headless --script " + twoVerbs).c_str(), 2, "does one thing"},
            {("--headless --trace " + folder + "/no/t.jsonl").c_str(), 2, "cannot write the trace"},
        },
        dir);
    // A seed from 2^63 up is a seed like any other.
    Outcome big = scooter("--headless --frames 2 --quiet --seed 18446744073709551615", dir);
    EXPECT_EQ(big.status, 0) << big.err;
}

TEST(CommandLine, FailedWritesAndFailedLoadsExitOneWithTheReasonEvenWhenQuiet) {
    TempDir dir;
    // A copy of the shipped data with a broken level 1.
    const auto assets = dir.path() / "assets";
    std::filesystem::copy(SCOOTER_DATA_DIR, assets, std::filesystem::copy_options::recursive);
    std::ofstream(assets / "levels" / "level1.json", std::ios::trunc)
        << R"({"format": 1, "theme": "moon", "road": [[0, 0], [50, 0]], "finish": 40})";
    const std::string broken = "--assets " + assets.string();
    expectAll(
        {
            {"--headless --frames 5 --quiet --trace /dev/full", 1,
             "cannot write the trace /dev/full"},
            {"--headless --frames 5 --quiet --scene nosuch", 1,
             "Scene \"nosuch\" is not in the build list"},
            {"--headless --frames 5 --quiet --scene 99", 1,
             "Scene index 99 is not in the build list"},
            {"--headless --frames 5 --quiet --scene -1", 1,
             "Scene index -1 is not in the build list"},
            {("--headless --frames 5 --quiet --level 1 " + broken).c_str(), 1,
             "level1.json: theme: unknown theme \"moon\""},
            {("--headless --frames 5 --level 1 " + broken).c_str(), 1,
             "level1.json: theme: unknown theme"},
        },
        dir);
}

TEST(CommandLine, AWindowWhereNothingIsShownIsRefused) {
    TempDir dir;
    // --frames keeps a game that wrongly opened such a window from running for ever.
    for (const char* driver : {"dummy", "offscreen", "no-such-driver"}) {
        SCOPED_TRACE(driver);
        Outcome o =
            scooter("--frames 5 --quiet", dir,
                    std::string("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=") + driver);
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_NE(o.err.find("scooter: no display: set DISPLAY or use --headless"),
                  std::string::npos)
            << o.err;
    }
}

// Every program the game ships or documents reads its options alike: --version
// names it and the project's version; a value of the wrong kind is refused with
// the option's name on standard error and status 2.
TEST(CommandLine, EveryProgramHasVersionAndRefusesBadValues) {
    TempDir dir;
    auto runCmd = [&](const std::string& cmd) {
        const auto out = dir.path() / "o", err = dir.path() / "e";
        const int raw =
            std::system((cmd + " </dev/null >" + out.string() + " 2>" + err.string()).c_str());
        auto slurp = [](const std::filesystem::path& p) {
            std::ifstream in(p);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    };
    const std::string version = SCOOTER_VERSION;
    struct Program {
        const char* name;
        std::string path, bad, says;
    } programs[] = {
        {"scooter", SCOOTER_PATH, "--headless --frames 1.5", "--frames needs a whole number"},
        {"scooter-server", SCOOTER_SERVER_PATH, "--data " + dir.path().string() + " --port 1.5",
         "--port"},
        {"savetool", SCOOTER_SAVETOOL_PATH, "show", "SAVEFILE"},
        {"ridebot", SCOOTER_RIDEBOT_PATH, "twelve", "LEVEL"},
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        Outcome v = runCmd(p.path + " --version");
        EXPECT_EQ(v.status, 0);
        EXPECT_EQ(v.out, std::string(p.name) + " " + version + "\n");
        Outcome bad = runCmd(p.path + " " + p.bad);
        EXPECT_EQ(bad.status, 2);
        EXPECT_NE(bad.err.find(p.says), std::string::npos) << bad.err;
        EXPECT_EQ(bad.out, "");
    }
}

TEST(CommandLine, ActionsWaitForTheirButtonAndAMissingOneIsReportedEvenWhenQuiet) {
    TempDir dir;
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir.path() / name) << text;
        return (dir.path() / name).string();
    };
    // Frame 0 comes before the level is loaded: the click waits for the pause
    // button (status 0, not 3) and lands on the level's first frame, as one at
    // frame 1 does.
    auto ride = [&](int frame) {
        const std::string s =
            write("at" + std::to_string(frame) + ".json",
                  R"([{"frame": )" + std::to_string(frame) + R"(, "click": "pauseb"}])");
        const std::string trace = (dir.path() / ("t" + std::to_string(frame) + ".jsonl")).string();
        Outcome o = scooter(
            "--headless --level 1 --frames 30 --quiet --script " + s + " --trace " + trace, dir);
        EXPECT_EQ(o.status, 0) << o.err;
        std::ifstream in(trace);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string atZero = ride(0), atOne = ride(1);
    EXPECT_FALSE(atZero.empty());
    EXPECT_EQ(atZero, atOne);

    const std::string missing =
        write("missing.json",
              R"([{"frame": 10, "click": "nosuchbutton"}, {"frame": 11, "key": "Right"}])");
    Outcome o = scooter("--headless --level 1 --frames 300 --quiet --script " + missing, dir);
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find("script: frame 10: no active button \"nosuchbutton\" (waited 120 frames)"),
              std::string::npos)
        << o.err;
}

}  // namespace
