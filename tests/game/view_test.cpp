// The camera, the background, the scenery layers and the clouds.

#include "race_fixture.h"

#include "common/names.h"
#include "engine/core/drawables.h"
#include "engine/core/physics_components.h"
#include "rider/followers.h"
#include "rider/suspension.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/renderer.h"

using testing_support::RaceTest;

namespace {

class View : public RaceTest {
  protected:
    // The scooter's outline and its seated rider on the logical screen, as the camera shows them.
    std::vector<engine::Vec2> scooterOnScreen() {
        engine::GameObject* cam = find("maincamera");
        auto* lens = cam->get<engine::Camera2D>();
        engine::View view;
        view.center = cam->position().xy() + lens->offset;
        view.pixelsPerMetre = 360.f / lens->size;
        std::vector<engine::Vec2> out;
        for (const char* name : {"scooter", "rider"}) {
            engine::GameObject* o = find(name);
            for (auto& c : o->components())
                if (auto* poly = dynamic_cast<engine::PolygonCollider*>(c.get()))
                    for (engine::Vec2 p : poly->points) out.push_back(view.toScreen(o->toWorld(p)));
        }
        for (const char* name : {"rearwheel", "frontwheel"}) {
            engine::GameObject* w = find(name);
            float r = w->get<engine::CircleCollider>()->radius;
            for (int k = 0; k < 8; ++k) {
                float a = static_cast<float>(k) * 0.785398f;
                out.push_back(view.toScreen(w->toWorld({r * std::cos(a), r * std::sin(a)})));
            }
        }
        return out;
    }
};

TEST_F(View, TheScooterRidesClearOfThePedalsAllTheWay) {
    struct Case {
        const char* what;
        int level;  // every upgrade line
    };
    for (const Case& c : {Case{"stock", 0}, Case{"all upgrades", 5}}) {
        SCOPED_TRACE(c.what);
        store(upgraded(c.level, c.level, c.level, c.level, c.level));
        launch(1);
        untilGo();
        press("accelerator");
        struct Rect {
            engine::Vec2 lo, hi;
        };
        std::vector<Rect> pedals;
        for (const char* name : {"brakepedal", "accelerator"}) {
            engine::Button* b = button(name);
            engine::Vec2 at = b->screenCenter();
            pedals.push_back({at - b->size * 0.5f, at + b->size * 0.5f});
        }
        float closest = 1e9f;  // pixels between the scooter and a pedal, over the ride
        int frames = 0;
        for (; frames < 60 * 70 && !race()->finished; ++frames) {
            this->frames(1);
            for (engine::Vec2 p : scooterOnScreen())
                for (const Rect& r : pedals) {
                    float dx = std::max({r.lo.x - p.x, 0.f, p.x - r.hi.x});
                    float dy = std::max({r.lo.y - p.y, 0.f, p.y - r.hi.y});
                    closest = std::min(closest, std::hypot(dx, dy));
                }
        }
        EXPECT_TRUE(race()->finished);
        EXPECT_FALSE(race()->paused);
        EXPECT_GT(closest, 20.f);
    }
}

// Where the road is at x: the top of the level's ground (metres).
float roadAt(engine::Game& game, float x) {
    float top = -1e9f;
    for (engine::GameObject* g : game.scene().findAllWithTag("ground"))
        if (auto* chain = g->get<engine::ChainCollider>())
            for (size_t i = 0; i + 1 < chain->points.size(); ++i) {
                engine::Vec2 a = g->toWorld(chain->points[i]), b = g->toWorld(chain->points[i + 1]);
                if (a.x <= x && x <= b.x && b.x > a.x)
                    top = std::max(top, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x));
            }
    return top;
}

