#include "engine/core/input.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/overlay.h"
#include "engine/core/ui.h"

namespace engine {

void Input::add(Button* b) { buttons_.push_back(b); }
void Input::add(Slider* s) { sliders_.push_back(s); }

void Input::remove(Button* b) {
    buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), b), buttons_.end());
    for (auto it = pointerHeld_.begin(); it != pointerHeld_.end();)
        it = it->second == b ? pointerHeld_.erase(it) : std::next(it);
    for (auto it = controlHeld_.begin(); it != controlHeld_.end();)
        it = it->second == b ? controlHeld_.erase(it) : std::next(it);
    for (auto& e : queue_)
        if (e.button == b) e.button = nullptr;
    for (auto& e : working_)
        if (e.button == b) e.button = nullptr;
}

void Input::remove(Slider* s) {
    sliders_.erase(std::remove(sliders_.begin(), sliders_.end(), s), sliders_.end());
    for (auto it = pointerDragging_.begin(); it != pointerDragging_.end();)
        it = it->second == s ? pointerDragging_.erase(it) : std::next(it);
}

// The topmost active, interactable button under the point: the one drawn last.
Button* Input::hit(Vec2 px) const {
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it)
        if ((*it)->shown() && (*it)->interactable && (*it)->contains(px)) return *it;
    return nullptr;
}

Slider* Input::hitSlider(Vec2 px) const {
    for (auto it = sliders_.rbegin(); it != sliders_.rend(); ++it)
        if ((*it)->shown() && (*it)->contains(px)) return *it;
    return nullptr;
}

Button* Input::boundTo(const std::string& control) const {
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it) {
        Button* b = *it;
        if (!b->shown() || !b->interactable) continue;
        if (std::find(b->keys.begin(), b->keys.end(), control) != b->keys.end()) return b;
    }
    return nullptr;
}

namespace {
// Offers an event to the overlays, topmost first.
template <class F>
bool offer(const std::vector<Overlay*>& overlays, F&& f) {
    for (auto it = overlays.rbegin(); it != overlays.rend(); ++it) {
        if (f(**it)) return true;
        if ((*it)->modal()) return true;  // nothing passes a modal overlay
    }
    return false;
}
}  // namespace

void Input::dispatch(const std::vector<Overlay*>& overlays) {
    // Handlers may queue more events (or remove buttons); those wait a frame.
    working_.swap(queue_);
    queue_.clear();
    for (size_t i = 0; i < working_.size(); ++i) {
        Event e = working_[i];
        bool taken = false;
        switch (e.kind) {
            case Kind::PointerDown: taken = offer(overlays, [&](Overlay& o) { return o.pointerDown(e.id, e.px); }); break;
            case Kind::PointerUp:
                // A release ends a press the game saw, even over an overlay.
                if (!pointerHeld_.count(e.id) && !pointerDragging_.count(e.id))
                    taken = offer(overlays, [&](Overlay& o) { return o.pointerUp(e.id, e.px); });
                break;
            case Kind::ControlDown: taken = offer(overlays, [&](Overlay& o) { return o.controlDown(e.name); }); break;
            case Kind::ControlUp:
                if (!controlHeld_.count(e.name)) taken = offer(overlays, [&](Overlay& o) { return o.controlUp(e.name); });
                break;
            case Kind::Text: taken = offer(overlays, [&](Overlay& o) { return o.textInput(e.name); }); break;
            default: break;
        }
        if (taken) continue;
        switch (e.kind) {
            case Kind::PointerDown: {
                lastPointer_ = e.px;
                if (Slider* s = hitSlider(e.px)) {
                    pointerDragging_[e.id] = s;
                    s->dragTo(e.px);
                } else if (Button* b = hit(e.px)) {
                    pointerHeld_[e.id] = b;
                    b->press();
                }
                break;
            }
            case Kind::PointerMove:
                lastPointer_ = e.px;
                if (auto it = pointerDragging_.find(e.id); it != pointerDragging_.end()) it->second->dragTo(e.px);
                break;
            case Kind::PointerUp: {
                lastPointer_ = e.px;
                pointerDragging_.erase(e.id);
                auto it = pointerHeld_.find(e.id);
                if (it == pointerHeld_.end()) break;
                Button* b = it->second;
                pointerHeld_.erase(it);
                b->release(b->isActive() && b->contains(e.px));
                break;
            }
            case Kind::ControlDown: {
                if (controlHeld_.count(e.name)) break;  // key repeat
                if (Button* b = boundTo(e.name)) {
                    controlHeld_[e.name] = b;
                    b->press();
                }
                break;
            }
            case Kind::ControlUp: {
                auto it = controlHeld_.find(e.name);
                if (it == controlHeld_.end()) break;
                Button* b = it->second;
                controlHeld_.erase(it);
                b->release(b->isActive());
                break;
            }
            case Kind::Text: break;  // the scene's own widgets take no text
            case Kind::ButtonDown:
                if (e.button && e.button->isActive() && e.button->interactable) e.button->press();
                break;
            case Kind::ButtonUp:
                if (e.button && e.button->pressed()) e.button->release(false);
                break;
            case Kind::ButtonClick:
                if (e.button && e.button->isActive() && e.button->interactable) {
                    e.button->press();
                    e.button->release(true);
                }
                break;
        }
    }
    working_.clear();
}

}  // namespace engine
