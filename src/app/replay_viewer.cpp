/*
 * Shows a control strip over a replayed race and turns pointer, key and pad input into pause,
 * speed and jumps. The input handlers run no game frames: they change the state that the window's
 * loop picks up between frames, through pace for how many frames to run and service for a pending
 * jump. Jumping forward runs frames from where the race stands, jumping back launches the level
 * again first. A set replay_ is what marks the viewer as open, and the input handlers let
 * everything through without it.
 */
#include "app/replay_viewer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/replay_run.h"
#include "common/names.h"
#include "common/numfmt.h"
#include "engine/core/game.h"
#include "engine/platform/renderer.h"
#include "replay/replay_desk.h"

namespace app {

namespace {

using engine::Rect;
using engine::Vec2;

// The strip's layout, logical pixels of the 1280x720 screen.
constexpr Rect kStrip{0, 652, 1280, 68};
constexpr float kButtonY = 664, kButtonH = 44;
struct StripButton {
    const char* label;
    float x, w;
};
// Play/pause, the four speeds, restart and back, left to right.
constexpr StripButton kButtons[] = {{"", 12, 64},       {"1/2x", 84, 64}, {"1x", 156, 52},
                                    {"2x", 216, 52},    {"4x", 276, 52},  {"RESTART", 336, 120},
                                    {"BACK", 1168, 100}};
// These index kButtons. The speed buttons must stay side by side in the order of kSpeeds, since
// button i picks speed i - kFirstSpeed: "2x" is button 3 and so picks index 2.
constexpr int kPlayButton = 0, kFirstSpeed = 1, kRestartButton = 5, kBackButton = 6;
constexpr Rect kBar{478, 676, 520, 20};

// The right and bottom edges are outside, so two boxes that touch never both claim a point.
bool inside(const Rect& r, Vec2 p) {
    return p.x >= r.x && p.x < r.x + r.w && p.y >= r.y && p.y < r.y + r.h;
}

Rect buttonRect(const StripButton& b) {
    return {b.x, kButtonY, b.w, kButtonH};
}

}  // namespace

// The callback keeps this, so the viewer must live for as long as the desk may call it.
ReplayViewer::ReplayViewer(engine::Game& game) : game_(game) {
    if (auto* desk = game_.platform<replay::Desk>())
        desk->onWatch(
            [this](const replay::Replay& r, std::string* error) { return open(r, error); });
}

ReplayViewer::~ReplayViewer() {
    game_.removeOverlay(this);
}

bool ReplayViewer::open(const replay::Replay& r, std::string* error) {
    // Nothing of the viewer is touched until the replay has been accepted, so a refusal leaves
    // what it was showing in place.
    if (!startPlayback(game_, r, error)) return false;
    replay_ = r;
    paused_ = false;
    speed_ = 1;
    credit_ = 0;
    seekTo_.reset();
    game_.addOverlay(this);
    return true;
}

void ReplayViewer::close() {
    // A second close does nothing, so it cannot load the level select or ask to quit again.
    if (!replay_) return;
    replay_.reset();
    game_.removeOverlay(this);
    if (auto* desk = game_.platform<replay::Desk>()) desk->stopPlaying();
    if (quitOnClose_)
        game_.requestQuit();
    else
        game_.scenes().load(names::kLevelsScene);
}

// Out-of-range indexes go to the nearest speed, which keeps the array access in speed() within
// bounds. The part of a frame still owed at the old speed is dropped.
void ReplayViewer::setSpeed(int index) {
    speed_ = std::clamp(index, 0, static_cast<int>(kSpeeds.size()) - 1);
    credit_ = 0;
}

// Reads 0 until the level has loaded and playback has begun, and never passes length(), so the
// bar's handle stays on the bar.
std::int64_t ReplayViewer::position() const {
    const auto* desk = game_.platform<replay::Desk>();
    if (!desk || !desk->playbackStarted()) return 0;
    return std::clamp<std::int64_t>(desk->raceFrame(), 0, length());
}

// Only the target is noted. Of several seeks made before service() runs, the last one wins.
void ReplayViewer::seek(std::int64_t raceFrame) {
    if (replay_) seekTo_ = std::clamp<std::int64_t>(raceFrame, 0, length());
}

int ReplayViewer::pace(int due) {
    if (!replay_ || paused_) return 0;
    const auto* desk = game_.platform<replay::Desk>();
    // At its end the replay holds still on its last picture (the results of a finish).
    if (desk && desk->outcome().over) return 0;
    // The fraction is carried over from call to call. At half speed with one frame due, credit_
    // goes to 0.5 and no frame runs, then to 1.0 and one does; at four times speed each due frame
    // gives four.
    credit_ += due * speed();
    const int run = static_cast<int>(credit_);
    credit_ -= run;
    return run;
}

void ReplayViewer::service() {
    if (!replay_ || !seekTo_) return;
    const std::int64_t target = *seekTo_;
    // Cleared before the jump, so that a seek asked for while the jump runs its frames is kept for
    // the next call.
    seekTo_.reset();
    jump(target);
}

// Without this call a paused viewer would never see the input that resumes it, as no frame runs to
// deliver it. The desk's feed is held for this dispatch alone and is let go before the next frame.
void ReplayViewer::dispatchPaused() {
    auto* desk = game_.platform<replay::Desk>();
    if (desk) desk->holdFeed(true);
    game_.input().dispatch(game_.overlays());
    if (desk) desk->holdFeed(false);
}

bool ReplayViewer::restartLevel() {
    auto* desk = game_.platform<replay::Desk>();
    std::string why;
    if (!desk || !startPlayback(game_, *replay_, &why)) {
        game_.log().line("replay: cannot start again: " + why);
        return false;
    }
    // The level loads at the end of the next frame.
    for (int i = 0; i < 600 && !desk->playbackStarted(); ++i) game_.frame();
    return desk->playbackStarted();
}

void ReplayViewer::jump(std::int64_t target) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    auto* desk = game_.platform<replay::Desk>();
    if (!desk) return;
    // The race cannot run backwards. From frame 900, a target of 600 launches the level again and
    // runs to 600, while a target of 1200 runs just 300 frames more.
    if (!desk->playbackStarted() || target < desk->raceFrame())
        if (!restartLevel()) return;
    // The race may end before the target, after which its frame count need not reach it, so an
    // outcome ends the loop as well.
    while (desk->raceFrame() < target && !desk->outcome().over && !game_.quitRequested())
        game_.frame();
    credit_ = 0;
    lastSeek_ = std::chrono::duration<double>(Clock::now() - started).count();
}

