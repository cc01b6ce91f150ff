#pragma once
// Where the server keeps what outlives it: accounts, the digests of their
// tokens, the level leaderboards, and tables ready for replays and published
// levels. Two stores take the same calls: an SQLite file beside one server
// (the default) and a PostgreSQL database that several servers share, so any
// of them signs in any account and serves the same boards. An account is
// known by its token; only the token's SHA-256 digest is stored, so the
// database alone signs nobody in. Every value goes into SQL as a bound
// parameter.
//
// Both keep one versioned schema, created or brought up to date when the
// store opens; a database of a newer schema than this server knows is refused
// rather than written in a shape it does not expect.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/net/protocol.h"
#include "server/sha256.h"

namespace server {

// The schema this server writes. 1: accounts and scores (the first server's
// file, which kept no version); 2: replays and published levels; 3: the
// servers of one database, their waiting list and the seats they keep in
// each other's rooms; 4: players' published levels (known by their file's
// digest, with the author's proved time and replay) and a board for each;
// 5: the server each account's game is on, and word to a server whose game
// of an account signed in on another since.
inline constexpr int kSchemaVersion = 5;

// A server silent in the database this long is taken for dead: its players wait in nobody's
// room and nobody is sent to its rooms (seconds).
inline constexpr int kServerSilenceSeconds = 5;

struct Account {
    std::int64_t id = 0;
    std::string name;
};

// A board entry and the replay that rode it (empty for a time kept before times were proved).
struct KeptRun {
    std::int64_t account = 0;
    std::string name;
    std::int64_t score = 0;  // milliseconds
    std::vector<std::uint8_t> replay;
};

// One quick-game request on the shared waiting list.
struct Waiting {
    std::int64_t account = 0;
    std::int64_t server = 0;  // the one the player is connected to
    std::string name;
    double waited = 0;  // seconds
};
// What a server found waiting for a variant: a room when formed, else the players so far.
struct Match {
    bool formed = false;
    std::vector<Waiting> members;  // the oldest request first
};
// A seat that another server's room keeps for one of this server's waiting players.
struct Seat {
    std::int64_t account = 0;
    std::string host;  // "HOST:PORT" of the server that holds the room
    engine::net::PublicKey key{};
};
// An account whose game signed in on another server: the claim that took it there.
struct Eviction {
    std::int64_t account = 0;
    std::int64_t claim = 0;
};
// The operator's view of one server, as it last told the database.
struct ServerLoad {
    std::int64_t players = 0;
    std::int64_t rooms = 0;
    double postsPerSecond = 0;
    double databaseMs = 0;  // the mean time of its database calls over its last minute
};
struct ServerStatus {
    std::int64_t id = 0;
    std::string address;
    double silentSeconds = 0;  // since its last word
    ServerLoad load;
};

// One page of published levels, and whether a later page has more.
struct LevelPage {
    std::vector<engine::net::LevelInfo> levels;
    bool more = false;
};

class Store {
  public:
    virtual ~Store() = default;

    // Why the last call failed, for the log.
    const std::string& error() const { return error_; }
    // What the store is, for the log: the file, or the database without its password.
    virtual std::string describe() const = 0;

    // The account the token belongs to: false when the store cannot answer (error()), true and
    // an empty account when nobody holds the token.
    virtual bool find(const engine::net::Token& token, std::optional<Account>& account) = 0;
    // A new account for a token nobody holds.
    virtual std::optional<Account> create(const engine::net::Token& token,
                                          const std::string& name) = 0;
    virtual bool rename(std::int64_t account, const std::string& name) = 0;
    // Keeps the better of the account's time and this one on a board (milliseconds).
    virtual bool post(std::int64_t account, int board, std::int64_t score) = 0;
    // The board's best entries, and the account's own when it has one.
    virtual std::optional<engine::net::BoardPage> page(std::int64_t account, int board,
                                                       size_t rows) = 0;
    // Keeps the replay of an account's proved time on a board in place of a slower one's (an
    // equal or faster one kept stays).
    virtual bool keepRun(std::int64_t account, int board, std::int64_t score,
                         std::span<const std::uint8_t> replay) = 0;
    // The board's best `rows` entries in rank order, each with the replay of its time.
    virtual std::optional<std::vector<KeptRun>> runs(int board, size_t rows) = 0;
    // The replays other accounts than `except` keep on a board at exactly this time (a copy of
    // one of them finishes there too); no names.
    virtual std::optional<std::vector<KeptRun>> runsAt(int board, std::int64_t score,
                                                       std::int64_t except) = 0;

