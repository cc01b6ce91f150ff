/*
 * Turns queued input events into presses, drags and focus moves on buttons and sliders. Each
 * dispatch() takes the queued batch and offers an event to the overlays first; only what they
 * leave reaches the widgets. The pointer finds its target by position, while a control finds it
 * through the focus or through the keys bound to a button. Held pointers and controls are
 * remembered by id or name, so a release goes to the button that took the press, wherever the
 * pointer or focus is by then. Those records and the focus are raw pointers, so a widget must be
 * passed to remove() before it is destroyed.
 */
#include "engine/core/input.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/game.h"
#include "engine/core/object.h"
#include "engine/core/overlay.h"
#include "engine/core/scene.h"
#include "engine/core/ui.h"

namespace engine {

// Order matters: the searches through this list run from the back, so of two overlapping buttons,
// or two bound to one key, the one added last wins.
void Input::add(Button* b) {
    buttons_.push_back(b);
}
void Input::add(Slider* s) {
    sliders_.push_back(s);
}

// Clears every place that may still point at the button: focus, hover, held pointers and controls,
// and both event batches. A press in progress is forgotten without a release() call.
void Input::remove(Button* b) {
    if (focused_ == b) focused_ = nullptr;
    if (hovered_ == b) hovered_ = nullptr;
    buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), b), buttons_.end());
    for (auto it = pointerHeld_.begin(); it != pointerHeld_.end();)
        it = it->second == b ? pointerHeld_.erase(it) : std::next(it);
    for (auto it = controlHeld_.begin(); it != controlHeld_.end();)
        it = it->second == b ? controlHeld_.erase(it) : std::next(it);
    // Events are blanked, not erased, because dispatch() may be walking working_ by index when a
    // handler removes a button. The button event cases skip a null button.
    for (auto& e : queue_)
        if (e.button == b) e.button = nullptr;
    for (auto& e : working_)
        if (e.button == b) e.button = nullptr;
}

void Input::remove(Slider* s) {
    if (focused_ == s) focused_ = nullptr;
    if (hovered_ == s) hovered_ = nullptr;
    sliders_.erase(std::remove(sliders_.begin(), sliders_.end(), s), sliders_.end());
    // A pointer still down after this drags nothing; its later moves find no entry here.
    for (auto it = pointerDragging_.begin(); it != pointerDragging_.end();)
        it = it->second == s ? pointerDragging_.erase(it) : std::next(it);
}

// The topmost interactable button under the point. With the game known, the
// widget drawn topmost there decides, so a panel covers the buttons under it.
Button* Input::hit(Vec2 px) const {
    if (game_) {
        auto* b = dynamic_cast<Button*>(widgetAt(*game_, px));
        // A disabled button on top yields null and so blocks whatever lies beneath it. The search
        // without a game, below, skips disabled buttons and can return one underneath.
        return b && b->interactable ? b : nullptr;
    }
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it)
        if ((*it)->shown() && (*it)->interactable && (*it)->contains(px)) return *it;
    return nullptr;
}

Slider* Input::hitSlider(Vec2 px) const {
    if (game_) return dynamic_cast<Slider*>(widgetAt(*game_, px));
    for (auto it = sliders_.rbegin(); it != sliders_.rend(); ++it)
        if ((*it)->shown() && (*it)->contains(px)) return *it;
    return nullptr;
}

Button* Input::boundTo(const std::string& control) const {
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it) {
        Button* b = *it;
        if (!b->shown() || !b->interactable) continue;
        const auto& keys = controlsOf(*b);
        if (std::find(keys.begin(), keys.end(), control) != keys.end()) return b;
    }
    return nullptr;
}

// Controls set for the button's action replace its own keys entirely, they are not merged. An
// action set to an empty list therefore leaves the button with no control at all.
const std::vector<std::string>& Input::controlsOf(const Button& b) const {
    if (!b.action.empty())
        if (const auto* c = actionControls(b.action)) return *c;
    return b.keys;
}

