#pragma once
// Input as the engine sees it: keys, text, pointers (mouse and fingers),
// gamepads and window events, with no trace of the library that reads them.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "engine/math.h"

namespace engine::input {

// Keys by position on a US layout, so A/D steer on any keyboard.
enum class Key : std::uint8_t {
    Unknown,
    Left,
    Right,
    Up,
    Down,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Escape,
    Enter,
    Space,
    Tab,
    Backspace,
    Delete,
    Home,
    End,
    LeftShift,
    RightShift,
    LeftCtrl,
    RightCtrl,
    LeftAlt,
    RightAlt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Minus,   // the key right of 0 (zoom out in the level editor)
    Equals,  // the key left of Backspace, + with Shift (zoom in)
    PageUp,
    PageDown,
    Count,
};

// A short stable name such as "Left", "A", "7" or "F11"; "Unknown" otherwise.
std::string_view keyName(Key key);

enum class GamepadButton : std::uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    Start,
    Guide,
    LeftShoulder,
    RightShoulder,
    LeftStick,
    RightStick,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    // Presses made from analog axes (see AxisHysteresis).
    LeftTrigger,
    RightTrigger,
    LeftStickLeft,
    LeftStickRight,
    LeftStickUp,
    LeftStickDown,
    Count,
};

// The control name of a gamepad button, "pad:" + its name ("pad:A", "pad:Start").
std::string_view padName(GamepadButton button);

enum class GamepadAxis : std::uint8_t {
    LeftX,
    LeftY,
    RightX,
    RightY,  // -1..1, +x right, +y down
    LeftTrigger,
    RightTrigger,  // 0..1
    Count,
};

struct KeyDown {
    Key key = Key::Unknown;  // which key
    bool repeat = false;     // true for the keyboard's auto-repeat
};
struct KeyUp {
    Key key = Key::Unknown;  // which key
};
// Typed characters (after layout and compose), for name entry.
struct TextInput {
    std::string utf8;  // one or more characters
};

// Pointer ids: the mouse is 0; each finger on a touch screen gets the
// smallest free id from 1 up while it is down.
inline constexpr int kMousePointer = 0;

struct PointerDown {
    int id = kMousePointer;  // see kMousePointer
    Vec2 pos;                // logical pixels
    int button = 1;          // mouse button (1 left, 2 middle, 3 right); 1 for fingers
};
struct PointerMove {
    int id = kMousePointer;  // see kMousePointer
    Vec2 pos;                // logical pixels
    bool down = false;       // a button or the finger is held
};
struct PointerUp {
    int id = kMousePointer;  // see kMousePointer
    Vec2 pos;                // logical pixels
    int button = 1;          // mouse button (1 left, 2 middle, 3 right); 1 for fingers
};

// The mouse wheel turned over the window: steps up (away from the user) above 0.
struct Wheel {
    Vec2 pos;         // pointer position, logical pixels
    float steps = 0;  // notches, fractions from precise touchpads
};

struct GamepadAdded {
    int gamepad = 0;  // stable id of the pad while it stays connected
};
struct GamepadRemoved {
    int gamepad = 0;  // id given by GamepadAdded
};
struct GamepadButtonDown {
    int gamepad = 0;  // id given by GamepadAdded
    GamepadButton button = GamepadButton::A;
};
struct GamepadButtonUp {
    int gamepad = 0;  // id given by GamepadAdded
    GamepadButton button = GamepadButton::A;
};
struct GamepadAxisMoved {
    int gamepad = 0;  // id given by GamepadAdded
    GamepadAxis axis = GamepadAxis::LeftX;
    float value = 0;  // see GamepadAxis for the range
};

struct WindowResized {
    int width = 0;   // window pixels
    int height = 0;  // window pixels
};
struct FocusChanged {
    bool focused = false;  // the window has keyboard focus
};
struct Quit {};

using Event = std::variant<KeyDown, KeyUp, TextInput, PointerDown, PointerMove, PointerUp, Wheel,
                           GamepadAdded, GamepadRemoved, GamepadButtonDown, GamepadButtonUp,
                           GamepadAxisMoved, WindowResized, FocusChanged, Quit>;

// Turns an analog value into press/release with a dead band between, so a
// trigger resting near the threshold does not chatter.
class AxisHysteresis {
  public:
    // pressAt > releaseAt, both in the axis' units (e.g. 0.5 and 0.3 of full travel).
    constexpr AxisHysteresis(float pressAt = 0.5f, float releaseAt = 0.3f)
        : pressAt_(pressAt), releaseAt_(releaseAt) {}

    enum class Change { None, Pressed, Released };

    // Feeds a new value; reports when the digital state flips.
    constexpr Change update(float value) {
        if (!pressed_ && value > pressAt_) {
            pressed_ = true;
            return Change::Pressed;
        }
        if (pressed_ && value < releaseAt_) {
            pressed_ = false;
            return Change::Released;
        }
        return Change::None;
    }
    constexpr bool pressed() const { return pressed_; }  // current digital state

  private:
    float pressAt_;
    float releaseAt_;
    bool pressed_ = false;
};

}  // namespace engine::input
