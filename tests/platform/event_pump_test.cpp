// Events pushed into SDL's real queue (dummy video driver, so no display is
// needed) must come out of the pump as the right engine events.
#include "engine/platform/event_pump.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/renderer.h"
#include "scoped_env.h"

namespace {

using namespace engine;
using namespace engine::input;

using platform_test::ScopedEnv;

// The fixture's member sets the dummy driver before each test body runs, and so before the body
// creates an EventPump or a window. The helpers build zeroed SDL events and only queue them:
// nothing reaches the engine's types until the test calls poll(), so a test can queue a whole
// scene and check its order in one go.
class Pump : public ::testing::Test {
  protected:
    ScopedEnv driver{"SDL_VIDEODRIVER", "dummy"};

    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on error, so a dropped event fails too. ASSERT_EQ returns from this helper alone; the
    // calling test runs on.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Only the scancode is filled in; keysym.sym stays 0. A pump that mapped keys by the layout's
    // symbol would therefore fail these tests.
    static void pushKey(SDL_Scancode sc, bool down, Uint16 mod = 0, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        push(e);
    }
    // x and y are fractions of the surface from 0 to 1, as SDL reports touches, not pixels. Window
    // 0 stands for no window.
    static void pushFinger(Uint32 type, SDL_FingerID finger, float x, float y, Uint32 window = 0) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 77;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.windowID = window;
        push(e);
    }
};

TEST_F(Pump, KeysMapByPosition) {
    EventPump pump;
    pump.poll();  // drop whatever the video driver queued on start
    struct Case {
        SDL_Scancode sc;
        Key key;
    };
    // Two physical keys may give one engine key, as Return and keypad Enter do. Caps Lock has no
    // engine key but must still arrive, as Unknown. F11 comes through as an ordinary key here
    // because this pump was given no window to switch.
    const Case cases[] = {
        {SDL_SCANCODE_LEFT, Key::Left},
        {SDL_SCANCODE_RIGHT, Key::Right},
        {SDL_SCANCODE_UP, Key::Up},
        {SDL_SCANCODE_DOWN, Key::Down},
        {SDL_SCANCODE_A, Key::A},
        {SDL_SCANCODE_D, Key::D},
        {SDL_SCANCODE_P, Key::P},
        {SDL_SCANCODE_Z, Key::Z},
        {SDL_SCANCODE_0, Key::Num0},
        {SDL_SCANCODE_1, Key::Num1},
        {SDL_SCANCODE_9, Key::Num9},
        {SDL_SCANCODE_ESCAPE, Key::Escape},
        {SDL_SCANCODE_RETURN, Key::Enter},
        {SDL_SCANCODE_KP_ENTER, Key::Enter},
        {SDL_SCANCODE_SPACE, Key::Space},
        {SDL_SCANCODE_TAB, Key::Tab},
        {SDL_SCANCODE_BACKSPACE, Key::Backspace},
        {SDL_SCANCODE_F1, Key::F1},
        {SDL_SCANCODE_F12, Key::F12},
        {SDL_SCANCODE_F11, Key::F11},
        {SDL_SCANCODE_MINUS, Key::Minus},
        {SDL_SCANCODE_KP_PLUS, Key::Equals},
        {SDL_SCANCODE_PAGEDOWN, Key::PageDown},
        {SDL_SCANCODE_CAPSLOCK, Key::Unknown},
    };
    // Everything is queued before the single poll, so case i lands at index 2i for the press and
    // 2i + 1 for the release. The 24 cases and the repeat below make 49 events.
    for (const Case& c : cases) {
        pushKey(c.sc, true);
        pushKey(c.sc, false);
    }
    pushKey(SDL_SCANCODE_D, true, 0, true);
    const auto& ev = pump.poll();
    // Must be an ASSERT: the loop below indexes up to the expected size.
    ASSERT_EQ(ev.size(), std::size(cases) * 2 + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(SDL_GetScancodeName(cases[i].sc));
        auto* down = std::get_if<KeyDown>(&ev[2 * i]);
        auto* up = std::get_if<KeyUp>(&ev[2 * i + 1]);
        ASSERT_TRUE(down && up);
        EXPECT_EQ(down->key, cases[i].key);
        EXPECT_FALSE(down->repeat);
        EXPECT_EQ(up->key, cases[i].key);
    }
    EXPECT_TRUE(std::get<KeyDown>(ev.back()).repeat);
    EXPECT_EQ(keyName(Key::F11), "F11");
    EXPECT_EQ(keyName(Key::Num7), "7");
    EXPECT_EQ(keyName(Key::PageDown), "PageDown");
}

