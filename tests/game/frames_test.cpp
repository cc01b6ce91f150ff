// Game frames at 60 a second of real time on any display, and the drawing
// between physics states: the scheduler fed with display times, a body drawn
// on a small scene, and level 1 ridden through the window loop against the
// headless game.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "app/boot.h"
#include "app/runner.h"
#include "app/window.h"
#include "common/names.h"
#include "engine/core/frame_scheduler.h"
#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "race/race_controller.h"
#include "race_fixture.h"

namespace {

using engine::FrameScheduler;
using testing_support::TempDir;

// ---- the scheduler

TEST(FrameScheduler, RunsSixtyGameFramesASecondAtAnyDisplayRate) {
    struct Case {
        double hz;
        int mostPerTick;
    } cases[] = {{144, 1}, {75, 1}, {60, 1}, {37, 2}, {30, 2}};
    for (const auto& c : cases) {
        FrameScheduler s;
        EXPECT_EQ(s.advance(0), 1) << c.hz;  // the first drawn frame has a game frame to show
        int total = 1, most = 0;
        double drawnAt = total + s.fraction();  // in game frames
        const int ticks = static_cast<int>(c.hz * 10);
        for (int i = 0; i < ticks; ++i) {
            int n = s.advance(1 / c.hz);
            total += n;
            most = std::max(most, n);
            ASSERT_GE(s.fraction(), 0) << c.hz;
            ASSERT_LT(s.fraction(), 1) << c.hz;
            // The drawing's place moves on with real time, evenly.
            double now = total + s.fraction();
            ASSERT_NEAR(now - drawnAt, 60 / c.hz, 1e-9) << c.hz << " tick " << i;
            drawnAt = now;
        }
        EXPECT_EQ(total, 1 + 600) << c.hz;  // 10 s, no drift
        EXPECT_EQ(most, c.mostPerTick) << c.hz;
        EXPECT_EQ(s.framesGivenUp(), 0u) << c.hz;
    }
}

TEST(FrameScheduler, CatchesUpAFewFramesThenSlowsInsteadOfSkipping) {
    FrameScheduler s;
    s.advance(0);
    EXPECT_EQ(s.advance(0.5 / 60), 0);
    EXPECT_NEAR(s.fraction(), 0.5, 1e-9);
    EXPECT_EQ(s.advance(2.0 / 60), 2);  // a slow drawn frame: caught up
    EXPECT_NEAR(s.fraction(), 0.5, 1e-9);
    EXPECT_EQ(s.advance(1.0), FrameScheduler::kMaxCatchUp);  // a stall: the rest is given up
    EXPECT_EQ(s.framesGivenUp(), 60u - FrameScheduler::kMaxCatchUp);
    EXPECT_NEAR(s.fraction(), 0.5, 1e-9);  // the drawing does not jump
    EXPECT_EQ(s.advance(1.0 / 60), 1);
    EXPECT_EQ(s.advance(-1), 0);  // a clock that went back adds nothing
    EXPECT_NEAR(s.fraction(), 0.5, 1e-9);
}

TEST(FramePacer, AHeadlessGameAtItsPaceCatchesUpAFewFramesAfterAStall) {
    using Clock = app::FramePacer::Clock;
    const Clock::time_point t0{};
    const auto ms = [&](double m) {
        return t0 + std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double, std::milli>(m));
    };
    app::FramePacer pacer(1, t0);
    // On time: frame f is due at f / 60 s.
    for (int f = 0; f < 10; ++f)
        EXPECT_EQ(pacer.next(ms(f * 1000.0 / 60 - 1)), ms(f * 1000.0 / 60));
    // Two frames late: both owed run at once, and the next waits again.
    const double late = 11 * 1000.0 / 60 + 1;
    EXPECT_LE(pacer.next(ms(late)), ms(late));
    EXPECT_LE(pacer.next(ms(late)), ms(late));
    EXPECT_GT(pacer.next(ms(late)), ms(late));
    EXPECT_EQ(pacer.givenUp(), 0);
    // A second's stall: no more than the window's catch-up runs back to back, the rest is given
    // up, and the frames after come at the pace again.
    const double stall = late + 1000;
    int backToBack = 0;
    Clock::time_point due;
    while ((due = pacer.next(ms(stall))) <= ms(stall)) ++backToBack;
    EXPECT_EQ(backToBack, engine::FrameScheduler::kMaxCatchUp);
    EXPECT_GE(pacer.givenUp(), 55);
    const auto gapMs = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count() * 1000;
    };
    EXPECT_NEAR(gapMs(ms(stall), due), 1000.0 / 60, 1000.0 / 60);
    EXPECT_NEAR(gapMs(due, pacer.next(due)), 1000.0 / 60, 0.01);
}

