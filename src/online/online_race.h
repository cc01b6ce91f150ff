#pragma once
// The race state that outlives scene changes: play mode, the local slot, the
// start gate and the readiness behind it, the racers' names, the four slot
// markers and the results table. Also launches single-player levels, and is
// the game's one contact with the game-services platform: set-up, sign-in,
// achievements, the level leaderboards and their screen.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/services.h"
#include "engine/math.h"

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
    bool computers = false;        // ... a race against the computer racers (single is set too)

    ~OnlineRace() override;
    void awake() override;
    void start() override;
    void update() override;

    // Loads level n (1 to 20) as a single-player race.
    void launchSingle(int level);
    // Loads level n (1 to 20) as a single-player race against the two computer racers, in the
    // third and fourth places of a room nobody else came to (the waiting room's offer).
    void raceComputers(int level);
    // Asks for an online quick game on level n (1 to 20): the level loads
    // when the room connects. CreateQuickGame1 ... CreateQuickGame20 call it.
    void createQuickGame(int n);
    // Enters a finish (racer's name, seconds) in the table by time: the fastest first, whenever
    // its finish became known, and racers who left unfinished after every finisher.
    void placeFinish(const std::string& name, float seconds);
    // Ends the online race: race messages stop and the room is left.
    void leaveOnlineRace();
    // Tells the other games where the local racer's marker is, once for each physics step: its
    // placer calls it each frame, right after it has moved the marker to the scooter.
    void sendOwnPosition();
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
    // With the replay of the run (its file's bytes) when there is one: a server proves the
    // time by riding it again.
    void postLevelTime(std::int64_t milliseconds, int level, std::vector<std::uint8_t> replay = {});
    // Opens the platform's screen of every leaderboard.
    void showLeaderboards();

    // The name a computer racer in an empty slot (3 or 4) goes by: "Computer 1", "Computer 2".
    static std::string computerName(int slot) { return "Computer " + std::to_string(slot - 2); }

    // Readiness of the four slots (set by the room and the race messages).
    bool ready(int slot) const;
    void setReady(int slot, bool on);
    // Empties the results table and the readiness flags.
    void resetRace();
    // The racer of slot 1..4 left the room during this race.
    bool hasLeft(int slot) const;
    // A results place's time as shown: the seconds, or "DNF" for a racer who left unfinished.
    std::string placeTimeText(int place) const;
    // True once every racer of the room has finished or left: the places are final. Before
    // that they are provisional (a later finish with a better time goes above).
    bool resultsFinal() const;
    // The place 1..4 a racer's name holds in the results table; 0 when it holds none.
    int placeOf(const std::string& name) const;
    // True when the platform opens the gate and takes the finishes (a game server).
    bool serverClock() const { return serverClock_; }
    // Why the server did not take the local finish; empty when it did or was not asked.
    const std::string& finishRefusal() const { return refusal_; }
    // Why the server did not take the last time posted to a leaderboard; empty when it did, or
    // before its answer.
    const std::string& boardRefusal() const { return boardRefusal_; }

    // A place's time that marks a racer who left the race unfinished (shown as "DNF").
    static constexpr float kDidNotFinish = -1;
    // Remote racers are drawn this far behind the newest position heard of them, between the two
    // positions around that moment, so a lost or late message leaves no jump and no stop
    // (seconds of real time: about six messages).
    static constexpr double kInterpolationDelay = 0.1;
    // The least delay of a remote game's positions is taken over windows of this many seconds
    // (the last whole one and the one under way), as queues on the way come and go.
    static constexpr double kLeastDelayWindow = 1.0;
    // The drawn offset follows that least delay by at most this share of a frame's length each
    // frame, and jumps to it when the two differ by more than kOffsetJump seconds.
    static constexpr double kOffsetSlew = 0.2;
    static constexpr double kOffsetJump = 0.25;

    // Room notifications (engine::RoomListener), on the frame thread.
    void roomsetupprogress(float percent) override;
    void roomconnected(bool success) override;
    void leftroom() override;
    void participantleft(const engine::Participant& participant) override;
    void peersconnected(const std::vector<std::string>& participantIds) override;
    void peersdisconnected(const std::vector<std::string>& participantIds) override;
    void messagereceived(bool isReliable, const std::string& senderId,
                         std::span<const std::uint8_t> data) override;
    void gateopens(std::chrono::steady_clock::time_point when) override;
    void racerfinished(const std::string& participantId, double seconds) override;
    void finishrefused(const std::string& why) override;
    void racecomputers() override { raceComputers(quickGameLevel); }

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
    struct Sample {
        double at = 0;       // when the sender's scooter stood there, seconds of the sender's clock
        float x = 0, y = 0;  // world metres
        float angle = 0;     // degrees
    };
    // How a remote game's clock maps onto this game's frame clock: the least delay seen (the
    // path without queueing) over the last second or two, and the offset drawn by, which follows
    // it a little each frame so the remote scooter never stops or runs back for it.
    struct Playout {
        double least = 0, leastBefore = 0;  // seconds: this clock minus the sender's, least seen
        double bucket = -1;                 // this clock's seconds when `least` began
        double offset = 0;                  // seconds: the offset the scooter is drawn by
        bool placed = false;                // offset is set
    };
    void send(const std::string& text);
    void moveRemotes();
    void resend();
    void setUpServices();
    void onSignedIn(bool success);
    void failRoom(const std::string& why);
    // The slot 1..4 of a participant of the room, 0 when it holds none.
    int slotOf(const std::string& participantId) const;
    std::array<bool, 4> ready_{};         // readiness by slot
    std::array<std::string, 4> slotIds_;  // participant identifier by slot; empty: nobody
    std::array<bool, 4> finished_{};      // a finish of that slot was placed
    std::array<bool, 4> left_{};          // that slot's racer left the room
    bool ownTaken_ = false;               // the server answered the local finish
    int readySlot_ = 0;                   // slot announced by sendready; 0: nothing to repeat
    float readyClock_ = 0;                // real seconds since "ready" last went
    float sinceStart_ = 0;                // real seconds since the gate opened
    std::string finishText_;              // the last "finish" sent, while it is repeated
    int finishRepeats_ = 0;               // repeats of it still to send
    float finishClock_ = 0;
    bool serverClock_ = false;  // the platform opens the gate and takes the finishes
    std::optional<std::chrono::steady_clock::time_point> gateAt_;
    std::array<std::deque<Sample>, 4> heard_;  // recent positions by slot, oldest first
    std::array<Playout, 4> playout_;
    // The physics step of the local scooter's last position sent: a frame without a step of its
    // own sends nothing.
    struct Sent {
        std::uint64_t step = 0;
        bool any = false;
    } sent_;
    std::string refusal_;
    std::string boardRefusal_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // completions check it first
    // How smoothly the remote scooters moved, for the log at the end of a race: drawn frames
    // of a remote scooter that was moving, those in which it stood still, the longest stop.
    struct Smoothness {
        std::array<engine::Vec3, 4> drawn{};
        std::array<double, 4> stillFor{};  // seconds of real time
        std::uint64_t moving = 0, still = 0;
        double longest = 0;
        std::chrono::steady_clock::time_point last;
        bool logged = false;  // the figures went to the log
    } smooth_;
    // The figures above, once a race, when its places are final or the race is left.
    void logSmoothness();
};

void registerOnlineRaceType(engine::TypeRegistry& types);
