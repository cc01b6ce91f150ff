// The engine's scene layer on small scenes of its own: loading, faults in
// scene files, lookups, deferred destruction, time and triggers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "engine/core/drawables.h"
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
    Probe* restNext = nullptr;  // sent to rest by the next update
    Probe* wakeNext = nullptr;  // woken by the next update

    void awake() override { ++awakes; }
    void start() override { ++starts; }
    void update() override {
        ++updates;
        if (log) log->push_back(label);
        if (destroySelfOnUpdate) game().scene().destroy(&object());
        if (restNext) game().scene().restUpdates(std::exchange(restNext, nullptr));
        if (wakeNext) game().scene().wakeUpdates(std::exchange(wakeNext, nullptr));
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

    // Declared before game_ so that it is destroyed after it: the game is gone before its folder
    // is.
    TempDir dir_;
    std::unique_ptr<engine::Game> game_;
};

TEST_F(Engine, LoadsWakesStartsAndFindsObjects) {
    // The scene is there when the call returns and awake has already run; start and update wait
    // for the first frame.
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
    // Showing the object makes it visible to lookups, so the tag count goes from 1 to 2, and the
    // next frame must wake and start it exactly once.
    game_->scene().findAny("hidden")->setActive(true);
    game_->frame();
    EXPECT_EQ(probe("hidden")->awakes, 1);
    EXPECT_EQ(probe("hidden")->starts, 1);
    EXPECT_EQ(game_->scene().findAllWithTag("keep").size(), 2u);
    // A child moves with its parent.
    game_->scene().find("keeper")->setPosition({5, 5, 0});
    // The child keeps its offset of (1, 2, 0) from the keeper: 5 + 1 = 6 and 5 + 2 = 7.
    EXPECT_EQ(game_->scene().find("child")->position(), (engine::Vec3{6, 7, 0}));
}

TEST_F(Engine, FaultsInSceneFilesAreReportedWithFileAndObjectAndLeaveNothing) {
    struct Case {
        int index;
        // All of these must appear in one log line, the last one written.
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
        // Every row starts again from the good scene, so one fault can't affect the next.
        game_->scenes().loadNow(0);
        size_t before = game_->scene().objects().size();
        // The frame after this call carries the load out, so the log and the objects are read only
        // after it.
        game_->scenes().load(c.index);
        game_->frame();
        std::string line = lastLog();
        for (const auto& s : c.mustName) EXPECT_NE(line.find(s), std::string::npos) << line;
        // Nothing of the faulty file is left half-built, and the game goes on.
        EXPECT_EQ(game_->scene().findAny("first"), nullptr);
        EXPECT_EQ(game_->scene().findAny("wheelie"), nullptr);
        // The old scene may stay or be gone; only extra objects would show leftovers of the faulty
        // file.
        EXPECT_LE(game_->scene().objects().size(), before);
        game_->frame();
    }
}

TEST_F(Engine, DestroyingInsideCallbacksIsDeferredToTheFrameEnd) {
    game_->scenes().loadNow(0);
    game_->frame();
    Probe* keeper = probe("keeper");
    keeper->destroySelfOnUpdate = true;
    // The update asks for the destruction and the end of the same frame carries it out. From here
    // on the keeper pointer is dangling and must not be used.
    game_->frame();
    EXPECT_EQ(game_->scene().findAny("keeper"), nullptr);
    EXPECT_EQ(game_->scene().findAny("child"), nullptr);  // children go with it
    // One more frame would trip over a list that still held the destroyed objects.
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
        // There are fewer physics steps than frames, 50 to 60, so a single frame may have none.
        // Two frames guarantee a step at each position.
        game_->frame();
        game_->frame();
    }
    // One enter over four positions: moving on while still inside must not count as entering
    // again.
    EXPECT_EQ(mover->enters, 1);
    EXPECT_EQ(mover->exits, 1);
}

// Instances of one prefab after its first are built from copies of that
// one's components: each copy must belong to its own object, stand in the
// physics world where that object stands (or not at all while inactive),
// and a reference the prefab makes must still be bound in every instance.
TEST_F(Engine, EachInstanceOfAPrefabIsAnObjectOfItsOwn) {
    ASSERT_TRUE(game_->scenes().loadNow(9));
    game_->frame();
    for (const char* name : {"t1", "t2", "t3"}) {
        auto* o = game_->scene().findAny(name);
        ASSERT_NE(o, nullptr) << name;
        ASSERT_EQ(o->components().size(), 2u) << name;
        for (auto& c : o->components()) EXPECT_EQ(&c->object(), o) << name;
        ASSERT_NE(o->get<engine::Shape>(), nullptr);
        EXPECT_EQ(o->get<engine::Shape>()->parts.size(), 1u);
    }
    EXPECT_EQ(game_->scene().findAny("t1")->tag(), "token");
    EXPECT_EQ(game_->scene().findAny("t3")->tag(), "last");
    EXPECT_NE(game_->scene().findAny("t1")->get<engine::Shape>(),
              game_->scene().findAny("t3")->get<engine::Shape>());
    for (const char* name : {"p1", "p2"}) {
        ASSERT_NE(probe(name), nullptr);
        EXPECT_EQ(probe(name)->target, game_->scene().findAny("keeper")) << name;
    }
    // The mover passes the three places: the inactive token is not there.
    auto* mover = game_->scene().find("mover");
    std::vector<int> enters;
    for (float x : {0.f, 5.f, 7.5f, 10.f, 12.5f, 15.f}) {
        mover->setPosition({x, 0, 0});
        game_->frame();
        game_->frame();
        enters.push_back(probe("mover")->enters);
    }
    EXPECT_EQ(enters, (std::vector<int>{0, 1, 1, 1, 1, 2}));
}

