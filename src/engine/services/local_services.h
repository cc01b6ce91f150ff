#pragma once
// The game-services platform kept on this machine, the game's default: local
// profiles to sign in to, achievements and leaderboards in a SQLite file in
// the data folder, and the platform's own screens drawn over the game. The
// file is touched only by a worker thread, so no frame waits for the disk;
// results come back to the frame thread as posted tasks (Game::post). There
// are no rooms on one machine: nothing is ever sent, and a quick game is
// refused with a reason the waiting-room screen shows.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/services.h"
#include "engine/services/leaderboard_screen.h"
#include "engine/services/popup.h"
#include "engine/services/profile_picker.h"
#include "engine/services/score_store.h"
#include "engine/services/storage_worker.h"
#include "engine/services/waiting_room_screen.h"

namespace engine {
class Game;
}

namespace engine::services {

// A leaderboard the game reports to.
struct LeaderboardInfo {
    std::string id;     // the identifier scores are reported under
    std::string title;  // its name on the leaderboard screen
};

// An achievement the game may unlock, for the achievements page.
struct AchievementInfo {
    std::string id;     // the identifier the game reports progress under
    std::string name;   // its name on the page
    std::string takes;  // what unlocks it, in a few words
};

struct LocalOptions {
    std::filesystem::path database;             // the SQLite file; created if missing
    std::string displayName;                    // default profile; empty: the desktop login name
    std::vector<LeaderboardInfo> leaderboards;  // every leaderboard of the game, in screen order
    std::vector<AchievementInfo> achievements;  // every achievement, in page order
    // Each result arrives at the start of the frame after its call, that
    // frame waiting for the disk if need be: the same frames on every run
    // (headless runs and tests). Off, a result arrives when it is ready.
    bool waitForStorage = false;
    // Pixels from the screen's top to a pop-up shown at the top, below what
    // the game itself keeps there.
    float popupTop = 20;
};

class LocalServices : public GameServices {
  public:
    // Serves one game for its whole life (installed once with Game::setServices).
    LocalServices(Game& game, LocalOptions options);
    ~LocalServices() override;
    LocalServices(const LocalServices&) = delete;
    LocalServices& operator=(const LocalServices&) = delete;

    // The platform's operations, as GameServices describes them.
    void initialise(const ServicesConfig& config) override;
    void setDebugLogging(bool on) override { debug_ = on; }
    void activate() override { active_ = true; }
    bool isSignedIn() const override { return signedIn_; }
    // Signs in to the profile used last (the default profile on a first
    // run); after a sign-out, asks the player to pick or create one.
    void signIn(Completion done) override;
    void setPopupGravity(int gravityValue) override;
    std::string displayName() const override { return signedIn_ ? name_ : std::string(); }
    void signOut() override;
    void reportAchievement(const std::string& id, double percent, Completion done) override;
    void reportScore(std::int64_t score, const std::string& leaderboardId,
                     Completion done) override;
    void showLeaderboards() override;
    bool keepLevelRun(const LevelKey& level, std::int64_t ms, std::vector<std::uint8_t> replay,
                      LevelDone done) override;
    bool levelRecord(const LevelKey& level, LevelDone done) override;
    bool setLevelAuthorTime(const LevelKey& level, std::int64_t ms, Completion done) override;
    // The same screen with boards read elsewhere (a game server), in the order
    // of LocalOptions::leaderboards, whose titles they take; the achievements
    // page still comes from this machine.
    void showBoards(std::vector<BoardView> boards);
    // No rooms here: the waiting-room screen says so (roomError) and goes back.
    void showWaitingRoom() override;
    bool requestQuickGame(int, int, int, RoomListener*) override {
        refused_ = true;
        return false;
    }
    std::string roomError() const override { return refused_ ? kNoRooms : std::string(); }
    void leaveRoom() override {}
    void sendUnreliableToAll(std::span<const std::uint8_t>) override {}
    std::uint64_t messagesSent() const override { return 0; }

    // Test switch: while on, every sign-in is refused, as a platform refuses one.
    void setRefuseSignIn(bool on) { refuseSignIn_ = on; }
    // Blocks until the worker has done every job queued so far; their
    // results still arrive at the start of the next frame (tests, tools).
    void waitIdle() { worker_.waitIdle(); }
    // The platform's screens while they are shown; null otherwise.
    const LeaderboardScreen* leaderboardScreen() const;
    const ProfilePicker* profilePicker() const;
    const Popup* popup() const;
    const WaitingRoomScreen* waitingRoom() const;
    const std::filesystem::path& database() const { return options_.database; }

    static constexpr const char* kNoRooms =
        "Online races need a game server, and none is configured. Races alone work as always.";

    // The desktop user's login name ($USER, else the password database), or "Player".
    static std::string loginName();

  private:
    bool usable(const char* what, Completion& done);
    void later(FrameTask task);
    void deliver(Completion done, bool success);
    void submit(StorageWorker::Job job);
    void schedulePoll();
    void finishSignIn(bool success, const std::string& nameOrReason);
    void showPicker(std::vector<std::string> profiles);
    void showPopup(std::string text);
    // The achievement's name as the page shows it; its id when the game gave none.
    std::string achievementName(const std::string& id) const;
    void showScreen(std::optional<std::vector<BoardView>> given);
    bool shown(const Overlay* overlay) const;
    void note(const std::string& text);  // a debug line
    void warn(const std::string& text);  // a failure: always logged

    Game& game_;
    LocalOptions options_;
    ServicesConfig config_;
    bool initialised_ = false;
    bool active_ = false;
    bool debug_ = false;
    bool signedIn_ = false;
    bool signingIn_ = false;
    bool chooseNext_ = false;  // signed out: the next sign-in asks which profile
    bool refuseSignIn_ = false;
    bool refused_ = false;             // a quick game was asked for (and refused)
    std::string name_;                 // the signed-in profile
    std::vector<Completion> waiting_;  // handlers of the sign-in under way
    int gravity_ = gravity::kBottom | gravity::kCenterHorizontal;
    int lastBoard_ = 0;  // the screen opens on the board last reported to
    bool pollPosted_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // posted tasks check it first
    std::unique_ptr<LeaderboardScreen> screen_;
    std::unique_ptr<ProfilePicker> picker_;
    std::unique_ptr<Popup> popup_;
    std::unique_ptr<WaitingRoomScreen> room_;
    ScoreStore store_;      // the worker's alone
    StorageWorker worker_;  // after store_: stops before the store closes
};

}  // namespace engine::services
