// The platform's screens on their own: what each control does, and what the
// leaderboard screen puts on an offscreen frame.

#include <gtest/gtest.h>

#include "engine/platform/renderer.h"
#include "engine/services/leaderboard_screen.h"
#include "engine/services/profile_picker.h"
#include "engine/services/score_text.h"
#include "engine/services/waiting_room_screen.h"

#include <cstdlib>

using engine::Rect;
using engine::Vec2;
using engine::services::BoardView;
using engine::services::LeaderboardScreen;
using engine::services::ProfilePicker;
using engine::services::WaitingRoomScreen;

namespace {

Vec2 centre(Rect r) {
    return {r.x + r.w / 2, r.y + r.h / 2};
}

TEST(TimeText, SecondsUnderAMinuteMinutesAbove) {
    struct Case {
        std::int64_t ms;
        const char* text;
    } cases[] = {
        {0, "0.00"},           {20500, "20.50"},   {12345, "12.34"},  // hundredths cut, not rounded
        {59999, "59.99"},      {60000, "1:00.00"}, {65200, "1:05.20"},
        {3600000, "60:00.00"}, {-1500, "-1.50"},   {INT64_MIN, "-153722867280912:55.80"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::services::timeText(c.ms), c.text) << c.ms;
}

class PickerTest : public ::testing::Test {
  protected:
    PickerTest()
        : picker_([this](std::string n) { chosen_.push_back(std::move(n)); },
                  [this] { ++cancelled_; }) {}
    void tap(int pointer, Vec2 at) {
        picker_.pointerDown(pointer, at);
        picker_.pointerUp(pointer, at);
    }
    ProfilePicker picker_;
    std::vector<std::string> chosen_;
    int cancelled_ = 0;
};

TEST_F(PickerTest, KeysAndPadSelectChooseAndCancel) {
    picker_.reset({"Ann", "Bob"});
    EXPECT_EQ(picker_.selected(), 0u);  // the most recent profile
    for (const char* k : {"Down", "pad:DpadDown", "Down"}) picker_.controlDown(k);
    EXPECT_EQ(picker_.selected(), 2u);  // stops at the new-name line
    picker_.controlDown("pad:DpadUp");
    picker_.controlDown("Enter");
    picker_.controlDown("Up");
    picker_.controlDown("pad:A");
    EXPECT_EQ(chosen_, (std::vector<std::string>{"Bob", "Ann"}));
    for (const char* k : {"Escape", "pad:B", "pad:Back"}) picker_.controlDown(k);
    EXPECT_EQ(cancelled_, 3);
}

TEST_F(PickerTest, TypingMakesANewName) {
    picker_.reset({"Ann"});
    picker_.textInput("Zo");
    EXPECT_EQ(picker_.selected(), 1u);  // typing moves to the new-name line
    picker_.textInput("\x1b\t");        // control characters are not part of a name
    picker_.textInput("x");
    picker_.controlDown("Backspace");
    picker_.textInput("ë 🛴");
    picker_.controlDown("Backspace");  // one whole character, not one byte
    EXPECT_EQ(picker_.typed(), "Zoë ");
    picker_.controlDown("Enter");
    picker_.textInput(std::string(40, 'a'));
    EXPECT_EQ(picker_.typed().size(),
              4u + 1u + ProfilePicker::kMaxNameChars - 4u);  // "Zoë " is 5 bytes, 4 characters
    picker_.reset({});
    picker_.textInput("   ");
    picker_.controlDown("Enter");                           // a blank name chooses nothing
    EXPECT_EQ(chosen_, (std::vector<std::string>{"Zoë"}));  // outer spaces trimmed
}

TEST_F(PickerTest, PointerTapsChooseWithinAScrolledList) {
    std::vector<std::string> many;
    for (int i = 0; i < 12; ++i) many.push_back("P" + std::to_string(i));
    picker_.reset(many);
    tap(0, centre(ProfilePicker::line(1)));
    EXPECT_EQ(chosen_.back(), "P1");
    for (int i = 0; i < 10; ++i) picker_.controlDown("Down");  // P11: the list scrolls
    EXPECT_EQ(picker_.selected(), 11u);
    tap(1, centre(ProfilePicker::line(0)));  // a finger on the top line, P5 to P11 in view
    EXPECT_EQ(chosen_.back(), "P5");
    // A press that ends on another line is no tap.
    picker_.pointerDown(0, centre(ProfilePicker::line(2)));
    picker_.pointerUp(0, centre(ProfilePicker::line(3)));
    EXPECT_EQ(chosen_.size(), 2u);
    // The new-name line: tap it, type, then OK; Cancel backs out.
    picker_.reset({"Ann"});
    tap(0, centre(ProfilePicker::line(1)));
    EXPECT_EQ(picker_.selected(), 1u);
    picker_.textInput("Kim");
    tap(0, centre(ProfilePicker::kOk));
    EXPECT_EQ(chosen_.back(), "Kim");
    tap(0, centre(ProfilePicker::kCancel));
    EXPECT_EQ(cancelled_, 1);
}

BoardView board(const char* title, std::vector<engine::services::Entry> top) {
    return {title, std::move(top), std::nullopt};
}

TEST(LeaderboardScreenControls, PagesTurnAndWrapAndTheXNeedsAWholeClick) {
    int closed = 0;
    LeaderboardScreen screen([&] { ++closed; });
    screen.reset(2, "Ann");
    EXPECT_TRUE(screen.loading());
    screen.setBoards({board("Level 1", {}), board("Level 2", {}), board("Level 3", {})});
    EXPECT_EQ(screen.page(), 2);
    struct Step {
        const char* control;
        int page;
    } steps[] = {{"Right", 0},
                 {"pad:DpadRight", 1},
                 {"pad:RightShoulder", 2},
                 {"D", 0},
                 {"Left", 2},
                 {"pad:DpadLeft", 1},
                 {"A", 0},
                 {"pad:LeftShoulder", 2}};
    for (const auto& s : steps) {
        screen.controlDown(s.control);
        EXPECT_EQ(screen.page(), s.page) << s.control;
    }
    screen.pointerDown(0, centre(LeaderboardScreen::kNext));
    screen.pointerUp(0, centre(LeaderboardScreen::kNext));
    EXPECT_EQ(screen.page(), 0);
    screen.pointerDown(0, centre(LeaderboardScreen::kClose));
    screen.pointerUp(0, centre(LeaderboardScreen::kPrevious));  // slid off: nothing
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(screen.page(), 0);
    EXPECT_TRUE(screen.controlDown("Space"));  // modal: takes every control, does nothing
    EXPECT_EQ(closed, 0);
    // A page that no longer exists falls back to the first.
    screen.reset(7, "");
    screen.setBoards({board("Level 1", {})});
    EXPECT_EQ(screen.page(), 0);
}

TEST(LeaderboardScreenDrawing, DimsTheGameAndMarksThePlayersRow) {
    auto renderer = engine::gfx::Renderer::createOffscreen();
    LeaderboardScreen screen([] {});
    const engine::Color game{0, 1, 0, 1};
    auto draw = [&] {
        renderer->clear(game);
        screen.draw(*renderer);
    };
    screen.reset(0, "Bob");
    draw();  // loading
    auto corner = renderer->readPixel(5, 5);
    EXPECT_LT(corner.g, 90);  // the game shows through, darkened
    EXPECT_GT(corner.g, 20);
    screen.setFailed("cannot open services.db");
    draw();
    // Rows: the player's own (third) is marked; below the top ten comes the
    // player's entry when it is not among them.
    std::vector<engine::services::Entry> top = {
        {1, "Ann", 18000}, {2, "Cid", 19000}, {2, "Bob", 19000}};
    screen.setBoards({board("Level 1", top)});
    draw();
    const int rowY = 210 + 2 * 36 + 16, otherY = 210 + 36 + 16;  // middles of rows 3 and 2
    auto own = renderer->readPixel(230, rowY);
    auto other = renderer->readPixel(230, otherY);
    EXPECT_NE(own, other);
    EXPECT_GT(own.r, other.r);
}

// A platform whose room the test sets by hand.
class Room : public engine::OfflineServices {
  public:
    engine::RoomStatus status;
    std::string error;
    int leaves = 0;
    engine::RoomStatus roomStatus() const override { return status; }
    std::string roomError() const override { return error; }
    void leaveRoom() override { ++leaves; }
};

TEST(WaitingRoomScreen, CancelLeavesTheRoomAndAConnectedRoomClosesIt) {
    Room room;
    int closed = 0;
    WaitingRoomScreen screen(room, [&] { ++closed; });
    room.status = {engine::RoomStatus::Phase::kSearching, 40, {"Ann"}};
    screen.reset();
    screen.update(0.1);
    EXPECT_EQ(closed, 0);
    EXPECT_STREQ(screen.buttonLabel(), "CANCEL");
    // The button by pointer (a press and release on it), by keyboard and by gamepad.
    const Vec2 on = centre(WaitingRoomScreen::kButton), off{10, 10};
    screen.pointerDown(0, on);
    screen.pointerUp(0, off);  // released elsewhere: no click
    EXPECT_EQ(room.leaves, 0);
    screen.pointerDown(0, on);
    screen.pointerUp(0, on);
    for (const char* k : {"Escape", "Enter", "pad:A", "pad:B"}) screen.controlDown(k);
    EXPECT_EQ(room.leaves, 5);
    EXPECT_EQ(closed, 5);
    EXPECT_TRUE(screen.controlDown("Right"));  // modal: takes every control, does nothing
    EXPECT_EQ(room.leaves, 5);
    // The room connects (the race loads), or nothing is pending: the screen goes by itself.
    for (auto phase : {engine::RoomStatus::Phase::kConnected, engine::RoomStatus::Phase::kIdle}) {
        closed = 0;
        room.status.phase = phase;
        screen.update(0.1);
        EXPECT_EQ(closed, 1);
    }
    EXPECT_EQ(room.leaves, 5);
}

TEST(WaitingRoomScreen, AFailureStaysUpWithItsReasonUntilThePlayerGoesBack) {
    Room room;
    int closed = 0;
    WaitingRoomScreen screen(room, [&] { ++closed; });
    room.error = "no game server is configured";
    screen.reset();
    screen.update(0.1);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(screen.failure(), room.error);
    EXPECT_STREQ(screen.buttonLabel(), "BACK");
    screen.controlDown("Escape");
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(room.leaves, 1);
    // A failure the platform gives no words for still says that it failed.
    room.error.clear();
    room.status.phase = engine::RoomStatus::Phase::kFailed;
    screen.update(0.1);
    EXPECT_EQ(screen.failure(), WaitingRoomScreen::kFailedWithoutReason);
    EXPECT_EQ(closed, 1);
}

TEST(WaitingRoomScreenDrawing, ShowsProgressAndTheSeatsTaken) {
    auto renderer = engine::gfx::Renderer::createOffscreen();
    Room room;
    WaitingRoomScreen screen(room, [] {});
    room.status = {engine::RoomStatus::Phase::kSearching, 50, {"Ann", "Bob"}};
    screen.reset();
    renderer->clear({0, 1, 0, 1});
    screen.draw(*renderer);
    if (const char* dir = std::getenv("SCOOTER_SCREEN_SHOTS"))
        renderer->screenshot(std::string(dir) + "/waiting.png");
    const engine::Rect p = WaitingRoomScreen::kPanel;
    // The bar is filled to the left of its middle, empty to the right.
    const int barY = static_cast<int>(p.y) + 169;
    EXPECT_NE(renderer->readPixel(static_cast<int>(p.x + p.w / 2) - 20, barY),
              renderer->readPixel(static_cast<int>(p.x + p.w / 2) + 20, barY));
    // Two seats taken, two waiting: the second and third rows differ.
    auto seat = [&](int k) {
        return renderer->readPixel(static_cast<int>(p.x) + 600,
                                   static_cast<int>(p.y) + 230 + 44 * k);
    };
    EXPECT_EQ(seat(0), seat(1));
    EXPECT_NE(seat(1), seat(2));
    EXPECT_EQ(seat(2), seat(3));
}

}  // namespace
