/*
 * Draws the splits held by the replay desk in one of two forms, picked by the newest split: a
 * finish gives a table of the whole race, any other a brief chip with its delta. The overlay is
 * added by a race-start callback and removed in the destructor.
 */
#include "app/split_board.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "common/numfmt.h"
#include "engine/core/game.h"
#include "engine/platform/renderer.h"
#include "replay/replay_desk.h"

namespace app {

namespace {

const engine::Color kAhead{0.4f, 0.9f, 0.45f, 1}, kBehind{1, 0.42f, 0.38f, 1},
    kChip{0.03f, 0.05f, 0.1f, 0.8f}, kWhite{1, 1, 1, 1};

// "-0.84" or "+1.20": seconds against the ghost, rounded to the hundredth.
std::string signedDelta(float seconds) {
    char text[32];
    // Rounding first lets the zero test below catch tiny values: -0.004 rounds to minus zero,
    // which equals 0, so it prints as "+0.00" and not "-0.00".
    const double hundredths = std::round(static_cast<double>(seconds) * 100) / 100;
    std::snprintf(text, sizeof text, "%+.2f", hundredths == 0 ? 0.0 : hundredths);
    return text;
}

}  // namespace

SplitBoard::SplitBoard(engine::Game& game) : game_(game) {
    // Shown from the first race on, over what the menus opened before it.
    if (auto* desk = game_.platform<replay::Desk>())
        desk->onRaceStart([this] { game_.addOverlay(this); });
}

SplitBoard::~SplitBoard() {
    game_.removeOverlay(this);
}

void SplitBoard::draw(engine::gfx::Renderer& r) {
    const auto* desk = game_.platform<replay::Desk>();
    // The empty check also guards the back() call below.
    if (!desk || desk->raceFrame() < 0 || desk->splits().empty()) return;
    using engine::gfx::Align;
    using engine::gfx::VAlign;
    const auto& splits = desk->splits();
    const replay::Split& last = splits.back();
    if (last.finish) {
        // Beside the results: each checkpoint and the finish, with the time against the ghost.
        const float top = 200, row = 40;
        // The panel grows with the rows: three splits make it 180 high, from y 150 to 330, with
        // the last row centred at 300.
        r.fillRoundedRect({40, top - 50, 260, 60 + row * static_cast<float>(splits.size())}, 20,
                          kChip);
        r.drawText("SPLITS", 26, {170, top - 22}, kWhite, Align::Center, VAlign::Middle);
        for (std::size_t i = 0; i < splits.size(); ++i) {
            const replay::Split& s = splits[i];
            const float y = top + 20 + row * static_cast<float>(i);
            r.drawText(s.finish ? "END" : std::to_string(i + 1), 22, {58, y}, kWhite, Align::Left,
                       VAlign::Middle);
            r.drawText(numfmt::raceTime(s.clock), 22, {196, y}, kWhite, Align::Right,
                       VAlign::Middle);
            // A split with no ghost time keeps its row but leaves this column blank.
            if (s.againstGhost)
                r.drawText(signedDelta(s.delta), 22, {284, y}, s.delta <= 0 ? kAhead : kBehind,
                           Align::Right, VAlign::Middle);
        }
        return;
    }
    // Counted in race frames: a split made at frame 600 is last drawn at frame 780.
    if (!last.againstGhost || desk->raceFrame() - last.frame > kShownFrames) return;
    r.fillRoundedRect({565, 100, 150, 46}, 23, kChip);
    r.drawText(signedDelta(last.delta), 32, {640, 123}, last.delta <= 0 ? kAhead : kBehind,
               Align::Center, VAlign::Middle);
}

}  // namespace app
