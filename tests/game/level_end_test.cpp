// The fall, the paid continue and the level end of a race.

#include "race_fixture.h"

#include <fstream>
#include <iterator>

#include "common/medals.h"
#include "common/names.h"
#include "common/numfmt.h"
#include "engine/core/physics_components.h"
#include "engine/services/local_services.h"
#include "engine/services/score_store.h"
#include "online/leaderboard_ids.h"
#include "online/online_race.h"
#include "save/savefile.h"

using testing_support::RaceTest;

namespace {

// Plays level 1 to a fall or a finish and compares the race controller's state, the texts and
// panels on screen, the save file and the local leaderboard with what the run earned. A test
// writes the save first, because the game takes its balance and best time from that file at
// launch, then launches and waits for the start. From there it either calls the controller
// directly with chosen numbers or moves the scooter so that the physics causes the event. Screen
// state and file are read separately, since coins spent on a continue change the first and not the
// second.
class LevelEnd : public RaceTest {
  protected:
    // Writes a save file into the test's data folder before the level starts.
    void writeSave(int coins, float best1 = 0) {
        // Index 0 is level 1, and a best of 0 stands for no time yet. The assertions leave only
        // this helper when they fail; the test that called it runs on.
        save::SaveRecord w;
        w.setProgress(coins, std::string("Rider"), {0, 0, 0, 0, 0, 0});
        ASSERT_TRUE(w.setBestTime(best1, 0));
        std::string err;
        ASSERT_TRUE(save::writesavefile(save::savepath(data_.path()), w, &err)) << err;
    }
    save::SaveRecord readSave() {
        // A file that cannot be read marks the test as failed and gives an empty record, so the
        // caller's own comparisons still run.
        auto r = save::readsavefile(save::savepath(data_.path()));
        EXPECT_TRUE(r.record.has_value()) << r.error;
        return r.record.value_or(save::SaveRecord{});
    }
    // Rests on find returning null for an object that is switched off. An object that must be
    // examined after it disappears has to be looked up beforehand and held by pointer.
    bool active(const char* name) { return find(name) != nullptr; }
    std::string readbytes() {
        // Binary mode keeps the bytes exactly as stored, so two snapshots are equal only if the
        // file is unchanged. A missing file reads as an empty string.
        std::ifstream in(save::savepath(data_.path()), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The player's best on level 1's leaderboard, in milliseconds (0: none).
    std::int64_t posted() {
        auto* local = dynamic_cast<engine::services::LocalServices*>(&game().services());
        EXPECT_NE(local, nullptr);
        if (!local) return 0;
        // Scores are posted in the background, so the service must be idle before a second store
        // opens its database; otherwise a score still on its way would be missed.
        local->waitIdle();
        engine::services::ScoreStore store;
        EXPECT_TRUE(store.open(local->database())) << store.error();
        auto top = store.top(std::string(online::kLevelLeaderboards[0]), 1);
        return top && !top->empty() ? top->front().score : 0;
    }
};

TEST_F(LevelEnd, SinglePlayerFinishAwardsCollectedCoinsPlusFive) {
    writeSave(100);
    launch(1);
    untilGo();
    // 12 collected coins and the 5 for finishing go on top of the stored 100, giving 117. The time
    // 31.25 has an exact float value, so it can be compared for equality here and after the trip
    // through the file.
    race()->levelEnd(12, 31.25f);
    EXPECT_EQ(race()->coins, 117);
    EXPECT_EQ(race()->singleCoins->text, "X 117");
    EXPECT_EQ(race()->singleTime->text, "31.25");
    EXPECT_EQ(race()->medalText->text,
              medals::line(31.25f, medals::load(game().files().assetFolder())[0]));
    EXPECT_TRUE(race()->finished);
    EXPECT_EQ(game().time().timeScale, 0.f);
    EXPECT_TRUE(active("result"));
    EXPECT_FALSE(active("pauseb"));
    EXPECT_TRUE(race()->singleResults->enabled());
    EXPECT_FALSE(race()->onlineResults->enabled());
    EXPECT_EQ(OnlineRace::instance->placeTimes[0], 31.25f);
    save::SaveRecord saved = readSave();
    EXPECT_EQ(saved.coins, 117);
    EXPECT_EQ(saved.name, "Rider");
    EXPECT_EQ((*saved.bestTimes())[0], 31.25f);
}

// The award falls with the place: 20 for first, 15 for second, 5 for fourth. For the second place
// here the balance becomes 10 + 3 + 15 = 28. A racer whose name already stands among the finishers
// takes no place and gets only the collected coins.
TEST_F(LevelEnd, MultiplayerAwardFollowsThePlace) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, float>> before;  // finishes known before ours
        float score;
        int award;  // on top of 3 collected coins
    } cases[] = {
        {"first", {}, 40, 20},
        {"second after one finisher", {{"Bob", 35}}, 40, 15},
        {"equal time takes the higher place", {{"Bob", 40}}, 40, 20},
        {"fourth", {{"B", 1}, {"C", 2}, {"D", 3}}, 40, 5},
        {"not placed: a finisher took our name", {{"Ann", 30}}, 40, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeSave(10);
        launch(1);
        // The first launch is there to create this instance. Its fields are then set for an online
        // race, with slot 1 matching racerNames[0], so the player is Ann.
        OnlineRace* o = OnlineRace::instance;
        o->single = false;
        o->ownSlot = 1;
        o->racerNames[0] = "Ann";
        // The level is loaded again so that the race starts with the online settings. The instance
        // outlives the load, which is why the pointer is still used afterwards.
        game().scenes().load("level1");
        frames(2);
        // The places are cleared before the earlier finishes go in, and those go in before
        // levelEnd, which ranks our time against them.
        o->resetRace();
        for (auto& [n, t] : c.before) o->placeFinish(n, t);
        race()->levelEnd(3, c.score);
        EXPECT_EQ(race()->coins, 10 + 3 + c.award);
        EXPECT_EQ(race()->onlineCoins->text, "X " + std::to_string(10 + 3 + c.award));
        EXPECT_TRUE(race()->onlineResults->enabled());
        EXPECT_FALSE(race()->singleResults->enabled());
    }
}

// A stored 0 loses to any run, otherwise the lower time wins. An equal time keeps the value but is
// no new best: 42.5 against 42.5 leaves the mark hidden.
TEST_F(LevelEnd, TheBetterOfTheStoredAndTheNewTimeIsKeptAndShown) {
    struct Case {
        float stored, run, kept;
        bool newbest;  // the mark shows only when this run set the best
    } cases[] = {{0, 42.5f, 42.5f, true},
                 {30, 42.5f, 30, false},
                 {50, 42.5f, 42.5f, true},
                 {42.5f, 42.5f, 42.5f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        writeSave(0, c.stored);
        launch(1);
        untilGo();
        // The mark must be hidden before the finish, or the check after it would prove nothing for
        // a run that sets the best.
        EXPECT_FALSE(active("newbest"));
        race()->levelEnd(0, c.run);
        EXPECT_EQ((*readSave().bestTimes())[0], c.kept);
        EXPECT_EQ(race()->singleTime->text, numfmt::raceTime(c.run));
        EXPECT_EQ(race()->bestTimeText->text, "BEST " + numfmt::raceTime(c.kept));
        EXPECT_EQ(active("newbest"), c.newbest);
        EXPECT_TRUE(race()->singleTitle->enabled());
    }
}

TEST_F(LevelEnd, TheBestTimeGoesToTheLeaderboardInMilliseconds) {
    writeSave(0, 0);
    launch(1);
    untilGo();
    // 20.5 s is posted as 20.5 * 1000 = 20500.
    race()->levelEnd(0, 20.5f);
    frames(1);
    EXPECT_EQ(posted(), 20500);
    // A slower run posts the stored best again; the results show this run.
    writeSave(0, 20.5f);
    launch(1);
    untilGo();
    race()->levelEnd(0, 31.25f);
    frames(1);
    EXPECT_EQ(posted(), 20500);
    EXPECT_EQ(race()->singleTime->text, "31.25");
}

TEST_F(LevelEnd, ContinueCostsFiveCoinsAndNeedsThem) {
    writeSave(9);
    launch(1);
    untilGo();
    RaceController* m = race();
    // A fall slows the game to 0.7 instead of stopping it, so frames still advance and the buttons
    // still answer while the panel is open.
    m->riderFell();
    EXPECT_EQ(game().time().timeScale, 0.7f);
    EXPECT_TRUE(m->paused);
    EXPECT_TRUE(active("panel2"));
    click("continueb");
    frames(1);
    EXPECT_EQ(m->continueBalance->text, "YOU HAVE : 9");
    EXPECT_TRUE(button("yesb")->interactable);
    click("yesb");
    frames(1);
    EXPECT_EQ(m->coins, 4);
    EXPECT_EQ(game().time().timeScale, 1.f);
    EXPECT_FALSE(m->paused);
    EXPECT_FALSE(active("panel2"));
    EXPECT_TRUE(active("pauseb"));
    m->riderFell();
    m->offerContinue();
    EXPECT_FALSE(button("yesb")->interactable);  // greyed: 4 coins cannot pay
    // Called directly to pass by the greyed button: the controller itself must refuse the payment.
    // The click and the Y key below try the other two ways to say yes.
    m->payContinue();                            // 4 coins: nothing happens, the offer stays open
    click("yesb");
    game().input().controlDown("Y");
    frames(1);
    game().input().controlUp("Y");
    frames(1);
    EXPECT_EQ(m->coins, 4);
    EXPECT_TRUE(active("paypanel"));
    EXPECT_EQ(game().time().timeScale, 0.7f);
    click("nob");
    frames(1);
    EXPECT_FALSE(active("paypanel"));
    // Quitting now saves nothing: the file keeps the balance of before the continue.
    click("fallquit");
    frames(2);
    EXPECT_EQ(game().scenes().activeName(), names::kLevelsScene);
    EXPECT_EQ(readSave().coins, 9);
}

// Here the physics causes the fall, not a call to riderFell, so the joints that hold the rider and
// the wheel motors are checked as well.
TEST_F(LevelEnd, ARealFallReleasesTheRiderAndAContinueSeatsItAgain) {
    writeSave(20);
    launch(1);
    untilGo();
    press("accelerator");
    frames(60);
    Scooter* p = player();
    engine::GameObject* scooter = &p->object();
    engine::GameObject* rider = find("rider");
    auto* waist = rider->get<engine::FixedJoint>();
    auto* torso = rider->get<engine::SpringJoint>();
    // Flip the scooter over just above the road: the rider lands head first.
    engine::Vec3 at = scooter->position();
    scooter->setAngle(180);
    scooter->setPosition({at.x, at.y + 1.6f, 0});
    for (int i = 0; i < 120 && !race()->paused; ++i) frames(1);
    ASSERT_TRUE(race()->paused);
    EXPECT_FALSE(waist->enabled());
    EXPECT_FALSE(torso->enabled());
    // The gas is still held at this point, yet the rear motor is off; the running front motor is
    // the brake that the fall puts on.
    EXPECT_FALSE(p->rearWheel->useMotor());
    EXPECT_TRUE(p->frontWheel->useMotor());
    EXPECT_EQ(game().time().timeScale, 0.7f);
    EXPECT_TRUE(active("panel2"));
    float clockAtFall = p->raceClock;
    frames(60);  // the clock runs on at 0.7
    // 60 frames are one second of real time, which at a scale of 0.7 adds 0.7 s to the race clock.
    EXPECT_NEAR(p->raceClock - clockAtFall, 0.7f, 0.02f);

    // The pedal is let go before the continue, so that a rear motor running afterwards could only
    // come from the continue itself.
    release("accelerator");
    scooter->setAngle(0);
    frames(1);
    click("continueb");
    frames(1);
    click("yesb");
    frames(1);
    EXPECT_TRUE(waist->enabled());
    EXPECT_TRUE(torso->enabled());
    EXPECT_EQ(race()->coins, 15);
    frames(90);  // the joints pull the rider back into the seat
    // The seat is a point in the scooter's own coordinates, turned into world coordinates so that
    // the check holds wherever the scooter stands and however it tilts.
    engine::Vec2 hip = scooter->toWorld({-0.36f, 0.5f});
    EXPECT_NEAR(rider->position().x, hip.x, 0.15f);
    EXPECT_NEAR(rider->position().y, hip.y, 0.15f);
    EXPECT_FALSE(p->frontWheel->useMotor());  // the fall's front brake is let go on the road
    EXPECT_FALSE(p->rearWheel->useMotor());   // the released gas stays released
    press("accelerator");
    frames(1);
    EXPECT_TRUE(p->rearWheel->useMotor());
}

// The boundary of the price: 5 - 5 = 0 is allowed. The second fall must open the panel again
// although one continue was already used in this race.
TEST_F(LevelEnd, ExactlyFiveCoinsBuyOneContinueAndASecondFallOffersAnother) {
    writeSave(5);
    launch(1);
    untilGo();
    RaceController* m = race();
    m->riderFell();
    m->offerContinue();
    m->payContinue();
    EXPECT_EQ(m->coins, 0);
    EXPECT_FALSE(m->paused);
    m->riderFell();  // the rider falls again
    EXPECT_TRUE(m->paused);
    EXPECT_TRUE(active("panel2"));
    m->offerContinue();
    EXPECT_EQ(m->continueBalance->text, "YOU HAVE : 0");
    m->payContinue();
    EXPECT_TRUE(m->paused);  // nothing left to pay with
}

TEST_F(LevelEnd, AFinishWithTheRiderDownIsNoFinish) {
    struct Case {
        const char* what;
        bool single;
        int continues;  // paid before the last fall
    } cases[] = {
        {"alone", true, 0}, {"alone, after a paid continue", true, 1}, {"online", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeSave(12, 40.f);
        // Taken before the launch, so that a write at any moment of the race would show up as a
        // difference.
        const std::string before = readbytes();
        launch(1);
        if (!c.single) {
            OnlineRace::instance->single = false;
            OnlineRace::instance->ownSlot = 1;
            OnlineRace::instance->racerNames[0] = "Ann";
            game().scenes().load("level1");
            frames(2);
        } else {
            untilGo();
        }
        for (int k = 0; k < c.continues; ++k) {
            race()->riderFell();
            // In the case with a continue, the balance drops from 12 to 7 here. The results must
            // still show 12, because a run without a finish gives the payment back.
            race()->payContinue();
        }
        race()->riderFell();
        engine::Vec3 z = find("finishzone")->position();
        // The scooter is set into the finish zone and then 12 m past it, with three frames each
        // time for the physics to notice the contact and its end.
        player()->object().setPosition({z.x, z.y, 0});
        frames(3);
        player()->object().setPosition({z.x + 12, z.y, 0});
        frames(3);
        // The results show, beside the fall panel, as the run stood: without a finish.
        EXPECT_TRUE(race()->finished);
        EXPECT_TRUE(active("panel2"));
        EXPECT_TRUE(active("result"));
        EXPECT_EQ(game().time().timeScale, 0.f);
        if (c.single) {
            EXPECT_EQ(race()->singleTime->text, "no finish");
            EXPECT_FALSE(race()->singleTitle->enabled());
        }
        // The text "1st" is what an unfilled first place holds; a placed racer's name would have
        // replaced it.
        EXPECT_EQ(OnlineRace::instance->placeNames[0], "1st");  // no place taken
        EXPECT_EQ(race()->bestTimeText->text, "BEST 40.00");
        EXPECT_FALSE(active("newbest"));
        // No coins, no best time, nothing posted, nothing saved: the continues are not paid.
        EXPECT_EQ(race()->singleCoins->text, "X 12");
        EXPECT_EQ(race()->onlineCoins->text, "X 12");
        frames(1);
        EXPECT_EQ(posted(), 0);
        EXPECT_EQ(readbytes(), before);
    }
}

TEST_F(LevelEnd, WhileTheRiderIsDownThePedalsAndCoinsDoNothing) {
    writeSave(10);
    launch(1);
    untilGo();
    Scooter* p = player();
    press("accelerator");
    frames(2);
    ASSERT_TRUE(p->leaningForward);
    race()->riderFell();
    frames(1);
    // The accelerator is still pressed here, so the lean ended through the fall and not through a
    // release.
    EXPECT_FALSE(p->leaningForward);  // the fall let go of the pedal
    // Released first, so that each pedal in the loop below gets a new press while the rider is
    // down.
    release("accelerator");
    frames(1);
    for (const char* pedal : {"accelerator", "brakepedal"}) {
        press(pedal);
        frames(1);
        EXPECT_FALSE(p->rearWheel->useMotor()) << pedal;
        EXPECT_FALSE(p->leaningForward || p->leaningBack) << pedal;
        release(pedal);
        frames(1);
    }
    engine::GameObject* coin = find("coin1");
    ASSERT_NE(coin, nullptr);
    p->object().setPosition(coin->position());
    frames(3);
    EXPECT_TRUE(coin->activeSelf());
    EXPECT_EQ(p->coinsCollected, 0);
    // A paid continue gives the rider the pedals and the coins back.
    race()->offerContinue();
    race()->payContinue();
    // The scooter already sits on the coin, so it is moved away for three frames; coming back then
    // makes a new contact, which is what collects the coin.
    p->object().setPosition({coin->position().x - 3, coin->position().y + 2, 0});
    frames(3);
    p->object().setPosition(coin->position());
    frames(3);
    EXPECT_FALSE(coin->activeSelf());
    EXPECT_EQ(p->coinsCollected, 1);
    press("accelerator");
    frames(1);
    EXPECT_TRUE(p->rearWheel->useMotor());
    EXPECT_TRUE(p->leaningForward);
}

TEST_F(LevelEnd, LeavingTheResultsReturnsToTheLevelSelect) {
    writeSave(0);
    launch(1);
    untilGo();
    race()->levelEnd(0, 33);
    frames(1);
    click("leaveb");
    // An interstitial may show on the way out; the level select follows once it is closed.
    for (int i = 0; i < 600 && game().scenes().activeName() != names::kLevelsScene; ++i) {
        if (i % 60 == 59) {
            game().input().controlDown("Escape");
            game().input().controlUp("Escape");
        }
        frames(1);
    }
    EXPECT_EQ(game().scenes().activeName(), names::kLevelsScene);
}

}  // namespace
