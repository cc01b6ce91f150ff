#pragma once
// The level select: a grid of the levels, twenty a page (as many pages as the build list
// has levels), and a panel for the chosen one with its best time, alone or online, launch
// and back.

#include <string>
#include <vector>

#include "common/medals.h"
#include "common/names.h"
#include "engine/core/component.h"
#include "save/save_record.h"

namespace engine {
class Button;
class GameObject;
class Text;
class TypeRegistry;
}  // namespace engine
class OnlineRace;

class LevelSelect : public engine::Component {
  public:
    // The panel's line under ONLINE after a launch.
    static constexpr const char* kSearching = "LOOKING FOR PLAYERS...";
    static constexpr const char* kUnavailable = "ONLINE RACES ARE NOT AVAILABLE";
    engine::GameObject* starImage = nullptr;  // not read
    engine::GameObject* levelList = nullptr;
    engine::GameObject* levelPanel = nullptr;       // the chosen level's panel
    std::vector<engine::GameObject*> levelButtons;  // the grid's buttons, index = place on a page
    engine::GameObject* unlockedMark = nullptr;     // not read
    engine::Text* levelTitle = nullptr;
    engine::Text* bestTimeText = nullptr;
    bool levelChosen = false;
    int chosenLevel = 0;  // the chosen level, 1 to the level count
    std::vector<float> bestTimes =
        std::vector<float>(save::SaveRecord::kLevelCount, 0.f);  // seconds, 0 = no time
    engine::GameObject* adObject = nullptr;                      // "ADmanager"
    engine::GameObject* audioObject = nullptr;                   // "audioman"
    engine::GameObject* onlineObject = nullptr;                  // "ps"
    std::string savePath;
    engine::GameObject* levelHint = nullptr;  // hidden when the screen opens
    // Beyond the screen's own fields: the best time under each level button
    // ("--" without one), and the marks of the chosen play mode.
    std::vector<engine::Text*> levelTimes;
    engine::GameObject* singleMark = nullptr;
    engine::GameObject* multiMark = nullptr;
    engine::Text* searchingText = nullptr;    // tells that an online game is being looked for
    engine::Text* medalText = nullptr;        // the chosen level's medal and the time to the next
    engine::Button* bestRunButton = nullptr;  // BEST RUN: greyed while the level has none
    std::vector<engine::Text*> levelNumbers;  // the number on each button of the grid
    engine::GameObject* prevPage = nullptr;   // shown when a page of levels comes before
    engine::GameObject* nextPage = nullptr;   // or after this one
    int page = 0;                             // the grid's page, from 0
    // The ghost picker: the chosen level's pick between "<" and ">", and why a top-ten run it
    // downloaded was refused.
    engine::Text* ghostText = nullptr;
    engine::Text* ghostWhyText = nullptr;
    engine::Button* ghostPrevButton = nullptr;
    engine::Button* ghostNextButton = nullptr;

    void start() override;
    void update() override;

    // A button of the grid, 1 to 20: the level at that place of the page.
    void loadlist(int place);
    void prevpage();
    void nextpage();
    void singleplayer();
    void multiplayer();
    void back();
    void launchlevel();
    // Watches the chosen level's best run.
    void bestrun();
    // The chosen level's ghost, one along the picker's order back or on.
    void ghostprev();
    void ghostnext();

    // The grid's page the player was on, kept by the game (a platform) across visits.
    struct LastPage {
        int page = 0;
    };

  private:
    void showPage();
    int levelCount_ = names::kLevelCount;
    medals::Table medals_;  // every level's medal times
    const medals::Times* medalsOf(int level) const;
    OnlineRace* online() const;
    void click() const;
    void showGhost();
};

void registerLevelSelectType(engine::TypeRegistry& types);
