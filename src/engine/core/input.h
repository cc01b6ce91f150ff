#pragma once
// Routes player input to the UI: pointers (mouse and each touch finger) press
// and release buttons under them; keys and gamepad buttons press the active
// buttons bound to them. Events are queued as they arrive and handled at the
// start of the next frame, before components update.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/math.h"

namespace engine {

class Button;
class Game;
class Overlay;
class Slider;
class Widget;

// What happened to a button, as its handlers saw it.
enum class ButtonChange {
    Press,    // went down: onPress ran
    Release,  // came up off the button: onRelease ran
    Click,    // came up on it: onRelease and onClick ran
};

class Input {
  public:
    // Pointer ids: 0 the mouse, others one per touch finger. Positions in logical pixels.
    void pointerDown(int id, Vec2 px) { queue_.push_back({Kind::PointerDown, id, px, {}}); }
    void pointerUp(int id, Vec2 px) { queue_.push_back({Kind::PointerUp, id, px, {}}); }
    void pointerMove(int id, Vec2 px) { queue_.push_back({Kind::PointerMove, id, px, {}}); }
    // The mouse wheel at px, steps up above 0; only overlays take it (the level editor's zoom).
    void wheel(Vec2 px, float steps) { queue_.push_back({Kind::Wheel, 0, px, {}, nullptr, steps}); }
    // Key and gamepad control names, e.g. "Right", "D", "Escape", "pad:A", "pad:RightTrigger".
    void controlDown(const std::string& name) {
        queue_.push_back({Kind::ControlDown, 0, {}, name});
    }
    void controlUp(const std::string& name) { queue_.push_back({Kind::ControlUp, 0, {}, name}); }
    // Typed characters, UTF-8; only overlays take text (name entry on their screens).
    void textInput(const std::string& utf8) { queue_.push_back({Kind::Text, 0, {}, utf8}); }
    // Presses and releases a button directly, as a finger on it would (scripts, tests).
    void pressButton(Button* b) { queue_.push_back({Kind::ButtonDown, 0, {}, {}, b}); }
    void releaseButton(Button* b) { queue_.push_back({Kind::ButtonUp, 0, {}, {}, b}); }
    // Lets a held button up as a finger lifted on it would: its click runs (replays).
    void releaseButtonOn(Button* b) { queue_.push_back({Kind::ButtonUpOn, 0, {}, {}, b}); }
    void clickButton(Button* b) { queue_.push_back({Kind::ButtonClick, 0, {}, {}, b}); }

    // Handles the queued events; called by the frame loop. Overlays, topmost
    // first, see each pointer and control event before the game's buttons;
    // a modal overlay takes them all.
    void dispatch(const std::vector<Overlay*>& overlays = {});

    // Told of every press and release that input makes, whatever made it (a
    // finger, a key, a script), before the button's handlers run: a race
    // recorder listens here. A button that lets go because the game hid it is
    // not input, and is not told (it lets go the same way when replayed).
    void watchButtons(std::function<void(Button&, ButtonChange)> fn) { watch_ = std::move(fn); }
    // Buttons call this as their handlers are about to run.
    void buttonChanged(Button& b, ButtonChange change) {
        if (watch_ && dispatching_) watch_(b, change);
    }
    // Called at the start of every dispatch, before the queued events are
    // handled: what it queues is handled in the same frame (a replay's presses).
    void feedEachFrame(std::function<void()> fn) { feed_ = std::move(fn); }

    // Buttons register while they exist.
    void add(Button* b);
    void remove(Button* b);
    void add(Slider* s);
    void remove(Slider* s);

    // Last known pointer position (logical pixels), for hover looks.
    Vec2 pointer() const { return lastPointer_; }
    // The widget the pointer rests on (drawn topmost there); null while the
    // keyboard or a gamepad was used last, or over nothing usable.
    const Widget* hovered() const { return pointerMode_ ? hovered_ : nullptr; }
    // A key or a gamepad button was pressed after the last touch or mouse move (false
    // until one is, so on-screen controls show from the start).
    bool keysUsedLast() const { return keysLast_; }

    // The game whose canvases decide which widget lies on top (set by the
    // widgets when they wake); without it the last registered button wins.
    void attach(Game* game) { game_ = game; }

    // Keyboard and gamepad focus over the focusable buttons and sliders:
    // arrows, Tab (Shift+Tab backwards), the D-pad and the left stick move
    // it, Enter or pad:A uses it, left and right move a focused slider. Shown
    // only while the last input came from a key or a gamepad.
    Widget* focused() const { return focused_; }
    bool focusVisible() const { return !pointerMode_ && focused_ != nullptr; }
    void setFocus(Widget* w) { focused_ = w; }
    // Gives the focus to the first focusable widget shown when the focused one
    // went away (a panel opened or closed this frame), so the frame drawn next
    // already shows where it is. The frame loop calls it before drawing.
    void settleFocus() {
        if (!pointerMode_) keepFocusValid();
    }

    // Rebindable actions: a button with an `action` answers to the controls
    // given here for it instead of its own `keys`.
    void setActionControls(const std::string& action, std::vector<std::string> controls);
    const std::vector<std::string>* actionControls(const std::string& action) const;
    // The next control pressed goes to fn instead of the game (a rebinding
    // screen waiting for a key); an empty fn stops waiting.
    void captureNextControl(std::function<void(const std::string&)> fn) {
        capture_ = std::move(fn);
    }
    bool capturing() const { return static_cast<bool>(capture_); }

  private:
    enum class Kind {
        PointerDown,
        PointerUp,
        PointerMove,
        Wheel,
        ControlDown,
        ControlUp,
        Text,
        ButtonDown,
        ButtonUp,
        ButtonUpOn,
        ButtonClick
    };
    struct Event {
        Kind kind;
        int id;
        Vec2 px;
        std::string name;
        Button* button = nullptr;
        float steps = 0;  // a wheel's
    };
    Button* hit(Vec2 px) const;
    Slider* hitSlider(Vec2 px) const;
    Button* boundTo(const std::string& control) const;
    const std::vector<std::string>& controlsOf(const Button& b) const;
    bool focusUsable(const Widget* w) const;
    void keepFocusValid();
    void moveFocus(Vec2 dir, bool next, bool backwards);

    std::vector<Event> queue_;
    std::vector<Event> working_;
    std::vector<Button*> buttons_;
    std::vector<Slider*> sliders_;
    std::map<int, Slider*> pointerDragging_;      // pointer id -> slider it drags
    std::map<int, Button*> pointerHeld_;          // pointer id -> button it pressed
    std::map<std::string, Button*> controlHeld_;  // control name -> button it pressed
    Vec2 lastPointer_;
    Game* game_ = nullptr;
    const Widget* hovered_ = nullptr;
    Widget* focused_ = nullptr;
    bool pointerMode_ = false;  // the mouse or a finger was used last
    bool keysLast_ = false;     // a key or gamepad was used last, after any pointer
    unsigned shiftsHeld_ = 0;   // Shift keys down (bit 0 left, bit 1 right): Tab goes back
    std::map<std::string, std::vector<std::string>> actions_;
    std::function<void(const std::string&)> capture_;
    std::function<void(Button&, ButtonChange)> watch_;
    std::function<void()> feed_;
    bool dispatching_ = false;  // handling an input event (not a frame's update)
};

}  // namespace engine
