#pragma once
// The game-services platform with a game server behind it: real-time rooms
// (quick games matched by the server, race messages relayed by it) and the
// level leaderboards go to the server; profiles, achievements and offline
// play stay with the platform on this machine, which this one wraps. The
// game cannot tell which of the two answers.
//
// Everything the game sees runs on the frame thread: the connection is
// serviced once per frame, without waiting, by a task the game runs between
// frames, and every notification and completion is delivered from there,
// never inside the call that started it. Two things alone happen on threads
// of their own: the server's name is looked up (a slow resolver never holds a
// frame), and while a frame takes long (a disk that is slow to write a save,
// say) a keeper services the connection, so acknowledgements and pings go on
// and the server does not take the game for gone; what it receives waits for
// the next frame.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/services.h"
#include "engine/net/address.h"
#include "engine/net/peer.h"
#include "engine/net/protocol.h"
#include "engine/net/secure_channel.h"
#include "engine/services/level_share.h"
#include "engine/services/local_services.h"
#include "engine/services/waiting_room_screen.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace engine {
class Game;
}

namespace engine::services {

struct NetOptions {
    std::string server;                     // "HOST:PORT"; empty: no server configured
    std::filesystem::path tokenFile;        // the account tokens, one per server (mode 0600)
    std::filesystem::path keyFile;          // each server's public key as first met (pinned)
    std::vector<std::string> leaderboards;  // identifiers of the level boards, level 1 first
    int timeoutMs = 5000;                   // an answer (the boards) awaited this long is lost
    // A server from which nothing at all was heard this long is out of reach (its acknowledgements
    // and pings count as much as its messages; engine/net/peer.h): an idle connection pings five
    // times a second both ways, so a network that loses 30% of the packets each way never keeps
    // the server silent this long. A race whose server died is given up after it and the game is
    // back on the level select well within 5 s.
    int linkTimeoutMs = 4000;
    int connectTimeoutMs = 10000;  // ... and one that takes this long to answer at all
    // A frame thread that has not serviced the connection for this long is stalled: the keeper
    // services it meanwhile (ms).
    int stallMs = 100;
};

class NetServices : public GameServices {
  public:
    // Serves one game for its whole life; local answers what the server does not.
    NetServices(Game& game, std::unique_ptr<LocalServices> local, NetOptions options);
    ~NetServices() override;
    NetServices(const NetServices&) = delete;
    NetServices& operator=(const NetServices&) = delete;

    // The account: the local platform's profile, signed in to the server too.
    void initialise(const ServicesConfig& config) override { local_->initialise(config); }
    void setDebugLogging(bool on) override { local_->setDebugLogging(on); }
    void activate() override { local_->activate(); }
    bool isSignedIn() const override { return local_->isSignedIn(); }
    void signIn(Completion done) override;
    void setPopupGravity(int gravityValue) override { local_->setPopupGravity(gravityValue); }
    std::string displayName() const override { return local_->displayName(); }
    void signOut() override { local_->signOut(); }
    void reportAchievement(const std::string& id, double percent, Completion done) override {
        local_->reportAchievement(id, percent, std::move(done));
    }
    // Kept on this machine as before, and posted to the server when there is
    // one; the completion tells the server's answer then.
    void reportScore(std::int64_t score, const std::string& leaderboardId,
                     Completion done) override;
    // The server takes the time only once it has ridden the replay again to it.
    void reportProvedScore(std::int64_t score, const std::string& leaderboardId,
                           std::vector<std::uint8_t> replay, Completion done) override;
    std::string scoreRefusal() const override { return scoreRefusal_; }
    // The server keeps the replays of its boards' times.
    bool downloadRun(const std::string& leaderboardId, int place, RunDone done) override;
    // Online, the server's boards (with this machine's achievements page);
    // offline, or when the server does not answer in time, this machine's.
    void showLeaderboards() override;
    // Custom levels' records are this machine's.
    bool keepLevelRun(const LevelKey& level, std::int64_t ms, std::vector<std::uint8_t> replay,
                      LevelDone done) override {
        return local_->keepLevelRun(level, ms, std::move(replay), std::move(done));
    }
    bool levelRecord(const LevelKey& level, LevelDone done) override {
        return local_->levelRecord(level, std::move(done));
    }
    bool setLevelAuthorTime(const LevelKey& level, std::int64_t ms, Completion done) override {
        return local_->setLevelAuthorTime(level, ms, std::move(done));
    }

