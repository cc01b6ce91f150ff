// The road actors on small stages built from the shipped prefabs: the police
// pursuer's rules and its siren, the traffic car's force, wheels and trigger
// rules, and the traffic light's cycle.

#include <gtest/gtest.h>

#include <cmath>

#include "actors/police_car.h"
#include "actors/traffic_car.h"
#include "actors/traffic_light.h"
#include "app/boot.h"
#include "audio/audio_manager.h"
#include "engine/core/audio_source.h"
#include "engine/core/loader.h"
#include "engine/core/physics_components.h"
#include "engine/physics/body.h"
#include "race_fixture.h"

using testing_support::TempDir;

namespace {

using engine::Vec2;
using engine::Vec3;
using nlohmann::json;

// The running game with its persistent objects (the audio manager among them)
// and, instead of the first scene's own objects, a stage built by the test.
class Stage : public ::testing::Test {
  protected:
    void SetUp() override {
        app::LaunchOptions o;
        o.data = dir_.path();
        o.logToStderr = false;
        game_.reset();  // one game at a time: the class-wide instances belong to it
        game_ = app::startGame(o);
        game_->scene().clearNonPersistent();
        audio_ = AudioManager::instance;
        ASSERT_NE(audio_, nullptr);
    }
    void stage(const std::vector<json>& objects, Vec2 gravity = {0, -9.81f}) {
        json doc = json::parse(R"({"format": 1, "materials": {"road": {"friction": 0.9}}})");
        doc["gravity"] = json::array({gravity.x, gravity.y});
        doc["objects"] = objects;
        engine::SceneLoader(*game_).instantiate(doc, "stage");
        game_->restartStepClock();  // the first frame runs no physics step, the second one
    }
    engine::GameObject* find(const std::string& name) { return game_->scene().findAny(name); }
    engine::Body* body(const std::string& name) { return find(name)->get<engine::Body>(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game_->frame();
    }
    // Runs frames until `steps` more physics steps have run.
    void steps(int n) {
        auto target = game_->time().fixedStepCount + static_cast<std::uint64_t>(n);
        while (game_->time().fixedStepCount < target) game_->frame();
    }
    void pause() { game_->time().timeScale = 0; }

    static json flatRoad() {
        return {{"name", "ground"},
                {"tag", "ground"},
                {"components",
                 {{{"type", "ChainCollider"},
                   {"points", {{-50, 0}, {400, 0}}},
                   {"material", "road"},
                   {"category", 1 | 64}}}}};
    }
    static json car(const std::string& name, float x, float y = 0.02f,
                    const std::string& kind = "hatchback") {
        return {
            {"prefab", kind},
            {"name", name},
            {"position", {x, y, 0}},
            {"children",
             {{{"name", name + "front"}, {"position", {1.2, 0.3, 0}}},
              {{"name", name + "rear"}, {"position", {-1.2, 0.3, 0}}}}},
            {"fields", {{"aicars", {{"fronttire", name + "front"}, {"reartire", name + "rear"}}}}}};
    }
    static json zone(const std::string& name, const std::string& tag, float x, float width) {
        return {{"name", name},
                {"tag", tag},
                {"position", {x, 1, 0}},
                {"components",
                 {{{"type", "BoxCollider"},
                   {"isTrigger", true},
                   {"size", {width, 4}},
                   {"category", 8},
                   {"mask", 16}}}}};
    }
    static json light(const std::string& name, float x, float zoneWidth = 0.5f) {
        json lamps = json::array();
        for (const char* c : {"red", "yellow", "green"}) lamps.push_back({{"name", name + c}});
        return {{"prefab", "trafficlight"},
                {"name", name},
                {"position", {x, 0, 0}},
                {"children", lamps},
                {"fields",
                 {{"lightpole",
                   {{"redlight", name + "red"},
                    {"yellowlight", name + "yellow"},
                    {"greenlight", name + "green"}}},
                  {"BoxCollider", {{"size", {zoneWidth, 3}}}}}}};
    }

    TempDir dir_;
    std::unique_ptr<engine::Game> game_;
    AudioManager* audio_ = nullptr;
};

// ---- the police pursuer

class Pursuer : public Stage {
  protected:
    // A stand-in scooter (tagged "Player", not simulated) and the police car.
    void stagePursuit(Vec2 police, Vec2 scooter, bool withZones = false) {
        std::vector<json> objs = {
            {{"name", "scooter"},
             {"tag", "Player"},
             {"position", {scooter.x, scooter.y, 0}},
             {"components", json::array({{{"type", "Body"}, {"gravityScale", 0}}})}},
            {{"prefab", "police"}, {"position", {police.x, police.y, 0}}}};
        if (withZones) {
            objs.push_back(zone("checkpoint", "pinsst", 30, 2));
            objs.push_back(zone("other", "uplongst", 20, 2));
        }
        stage(objs, {0, 0});
        frames(1);  // starts every component; the pursuer takes its first step here
    }
    Vec3 at() { return find("police")->position(); }
    bool sirenOn() {
        return audio_->alertSource->clip() == audio_->police && audio_->alertSource->isPlaying();
    }
    bool chaseMusicOn() {
        return audio_->chaseSource->clip() == audio_->chaseMusic &&
               audio_->chaseSource->isPlaying();
    }
};

TEST_F(Pursuer, StepRulesAsATable) {
    constexpr float s = PoliceCar::kStep;
    struct Case {
        const char* what;
        Vec2 p, q;
        double kmh;
        Vec2 expect;
        bool chase;
    } cases[] = {
        {"scooter at rest: towards 7 behind", {0, 0.32f}, {20, 0.32f}, 0.0, {s, 0.32f}, false},
        {"exactly 5 km/h counts as slow", {0, 0.32f}, {20, 0.32f}, 5.0, {s, 0.32f}, false},
        {"faster, pursuer behind: towards the chase point",
         {17.65f - 1, 0.02f},
         {20, 0.32f},
         5.0001,
         {17.65f - 1 + s, 0.02f},
         true},
        {"faster, pursuer level: back to the chase point",
         {20, 0.02f},
         {20, 0.32f},
         30.0,
         {20 - s, 0.02f},
         true},
        {"faster, pursuer ahead: stands still",
         {20.001f, 0.02f},
         {20, 0.32f},
         30.0,
         {20.001f, 0.02f},
         false},
        {"slow, pursuer ahead: back towards 7 behind",
         {25, 0.32f},
         {20, 0.32f},
         3.0,
         {25 - s, 0.32f},
         false},
        {"never past the chase point", {17.64f, 0.02f}, {20, 0.32f}, 30.0, {17.65f, 0.02f}, true},
        {"stops on the parking point", {12.99f, 0.32f}, {20, 0.32f}, 0.0, {13, 0.32f}, false},
    };
    for (const Case& c : cases) {
        PursuitStep r = pursue(c.p, c.q, c.kmh, s);
        EXPECT_NEAR(r.position.x, c.expect.x, 1e-5f) << c.what;
        EXPECT_NEAR(r.position.y, c.expect.y, 1e-5f) << c.what;
        EXPECT_EQ(r.chase, c.chase) << c.what;
    }
}

TEST_F(Pursuer, WaitsSilentlyBehindAScooterAtRestAndParks) {
    stagePursuit({0, 0.32f}, {20, 0.32f});
    EXPECT_EQ(find("police")->get<PoliceCar>()->maxStep, PoliceCar::kStep);
    EXPECT_NEAR(at().x, PoliceCar::kStep, 1e-5f);
    frames(400);  // 0.0355 a frame: 13 units take 367 frames
    EXPECT_NEAR(at().x, 13.f, 1e-4f);
    EXPECT_NEAR(at().y, 0.32f, 1e-5f);
    EXPECT_FALSE(sirenOn());
    EXPECT_FALSE(chaseMusicOn());
}

TEST_F(Pursuer, ChasesAFastScooterWithSirenAndMusicAndKeepsSteppingWhilePaused) {
    stagePursuit({0, 0.32f}, {20, 0.32f});
    pause();  // the scooter stands still; its last speed stays on its body
    // Just either side of 5 km/h (exactly 5 cannot be a float speed): the
    // float nearest 5 / 3.6 lies above it, the one before it below.
    const float above = 5.f / 3.6f, below = std::nextafter(above, 0.f);
    body("scooter")->setVelocity({below, 0});
    float x = at().x;
    frames(1);
    EXPECT_FALSE(sirenOn());
    EXPECT_NEAR(at().y, 0.32f, 1e-5f);  // still the parking point
    body("scooter")->setVelocity({above, 0});
    frames(1);
    EXPECT_TRUE(sirenOn());
    EXPECT_TRUE(chaseMusicOn());
    EXPECT_LT(at().y, 0.32f);  // heading for 0.3 below the scooter
    x = at().x;
    frames(10);
    EXPECT_NEAR(at().x - x, 10 * PoliceCar::kStep, 1e-3f);  // a frame's step, at time scale 0
}

TEST_F(Pursuer, AheadOfAFastScooterItStandsStillAndStaysSilent) {
    stagePursuit({25, 0.32f}, {20, 0.32f});
    pause();  // the stand-in keeps its speed but stays where it is
    Vec3 p = at();
    body("scooter")->setVelocity({10, 0});
    frames(30);
    EXPECT_EQ(at().x, p.x);
    EXPECT_FALSE(sirenOn());
}

TEST_F(Pursuer, TheSirenTestReadsTheClipNotWhetherItPlays) {
    stagePursuit({0, 0.32f}, {20, 0.32f});
    audio_->alertSource->setClip(audio_->police);
    audio_->alertSource->stop();
    body("scooter")->setVelocity({10, 0});
    frames(5);
    EXPECT_FALSE(audio_->alertSource->isPlaying());
    EXPECT_FALSE(chaseMusicOn());
}

TEST_F(Pursuer, ACheckpointEndsTheChaseForTheRestOfTheLevel) {
    stagePursuit({25, 0.32f}, {60, 0.32f}, true);
    body("scooter")->setVelocity({10, 0});
    frames(2);
    ASSERT_TRUE(sirenOn());
    // Up to the "pinsst" zone at x 30 (from 29; the pursuer's trigger reaches 2.2 ahead).
    while (at().x < 26.7f) frames(1);
    EXPECT_EQ(body("police")->currentLinearDrag(), 0.f);
    // Slow for the frames that meet the zone, so that no chase frame restarts the siren before we
    // look.
    body("scooter")->setVelocity({0, 0});
    for (int i = 0; i < 30 && body("police")->currentLinearDrag() != PoliceCar::kCheckpointDrag;
         ++i)
        frames(1);
    ASSERT_EQ(body("police")->currentLinearDrag(), PoliceCar::kCheckpointDrag);
    EXPECT_EQ(audio_->alertSource->clip(), audio_->birds);
    EXPECT_FALSE(audio_->chaseSource->isPlaying());
    // Fast again, the scooter is not chased: no siren, no chase music, no step after it.
    body("scooter")->setVelocity({10, 0});
    const float x = at().x;
    frames(60);
    EXPECT_FALSE(sirenOn());
    EXPECT_FALSE(chaseMusicOn());
    EXPECT_LT(at().x - x, 0.5f);
}

TEST_F(Pursuer, OtherZonesAreIgnored) {
    stagePursuit({17, 0.32f}, {40, 0.32f}, true);
    body("scooter")->setVelocity({10, 0});
    frames(90);  // through the "uplongst" zone at x 20
    EXPECT_GT(at().x, 20.f);
    EXPECT_EQ(body("police")->currentLinearDrag(), 0.f);
    EXPECT_TRUE(sirenOn());
}

// ---- traffic cars

class Traffic : public Stage {};

TEST_F(Traffic, ThePushActsUpToFiveMetresASecond) {
    struct Case {
        float vx;
        bool pushed;
    } cases[] = {{4.0f, true}, {5.0f, true}, {5.01f, false}};
    for (const Case& c : cases) {
        SetUp();
        stage({car("car1", 10)}, {0, 0});  // nothing else acts on it
        body("car1")->setVelocity({c.vx, 0});
        frames(2);  // the first frame pushes (or not), the second one's step applies it
        float kick = 10 * 0.02f / body("car1")->currentMass();  // 10 N for one 0.02 s step
        EXPECT_NEAR(body("car1")->velocity().x, c.vx + (c.pushed ? kick : 0.f), 1e-5f) << c.vx;
    }
}

TEST_F(Traffic, NoPushBuildsUpWhileTheGameIsPaused) {
    stage({car("car1", 10)}, {0, 0});
    frames(1);
    pause();
    frames(600);  // ten seconds of paused frames
    game_->time().timeScale = 1;
    steps(1);
    EXPECT_LT(body("car1")->velocity().x, 0.1f);
}

TEST_F(Traffic, WheelsTurnByVxDegreesEachFrame) {
    stage({flatRoad(), car("car1", 10)});
    frames(1);
    pause();
    body("car1")->setVelocity({3, 0});
    float a0 = find("car1front")->localAngle(), b0 = find("car1rear")->localAngle();
    frames(2);
    EXPECT_FLOAT_EQ(find("car1front")->localAngle(), a0 + 6);  // counter-clockwise for positive vx
    EXPECT_FLOAT_EQ(find("car1rear")->localAngle(), b0 + 6);
}

TEST_F(Traffic, ARedLightStopsOnlyACarThatIsBehindIt) {
    // A wide stop zone, so the car's sensor meets it while the car stands level with the light.
    struct Case {
        float carX;
        float drag;
    } cases[] = {{49.9f, TrafficCar::kDragStop}, {50.0f, TrafficCar::kDragFree}};
    for (const Case& c : cases) {
        SetUp();
        stage({flatRoad(), light("light1", 50, 12), car("car1", c.carX)});
        find("light1")->get<TrafficLight>()->timer = 7;  // red
        frames(1);
        ASSERT_EQ(find("light1")->tag(), "red light");
        steps(2);
        EXPECT_EQ(body("car1")->currentLinearDrag(), c.drag) << c.carX;
    }
}

TEST_F(Traffic, ALightTurningRedStopsACarAlreadyInsideOnTheNextStep) {
    stage({flatRoad(), light("light1", 50, 12), car("car1", 45)});
    auto* lp = find("light1")->get<TrafficLight>();
    lp->timer = 5.9f;  // yellow: the overlap sets drag 0 each step
    steps(3);
    EXPECT_EQ(body("car1")->currentLinearDrag(), TrafficCar::kDragFree);
    while (find("light1")->tag() != "red light") game_->frame();
    EXPECT_EQ(body("car1")->currentLinearDrag(), TrafficCar::kDragFree);
    steps(1);
    EXPECT_EQ(body("car1")->currentLinearDrag(), TrafficCar::kDragStop);
    // Stopped, yet pushed every frame: drag 1000 leaves it creeping forward.
    steps(20);
    EXPECT_LT(body("car1")->velocity().x, 0.01f);
    EXPECT_GT(body("car1")->velocity().x, 0.f);
    // Held that slow for half a second it falls asleep: a parked car costs no solving.
    steps(40);
    EXPECT_FALSE(body("car1")->handle()->awake());
    // Green again: the next step of the overlap lets it go, and its push wakes it.
    lp->timer = 0;
    steps(2);
    EXPECT_EQ(body("car1")->currentLinearDrag(), TrafficCar::kDragFree);
    steps(10);
    EXPECT_GT(body("car1")->velocity().x, 0.1f);
}

TEST_F(Traffic, ACarAheadAtOnePointTwoBrakesThenStops) {
    // The follower's sensor (0.7 to 2.1 ahead of its bumper) overlaps the leader from the first
    // step.
    stage({flatRoad(), car("leader", 14), car("follower", 10)}, {0, 0});
    body("leader")->setVelocity({1.2f, 0});
    steps(1);  // the contact begins: brake only
    EXPECT_EQ(body("follower")->currentLinearDrag(), TrafficCar::kDragSlow);
    EXPECT_EQ(body("leader")->currentLinearDrag(),
              TrafficCar::kDragFree);  // a car behind changes nothing
    steps(1);                          // still in contact, the leader at or below 1.5: stop
    EXPECT_EQ(body("follower")->currentLinearDrag(), TrafficCar::kDragStop);
    EXPECT_EQ(body("leader")->currentLinearDrag(), TrafficCar::kDragFree);
    // The leader pulls away: at 1.5 and above the follower only brakes; out of reach it runs free.
    body("leader")->setVelocity({4.0f, 0});
    steps(1);
    EXPECT_EQ(body("follower")->currentLinearDrag(), TrafficCar::kDragSlow);
    for (int i = 0; i < 200 && body("follower")->currentLinearDrag() != TrafficCar::kDragFree; ++i)
        steps(1);
    EXPECT_EQ(body("follower")->currentLinearDrag(), TrafficCar::kDragFree);
    EXPECT_GT(find("leader")->position().x - find("follower")->position().x, 3.8f + 2.1f);
}

TEST_F(Traffic, AStoppedCarAheadStopsTheFollowerOnFirstContact) {
    stage({flatRoad(), car("leader", 14), car("follower", 10)}, {0, 0});
    body("leader")->setLinearDrag(TrafficCar::kDragStop);  // held, as behind a red light
    steps(1);
    EXPECT_EQ(body("follower")->currentLinearDrag(), TrafficCar::kDragStop);
}

TEST_F(Traffic, RampZonesLiftTheCarEachStep) {
    struct Case {
        const char* tag;
        float lift;
    } cases[] = {
        {"uplongst", 0.002f}, {"upshortst", 0.002f}, {"upcurvest", 0.003f}, {"pinsst", 0.f}};
    for (const Case& c : cases) {
        SetUp();
        // No gravity and no road: only the zone moves the car up.
        stage({zone("ramp", c.tag, 13, 4), car("car1", 10, 1)}, {0, 0});
        steps(1);  // the overlap begins (no lift on entering)
        float y = find("car1")->position().y;
        steps(10);
        EXPECT_NEAR(find("car1")->position().y - y, 10 * c.lift, 1e-4f) << c.tag;
    }
}

TEST_F(Traffic, AQueueFormsAtARedLightAndDissolvesOnGreen) {
    std::vector<json> objs = {flatRoad(), light("light1", 60)};
    for (int i = 0; i < 4; ++i)
        objs.push_back(car("car" + std::to_string(i + 1), 50.f - 6.f * static_cast<float>(i)));
    stage(objs);
    auto* lp = find("light1")->get<TrafficLight>();
    frames(1);
    lp->timer = 6;  // red from the start, for 4 s
    frames(60 * 4 - 30);
    // Stopped in a queue: no car touches the next, none has climbed another.
    for (int i = 0; i < 4; ++i) {
        engine::GameObject* c = find("car" + std::to_string(i + 1));
        EXPECT_LT(std::abs(c->get<engine::Body>()->velocity().x), 0.05f) << i;
        EXPECT_LT(c->position().y, 0.1f) << i;
        EXPECT_LT(std::abs(c->angle()), 1.f) << i;
        if (i > 0) {
            float gap = find("car" + std::to_string(i))->position().x - c->position().x - 3.8f;
            EXPECT_GT(gap, 0.3f) << i;
            EXPECT_LT(gap, 2.2f) << i;
        }
    }
    EXPECT_LT(find("car1")->position().x, 60.f - 1.9f);
    frames(30 + 60 * 5);  // green at 10 s; 5 s later all have gone, before the next red
    for (int i = 0; i < 4; ++i) {
        engine::GameObject* c = find("car" + std::to_string(i + 1));
        EXPECT_GT(c->get<engine::Body>()->velocity().x, 2.f) << i;
        EXPECT_LT(c->position().y, 0.1f) << i;
    }
    EXPECT_GT(find("car1")->position().x, 60.f);
}

// ---- the traffic light

class Light : public Stage {
  protected:
    TrafficLight* setup() {
        stage({light("light1", 10)}, {0, 0});
        frames(1);
        return find("light1")->get<TrafficLight>();
    }
    std::string lit() {
        std::string out;
        for (const char* c : {"red", "yellow", "green"})
            if (find(std::string("light1") + c)->activeSelf()) out += c;
        return out;
    }
};

TEST_F(Light, EdgesOfTheCycle) {
    struct Case {
        float timer;
        float timeScale;  // this frame carries the timer by timeScale / 60 s
        float after;
        const char* tag;
        const char* lamp;
    } cases[] = {
        {4.9f, 0, 4.9f, "Untagged", "green"},
        {5.0f, 0, 5.0f, "Untagged", "yellow"},    // yellow wins at exactly 5
        {6.0f, 0, 6.0f, "red light", "red"},      // red wins at exactly 6
        {9.98f, 1.8f, 0.f, "Untagged", "green"},  // 9.98 + 0.03: reset, excess dropped
    };
    for (const Case& c : cases) {
        SetUp();
        TrafficLight* lp = setup();
        lp->timer = c.timer;
        game_->time().timeScale = c.timeScale;
        frames(1);
        EXPECT_FLOAT_EQ(lp->timer, c.after) << c.timer;
        EXPECT_EQ(find("light1")->tag(), c.tag) << c.timer;
        EXPECT_EQ(lit(), c.lamp) << c.timer;
    }
}

TEST_F(Light, RunsGreenYellowRedOnGameTimeAndHoldsWhilePaused) {
    TrafficLight* lp = setup();
    EXPECT_EQ(lit(), "green");
    std::string seen = "green", last = "green";
    for (int f = 0; f < 660; ++f) {
        frames(1);
        std::string now = lit();
        if (now != last) seen += now;
        last = now;
        EXPECT_EQ(find("light1")->tag(), now == "red" ? "red light" : "Untagged");
    }
    EXPECT_EQ(seen, "greenyellowredgreen");
    pause();
    float t = lp->timer;
    frames(120);
    EXPECT_EQ(lp->timer, t);
    EXPECT_EQ(lit(), "green");
}

}  // namespace
