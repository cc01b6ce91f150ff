#pragma once
// The game server: accounts, quick-game matchmaking by variant, rooms of two
// to four players and the relay of their race messages, and the level
// leaderboards, on one ENet host. One loop waits for packets, timers and
// finished store calls and alone touches ENet, clients and rooms; every call
// of the store runs on a worker of its pool (server/worker_pool.h), so no
// client and no slow database can make the relay wait.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/net/peer.h"
#include "engine/net/protocol.h"
#include "engine/net/secure_channel.h"
#include "server/datagram_batch.h"
#include "server/prover.h"
#include "server/store.h"
#include "server/worker_pool.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace server {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string address = "127.0.0.1";  // where to listen; "0.0.0.0" for every interface
    std::uint16_t port = 7777;          // 0: any free port (printed at start)
    std::filesystem::path data;         // folder of the server's key (and the SQLite file)
    // Where accounts and boards live: empty for the SQLite file in the data folder, or a
    // PostgreSQL connection string that several servers share.
    std::string db;
    // The address games are sent to when a room here takes a player of another server of the
    // same database (default: the address listened on).
    std::string publicAddress;
    double statusSeconds = 60;  // a status line in the log this often
    double matchWait = 10;      // seconds a request waits for a fourth player
    size_t roomSize = 4;        // a room connects at once when this many wait (2 to 4)
    // Silence after which a client counts as gone: nothing at all heard from it this long (its
    // race messages, acknowledgements and pings alike; engine/net/peer.h). A live game is heard
    // several times a second on a network that loses 30% of the packets each way, and one that
    // stopped answering is shown to its room as left well within 5 s.
    int peerTimeoutMs = 3500;
    size_t maxClients = 4000;  // connections at once (ENet allows 4095)
    size_t perAddress = 8;     // connections at once from one IP address
    int signInMs = 5000;       // a connection not signed in by then is closed
    int silentMs = 2000;       // ... and one that has said nothing at all by then
    // Peers kept free for newcomers (a few hundredths of maxClients, at least 16): when fewer are
    // free, the oldest connections that have not signed in make room, those that never spoke
    // first, and their addresses may not connect again for a while.
    size_t reserve = 0;            // 0: maxClients / 20, at least 16
    int crowdBanMs = 30000;        // how long an address that crowded the server is refused
    int readyWaitMs = 15000;       // a room member not ready this long after it connected is out
    double racePace = 1;           // games race at this many times real time (headless tests)
    double accountsPerMinute = 5;  // new accounts one IP address may open, sustained
    double accountsBurst = 5;      // ... and at once
    double racePerSecond = 120;    // race messages a member may send, sustained
    double raceBurst = 120;        // ... and at once
    double controlPerSecond = 10;  // other requests (sign-in, scores) per client
    double controlBurst = 60;      // a leaderboard screen asks for its 20 boards at once
    double storePerSecond = 2;     // of those, scores and boards (each a database visit)
    double storeBurst = 45;        // ... and at once: two leaderboard screens and a few scores
    size_t levelsPerAccount = 50;  // players' levels one account may publish
    // Bytes of level files and replays arriving at once, of every client: a flood of uploads is
    // refused busy before it takes the server's memory.
    size_t uploadBudget = 64 << 20;
    int malformedLimit = 16;   // malformed packets before a client is sent away
    double floodLimit = 240;   // dropped over-rate messages, refilled at a tenth
                               // of that per second, before a client is sent away
    size_t workers = 4;        // threads for store calls, each with its own connection
    size_t storeQueue = 1024;  // store calls waiting for a worker before requests are
                               // answered "busy" (a sign-in, a score, a board: one each)
    int storeDelayMs = 0;      // each store call waits this long first (load tests)
    // Opens one connection of the store (one per worker, one for the loop's start and stop);
    // empty: the SQLite file in the data folder, or the --db database. A test's own store.
    std::function<std::unique_ptr<Store>(std::string& error)> openStore;
    // Rides the replay of a posted time again before its board takes it; made on the proof
    // worker's own thread at the first post. Empty: posted times are taken as they come (a
    // server without the game's data, --trust-times), their replays kept all the same.
    ProverMaker prover;
    size_t proofQueue = 32;  // posts waiting for their proof at once, of every account
};

