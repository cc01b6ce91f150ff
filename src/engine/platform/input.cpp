/*
 * Turns key and gamepad button values into fixed names by using each enum value as an index into a
 * constant table. The enum's Count sets the table's length, and a value outside it gets a fallback
 * name. The views returned point at string literals, so they stay valid for the whole run.
 */
#include "engine/platform/input.h"

#include <array>

namespace engine::input {

std::string_view keyName(Key key) {
    static constexpr std::array<std::string_view, static_cast<std::size_t>(Key::Count)> kNames{
        "Unknown",   "Left",       "Right",    "Up",        "Down",    "A",        "B",
        "C",         "D",          "E",        "F",         "G",       "H",        "I",
        "J",         "K",          "L",        "M",         "N",       "O",        "P",
        "Q",         "R",          "S",        "T",         "U",       "V",        "W",
        "X",         "Y",          "Z",        "0",         "1",       "2",        "3",
        "4",         "5",          "6",        "7",         "8",       "9",        "Escape",
        "Enter",     "Space",      "Tab",      "Backspace", "Delete",  "Home",     "End",
        "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt", "F1",
        "F2",        "F3",         "F4",       "F5",        "F6",      "F7",       "F8",
        "F9",        "F10",        "F11",      "F12",       "Minus",   "Equals",   "PageUp",
        "PageDown",
    };
    // A missing name leaves the last entry empty and fails here; swapped names still pass, so
    // insert each name at its enumerator's position.
    static_assert(kNames.back() == "PageDown", "one name per Key, in order");
    auto i = static_cast<std::size_t>(key);
    // Key::A is 5 and gives kNames[5], "A"; Key::Count equals the size, so it takes the fallback.
    return i < kNames.size() ? kNames[i] : "Unknown";
}

std::string_view padName(GamepadButton b) {
    static constexpr std::array<std::string_view, static_cast<std::size_t>(GamepadButton::Count)>
        kNames{
            "pad:A",
            "pad:B",
            "pad:X",
            "pad:Y",
            "pad:Back",
            "pad:Start",
            "pad:Guide",
            "pad:LeftShoulder",
            "pad:RightShoulder",
            "pad:LeftStick",
            "pad:RightStick",
            "pad:DpadUp",
            "pad:DpadDown",
            "pad:DpadLeft",
            "pad:DpadRight",
            "pad:LeftTrigger",
            "pad:RightTrigger",
            "pad:LeftStickLeft",
            "pad:LeftStickRight",
            "pad:LeftStickUp",
            "pad:LeftStickDown",
        };
    static_assert(kNames.back() == "pad:LeftStickDown", "one name per GamepadButton, in order");
    auto i = static_cast<std::size_t>(b);
    // LeftTrigger is 15 and gives "pad:LeftTrigger"; the enum has no Unknown, so the fallback name
    // is not in the table.
    return i < kNames.size() ? kNames[i] : "pad:Unknown";
}

}  // namespace engine::input
