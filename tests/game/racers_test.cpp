// The computer racers on a real level: who rides, when, on the road, and where it stops.

#include <cmath>

#include "actors/fourth_place_racer.h"
#include "actors/third_place_racer.h"
#include "app/boot.h"
#include "common/names.h"
#include "engine/physics/world.h"
#include "online/online_race.h"
#include "race_fixture.h"

using testing_support::RaceTest;

namespace {

class RacersTest : public RaceTest {
  protected:
    // Level 1 as an online race from slot 1, places 3 and 4 empty as given;
    // the gate still shut.
    void race(bool go3, bool go4, int level = 1) {
        launch(level);
        OnlineRace* o = OnlineRace::instance;
        o->single = false;
        o->ownSlot = 1;
        o->ownMarker = o->markers[0];
        o->vacant[2] = go3;
        o->vacant[3] = go4;
        o->resetRace();
        const std::string scene = "level" + std::to_string(level);
        game().scenes().load(scene);
        ASSERT_TRUE(app::runUntilScene(game(), scene));
        frames(1);
        third = find("opponent3");
        fourth = find("opponent4");
        ASSERT_TRUE(third && fourth);
        ASSERT_TRUE(third->activeInHierarchy() && fourth->activeInHierarchy());
        start3 = third->position();
        start4 = fourth->position();
    }
    void opengate() {
        for (int k = 1; k <= 4; ++k) OnlineRace::instance->setReady(k, true);
    }
    static bool moved(engine::GameObject* o, engine::Vec3 from) {
        engine::Vec3 p = o->position();
        return std::fabs(p.x - from.x) > 1e-4f || std::fabs(p.y - from.y) > 1e-4f;
    }
    // The road's height under x, below y (metres).
    float road(float x, float y) {
        auto hit = game().physics().raycast({x, y}, {x, y - 40}, 64);
        return hit ? hit->point.y : -1000;
    }
    // Its wheels on the road, whatever it climbs or comes down (a frame's step of slope).
    void expectOnRoad(engine::GameObject* o) {
        engine::Vec3 p = o->position();
        EXPECT_NEAR(p.y - road(p.x, p.y), ComputerRacer::kClearance, 0.05) << "at x " << p.x;
    }
    engine::Vec3 goal() {
        engine::Vec3 f = game().scene().findWithTag(names::kFinishTag)->position();
        return {f.x, road(f.x, f.y) + ComputerRacer::kClearance, 0};
    }
    engine::GameObject* third = nullptr;
    engine::GameObject* fourth = nullptr;
    engine::Vec3 start3, start4;
};

TEST_F(RacersTest, AnEmptyPlaceRidesFourSecondsAfterTheGateOpens) {
    struct Case {
        const char* what;
        bool go3, go4;
    } cases[] = {
        {"four players: nobody glides", false, false},
        {"three players: only the fourth place", false, true},
        {"two players: both", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        race(c.go3, c.go4);
        const float wheel = find("donutsguyfront")->angle();
        frames(300);  // the gate shut: nobody counts the race's time
        EXPECT_FALSE(moved(third, start3));
        EXPECT_FALSE(moved(fourth, start4));
        // The wheels turn all the while, clockwise, 5 degrees a frame for the third place.
        EXPECT_NEAR(std::remainder(find("donutsguyfront")->angle() - wheel + 300 * 5.f, 360.f), 0,
                    1e-2);
        opengate();
        frames(239);  // just under 4 s of the race
        EXPECT_FALSE(moved(third, start3));
        EXPECT_FALSE(moved(fourth, start4));
        frames(3);
        EXPECT_EQ(moved(third, start3), c.go3);
        EXPECT_EQ(moved(fourth, start4), c.go4);
        // Five to ten metres a second along the road, on it, towards the finish.
        if (c.go4) {
            float gone = 0;
            for (int f = 0; f < 60; ++f) {
                engine::Vec3 was = fourth->position();
                frames(1);
                engine::Vec3 p = fourth->position();
                gone += std::hypot(p.x - was.x, p.y - was.y);
                expectOnRoad(fourth);
            }
            EXPECT_GE(gone, 5.f * 58 / 60);
            EXPECT_LE(gone, 10.f * 62 / 60);
            EXPECT_GT(fourth->position().x, start4.x);
        }
    }
}

TEST_F(RacersTest, ATimerAtExactlyFourMovesAndAStoppedClockHoldsTheRacer) {
    race(true, true);
    auto* racer = fourth->get<FourthPlaceRacer>();
    racer->timer = ComputerRacer::kStartAfter;  // the gate shut: the timer stays at 4.0
    frames(1);
    EXPECT_TRUE(moved(fourth, start4));
    // Paused: the glide and the timer stop, the wheels do not.
    opengate();
    game().time().timeScale = 0;
    const engine::Vec3 held = fourth->position();
    const float timer = racer->timer, wheel = find("ai4rear")->angle();
    frames(60);
    EXPECT_FALSE(moved(fourth, held));
    EXPECT_EQ(racer->timer, timer);
    EXPECT_NE(find("ai4rear")->angle(), wheel);
}

TEST_F(RacersTest, AComputerRacerRidesTheWholeRoadToTheFinishAtItsSpeed) {
    // Level 1's hills, and later levels' gaps, pontoons and roofs.
    for (int level : {1, 4, 10, 13, 20}) {
        SCOPED_TRACE("level " + std::to_string(level));
        race(true, true, level);
        opengate();
        frames(1);
        expectOnRoad(third);  // waiting at the start, on the road
        const engine::Vec3 g = goal();
        const float from = third->position().x;
        int ridden = 0;
        while (third->position().x < g.x && ridden < 60 * 180) {
            frames(1);
            ++ridden;
            engine::Vec3 p = third->position();
            // On the road or, over a gap, above it: never under it.
            EXPECT_GE(p.y - road(p.x, p.y), ComputerRacer::kClearance - 0.05f) << "at x " << p.x;
        }
        EXPECT_NEAR(third->position().x, g.x, 1e-3);
        expectOnRoad(third);
        // 4 s at the start, then about 7.5 m a second along a road a little longer than its span.
        const double seconds = ridden / 60.0 - ComputerRacer::kStartAfter;
        EXPECT_GT(seconds, (g.x - from) / ComputerRacer::kMaxSpeed);
        EXPECT_LT(seconds, 1.3 * (g.x - from) / 7.5);
    }
}

TEST_F(RacersTest, ARacerThatReachesItsPointStaysThere) {
    race(true, false);
    opengate();
    auto* racer = third->get<ThirdPlaceRacer>();
    racer->timer = 10;
    const engine::Vec3 g = goal();
    third->setPosition({g.x - 0.05f, g.y, 0});
    frames(1);
    EXPECT_FALSE(moved(third, g));
    frames(120);
    EXPECT_FALSE(moved(third, g));
    EXPECT_FALSE(moved(fourth, start4));  // the fourth place is a player's
}

}  // namespace