void Input::setActionControls(const std::string& action, std::vector<std::string> controls) {
    actions_[action] = std::move(controls);
}

// Null means the action was never set, which differs from an empty list. The pointer refers to the
// stored list, so a later setActionControls() for that action changes what it shows.
const std::vector<std::string>* Input::actionControls(const std::string& action) const {
    auto it = actions_.find(action);
    return it == actions_.end() ? nullptr : &it->second;
}

bool Input::focusUsable(const Widget* w) const {
    return w && w->shown() && w->focusable();
}

namespace {
// The order of this list is the Tab order, and its first entry is the default focus. Without a
// game, all buttons come before all sliders.
std::vector<Widget*> focusables(Game* game, const std::vector<Button*>& buttons,
                                const std::vector<Slider*>& sliders) {
    std::vector<Widget*> out;
    if (game) {
        shownWidgets(*game, out);
        std::erase_if(out, [](Widget* w) { return !w->focusable(); });
        return out;
    }
    for (Button* b : buttons)
        if (b->shown() && b->focusable()) out.push_back(b);
    for (Slider* s : sliders)
        if (s->shown() && s->focusable()) out.push_back(s);
    return out;
}

// Navigation controls: a direction on screen (y down), or Tab.
bool navigation(const std::string& c, Vec2& dir, bool& tab) {
    // For Tab, dir is left as the caller passed it, so test tab before relying on dir.
    tab = false;
    if (c == "Up" || c == "pad:DpadUp" || c == "pad:LeftStickUp")
        dir = {0, -1};
    else if (c == "Down" || c == "pad:DpadDown" || c == "pad:LeftStickDown")
        dir = {0, 1};
    else if (c == "Left" || c == "pad:DpadLeft" || c == "pad:LeftStickLeft")
        dir = {-1, 0};
    else if (c == "Right" || c == "pad:DpadRight" || c == "pad:LeftStickRight")
        dir = {1, 0};
    else if (c == "Tab")
        tab = true;
    else
        return false;
    return true;
}

bool activation(const std::string& c) {
    return c == "Enter" || c == "KeypadEnter" || c == "Space" || c == "pad:A";
}
}  // namespace

void Input::keepFocusValid() {
    if (focusUsable(focused_)) return;
    focused_ = nullptr;
    // A race shows nothing focusable, frame after frame: the scene's lists of
    // buttons and sliders say so without walking every canvas. A widget the
    // walk would take is focusable, enabled, awake and on active objects.
    if (game_) {
        // Parents are checked up to the root, since one inactive ancestor hides the widget. This
        // test may let through more than the full walk does, but must not reject a widget the walk
        // would take, or the focus would stay empty.
        auto candidate = [](const Widget* w) {
            if (!w->focusable() || !w->enabled() || !w->awoken()) return false;
            for (const GameObject* o = &w->object(); o; o = o->parent())
                if (!o->activeSelf()) return false;
            return true;
        };
        const Scene& scene = game_->scene();
        if (std::none_of(scene.all<Button>().begin(), scene.all<Button>().end(), candidate) &&
            std::none_of(scene.all<Slider>().begin(), scene.all<Slider>().end(), candidate))
            return;
    }
    auto list = focusables(game_, buttons_, sliders_);
    if (!list.empty()) focused_ = list.front();
}

