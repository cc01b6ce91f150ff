/*
 * Draws the list of profiles with a new-name line under it and turns keys, clicks and typed text
 * into one choice. reset() starts a choice, the input handlers then change selected_ and typed_,
 * and confirm() passes the result to onChosen_. A selected_ equal to profiles_.size() means the
 * new-name line. Drawing and clicking both take the scroll position from firstVisible(), so a
 * click lands on the profile drawn there.
 */
#include "engine/services/profile_picker.h"

#include <algorithm>
#include <array>

#include "engine/platform/renderer.h"

namespace engine::services {

namespace {

constexpr float kLineTop = 160;    // top of the first line, pixels
constexpr float kLineHeight = 46;  // pixels, gap included
constexpr float kLineGap = 6;      // pixels between lines

bool continuation(unsigned char c) {
    // In UTF-8 the bytes after the lead byte have the form 10xxxxxx: é is C3 A9, where A9 passes
    // this test and C3 does not.
    return (c & 0xC0) == 0x80;
}

size_t characters(const std::string& s) {
    return static_cast<size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return !continuation(static_cast<unsigned char>(c)); }));
}

// A name with its outer spaces removed.
std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

}  // namespace

Rect ProfilePicker::line(size_t visiblePosition) {
    return {kPanel.x + 40, kLineTop + kLineHeight * static_cast<float>(visiblePosition),
            kPanel.w - 80, kLineHeight - kLineGap};
}

void ProfilePicker::reset(std::vector<std::string> profiles) {
    profiles_ = std::move(profiles);
    typed_.clear();
    selected_ = 0;  // the most recent profile, or the new name when there is none
    forgetPresses();
}

size_t ProfilePicker::firstVisible() const {
    // The new-name line is always shown below the profiles in view.
    const size_t shown = kVisibleLines - 1;
    // With 8 lines, 7 hold profiles. For 10 profiles, selecting index 8 gives min(2, 3) = 2 and
    // shows 2 to 8; the new-name line, index 10, gives min(4, 3) = 3 and shows 3 to 9. Returning
    // early also keeps the unsigned subtractions from wrapping.
    if (profiles_.size() <= shown || selected_ < shown) return 0;
    return std::min(selected_ - shown + 1, profiles_.size() - shown);
}

void ProfilePicker::confirm() {
    if (selected_ < profiles_.size()) {
        onChosen_(profiles_[selected_]);
        return;
    }
    std::string name = trimmed(typed_);
    // A name of nothing but spaces is ignored and the picker keeps waiting.
    if (!name.empty()) onChosen_(name);
}

void ProfilePicker::erase() {
    if (typed_.empty()) return;
    // Steps back to the lead byte so that a whole character goes: for "aé", end moves from 2 to 1
    // and "a" remains.
    size_t end = typed_.size() - 1;
    while (end > 0 && continuation(static_cast<unsigned char>(typed_[end]))) --end;
    typed_.erase(end);
}

void ProfilePicker::typed(const std::string& utf8) {
    // Typing moves the selection to the new-name line, even from a profile.
    selected_ = profiles_.size();
    for (size_t i = 0; i < utf8.size();) {
        // One character: its lead byte and the continuation bytes after it.
        size_t n = 1;
        while (i + n < utf8.size() && continuation(static_cast<unsigned char>(utf8[i + n]))) ++n;
        auto lead = static_cast<unsigned char>(utf8[i]);
        bool control = lead < 0x20 || lead == 0x7F;
        // The limit is tested per character, so a long text is cut between characters and never
        // inside one.
        if (!control && !continuation(lead) && characters(typed_) < kMaxNameChars)
            typed_.append(utf8, i, n);
        i += n;
    }
}

void ProfilePicker::control(const std::string& name) {
    if (isAny(name, {"Up", "pad:DpadUp", "pad:LeftStickUp"})) {
        if (selected_ > 0) --selected_;
    } else if (isAny(name, {"Down", "pad:DpadDown", "pad:LeftStickDown"})) {
        if (selected_ + 1 < lineCount()) ++selected_;
    } else if (isAny(name, {"Enter", "pad:A", "pad:Start"})) {
        confirm();
    } else if (isAny(name, {"Escape", "pad:B", "pad:Back"})) {
        onCancelled_();
    } else if (name == "Backspace") {
        erase();
    }
}

std::span<const Rect> ProfilePicker::buttons() const {
    // The order is a contract with clicked(): 0 to 7 are lines, 8 is OK, 9 is Cancel. The array is
    // static because the returned span only points into it.
    static const auto boxes = [] {
        std::array<Rect, kVisibleLines + 2> b{};
        for (size_t i = 0; i < kVisibleLines; ++i) b[i] = line(i);
        b[kVisibleLines] = kOk;
        b[kVisibleLines + 1] = kCancel;
        return b;
    }();
    return boxes;
}

void ProfilePicker::clicked(std::size_t h) {
    if (h == kVisibleLines) {
        confirm();
    } else if (h == kVisibleLines + 1) {
        onCancelled_();
    } else {
        size_t first = firstVisible();
        // With 3 profiles, boxes 0 to 2 choose a profile at once, box 3 is the new-name line, and
        // boxes 4 to 7 are blank and do nothing.
        size_t shownProfiles = std::min(profiles_.size() - first, kVisibleLines - 1);
        if (h < shownProfiles) {
            selected_ = first + h;
            confirm();
        } else if (h == shownProfiles) {
            selected_ = profiles_.size();  // the new-name line: type next
        }
    }
}

void ProfilePicker::draw(gfx::Renderer& r) {
    drawCard(r, kPanel);
    const float cx = kPanel.x + kPanel.w / 2;
    r.drawText("WHO IS PLAYING?", 30, {cx, 90}, look::kMuted, gfx::Align::Center);
    size_t first = firstVisible();
    size_t shown = std::min(profiles_.size() - first, kVisibleLines - 1);
    for (size_t i = 0; i < shown; ++i) {
        Rect box = line(i);
        bool on = first + i == selected_;
        r.fillRect(box, on ? look::kHighlight : look::kButton);
        r.drawText(profiles_[first + i], 24, {box.x + 16, box.y + box.h / 2}, look::kText,
                   gfx::Align::Left, gfx::VAlign::Middle);
    }
    Rect box = line(shown);
    bool on = selected_ == profiles_.size();
    r.fillRect(box, on ? look::kHighlight : look::kButton.withAlpha(0.6f));
    // The underscore serves as the text cursor; the hint shows only while the line is empty and
    // not selected.
    std::string label = typed_.empty() && !on ? "New profile..." : typed_ + (on ? "_" : "");
    r.drawText(label, 24, {box.x + 16, box.y + box.h / 2}, look::kText, gfx::Align::Left,
               gfx::VAlign::Middle);
    drawButton(r, kOk, "OK", 24);
    drawButton(r, kCancel, "Cancel", 24);
}

}  // namespace engine::services
