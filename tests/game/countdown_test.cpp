// The start of a race: countdown, the gate, the pedals before and after "GO".

#include "race_fixture.h"

#include <sstream>

#include "app/runner.h"
#include "engine/core/physics_components.h"
#include "online/online_race.h"

using testing_support::RaceTest;

namespace {

class Countdown : public RaceTest {};

TEST_F(Countdown, RunsThreeTwoOneGoThenHides) {
    launch(1);
    // The gate opens in the first frame of the level: ps raises allready, maestro
    // copies it, and the scooter counts from the next frame on.
    std::vector<std::string> shown;
    std::vector<float> clock;
    for (int f = 0; f < 300; ++f) {
        frames(1);
        Scooter* p = player();
        shown.push_back(p->countdownText->enabled() ? p->countdownText->text : "");
        clock.push_back(p->raceClock);
    }
    auto firstIndex = [&](const std::string& s) {
        return static_cast<int>(std::find(shown.begin(), shown.end(), s) - shown.begin());
    };
    auto count = [&](const std::string& s) {
        return static_cast<int>(std::count(shown.begin(), shown.end(), s));
    };
    int start = firstIndex("3");
    ASSERT_LT(start, 5);
    // Game time from the gate: 3 for 0.9 s, 2 and 1 for 1 s each, GO for 1 s.
    EXPECT_NEAR(count("3") / 60.0, 0.9 + 1.0 / 60, 2.0 / 60);
    EXPECT_NEAR(count("2") / 60.0, 1.0, 1.5 / 60);
    EXPECT_NEAR(count("1") / 60.0, 1.0, 1.5 / 60);
    int go = firstIndex("GO");
    EXPECT_NEAR((go - start) / 60.0, 2.9, 1.5 / 60);
    EXPECT_NEAR(count("GO") / 60.0, 1.0, 1.5 / 60);
    EXPECT_EQ(shown.back(), "");  // hidden for good after 3.9 s
    // The clock starts on the "GO" frame itself, with that frame's time.
    EXPECT_FLOAT_EQ(clock[static_cast<size_t>(go) - 1], 0.f);
    EXPECT_NEAR(clock[static_cast<size_t>(go)], 1.0 / 60, 1e-6);
    EXPECT_EQ(player()->countdownText->color.g, 100.f);
}

TEST_F(Countdown, WaitsForTheGate) {
    launch(1);
    OnlineRace::instance->single = false;  // a multiplayer race whose slots are not ready
    OnlineRace::instance->resetRace();
    Scooter* p = player();
    float before = p->countdown;
    frames(120);
    EXPECT_FLOAT_EQ(p->countdown, before);
    EXPECT_EQ(p->countdownText->text, "3");
    EXPECT_EQ(p->clockText->text, "0.00");
    for (int s = 1; s <= 4; ++s) OnlineRace::instance->setReady(s, true);
    frames(10);
    EXPECT_LT(p->countdown, before);
}

TEST_F(Countdown, APedalHeldThroughGoDrivesFromGoAndNothingMovesBefore) {
    launch(1);
    frames(1);
    Scooter* p = player();
    ASSERT_TRUE(p->rearWheel->useMotor());  // on from the start, holding the wheel
    // Released before GO: the motor is off and the scooter may roll.
    press("accelerator");
    frames(30);
    release("accelerator");
    frames(1);
    EXPECT_FALSE(p->rearWheel->useMotor());

    press("accelerator");
    const float x0 = p->object().position().x;
    while (!p->racing) {
        EXPECT_FALSE(p->leaningForward);
        EXPECT_FLOAT_EQ(p->rearWheel->motor().motorSpeed, 0.f);
        frames(1);
    }
    EXPECT_NEAR(p->object().position().x, x0, 0.01f);  // no false start
    // The frame that shows GO engages the held pedal.
    EXPECT_TRUE(p->leaningForward);
    EXPECT_TRUE(p->rearWheel->useMotor());
    EXPECT_FLOAT_EQ(p->rearWheel->motor().motorSpeed, -p->motorSpeed);
    EXPECT_FLOAT_EQ(p->rearWheel->motor().maxMotorTorque, p->motorTorque);
}

TEST_F(Countdown, BothPedalsCancelTheTorqueAndReleasingOneHandsTheMotorToTheOther) {
    launch(1);
    untilGo();
    Scooter* p = player();
    struct Case {
        const char* first;
        const char* second;
    } cases[] = {{"accelerator", "brakepedal"}, {"brakepedal", "accelerator"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const float firstSpeed =
            std::string(c.first) == "accelerator" ? -p->motorSpeed : p->motorSpeed;
        press(c.first);
        frames(1);
        press(c.second);
        frames(1);
        EXPECT_TRUE(p->leaningForward && p->leaningBack);
        EXPECT_FLOAT_EQ(p->rearWheel->motor().motorSpeed, -firstSpeed);  // pressed last
        release(c.second);
        frames(1);
        EXPECT_TRUE(p->rearWheel->useMotor());  // the held one drives on
        EXPECT_FLOAT_EQ(p->rearWheel->motor().motorSpeed, firstSpeed);
        release(c.first);
        frames(1);
        EXPECT_FALSE(p->rearWheel->useMotor());
        EXPECT_FALSE(p->leaningForward || p->leaningBack);
    }
}

// Rides of level 1 through the runner's script, as a player's keys would give them.
class HeldControls : public RaceTest {
  protected:
    std::vector<nlohmann::json> ride(const char* script, std::int64_t frames) {
        app::RunOptions r;
        r.frames = frames;
        r.script = app::readScript(script);
        std::stringstream trace;
        r.trace = &trace;
        EXPECT_EQ(app::run(game(), r).unresolved, 0);
        std::vector<nlohmann::json> out;
        std::string line;
        while (std::getline(trace, line)) out.push_back(nlohmann::json::parse(line));
        return out;
    }
};

TEST_F(HeldControls, TheRightKeyHeldFromTheCountdownRides) {
    launch(1);
    auto t = ride(R"([{"frame": 30, "key": "Right"}])", 401);
    EXPECT_GT(t[400]["x"].get<double>() - t[30]["x"].get<double>(), 10.0);
}

TEST_F(HeldControls, ABrakeTapUnderTheHeldGasCostsLittleSpeed) {
    launch(1);
    const double plain = ride(R"([{"frame": 200, "press": "accelerator"}])", 1201)[1200]["speed"];
    launch(1);
    const double tapped = ride(R"([{"frame": 200, "press": "accelerator"},
                                   {"frame": 600, "press": "brakepedal"},
                                   {"frame": 640, "release": "brakepedal"}])",
                               1201)[1200]["speed"];
    EXPECT_GT(plain, 20.0);
    EXPECT_NEAR(tapped, plain, plain * 0.1);
}