// ---- drawing between physics states, on a body gliding at 1 m/s

class Glide : public ::testing::Test {
  protected:
    void SetUp() override {
        game_ = testing_support::testDataGame(dir_.path());
        ASSERT_TRUE(game_->scenes().loadNow(8));  // "glide"
        game_->frame();
        glider_ = game_->scene().find("glider");
        mark_ = game_->scene().find("mark");
        tracker_ = game_->scene().find("tracker");
        glider_->get<engine::Body>()->setVelocity({1, 0});
    }
    // One game frame, with the tracker placed from the glider as a camera rule does.
    void gameFrame() {
        game_->frame();
        placeTracker();
    }
    void placeTracker() {
        engine::Vec3 p = glider_->position();
        tracker_->setPosition({p.x + 6, p.y + 2, -8});
        tracker_->drawWith(glider_);
    }
    // Draws `seconds` of real time at `hz`; returns the glider's drawn x of
    // each drawn frame after the first two game frames (the drawing runs up
    // to two game frames behind, so earlier ones still show the previous phase).
    std::vector<float> draw(FrameScheduler& s, double hz, double seconds) {
        std::vector<float> xs;
        int frames = 0;
        for (int i = 0; i < static_cast<int>(hz * seconds); ++i) {
            for (int n = s.advance(1 / hz); n > 0; --n, ++frames) gameFrame();
            game_->prepareDraw(s.fraction());
            engine::Pose g = glider_->drawnPose(), m = mark_->drawnPose(),
                         t = tracker_->drawnPose();
            // A child is drawn on its parent's drawn pose, a follower with its leader.
            EXPECT_FLOAT_EQ(m.position.x, g.position.x);
            EXPECT_FLOAT_EQ(m.position.y, g.position.y + 1);
            EXPECT_NEAR(t.position.x - g.position.x, 6, 1e-5);
            EXPECT_NEAR(t.position.y - g.position.y, 2, 1e-5);
            if (frames > 2) xs.push_back(g.position.x);
        }
        return xs;
    }

    TempDir dir_;
    std::unique_ptr<engine::Game> game_;
    engine::GameObject* glider_ = nullptr;
    engine::GameObject* mark_ = nullptr;
    engine::GameObject* tracker_ = nullptr;
};

TEST_F(Glide, DrawnPoseMovesEvenlyWithRealTimeAtEveryRateAndScale) {
    struct Phase {
        float timeScale;
        double hz;
    } phases[] = {{1, 144}, {1, 60}, {1, 75}, {0.7f, 144}, {0.7f, 60}, {0, 144}, {1, 37}};
    FrameScheduler s;
    for (const auto& p : phases) {
        game_->time().timeScale = p.timeScale;
        std::vector<float> xs = draw(s, p.hz, 1.0);
        ASSERT_GT(xs.size(), 10u);
        // Game time runs at timeScale of real time and the drawing with it:
        // the same distance every drawn frame, never a repeated picture, and
        // nothing at all while paused.
        for (size_t i = 1; i < xs.size(); ++i)
            ASSERT_NEAR(xs[i] - xs[i - 1], p.timeScale / p.hz, 2e-5)
                << "scale " << p.timeScale << " at " << p.hz << " Hz, drawn frame " << i;
    }
}

TEST_F(Glide, AMoveByGameCodeIsDrawnAtOnceEvenWhilePaused) {
    FrameScheduler s;
    draw(s, 60, 0.5);
    game_->time().timeScale = 0;
    draw(s, 60, 0.2);
    float x = glider_->drawnPose().position.x;
    engine::Vec3 at = glider_->position();
    glider_->setPosition({at.x + 5, at.y, 0});
    placeTracker();
    for (double f : {0.0, 0.4, 1.0}) {
        game_->prepareDraw(f);
        EXPECT_NEAR(glider_->drawnPose().position.x, x + 5, 1e-4) << f;
        EXPECT_NEAR(mark_->drawnPose().position.x, x + 5, 1e-4) << f;
    }
    // Running again, it goes on from there rather than sliding back.
    game_->time().timeScale = 1;
    std::vector<float> xs = draw(s, 144, 0.5);
    ASSERT_FALSE(xs.empty());
    EXPECT_GT(xs.front(), x + 5 - 1e-4);
}

// ---- level 1 in the window loop, against the headless game

// The scripted input: the accelerator from frame 200 on.
constexpr std::int64_t kPressFrame = 200;
constexpr std::int64_t kMaxFrames = 60 * 60;  // a minute: level 1 finishes well within it
constexpr int kAfterFinish = 30;              // frames kept after the finish