// A level ridden again is built from the document parsed for its last
// build; the file is still read each time, and a file that changed in
// between is parsed again.
TEST_F(Engine, ASceneFileChangedBetweenLoadsIsReadAgain) {
    TempDir assets, data;
    namespace fs = std::filesystem;
    fs::create_directories(assets.path() / "scenes");
    auto write = [&](const fs::path& p, const std::string& text) {
        std::ofstream(assets.path() / p) << text;
    };
    write("build.json", R"({"format": 1, "scenes": [{"name": "s", "file": "scenes/s.json"}]})");
    auto scene = [](const char* name) {
        return std::string(R"({"format": 1, "objects": [{"name": ")") + name + R"("}]})";
    };
    write("scenes/s.json", scene("first"));
    engine::GameOptions o;
    o.assetFolder = assets.path();
    o.dataFolder = data.path();
    o.headless = true;
    o.logToStderr = false;
    engine::Game game(o, nullptr);
    auto names = [&] {
        std::vector<std::string> out;
        for (auto& obj : game.scene().objects()) out.push_back(obj->name());
        return out;
    };
    ASSERT_TRUE(game.scenes().loadNow(0));
    EXPECT_EQ(names(), std::vector<std::string>{"first"});
    ASSERT_TRUE(game.scenes().loadNow(0));
    EXPECT_EQ(names(), std::vector<std::string>{"first"});
    write("scenes/s.json", scene("second"));
    ASSERT_TRUE(game.scenes().loadNow(0));
    EXPECT_EQ(names(), std::vector<std::string>{"second"});
    write("scenes/s.json", "{\"format\": 1, \"objects\": [");
    EXPECT_FALSE(game.scenes().loadNow(0));
}

TEST_F(Engine, ABackgroundLoadReportsProgressAndReplacesTheScene) {
    game_->scenes().loadNow(0);
    auto op = game_->scenes().loadAsync("zone");
    EXPECT_LT(op->progress(), 1.f);
    EXPECT_FALSE(op->isDone());
    // The limit of 10 frames makes a stuck load fail the test rather than hang it.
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

// A resting component misses its updates and, woken, takes up its own place
// in the order: mid-pass, one woken behind the current entry waits for the
// next frame, and none around it is skipped or updated twice.
TEST_F(Engine, ARestingComponentWakesIntoItsPlaceInTheUpdateOrder) {
    game_->scenes().loadNow(0);
    std::vector<std::string> log;
    std::vector<Probe*> p;
    for (std::string name : {"a", "b", "c", "d"}) {
        engine::GameObject* o = game_->scene().create(name);
        auto* probe = static_cast<Probe*>(
            o->addComponent(game_->types().create("Probe"), *game_->types().find("Probe")));
        probe->label = name;
        probe->log = &log;
        p.push_back(probe);
    }
    auto pass = [&] {
        log.clear();
        game_->frame();
        std::string s;
        for (auto& l : log) s += l;
        return s;
    };
    EXPECT_EQ(pass(), "abcd");
    p[1]->restNext = p[1];  // b rests itself: c and d are not skipped
    EXPECT_EQ(pass(), "abcd");
    EXPECT_EQ(pass(), "acd");
    p[0]->wakeNext = p[1];  // woken ahead of its place: it updates this pass
    EXPECT_EQ(pass(), "abcd");
    p[2]->restNext = p[0];
    EXPECT_EQ(pass(), "abcd");
    p[2]->wakeNext = p[0];  // woken behind: next pass, and c does not run twice
    EXPECT_EQ(pass(), "bcd");
    EXPECT_EQ(pass(), "abcd");
    p[3]->restNext = p[3];
    p[3]->wakeNext = p[3];  // rested and woken within one pass
    EXPECT_EQ(pass(), "abcd");
    EXPECT_EQ(pass(), "abcd");
}

TEST_F(Engine, PostedHandlersRunOnTheNextFrameNotInsideTheCall) {
    game_->scenes().loadNow(0);
    // The handler captures both by reference and runs during a later frame, so they must outlive
    // that frame.
    bool failed = false, ran = false;
    game_->services().signIn([&](bool ok) {
        ran = true;
        failed = !ok;
    });
    EXPECT_FALSE(ran);
    game_->frame();
    // Checked on its own because failed would also be false if the handler had never run.
    EXPECT_TRUE(ran);
    EXPECT_TRUE(failed);  // no platform installed: a sign-in fails, but says so
}

}  // namespace