void Input::moveFocus(Vec2 dir, bool next, bool backwards) {
    auto list = focusables(game_, buttons_, sliders_);
    if (list.empty()) return;
    // With no usable focus, the key only lands on the first widget; there is no position to move
    // from yet.
    if (!focusUsable(focused_)) {
        focused_ = list.front();
        return;
    }
    // Tab order wraps at both ends: forwards from the last widget goes to the first, backwards
    // from the first goes to the last.
    if (next) {
        auto it = std::find(list.begin(), list.end(), focused_);
        if (backwards)
            focused_ = (it == list.end() || it == list.begin()) ? list.back() : *std::prev(it);
        else
            focused_ =
                (it == list.end() || std::next(it) == list.end()) ? list.front() : *std::next(it);
        return;
    }
    // The nearest widget in that direction, favouring those straight ahead.
    Vec2 from = focused_->screenCenter();
    Widget* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Widget* w : list) {
        if (w == focused_) continue;
        Vec2 d{w->screenCenter().x - from.x, w->screenCenter().y - from.y};
        float along = d.x * dir.x + d.y * dir.y;
        // Skips widgets behind, level with, or no more than one pixel ahead of the focus.
        if (along <= 1) continue;
        float across = std::abs(d.x * dir.y - d.y * dir.x);
        // Sideways distance costs 2.5 times as much as distance ahead. Going right, a widget 100
        // px straight ahead scores 100, while one 40 px ahead and 30 px down scores 40 + 75 = 115,
        // so the farther one wins.
        float score = along + 2.5f * across;
        if (score < bestScore) {
            bestScore = score;
            best = w;
        }
    }
    // With nothing in that direction the focus stays put; arrows do not wrap as Tab does.
    if (best) focused_ = best;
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
    // Runs before the swap, so events it queues are handled in this same pass.
    if (feed_) feed_();
    // Handlers may queue more events (or remove buttons); those wait a frame.
    working_.swap(queue_);
    queue_.clear();
    for (size_t i = 0; i < working_.size(); ++i) {
        Event e = working_[i];
        bool taken = false;
        dispatching_ = true;
        // Shift is followed wherever its presses go (an overlay, a rebinding).
        if (e.name == "LeftShift" || e.name == "RightShift") {
            // One bit per key: with both held the value is 3, and releasing the left leaves 2, so
            // Shift still counts as held.
            const unsigned bit = e.name == "LeftShift" ? 1u : 2u;
            if (e.kind == Kind::ControlDown) shiftsHeld_ |= bit;
            if (e.kind == Kind::ControlUp) shiftsHeld_ &= ~bit;
        }
        switch (e.kind) {
            case Kind::PointerDown:
                taken = offer(overlays, [&](Overlay& o) { return o.pointerDown(e.id, e.px); });
                break;
            case Kind::PointerUp:
                // A release ends a press the game saw, even over an overlay.
                if (!pointerHeld_.count(e.id) && !pointerDragging_.count(e.id))
                    taken = offer(overlays, [&](Overlay& o) { return o.pointerUp(e.id, e.px); });
                break;
            case Kind::PointerMove:
                // Offered past a modal overlay too: hover under it is harmless, and a
                // move is no press that the screen behind could act on.
                for (auto it = overlays.rbegin(); !taken && it != overlays.rend(); ++it)
                    taken = (*it)->pointerMove(e.id, e.px);
                break;
            case Kind::Wheel:
                taken = offer(overlays, [&](Overlay& o) { return o.wheel(e.px, e.steps); });
                break;
            case Kind::ControlDown:
                taken = offer(overlays, [&](Overlay& o) { return o.controlDown(e.name); });
                // A capture takes one control only. A control still holding a button is passed
                // over, so key repeat from the press that began a rebinding is not captured. The
                // member is cleared before the call, which lets fn set a new capture.
                if (!taken && capture_ && !controlHeld_.count(e.name)) {
                    auto fn = std::move(capture_);
                    capture_ = nullptr;
                    fn(e.name);
                    taken = true;
                }
                break;
            case Kind::ControlUp:
                // As with pointers, the release of a control that holds a button skips the
                // overlays, or the button would stay pressed.
                if (!controlHeld_.count(e.name))
                    taken = offer(overlays, [&](Overlay& o) { return o.controlUp(e.name); });
                break;
            case Kind::Text:
                taken = offer(overlays, [&](Overlay& o) { return o.textInput(e.name); });
                break;
            default:
                break;
        }
        if (taken) continue;
        switch (e.kind) {
            case Kind::PointerDown: {
                lastPointer_ = e.px;
                pointerMode_ = true;
                keysLast_ = false;
                if (game_) hovered_ = widgetAt(*game_, e.px);
                if (Slider* s = hitSlider(e.px)) {
                    pointerDragging_[e.id] = s;
                    s->dragTo(e.px);
                } else if (Button* b = hit(e.px)) {
                    // Recorded before press(), so that if its handler removes the button, remove()
                    // finds this entry and drops it.
                    pointerHeld_[e.id] = b;
                    b->press();
                }
                break;
            }
            case Kind::PointerMove:
                lastPointer_ = e.px;
                pointerMode_ = true;
                keysLast_ = false;
                if (game_) hovered_ = widgetAt(*game_, e.px);
                // A drag follows its pointer without another hit test, even when the pointer
                // leaves the slider.
                if (auto it = pointerDragging_.find(e.id); it != pointerDragging_.end())
                    it->second->dragTo(e.px);
                break;
            case Kind::PointerUp: {
                lastPointer_ = e.px;
                pointerDragging_.erase(e.id);
                auto it = pointerHeld_.find(e.id);
                if (it == pointerHeld_.end()) break;
                Button* b = it->second;
                // Erased before release(), whose handlers may change the map. The button is
                // released in any case; the argument tells whether it is still active and under
                // the pointer.
                pointerHeld_.erase(it);
                b->release(b->isActive() && b->contains(e.px));
                break;
            }
            case Kind::ControlDown: {
                if (controlHeld_.count(e.name)) break;  // key repeat
                bool wasPointer = pointerMode_;
                pointerMode_ = false;
                keysLast_ = true;
                Vec2 dir;
                bool tab = false;
                bool nav = navigation(e.name, dir, tab);
                if (nav || activation(e.name)) {
                    // The first key after the mouse only shows where the focus is.
                    bool justShown = wasPointer && focusUsable(focused_);
                    // From here on focused_ is either null or usable.
                    keepFocusValid();
                    // A direction or Tab bound to a shown button skips the focus and presses that
                    // button further down.
                    if (focused_ && nav && !boundTo(e.name)) {
                        // Left and right change a focused slider; up, down and Tab leave it.
                        auto* slider = dynamic_cast<Slider*>(focused_);
                        if (slider && dir.y == 0 && !tab)
                            slider->nudge(dir.x > 0 ? 1 : -1);
                        else if (!justShown)
                            moveFocus(dir, tab, shiftsHeld_ != 0);
                        break;
                    }
                    if (focused_ && activation(e.name)) {
                        if (auto* b = dynamic_cast<Button*>(focused_); b && !justShown) {
                            controlHeld_[e.name] = b;
                            b->press();
                        }
                        // While something has the focus, an activation key ends here, even on a
                        // slider, and never reaches a button bound to that key.
                        break;
                    }
                }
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
            case Kind::Text:
            case Kind::Wheel:
                break;  // the scene's own widgets take no text and no wheel
            case Kind::ButtonDown:
                // These events name their button directly, so no position or focus is involved. A
                // press needs an active, interactable button; the releases below ask only that it
                // is pressed, so a button disabled meanwhile can still be let go.
                if (e.button && e.button->isActive() && e.button->interactable) e.button->press();
                break;
            case Kind::ButtonUp:
                if (e.button && e.button->pressed()) e.button->release(false);
                break;
            case Kind::ButtonUpOn:
                if (e.button && e.button->pressed()) e.button->release(true);
                break;
            case Kind::ButtonClick:
                if (e.button && e.button->isActive() && e.button->interactable) {
                    e.button->press();
                    e.button->release(true);
                }
                break;
        }
    }
    dispatching_ = false;
    working_.clear();
    // Handlers may have hidden the focused widget. After pointer input the focus is left alone
    // until a key needs it.
    if (!pointerMode_) keepFocusValid();
}

}  // namespace engine