// With a window attached, the pump handles Alt+Enter and F11 itself and hides both the press and
// the release from the game. The switch happens inside poll(), so the window's state is checked
// only after the loop over the events.
TEST_F(Pump, FullscreenKeysAreTakenByThePlatform) {
    auto window = gfx::Renderer::createWindow({});
    EventPump pump(window.get());
    pump.poll();
    ASSERT_FALSE(window->isFullscreen());
    pushKey(SDL_SCANCODE_RETURN, true, KMOD_LALT);
    pushKey(SDL_SCANCODE_RETURN, false, KMOD_LALT);
    pushKey(SDL_SCANCODE_RETURN, true);  // plain Enter is a key like any other
    std::vector<Event> ev;
    // Creating and switching the window can queue events of its own, so only key events are kept
    // for the count. Of the three pushed, just the plain Enter press may remain.
    for (const Event& e : pump.poll())
        if (std::holds_alternative<KeyDown>(e) || std::holds_alternative<KeyUp>(e)) ev.push_back(e);
    EXPECT_TRUE(window->isFullscreen());
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(std::get<KeyDown>(ev[0]).key, Key::Enter);

    // The second shortcut switches back, which shows that each of them toggles instead of only
    // turning fullscreen on.
    pushKey(SDL_SCANCODE_F11, true);
    pushKey(SDL_SCANCODE_F11, false);
    for (const Event& e : pump.poll())
        EXPECT_FALSE(std::holds_alternative<KeyDown>(e) || std::holds_alternative<KeyUp>(e));
    EXPECT_FALSE(window->isFullscreen());
}

TEST_F(Pump, TextQuitAndResize) {
    EventPump pump;
    pump.poll();
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    // The event holds the text in a fixed array, not through a pointer, so the string is copied in
    // with its terminator. A non-ASCII letter checks that its UTF-8 bytes arrive whole.
    SDL_strlcpy(t.text.text, "é", sizeof t.text.text);
    push(t);
    SDL_Event w{};
    w.type = SDL_WINDOWEVENT;
    // For this window event SDL carries the new width in data1 and the height in data2. The pump
    // has no window to ask, so the expected size can come only from here.
    w.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    w.window.data1 = 800;
    w.window.data2 = 600;
    push(w);
    SDL_Event q{};
    q.type = SDL_QUIT;
    push(q);
    const auto& ev = pump.poll();
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(std::get<TextInput>(ev[0]).utf8, "é");
    EXPECT_EQ(std::get<WindowResized>(ev[1]).width, 800);
    EXPECT_EQ(std::get<WindowResized>(ev[1]).height, 600);
    EXPECT_TRUE(std::holds_alternative<Quit>(ev[2]));
    // Quit is reported twice over: as an event in its place in the queue, and as a flag that can
    // still be read after the poll.
    EXPECT_TRUE(pump.quitRequested());
}

