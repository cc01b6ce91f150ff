#pragma once
// The race state that outlives scene changes: play mode, the local slot, the
// start gate and the readiness behind it, the racers' names, the four slot
// markers and the results table. Also launches single-player levels, and is
// the game's one contact with the game-services platform: set-up, sign-in,
// achievements, the level leaderboards and their screen.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/services.h"

namespace engine {
class GameObject;
class TypeRegistry;
}  // namespace engine

// Also the listener of the online room it asks for: the room's notifications
// and the race messages of the other games arrive here.
class OnlineRace : public engine::Component, public engine::RoomListener {
  public:
    // The most recently created online play component.
    static OnlineRace* instance;

    // What the results table shows for a place nobody has taken.
    inline static const std::array<std::string, 4> kEmptyPlaces = {"1st", "2nd", "3rd", "4th"};

    bool quickGame = false;  // a quick game was requested; gates every race message
    std::array<std::string, 4> placeNames =
        kEmptyPlaces;                              // results: name per place, "1st"... while empty
    std::array<float, 4> placeTimes{};             // seconds per place; 0 while the place is empty
    std::string username;                          // signed-in display name; kept when signed out
    std::array<std::string, 4> racerNames;         // racer names by slot
    std::array<engine::GameObject*, 4> markers{};  // slot markers (scene)
    int quickGameLevel = 0;                        // level of the last quick game requested
    engine::GameObject* ownMarker = nullptr;       // the local racer's marker
    int ownSlot = 0;                               // local slot 1..4; 0 before the first room
    std::array<bool, 4> vacant{};  // nobody holds the slot (only 3 and 4 can be vacant)
    bool gateOpen = false;         // the race may start
    bool single = false;           // single-player mode

    ~OnlineRace() override;
    void awake() override;
    void start() override;
    void update() override;

    // Loads level n (1 to 20) as a single-player race.
    void launchSingle(int level);
    // Asks for an online quick game on level n (1 to 20): the level loads
    // when the room connects. CreateQuickGame1 ... CreateQuickGame20 call it.
    void createQuickGame(int n);
    // Enters a finish (racer's name, seconds) in the first free place.
    void placeFinish(const std::string& name, float seconds);
    // Ends the online race: race messages stop and the room is left.
    void leaveOnlineRace();
    // Tells the other games that slot `slot` is ready (repeated, see below).
    void sendReady(int slot);
    // Tells the other games of the local finish (repeated, see below).
    void sendFinish(const std::string& name, float seconds);

    // Signs the player in unless already signed in.
    void signIn();
    // Signs out; username keeps the last name.
    void signOut();
    // Signs out and in again, so the player may pick another account.
    void switchAccount();
    // Unlocks an achievement (reports 100 percent).
    void unlockAchievement(const std::string& id);
    // Posts a level's time, in milliseconds, to that level's leaderboard
    // (levels 1 to 20; any other level posts nothing).
    void postLevelTime(std::int64_t milliseconds, int level);
    // Opens the platform's screen of every leaderboard.
    void showLeaderboards();

    // Readiness of the four slots (set by the room and the race messages).
    bool ready(int slot) const;
    void setReady(int slot, bool on);
    // Empties the results table and the readiness flags.
    void resetRace();
    // The racer of slot 1..4 left the room during this race.
    bool hasLeft(int slot) const;

    // Room notifications (engine::RoomListener), on the frame thread.
    void roomsetupprogress(float percent) override;
    void roomconnected(bool success) override;
    void leftroom() override;
    void participantleft(const engine::Participant& participant) override;
    void peersconnected(const std::vector<std::string>& participantIds) override;
    void peersdisconnected(const std::vector<std::string>& participantIds) override;
    void messagereceived(bool isReliable, const std::string& senderId,
                         std::span<const std::uint8_t> data) override;

    // The transport loses messages: "ready" goes again at this interval until
    // the local race has started and for kReadyAfterStart seconds after (a
    // lost one would keep another game's gate shut), "finish" kFinishSends
    // times in all. Real seconds: pauses and the frozen results do not stop them.
    static constexpr float kResendInterval = 0.5f;
    static constexpr float kReadyAfterStart = 3.0f;
    // Relayed through a server, a message crosses the network twice: with a
    // fifth of the packets lost each way, a copy is lost 36% of the time, so
    // five copies lose a finish one time in 170 and ten one time in 27,000.
    static constexpr int kFinishSends = 10;

  private:
    void send(const std::string& text);
    void resend();
    void setUpServices();
    void onSignedIn(bool success);
    void failRoom(const std::string& why);
    // The slot 1..4 of a participant of the room, 0 when it holds none.
    int slotOf(const std::string& participantId) const;
    std::array<bool, 4> ready_{};         // readiness by slot
    std::array<std::string, 4> slotids_;  // participant identifier by slot; empty: nobody
    std::array<bool, 4> finished_{};      // a finish of that slot was placed
    std::array<bool, 4> left_{};          // that slot's racer left the room
    int readyslot_ = 0;                   // slot announced by sendready; 0: nothing to repeat
    float readyclock_ = 0;                // real seconds since "ready" last went
    float sincestart_ = 0;                // real seconds since the gate opened
    std::string finishtext_;              // the last "finish" sent, while it is repeated
    int finishleft_ = 0;                  // repeats of it still to send
    float finishclock_ = 0;
};

void registerOnlineRaceType(engine::TypeRegistry& types);