TEST_F(View, TheCameraZoomsOutWithSpeedAndThePedalsLeaveTheRoadAheadInView) {
    struct Case {
        const char* what;
        int level;  // every upgrade line
    };
    for (const Case& c : {Case{"stock", 0}, Case{"all upgrades", 5}}) {
        SCOPED_TRACE(c.what);
        store(upgraded(c.level, c.level, c.level, c.level, c.level));
        launch(1);
        untilGo();
        // At rest the scooter is at least a tenth of the screen's width.
        auto outline = scooterOnScreen();
        auto [lo, hi] =
            std::minmax_element(outline.begin(), outline.end(),
                                [](engine::Vec2 a, engine::Vec2 b) { return a.x < b.x; });
        EXPECT_GE(hi->x - lo->x, 128.f);
        press("accelerator");
        std::vector<std::pair<engine::Vec2, engine::Vec2>> pedals;
        for (const char* name : {"brakepedal", "accelerator"}) {
            engine::Button* b = button(name);
            pedals.push_back(
                {b->screenCenter() - b->size * 0.5f, b->screenCenter() + b->size * 0.5f});
        }
        engine::GameObject* cam = find("maincamera");
        auto* lens = cam->get<engine::Camera2D>();
        float widest = 0;
        int covered = 0;
        for (int f = 0; f < 60 * 70 && !race()->finished; ++f) {
            frames(1);
            widest = std::max(widest, lens->size);
            engine::View view;
            view.center = cam->position().xy() + lens->offset;
            view.pixelsPerMetre = 360.f / lens->size;
            const float x0 = find("scooter")->position().x;
            for (float x = x0; x <= x0 + 15; x += 0.5f) {
                const float y = roadAt(game(), x);
                if (y < -1e8f) continue;
                engine::Vec2 s = view.toScreen({x, y});
                for (auto& [a, b] : pedals)
                    if (s.x > a.x && s.x < b.x && s.y > a.y && s.y < b.y) ++covered;
            }
        }
        EXPECT_TRUE(race()->finished);
        EXPECT_EQ(covered, 0) << "road points under a pedal";
        // At speed the view reaches more than 15 m ahead of the scooter.
        EXPECT_GE(widest * FollowCamera::kAspect * 2 * (1 - FollowCamera::kAcross), 15.f);
        EXPECT_GT(widest, FollowCamera::kRestSize + 2);
    }
}

TEST_F(View, TheMarkerTellsHowFarBehindThePoliceIsUntilTheCheckpoint) {
    launch(3);  // the police starts 11 m behind; its checkpoint is at 300 m
    untilGo();
    press("accelerator");
    bool shown = false, shownAfter = false;
    std::string seen;
    for (int f = 0; f < 60 * 60 && !race()->finished; ++f) {
        frames(1);
        engine::GameObject* marker = find("policemarker");
        const float x = find("scooter")->position().x;
        if (marker && x < 295) {
            shown = true;
            seen = find("policemarkertext")->get<engine::Text>()->text;
        }
        if (marker && x > 305) shownAfter = true;
    }
    EXPECT_TRUE(race()->finished);
    EXPECT_TRUE(shown);
    EXPECT_NE(seen.find("POLICE "), std::string::npos) << seen;
    ASSERT_GT(seen.size(), 2u);
    EXPECT_EQ(seen.substr(seen.size() - 2), " m") << seen;
    EXPECT_FALSE(shownAfter) << "the chase went on past the checkpoint";
}

TEST_F(View, ThePedalsFadeWhileTheKeysRideAndComeBackAtATouch) {
    launch(1);
    untilGo();
    std::vector<engine::Button*> controls = {button("brakepedal"), button("accelerator"),
                                             button("pauseb")};
    frames(30);
    for (auto* b : controls) EXPECT_EQ(b->fade, 1.f);  // shown from the start
    game().input().controlDown("Right");
    frames(2);
    EXPECT_TRUE(player()->leaningForward);  // the key rides
    EXPECT_LT(controls[0]->fade, 1.f);      // and the pedals begin to go
    frames(30);
    for (auto* b : controls) EXPECT_EQ(b->fade, 0.f);
    game().input().controlUp("Right");
    frames(1);
    EXPECT_FALSE(player()->leaningForward);
    // A mouse move brings them back.
    game().input().pointerMove(0, {640, 300});
    frames(12);
    for (auto* b : controls) EXPECT_EQ(b->fade, 1.f);
    // Faded out again, the GAS pedal still answers a finger, which shows them too.
    game().input().controlDown("pad:A");
    game().input().controlUp("pad:A");
    frames(30);
    EXPECT_EQ(controls[1]->fade, 0.f);
    game().input().pointerDown(1, controls[1]->screenCenter());
    frames(2);
    EXPECT_TRUE(player()->leaningForward);
    EXPECT_GT(controls[1]->fade, 0.f);
    game().input().pointerUp(1, controls[1]->screenCenter());
    frames(1);
    EXPECT_FALSE(player()->leaningForward);
}

