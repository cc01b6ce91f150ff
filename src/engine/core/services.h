#pragma once
// The game-services platform as the game sees it: the player's account
// (sign-in, display name), achievements, leaderboards and their screen, and
// real-time rooms with their messages. A backend may keep everything on this
// machine or talk to a server; the game cannot tell which. Completion handlers
// and notifications always run on the frame thread between frames, never
// inside the call that starts them.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Work handed to the frame thread, run between frames (Game::post).
using FrameTask = std::function<void()>;
// Hands a task to the frame thread.
using FramePoster = std::function<void(FrameTask)>;
// Told whether the operation it was given to succeeded.
using Completion = std::function<void(bool success)>;

// A level that is not one of the game's own (the player's, or one downloaded) is known by
// the SHA-256 of its file's bytes.
using LevelKey = std::array<std::uint8_t, 32>;

// What the platform keeps of such a level for the signed-in player.
struct LevelRecord {
    std::int64_t bestMs = 0;           // the player's best finish; 0: none yet
    std::vector<std::uint8_t> replay;  // that finish's replay file, for its ghost
    std::int64_t authorMs = 0;         // the author's time the medals are measured by; 0: unknown
    bool improved = false;             // (after a run is kept) the run just kept is the best
};
// Told the level's record; nullopt when it could not be read or kept.
using LevelDone = std::function<void(std::optional<LevelRecord>)>;

// A run of a leaderboard's top ten, downloaded to race its ghost.
struct BoardRun {
    bool ok = false;
    std::string why;                   // for the player, when not ok
    std::string name;                  // whose run it is
    std::int64_t score = 0;            // its time, milliseconds
    std::vector<std::uint8_t> replay;  // the replay file's bytes
};
using RunDone = std::function<void(BoardRun)>;

// --- players' levels shared through a game server ------------------------------------------
// One level as the server lists it.
struct SharedLevel {
    LevelKey level{};
    std::string name;
    std::string author;         // the publishing player's name
    std::int64_t authorMs = 0;  // the author's proved time, which the medals are set from
    std::uint32_t plays = 0;    // downloads so far
    std::uint32_t bytes = 0;    // the file's size
};
enum class LevelOrder { kNewest, kMostPlayed, kName };
// A page of the server's levels.
struct LevelShelf {
    std::vector<SharedLevel> levels;
    std::uint32_t page = 0;
    bool more = false;  // a later page has levels
};
// A line of a level's board.
struct LevelBoardLine {
    int rank = 0;
    std::string name;
    std::int64_t ms = 0;
    bool operator==(const LevelBoardLine&) const = default;
};
struct LevelBoardPage {
    std::vector<LevelBoardLine> top;     // best first
    std::optional<LevelBoardLine> mine;  // the signed-in player's, if any
};
// How a request about shared levels went: why not, for the player, when it failed.
struct ShareAnswer {
    bool ok = false;
    std::string why;
};

// Optional features a client may ask for when it initialises the platform.
// A game that needs none of them leaves every one off.
struct ServicesConfig {
    bool savedGames = false;             // game saves kept by the platform
    bool requestEmail = false;           // the player's e-mail address
    bool requestIdToken = false;         // an identity token for the game's own server
    bool requestServerAuthCode = false;  // a one-time code the game's server trades for access
    std::vector<std::string> scopes;     // extra permission scopes
    std::string accountName;             // sign in to this account; empty: the platform chooses
    std::function<void(const std::string& invitationId)> onInvitation;  // a room invitation arrived
    std::function<void(const std::string& matchId)> onMatch;  // a turn-based match arrived
};

// Where the platform's pop-up notifications sit, as a gravity: one vertical
// and one horizontal value added together. Vertical alone centres across.
namespace gravity {
inline constexpr int kTop = 48;
inline constexpr int kBottom = 80;
inline constexpr int kCenterVertical = 16;
inline constexpr int kLeft = 3;
inline constexpr int kRight = 5;
inline constexpr int kCenterHorizontal = 1;
inline constexpr int kVerticalMask = 0x70;
inline constexpr int kHorizontalMask = 0x07;
}  // namespace gravity

// A member of a real-time room as the platform gives it. The identifier is
// the platform's, unique within the room; the name is for showing.
struct Participant {
    std::string id;
    std::string name;
    bool operator==(const Participant&) const = default;
};

// Where a quick-game request stands.
struct RoomStatus {
    enum class Phase { kIdle, kConnecting, kSearching, kConnected, kFailed };
    Phase phase = Phase::kIdle;
    float percent = 0;               // set-up progress, 0 to 100
    std::vector<std::string> found;  // names of the players matched so far, self included
};

// The race time RoomListener::racerfinished gives a member whose finish the platform refused.
inline constexpr double kDidNotFinishSeconds = -1;

