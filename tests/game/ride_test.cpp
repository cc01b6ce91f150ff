// Whole runs of the game: a scripted ride to the finish of level 1, the
// persistent objects across loads, and starting and stopping games.

#include "race_fixture.h"

#include <sstream>

#include "app/runner.h"
#include "audio/audio_manager.h"
#include "common/names.h"
#include "engine/core/audio_source.h"
#include "engine/physics/world.h"
#include "online/online_race.h"

using testing_support::RaceTest;
using testing_support::TempDir;

namespace {

class Ride : public RaceTest {};

TEST_F(Ride, HoldingTheAcceleratorReachesTheFinishOfLevelOne) {
    launch(1);
    auto script = app::readScript(R"([{"frame": 180, "press": "accelerator"}])");
    app::RunOptions run;
    run.frames = 60 * 70;
    run.script = script;
    std::ostringstream trace;
    run.trace = &trace;
    Scooter* p = player();
    int unresolved = 0;
    for (std::int64_t f = 0; f < run.frames && p->finishTime == 0; ++f) {
        for (auto& a : script)
            if (a.frame == f) unresolved += app::apply(game(), a) ? 0 : 1;
        frames(1);
        trace << app::traceFrame(game(), f).dump() << '\n';
    }
    EXPECT_EQ(unresolved, 0);
    EXPECT_GT(p->finishTime, 25.f);  // a real ride, not a teleport
    EXPECT_LT(p->finishTime, 60.f);
    EXPECT_GT(p->coinsCollected, 10);
    EXPECT_LE(p->coinsCollected, 36);
    // The trace shows what the player saw: the HUD texts of the last frame.
    std::string last, line;
    std::istringstream in(trace.str());
    while (std::getline(in, line)) last = line;
    auto j = nlohmann::json::parse(last);
    EXPECT_EQ(j["scene"], "level1");
    EXPECT_EQ(j["coins"], "X " + std::to_string(p->coinsCollected));
    EXPECT_GT(j["x"].get<double>(), 514.0);
}

// The coins share one static body rather than a body each; a collected coin
// is deactivated and its shape leaves the physics world; game code that
// activates it again gets a coin that can be collected again.
TEST_F(Ride, CoinsShareABodyAndACollectedOneLeavesThePhysicsWorld) {
    launch(1);
    frames(2);
    Scooter* p = player();
    auto coins = game().scene().findAllWithTag(names::kCoinTag);
    ASSERT_GT(coins.size(), 10u);
    engine::physics::Body* shared = coins[0]->get<engine::Collider>()->attachedBody();
    for (auto* c : coins) EXPECT_EQ(c->get<engine::Collider>()->attachedBody(), shared);
    engine::GameObject* coin = coins[0];
    auto* shape = coin->get<engine::Collider>();
    const std::size_t bodies = game().physics().bodyCount();
    const int before = p->coinsCollected;
    coin->setPosition(p->object().position());
    frames(2);
    EXPECT_EQ(p->coinsCollected, before + 1);
    EXPECT_FALSE(coin->activeSelf());
    EXPECT_EQ(shape->handle(), nullptr);
    coin->setActive(true);
    EXPECT_NE(shape->handle(), nullptr);
    frames(2);  // still on the scooter: touched anew
    EXPECT_EQ(p->coinsCollected, before + 2);
    EXPECT_FALSE(coin->activeSelf());
    EXPECT_EQ(shape->handle(), nullptr);
    // Moving the coin gave it a body of its own, and freed that on collection.
    EXPECT_EQ(game().physics().bodyCount(), bodies);
}

TEST_F(Ride, TheFirstAudioManagerSurvivesLoadsAndLaterCopiesGo) {
    launch(1);
    frames(1);
    AudioManager* first = AudioManager::instance;
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->musicSource->isPlaying());
    const engine::sound::Clip* playing = first->musicSource->clip();
    for (const char* scene : {"level2", "level1"}) {
        game().scenes().load(scene);
        frames(2);
        EXPECT_EQ(game().scenes().activeName(), scene);
        EXPECT_EQ(AudioManager::instance, first);
        int copies = 0;
        for (auto& o : game().scene().objects())
            if (o->name() == "audioman" && !o->destroyed()) ++copies;
        EXPECT_EQ(copies, 1);
    }
    EXPECT_EQ(first->musicSource->clip(), playing);
    EXPECT_TRUE(first->musicSource->isPlaying());
}

TEST(GameLifecycle, StartsRunsAndTearsDownAgainAndAgain) {
    for (int round = 0; round < 4; ++round) {
        TempDir dir;
        app::LaunchOptions o;
        o.data = dir.path();
        o.level = 1;
        o.logToStderr = false;
        auto game = app::startGame(o);
        ASSERT_TRUE(app::runUntilScene(*game, "level1"));
        ASSERT_NE(OnlineRace::instance, nullptr);
        ASSERT_NE(AudioManager::instance, nullptr);
        for (int f = 0; f < 240; ++f) game->frame();
        EXPECT_TRUE(game->scene().findWithTag("Player")->get<Scooter>()->racing);
        game.reset();
        EXPECT_EQ(OnlineRace::instance, nullptr);
        EXPECT_EQ(AudioManager::instance, nullptr);
    }
}

TEST(GameLifecycle, EveryBuildSceneLoads) {
    TempDir dir;
    app::LaunchOptions o;
    o.data = dir.path();
    o.logToStderr = false;
    auto game = app::startGame(o);
    auto& scenes = game->scenes();
    EXPECT_EQ(scenes.sceneCount(), 27);
    EXPECT_EQ(scenes.entry(1)->name, "Start");
    EXPECT_EQ(scenes.entry(2)->name, "levels");
    EXPECT_EQ(scenes.entry(scenes.sceneCount() - 2)->name, "credits");
    for (int i = 1; i < scenes.sceneCount(); ++i) {
        scenes.load(i);
        game->frame();
        EXPECT_EQ(scenes.activeIndex(), i);
        EXPECT_GT(game->scene().objects().size(), 2u) << scenes.entry(i)->name;
    }
    for (const auto& line : game->log().recent())
        EXPECT_EQ(line.find("scenes/"), std::string::npos) << line;
}

}  // namespace