// The first picture of a race is the race as it stands: nothing in it (the
// online rivals of a single-player race) vanishes a frame later.
TEST_F(View, TheFirstDrawnFrameOfALevelShowsOnlyWhatTheRaceShows) {
    auto drawn = [&] {
        std::set<std::string> names;
        for (auto* c : game().scene().components())
            if (c && dynamic_cast<engine::Drawable*>(c) && c->isActive())
                names.insert(c->object().name());
        return names;
    };
    launch(1);  // ends with the frame that built the level: the first one drawn
    std::set<std::string> first = drawn();
    for (const char* rival : {"opponent2", "opponent3", "opponent4"})
        EXPECT_EQ(first.count(rival), 0u) << rival << " is drawn in a single-player race";
    frames(1);
    std::set<std::string> second = drawn();
    std::vector<std::string> gone;
    std::set_difference(first.begin(), first.end(), second.begin(), second.end(),
                        std::back_inserter(gone));
    EXPECT_TRUE(gone.empty()) << "drawn on the first frame only: "
                              << ::testing::PrintToString(gone);
}

TEST_F(View, FollowersTrackTheScooter) {
    launch(1);
    frames(1);
    engine::GameObject* scooter = find("scooter");
    engine::GameObject* layer = find("layerhills");
    scooter->setPosition({100, 4, 0});
    // The followers read the scooter's position in the same frame, before the
    // physics moves it again on the next step.
    game().time().timeScale = 0;
    frames(1);
    // At rest the view is at its closest, the scooter a quarter across and 46 % up it.
    auto* lens = find("maincamera")->get<engine::Camera2D>();
    EXPECT_FLOAT_EQ(lens->size, FollowCamera::kRestSize);
    const engine::Vec2 centre = find("maincamera")->position().xy() + lens->offset;
    EXPECT_NEAR(centre.x - 100, FollowCamera::kRestSize * FollowCamera::kAspect * 0.5f, 1e-3f);
    EXPECT_NEAR(centre.y - 4, FollowCamera::kRestSize * (1 - 2 * FollowCamera::kUp), 1e-3f);
    EXPECT_EQ(find("maincamera")->position().z, -8);
    // The scenery comes along across at once, and up and down with the road in view.
    EXPECT_EQ(find("background")->position().x, 100);
    EXPECT_EQ(layer->position().x, 100);
    EXPECT_EQ(layer->position().z, 0);
}

// The bands of scenery rise with the road, the far ones by more (they sink
// less on screen), and a jump does not lift them.
TEST_F(View, SceneryRisesWithTheRoadAndTheFarBandsMost) {
    launch(1);
    frames(1);
    engine::GameObject* scooter = find("scooter");
    engine::GameObject* far = find("background");
    engine::GameObject* near = find("layertrees");
    const float far0 = far->position().y, near0 = near->position().y;
    const engine::Vec3 start = scooter->position();
    // Up to the top of the climb (the road there is about 9 m higher), held there.
    for (int f = 0; f < 120; ++f) {
        scooter->setPosition({318, 9.8f, 0});
        frames(1);
    }
    const float farRise = far->position().y - far0, nearRise = near->position().y - near0;
    EXPECT_GT(nearRise, 6.f);
    EXPECT_GT(farRise, nearRise);
    EXPECT_LT(farRise, 11.f);
    // Lifted 3 m off the road for a few frames, as in a jump: the bands barely follow.
    const float before = near->position().y;
    for (int f = 0; f < 3; ++f) {
        scooter->setPosition({318, 12.8f, 0});
        frames(1);
    }
    EXPECT_NEAR(near->position().y, before, 0.05f);
    scooter->setPosition(start);
}

TEST_F(View, CloudsDriftToAndFroAndStopWithTime) {
    launch(1, 7);
    frames(1);
    engine::GameObject* cloudObj = find("cloud3");
    auto* c = cloudObj->get<CloudDrift>();
    ASSERT_NE(c, nullptr);
    EXPECT_GE(c->speed, 0.f);
    EXPECT_LE(c->speed, 0.5f);
    // Drawn opaque, between the sky's colour and white as its thinness says.
    ASSERT_NE(c->puff, nullptr);
    engine::Color tint = c->puff->get<engine::Drawable>()->color;
    EXPECT_EQ(tint.a, 1.f);
    EXPECT_GT(tint.b, 0.5f);
    float x0 = cloudObj->position().x;
    frames(300);  // 5 s forward
    float x5 = cloudObj->position().x;
    EXPECT_NEAR(x5 - x0, 5 * c->speed, 0.05f + 0.05f * c->speed);
    frames(300);  // 5 s back
    EXPECT_NEAR(cloudObj->position().x, x0, 0.1f);
    EXPECT_LT(c->cycleTime, 0.5f);  // the cycle restarted
    game().time().timeScale = 0;
    float t = c->cycleTime, x = cloudObj->position().x;
    frames(60);
    EXPECT_EQ(c->cycleTime, t);
    EXPECT_EQ(cloudObj->position().x, x);
}