void ReplayViewer::draw(engine::gfx::Renderer& r) {
    if (!replay_) return;
    using engine::gfx::Align;
    using engine::gfx::VAlign;
    const engine::Color strip{0.03f, 0.05f, 0.1f, 0.82f}, face{0.15f, 0.55f, 0.9f, 1},
        chosen{1, 0.7f, 0.0f, 1}, white{1, 1, 1, 1};
    r.fillRect(kStrip, strip);
    for (int i = 0; i < static_cast<int>(std::size(kButtons)); ++i) {
        const StripButton& b = kButtons[i];
        const bool on = i >= kFirstSpeed && i < kFirstSpeed + static_cast<int>(kSpeeds.size()) &&
                        i - kFirstSpeed == speed_;
        const Rect box = buttonRect(b);
        r.fillRoundedRect(box, 10, on ? chosen : face);
        const Vec2 c{box.x + box.w / 2, box.y + box.h / 2};
        if (i == kPlayButton) {
            if (paused_) {
                const Vec2 tri[] = {{c.x - 9, c.y - 12}, {c.x + 13, c.y}, {c.x - 9, c.y + 12}};
                r.fillPolygon(tri, white);
            } else {
                r.fillRect({c.x - 11, c.y - 12, 8, 24}, white);
                r.fillRect({c.x + 3, c.y - 12, 8, 24}, white);
            }
        } else {
            r.drawText(b.label, 22, c, on ? engine::Color{0.1f, 0.1f, 0.1f, 1} : white,
                       Align::Center, VAlign::Middle);
        }
    }
    // Halfway through, the share is 0.5: 260 of the bar's 520 pixels are filled and the handle
    // stands at x = 738.
    const double share = length() > 0 ? static_cast<double>(position()) / length() : 0;
    r.fillRoundedRect(kBar, 10, {0.25f, 0.28f, 0.35f, 1});
    r.fillRoundedRect({kBar.x, kBar.y, static_cast<float>(kBar.w * share), kBar.h}, 10, chosen);
    r.fillCircle({kBar.x + static_cast<float>(kBar.w * share), kBar.y + kBar.h / 2}, 14, white);
    // These are race frames at 60 a second, so 1800 reads as 30 seconds. They include frames the
    // race clock leaves out, such as the countdown.
    const std::string at = numfmt::raceTime(static_cast<double>(position()) / 60.0) + " / " +
                           numfmt::raceTime(static_cast<double>(length()) / 60.0);
    r.drawText(at, 20, {1084, kBar.y + kBar.h / 2}, white, Align::Center, VAlign::Middle);
    const std::string title = replay_->player.empty() ? "REPLAY" : "REPLAY: " + replay_->player;
    r.fillRoundedRect({540, 100, 200, 36}, 18, strip);
    r.drawText(title, 22, {640, 118}, white, Align::Center, VAlign::Middle);
}

