/*
 * Shows an overlay listing the .json level files of a folder and hands the picked or a new path to
 * the edit hook. Opening rescans the folder and registers the overlay with the game. Clicks and
 * key or pad names then move one shared selection, from which the scroll position is derived, or
 * leave through the hooks. Closing unregisters the overlay.
 */
#include "editor/my_levels.h"

#include <algorithm>

#include "engine/core/game.h"
#include "engine/platform/renderer.h"

namespace editor {

namespace {
using engine::Color;
using engine::Rect;
using engine::gfx::Align;
using engine::gfx::VAlign;

const Color kFace{0.1f, 0.11f, 0.14f, 0.97f};
const Color kRow{0.2f, 0.22f, 0.28f, 1};
const Color kPicked{0.15f, 0.55f, 0.9f, 1};
const Color kGreen{0.2f, 0.65f, 0.3f, 1};
const Color kGrey{0.35f, 0.37f, 0.42f, 1};
}  // namespace

MyLevels::MyLevels(engine::Game& game, Hooks hooks) : game_(game), hooks_(std::move(hooks)) {
    // The order here is the button numbering that clicked() decodes: the rows first, then new,
    // edit and back.
    for (std::size_t i = 0; i < kVisibleLines; ++i) rects_[i] = line(i);
    rects_[kVisibleLines] = kNew;
    rects_[kVisibleLines + 1] = kEdit;
    rects_[kVisibleLines + 2] = kBack;
}

MyLevels::~MyLevels() {
    game_.removeOverlay(this);
}

Rect MyLevels::line(std::size_t visible) {
    // Rows are 40 high at a pitch of 46, so 6 stays free between them; row 2 starts 192 below the
    // panel's top.
    return {kPanel.x + 30, kPanel.y + 100 + 46 * static_cast<float>(visible), kPanel.w - 60, 40};
}

void MyLevels::open() {
    levels_.clear();
    std::error_code ec;
    const auto folder = hooks_.folder ? hooks_.folder() : std::filesystem::path();
    // Errors go to ec instead of being thrown, so a folder that cannot be read ends the scan and
    // leaves the list empty.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->path().extension() == ".json" && it->is_regular_file(ec))
            levels_.push_back(it->path());
    std::sort(levels_.begin(), levels_.end());
    // The selection survives reopening but is held to the new list: 5 becomes 2 when three files
    // remain.
    selected_ = std::min(selected_, levels_.empty() ? 0 : levels_.size() - 1);
    note_ = levels_.empty() ? "NO LEVELS YET: NEW MAKES ONE" : "";
    forgetPresses();
    // Opening while already open only refreshes the list; the overlay is not added twice.
    if (!open_) game_.addOverlay(this);
    open_ = true;
}

void MyLevels::close() {
    if (!open_) return;
    open_ = false;
    game_.removeOverlay(this);
}

std::size_t MyLevels::firstVisible() const {
    // Scrolls just enough to keep the selection on the last row: with 10 rows, selecting 12 makes
    // 3 the first shown.
    return selected_ < kVisibleLines ? 0 : selected_ - kVisibleLines + 1;
}

std::span<const Rect> MyLevels::buttons() const {
    return rects_;
}

void MyLevels::editSelected() {
    if (levels_.empty()) {
        note_ = "NO LEVEL TO EDIT: NEW MAKES ONE";
        return;
    }
    // A copy, since a hook that reopens this list would clear levels_ under a reference.
    const auto file = levels_[selected_];
    close();
    if (hooks_.edit) hooks_.edit(file);
}

void MyLevels::makeNew() {
    const auto file = hooks_.newFile ? hooks_.newFile() : std::filesystem::path();
    close();
    if (hooks_.edit) hooks_.edit(file);
}

void MyLevels::clicked(std::size_t b) {
    if (b < kVisibleLines) {
        const std::size_t at = firstVisible() + b;
        if (at < levels_.size()) selected_ = at;
        return;
    }
    if (b == kVisibleLines) makeNew();
    if (b == kVisibleLines + 1) editSelected();
    if (b == kVisibleLines + 2) close();
}

void MyLevels::control(const std::string& n) {
    if (isAny(n, {"Up", "pad:DpadUp", "pad:LeftStickUp"}) && selected_ > 0) --selected_;
    // Adding to the left side avoids size() - 1, which would wrap round on an empty list.
    if (isAny(n, {"Down", "pad:DpadDown", "pad:LeftStickDown"}) && selected_ + 1 < levels_.size())
        ++selected_;
    if (isAny(n, {"Enter", "pad:A", "E"})) editSelected();
    if (isAny(n, {"N"})) makeNew();
    if (isAny(n, {"Escape", "pad:B", "pad:Back"})) close();
}

void MyLevels::draw(engine::gfx::Renderer& r) {
    if (!open_) return;
    r.fillRect(
        {0, 0, static_cast<float>(game_.screenWidth()), static_cast<float>(game_.screenHeight())},
        {0, 0, 0, 0.55f});
    r.fillRoundedRect(kPanel, 24, kFace);
    r.drawText("MY LEVELS", 44, {kPanel.x + kPanel.w / 2, kPanel.y + 50}, {1, 1, 1, 1},
               Align::Center, VAlign::Middle);
    const std::size_t first = firstVisible();
    for (std::size_t i = 0; i < kVisibleLines && first + i < levels_.size(); ++i) {
        const Rect l = line(i);
        const bool on = first + i == selected_;
        r.fillRoundedRect(l, 10, on ? kPicked : kRow);
        r.drawText(levels_[first + i].stem().string(), 24, {l.x + 18, l.y + l.h / 2}, {1, 1, 1, 1},
                   Align::Left, VAlign::Middle);
    }
    // The note is set only while the list is empty, so it never covers a row.
    if (!note_.empty())
        r.drawText(note_, 22, {kPanel.x + kPanel.w / 2, kPanel.y + 140}, {1, 0.8f, 0.5f, 1},
                   Align::Center, VAlign::Middle);
    auto button = [&](Rect b, const char* label, Color c) {
        r.fillRoundedRect(b, 14, c);
        r.drawText(label, 26, {b.x + b.w / 2, b.y + b.h / 2}, {1, 1, 1, 1}, Align::Center,
                   VAlign::Middle);
    };
    button(kNew, "NEW", kGreen);
    button(kEdit, "EDIT", levels_.empty() ? kGrey : kPicked);
    button(kBack, "BACK", kGrey);
}

}  // namespace editor