// What the server has dealt with since it started (for its log and tests).
struct Counters {
    std::uint64_t relayed = 0;      // race messages forwarded, per receiver
    std::uint64_t malformed = 0;    // packets dropped as malformed
    std::uint64_t rateDropped = 0;  // race or control messages over a member's rate
    std::uint64_t expelled = 0;     // clients disconnected for abuse
    std::uint64_t posts = 0;        // scores posted
    std::uint64_t storeBusy = 0;    // requests answered "busy" because the store's queue was full
    std::uint64_t proved = 0;       // posted times whose replay finished at them
    std::uint64_t disproved = 0;    // posted times refused before or after riding their replay
    std::uint64_t proofsBusy = 0;   // posts refused because the proof queue was full
    std::uint64_t levelsPublished = 0;  // players' levels taken
    std::uint64_t levelsRefused = 0;    // players' levels and level times refused
};

// scooter-server --status: every server of a shared database as it last told it, on standard
// output; 0, or 1 (the reason on standard error) when the database cannot be read.
int printStatus(const std::string& db);

class Server {
  public:
    using LogLine = std::function<void(const std::string&)>;
    Server(Options options, LogLine log);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the accounts file, the server's key pair and the socket; false (after a log line)
    // when any fails. The key pair is made at the first start and kept in the data folder.
    bool start();
    // The port listened on (the one chosen when the options asked for 0).
    std::uint16_t port() const;
    // Serves until *stop becomes non-zero (a signal handler's flag).
    void run(const volatile std::sig_atomic_t* stop);
    // Handles what arrives within waitMs milliseconds and the timers due, once (a caller that
    // runs the server in its own loop: a fuzzer, a test).
    void serviceOnce(int waitMs);
    const Counters& counters() const { return counters_; }

