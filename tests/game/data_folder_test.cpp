// The data folder as players and broken installs leave it: one game at a time,
// stale temporary files cleared at start-up, and a folder that cannot be
// written is told to the player while the game runs on.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "app/boot.h"
#include "app/save_notice.h"
#include "app/window.h"
#include "common/names.h"
#include "engine/ads/banner_strip.h"
#include "engine/platform/renderer.h"
#include "race_fixture.h"

namespace {

using testing_support::TempDir;

std::unique_ptr<engine::Game> start(const std::filesystem::path& data) {
    app::LaunchOptions o;
    o.data = data;
    o.logToStderr = false;
    return app::startGame(o);
}

// Runs the game binary; returns its status and standard error.
std::pair<int, std::string> scooter(const std::string& args, const TempDir& scratch) {
    const auto err = scratch.path() / "stderr";
    const std::string cmd =
        std::string(SCOOTER_PATH) + " " + args + " </dev/null >/dev/null 2>" + err.string();
    const int raw = std::system(cmd.c_str());
    std::ifstream in(err);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
            std::string(std::istreambuf_iterator<char>(in), {})};
}

TEST(DataFolder, OneGameAtATimeAndASecondSaysSoAndExits) {
    TempDir dir, scratch;
    auto first = start(dir.path());
    // In this process...
    try {
        start(dir.path());
        ADD_FAILURE() << "a second game started on a held folder";
    } catch (const engine::FolderInUse& e) {
        EXPECT_NE(std::string(e.what()).find("is in use by another game"), std::string::npos)
            << e.what();
    }
    // ...and from another one.
    auto [status, err] = scooter("--headless --frames 2 --data " + dir.path().string(), scratch);
    EXPECT_EQ(status, 1);
    EXPECT_NE(
        err.find("scooter: the data folder " + dir.path().string() + " is in use by another game"),
        std::string::npos)
        << err;
    // Once the first game is gone, the folder is free again.
    first.reset();
    EXPECT_NO_THROW(start(dir.path()));
    EXPECT_EQ(scooter("--headless --frames 2 --quiet --data " + dir.path().string(), scratch).first,
              0);
}

TEST(DataFolder, StaleTemporarySavesOfGoneWritersAreRemovedAtStartUp) {
    TempDir dir;
    // A process id that was in use and is free now.
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = "save.dat.tmp-" + std::to_string(gone) + "-0";
    const std::string live =
        "save.dat.tmp-" + std::to_string(::getppid()) + "-3";  // a writer still running
    const std::vector<std::string> kept = {live, "save.dat.tmp-x-1", "save.dat.tmp-12",
                                           "notes.tmp-1-1"};
    for (const auto& name : kept) std::ofstream(dir.path() / name) << "x";
    std::ofstream(dir.path() / stale) << "half a save";
    auto game = start(dir.path());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / stale));
    for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(dir.path() / name)) << name;
    bool logged = false;
    for (const auto& line : game->log().recent())
        logged |= line.find("Removed " + stale) != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(DataFolder, AFolderThatCannotBeWrittenIsToldOnStderrAndOnScreen) {
    TempDir scratch;
    const auto file = scratch.path() / "afile";
    std::ofstream(file) << "not a folder";
    struct Case {
        std::filesystem::path data;
        const char* why;
    } cases[] = {
        {file, "is not a folder"},
        {"/proc", "cannot write in /proc"},  // not writable even for root
    };
    auto renderer = engine::gfx::Renderer::createOffscreen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.string());
        auto game = start(c.data);
        auto* notice = game->platform<app::SaveNotice>();
        ASSERT_NE(notice, nullptr);
        EXPECT_NE(notice->text().find("Progress will not be saved"), std::string::npos);
        EXPECT_NE(notice->text().find(c.why), std::string::npos) << notice->text();
        // The game runs on, and the strip is on the player's screen.
        for (int i = 0; i < 5; ++i) game->frame();
        game->render(*renderer);
        auto px = renderer->readPixel(4, 716);
        EXPECT_GT(px.r, px.g + 60) << "no notice at the bottom of the screen";
        game->releaseRenderer();
        game.reset();  // it holds the folder
        auto [status, err] =
            scooter("--headless --frames 3 --quiet --data " + c.data.string(), scratch);
        EXPECT_EQ(status, 0);
        EXPECT_NE(err.find("Nothing will be saved: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
    }
    // Over the main menu's banner along the bottom, the strip sits above it.
    {
        auto game = start(file);
        game->scenes().load(names::kStartScene);
        auto* notice = game->platform<app::SaveNotice>();
        const engine::ads::BannerStrip* banner = nullptr;
        for (int i = 0; i < 600 && !banner; ++i) {
            game->frame();
            for (auto* o : game->overlays())
                if (auto* b = dynamic_cast<const engine::ads::BannerStrip*>(o)) banner = b;
        }
        ASSERT_NE(banner, nullptr) << "no banner in the main menu";
        EXPECT_LE(notice->top() + 28, banner->rect().y);
        game->render(*renderer);
        auto px = renderer->readPixel(640, static_cast<int>(notice->top()) + 2);
        EXPECT_GT(px.r, px.g + 60) << "the strip is hidden";
        game->releaseRenderer();
    }
    // A writable folder shows nothing.
    TempDir fine;
    EXPECT_EQ(start(fine.path())->platform<app::SaveNotice>(), nullptr);
}

}  // namespace