// Receives the notifications of one real-time room. The platform calls them
// on the frame thread between frames, never inside the call that started the
// request.
class RoomListener {
  public:
    virtual ~RoomListener() = default;
    virtual void roomsetupprogress(float percent) = 0;
    virtual void roomconnected(bool success) = 0;
    virtual void leftroom() = 0;
    virtual void participantleft(const Participant& participant) = 0;
    virtual void peersconnected(const std::vector<std::string>& participantIds) = 0;
    virtual void peersdisconnected(const std::vector<std::string>& participantIds) = 0;
    virtual void messagereceived(bool isReliable, const std::string& senderId,
                                 std::span<const std::uint8_t> data) = 0;

    // With a platform that keeps the race's clock (GameServices::keepsRaceClock):
    // the room's start gate opens at this moment of the steady clock, the same
    // real moment for every game of the room (told again, earlier or later;
    // the earliest holds).
    virtual void gateopens(std::chrono::steady_clock::time_point /*when*/) {}
    // A member's finish as the platform took it, the local racer's too (seconds of race time),
    // or kDidNotFinishSeconds for a member whose finish it refused.
    virtual void racerfinished(const std::string& /*participantId*/, double /*seconds*/) {}
    // The local racer's finish was not taken, and why (for the player).
    virtual void finishrefused(const std::string& /*why*/) {}
    // The player, alone in the waiting room, took the offer of a race against the computer
    // racers: the request is withdrawn (no leftroom() follows) and the game starts that race.
    virtual void racecomputers() {}
};

class GameServices {
  public:
    virtual ~GameServices() = default;

    // --- set-up, once when the game starts --------------------------------
    // Prepares the platform with the client configuration.
    virtual void initialise(const ServicesConfig& config) = 0;
    // Lets the platform write what it does to the game's log.
    virtual void setDebugLogging(bool on) = 0;
    // Makes this platform the one that serves sign-in, achievements and
    // scores; until then those operations fail.
    virtual void activate() = 0;

    // --- the player's account ----------------------------------------------
    // True while a player is signed in.
    virtual bool isSignedIn() const = 0;
    // Signs the local player in; the platform may ask the player which account.
    virtual void signIn(Completion done) = 0;
    // Places the pop-up notifications (see gravity).
    virtual void setPopupGravity(int gravityValue) = 0;
    // The signed-in player's display name; empty while signed out.
    virtual std::string displayName() const = 0;
    // Signs the player out; the next sign-in lets the player pick an account.
    virtual void signOut() = 0;

    // --- achievements and leaderboards -------------------------------------
    // Progress towards an achievement, in percent (100 unlocks it).
    virtual void reportAchievement(const std::string& id, double percent, Completion done) = 0;
    // A score for the signed-in player on one leaderboard. Scores are
    // milliseconds: smaller ranks higher, and each player keeps the best.
    virtual void reportScore(std::int64_t score, const std::string& leaderboardId,
                             Completion done) = 0;
    // The same score with the replay that rode it (the replay file's bytes), for a platform
    // that proves a time by riding its replay again; others take the score alone.
    virtual void reportProvedScore(std::int64_t score, const std::string& leaderboardId,
                                   std::vector<std::uint8_t> /*replay*/, Completion done) {
        reportScore(score, leaderboardId, std::move(done));
    }
    // Downloads the replay of the entry at `place` (0 the best) of a leaderboard's top ten; the
    // completion runs on the frame thread. False when the platform keeps no runs (nothing
    // follows then).
    virtual bool downloadRun(const std::string& /*leaderboardId*/, int /*place*/,
                             RunDone /*done*/) {
        return false;
    }
    // Why the last score whose completion said false was refused, for the player; empty when
    // it was taken or nobody gave a reason.
    virtual std::string scoreRefusal() const { return {}; }
    // Shows the platform's screen of every leaderboard of the game, over the
    // game, which is suspended until the player closes it.
    virtual void showLeaderboards() = 0;

    // --- levels that are not the game's own ---------------------------------
    // Their times, author times and best runs stay apart from the game's own levels: no save
    // file, no leaderboard of the game's. Each call returns false when this platform keeps no
    // such records, and then its handler is never called.
    // Keeps a finish (milliseconds) and its replay file when it beats the player's kept one.
    virtual bool keepLevelRun(const LevelKey& /*level*/, std::int64_t /*ms*/,
                              std::vector<std::uint8_t> /*replay*/, LevelDone /*done*/) {
        return false;
    }
    // The player's record of the level.
    virtual bool levelRecord(const LevelKey& /*level*/, LevelDone /*done*/) { return false; }
    // The time the level's medals are measured by (the published author's time).
    virtual bool setLevelAuthorTime(const LevelKey& /*level*/, std::int64_t /*ms*/,
                                    Completion /*done*/) {
        return false;
    }

