// The engine's scene layer on small scenes of its own: loading, faults in
// scene files, lookups, deferred destruction, time and triggers.

#include <gtest/gtest.h>

#include "engine/core/game.h"
#include "engine/core/overlay.h"
#include "engine/core/physics_components.h"
#include "engine/core/registry.h"
#include "race_fixture.h"

namespace {

using testing_support::TempDir;

// Records what the frame loop did to it.
class Probe : public engine::Component {
  public:
    std::string label;
    engine::GameObject* target = nullptr;
    int awakes = 0, starts = 0, updates = 0, fixed = 0, enters = 0, exits = 0, destroys = 0;
    bool destroySelfOnUpdate = false;
    std::vector<std::string>* log = nullptr;

    void awake() override { ++awakes; }
    void start() override { ++starts; }
    void update() override {
        ++updates;
        if (destroySelfOnUpdate) game().scene().destroy(&object());
    }
    void fixedUpdate() override { ++fixed; }
    void onTriggerEnter(engine::Collider&) override { ++enters; }
    void onTriggerExit(engine::Collider&) override { ++exits; }
    void onDestroy() override { ++destroys; }
};

class Engine : public ::testing::Test {
  protected:
    void SetUp() override {
        game_ = testing_support::testDataGame(dir_.path());
        game_->types()
            .add<Probe>("Probe")
            .field("label", &Probe::label)
            .field("target", &Probe::target);
    }
    Probe* probe(const std::string& name) {
        auto* o = game_->scene().findAny(name);
        return o ? o->get<Probe>() : nullptr;
    }
    std::string lastLog() {
        return game_->log().recent().empty() ? "" : game_->log().recent().back();
    }