TEST_F(Countdown, KeysAndGamepadDriveThePedals) {
    launch(1);
    untilGo();
    Scooter* p = player();
    struct Case {
        const char* control;
        bool Scooter::*flag;
    } cases[] = {{"Right", &Scooter::leaningForward},
                 {"D", &Scooter::leaningForward},
                 {"pad:RightTrigger", &Scooter::leaningForward},
                 {"pad:A", &Scooter::leaningForward},
                 {"Left", &Scooter::leaningBack},
                 {"A", &Scooter::leaningBack},
                 {"pad:LeftTrigger", &Scooter::leaningBack},
                 {"pad:B", &Scooter::leaningBack}};
    for (const auto& c : cases) {
        game().input().controlDown(c.control);
        frames(1);
        EXPECT_TRUE(p->*c.flag) << c.control;
        game().input().controlUp(c.control);
        frames(1);
        EXPECT_FALSE(p->*c.flag) << c.control;
    }
}

TEST_F(Countdown, TwoFingersHoldBothPedals) {
    launch(1);
    untilGo();
    Scooter* p = player();
    engine::Vec2 gas = button("accelerator")->screenCenter(),
                 brk = button("brakepedal")->screenCenter();
    game().input().pointerDown(1, gas);
    game().input().pointerDown(2, brk);
    frames(1);
    EXPECT_TRUE(p->leaningForward && p->leaningBack);
    game().input().pointerUp(2, brk);
    frames(1);
    EXPECT_TRUE(p->leaningForward);
    EXPECT_FALSE(p->leaningBack);
    game().input().pointerUp(1, gas);
    frames(1);
    EXPECT_FALSE(p->leaningForward);
}

}  // namespace
