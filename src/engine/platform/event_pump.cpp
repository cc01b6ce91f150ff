// SDL's event queue turned into engine input events: keys by scancode, mouse
// and fingers as numbered pointers, game controllers with hot-plug and
// digital presses made from their analog axes.
#include "engine/platform/event_pump.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <map>
#include <stdexcept>
#include <string>

#include "engine/platform/gfx_types.h"
#include "engine/platform/renderer.h"

namespace engine::input {

namespace {

Key keyFromScancode(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    // SDL orders the digit row 1..9 then 0.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
        case SDL_SCANCODE_0:
            return Key::Num0;
        case SDL_SCANCODE_LEFT:
            return Key::Left;
        case SDL_SCANCODE_RIGHT:
            return Key::Right;
        case SDL_SCANCODE_UP:
            return Key::Up;
        case SDL_SCANCODE_DOWN:
            return Key::Down;
        case SDL_SCANCODE_ESCAPE:
            return Key::Escape;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return Key::Enter;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_TAB:
            return Key::Tab;
        case SDL_SCANCODE_BACKSPACE:
            return Key::Backspace;
        case SDL_SCANCODE_DELETE:
            return Key::Delete;
        case SDL_SCANCODE_HOME:
            return Key::Home;
        case SDL_SCANCODE_MINUS:
        case SDL_SCANCODE_KP_MINUS:
            return Key::Minus;
        case SDL_SCANCODE_EQUALS:
        case SDL_SCANCODE_KP_PLUS:
            return Key::Equals;
        case SDL_SCANCODE_PAGEUP:
            return Key::PageUp;
        case SDL_SCANCODE_PAGEDOWN:
            return Key::PageDown;
        case SDL_SCANCODE_END:
            return Key::End;
        case SDL_SCANCODE_LSHIFT:
            return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return Key::RightShift;
        case SDL_SCANCODE_LCTRL:
            return Key::LeftCtrl;
        case SDL_SCANCODE_RCTRL:
            return Key::RightCtrl;
        case SDL_SCANCODE_LALT:
            return Key::LeftAlt;
        case SDL_SCANCODE_RALT:
            return Key::RightAlt;
        default:
            return Key::Unknown;
    }
}

// Returns false and leaves out untouched for a button the engine has no name for, so the caller
// must test the result before reading out.
bool buttonFromSdl(Uint8 b, GamepadButton& out) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            out = GamepadButton::A;
            return true;
        case SDL_CONTROLLER_BUTTON_B:
            out = GamepadButton::B;
            return true;
        case SDL_CONTROLLER_BUTTON_X:
            out = GamepadButton::X;
            return true;
        case SDL_CONTROLLER_BUTTON_Y:
            out = GamepadButton::Y;
            return true;
        case SDL_CONTROLLER_BUTTON_BACK:
            out = GamepadButton::Back;
            return true;
        case SDL_CONTROLLER_BUTTON_START:
            out = GamepadButton::Start;
            return true;
        case SDL_CONTROLLER_BUTTON_GUIDE:
            out = GamepadButton::Guide;
            return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            out = GamepadButton::LeftShoulder;
            return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            out = GamepadButton::RightShoulder;
            return true;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            out = GamepadButton::LeftStick;
            return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            out = GamepadButton::RightStick;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            out = GamepadButton::DpadUp;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            out = GamepadButton::DpadDown;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            out = GamepadButton::DpadLeft;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            out = GamepadButton::DpadRight;
            return true;
        default:
            return false;
    }
}

// Same contract as buttonFromSdl: out is written only when the result is true. SDL reports the two
// triggers as axes, not buttons, which is why their digital presses have to be made through
// kAxisPresses.
bool axisFromSdl(Uint8 a, GamepadAxis& out) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            out = GamepadAxis::LeftX;
            return true;
        case SDL_CONTROLLER_AXIS_LEFTY:
            out = GamepadAxis::LeftY;
            return true;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            out = GamepadAxis::RightX;
            return true;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            out = GamepadAxis::RightY;
            return true;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            out = GamepadAxis::LeftTrigger;
            return true;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            out = GamepadAxis::RightTrigger;
            return true;
        default:
            return false;
    }
}

// Sizes the per-pad bitset with one bit per GamepadButton value, so Count has to stay above each
// real button.
constexpr std::size_t kButtons = static_cast<std::size_t>(GamepadButton::Count);

