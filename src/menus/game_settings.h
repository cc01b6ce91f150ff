#pragma once
// The player's own settings beyond the save record: fullscreen, vsync, the
// frame-rate counter and the controls of the three race actions, two keys and
// a gamepad button each. Kept in
// the settings file (Files::settingsFile: settings.json in the game's config
// folder), read when the game starts (a missing or broken file gives the
// defaults and a log line) and written on every change.

#include <array>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/math.h"

namespace engine {
class Button;
class Text;
class GameObject;
class TypeRegistry;
}  // namespace engine

namespace menus {

enum class Action { Accelerate, Brake, Pause };
inline constexpr int kActionCount = 3;

// Keys the controls screen shows and changes per action; a file may list up
// to eight, and every one of them drives the action.
inline constexpr int kKeySlots = 2;

struct Controls {
    std::vector<std::string> keys;  // keyboard controls ("Right", "D"), at least one
    std::vector<std::string> pad;   // gamepad controls ("pad:RightTrigger")
    bool operator==(const Controls&) const = default;
};

// Where the window was when the game last closed, screen pixels.
struct WindowPlace {
    bool known = false;  // false: the first start, centred at the default size
    int x = 0, y = 0;
    int width = 1280, height = 720;
    bool operator==(const WindowPlace&) const = default;
};

struct Settings {
    bool fullscreen = false;
    bool vsync = true;        // present() waits for the display's refresh
    bool frameRate = false;   // the drawn frames a second shown top left (F3)
    bool cameraShake = true;  // the view shakes a little on hard landings and falls
    bool ghosts = true;       // a single-player race shows the ghost of the level's best run
    WindowPlace window;       // remembered when the window closes
    std::string server;       // the game server, "HOST:PORT"; empty: none (offline)
    std::array<Controls, kActionCount> controls;

    static Settings defaults();
    bool operator==(const Settings&) const = default;
};

// The name an action has in the file and on the buttons ("accelerate", ...).
const char* actionName(Action a);
// Parses the file's text; false (with the reason) when it is not a settings file.
bool parseSettings(const std::string& text, Settings& out, std::string& why);
std::string settingsText(const Settings& s);

// A control listed for more than one action: in a race only one of them
// would answer to it, so the settings screens show it until it is changed.
struct Clash {
    std::string control;          // "D", "pad:A"
    std::vector<Action> actions;  // in action order, two or more
};
std::vector<Clash> clashes(const Settings& s);
// "D IS SET FOR ACCELERATE AND BRAKE"; empty when nothing clashes.
std::string clashText(const Settings& s);
// The name a control has on the screens ("RIGHT", "LEFT SHIFT", "RT").
std::string shownControl(const std::string& control);

// Sets key `slot` (0 or 1) of the action, or its gamepad button (pad: the
// whole list becomes that one button). Leaves other actions alone, even when
// they list the same control: that is a clash to show, not to undo.
void bindControl(Settings& s, Action a, bool pad, int slot, const std::string& control);
// Takes key `slot` away while the action keeps another key; false otherwise.
bool clearKey(Settings& s, Action a, int slot);

}  // namespace menus

// Lives for the whole run: loads the file, hands the controls to the input,
// switches the window when it appears, and saves changes.
class GameSettings : public engine::Component {
  public:
    menus::Settings settings;

    void awake() override;
    void update() override;
    // Applies and writes the changed settings.
    void changed();
    void togglefullscreen();
    void togglevsync();
    void toggleframerate();
    void toggleghosts();
    void restoredefaults();
    // The surviving instance of the game, or null.
    static GameSettings* find(engine::Game& game);

  private:
    void apply();
    bool duplicate_ = false;
    bool desktopApplied_ = false;
};

// The controls screen, a sub-screen of the settings: shows each action's two
// keys and gamepad button and rebinds one when its button is used and a new
// control is pressed (Delete takes a key away). A control set for two
// actions is marked on both and told in a line here and on the settings
// screen. Also keeps the settings screen's switches' labels.
class ControlsMenu : public engine::Component {
  public:
    engine::GameObject* panel = nullptr;               // this screen
    engine::GameObject* settingsPanel = nullptr;       // the settings screen it came from
    engine::GameObject* settingsBackButton = nullptr;  // the settings screen's back button
    std::vector<engine::Button*> keyButtons;           // per action: shows and rebinds the key
    std::vector<engine::Button*> secondKeyButtons;     // per action: its second key
    std::vector<engine::Button*> padButtons;     // per action: shows and rebinds the pad button
    engine::Text* prompt = nullptr;              // "PRESS A KEY ..." while waiting
    engine::Text* clashNotice = nullptr;         // the settings screen's line on a clash
    engine::Button* fullscreenButton = nullptr;  // the settings screen's fullscreen switch
    engine::Button* vsyncButton = nullptr;       // ... its vsync switch
    engine::Button* frameRateButton = nullptr;   // ... and its frame-rate counter switch
    engine::Button* ghostsButton = nullptr;      // ... and its ghost switch
    engine::Color clashColor{0.9f, 0.22f, 0.21f, 1};  // face of a button whose control clashes

    void update() override;
    void onDestroy() override;
    void open();
    void close();
    void restore();
    void togglefullscreen();
    void togglevsync();
    void toggleframerate();
    void toggleghosts();
    // Waits for the control that replaces key `slot` (pad: the gamepad button).
    void rebind(int action, bool pad, int slot = 0);

  private:
    void refresh();
    engine::Button* buttonFor(int action, bool pad, int slot) const;
    int waiting_ = -1;  // action waiting for a control, -1 none
    bool waitingPad_ = false;
    int waitingSlot_ = 0;
    std::vector<engine::Color> restColors_;  // each control button's own face, in buttonFor order
};

void registerSettingsTypes(engine::TypeRegistry& types);