// SDL's finger ids are arbitrary, so the pump hands out small ids of its own: 1001 becomes 1 and
// 1002 becomes 2. An id is free again once its finger lifts, and the lowest free one goes to the
// next finger, so 1003 becomes 1 while 1002 keeps 2.
TEST_F(Pump, TwoFingersAreSeparatePointers) {
    EventPump pump;
    pump.poll();
    pushFinger(SDL_FINGERDOWN, 1001, 0.25f, 0.5f);
    pushFinger(SDL_FINGERDOWN, 1002, 0.75f, 0.5f);
    pushFinger(SDL_FINGERMOTION, 1002, 0.5f, 0.25f);
    pushFinger(SDL_FINGERUP, 1001, 0.25f, 0.5f);
    pushFinger(SDL_FINGERDOWN, 1003, 0.1f, 0.1f);  // takes the freed id 1
    pushFinger(SDL_FINGERUP, 1002, 0.5f, 0.25f);
    pushFinger(SDL_FINGERUP, 1003, 0.1f, 0.1f);
    pushFinger(SDL_FINGERUP, 1003, 0.1f, 0.1f);  // a second lift is ignored
    const auto& ev = pump.poll();
    // Eight events went in; the second lift of 1003 matches no finger that is down and gives
    // nothing.
    ASSERT_EQ(ev.size(), 7u);
    auto down1 = std::get<PointerDown>(ev[0]);
    auto down2 = std::get<PointerDown>(ev[1]);
    EXPECT_EQ(down1.id, 1);
    EXPECT_EQ(down2.id, 2);
    // Without a window the fractions scale straight to the 1280x720 frame: 0.25 * 1280 = 320 and
    // 0.5 * 720 = 360.
    EXPECT_EQ(down1.pos, (Vec2{320, 360}));
    EXPECT_EQ(down2.pos, (Vec2{960, 360}));
    auto move2 = std::get<PointerMove>(ev[2]);
    EXPECT_EQ(move2.id, 2);
    EXPECT_TRUE(move2.down);
    EXPECT_EQ(move2.pos, (Vec2{640, 180}));
    EXPECT_EQ(std::get<PointerUp>(ev[3]).id, 1);
    EXPECT_EQ(std::get<PointerDown>(ev[4]).id, 1);
    EXPECT_EQ(std::get<PointerUp>(ev[5]).id, 2);
    EXPECT_EQ(std::get<PointerUp>(ev[6]).id, 1);
    EXPECT_EQ(pump.fingersDown(), 0);
}

TEST_F(Pump, PointersMapThroughTheLetterbox) {
    // 1280x1000 shows the 1280x720 frame with 140-pixel bars above and below.
    gfx::WindowOptions o;
    o.width = 1280;
    o.height = 1000;
    auto window = gfx::Renderer::createWindow(o);
    EventPump pump(window.get());
    pump.poll();
    SDL_Event m{};
    m.type = SDL_MOUSEBUTTONDOWN;
    m.button.windowID = window->windowId();
    m.button.button = SDL_BUTTON_LEFT;
    m.button.state = SDL_PRESSED;
    m.button.x = 640;
    m.button.y = 140 + 72;
    push(m);
    // The same event is reused, since button and motion share the union's storage. No release has
    // been pushed in between, so the move must arrive with the button still down.
    m.type = SDL_MOUSEMOTION;
    m.motion.windowID = window->windowId();
    m.motion.x = 100;
    m.motion.y = 140 + 360;
    push(m);
    // The wheel turns where the mouse last was, in the frame's pixels.
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    w.wheel.windowID = window->windowId();
    // Only the precise amount is set; the integer y stays 0. With the normal direction the sign is
    // kept, so -2 must come out as -2 steps.
    w.wheel.preciseY = -2;
    w.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    push(w);
    // A touch SDL also reports as a mouse click must not arrive twice.
    SDL_Event fake{};
    fake.type = SDL_MOUSEBUTTONDOWN;
    fake.button.which = SDL_TOUCH_MOUSEID;
    push(fake);
    // The finger's y is a fraction of the whole window, bars included: 0.212 * 1000 = 212, less
    // the 140-pixel bar gives 72 in the frame. The result is compared with a tolerance because it
    // passes through float fractions.
    pushFinger(SDL_FINGERDOWN, 5, 0.5f, (140.0f + 72.0f) / 1000.0f, window->windowId());

    std::vector<Event> ev;
    for (const Event& e : pump.poll())
        if (!std::holds_alternative<WindowResized>(e) && !std::holds_alternative<FocusChanged>(e))
            ev.push_back(e);
    // Five events were pushed and the touch's mouse copy is dropped. The window's own resize and
    // focus events were filtered out above, as their number is not under test.
    ASSERT_EQ(ev.size(), 4u);
    auto click = std::get<PointerDown>(ev[0]);
    EXPECT_EQ(click.id, kMousePointer);
    EXPECT_EQ(click.button, 1);
    EXPECT_EQ(click.pos, (Vec2{640, 72}));
    auto move = std::get<PointerMove>(ev[1]);
    EXPECT_TRUE(move.down);
    EXPECT_EQ(move.pos, (Vec2{100, 360}));
    auto wheel = std::get<Wheel>(ev[2]);
    EXPECT_EQ(wheel.pos, (Vec2{100, 360}));
    EXPECT_EQ(wheel.steps, -2);
    auto touch = std::get<PointerDown>(ev[3]);
    // The first finger gets id 1 although the mouse is still pressed: the mouse has its own fixed
    // id and takes none from the fingers.
    EXPECT_EQ(touch.id, 1);
    EXPECT_NEAR(touch.pos.x, 640, 0.5f);
    EXPECT_NEAR(touch.pos.y, 72, 0.5f);
    EXPECT_EQ(window->windowToLogical({640, 140 + 72}), (Vec2{640, 72}));
}

