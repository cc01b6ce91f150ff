#pragma once
// The main menu: makes sure a save file exists and that the save manager's
// record matches it, shows the coins and the player, and switches between the
// main screen, the upgrade store and the settings screen (music and effect
// volumes in decibels, followed live while the screen is open). Also the name
// panel, the rewarded-video bonus, and the buttons to the level select, the
// leaderboards, the credits and out of the game.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/math.h"
#include "save/save_manager.h"
#include "save/save_record.h"

namespace engine {
class GameObject;
class Slider;
class Text;
class Button;
class TypeRegistry;
}  // namespace engine
class AudioManager;

class MainMenu : public engine::Component {
  public:
    // One upgrade line of the store: what it shows (the steps bought are in bought).
    struct Line {
        engine::Text* description = nullptr;
        engine::Text* price = nullptr;
        std::vector<engine::GameObject*> upgrade;  // the step marks, step k at index k
    };
    using Upgrades = save::Upgrades;

    engine::GameObject* playButton = nullptr;
    engine::GameObject* settingsButton = nullptr;
    engine::GameObject* storeButton = nullptr;
    engine::GameObject* leaderboardButton = nullptr;
    engine::GameObject* backButton = nullptr;
    engine::GameObject* title = nullptr;  // the game's name over the main screen
    engine::GameObject* storePanel = nullptr;
    engine::GameObject* settingsPanel = nullptr;
    engine::GameObject* effectsOnIcon = nullptr;
    engine::GameObject* effectsOffIcon = nullptr;
    engine::GameObject* musicOnIcon = nullptr;
    engine::GameObject* musicOffIcon = nullptr;
    engine::GameObject* namePanel = nullptr;
    engine::Text* nameText = nullptr;  // the signed-in display name
    engine::Text* coinsText = nullptr;
    Line lines[Upgrades::kLineCount];                 // in line order
    engine::Slider* effectsVolume = nullptr;          // decibels
    engine::Slider* musicVolume = nullptr;            // decibels
    engine::Color boughtColor{1.0f, 0.82f, 0.2f, 1};  // colour of a bought step's mark
    int coins = 0;
    std::string playerName;
    Upgrades bought;  // the store's counters: steps bought per line, as the record holds them
    engine::GameObject* audioObject = nullptr;  // "audioman"
    std::vector<float> bestTimes = std::vector<float>(save::SaveRecord::kLevelCount, 0.f);
    engine::GameObject* adObject = nullptr;      // "ADmanager"
    engine::Button* startOverButton = nullptr;   // START OVER on the name panel
    engine::Button* nameCancelButton = nullptr;  // CANCEL there, focused when it opens
    engine::Text* startOverWarning = nullptr;    // the panel's line on what starting over loses
    // Beyond the menu's own fields: the main screen's extra buttons (shown and
    // hidden with it), the player's name line and the line that tells of a
    // save file kept aside.
    std::vector<engine::GameObject*> mainExtras;
    engine::Text* signedInText = nullptr;
    engine::Text* saveNotice = nullptr;
    // The store's line on a BUY that cannot be had (too few coins, the top
    // step already bought); empty otherwise.
    engine::Text* storeNote = nullptr;
    // Opens the menu on this sub-screen: "" (main), "store" or "settings".
    std::string openOn;

    void start() override;
    void update() override;

    void startgame();
    void settingscreen();
    void store();
    void leader();
    // MY LEVELS: the player's own levels, to make and edit.
    void mylevels();
    void backward();
    void namesave();
    void credits();
    void checksave();
    void rechecksave();
    void deletesave();
    void watchad();
    void buyenergy() { buy(Upgrades::kEnergy); }
    void buypins() { buy(Upgrades::kPins); }
    void buysiren() { buy(Upgrades::kSiren); }
    void buyengine() { buy(Upgrades::kEngine); }
    void buymaxspeed() { buy(Upgrades::kMaxspeed); }
    void buysuspension() { buy(Upgrades::kSuspension); }
    // Beyond the menu's own operations: show the name panel, ask for a
    // rewarded video, and leave the game.
    void namepanel();
    // START OVER pressed on the name panel: wipes nothing yet, but asks for
    // START OVER (or Enter on it) to be held kConfirmSeconds.
    void asknewsave();
    static constexpr float kConfirmSeconds = 1.0f;  // real seconds of the hold that wipes
    void watchvideo();
    void quitgame();
    // The ON / OFF switches beside the volume sliders: off sets the slider to
    // its lowest (silent) value, on brings back the volume it had (full
    // volume if it had none).
    void togglemusic();
    void toggleeffects();

    bool isSettingsOpen() const { return settingsOpen; }

  private:
    void buy(int line);
    void display(int line, int level);
    void mainscreen(bool on);
    AudioManager* audio() const;
    SaveManager* saver() const;
    void click() const;
    void readRecord();
    // What the save manager keeps of the menu: coins, name and the store's counters.
    save::Progress progress() const;
    void indicators();
    void setStoreNote(const std::string& note);
    void toggleVolume(engine::Slider* slider, float& kept, engine::GameObject* on,
                      engine::GameObject* off);

    bool settingsOpen = false;
    float musicBeforeOff = 0;    // decibels the music switch brings back
    float effectsBeforeOff = 0;  // ... and the effects switch
    bool confirming = false;     // START OVER was pressed once; a hold wipes
    float heldSeconds = 0;       // real seconds START OVER has been held while confirming
    engine::GameObject* saveObject = nullptr;  // "saveman"
    std::string savePath;
    save::SaveRecord record;
};

void registerMainMenuType(engine::TypeRegistry& types);