    // Rooms, as GameServices describes them.
    bool requestQuickGame(int minOpponents, int maxOpponents, int variant,
                          RoomListener* listener) override;
    void showWaitingRoom() override;
    RoomStatus roomStatus() const override { return status_; }
    std::string roomError() const override { return error_; }
    Participant localParticipant() const override { return self_; }
    std::vector<Participant> participants() const override { return members_; }
    void clearRoomListener(RoomListener* listener) override;
    void leaveRoom() override;
    void raceComputersInstead() override;
    void sendUnreliableToAll(std::span<const std::uint8_t> payload) override;
    std::uint64_t messagesSent() const override { return sent_; }
    // The game server keeps the clock of every race it relays.
    bool keepsRaceClock() const override { return true; }
    void reportReady() override;
    void reportFinish(double seconds) override;

    // Players' levels go to the server.
    bool publishLevel(const std::string& name, std::vector<std::uint8_t> file, std::int64_t ms,
                      std::vector<std::uint8_t> replay,
                      std::function<void(ShareAnswer, LevelKey)> done) override;
    bool postLevelTime(const LevelKey& level, std::int64_t ms, std::vector<std::uint8_t> replay,
                       std::function<void(ShareAnswer)> done) override;
    bool browseLevels(LevelOrder order, std::uint32_t page,
                      std::function<void(ShareAnswer, LevelShelf)> done) override;
    bool downloadLevel(const LevelKey& level,
                       std::function<void(ShareAnswer, std::vector<std::uint8_t>)> done) override;
    bool levelBoard(const LevelKey& level,
                    std::function<void(ShareAnswer, LevelBoardPage)> done) override;

    LocalServices& local() { return *local_; }
    // The waiting-room screen while it is shown; null otherwise.
    const WaitingRoomScreen* waitingRoom() const;
    // True while signed in to the server.
    bool online() const { return link_ == Link::kReady; }

  private:
    enum class Link { kNone, kResolving, kConnecting, kKeying, kSigningIn, kReady };
    // A name lookup on a thread of its own, which may outlive this object (a resolver that
    // hangs past the game's end): it shares only this.
    struct Lookup {
        std::mutex mutex;
        bool done = false;
        std::uint32_t host = 0;  // IPv4 address as ENet keeps it; 0: not found
    };
    struct PendingScore {
        std::uint8_t board = 0;
        std::int64_t score = 0;
        Completion done;
        bool sent = false;
        std::vector<std::uint8_t> replay;  // sent in pieces with the time; empty: the time alone
    };
    struct PendingRun {
        std::uint8_t board = 0, place = 0;
        RunDone done;
        bool sent = false;
        BoardRun run;  // the pieces so far
    };