// Far clouds rest out of the frame's updates; wherever the scooter goes, even
// put back at once, those within reach are awake on that frame, drifting on
// the cycle every cloud shares.
TEST_F(View, FarCloudsRestAndWakeInStepWhereverTheScooterGoes) {
    launch(1);
    frames(1);
    engine::GameObject* scooter = find("scooter");
    const engine::Vec3 start = scooter->position();
    const auto& clouds = game().scene().all<CloudDrift>();
    ASSERT_GT(clouds.size(), 10u);
    auto count = [&](float within, bool resting) {
        int n = 0;
        for (CloudDrift* c : clouds)
            if (std::fabs(c->object().position().x - scooter->position().x) <= within &&
                c->resting() == resting)
                ++n;
        return n;
    };
    EXPECT_GT(count(1e9f, true), 0);  // the far end's rest from the start
    const float reach = clouds.front()->reach();
    for (float x : {start.x + 500, start.x}) {
        for (int f = 0; f < 90; ++f) {
            scooter->setPosition({x, start.y + 2, 0});
            frames(1);
            ASSERT_EQ(count(reach, true), 0) << "at x " << x << ", frame " << f;
        }
        EXPECT_GT(count(1e9f, true), 0) << "nothing rests, at x " << x;
        for (CloudDrift* c : clouds)
            if (!c->resting()) {
                EXPECT_EQ(c->cycleTime, clouds.front()->cycleTime);
            }
    }
}

TEST_F(View, SeedsGiveRepeatableClouds) {
    launch(1, 42);
    frames(1);
    float a = find("cloud2")->get<CloudDrift>()->speed;
    launch(1, 42);
    frames(1);
    EXPECT_EQ(find("cloud2")->get<CloudDrift>()->speed, a);
    launch(1, 43);
    frames(1);
    EXPECT_NE(find("cloud2")->get<CloudDrift>()->speed, a);
}

// Every scenery style (hills, trees, town blocks with lit windows) leaves out
// what the opaque layers in front of it hide: the picture is exactly the one
// every layer drawn whole gives, and every pixel of it is painted (the frame
// is not cleared first). Offscreen, and through OpenGL where there is a
// display (e.g. under xvfb-run -a).
TEST_F(View, LeavingOutWhatTheLayersInFrontHideChangesNothing) {
    std::vector<std::unique_ptr<engine::gfx::Renderer>> renderers;
    renderers.push_back(engine::gfx::Renderer::createOffscreen());
    if (const char* d = std::getenv("DISPLAY"); d && *d) {
        engine::gfx::WindowOptions o;
        o.vsync = false;
        try {
            renderers.push_back(engine::gfx::Renderer::createWindow(o));
        } catch (const std::exception&) {
        }
    }
    for (int level : {1, 4, 20}) {
        launch(level);
        untilGo();
        press("accelerator");
        for (int stretch = 0; stretch < 2; ++stretch) {
            frames(420);
            for (auto& r : renderers) {
                SCOPED_TRACE("level " + std::to_string(level) + ", frame " +
                             std::to_string(stretch) + ", " + r->backendName());
                r->clear({1, 0, 1, 1});  // what is left unpainted shows
                game().render(*r);
                engine::gfx::Image left = r->readFrame();
                r->clear({0, 1, 0, 1});
                engine::renderScene(game(), *r, false);
                engine::gfx::Image whole = r->readFrame();
                ASSERT_EQ(left.pixels.size(), whole.pixels.size());
                size_t differing = 0;
                for (size_t i = 0; i < left.pixels.size(); ++i)
                    differing += left.pixels[i] == whole.pixels[i] ? 0 : 1;
                EXPECT_EQ(differing, 0u);
            }
        }
        game().releaseRenderer();
    }
}

}  // namespace

