#pragma once
// The race controller of a level scene: level start, the start gate, the
// multiplayer relay of positions and results, pause, quit and restart. The
// fall, the paid continue and the level end use the same fields.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/medals.h"
#include "engine/core/component.h"
#include "save/save_record.h"

namespace engine {
class Button;
class Canvas;
class FixedJoint;
class GameObject;
class SpringJoint;
class Text;
class TypeRegistry;
}  // namespace engine
class AudioManager;
class OnlineRace;
namespace replay {
class Desk;
}

class RaceController : public engine::Component {
  public:
    std::vector<float> bestTimes;  // best time per level, seconds (20 entries, 0 = none)
    int coins = 0;                 // coin balance from the save record
    engine::GameObject* pauseButton = nullptr;    // pause button (scene)
    engine::GameObject* resumeButton = nullptr;   // resume button of the pause menu (scene)
    engine::GameObject* quitButton = nullptr;     // quit button of the pause menu (scene)
    engine::GameObject* restartButton = nullptr;  // restart button of the pause menu (scene)
    engine::GameObject* pausePanel = nullptr;     // pause menu panel (scene)
    engine::GameObject* fallPanel = nullptr;      // fall panel (scene)
    engine::GameObject* scooter = nullptr;        // the player's scooter (scene)
    engine::Text* ownName = nullptr;              // own name label in a multiplayer race
    engine::GameObject* resultsPanel = nullptr;   // results panel (scene)
    std::array<engine::Text*, 4> placeNames{};    // names of the first to fourth finishers
    std::array<engine::Text*, 4> placeTimes{};    // their times
    engine::Text* onlineCoins = nullptr;          // coin balance on the multiplayer results
    std::string playerName;                       // player name from the save record
    save::Upgrades upgrades;                      // upgrade levels from the save record
    bool paused = false;                          // halted by the pause menu or a fall
    bool finished = false;                        // the level end has run
    engine::GameObject* audioObject = nullptr;    // the object named "audioman"
    engine::GameObject* saveObject = nullptr;     // the object named "saveman"
    std::optional<save::SaveRecord> record;       // the save record read at level start
    std::string savePath;                         // save file path
    engine::Canvas* resultsAnchor = nullptr;      // canvas whose position the results panel takes
    engine::GameObject* continuePanel = nullptr;  // continue offer panel
    engine::Text* continueBalance = nullptr;      // balance on the continue offer
    engine::Text* continueNote = nullptr;         // which coins that balance is
    engine::GameObject* adObject = nullptr;       // the object tagged "adman"
    engine::FixedJoint* waistJoint = nullptr;     // rider's waist joint
    engine::SpringJoint* torsoJoint = nullptr;    // rider's torso joint
    engine::GameObject* riderBody = nullptr;      // rider body
    engine::GameObject* scooterBody = nullptr;    // scooter body, where the rider is put back
    std::array<engine::GameObject*, 3> rivals{};  // the other racers' objects
    std::array<engine::Text*, 3> rivalNames{};    // their name labels
    engine::GameObject* onlineObject = nullptr;   // the object tagged "ps"
    bool gateOpen = false;                    // start gate, copied from the online race every frame
    engine::Canvas* onlineResults = nullptr;  // multiplayer results layout
    engine::Canvas* singleResults = nullptr;  // single-player results layout
    engine::Text* singleTime = nullptr;       // time on the single-player results
    engine::Text* singleCoins = nullptr;      // balance on the single-player results
    engine::Text* singleTitle = nullptr;      // the title of the single-player results
    engine::Text* bestTimeText = nullptr;     // the level's best time on the results
    engine::Text* medalText = nullptr;        // the medal of that best time, and the next one
    engine::GameObject* newBestMark =
        nullptr;                            // the "NEW BEST" mark, shown when this run set the best
    engine::Text* saveStatus = nullptr;     // "NOT SAVED: why" on the results, else empty
    engine::Text* serverNote = nullptr;     // on the results: a finish or time the server refused
    bool riderDown = false;                 // fallen and not yet continued: the run cannot finish
    engine::Button* continueYes = nullptr;  // YES of the continue offer, greyed while it cannot pay
    bool placeAwardPending = false;         // online: the place's coins wait for the final places
    int placeAwardSlot = 0;  // ... with the level and the best time to save them with
    float placeAwardTime = 0;

    void start() override;
    // The level goes: the replay desk hears that its race is over.
    void onDestroy() override;
    void update() override;

    void pause();
    void resume();
    void quitLevel();
    void restartLevel();

    // The rider fell: slow motion behind the fall panel.
    void riderFell();
    // The continue offer, and paying for it (5 coins).
    void offerContinue();
    void payContinue();
    void declineContinue();
    // A rewarded video, credited later by the main menu.
    void showRewardedAd();
    // The level end: the scooter left the finish zone with its coins and time.
    void levelEnd(int coinsCollected, float score);
    // Pays the place's coins once the online places are final.
    void awardPlace();
    // Watching the race just ridden, from the results.
    void watchReplay();
    // Leaving the results panel.
    void leaveResults();

    static constexpr float kFallTimeScale = 0.7f;           // game speed after a fall
    static constexpr float kGhostAlpha = 0.45f;             // opacity of the best run's ghost
    static constexpr int kContinuePrice = 5;                // coins a continue costs
    static constexpr int kSingleAward = 5;                  // coins for finishing alone
    static constexpr int kPlaceAward[4] = {20, 15, 10, 5};  // coins for the four places online
    static constexpr const char* kNoFinish =
        "no finish";  // the results of a run whose rider is down
    static constexpr const char* kLeftMark =
        " (left)";  // after the name of a racer who left the room
    static constexpr const char* kProvisionalMark =
        " (provisional)";  // after a placed name while a racer still rides

    // Names over the other scooters: metres over a scooter, and the nearest two names may stand
    // apart across (metres) before the later one goes a line (metres) higher.
    static constexpr float kLabelAbove = 2.0f;
    static constexpr float kLabelApart = 2.6f;
    static constexpr float kLabelLine = 0.45f;

  private:
    medals::Table medals_;  // every level's medal times, read at level start
    OnlineRace* onlineRace() const;
    AudioManager* audio() const;
    replay::Desk* replays() const;
    // A replay is being played: nothing of the race is saved or posted.
    bool replaying() const;
    void setLoop(bool on) const;
    void hideRacePanels();
    void clickAndIntro() const;
    void postBest(float best, int level);
    void showBest(float best, bool beaten, int slot);
    void showNoFinish(int slot);
    void showNotSaved(const std::string& why, int slot);
    void showServerNote(const OnlineRace& online);
    // A finish on a level played from its file: kept in the services store. False when the
    // race is on none.
    bool keepCustomFinish(float score);
    // Handlers of the store's answers check it first: the race may be gone by then.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

void registerRaceControllerType(engine::TypeRegistry& types);