    // --- players' levels shared through a game server ------------------------
    // Each returns false when no game server is configured (then its handler is never called);
    // otherwise the handler hears the answer, or why there is none, on a later frame.
    // Publishes a level file with its author's finish (ms) and its replay; the server rides the
    // replay before it takes the level. The handler also gets the level's key.
    virtual bool publishLevel(const std::string& /*name*/, std::vector<std::uint8_t> /*file*/,
                              std::int64_t /*ms*/, std::vector<std::uint8_t> /*replay*/,
                              std::function<void(ShareAnswer, LevelKey)> /*done*/) {
        return false;
    }
    // A finish on a published level, for its board, proved as a publish is.
    virtual bool postLevelTime(const LevelKey& /*level*/, std::int64_t /*ms*/,
                               std::vector<std::uint8_t> /*replay*/,
                               std::function<void(ShareAnswer)> /*done*/) {
        return false;
    }
    virtual bool browseLevels(LevelOrder /*order*/, std::uint32_t /*page*/,
                              std::function<void(ShareAnswer, LevelShelf)> /*done*/) {
        return false;
    }
    // The level's file, checked against its key.
    virtual bool downloadLevel(
        const LevelKey& /*level*/,
        std::function<void(ShareAnswer, std::vector<std::uint8_t>)> /*done*/) {
        return false;
    }
    virtual bool levelBoard(const LevelKey& /*level*/,
                            std::function<void(ShareAnswer, LevelBoardPage)> /*done*/) {
        return false;
    }

    // --- real-time rooms ---------------------------------------------------
    // Asks for an automatically matched real-time room with minOpponents to
    // maxOpponents other players who asked for the same variant; the outcome
    // reaches the listener as room notifications. False when the platform
    // holds no rooms (then no notification follows and roomError() says why).
    // The listener must stay alive until leftRoom() or clearRoomListener().
    virtual bool requestQuickGame(int /*minOpponents*/, int /*maxOpponents*/, int /*variant*/,
                                  RoomListener* /*listener*/) {
        return false;
    }
    // Shows the platform's waiting-room screen (search progress, the players
    // found, a cancel button) over the game until the room connects or is
    // left. Harmless when no request is pending.
    virtual void showWaitingRoom() {}
    // Where the pending request or open room stands, for the waiting-room
    // screen and for tools.
    virtual RoomStatus roomStatus() const { return {}; }
    // Why the last request could not be made or failed, in words a player can
    // read ("no game server is configured", ...); empty when nothing failed.
    virtual std::string roomError() const { return {}; }
    // The local participant and the connected participants of the open room,
    // in the same order on every device of the room; empty without a room.
    virtual Participant localParticipant() const { return {}; }
    virtual std::vector<Participant> participants() const { return {}; }
    // Forgets the listener without leaving (a listener that is going away).
    virtual void clearRoomListener(RoomListener* /*listener*/) {}
    // Leaves the current real-time room; harmless when no room is open. The
    // listener hears leftRoom() afterwards, on the frame thread.
    virtual void leaveRoom() = 0;
    // The player takes the waiting room's offer of a race against the computer racers: the
    // request is withdrawn and its listener hears racecomputers() next frame. Platforms
    // without rooms have nothing to withdraw.
    virtual void raceComputersInstead() {}
    // Sends a payload to every other participant of the room, unreliable.
    // Without a room there is nobody to send to and nothing leaves.
    virtual void sendUnreliableToAll(std::span<const std::uint8_t> payload) = 0;
    // Messages sent so far (for tools and tests).
    virtual std::uint64_t messagesSent() const = 0;
    // True when the platform opens the start gate for the whole room and takes
    // the finishes (by its own clock of the race) rather than the games among
    // themselves; then the game says when it is ready and when it finished.
    virtual bool keepsRaceClock() const { return false; }
    virtual void reportReady() {}
    virtual void reportFinish(double /*seconds*/) {}
};

// A platform with nothing behind it: no account to sign in to, no rooms.
// Every operation that reports back reports failure, through the poster; a
// game made without one has no frame to deliver on and hears nothing.
class OfflineServices : public GameServices {
  public:
    explicit OfflineServices(FramePoster poster = {}) : poster_(std::move(poster)) {}

    void initialise(const ServicesConfig&) override {}
    void setDebugLogging(bool) override {}
    void activate() override {}
    bool isSignedIn() const override { return false; }
    void signIn(Completion done) override { fail(std::move(done)); }
    void setPopupGravity(int) override {}
    std::string displayName() const override { return {}; }
    void signOut() override {}
    void reportAchievement(const std::string&, double, Completion done) override {
        fail(std::move(done));
    }
    void reportScore(std::int64_t, const std::string&, Completion done) override {
        fail(std::move(done));
    }
    void showLeaderboards() override {}
    void leaveRoom() override {}
    void sendUnreliableToAll(std::span<const std::uint8_t>) override {}
    std::uint64_t messagesSent() const override { return 0; }

  private:
    void fail(Completion done) {
        if (poster_ && done) poster_([done = std::move(done)] { done(false); });
    }
    FramePoster poster_;
};

}  // namespace engine