    void connect();
    void connectTo(std::uint32_t host);  // once the server's address is known
    bool knock();                        // (again) asks the server for a connection
    void flush();
    // The keeper's loop (see above); wire_ guards everything of ENet it and the frame thread share.
    void keep(std::stop_token stop);
    void disconnect();
    void schedulePoll();
    void poll();
    void onConnected();
    void onPacket(std::span<const std::uint8_t> bytes);
    void onKeyReply(const net::KeyReply& reply);
    void onMessage(const net::Message& message);
    // shown: what the waiting room says, when it is more than that the server is out of reach.
    void onLinkLost(const std::string& why, const std::string& shown = "");
    void onReady();
    void sendRequest();
    void sendControl(const net::Message& message);
    void sendHello();
    bool roomOpen() const;
    void failRoom(std::string why);
    void endRoom();  // forgets the room; its listener hears leftroom() next frame
    void later(FrameTask task);
    std::string helloName() const;
    void boardsFailed(const std::string& why);
    // Sends the level requests that wait, once signed in (after connecting if need be).
    void shareNow();
    // A room of another server of the same database holds this game: connect there, sign in with
    // the same account and take the seat with the ticket.
    void onRedirect(const net::Redirect& m);
    // The configured server again, after a room elsewhere.
    void goHome();
    bool away() const { return address_ && home_ && address_->text() != home_->text(); }
    // The server whose account token this game keeps: the configured one, wherever it races.
    std::string accountServer() const { return (home_ ? home_ : address_)->text(); }

    Game& game_;
    std::unique_ptr<LocalServices> local_;
    NetOptions options_;
    std::recursive_mutex wire_;
    std::vector<ENetEvent> stalled_;                // what the keeper received, for the next frame
    std::chrono::steady_clock::time_point polled_;  // the frame thread's last service
    std::uint64_t session_ = 0;                     // a new host_ each connection
    std::shared_ptr<Lookup> lookup_;                // the server's name being looked up
    std::optional<net::ServerAddress> address_;     // the server connected to
    std::optional<net::ServerAddress> home_;        // the configured one
    std::optional<net::PublicKey> hostKey_;         // the key the redirect gave for address_
    std::optional<net::Token> ticket_;              // the seat to take once signed in there
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    Link link_ = Link::kNone;
    std::chrono::steady_clock::time_point connectStarted_;
    std::uint32_t serverHost_ = 0;  // the server's IPv4 address, as ENet keeps it
    net::Liveness live_;            // peer_'s data points at live_.hearing
    bool freshAccount_ = false;     // the stored token was refused: asked for a new account
    net::KeyPair connectionKeys_;   // this connection's own, offered to the server
    std::optional<net::SecureChannel> channel_;  // once the keys are exchanged
    bool pollPosted_ = false;

    RoomListener* listener_ = nullptr;
    RoomListener* leftFor_ = nullptr;    // hears leftroom() on the next frame
    RoomListener* offeredTo_ = nullptr;  // hears racecomputers() on the next frame
    RoomStatus status_;
    std::string error_;
    std::optional<net::QuickGame> request_;  // sent once signed in
    Participant self_;
    std::vector<Participant> members_;
    std::uint64_t sent_ = 0;
    std::deque<PendingScore> scores_;
    std::deque<PendingRun> runs_;
    std::string scoreRefusal_;  // the server's reason for the last score it did not take
    std::vector<std::optional<BoardView>> pages_;  // the boards asked for, as they come
    size_t pagesMissing_ = 0;
    std::chrono::steady_clock::time_point pagesAsked_;
    std::unique_ptr<WaitingRoomScreen> room_;
    LevelShare share_{[this](FrameTask t) { later(std::move(t)); },
                      std::chrono::milliseconds(options_.timeoutMs)};
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // posted tasks check it first
    std::condition_variable_any keeperWake_;
    std::jthread keeper_;  // last: stops and joins first
};

// The account tokens the game keeps, one per server, in a file only its user
// may read (mode 0600). Tokens are never written anywhere else.
std::optional<net::Token> loadToken(const std::filesystem::path& file, const std::string& server);
// The public key a server showed at first contact, and keeping a new one.
std::optional<net::PublicKey> loadServerKey(const std::filesystem::path& file,
                                            const std::string& server);
bool storeServerKey(const std::filesystem::path& file, const std::string& server,
                    const net::PublicKey& key);
// Writes the file whole (a temporary file renamed into place); false on failure.
bool storeToken(const std::filesystem::path& file, const std::string& server,
                const std::optional<net::Token>& token);

}  // namespace engine::services
