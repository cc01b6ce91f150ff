#pragma once
// The race controller of a level scene: level start, the start gate, the
// multiplayer relay of positions and results, pause, quit and restart. The
// fall, the paid continue and the level end use the same fields.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "save/warehouse.h"

namespace engine {
class Button;
class Canvas;
class FixedJoint;
class GameObject;
class SpringJoint;
class Text;
class TypeRegistry;
}  // namespace engine
class audioman;
class ps;

class maestro : public engine::Component {
  public:
    std::vector<float> score0;              // best time per level, seconds (20 entries, 0 = none)
    int coins = 0;                          // coin balance from the save record
    engine::GameObject* pauseb = nullptr;   // pause button (scene)
    engine::GameObject* play = nullptr;     // resume button (scene)
    engine::GameObject* quit = nullptr;     // quit button (scene)
    engine::GameObject* restart = nullptr;  // restart button (scene)
    engine::GameObject* panel = nullptr;    // pause menu panel (scene)
    engine::GameObject* panel2 = nullptr;   // fall panel (scene)
    engine::GameObject* player = nullptr;   // the player's scooter (scene)
    engine::Text* playername = nullptr;     // own name label in a multiplayer race
    engine::GameObject* result = nullptr;   // results panel (scene)
    engine::Text* result1 = nullptr;        // names of the first to fourth finishers
    engine::Text* result2 = nullptr;
    engine::Text* result3 = nullptr;
    engine::Text* result4 = nullptr;
    engine::Text* result1t = nullptr;  // their times
    engine::Text* result2t = nullptr;
    engine::Text* result3t = nullptr;
    engine::Text* result4t = nullptr;
    engine::Text* coinst = nullptr;          // coin balance on the multiplayer results
    std::string pname;                       // player name from the save record
    save::Upgrades upgrades;                 // upgrade levels from the save record
    bool paused = false;                     // halted by the pause menu or a fall
    bool finished = false;                   // the level end has run
    engine::GameObject* dj = nullptr;        // the object named "audioman"
    engine::GameObject* save = nullptr;      // the object named "saveman"
    std::optional<save::warehouse> data;     // the save record read at level start
    std::string destination;                 // save file path
    engine::Canvas* c1 = nullptr;            // canvas whose position the results panel takes
    engine::GameObject* paypanel = nullptr;  // continue offer panel
    engine::Text* paycoins = nullptr;        // balance on the continue offer
    engine::GameObject* adman = nullptr;     // the object tagged "adman"
    engine::FixedJoint* waist = nullptr;     // rider's waist joint
    engine::SpringJoint* torso = nullptr;    // rider's torso joint
    engine::GameObject* tib = nullptr;       // rider body
    engine::GameObject* bikebody = nullptr;  // scooter body, where the rider is put back
    engine::GameObject* player2 = nullptr;   // the other racers' objects
    engine::GameObject* player3 = nullptr;
    engine::GameObject* player4 = nullptr;
    engine::Text* player2name = nullptr;
    engine::Text* player3name = nullptr;
    engine::Text* player4name = nullptr;
    engine::GameObject* ps = nullptr;         // the object tagged "ps"
    bool allready = false;                    // start gate, copied from ps every frame
    engine::Canvas* resultcanvas1 = nullptr;  // multiplayer results layout
    engine::Canvas* resultcanvas2 = nullptr;  // single-player results layout
    engine::Text* resultsingle = nullptr;     // time on the single-player results
    engine::Text* coinssingle = nullptr;      // balance on the single-player results
    engine::Text* resulttitle = nullptr;      // the title of the single-player results
    engine::Text* resultbest = nullptr;       // the level's best time on the results
    engine::GameObject* newbest = nullptr;  // the "NEW BEST" mark, shown when this run set the best
    bool riderdown = false;                 // fallen and not yet continued: the run cannot finish
    engine::Button* yes = nullptr;          // YES of the continue offer, greyed while it cannot pay

    void start() override;
    void update() override;

    void pause();
    void unpause();
    void quitlevel();
    void restartlevel();

    // The rider fell: slow motion behind the fall panel.
    void zerohealth();
    // The continue offer, and paying for it (5 coins).
    void payforhealth();
    void yespay();
    void nopay();
    // A rewarded video, credited later by the main menu.
    void showad();
    // The level end: the scooter left the finish zone with its coins and time.
    void levelend(int addcoins, float score);
    // Leaving the results panel.
    void finishquit();

    static constexpr float kFallTimeScale = 0.7f;           // game speed after a fall
    static constexpr int kContinuePrice = 5;                // coins a continue costs
    static constexpr int kSingleAward = 5;                  // coins for finishing alone
    static constexpr int kPlaceAward[4] = {20, 15, 10, 5};  // coins for the four places online
    static constexpr const char* kNoFinish =
        "no finish";  // the results of a run whose rider is down
    static constexpr const char* kLeftMark =
        " (left)";  // after the name of a racer who left the room

  private:
    ::ps* online() const;
    audioman* audio() const;
    void setLoop(bool on) const;
    void hideRacePanels();
    void clickAndIntro() const;
    void postbest(float best, int level);
    void showbest(float best, bool beaten);
    void nofinish(int slot);
};

void registerMaestroType(engine::TypeRegistry& types);