    TempDir dir_;
    std::unique_ptr<engine::Game> game_;
};

TEST_F(Engine, LoadsWakesStartsAndFindsObjects) {
    ASSERT_TRUE(game_->scenes().loadNow(0));
    EXPECT_EQ(game_->scenes().activeName(), "basic");
    Probe* keeper = probe("keeper");
    ASSERT_NE(keeper, nullptr);
    EXPECT_EQ(keeper->awakes, 1);
    EXPECT_EQ(probe("other")->target, &keeper->object());
    EXPECT_EQ(probe("hidden")->awakes, 0);  // inactive objects wake when first shown
    game_->frame();
    EXPECT_EQ(keeper->starts, 1);
    EXPECT_EQ(keeper->updates, 1);
    // Lookups see active objects only.
    EXPECT_EQ(game_->scene().find("hidden"), nullptr);
    EXPECT_EQ(game_->scene().findAllWithTag("keep").size(), 1u);
    game_->scene().findAny("hidden")->setActive(true);
    game_->frame();
    EXPECT_EQ(probe("hidden")->awakes, 1);
    EXPECT_EQ(probe("hidden")->starts, 1);
    EXPECT_EQ(game_->scene().findAllWithTag("keep").size(), 2u);
    // A child moves with its parent.
    game_->scene().find("keeper")->setPosition({5, 5, 0});
    EXPECT_EQ(game_->scene().find("child")->position(), (engine::Vec3{6, 7, 0}));
}

TEST_F(Engine, FaultsInSceneFilesAreReportedWithFileAndObjectAndLeaveNothing) {
    struct Case {
        int index;
        std::vector<std::string> mustName;
    } cases[] = {
        {1, {"broken_json.json", "not valid JSON"}},
        {2, {"unknown_type.json", "\"wheelie\"", "NoSuchThing"}},
        {3, {"bad_field.json", "\"probe\"", "Probe.label", "expected a text"}},
        {4, {"bad_reference.json", "\"probe\"", "nobody"}},
        {5, {"missing_prefab.json", "no-such-prefab"}},
        {6, {"does_not_exist.json", "cannot be read"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        game_->scenes().loadNow(0);
        size_t before = game_->scene().objects().size();
        game_->scenes().load(c.index);
        game_->frame();
        std::string line = lastLog();
        for (const auto& s : c.mustName) EXPECT_NE(line.find(s), std::string::npos) << line;
        // Nothing of the faulty file is left half-built, and the game goes on.
        EXPECT_EQ(game_->scene().findAny("first"), nullptr);
        EXPECT_EQ(game_->scene().findAny("wheelie"), nullptr);
        EXPECT_LE(game_->scene().objects().size(), before);
        game_->frame();
    }
}

TEST_F(Engine, DestroyingInsideCallbacksIsDeferredToTheFrameEnd) {
    game_->scenes().loadNow(0);
    game_->frame();
    Probe* keeper = probe("keeper");
    keeper->destroySelfOnUpdate = true;
    game_->frame();
    EXPECT_EQ(game_->scene().findAny("keeper"), nullptr);
    EXPECT_EQ(game_->scene().findAny("child"), nullptr);  // children go with it
    game_->frame();
}

TEST_F(Engine, PhysicsStepsFollowTheScaledTime) {
    game_->scenes().loadNow(7);
    struct Case {
        float scale;
        int frames;
        int steps;
    } cases[] = {{1, 60, 50}, {0.7f, 60, 35}, {0, 60, 0}};
    for (const auto& c : cases) {
        game_->time().timeScale = c.scale;
        uint64_t before = game_->time().fixedStepCount;
        for (int i = 0; i < c.frames; ++i) game_->frame();
        EXPECT_NEAR(static_cast<double>(game_->time().fixedStepCount - before), c.steps, 1)
            << c.scale;
    }
}

TEST_F(Engine, ABodyMovedByCodeEntersAndLeavesAStaticZone) {
    game_->scenes().loadNow(7);
    game_->frame();
    Probe* mover = probe("mover");
    auto* obj = game_->scene().find("mover");
    for (float x : {5.f, 10.f, 10.5f, 15.f}) {
        obj->setPosition({x, 0, 0});
        game_->frame();
        game_->frame();
    }
    EXPECT_EQ(mover->enters, 1);
    EXPECT_EQ(mover->exits, 1);
}

TEST_F(Engine, ABackgroundLoadReportsProgressAndReplacesTheScene) {
    game_->scenes().loadNow(0);
    auto op = game_->scenes().loadAsync("zone");
    EXPECT_LT(op->progress(), 1.f);
    EXPECT_FALSE(op->isDone());
    for (int i = 0; i < 10 && !op->isDone(); ++i) game_->frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->progress(), 1.f);
    EXPECT_EQ(game_->scenes().activeName(), "zone");
}

// An overlay that counts its updates and may close itself on the first.
class CountingOverlay : public engine::Overlay {
  public:
    CountingOverlay(engine::Game& g, bool modal, bool closeOnUpdate)
        : game_(g), modal_(modal), close_(closeOnUpdate) {}
    bool modal() const override { return modal_; }
    void update(double) override {
        ++updates;
        if (close_) game_.removeOverlay(this);
    }
    void draw(engine::gfx::Renderer&) override {}
    bool controlDown(const std::string&) override { return ++keys, true; }
    int updates = 0, keys = 0;

  private:
    engine::Game& game_;
    bool modal_, close_;
};

TEST_F(Engine, AModalOverlaySuspendsTheGameAndOverlaysMayCloseThemselves) {
    game_->scenes().loadNow(0);
    game_->frame();
    Probe* keeper = probe("keeper");
    CountingOverlay closing(*game_, false, true), modal(*game_, true, false);
    game_->addOverlay(&closing);
    game_->addOverlay(&modal);
    int before = keeper->updates;
    game_->input().controlDown("Escape");
    game_->frame();
    EXPECT_EQ(closing.updates, 1);
    EXPECT_EQ(modal.updates, 1);         // not skipped when the one before it closed
    EXPECT_EQ(modal.keys, 1);            // input goes to the modal overlay
    EXPECT_EQ(keeper->updates, before);  // and no game frame ran
    game_->removeOverlay(&modal);
    game_->frame();
    EXPECT_EQ(keeper->updates, before + 1);
}

TEST_F(Engine, PostedHandlersRunOnTheNextFrameNotInsideTheCall) {
    game_->scenes().loadNow(0);
    bool failed = false, ran = false;
    game_->services().signIn([&](bool ok) {
        ran = true;
        failed = !ok;
    });
    EXPECT_FALSE(ran);
    game_->frame();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(failed);  // no platform installed: a sign-in fails, but says so
}

}  // namespace