// A virtual controller goes through SDL's real joystick and controller layers.
class VirtualPad {
  public:
    // Attaching yields a device index, or a negative number on failure, and opening turns that
    // index into a handle. If either step fails joystick_ stays null, which ok() reports, so a
    // test must check it before using axis() or button().
    VirtualPad() {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = "test pad";
        index_ = SDL_JoystickAttachVirtualEx(&d);
        if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
        // A virtual stick's axes start centred, which a trigger reads as half pulled.
        if (joystick_) {
            trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
            trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
        }
    }
    ~VirtualPad() { detach(); }
    bool ok() const { return joystick_ != nullptr; }
    // Setting a virtual axis only stores the value; the update compares it with the last one and
    // queues the event. Updating on every call keeps two changes before one poll apart, where
    // otherwise only the last would be seen. button() does the same.
    void axis(SDL_GameControllerAxis a, Sint16 v) {
        SDL_JoystickSetVirtualAxis(joystick_, a, v);
        SDL_JoystickUpdate();
    }
    // Triggers span the whole raw range: travel 0 is -32768, 1 is 32767.
    void trigger(SDL_GameControllerAxis a, float travel) {
        // Travel must stay within 0 to 1 or the cast overflows Sint16. For example 0.40 gives
        // 26214 - 32768 = -6554.
        axis(a, static_cast<Sint16>(travel * 65535.0f - 32768.0f));
    }
    void button(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, b, down);
        SDL_JoystickUpdate();
    }
    // Runs both when a test unplugs the pad and again from the destructor; the null handle makes
    // the second call do nothing.
    void detach() {
        if (!joystick_) return;
        SDL_JoystickClose(joystick_);
        SDL_JoystickDetachVirtual(index_);
        joystick_ = nullptr;
    }

  private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