  private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point last;
        bool take(double perSecond, double burst, Clock::time_point now);
    };
    // A replay arriving in pieces with its posted time.
    struct Upload {
        std::uint8_t board = 0;
        std::int64_t score = 0;
        std::uint32_t total = 0;
        std::vector<std::uint8_t> bytes;
        bool dropped = false;  // refused at its first piece: the rest is let go unread
    };
    // A player's level, or a time on one, arriving in chunks: the file's bytes, then the replay's.
    struct LevelUpload {
        engine::net::Upload what = engine::net::Upload::kPublish;
        std::string name;  // of a level published
        Digest level{};    // of the level a time is posted on
        std::int64_t ms = 0;
        std::uint32_t fileBytes = 0, replayBytes = 0;
        std::vector<std::uint8_t> bytes;
        // Refused at its announcement: its chunks, already on their way, are counted and let go.
        bool skipped = false;
        std::uint32_t seen = 0;
    };
    struct Client {
        ENetPeer* peer = nullptr;
        std::uint32_t host = 0;      // the IPv4 address, as ENet keeps it
        engine::net::Liveness live;  // its ENetPeer's data points at live.hearing
        Clock::time_point connected;
        std::optional<engine::net::SecureChannel> channel;  // once the keys are exchanged
        std::string id;            // participant identifier, unique for the server's run
        std::uint64_t serial = 0;  // finds the client again when a store call returns
        std::int64_t account = 0;  // 0 until signed in
        std::int64_t claim = 0;    // its sign-in's claim on the account across the servers
        bool signingIn = false;    // its sign-in is with the store
        bool joining = false;      // its ticket is with the store
        std::string name;
        std::int32_t variant = 0;
        bool waiting = false;
        std::uint64_t request = 0;  // quick games asked, the one waiting last
        std::uint64_t room = 0;     // 0: in no room
        bool spoke = false;         // a packet came from it
        bool ready = false;         // in its room: its level is loaded
        bool finished = false;      // in its room: its finish was taken
        Clock::time_point queued;
        Bucket race, control, store, flood;
        int malformed = 0;
        bool expelled = false;
        std::optional<Upload> upload;
        std::optional<LevelUpload> levelUpload;
        // Control messages that came over its rate, opened (so the sealed channel's counters
        // stay in step) and handled in order as the rate allows.
        std::deque<engine::net::Message> held;
    };
    struct Room {
        std::int32_t variant = 0;
        std::vector<Client*> members;
        Clock::time_point connected;
        bool gated = false;        // the gate's time is set
        Clock::time_point gate;    // when it opens, on the server's clock
        Clock::time_point copied;  // the last copy of the gate's time sent
    };

    // Matchmaking through the shared database: the waiting list, rooms of players of several
    // servers, and the seats other servers' rooms keep for this one's players.
    void matchShared(Clock::time_point now);
    void openSharedRoom(std::int32_t variant, const Match& match, std::uint64_t id);
    void handOutSeat(const Seat& seat, const engine::net::Token& ticket);
    void onJoin(Client& c, const engine::net::Join& m);
    void report(Clock::time_point now);
    // Runs work on a worker with that worker's own store connection, then done(its result) on
    // the loop; false, and nothing runs, when the store's queue is full. One key's calls keep
    // their order (a client's serial for its requests). The work's time counts in the status
    // line's database latency.
    template <class R>
    bool storeCall(std::uint64_t key, std::function<R(Store&)> work,
                   std::function<void(R)> done = {}) {
        struct Timed {
            R value;
            double ms;
        };
        return pool_->run<Timed>(
            key,
            [this, work = std::move(work)](size_t worker) {
                auto begun = Clock::now();
                R value = work(*stores_[worker]);
                return Timed{
                    std::move(value),
                    std::chrono::duration<double, std::milli>(Clock::now() - begun).count()};
            },
            [this, done = std::move(done)](Timed t) {
                dbMs_ += t.ms;
                ++dbCalls_;
                if (done) done(std::move(t.value));
            });
    }
    // The client of a serial, or null once it is gone.
    Client* clientOf(std::uint64_t serial) const;
    void busy(Client& c, const char* what);
    void welcome(Client& c, const std::string& name, const Account& account,
                 std::optional<engine::net::Token> issued, std::int64_t claim);
    // Ends a game whose account signed in from another game, here or on another server.
    void signedInElsewhere(Client& old);
    bool loadKeys();
    void sweep(Clock::time_point now);
    // Keeps reserve peers free (see Options) and ends handshakes left half done.
    void makeRoom(Clock::time_point now);
    void close(Client& c, const char* why, bool logIt = true);
    void onControl(Client& c, const engine::net::Message& m, Clock::time_point now);
    // Handles the held control messages that their clients' rates now allow, in order.
    void runHeld(Clock::time_point now);
    void onConnect(ENetPeer* peer);
    void onDisconnect(ENetPeer* peer);
    void onPacket(Client& c, std::uint8_t channel, std::span<const std::uint8_t> bytes);
    void onHello(Client& c, const engine::net::Hello& m);
    void onQuickGame(Client& c, const engine::net::QuickGame& m);
    void onRelay(Client& c, const engine::net::Send& m);
    void onReady(Client& c);
    void onFinish(Client& c, const engine::net::Finish& m, Clock::time_point now);
    void openGateIfReady(std::uint64_t id, Room& room, Clock::time_point now);
    void sendGateCopies(Room& room, Clock::time_point now, bool first = false);
    void sendRace(Client& c, const engine::net::Message& m);
    void onPostScore(Client& c, const engine::net::PostScore& m);
    void onQueryBoard(Client& c, const engine::net::QueryBoard& m);
    void onPostRun(Client& c, const engine::net::PostRun& m);
    void onAskRun(Client& c, const engine::net::AskRun& m);
    // Why a time cannot stand on its board whatever its replay ("" when it may).
    std::string implausible(int board, std::int64_t score) const;
    void postRun(Client& c, Upload upload);
    void prove(std::shared_ptr<ProofJob> job);
    void proved(std::shared_ptr<ProofJob> job, ProofVerdict verdict);
    // Keeps a time (with its replay, when it has one) on its board, then tells the account's game.
    void keep(std::shared_ptr<ProofJob> job);
    // The answer to a post, to the game the account plays on now (if any).
    void answer(std::int64_t account, int board, bool ok, const std::string& why);
    void onPublishLevel(Client& c, const engine::net::PublishLevel& m);
    void onPostLevelTime(Client& c, const engine::net::PostLevelTime& m);
    void onUploadChunk(Client& c, const engine::net::UploadChunk& m);
    void onBrowseLevels(Client& c, const engine::net::BrowseLevels& m);
    void onDownloadLevel(Client& c, const engine::net::DownloadLevel& m);
    void onQueryLevelBoard(Client& c, const engine::net::QueryLevelBoard& m);
    // Starts an upload when the budget has room for it; false after telling the client why not.
    bool beginUpload(Client& c, LevelUpload upload);
    void dropUpload(Client& c);
    // The upload announced is refused: its chunks that follow are let go unread.
    void skipUpload(Client& c, std::uint32_t bytes);
    // The whole upload is in: checks the level and proves the replay on it.
    void uploaded(Client& c, LevelUpload upload);
    // A player's level, or a time on one, whose replay must ride its file to the finish.
    struct LevelProof {
        std::shared_ptr<ProofJob> job;  // board 0, the level's file in job->level
        engine::net::Upload what = engine::net::Upload::kPublish;
        std::string name;  // of a level published
        Digest level{};
    };
    void proveLevel(LevelProof proof);
    void levelProved(LevelProof proof, ProofVerdict verdict);
    void keepLevel(LevelProof proof);
    // The answer to an account's level upload, to the game it plays on now.
    void answerLevel(const LevelProof& proof, bool ok, const std::string& why);
    void refuseUpload(Client& c, const LevelUpload& upload, const Digest& level, std::string why);
    void leave(Client& c, const char* why);
    void matchmake(Clock::time_point now);
    void connectRoom(std::int32_t variant, size_t count);
    void progress(std::int32_t variant);
    void malformed(Client& c, const char* what);
    void expel(Client& c, const char* why);
    void send(Client& c, const engine::net::Message& m);
    void refuse(Client& c, engine::net::Refused::Code code, std::string text);
    int nextDeadlineMs(Clock::time_point now) const;

    Options options_;
    LogLine log_;
    std::unique_ptr<Store> store_;                // the loop's own: start and stop only
    std::vector<std::unique_ptr<Store>> stores_;  // one per worker
    std::unique_ptr<WorkerPool> pool_;
    bool matching_ = false, reporting_ = false;  // the job is with the store
    std::unordered_map<std::uint64_t, Client*> bySerial_;
    std::int64_t serverId_ = 0;  // in the shared database; 0 with a store of its own
    std::string advertised_;     // "HOST:PORT" other servers send games to
    Clock::time_point matched_, reported_, statusShown_;
    // Members of shared rooms who are still on their way from another server.
    std::vector<std::unique_ptr<Client>> expected_;
    std::map<std::int32_t, std::vector<std::string>> shownFound_;  // the last progress, by variant
    double dbMs_ = 0;  // time in store calls since the last status line (milliseconds)
    std::uint64_t dbCalls_ = 0, postsShown_ = 0;
    ServerLoad load_;
    engine::net::KeyPair keys_;
    ENetHost* host_ = nullptr;
    std::unique_ptr<DatagramBatch> batch_;  // the host's datagrams, sent and read together
    Clock::time_point swept_;
    Clock::time_point nextPass_;  // the next pass over the host may not begin before
    std::unordered_map<std::int64_t, Client*> online_;       // signed-in clients by account
    std::unordered_map<std::uint32_t, Bucket> newAccounts_;  // account openings by IPv4 address
    std::unordered_map<std::uint32_t, Clock::time_point> crowded_;  // address -> refused until
    std::vector<Clock::time_point> halfOpen_;  // by peer slot: since when its handshake runs
    std::uint64_t nextClient_ = 1;
    std::uint64_t nextRoom_ = 1;
    std::unordered_map<ENetPeer*, std::unique_ptr<Client>> clients_;
    std::map<std::int32_t, std::deque<Client*>>
        queues_;  // waiting requests by variant, oldest first
    std::unordered_map<std::uint64_t, Room> rooms_;
    Counters counters_;
    // Proofs of posted times: one worker (a game runs on one thread at a time), a bounded queue.
    std::unique_ptr<WorkerPool> proofs_;  // null when times are trusted
    struct ProverSlot;
    std::shared_ptr<ProverSlot> prover_;        // used on the proof worker alone
    std::unordered_set<std::int64_t> proving_;  // accounts with a post on its way to the board
    size_t uploading_ = 0;                      // bytes of replays still arriving, of every client
    // The rides of the last posts proved, by board and ride digest, with their account: a copy
    // proved while its original was still in the queue is caught here (later ones by the store).
    std::deque<std::pair<std::string, std::int64_t>> recentRides_;
    size_t levelUploading_ = 0;  // bytes of the level uploads under way, of every client
    // Accounts with a level upload checked, proved or kept now: the next waits for its answer.
    std::unordered_set<std::int64_t> levelProving_;
};

}  // namespace server