std::unique_ptr<engine::Game> startLevel1(const TempDir& data, bool headless) {
    app::LaunchOptions o;
    o.data = data.path();
    o.level = 1;
    o.logToStderr = false;
    o.headless = headless;
    auto game = app::startGame(o);
    EXPECT_TRUE(app::runUntilScene(*game, "level1"));
    return game;
}

bool finished(engine::Game& game) {
    engine::GameObject* mo = game.scene().findWithTag(names::kRaceControllerTag);
    auto* m = mo ? mo->get<RaceController>() : nullptr;
    return m && m->finished;
}

// Applies the script before game frame `f`.
void input(engine::Game& game, std::int64_t f) {
    if (f == kPressFrame) {
        app::ScriptAction press;
        press.verb = "press";
        press.target = "accelerator";
        EXPECT_TRUE(app::apply(game, press));
    }
}

struct DisplayClock {
    const char* name;
    std::function<double(std::mt19937&)> next;  // real seconds to the next drawn frame
};

void PrintTo(const DisplayClock& c, std::ostream* os) {
    *os << c.name;
}

class WindowLoop : public ::testing::TestWithParam<DisplayClock> {};

TEST_P(WindowLoop, RacesFrameForFrameAsHeadlessWithSmoothDrawing) {
    // The headless game: one game frame after another, a trace line after each.
    TempDir dataA;
    std::vector<std::string> expected;
    {
        auto game = startLevel1(dataA, true);
        std::int64_t end = kMaxFrames;
        for (std::int64_t f = 0; f < end; ++f) {
            input(*game, f);
            game->frame();
            expected.push_back(app::traceFrame(*game, f).dump());
            if (end == kMaxFrames && finished(*game)) end = f + 1 + kAfterFinish;
        }
        ASSERT_LT(end, kMaxFrames) << "the scripted ride did not finish";
    }

    // The same race in the window loop, paced by a display's clock.
    TempDir dataB;
    auto game = startLevel1(dataB, false);
    engine::GameObject* scooter = game->scene().findWithTag(names::kPlayerTag);
    engine::GameObject* view = game->scene().find("maincamera");
    ASSERT_TRUE(scooter && view);
    std::vector<std::string> got;
    std::int64_t next = 0;  // the game frame about to run
    auto readInput = [&] {
        if (next > 0) got.push_back(app::traceFrame(*game, next - 1).dump());
        input(*game, next);
        ++next;
    };
    std::mt19937 random(7);
    FrameScheduler scheduler;
    const auto frames = static_cast<std::int64_t>(expected.size());
    int frozen = 0, drawn = 0;
    engine::Pose last{};
    while (next < frames) {
        app::runDueFrames(*game, scheduler, GetParam().next(random), readInput, frames - next);
        game->prepareDraw(scheduler.fraction());
        engine::Pose s = scooter->drawnPose();
        engine::Pose v = view->drawnPose();
        // The view keeps the offset the camera rule gives it to the drawn scooter.
        ASSERT_NEAR(v.position.x - s.position.x, view->position().x - scooter->position().x, 1e-3);
        ASSERT_NEAR(v.position.y - s.position.y, view->position().y - scooter->position().y, 1e-3);
        bool moving =
            game->time().timeScale > 0 && scooter->get<engine::Body>()->velocity().length() > 0.5f;
        if (moving && drawn > 0 && s.position == last.position && s.angle == last.angle) ++frozen;
        last = s;
        ++drawn;
    }
    got.push_back(app::traceFrame(*game, next - 1).dump());

    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "game frame " << i;
    EXPECT_TRUE(finished(*game));
    EXPECT_EQ(frozen, 0) << "drawn frames that repeated the picture of a moving scooter, of "
                         << drawn;
}

INSTANTIATE_TEST_SUITE_P(
    Displays, WindowLoop,
    ::testing::Values(DisplayClock{"Hz144", [](std::mt19937&) { return 1.0 / 144; }},
                      DisplayClock{"Hz60", [](std::mt19937&) { return 1.0 / 60; }},
                      DisplayClock{"Hz37", [](std::mt19937&) { return 1.0 / 37; }},
                      // Uneven frames between 2 and 30 ms, and now and then a stall of 0.15 s.
                      DisplayClock{"Jittery",
                                   [](std::mt19937& r) {
                                       if (r() % 200 == 0) return 0.15;
                                       return std::uniform_real_distribution<double>(0.002,
                                                                                     0.030)(r);
                                   }}),
    [](const ::testing::TestParamInfo<DisplayClock>& info) {
        return std::string(info.param.name);
    });

}  // namespace
