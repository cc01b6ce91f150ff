// Pause, resume, restart and quit; coins and the finish; the relay of a
// multiplayer race; the results table.

#include "race_fixture.h"

#include "app/window.h"
#include "audio/audio_manager.h"
#include "common/names.h"
#include "engine/core/audio_source.h"
#include "engine/sound/sound.h"
#include "online/online_race.h"

using testing_support::RaceTest;

namespace {

class RaceController : public RaceTest {};

TEST_F(RaceController, PauseStopsTheClockAndResumeGoesOnFromThere) {
    launch(1);
    untilGo();
    frames(60);
    click("pauseb");
    frames(1);
    auto* m = race();
    EXPECT_TRUE(m->paused);
    EXPECT_EQ(game().time().timeScale, 0.f);
    EXPECT_FALSE(find("pauseb"));
    EXPECT_TRUE(find("panel") && find("play") && find("quit") && find("restart"));
    // The click replaced the engine loop on the effects source, which no longer loops.
    AudioManager* dj = AudioManager::instance;
    EXPECT_EQ(dj->effectsSource->clip(), dj->click);
    EXPECT_FALSE(dj->effectsSource->loop());
    std::string stopped = player()->clockText->text;
    frames(120);
    EXPECT_EQ(player()->clockText->text, stopped);
    game().input().controlDown("Escape");  // the keyboard resumes as the button does
    game().input().controlUp("Escape");
    frames(1);
    EXPECT_FALSE(m->paused);
    EXPECT_EQ(game().time().timeScale, 1.f);
    EXPECT_EQ(dj->effectsSource->clip(), dj->engineSound);
    EXPECT_TRUE(dj->effectsSource->loop());
    // The clock goes on from where it stopped (the resume frame itself began paused).
    EXPECT_GE(player()->raceClock, std::stof(stopped) - 0.005f);
    EXPECT_LE(player()->raceClock, std::stof(stopped) + 1.0f / 60 + 0.005f);
    float resumed = player()->raceClock;
    frames(60);
    EXPECT_NEAR(player()->raceClock - resumed, 1.0f, 0.001f);
}

TEST_F(RaceController, LosingTheWindowsFocusPausesTheRaceUntilThePlayerResumes) {
    launch(1);
    untilGo();
    frames(60);
    app::pauseOnFocusLoss(game());
    frames(1);
    auto* m = race();
    EXPECT_TRUE(m->paused);
    EXPECT_TRUE(find("panel") && find("play"));
    // Another loss while paused (the focus came back in between) leaves it paused.
    const std::string stopped = player()->clockText->text;
    app::pauseOnFocusLoss(game());
    frames(120);
    EXPECT_TRUE(m->paused);
    EXPECT_EQ(player()->clockText->text, stopped);
    click("play");
    frames(1);
    EXPECT_FALSE(m->paused);
}

TEST_F(RaceController, APedalHeldThroughAPauseLeansNoHarderOnResume) {
    // The scooter's spin a few frames after a pause, with the accelerator held
    // all through it: a long pause must ride as a short one.
    auto spinAfterPause = [&](int pausedFrames) {
        launch(1);
        untilGo();
        press("accelerator");
        frames(60);
        click("pauseb");
        frames(pausedFrames);
        click("play");
        frames(3);
        return player()->object().get<engine::Body>()->angularVelocity();
    };
    const float brief = spinAfterPause(1);
    EXPECT_NEAR(spinAfterPause(240), brief, 0.5f);
}

TEST_F(RaceController, RestartBuildsAFreshSceneAndCountdown) {
    launch(1);
    untilGo();
    press("accelerator");
    frames(120);
    Scooter* before = player();
    ASSERT_GT(before->raceClock, 1.5f);
    click("pauseb");
    frames(1);
    click("restart");
    frames(2);
    Scooter* after = player();
    EXPECT_EQ(game().scenes().activeName(), "level1");
    EXPECT_FLOAT_EQ(after->raceClock, 0.f);
    EXPECT_FALSE(after->racing);
    EXPECT_NEAR(after->object().position().x, 2.f, 0.05f);
    EXPECT_EQ(game().time().timeScale, 1.f);
    EXPECT_FALSE(race()->paused);
    untilGo();  // the new countdown runs
}

TEST_F(RaceController, QuitLoadsTheLevelSelectAndStartsTheMenuMusic) {
    launch(1);
    untilGo();
    click("pauseb");
    frames(1);
    click("quit");
    frames(2);
    EXPECT_EQ(game().scenes().activeName(), names::kLevelsScene);
    AudioManager* dj = AudioManager::instance;
    ASSERT_NE(dj, nullptr);
    EXPECT_EQ(dj->musicSource->clip(), dj->menuMusic);
    EXPECT_FALSE(OnlineRace::instance->quickGame);
}

TEST_F(RaceController, EachCoinCountsOnce) {
    launch(1);
    untilGo();
    Scooter* p = player();
    engine::GameObject* coin = find("coin1");
    ASSERT_NE(coin, nullptr);
    // Put the scooter on the first coin, then again after it was taken.
    engine::Vec3 at = coin->position();
    p->object().setPosition({at.x, at.y - 0.4f, 0});
    frames(3);
    EXPECT_EQ(p->coinsCollected, 1);
    EXPECT_FALSE(coin->activeSelf());
    p->object().setPosition({at.x - 3, at.y - 0.4f, 0});
    frames(3);
    coin->setActive(true);  // even a coin shown again is not counted twice
    coin->setActive(false);
    p->object().setPosition({at.x, at.y - 0.4f, 0});
    frames(3);
    EXPECT_EQ(p->coinsCollected, 1);
    EXPECT_EQ(p->coinsText->text, "X 1");
}

TEST_F(RaceController, TheFinishCountsOnLeavingTheZone) {
    launch(1);
    untilGo();
    Scooter* p = player();
    engine::GameObject* zone = find("finishzone");
    ASSERT_NE(zone, nullptr);
    engine::Vec3 z = zone->position();
    // Into the zone: nothing yet.
    p->object().setPosition({z.x, z.y, 0});
    frames(3);
    EXPECT_FLOAT_EQ(p->finishTime, 0.f);
    float atLeave = p->raceClock;
    p->object().setPosition({z.x + 12, z.y, 0});
    frames(2);
    EXPECT_NEAR(p->finishTime, atLeave, 0.05f);
    EXPECT_GT(p->finishTime, 0.f);
}

// The name table and the position relay, for each local slot.
TEST_F(RaceController, MultiplayerNamesAndRelayFollowTheLocalSlot) {
    struct Case {
        int pnum;
        const char* own;
        const char* others[3];
        int markerOf[3];  // marker (slot index 0..3) that player2, player3, player4 follow
    } cases[] = {{1, "Ann", {"Bob", "Cid", "Dee"}, {1, 2, 3}},
                 {2, "Bob", {"Ann", "Cid", "Dee"}, {0, 2, 3}},
                 {3, "Cid", {"Ann", "Bob", "Dee"}, {0, 1, 3}},
                 {4, "Dee", {"Ann", "Bob", "Cid"}, {0, 1, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pnum);
        launch(1);
        OnlineRace* online = OnlineRace::instance;
        online->single = false;
        online->ownSlot = c.pnum;
        online->racerNames[0] = "Ann";
        online->racerNames[1] = "Bob";
        online->racerNames[2] = "Cid";
        online->racerNames[3] = "Dee";
        game().scenes().load("level1");  // a level start that sees the multiplayer state
        frames(2);
        auto* m = race();
        EXPECT_EQ(m->ownName->text, c.own);
        EXPECT_EQ(m->rivalNames[0]->text, c.others[0]);
        EXPECT_EQ(m->rivalNames[1]->text, c.others[1]);
        EXPECT_EQ(m->rivalNames[2]->text, c.others[2]);
        EXPECT_TRUE(m->rivals[0]->activeSelf());
        engine::GameObject* markers[4] = {online->markers[0], online->markers[1],
                                          online->markers[2], online->markers[3]};
        for (int s = 0; s < 4; ++s)
            markers[s]->setPosition({10.f * static_cast<float>(s + 1), 3, 0});
        frames(1);
        EXPECT_EQ(markers[c.pnum - 1]->position(), m->scooter->position());
        engine::GameObject* opponents[3] = {m->rivals[0], m->rivals[1], m->rivals[2]};
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(opponents[k]->position(), markers[c.markerOf[k]]->position())
                << "player" << k + 2;
    }
}

TEST_F(RaceController, ComputerSlotsAreNotRelayedAndABadSlotRelaysNothing) {
    launch(1);
    OnlineRace* online = OnlineRace::instance;
    online->single = false;
    online->ownSlot = 1;
    online->vacant[2] = online->vacant[3] = true;  // a two-player race
    game().scenes().load("level1");
    frames(2);
    auto* m = race();
    engine::Vec3 p3 = m->rivals[1]->position(), p4 = m->rivals[2]->position();
    online->markers[1]->setPosition({40, 1, 0});
    online->markers[2]->setPosition({50, 1, 0});
    online->markers[3]->setPosition({60, 1, 0});
    frames(1);
    EXPECT_EQ(m->rivals[0]->position(), online->markers[1]->position());
    EXPECT_EQ(m->rivals[1]->position(), p3);
    EXPECT_EQ(m->rivals[2]->position(), p4);

    online->ownSlot = 7;
    online->placeNames[0] = "Zed";
    online->placeTimes[0] = 12.345f;
    online->markers[1]->setPosition({70, 1, 0});
    frames(1);
    EXPECT_EQ(m->rivals[0]->position().x, 40.f);
    EXPECT_EQ(m->placeNames[0]->text, "Zed");  // the results list is refreshed in any case
    EXPECT_EQ(m->placeTimes[0]->text, "12.35");
}

TEST_F(RaceController, SinglePlayerHidesTheOpponentsAndShowsThePlaceholders) {
    launch(1);
    frames(1);
    auto* m = race();
    EXPECT_FALSE(m->rivals[0]->activeSelf());
    EXPECT_FALSE(m->rivals[1]->activeSelf());
    EXPECT_FALSE(m->rivals[2]->activeSelf());
    EXPECT_EQ(m->ownName->text, "");
    EXPECT_EQ(m->placeNames[1]->text, "2nd");
    EXPECT_EQ(m->placeTimes[3]->text, "0.00");
    EXPECT_TRUE(m->gateOpen);
}

}  // namespace