// The digital presses an analog axis can make: value sign +1 or -1 and the button.
struct AxisPress {
    GamepadAxis axis;
    float sign;
    GamepadButton button;
};
// A row's index is also its index in Pad::presses, so each direction keeps its own pressed state.
// SDL's stick Y grows downwards, hence -1 for up. The right stick has no rows and yields only
// GamepadAxisMoved.
constexpr std::array<AxisPress, 6> kAxisPresses{{
    {GamepadAxis::LeftTrigger, 1, GamepadButton::LeftTrigger},
    {GamepadAxis::RightTrigger, 1, GamepadButton::RightTrigger},
    {GamepadAxis::LeftX, -1, GamepadButton::LeftStickLeft},
    {GamepadAxis::LeftX, 1, GamepadButton::LeftStickRight},
    {GamepadAxis::LeftY, -1, GamepadButton::LeftStickUp},
    {GamepadAxis::LeftY, 1, GamepadButton::LeftStickDown},
}};

}  // namespace

struct EventPump::Impl {
    // Has no destructor that closes the controller: whoever erases a Pad must call
    // SDL_GameControllerClose first, as padRemoved and ~Impl do.
    struct Pad {
        SDL_GameController* controller = nullptr;
        // Holds real buttons and axis-made presses alike, since both go through padButton;
        // padRemoved reads it to know what to release.
        std::bitset<kButtons> held;
        std::array<AxisHysteresis, kAxisPresses.size()> presses;
    };

    // Not owned, and null for an offscreen renderer too. While it is null, F11 and Alt+Enter pass
    // through as ordinary keys. Otherwise it must stay valid for as long as poll() is called.
    gfx::Renderer* window = nullptr;
    EventPumpOptions options;
    Uint32 started = 0;  // subsystems this pump holds a reference on
    std::vector<Event> events;
    std::map<int, Pad> pads;                                      // by SDL instance id
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers;  // to pointer ids
    std::bitset<static_cast<std::size_t>(Key::Count)> swallowed;  // keys whose up we eat
    // SDL_BUTTON bits of the mouse buttons now down; nonzero marks a mouse move as made with a
    // button held.
    Uint32 mouseButtons = 0;
    Vec2 mouseAt;  // the last mouse position, logical pixels: where a wheel turns
    bool quit = false;

    // Controllers are closed before the subsystems are released, because giving back the last game
    // controller reference would tear down the handles first. This also runs when the EventPump
    // constructor throws, as impl_ is already built by then.
    ~Impl() {
        for (auto& [id, pad] : pads) SDL_GameControllerClose(pad.controller);
        if (started) SDL_QuitSubSystem(started);
    }

    // Only a flag whose start succeeded is recorded, so ~Impl gives back exactly the references
    // taken. Failure is silent here; the constructor decides which subsystems it can do without.
    void start(Uint32 flag) {
        if (SDL_InitSubSystem(flag) == 0) started |= flag;
    }

    void translate(const SDL_Event& e);
    void key(const SDL_KeyboardEvent& k, bool down);
    void finger(const SDL_TouchFingerEvent& f);
    void padAdded(int deviceIndex);
    void padRemoved(int instance);
    void padButton(int instance, GamepadButton b, bool down);
    void padAxis(int instance, GamepadAxis axis, float value);
};