    // --- players' levels, each known by the SHA-256 of its file -------------------------
    // How many levels the account has published.
    virtual std::optional<std::int64_t> levelCount(std::int64_t /*account*/) { return none(); }
    // Keeps a level whose author's replay was proved to finish it in ms, and that time on the
    // level's board. fresh is false (and nothing changes) when the level is published already.
    virtual bool publish(std::int64_t /*account*/, const Digest& /*level*/,
                         const std::string& /*name*/, std::int64_t /*ms*/,
                         std::span<const std::uint8_t> /*file*/,
                         std::span<const std::uint8_t> /*replay*/, bool& /*fresh*/) {
        return fail(kNoLevels);
    }
    // A page of the levels (rows from offset) in an order: newest first, most played first, or
    // by name (letters' case aside).
    virtual std::optional<LevelPage> browse(engine::net::LevelOrder /*order*/, size_t /*offset*/,
                                            size_t /*rows*/) {
        return none();
    }
    // The level's file and published facts; file empty when there is no such level. A
    // download (play) counts as a play of it.
    virtual bool levelFile(const Digest& /*level*/, bool /*play*/,
                           std::optional<std::vector<std::uint8_t>>& /*file*/,
                           engine::net::LevelInfo& /*info*/) {
        return fail(kNoLevels);
    }
    // Keeps the better of the account's time on the level's board and this proved one, with
    // its replay; false with error() also when the level is not published.
    virtual bool postLevel(std::int64_t /*account*/, const Digest& /*level*/, std::int64_t /*ms*/,
                           std::span<const std::uint8_t> /*replay*/) {
        return fail(kNoLevels);
    }
    // The level's board entries with their replays, best first (empty for no such level): what
    // scooter-server --verify-board rides again.
    virtual std::optional<std::vector<KeptRun>> levelRuns(const Digest& /*level*/,
                                                          size_t /*rows*/) {
        return none();
    }
    // The replays other accounts keep on the level's board at exactly this time (names left
    // out): a copy of one of them is no ride of the account posting it.
    virtual std::optional<std::vector<KeptRun>> levelRunsAt(const Digest& /*level*/,
                                                            std::int64_t /*score*/,
                                                            std::int64_t /*except*/) {
        return none();
    }
    // The level's board: its best entries and the account's own (none for no such level, whose
    // board a published level's author's time never leaves empty).
    virtual std::optional<engine::net::LevelBoard> levelPage(std::int64_t /*account*/,
                                                             const Digest& /*level*/,
                                                             size_t /*rows*/) {
        return none();
    }

    // --- several servers on one database (PostgreSQL; the SQLite file serves one) ---------
    // True when other servers may share this store: matchmaking then goes through it.
    virtual bool shared() const { return false; }
    // Enters this server ("HOST:PORT" for games, its lasting key); its id.
    virtual std::optional<std::int64_t> enlist(const std::string&, const engine::net::PublicKey&) {
        return std::nullopt;
    }
    // The server's word that it lives, with its load; false when its entry is gone (enlist again).
    virtual bool report(std::int64_t, const ServerLoad&) { return false; }
    // Takes the server out, and its players' requests with it.
    virtual void retire(std::int64_t) {}
    // Puts the account on the waiting list for a variant (a second request replaces the first).
    virtual bool enqueue(std::int64_t, std::int64_t, std::int32_t, const std::string&) {
        return false;
    }
    virtual bool dequeue(std::int64_t, std::int64_t) { return false; }
    // Takes the oldest requests of a variant from live servers, under row locks that no other
    // server waits for (SKIP LOCKED), so no player is matched into two rooms. With roomSize of
    // them, or two or more once the oldest waited waitSeconds, they are taken off the list and the
    // players of other servers get seats in this server's room; otherwise nothing changes.
    virtual std::optional<Match> match(std::int64_t, std::int32_t, size_t, double, std::uint64_t) {
        return std::nullopt;
    }
    // Seats other servers keep for this server's players, not yet handed out.
    virtual std::optional<std::vector<Seat>> seats(std::int64_t) { return std::nullopt; }
    // Binds a seat to the digest of a one-time ticket; false when it is gone or handed out.
    virtual bool issue(std::int64_t, const Digest&) { return false; }
    // The room a ticket holds a seat in at this server, for this account; the seat is used up.
    virtual std::optional<std::uint64_t> redeem(std::int64_t, std::int64_t, const Digest&) {
        return std::nullopt;
    }
    virtual std::optional<std::vector<ServerStatus>> servers() { return std::nullopt; }
    // One game per account across the servers: marks the account's game as on this server and
    // gives the claim's number, rising across the database (0 with a store of one server, which
    // holds the rule itself). The server it was on before hears of it through evictions().
    virtual std::optional<std::int64_t> claim(std::int64_t /*server*/, std::int64_t /*account*/) {
        return 0;
    }
    // This server's accounts whose games signed in on another server since the last call, each
    // once: a game here whose own claim is older is the one to end.
    virtual std::optional<std::vector<Eviction>> evictions(std::int64_t /*server*/) {
        return std::vector<Eviction>{};
    }

  protected:
    static constexpr const char* kNoLevels = "this store keeps no players' levels";
    std::nullopt_t none() {
        fail(kNoLevels);
        return std::nullopt;
    }
    bool fail(std::string why) {
        error_ = std::move(why);
        return false;
    }
    std::string error_;
};

// The SQLite file, made if missing.
std::unique_ptr<Store> openSqlite(const std::filesystem::path& file, std::string& error);
// What the connections of one server know together of their database: when one of them last
// reached it. A connection that gave up for a moment (the database was away) then tries again
// at once rather than failing calls for the rest of its own pause.
struct DatabaseReach {
    std::atomic<std::int64_t> reached{0};  // steady clock, nanoseconds since its epoch
};
// A PostgreSQL database by its libpq connection string ("postgresql://user@host/db"); the
// connections of one server share their reach.
std::unique_ptr<Store> openPostgres(const std::string& conninfo, std::string& error,
                                    std::shared_ptr<DatabaseReach> reach = nullptr);
// The store with before() run ahead of each of its calls: a slow database for a load test
// (--store-delay), or one held still by a test. A call added to Store is handed on here too.
std::unique_ptr<Store> delayed(std::unique_ptr<Store> inner, std::function<void()> before);
// True for a connection string openPostgres takes rather than a file name.
bool isPostgresUri(const std::string& db);
// The store a server is configured with: the PostgreSQL database of `db`, or with `db` empty the
// SQLite file in the data folder. Null and *error (in words) when it cannot be opened.
std::unique_ptr<Store> openStore(const std::string& db, const std::filesystem::path& data,
                                 std::string& error);

// 256 bits from the kernel's random source; nullopt when it has none to give.
std::optional<engine::net::Token> newToken();

}  // namespace server
