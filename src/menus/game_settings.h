#pragma once
// The player's own settings beyond the save record: fullscreen and the
// controls of the three race actions on the keyboard and the gamepad. Kept in
// the settings file (Files::settingsFile: settings.json in the game's config
// folder), read when the game starts (a missing or broken file gives the
// defaults and a log line) and written on every change.

#include <array>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class Button;
class Text;
class GameObject;
class TypeRegistry;
}  // namespace engine

namespace menus {

enum class Action { Accelerate, Brake, Pause };
inline constexpr int kActionCount = 3;

struct Controls {
    std::vector<std::string> keys;  // keyboard controls ("Right", "D")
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
    bool vsync = true;   // present() waits for the display's refresh
    WindowPlace window;  // remembered when the window closes
    std::string server;  // the game server, "HOST:PORT"; empty: none (offline)
    std::array<Controls, kActionCount> controls;

    static Settings defaults();
    bool operator==(const Settings&) const = default;
};

// The name an action has in the file and on the buttons ("accelerate", ...).
const char* actionName(Action a);
// Parses the file's text; false (with the reason) when it is not a settings file.
bool parseSettings(const std::string& text, Settings& out, std::string& why);
std::string settingsText(const Settings& s);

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
    void restoredefaults();
    // The surviving instance of the game, or null.
    static GameSettings* find(engine::Game& game);

  private:
    void apply();
    bool duplicate_ = false;
    bool desktopApplied_ = false;
};

// The controls screen, a sub-screen of the settings: shows each action's key
// and gamepad button and rebinds one when its button is used and a new
// control is pressed.
class ControlsMenu : public engine::Component {
  public:
    engine::GameObject* panel = nullptr;               // this screen
    engine::GameObject* settingsPanel = nullptr;       // the settings screen it came from
    engine::GameObject* settingsBackButton = nullptr;  // the settings screen's back button
    std::vector<engine::Button*> keyButtons;           // per action: shows and rebinds the key
    std::vector<engine::Button*> padButtons;     // per action: shows and rebinds the pad button
    engine::Text* prompt = nullptr;              // "PRESS A KEY ..." while waiting
    engine::Button* fullscreenButton = nullptr;  // the settings screen's fullscreen switch

    void update() override;
    void onDestroy() override;
    void open();
    void close();
    void restore();
    void togglefullscreen();
    void rebind(int action, bool pad);

  private:
    void refresh();
    int waiting_ = -1;  // action waiting for a control, -1 none
    bool waitingPad_ = false;
};

void registerSettingsTypes(engine::TypeRegistry& types);
