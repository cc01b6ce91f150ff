// The screens as a player sees them, driven headless through the real scenes:
// texts inside their panels (measured with the game's own font), the focus
// ring on every panel that takes keys from the frame it opens, the continue
// offer in the fall panel's place, and the clock at the finish.

#include "race_fixture.h"

#include <sstream>

#include "common/names.h"
#include "common/numfmt.h"
#include "engine/platform/renderer.h"
#include "save/savefile.h"

using testing_support::RaceTest;

namespace {

// Where a widget lies on screen, logical pixels.
struct Box {
    float left, top, right, bottom;
};

Box around(engine::Vec2 centre, engine::Vec2 size) {
    return {centre.x - size.x / 2, centre.y - size.y / 2, centre.x + size.x / 2,
            centre.y + size.y / 2};
}

std::string describe(const Box& b) {
    std::ostringstream s;
    s << "[" << b.left << ", " << b.top << " .. " << b.right << ", " << b.bottom << "]";
    return s.str();
}

// Every text of the scene, shown or not, lies inside the nearest panel
// (Image) it is drawn on, clear of its edges, or on the screen when it has
// none; every button's label fits its face. Measured with the font the game
// draws with.
void expectTextsFit(engine::Game& game, engine::gfx::Renderer& r) {
    constexpr float kMargin = 8;  // pixels kept clear inside a panel's edge
    for (engine::Text* t : game.scene().all<engine::Text>()) {
        if (t->text.empty()) continue;
        const engine::Vec2 size = r.measureText(t->text, t->size, t->wrap);
        const engine::Vec2 c = t->screenCenter();
        const float left = t->align == "left"    ? c.x
                           : t->align == "right" ? c.x - size.x
                                                 : c.x - size.x / 2;
        const Box text{left, c.y - size.y / 2, left + size.x, c.y + size.y / 2};
        Box room{0, 0, engine::gfx::kLogicalWidth, engine::gfx::kLogicalHeight};
        std::string in = "the screen";
        for (const engine::GameObject* o = t->object().parent(); o; o = o->parent()) {
            if (auto* panel = o->get<engine::Image>()) {
                room = around(panel->screenCenter(), {panel->size.x - 2 * kMargin, panel->size.y});
                in = o->name();
                break;
            }
        }
        EXPECT_TRUE(text.left >= room.left && text.right <= room.right && text.top >= room.top &&
                    text.bottom <= room.bottom)
            << t->object().name() << " \"" << t->text << "\" " << describe(text) << " runs past "
            << in << " " << describe(room);
    }
    for (engine::Button* b : game.scene().all<engine::Button>()) {
        if (b->label.empty() || !b->icon.empty()) continue;
        EXPECT_LE(r.measureText(b->label, b->labelSize).x, b->size.x - 12)
            << b->object().name() << " \"" << b->label << "\"";
    }
}

class Screens : public RaceTest {
  protected:
    void SetUp() override { renderer_ = engine::gfx::Renderer::createOffscreen(); }
    // Starts the game as a player does and opens a menu scene.
    void open(const std::string& scene) {
        app::LaunchOptions o;
        o.data = data_.path();
        o.logToStderr = false;
        game_.reset();
        game_ = app::startGame(o);
        game_->scenes().load(scene);
        ASSERT_TRUE(app::runUntilScene(*game_, scene, 10));
        frames(1);
    }
    std::string text(const std::string& name) {
        engine::GameObject* o = game_->scene().findAny(name);
        auto* t = o ? o->get<engine::Text>() : nullptr;
        EXPECT_NE(t, nullptr) << name;
        return t ? t->text : std::string();
    }
    bool shown(const std::string& name) { return find(name) != nullptr; }
    void writeSave(int coins) {
        save::SaveRecord w;
        w.setProgress(coins, std::string("Rider"), {0, 0, 0, 0, 0, 0});
        store(w);
    }
    std::unique_ptr<engine::gfx::Renderer> renderer_;
};

TEST_F(Screens, EveryTextFitsItsPanel) {
    for (const char* scene :
         {names::kStartScene, names::kLevelsScene, "credits", "gameover", "splash"}) {
        SCOPED_TRACE(scene);
        open(scene);
        expectTextsFit(game(), *renderer_);
    }
    launch(1);
    expectTextsFit(game(), *renderer_);
}

// A panel that opens during a frame (a fall, the finish) has its focus ring
// on the frame it is first drawn, not a key press later.
TEST_F(Screens, TheFirstMenuFrameShowsTheFocus) {
    open(names::kStartScene);
    EXPECT_TRUE(game().input().focusVisible());
    EXPECT_EQ(game().input().focused(), button("play"));
}

TEST_F(Screens, TheFallPanelAndTheContinueOfferTakeTheFocusAndEachOthersPlace) {
    writeSave(20);
    launch(1);
    untilGo();
    press("accelerator");
    frames(60);
    const int rideCoins = player()->coinsCollected;
    // Flip the scooter over just above the road: the rider lands head first.
    engine::GameObject* scooter = &player()->object();
    const engine::Vec3 at = scooter->position();
    scooter->setAngle(180);
    scooter->setPosition({at.x, at.y + 1.6f, 0});
    for (int i = 0; i < 120 && !race()->paused; ++i) frames(1);
    ASSERT_TRUE(shown("panel2"));
    EXPECT_TRUE(game().input().focusVisible());
    EXPECT_EQ(game().input().focused(), button("continueb"));

    click("continueb");
    frames(1);
    EXPECT_TRUE(shown("paypanel"));
    EXPECT_FALSE(shown("panel2"));  // replaced, not drawn under it
    EXPECT_EQ(game().input().focused(), button("yesb"));
    EXPECT_EQ(text("paycoins"), "YOU HAVE : 20");
    EXPECT_NE(text("paynote").find("THE " + std::to_string(rideCoins) + " OF THIS RIDE"),
              std::string::npos)
        << text("paynote");
    expectTextsFit(game(), *renderer_);

    game().input().controlDown("LeftShift");
    game().input().controlDown("Tab");
    frames(1);
    game().input().controlUp("Tab");
    game().input().controlUp("LeftShift");
    frames(1);
    EXPECT_EQ(game().input().focused(), button("nob"));  // backwards, round to the last
    click("nob");
    frames(1);
    EXPECT_FALSE(shown("paypanel"));
    EXPECT_TRUE(shown("panel2"));
    EXPECT_EQ(game().input().focused(), button("continueb"));
}

TEST_F(Screens, TheResultsOpenFocusedAndTheClockStopsAtTheResultsTime) {
    launch(1);
    const float time = holdToTheFinish();
    ASSERT_GT(time, 0);
    // The frame the finish is crossed, and every one after it.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(text("timert"), numfmt::raceTime(time));
        EXPECT_EQ(text("resultsingle"), numfmt::raceTime(time));
        EXPECT_EQ(game().input().focused(), button("leaveb"));
        EXPECT_TRUE(game().input().focusVisible());
        frames(1);
    }
}

}  // namespace