bool ReplayViewer::pointerDown(int /*id*/, Vec2 px) {
    if (!replay_) return false;
    // The area that takes a press is larger than the bar, so the handle can be caught where it
    // stands out above and below. A press in the side margins would give a share below 0 or above
    // 1, hence the clamp: x = 470 counts as 0, and x = 608 is a quarter.
    const Rect barHit{kBar.x - 10, kBar.y - 16, kBar.w + 20, kBar.h + 32};
    if (inside(barHit, px)) {
        dragging_ = true;
        const double share = std::clamp((px.x - kBar.x) / kBar.w, 0.f, 1.f);
        seek(static_cast<std::int64_t>(std::lround(share * static_cast<double>(length()))));
        return true;
    }
    for (int i = 0; i < static_cast<int>(std::size(kButtons)); ++i) {
        if (!inside(buttonRect(kButtons[i]), px)) continue;
        if (i == kPlayButton)
            paused_ = !paused_;
        else if (i == kRestartButton)
            seek(0);
        else if (i == kBackButton)
            close();
        else
            setSpeed(i - kFirstSpeed);
        return true;
    }
    return true;  // the replayed race takes no input of the one watching it
}

bool ReplayViewer::pointerUp(int /*id*/, Vec2 /*px*/) {
    dragging_ = false;
    return replay_.has_value();
}

bool ReplayViewer::controlDown(const std::string& name) {
    if (!replay_) return false;
    // Steps start from position(), not from a jump still pending, so two presses before service()
    // runs move five seconds, not ten. seek() clamps steps past either end.
    const std::int64_t step = 5 * 60;  // frames: five seconds
    if (name == "Space" || name == "P" || name == "pad:Start")
        paused_ = !paused_;
    else if (name == "1")
        setSpeed(0);
    else if (name == "2")
        setSpeed(1);
    else if (name == "3")
        setSpeed(2);
    else if (name == "4")
        setSpeed(3);
    else if (name == "Left" || name == "pad:DpadLeft")
        seek(position() - step);
    else if (name == "Right" || name == "pad:DpadRight")
        seek(position() + step);
    else if (name == "Home" || name == "R")
        seek(0);
    else if (name == "End")
        seek(length());
    else if (name == "Escape" || name == "pad:B" || name == "Q")
        close();
    // Names without a meaning here are taken as well, so the watcher's keys do not reach the
    // replayed race.
    return true;
}

bool ReplayViewer::controlUp(const std::string& /*name*/) {
    return replay_.has_value();
}

}  // namespace app
