#pragma once
// Routes player input to the UI: pointers (mouse and each touch finger) press
// and release buttons under them; keys and gamepad buttons press the active
// buttons bound to them. Events are queued as they arrive and handled at the
// start of the next frame, before components update.

#include <map>
#include <string>
#include <vector>

#include "engine/math.h"

namespace engine {

class Button;
class Overlay;
class Slider;

class Input {
public:
    // Pointer ids: 0 the mouse, others one per touch finger. Positions in logical pixels.
    void pointerDown(int id, Vec2 px) { queue_.push_back({Kind::PointerDown, id, px, {}}); }
    void pointerUp(int id, Vec2 px) { queue_.push_back({Kind::PointerUp, id, px, {}}); }
    void pointerMove(int id, Vec2 px) { queue_.push_back({Kind::PointerMove, id, px, {}}); }
    // Key and gamepad control names, e.g. "Right", "D", "Escape", "pad:A", "pad:RightTrigger".
    void controlDown(const std::string& name) { queue_.push_back({Kind::ControlDown, 0, {}, name}); }
    void controlUp(const std::string& name) { queue_.push_back({Kind::ControlUp, 0, {}, name}); }
    // Typed characters, UTF-8; only overlays take text (name entry on their screens).
    void textInput(const std::string& utf8) { queue_.push_back({Kind::Text, 0, {}, utf8}); }
    // Presses and releases a button directly, as a finger on it would (scripts, tests).
    void pressButton(Button* b) { queue_.push_back({Kind::ButtonDown, 0, {}, {}, b}); }
    void releaseButton(Button* b) { queue_.push_back({Kind::ButtonUp, 0, {}, {}, b}); }
    void clickButton(Button* b) { queue_.push_back({Kind::ButtonClick, 0, {}, {}, b}); }

    // Handles the queued events; called by the frame loop. Overlays, topmost
    // first, see each pointer and control event before the game's buttons;
    // a modal overlay takes them all.
    void dispatch(const std::vector<Overlay*>& overlays = {});

    // Buttons register while they exist.
    void add(Button* b);
    void remove(Button* b);
    void add(Slider* s);
    void remove(Slider* s);

    // Last known pointer position (logical pixels), for hover looks.
    Vec2 pointer() const { return lastPointer_; }

private:
    enum class Kind { PointerDown, PointerUp, PointerMove, ControlDown, ControlUp, Text, ButtonDown, ButtonUp, ButtonClick };
    struct Event {
        Kind kind;
        int id;
        Vec2 px;
        std::string name;
        Button* button = nullptr;
    };
    Button* hit(Vec2 px) const;
    Slider* hitSlider(Vec2 px) const;
    Button* boundTo(const std::string& control) const;

    std::vector<Event> queue_;
    std::vector<Event> working_;
    std::vector<Button*> buttons_;
    std::vector<Slider*> sliders_;
    std::map<int, Slider*> pointerDragging_;      // pointer id -> slider it drags
    std::map<int, Button*> pointerHeld_;          // pointer id -> button it pressed
    std::map<std::string, Button*> controlHeld_;  // control name -> button it pressed
    Vec2 lastPointer_;
};

}  // namespace engine