namespace {

TEST_F(View, AStillShapeIsCopiedFromItsPictureAndDrawnAnewWhenItChanges) {
    auto r = engine::gfx::Renderer::createOffscreen();
    launch(1);
    untilGo();
    auto* body = find("scooter")->get<engine::Shape>();
    ASSERT_NE(body, nullptr);
    const auto still = static_cast<int>(engine::Shape::kStillFrames);
    frames(1);
    game().render(*r);
    frames(still);
    game().render(*r);
    EXPECT_TRUE(body->drewPicture()) << "unchanged for the frames a picture waits";
    // A part moved in place: the parts are drawn themselves until they have
    // stayed so long again, then a picture of the new parts is copied.
    body->parts.front().points.front().x += 0.05f;
    game().render(*r);
    EXPECT_FALSE(body->drewPicture());
    frames(still - 1);
    game().render(*r);
    EXPECT_FALSE(body->drewPicture()) << "changed too lately";
    frames(1);
    game().render(*r);
    EXPECT_TRUE(body->drewPicture());
    game().releaseRenderer();
}

}  // namespace

namespace {

TEST_F(View, CloudsKeepClearOfAClimbingRoad) {
    // Level 14 climbs into the clouds' band of the screen: every cloud in
    // view stands a metre over the road under it, or fades out.
    launch(14);
    untilGo();
    press("accelerator");
    std::vector<const engine::ChainCollider*> roads;
    for (engine::GameObject* g : game().scene().findAllWithTag(names::kGroundTag))
        if (auto* chain = g->get<engine::ChainCollider>()) roads.push_back(chain);
    ASSERT_FALSE(roads.empty());
    auto roadTop = [&](float x0, float x1) {
        float top = -1e9f;
        for (const engine::ChainCollider* c : roads) {
            const engine::Vec3 at = c->object().position();
            const auto& path = c->path();
            for (std::size_t i = 0; i + 1 < path.size(); ++i) {
                engine::Vec2 a{path[i].x + at.x, path[i].y + at.y},
                    b{path[i + 1].x + at.x, path[i + 1].y + at.y};
                if (b.x < x0 || a.x > x1) continue;
                // The segment's highest point inside [x0, x1].
                auto y = [&](float x) { return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x); };
                top = std::max({top, y(std::max(a.x, x0)), y(std::min(b.x, x1))});
            }
        }
        return top;
    };
    int faded = 0, checked = 0;
    for (int f = 0; f < 1500 && !player()->riderIsDown(); ++f) {
        frames(1);
        engine::GameObject* cam = find("maincamera");
        auto* lens = cam->get<engine::Camera2D>();
        const float centre = cam->position().x + lens->offset.x;
        const float half = lens->size * 16.f / 9.f;
        for (CloudDrift* cloud : game().scene().all<CloudDrift>()) {
            const engine::Vec2 lo = cloud->drawnLow(), hi = cloud->drawnHigh();
            if (hi.x < centre - half || lo.x > centre + half) continue;
            ++checked;
            if (cloud->fade() < 1) {
                ++faded;
                continue;
            }
            ASSERT_GE(lo.y, roadTop(lo.x, hi.x) + CloudDrift::kRoadClearance - 0.01f)
                << "frame " << f << ": a cloud over the road at x " << lo.x;
        }
    }
    EXPECT_GT(checked, 1000);
    EXPECT_GT(faded, 0) << "the road never rose into the clouds";
}

}  // namespace

namespace {

TEST_F(View, TheRearShockIsDrawnBetweenTheBodyAndTheRearHub) {
    auto r = engine::gfx::Renderer::createOffscreen();
    launch(1);
    untilGo();
    frames(2);
    game().render(*r);
    engine::GameObject* cam = find("maincamera");
    auto* lens = cam->get<engine::Camera2D>();
    engine::View view;
    view.center = cam->drawnPose().position.xy() + lens->offset;
    view.pixelsPerMetre = 360.f / lens->size;
    engine::GameObject* body = find("scooter");
    const engine::Vec2 mount = view.toScreen(body->toWorld(Suspension::kShockTop));
    const engine::Vec2 hub = view.toScreen(find("rearwheel")->drawnPose().position.xy());
    // Along the shock a pixel of it shows, and it is the shock's: the same
    // frame without it shows something else there.
    auto along = [&](float t) {
        return r->readPixel(static_cast<int>(std::lround(mount.x + (hub.x - mount.x) * t)),
                            static_cast<int>(std::lround(mount.y + (hub.y - mount.y) * t)));
    };
    std::vector<engine::gfx::Pixel> with;
    for (float t : {0.15f, 0.25f, 0.35f}) with.push_back(along(t));
    body->get<Suspension>()->setEnabled(false);
    game().render(*r);
    int differ = 0;
    for (std::size_t i = 0; i < with.size(); ++i)
        differ += with[i] == along(0.15f + 0.1f * static_cast<float>(i)) ? 0 : 1;
    EXPECT_GE(differ, 2);
    game().releaseRenderer();
}

}  // namespace
