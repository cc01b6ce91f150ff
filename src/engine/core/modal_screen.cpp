/*
 * Turns presses and releases into button clicks and consumes all input it handles. pointerDown()
 * stores the button hit for each pointer, and pointerUp() compares it with the button under the
 * release.
 */
#include "engine/core/modal_screen.h"

#include <algorithm>

namespace engine {

int ModalScreen::hit(Vec2 px) const {
    auto boxes = buttons();
    // Where boxes overlap, the lowest index wins.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i].contains(px)) return static_cast<int>(i);
    return kNone;
}

bool ModalScreen::pointerDown(int id, Vec2 px) {
    pressed_[id] = hit(px);
    return true;
}

bool ModalScreen::pointerUp(int id, Vec2 px) {
    auto it = pressed_.find(id);
    if (it == pressed_.end()) return true;
    int was = it->second;
    // Removed before clicked() runs, so that a handler may call forgetPresses() without harm.
    pressed_.erase(it);
    if (was != kNone && was == hit(px)) clicked(static_cast<std::size_t>(was));
    return true;
}

bool ModalScreen::controlDown(const std::string& name) {
    control(name);
    return true;
}

bool ModalScreen::textInput(const std::string& utf8) {
    typed(utf8);
    return true;
}

bool ModalScreen::isAny(const std::string& name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

}  // namespace engine
