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

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/net/protocol.h"

namespace server {

// The schema this server writes. 1: accounts and scores (the first server's
// file, which kept no version); 2: replays and published levels.
inline constexpr int kSchemaVersion = 2;

struct Account {
    std::int64_t id = 0;
    std::string name;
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

  protected:
    bool fail(std::string why) {
        error_ = std::move(why);
        return false;
    }
    std::string error_;
};

// The SQLite file, made if missing.
std::unique_ptr<Store> openSqlite(const std::filesystem::path& file, std::string& error);
// A PostgreSQL database by its libpq connection string ("postgresql://user@host/db").
std::unique_ptr<Store> openPostgres(const std::string& conninfo, std::string& error);
// True for a connection string openPostgres takes rather than a file name.
bool isPostgresUri(const std::string& db);

// 256 bits from the kernel's random source; nullopt when it has none to give.
std::optional<engine::net::Token> newToken();

}  // namespace server
