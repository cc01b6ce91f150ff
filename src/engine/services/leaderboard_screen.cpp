/*
 * Holds the data of a modal score screen and draws it afresh from that state on each call. A visit
 * starts with reset, which shows the loading text until setBoards or setFailed ends the wait. One
 * page number covers everything: it indexes the boards, and the value just past the last board
 * means the achievements. Clicks and named controls both end in turn or in the close callback.
 */
#include "engine/services/leaderboard_screen.h"

#include <algorithm>
#include <array>

#include "engine/platform/renderer.h"
#include "engine/services/score_text.h"

namespace engine::services {

namespace {

constexpr float kRowHeight = 36;   // pixels
constexpr float kFirstRow = 210;   // top of the first entry, pixels
constexpr float kRankX = 250;      // left edge of the rank column
constexpr float kNameX = 340;      // left edge of the name column
constexpr float kTimeX = 1030;     // right edge of the time column
constexpr size_t kNameChars = 28;  // longer names are cut and end in "..."

}  // namespace

void LeaderboardScreen::reset(int page, std::string player) {
    boards_.clear();
    achievements_.clear();
    failure_.clear();
    player_ = std::move(player);
    // Only the lower bound can be applied here; the number of pages is unknown until setBoards,
    // which checks the upper one.
    page_ = std::max(0, page);
    loading_ = true;
}

void LeaderboardScreen::setBoards(std::vector<BoardView> boards,
                                  std::vector<AchievementView> achievements) {
    boards_ = std::move(boards);
    achievements_ = std::move(achievements);
    loading_ = false;
    failure_.clear();
    // Five boards and some achievements make six pages, 0 to 5, so a requested page 6 falls back
    // to the first.
    if (page_ >= pages()) page_ = 0;
}

// With the lists empty there are no pages, so turning does nothing. An empty message still shows
// as a failure, because draw also tests for having no boards.
void LeaderboardScreen::setFailed(std::string message) {
    boards_.clear();
    achievements_.clear();
    loading_ = false;
    failure_ = std::move(message);
}

void LeaderboardScreen::turn(int by) {
    int n = pages();
    // Guards the remainder below against division by zero while loading or after a failure.
    if (n == 0) return;
    // In C++ the remainder keeps the sign of the left side, hence the added n: from page 0 of 6, a
    // step of -1 gives -1, then 5.
    page_ = ((page_ + by) % n + n) % n;
}

void LeaderboardScreen::clicked(std::size_t button) {
    // The case numbers follow the order of kButtons (close, previous, next); change both together.
    switch (button) {
        case 0:
            onClose_();
            break;
        case 1:
            turn(-1);
            break;
        case 2:
            turn(1);
            break;
        default:
            break;
    }
}

void LeaderboardScreen::control(const std::string& name) {
    if (isAny(name, {"Escape", "Backspace", "pad:B", "pad:Back"}))
        onClose_();
    else if (isAny(name, {"Left", "A", "pad:DpadLeft", "pad:LeftShoulder", "pad:LeftStickLeft"}))
        turn(-1);
    else if (isAny(name,
                   {"Right", "D", "pad:DpadRight", "pad:RightShoulder", "pad:LeftStickRight"}))
        turn(1);
}

void LeaderboardScreen::drawRow(gfx::Renderer& r, float y, const Entry& entry, bool own) {
    if (own)
        r.fillRect({kPanel.x + 20, y, kPanel.w - 40, kRowHeight - 4},
                   look::kHighlight.withAlpha(0.55f));
    // The band is 4 pixels shorter than the row pitch, which leaves a gap between rows. Text is
    // centred on the band: a row at 210 has its middle at 226.
    float mid = y + (kRowHeight - 4) / 2;
    r.drawText(std::to_string(entry.rank), 24, {kRankX, mid}, look::kText, gfx::Align::Left,
               gfx::VAlign::Middle);
    r.drawText(shortName(entry.name, kNameChars), 24, {kNameX, mid}, look::kText, gfx::Align::Left,
               gfx::VAlign::Middle);
    r.drawText(timeText(entry.score), 24, {kTimeX, mid}, look::kText, gfx::Align::Right,
               gfx::VAlign::Middle);
}

void LeaderboardScreen::draw(gfx::Renderer& r) {
    drawCard(r, kPanel);
    const float cx = kPanel.x + kPanel.w / 2;
    r.drawText("LEADERBOARDS", 30, {cx, 62}, look::kMuted, gfx::Align::Center);
    drawButton(r, kClose, "X", 26);
    const float footer = kPanel.y + kPanel.h - 16;
    r.drawText("Esc / B: close        < >: level, achievements", 18, {cx, footer}, look::kMuted,
               gfx::Align::Center, gfx::VAlign::Middle);
    if (loading_) {
        r.drawText("Loading...", 28, {cx, 360}, look::kText, gfx::Align::Center,
                   gfx::VAlign::Middle);
        return;
    }
    if (!failure_.empty() || boards_.empty()) {
        r.drawText("Leaderboards are not available", 28, {cx, 330}, look::kText, gfx::Align::Center,
                   gfx::VAlign::Middle);
        r.drawText(shortName(failure_, kNameChars), 18, {cx, 380}, look::kMuted, gfx::Align::Center,
                   gfx::VAlign::Middle);
        return;
    }
    drawButton(r, kPrevious, "<", 30);
    drawButton(r, kNext, ">", 30);
    // Has to come before the board lookup: on the achievements page, page_ equals boards_.size()
    // and would index past the end.
    if (onAchievements()) {
        drawAchievements(r);
        return;
    }
    const BoardView& board = boards_[static_cast<size_t>(page_)];
    r.drawText(
        board.title + "   (" + std::to_string(page_ + 1) + " / " + std::to_string(pages()) + ")",
        30, {cx, kPrevious.y + kPrevious.h / 2}, look::kText, gfx::Align::Center,
        gfx::VAlign::Middle);
    const float heads = 175;
    r.drawText("RANK", 18, {kRankX, heads}, look::kMuted);
    r.drawText("NAME", 18, {kNameX, heads}, look::kMuted);
    r.drawText("TIME", 18, {kTimeX, heads}, look::kMuted, gfx::Align::Right);
    if (board.top.empty()) {
        r.drawText("No times yet", 26, {cx, 360}, look::kMuted, gfx::Align::Center,
                   gfx::VAlign::Middle);
        return;
    }
    float y = kFirstRow;
    bool ownShown = false;
    for (size_t i = 0; i < board.top.size() && i < kRows; ++i) {
        const Entry& e = board.top[i];
        // Entries are matched by name. An empty player_ means signed out and must not match an
        // entry with an empty name.
        bool own = !player_.empty() && e.name == player_;
        ownShown = ownShown || own;
        drawRow(r, y, e, own);
        y += kRowHeight;
    }
    // The player's entry is added below the list only if no drawn row was theirs; one that is in
    // top but beyond kRows still counts as not shown.
    if (board.mine && !ownShown) {
        r.drawText("...", 24, {cx, y + kRowHeight / 2 - 6}, look::kMuted, gfx::Align::Center,
                   gfx::VAlign::Middle);
        // After ten rows y is 210 + 10 * 36 = 570: the dots take that row, and the player's band
        // runs from 606 to 638, above the footer text centred at 654.
        drawRow(r, y + kRowHeight, *board.mine, true);
    }
}

void LeaderboardScreen::drawAchievements(gfx::Renderer& r) {
    const float cx = kPanel.x + kPanel.w / 2;
    int unlocked = 0;
    for (const auto& a : achievements_) unlocked += a.unlocked ? 1 : 0;
    r.drawText("Achievements   " + std::to_string(unlocked) + " of " +
                   std::to_string(achievements_.size()) + "   (" + std::to_string(page_ + 1) +
                   " / " + std::to_string(pages()) + ")",
               30, {cx, kPrevious.y + kPrevious.h / 2}, look::kText, gfx::Align::Center,
               gfx::VAlign::Middle);
    // Rows share the panel's height below the title; long lists get thinner rows.
    const float top = 160, bottom = kPanel.y + kPanel.h - 40;
    // The height to share is 630 - 160 = 470 pixels. Eleven entries would get 42.7 each and are
    // held to 40; twenty get 23.5. The lower limit of 1 keeps the divisor from being zero.
    const float row = std::min(
        40.f, (bottom - top) / static_cast<float>(std::max<size_t>(achievements_.size(), 1)));
    float y = top;
    for (const auto& a : achievements_) {
        if (a.unlocked)
            r.fillRect({kPanel.x + 20, y, kPanel.w - 40, row - 3},
                       look::kHighlight.withAlpha(0.4f));
        const auto ink = a.unlocked ? look::kText : look::kMuted;
        r.drawText(a.name, 20, {kRankX, y + row * 0.3f}, ink, gfx::Align::Left,
                   gfx::VAlign::Middle);
        r.drawText(a.takes, 15, {kRankX + 250, y + row * 0.3f}, look::kMuted, gfx::Align::Left,
                   gfx::VAlign::Middle);
        r.drawText(a.unlocked ? "UNLOCKED" : "LOCKED", 16, {kTimeX, y + row * 0.3f}, ink,
                   gfx::Align::Right, gfx::VAlign::Middle);
        y += row;
    }
}

}  // namespace engine::services