// Turns one SDL event into zero or more engine events appended to events. An ignored event adds
// nothing, while one axis motion can add the axis value and button changes as well.
void EventPump::Impl::translate(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            // Stays set: poll() clears the event list but not this flag, so quitRequested()
            // remains true after the Quit event is gone.
            quit = true;
            events.emplace_back(Quit{});
            break;
        case SDL_KEYDOWN:
            key(e.key, true);
            break;
        case SDL_KEYUP:
            key(e.key, false);
            break;
        case SDL_TEXTINPUT:
            events.emplace_back(TextInput{e.text.text});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touches also arrive as fake mouse events; the finger events carry them.
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            Vec2 pos{static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
            // SDL_BUTTON(n) is 1 << (n - 1), so left (1) gives 1 and right (3) gives 4. With both
            // down the mask is 5; releasing left leaves 4, and moves still count as held.
            Uint32 bit = SDL_BUTTON(e.button.button);
            mouseAt = pos;
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                mouseButtons |= bit;
                events.emplace_back(PointerDown{kMousePointer, pos, e.button.button});
            } else {
                mouseButtons &= ~bit;
                events.emplace_back(PointerUp{kMousePointer, pos, e.button.button});
            }
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            mouseAt = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
            events.emplace_back(
                PointerMove{kMousePointer,
                            {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)},
                            mouseButtons != 0});
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            float steps = e.wheel.preciseY;
            // A flipped direction means the system has inverted the scroll values, so negating
            // them gives the same sign for the same wheel movement under either setting.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
            events.emplace_back(Wheel{mouseAt, steps});
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            finger(e.tfinger);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // Here which is a device index, while in the removed, button and axis events it is an
            // instance id. Only padAdded may take the index; the other pad methods look up pads by
            // instance id.
            padAdded(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            padRemoved(e.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            GamepadButton b;
            if (buttonFromSdl(e.cbutton.button, b))
                padButton(e.cbutton.which, b, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            GamepadAxis a;
            // SDL axis values run from -32768 to 32767, so the lowest one divides to about
            // -1.00003 and the clamp brings it back to -1.
            if (axisFromSdl(e.caxis.axis, a))
                padAxis(e.caxis.which, a, std::clamp(e.caxis.value / 32767.0f, -1.0f, 1.0f));
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                // SDL sends this for each size change, whether made by the player or by the
                // program, so a fullscreen switch that alters the size is reported too.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    events.emplace_back(WindowResized{e.window.data1, e.window.data2});
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    events.emplace_back(FocusChanged{true});
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    events.emplace_back(FocusChanged{false});
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

// Keeps downs and ups paired for the fullscreen keys: a down that is consumed here sets a bit in
// swallowed, and the next up of that key is dropped and clears it.
void EventPump::Impl::key(const SDL_KeyboardEvent& k, bool down) {
    Key key = keyFromScancode(k.keysym.scancode);
    auto bit = static_cast<std::size_t>(key);
    if (!down) {
        // The bit decides, not the modifiers, because Alt may be lifted first. With Alt+Enter
        // down, Alt up, Enter up, the last event no longer carries Alt, yet its KeyUp must still
        // be dropped.
        if (swallowed.test(bit)) {
            swallowed.reset(bit);
            return;
        }
        events.emplace_back(KeyUp{key});
        return;
    }
    // Keypad Enter counts as well, since keyFromScancode folds it into Key::Enter. KMOD_ALT
    // matches either Alt key.
    bool fullscreenKey = key == Key::F11 || (key == Key::Enter && (k.keysym.mod & KMOD_ALT));
    if (options.handleFullscreenKeys && window && fullscreenKey) {
        // Auto-repeat must not toggle again, or holding the key would flip the window back and
        // forth. Repeats are still consumed.
        if (!k.repeat) window->toggleFullscreen();
        swallowed.set(bit);
        return;
    }
    events.emplace_back(KeyDown{key, k.repeat != 0});
}

// Gives each touch a small pointer id at its down, keeps that id through its moves and frees it at
// its up.
void EventPump::Impl::finger(const SDL_TouchFingerEvent& f) {
    // Touches the mouse fakes are already reported as the mouse.
    if (f.touchId == SDL_MOUSE_TOUCHID) return;
    // With a logical size set, SDL has already normalised the coordinates to
    // the letterboxed frame, so 0..1 spans the logical width and height.
    Vec2 pos{f.x * gfx::kLogicalWidth, f.y * gfx::kLogicalHeight};
    // Finger ids are told apart per touch device, so the device id is part of the key.
    auto key = std::make_pair(f.touchId, f.fingerId);
    auto it = fingers.find(key);
    if (f.type == SDL_FINGERDOWN) {
        if (it != fingers.end()) return;  // already down: a duplicate
        // Finds the lowest free id from 1 up. The map is ordered by finger, not by id, so the scan
        // restarts after each bump: with ids 2 and 1 in map order, 1 is taken, then 2 is taken,
        // and the third pass settles on 3. A lifted finger's id is reused by the next one down.
        int id = 1;
        for (bool taken = true; taken;) {
            taken = false;
            for (auto& [k, v] : fingers)
                if (v == id) {
                    taken = true;
                    ++id;
                    break;
                }
        }
        fingers.emplace(key, id);
        // Button 1 is SDL's number for the left mouse button, so a touch reads like a left click.
        events.emplace_back(PointerDown{id, pos, 1});
        return;
    }
    if (it == fingers.end()) return;  // moved or lifted without a down we saw
    if (f.type == SDL_FINGERMOTION) {
        events.emplace_back(PointerMove{it->second, pos, true});
    } else {
        // The id is read before the erase, which invalidates the iterator.
        events.emplace_back(PointerUp{it->second, pos, 1});
        fingers.erase(it);
    }
}

// Also handles pads plugged in before the start, as SDL queues an added event for each of them
// when the subsystem comes up.
void EventPump::Impl::padAdded(int deviceIndex) {
    SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // The instance id is negative if the device index is no longer valid, for instance after a
    // quick unplug. A pad already in the map is not opened twice.
    if (instance < 0 || pads.count(instance)) return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    // The entry is made only after the open succeeded, so each pad in the map has a controller to
    // close and gamepadCount() counts only opened pads.
    Pad& pad = pads[instance];
    pad.controller = c;
    pad.presses.fill(AxisHysteresis(options.pressAt, options.releaseAt));
    events.emplace_back(GamepadAdded{instance});
}

// Emits the button releases before GamepadRemoved, so a listener sees them while it still knows
// the pad. An instance that was never opened is ignored.
void EventPump::Impl::padRemoved(int instance) {
    auto it = pads.find(instance);
    if (it == pads.end()) return;
    // Let go of whatever was held so nothing stays pressed after unplugging.
    for (std::size_t b = 0; b < kButtons; ++b)
        if (it->second.held.test(b))
            events.emplace_back(GamepadButtonUp{instance, static_cast<GamepadButton>(b)});
    SDL_GameControllerClose(it->second.controller);
    pads.erase(it);
    events.emplace_back(GamepadRemoved{instance});
}

// Common path for real buttons and for the presses padAxis makes. Updating held here keeps it in
// step with the events sent, which padRemoved relies on.
void EventPump::Impl::padButton(int instance, GamepadButton b, bool down) {
    auto it = pads.find(instance);
    if (it == pads.end()) return;
    it->second.held.set(static_cast<std::size_t>(b), down);
    if (down)
        events.emplace_back(GamepadButtonDown{instance, b});
    else
        events.emplace_back(GamepadButtonUp{instance, b});
}

// Reports the analog value first, then any digital change it causes. With the default thresholds,
// LeftX going 0.6, 0.4, 0.2 presses LeftStickRight at 0.6, holds it at 0.4 and releases it at 0.2.
void EventPump::Impl::padAxis(int instance, GamepadAxis axis, float value) {
    auto it = pads.find(instance);
    if (it == pads.end()) return;
    events.emplace_back(GamepadAxisMoved{instance, axis, value});
    for (std::size_t i = 0; i < kAxisPresses.size(); ++i) {
        const AxisPress& p = kAxisPresses[i];
        if (p.axis != axis) continue;
        // The sign turns travel in the row's direction positive: LeftX at -0.6 feeds 0.6 to the
        // LeftStickLeft row and -0.6 to LeftStickRight. Both rows must be updated on each motion,
        // so that a swing across the centre also releases the opposite side.
        switch (it->second.presses[i].update(value * p.sign)) {
            case AxisHysteresis::Change::Pressed:
                padButton(instance, p.button, true);
                break;
            case AxisHysteresis::Change::Released:
                padButton(instance, p.button, false);
                break;
            case AxisHysteresis::Change::None:
                break;
        }
    }
}

EventPump::EventPump(gfx::Renderer* window, const EventPumpOptions& options)
    : impl_(std::make_unique<Impl>()) {
    impl_->window = window && !window->isOffscreen() ? window : nullptr;
    impl_->options = options;
    impl_->start(SDL_INIT_EVENTS);
    // start() returns nothing, so the mask tells whether it worked. Only the event queue is
    // essential; failure of the video or controller start below is tolerated.
    if (!(impl_->started & SDL_INIT_EVENTS))
        throw std::runtime_error(std::string("SDL events: ") + SDL_GetError());
    // Keyboard and text come through video; headless runs without a display
    // still get the queue, pushed events and game controllers.
    impl_->start(SDL_INIT_VIDEO);
    impl_->start(SDL_INIT_GAMECONTROLLER);
}

EventPump::~EventPump() = default;

// Reuses one buffer, which is why the returned reference is overwritten by the next call. Held
// buttons, fingers and swallowed keys persist between calls. SDL has a single queue per process,
// so an event drained by one pump is not seen by another.
const std::vector<Event>& EventPump::poll() {
    impl_->events.clear();
    SDL_Event e;
    while (SDL_PollEvent(&e)) impl_->translate(e);
    return impl_->events;
}

// This switch is SDL's own and shared by the whole process, so it affects other pumps too.
void EventPump::setTextInput(bool on) {
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

int EventPump::gamepadCount() const {
    return static_cast<int>(impl_->pads.size());
}
int EventPump::fingersDown() const {
    return static_cast<int>(impl_->fingers.size());
}
bool EventPump::quitRequested() const {
    return impl_->quit;
}

}  // namespace engine::input
