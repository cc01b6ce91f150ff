/*
 * Shows a room being set up, and closes itself or lets the player leave. Each update() copies the
 * platform's status and error into the screen, and drawing, button choice and the closing test
 * work from those copies. A non-empty failure_ means failure throughout, and it holds the screen
 * open until the player goes back. offering() alone decides whether the race against the computer
 * is on offer, so the picture, the clickable boxes and the keys agree.
 */
#include "engine/services/waiting_room_screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/platform/renderer.h"

namespace engine::services {

namespace {

constexpr size_t kLineChars = 52;  // a failure message wraps at about this many characters
constexpr size_t kNameChars = 24;  // longer player names are cut and end in "..."

// Words of `text` in lines of at most kLineChars bytes (a longer word stands alone).
std::vector<std::string> wrap(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t space = text.find(' ', at);
        std::string word =
            text.substr(at, space == std::string::npos ? std::string::npos : space - at);
        at = space == std::string::npos ? text.size() : space + 1;
        // Repeated spaces give empty words, which would otherwise add blanks to the line.
        if (word.empty()) continue;
        // The extra 1 is the joining space: 47 bytes plus a word of 4 makes 52 and fits, a word of
        // 5 starts a new line. The check for an empty line keeps an overlong word from pushing a
        // blank line first.
        if (!line.empty() && line.size() + 1 + word.size() > kLineChars) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

void WaitingRoomScreen::reset() {
    shown_ = 0;
    alone_ = 0;
    declined_ = false;
    forgetPresses();
    // Reads the platform at once, so a screen shown again does not draw the previous room's status
    // or failure before its first update().
    refresh();
}

void WaitingRoomScreen::refresh() {
    status_ = services_.roomStatus();
    failure_ = services_.roomError();
    // Gives a failure without a reason a text, so the rest of the screen needs to test only
    // failure_.
    if (failure_.empty() && status_.phase == RoomStatus::Phase::kFailed)
        failure_ = kFailedWithoutReason;
}

void WaitingRoomScreen::update(double realSeconds) {
    shown_ += realSeconds;
    refresh();
    const bool alone = failure_.empty() && status_.phase == RoomStatus::Phase::kSearching &&
                       status_.found.size() <= 1;
    // Only unbroken time alone counts: after 15 seconds alone, a second player, another phase or a
    // failure sets it back to 0, and the full wait starts again.
    alone_ = alone ? alone_ + realSeconds : 0;
    // The room is there (the game goes on to load the race), or nothing is
    // pending any more and nothing went wrong: the screen has done its work.
    using Phase = RoomStatus::Phase;
    // With a failure the screen stays even when the phase is idle, or the message would vanish
    // before it could be read.
    if (failure_.empty() && (status_.phase == Phase::kConnected || status_.phase == Phase::kIdle))
        onClose_();
}

void WaitingRoomScreen::leave() {
    services_.leaveRoom();
    onClose_();
}

bool WaitingRoomScreen::offering() const {
    return !declined_ && alone_ >= kOfferAfter;
}

void WaitingRoomScreen::raceComputers() {
    if (!offering()) return;
    services_.raceComputersInstead();
    onClose_();
}

void WaitingRoomScreen::keepWaiting() {
    // alone_ keeps counting, but offering() stays false until reset() clears this.
    declined_ = true;
}

std::span<const Rect> WaitingRoomScreen::buttons() const {
    // The order is what clicked() goes by: 0 leaves, 1 races, 2 waits. Static storage keeps the
    // returned span valid after the call, and a length of 1 leaves out the offer's two boxes.
    static constexpr Rect kAll[] = {kButton, kRaceButton, kWaitButton};
    return {kAll, offering() ? 3u : 1u};
}

void WaitingRoomScreen::clicked(std::size_t button) {
    if (button == 1) return raceComputers();
    if (button == 2) return keepWaiting();
    leave();
}

void WaitingRoomScreen::control(const std::string& name) {
    // Tested before the leaving keys; without an offer these names match nothing further down and
    // do nothing.
    if (offering() && isAny(name, {"C", "pad:X"})) return raceComputers();
    if (offering() && isAny(name, {"W", "pad:Y"})) return keepWaiting();
    // One button besides: every other way to press or to go back uses it.
    if (isAny(name, {"Escape", "Enter", "KeypadEnter", "Space", "Backspace", "pad:A", "pad:B",
                     "pad:Back"}))
        leave();
}

void WaitingRoomScreen::draw(gfx::Renderer& r) {
    drawCard(r, kPanel);
    const float cx = kPanel.x + kPanel.w / 2;
    r.drawText("ONLINE RACE", 34, {cx, kPanel.y + 48}, look::kMuted, gfx::Align::Center,
               gfx::VAlign::Middle);
    // Drawn ahead of the early returns below, so the failure, the offer and the seat list all have
    // it.
    drawButton(r, kButton, buttonLabel(), 28, true);
    r.drawText("Enter / Esc / A / B", 16, {cx, kPanel.y + kPanel.h - 14}, look::kMuted,
               gfx::Align::Center, gfx::VAlign::Middle);
    if (!failure_.empty()) {
        r.drawText("No online race", 32, {cx, kPanel.y + 130}, look::kText, gfx::Align::Center,
                   gfx::VAlign::Middle);
        float y = kPanel.y + 200;
        for (const auto& line : wrap(failure_)) {
            r.drawText(line, 24, {cx, y}, look::kText, gfx::Align::Center, gfx::VAlign::Middle);
            y += 34;
        }
        return;
    }
    using Phase = RoomStatus::Phase;
    // Steps through 0 to 3 dots, one every half second: at 1.6 seconds 3.2 gives 3 dots, and at 2
    // seconds it is back to none.
    const int dots = static_cast<int>(std::fmod(shown_ * 2, 4.0));
    const std::string doing = status_.phase == Phase::kConnecting ? "Connecting to the game server"
                                                                  : "Looking for players";
    // Centred without its moving dots, so the words stay still.
    const float left = cx - r.measureText(doing, 28).x / 2;
    r.drawText(doing + std::string(static_cast<size_t>(dots), '.'), 28, {left, kPanel.y + 118},
               look::kText, gfx::Align::Left, gfx::VAlign::Middle);
    // Set-up progress.
    const Rect bar{kPanel.x + 80, kPanel.y + 160, kPanel.w - 160, 18};
    r.fillRect(bar, look::kButton.withAlpha(0.45f));
    // Clamped so that the fill never leaves the bar: 25 percent fills 160 of its 640 pixels, 130
    // percent just fills it.
    const float done = std::clamp(status_.percent, 0.f, 100.f) / 100.f;
    if (done > 0) r.fillRect({bar.x, bar.y, bar.w * done, bar.h}, look::kEdge);
    if (offering()) {
        // In the seats' place: nobody came, and what the player may do instead.
        r.drawText("Nobody else is looking for a race on this level.", 24, {cx, kPanel.y + 230},
                   look::kText, gfx::Align::Center, gfx::VAlign::Middle);
        r.drawText("Race the computer racers instead, or keep waiting?", 24, {cx, kPanel.y + 266},
                   look::kText, gfx::Align::Center, gfx::VAlign::Middle);
        drawButton(r, kRaceButton, "RACE THE COMPUTER", 24, true);
        drawButton(r, kWaitButton, "KEEP WAITING", 24, true);
        r.drawText("C / X", 16, {kRaceButton.x + kRaceButton.w / 2, kRaceButton.y + 66},
                   look::kMuted, gfx::Align::Center, gfx::VAlign::Middle);
        r.drawText("W / Y", 16, {kWaitButton.x + kWaitButton.w / 2, kWaitButton.y + 66},
                   look::kMuted, gfx::Align::Center, gfx::VAlign::Middle);
        // The seats must not follow: their third row starts at y 420, exactly where the offer's
        // buttons are.
        return;
    }
    // The seats of the room: the players found so far, then the empty ones.
    r.drawText("PLAYERS", 18, {kPanel.x + 80, kPanel.y + 200}, look::kMuted, gfx::Align::Left,
               gfx::VAlign::Middle);
    for (int k = 0; k < kSeats; ++k) {
        const float y = kPanel.y + 222 + 44.f * static_cast<float>(k);
        // Players beyond kSeats are not drawn. The last row ends at y 502, clear of the button at
        // 525.
        const bool taken = k < static_cast<int>(status_.found.size());
        r.fillRect({kPanel.x + 80, y, kPanel.w - 160, 38},
                   taken ? look::kButton : look::kButton.withAlpha(0.25f));
        r.drawText(std::to_string(k + 1), 22, {kPanel.x + 104, y + 19}, look::kMuted,
                   gfx::Align::Center, gfx::VAlign::Middle);
        r.drawText(taken ? shortName(status_.found[static_cast<size_t>(k)], kNameChars)
                         : std::string("waiting..."),
                   22, {kPanel.x + 130, y + 19}, taken ? look::kText : look::kMuted,
                   gfx::Align::Left, gfx::VAlign::Middle);
    }
}

}  // namespace engine::services
