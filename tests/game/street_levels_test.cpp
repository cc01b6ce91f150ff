// Levels 2 and 3 with their road actors, ridden headless with a save at
// upgrade level 0: the town's traffic queues at its lights, and on the chase
// the police waits, gives chase and shoves a scooter that it catches.

#include "race_fixture.h"

#include <cmath>

#include "actors/police_car.h"
#include "actors/traffic_car.h"
#include "actors/traffic_light.h"
#include "audio/audio_manager.h"
#include "engine/core/audio_source.h"

using testing_support::RaceTest;

namespace {

class StreetLevel : public RaceTest {
  protected:
    void ride(int level) {
        store(upgraded(0, 0, 0, 0, 0));
        launch(level);
    }
    engine::Body* scooter() { return player()->object().get<engine::Body>(); }
    float kmh() { return scooter()->velocity().length() * 3.6f; }
};

TEST_F(StreetLevel, TheTownsTrafficQueuesAtItsLightsAndMovesOnGreen) {
    ride(2);
    auto cars = game().scene().findAllWithTag("car");
    EXPECT_GE(cars.size(), 8u);
    EXPECT_EQ(game().scene().all<TrafficLight>().size(), 3u);
    EXPECT_GE(game().scene().findAllWithTag("uplongst").size() +
                  game().scene().findAllWithTag("upshortst").size() +
                  game().scene().findAllWithTag("upcurvest").size(),
              3u);
    for (auto* c : cars) ASSERT_NE(c->get<TrafficCar>(), nullptr);
    // Red from 6 s to 10 s: at 9.5 s the last group stands in a queue before the third light.
    frames(570);
    engine::GameObject* light = find("light3");
    ASSERT_EQ(light->tag(), "red light");
    int held = 0;
    for (auto* c : cars) {
        auto* b = c->get<engine::Body>();
        if (c->position().x < light->position().x && c->position().x > light->position().x - 25) {
            EXPECT_LT(std::abs(b->velocity().x), 0.1f) << c->name();
            EXPECT_EQ(b->currentLinearDrag(), TrafficCar::kDragStop) << c->name();
            EXPECT_LT(std::abs(c->angle()), 2.f) << c->name();  // none has climbed another
            ++held;
        }
    }
    EXPECT_EQ(held, 4);
    frames(60 * 4);  // green from 10 s: the queue has moved off
    for (auto* c : cars) {
        if (c->position().x < light->position().x + 25) {
            EXPECT_GT(c->get<engine::Body>()->velocity().x, 1.f) << c->name();
        }
    }
}

TEST_F(StreetLevel, ThePoliceWaitsThenChasesWithSirenAndMusic) {
    ride(3);
    engine::GameObject* cop = find("police1");
    ASSERT_NE(cop, nullptr);
    AudioManager* dj = AudioManager::instance;
    untilGo();
    // Parked 7 behind the scooter standing at the start, silent.
    EXPECT_NEAR(cop->position().x, player()->object().position().x - 7, 0.05f);
    EXPECT_NE(dj->alertSource->clip(), dj->police);
    press("accelerator");
    for (int i = 0; i < 120 && kmh() <= 5; ++i) frames(1);
    frames(2);
    EXPECT_EQ(dj->alertSource->clip(), dj->police);
    EXPECT_TRUE(dj->alertSource->isPlaying());
    EXPECT_EQ(dj->chaseSource->clip(), dj->chaseMusic);
    EXPECT_TRUE(dj->chaseSource->isPlaying());
    // The checkpoint's zone slows its body; it never gets past the scooter.
    for (int i = 0;
         i < 60 * 30 && cop->get<engine::Body>()->currentLinearDrag() != PoliceCar::kCheckpointDrag;
         ++i) {
        frames(1);
        ASSERT_LE(cop->position().x, player()->object().position().x);
    }
    EXPECT_EQ(cop->get<engine::Body>()->currentLinearDrag(), PoliceCar::kCheckpointDrag);
}

// A rider who creeps along at 6 km/h is caught by the police (7.7 km/h at
// most) and shoved: with the gas off the scooter is pushed on at the police's
// pace instead of rolling to a stop, neither passed through nor thrown.
TEST_F(StreetLevel, ThePoliceCatchesACrawlingScooterAndShovesIt) {
    ride(3);
    engine::GameObject* cop = find("police1");
    engine::GameObject* me = &player()->object();
    untilGo();
    const float policeKmh = PoliceCar::kStep * 60 * 3.6f;
    // Creep at 6 to 6.5 km/h until the police is about to touch the scooter's tail.
    bool held = false, rolling = false;
    int f = 0;
    for (; f < 60 * 25 && me->position().x - cop->position().x > 3.2f; ++f) {
        if (!held && kmh() < 6.f) {
            press("accelerator");
            held = true;
        } else if (held && kmh() > 6.5f) {
            release("accelerator");
            held = false;
        }
        frames(1);
        rolling = rolling || kmh() > 5.5f;
        if (rolling) {
            ASSERT_GT(kmh(), 5.f) << "frame " << f;  // fast enough to be chased all along
        }
    }
    ASSERT_LT(f, 60 * 25) << "the police never caught up";
    if (held) release("accelerator");
    // Let go: alone the scooter rolls to a stop within a second; the police keeps it moving,
    // at its own pace, neither passing through nor throwing it.
    float x0 = me->position().x;
    for (int i = 0; i < 120; ++i) {
        frames(1);
        EXPECT_LT(kmh(), 12.f);
        EXPECT_LT(std::abs(me->angle()), 30.f);
        EXPECT_LT(cop->position().x, me->position().x - 1.5f);
    }
    EXPECT_GT(me->position().x - x0, 2 * 0.8f * policeKmh / 3.6f);
    EXPECT_NEAR(kmh(), policeKmh, 1.5f);
    EXPECT_FALSE(race()->finished);
    EXPECT_TRUE(find("rider")->get<engine::FixedJoint>()->enabled());  // the rider sits on
}

}  // namespace
