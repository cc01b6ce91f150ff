// How the scooter handles on level 1: at every upgrade level, with and without a save file.

#include "race_fixture.h"

#include "engine/core/physics_components.h"

using testing_support::RaceTest;

namespace {

class Handling : public RaceTest {
  protected:
    // Full throttle from "GO" over the flat first 30 m: the highest speed (km/h) and the
    // largest tilt (degrees) on the way.
    std::pair<float, float> flatRun() {
        untilGo();
        press("accelerator");
        float top = 0, maxAngle = 0;
        auto* body = player()->object().get<engine::Body>();
        // The flat ends at x 30; a fast scooter is past it well within the 300 frames.
        for (int i = 0; i < 300 && player()->object().position().x < 30; ++i) {
            frames(1);
            top = std::max(top, body->velocity().length() * 3.6f);
            maxAngle = std::max(maxAngle, std::abs(player()->object().angle()));
        }
        return {top, maxAngle};
    }
};

TEST_F(Handling, FullThrottleOnTheFlatKeepsBothWheelsDownAtEveryLevel) {
    struct Case {
        const char* what;
        int energy, pins, engine, maxspeed, suspension;
        float lowest, highest;  // top speed over the first 30 m, km/h
    };
    const Case cases[] = {
        {"stock", 0, 0, 0, 0, 0, 40, 60},
        {"all at 5", 5, 5, 5, 5, 5, 55, 110},
        {"lean and engine at 5", 0, 5, 5, 0, 0, 40, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store(upgraded(c.energy, c.pins, c.engine, c.maxspeed, c.suspension));
        launch(1);
        auto [top, maxAngle] = flatRun();
        EXPECT_GE(top, c.lowest);
        EXPECT_LE(top, c.highest);
        // The lean of a returning player once stood the scooter on its tail here, stuck.
        EXPECT_LT(maxAngle, 20.f);
        EXPECT_FALSE(race()->paused);
    }
}

TEST_F(Handling, LevelZeroRidesTheSameWithOrWithoutASaveFile) {
    // First start: no save file. The finish writes one.
    launch(1);
    const float first = holdToTheFinish();
    ASSERT_GT(first, 25.f);
    ASSERT_TRUE(std::filesystem::exists(data_.path() / "save.dat"));
    EXPECT_FLOAT_EQ(player()->leanTorque, 5);

    // RETRY from the results, with the save file the finish wrote.
    click("resultrestart");
    for (int i = 0; i < 5 && player()->raceClock != 0; ++i) frames(1);
    EXPECT_NEAR(holdToTheFinish(), first, 0.05f) << "after RETRY";

    // A new game in the same process, reading that file.
    launch(1);
    EXPECT_NEAR(holdToTheFinish(), first, 0.05f) << "after a restart";

    // A fresh record as the main menu writes it.
    save::SaveRecord fresh;
    store(fresh);
    launch(1);
    EXPECT_NEAR(holdToTheFinish(), first, 0.05f) << "with a fresh record";
}

TEST_F(Handling, EveryUpgradeFinishesAndTheUpgradedScooterIsFaster) {
    launch(1);
    const float stock = holdToTheFinish();
    ASSERT_GT(stock, 25.f);
    struct Case {
        const char* what;
        int energy, pins, engine, maxspeed, suspension;
    };
    const Case single[] = {
        {"grip", 5, 0, 0, 0, 0},      {"lean", 0, 5, 0, 0, 0},       {"engine", 0, 0, 5, 0, 0},
        {"top speed", 0, 0, 0, 5, 0}, {"suspension", 0, 0, 0, 0, 5},
    };
    for (const Case& c : single) {
        SCOPED_TRACE(c.what);
        store(upgraded(c.energy, c.pins, c.engine, c.maxspeed, c.suspension));
        launch(1);
        EXPECT_GT(holdToTheFinish(), 25.f);  // never stuck, never thrown off
        EXPECT_FALSE(race()->paused);
    }
    store(upgraded(2, 5, 1, 3, 4));
    launch(1);
    const float mixed = holdToTheFinish();
    EXPECT_GT(mixed, 25.f);
    EXPECT_LT(mixed, stock - 0.5f);
    store(upgraded(5, 5, 5, 5, 5));
    launch(1);
    const float best = holdToTheFinish();
    // 520 m at the top speed of level 5 (10000 deg/s on a 0.18 m wheel, 31 m/s) takes 16.6 s.
    EXPECT_GT(best, 16.6f);
    EXPECT_LT(best, stock - 3.f);
    EXPECT_LT(best, mixed);
}

TEST_F(Handling, ThePedalsLeanTheScooterInTheAirMoreWithTheLeanUpgrade) {
    // Dropped from 14 m over the flat start, one second of a pedal held in the air:
    // the tilt it gives compared with a drop without input, degrees, nose up positive.
    auto lean = [&](const char* pedal) {
        launch(1);
        untilGo();
        engine::GameObject* scooter = &player()->object();
        scooter->setPosition({20, 14, 0});
        if (pedal) press(pedal);
        frames(60);
        return scooter->angle();
    };
    struct Case {
        int pins;
        float lowest, highest;  // nose-up tilt after one second of the accelerator
    };
    for (const Case& c : {Case{0, 15, 40}, Case{5, 30, 65}}) {
        SCOPED_TRACE("pins " + std::to_string(c.pins));
        store(upgraded(0, c.pins, 0, 0, 0));
        const float still = lean(nullptr);
        const float up = lean("accelerator") - still;
        const float down = lean("brakepedal") - still;
        EXPECT_GE(up, c.lowest);
        EXPECT_LE(up, c.highest);
        EXPECT_LE(down, -c.lowest);
        EXPECT_GE(down, -c.highest);
    }
}

}  // namespace