TEST_F(Pump, GamepadHotPlugButtonsAndTriggerHysteresis) {
    EventPump pump;
    pump.poll();
    // Made after the pump and its first poll, so the pad arrives as a hot plug and not as a device
    // present at the start.
    VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    SDL_JoystickUpdate();
    std::vector<Event> ev = pump.poll();
    ASSERT_EQ(pump.gamepadCount(), 1);
    // Other events may come in the same poll, so the arrival is searched for instead of expected
    // at a fixed place.
    auto added = std::find_if(ev.begin(), ev.end(), [](const Event& e) {
        return std::holds_alternative<GamepadAdded>(e);
    });
    ASSERT_NE(added, ev.end());
    int id = std::get<GamepadAdded>(*added).gamepad;

    // Collects the digital presses; analog moves are checked separately.
    auto presses = [&](std::vector<std::pair<GamepadButton, bool>>& out, float* lastTrigger) {
        for (const Event& e : pump.poll()) {
            if (auto* d = std::get_if<GamepadButtonDown>(&e)) {
                EXPECT_EQ(d->gamepad, id);
                out.emplace_back(d->button, true);
            } else if (auto* u = std::get_if<GamepadButtonUp>(&e)) {
                out.emplace_back(u->button, false);
            } else if (auto* a = std::get_if<GamepadAxisMoved>(&e)) {
                // Later moves overwrite earlier ones, so the caller gets the last value of the
                // poll.
                if (a->axis == GamepadAxis::RightTrigger && lastTrigger) *lastTrigger = a->value;
            }
        }
    };
    using P = std::vector<std::pair<GamepadButton, bool>>;
    P got;
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    // Left pressed on purpose: the unplugging at the end must release it.
    pad.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    presses(got, nullptr);
    EXPECT_EQ(
        got,
        (P{{GamepadButton::A, true}, {GamepadButton::DpadLeft, true}, {GamepadButton::A, false}}));

    // Rising past 0.5 presses; falling to 0.4 holds; below 0.3 releases.
    float trigger = -1;
    got.clear();
    pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.40f);
    presses(got, &trigger);
    EXPECT_NEAR(trigger, 0.40f, 0.01f);
    EXPECT_TRUE(got.empty());
    // Both moves fall into one poll. 0.61 presses, and 0.40, which did not press on the way up,
    // does not release on the way down.
    pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.61f);
    pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.40f);
    presses(got, &trigger);
    EXPECT_EQ(got, (P{{GamepadButton::RightTrigger, true}}));
    pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.18f);
    presses(got, &trigger);
    // got was not cleared since the press, so it holds the press and then the release.
    EXPECT_EQ(got, (P{{GamepadButton::RightTrigger, true}, {GamepadButton::RightTrigger, false}}));

    // The stick presses each way on its own.
    got.clear();
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
    // The jump from about -0.92 to 0.92 skips the centre, yet the left press must end before the
    // right one begins.
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
    presses(got, nullptr);
    EXPECT_EQ(got, (P{{GamepadButton::LeftStickLeft, true},
                      {GamepadButton::LeftStickLeft, false},
                      {GamepadButton::LeftStickRight, true}}));

    // Unplugging lets go of what was still held, then reports the removal.
    got.clear();
    pad.detach();
    SDL_JoystickUpdate();
    bool removed = false;
    for (const Event& e : pump.poll()) {
        if (auto* u = std::get_if<GamepadButtonUp>(&e)) got.emplace_back(u->button, false);
        if (auto* r = std::get_if<GamepadRemoved>(&e)) removed = r->gamepad == id;
    }
    EXPECT_TRUE(removed);
    // The order in which held buttons are let go is not checked, so the list is sorted first. The
    // right trigger is absent because it was released earlier.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (P{{GamepadButton::DpadLeft, false}, {GamepadButton::LeftStickRight, false}}));
    EXPECT_EQ(pump.gamepadCount(), 0);
}

TEST(AxisHysteresis, PressesAboveAndReleasesBelowTheBand) {
    AxisHysteresis h(0.5f, 0.3f);
    using C = AxisHysteresis::Change;
    // One object takes all the steps in turn, so each result depends on those before it. Both
    // limits are strict: exactly 0.5 does not press and exactly 0.3 does not release. 0.4 changes
    // nothing after the release, and 0.9 nothing while already pressed.
    const std::pair<float, C> steps[] = {{0.2f, C::None}, {0.5f, C::None},    {0.51f, C::Pressed},
                                         {0.9f, C::None}, {0.3f, C::None},    {0.29f, C::Released},
                                         {0.4f, C::None}, {0.6f, C::Pressed}, {-1.0f, C::Released}};
    for (auto [value, change] : steps) EXPECT_EQ(h.update(value), change) << value;
}

}  // namespace
