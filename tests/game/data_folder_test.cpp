// The data folder as players and broken installs leave it: one game at a time,
// stale temporary files cleared at start-up, and a folder that cannot be
// written is told to the player while the game runs on.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "app/boot.h"
#include "app/save_notice.h"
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
