#pragma once
// The server's accounts and leaderboards, in one SQLite file. An account is
// known by its token; only the token's SHA-256 digest is stored, so the file
// alone signs nobody in. The display name is a setting of the account.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/protocol.h"

struct sqlite3;

namespace server {

struct Account {
    std::int64_t id = 0;
    std::string name;
};

class Accounts {
  public:
    Accounts() = default;
    ~Accounts();
    Accounts(const Accounts&) = delete;
    Accounts& operator=(const Accounts&) = delete;

    // Opens or creates the file; false with error() when it cannot be used.
    bool open(const std::filesystem::path& file);
    const std::string& error() const { return error_; }

    // The account the token belongs to, if any.
    std::optional<Account> find(const engine::net::Token& token);
    // A new account for a token nobody holds.
    std::optional<Account> create(const engine::net::Token& token, const std::string& name);
    bool rename(std::int64_t account, const std::string& name);
    // Keeps the better of the account's time and this one on a board.
    bool post(std::int64_t account, int board, std::int64_t score);
    // The board's best entries, and the account's own when it has one.
    std::optional<engine::net::BoardPage> page(std::int64_t account, int board, size_t rows);

  private:
    bool fail(const std::string& what);
    bool exec(const char* sql);

    sqlite3* db_ = nullptr;
    std::string error_;
};

// 256 bits from the kernel's random source; nullopt when it has none to give.
std::optional<engine::net::Token> newToken();

}  // namespace server