namespace {

using testing_support::TempDir;

// The folders of each kind of file, from the environment as a desktop session sets it.
TEST(Folders, XdgBaseDirectoriesAndTheirFallbacks) {
    TempDir home;
    const std::string h = home.path().string();
    std::filesystem::create_directories(home.path() / ".config");
    std::ofstream(home.path() / ".config" / "user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
           "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    using Env = std::map<std::string, std::string>;
    struct Case {
        const char* what;
        Env env;
        std::string data, config, state, pictures;
    } cases[] = {
        {"HOME alone",
         {{"HOME", h}},
         h + "/.local/share/ScooterRush",
         h + "/.config/ScooterRush",
         h + "/.local/state/ScooterRush",
         h + "/Bilder"},
        {"every variable",
         {{"HOME", h},
          {"XDG_DATA_HOME", "/d"},
          {"XDG_CONFIG_HOME", "/c"},
          {"XDG_STATE_HOME", "/s"},
          {"XDG_PICTURES_DIR", "/p"}},
         "/d/ScooterRush",
         "/c/ScooterRush",
         "/s/ScooterRush",
         "/p"},
        {"relative values count as unset, no user-dirs.dirs in /c",
         {{"HOME", h}, {"XDG_DATA_HOME", "rel"}, {"XDG_STATE_HOME", ""}, {"XDG_CONFIG_HOME", "/c"}},
         h + "/.local/share/ScooterRush",
         "/c/ScooterRush",
         h + "/.local/state/ScooterRush",
         h + "/.local/share/ScooterRush"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string note;
        auto f = engine::Folders::xdgFor(
            "ScooterRush",
            [&](const char* name) {
                auto it = c.env.find(name);
                return it == c.env.end() ? nullptr : it->second.c_str();
            },
            &note);
        EXPECT_EQ(f.data, c.data);
        EXPECT_EQ(f.config, c.config);
        EXPECT_EQ(f.state, c.state);
        EXPECT_EQ(f.pictures, c.pictures);
        EXPECT_EQ(note, "");
    }
    // Without HOME: the account's home folder, and the game says where its files go.
    std::string note;
    auto f = engine::Folders::xdgFor(
        "ScooterRush", [](const char*) { return nullptr; }, &note);
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(f.data, std::filesystem::path(pw->pw_dir) / ".local/share/ScooterRush");
    EXPECT_NE(note.find("HOME is not set: the game keeps its data in " + f.data.string()),
              std::string::npos)
        << note;
}

// A game started on the desktop's folders: files an older game kept in the data
// folder move once to theirs, and the log keeps the last runs, a time on every line.
TEST(Folders, OldFilesMoveOnceAndTheLogKeepsTheLastRunsWithTimes) {
    TempDir root, scratch;
    const auto data = root.path() / "d" / "ScooterRush", config = root.path() / "c" / "ScooterRush",
               state = root.path() / "s" / "ScooterRush";
    std::filesystem::create_directories(data);
    std::ofstream(data / "settings.json") << R"({"fullscreen": true})";
    std::ofstream(data / "game.log") << "an old line without a time\n";
    const std::string env = "env -u HOME XDG_DATA_HOME=" + (root.path() / "d").string() +
                            " XDG_CONFIG_HOME=" + (root.path() / "c").string() +
                            " XDG_STATE_HOME=" + (root.path() / "s").string() + " ";
    auto run = [&] {
        const std::string cmd = env + SCOOTER_PATH + " --headless --frames 2 --quiet </dev/null " +
                                ">/dev/null 2>" + (scratch.path() / "stderr").string();
        return std::system(cmd.c_str());
    };
    ASSERT_EQ(run(), 0);
    EXPECT_FALSE(std::filesystem::exists(data / "settings.json"));
    EXPECT_EQ(*engine::Files::readAll(config / "settings.json"), R"({"fullscreen": true})");
    EXPECT_EQ(*engine::Files::readAll(state / "game.log.1"), "an old line without a time\n");
    EXPECT_TRUE(std::filesystem::exists(data / "services.db"));
    const std::string log = *engine::Files::readAll(state / "game.log");
    EXPECT_NE(log.find("Moved " + (data / "settings.json").string() + " to " +
                       (config / "settings.json").string()),
              std::string::npos)
        << log;
    std::istringstream lines(log);
    const std::regex stamped(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z .*)");
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(std::regex_match(line, stamped)) << line;

    // Six runs more: this run's log and the four before it are kept.
    for (int i = 0; i < 6; ++i) ASSERT_EQ(run(), 0);
    for (const char* kept : {"game.log", "game.log.1", "game.log.2", "game.log.3", "game.log.4"})
        EXPECT_TRUE(std::filesystem::exists(state / kept)) << kept;
    EXPECT_FALSE(std::filesystem::exists(state / "game.log.5"));
    EXPECT_EQ(engine::Files::readAll(state / "game.log.4")->find("an old line"), std::string::npos);
    // The settings moved once: a new file in the data folder stays where it is.
    std::ofstream(data / "settings.json") << "{}";
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(std::filesystem::exists(data / "settings.json"));
    EXPECT_EQ(*engine::Files::readAll(config / "settings.json"), R"({"fullscreen": true})");
}

}  // namespace

namespace {

// F12 keeps the frame just drawn in the pictures folder (the data folder with
// --data), a new name for each.
TEST(Folders, ScreenshotsGoToThePicturesFolderUnderNamesOfTheirOwn) {
    testing_support::TempDir dir;
    app::LaunchOptions o;
    o.data = dir.path();
    o.logToStderr = false;
    auto game = app::startGame(o);
    auto renderer = engine::gfx::Renderer::createOffscreen();
    game->render(*renderer);
    const auto first = app::takeScreenshot(*game, *renderer);
    const auto second = app::takeScreenshot(*game, *renderer);
    game->releaseRenderer();
    EXPECT_EQ(first.parent_path(), dir.path());
    EXPECT_EQ(first.filename().string().rfind("ScooterRush-", 0), 0u) << first;
    EXPECT_NE(first, second);
    for (const auto& p : {first, second}) {
        auto bytes = engine::Files::readAll(p);
        ASSERT_TRUE(bytes) << p;
        EXPECT_EQ(bytes->substr(1, 3), "PNG") << p;
    }
}

}  // namespace
