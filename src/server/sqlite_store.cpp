// The store in one SQLite file beside a single server. The schema's version
// is the file's user_version; the first server's file, which set none, holds
// version 1.

#include <sqlite3.h>
#include <sys/random.h>

#include <cerrno>

#include "engine/services/sql_statement.h"
#include "server/sha256.h"
#include "server/store.h"

namespace server {

namespace {

using engine::services::Statement;

constexpr int kBusyTimeoutMs = 2000;

// Each step brings the file from the version before it to its own. "reached" counts up across
// the file: of two equal times the earlier ranks first.
constexpr const char* kSteps[kSchemaVersion] = {
    R"sql(
CREATE TABLE IF NOT EXISTS accounts(
    id INTEGER PRIMARY KEY,
    token_digest BLOB NOT NULL UNIQUE,
    name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS scores(
    board INTEGER NOT NULL,
    account INTEGER NOT NULL REFERENCES accounts(id),
    score INTEGER NOT NULL,
    reached INTEGER NOT NULL,
    PRIMARY KEY(board, account));
CREATE INDEX IF NOT EXISTS scores_by_rank ON scores(board, score, reached);
)sql",
    R"sql(
CREATE TABLE replays(
    id INTEGER PRIMARY KEY,
    account INTEGER NOT NULL REFERENCES accounts(id),
    board INTEGER NOT NULL,
    score INTEGER NOT NULL,
    recorded INTEGER NOT NULL,
    data BLOB NOT NULL);
CREATE INDEX replays_by_board ON replays(board, score);
CREATE TABLE levels(
    id INTEGER PRIMARY KEY,
    account INTEGER NOT NULL REFERENCES accounts(id),
    name TEXT NOT NULL,
    published INTEGER NOT NULL,
    data BLOB NOT NULL);
)sql",
    // Kept by the SQLite file too, so that one schema serves both stores; one server on its own
    // matches its players in memory and leaves them empty.
    R"sql(
CREATE TABLE servers(
    id INTEGER PRIMARY KEY,
    address TEXT NOT NULL,
    public_key BLOB NOT NULL,
    heartbeat INTEGER NOT NULL,
    players INTEGER NOT NULL DEFAULT 0,
    rooms INTEGER NOT NULL DEFAULT 0,
    posts_per_second REAL NOT NULL DEFAULT 0,
    db_ms REAL NOT NULL DEFAULT 0);
CREATE TABLE waiting(
    account INTEGER PRIMARY KEY REFERENCES accounts(id),
    server INTEGER NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
    variant INTEGER NOT NULL,
    name TEXT NOT NULL,
    queued INTEGER NOT NULL);
CREATE TABLE seats(
    account INTEGER PRIMARY KEY REFERENCES accounts(id),
    host INTEGER NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
    member_server INTEGER NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
    room INTEGER NOT NULL,
    ticket_digest BLOB UNIQUE);
)sql",
};

class SqliteStore final : public Store {
  public:
    explicit SqliteStore(std::filesystem::path file) : file_(std::move(file)) {}
    ~SqliteStore() override { sqlite3_close(db_); }

    bool open();
    std::string describe() const override { return "SQLite file " + file_.string(); }
    bool find(const engine::net::Token& token, std::optional<Account>& account) override;
    std::optional<Account> create(const engine::net::Token& token,
                                  const std::string& name) override;
    bool rename(std::int64_t account, const std::string& name) override;
    bool post(std::int64_t account, int board, std::int64_t score) override;
    std::optional<engine::net::BoardPage> page(std::int64_t account, int board,
                                               size_t rows) override;

  private:
    bool failed(const std::string& what) {
        return fail(what + (db_ ? std::string(": ") + sqlite3_errmsg(db_) : std::string()));
    }
    bool exec(const char* sql);
    bool migrate();

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
};

bool SqliteStore::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    fail(message ? message : "unknown error");
    sqlite3_free(message);
    return false;
}

bool SqliteStore::migrate() {
    // One transaction: a second server opening the file at once waits, then finds it current.
    if (!exec("BEGIN IMMEDIATE")) return false;
    Statement version(db_, "PRAGMA user_version");
    int at = version.row() ? static_cast<int>(version.int64(0)) : -1;
    if (!version.ok() || at < 0) {
        exec("ROLLBACK");
        return failed("cannot read the schema's version");
    }
    if (at == 0) {
        Statement old(db_,
                      "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'accounts'");
        if (old.row()) at = 1;
    }
    if (at > kSchemaVersion) {
        exec("ROLLBACK");
        return fail("its schema is version " + std::to_string(at) + ", newer than this server's " +
                    std::to_string(kSchemaVersion) + ": run a newer scooter-server on it");
    }
    for (int v = at; v < kSchemaVersion; ++v)
        if (!exec(kSteps[v])) {
            std::string why = error_;
            exec("ROLLBACK");
            return fail("cannot bring the schema to version " + std::to_string(v + 1) + ": " + why);
        }
    std::string set = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
    if (!exec(set.c_str()) || !exec("COMMIT")) {
        std::string why = error_;
        exec("ROLLBACK");
        return fail(why);
    }
    return true;
}

bool SqliteStore::open() {
    if (sqlite3_open_v2(file_.string().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        fail("cannot open " + file_.string() + ": " +
             (db_ ? sqlite3_errmsg(db_) : "out of memory"));
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (!exec("PRAGMA foreign_keys = ON") || !exec("PRAGMA journal_mode = WAL") ||
        !exec("PRAGMA synchronous = NORMAL") || !migrate())
        return fail("cannot use " + file_.string() + ": " + error_);
    return true;
}

bool SqliteStore::find(const engine::net::Token& token, std::optional<Account>& account) {
    account.reset();
    Digest d = sha256(token);
    Statement s(db_, "SELECT id, name FROM accounts WHERE token_digest = ?1");
    if (s.bind(1, d).row()) {
        account = Account{s.int64(0), s.text(1)};
        return true;
    }
    return s.ok() || failed("cannot look the account up");
}

std::optional<Account> SqliteStore::create(const engine::net::Token& token,
                                           const std::string& name) {
    Digest d = sha256(token);
    Statement s(db_, "INSERT INTO accounts(token_digest, name) VALUES(?1, ?2)");
    if (!s.bind(1, d).bind(2, name).run()) {
        failed("cannot open an account");
        return std::nullopt;
    }
    return Account{sqlite3_last_insert_rowid(db_), name};
}

bool SqliteStore::rename(std::int64_t account, const std::string& name) {
    Statement s(db_, "UPDATE accounts SET name = ?2 WHERE id = ?1");
    return s.bind(1, account).bind(2, name).run() || failed("cannot rename the account");
}

bool SqliteStore::post(std::int64_t account, int board, std::int64_t score) {
    Statement s(db_, R"sql(
        INSERT INTO scores(board, account, score, reached)
        VALUES(?1, ?2, ?3, (SELECT IFNULL(MAX(reached), 0) + 1 FROM scores))
        ON CONFLICT(board, account) DO UPDATE
            SET score = excluded.score, reached = excluded.reached
            WHERE excluded.score < scores.score)sql");
    return s.bind(1, std::int64_t{board}).bind(2, account).bind(3, score).run() ||
           failed("cannot record the score");
}

std::optional<engine::net::BoardPage> SqliteStore::page(std::int64_t account, int board,
                                                        size_t rows) {
    engine::net::BoardPage out;
    out.board = static_cast<std::uint8_t>(board);
    // Equal times share a rank: one more than the number of better times.
    constexpr const char* kTop = R"sql(
        SELECT (SELECT COUNT(*) FROM scores b WHERE b.board = s.board AND b.score < s.score) + 1,
               a.name, s.score
        FROM scores s JOIN accounts a ON a.id = s.account
        WHERE s.board = ?1 ORDER BY s.score, s.reached LIMIT ?2)sql";
    constexpr const char* kOwn = R"sql(
        SELECT (SELECT COUNT(*) FROM scores b WHERE b.board = s.board AND b.score < s.score) + 1,
               a.name, s.score
        FROM scores s JOIN accounts a ON a.id = s.account
        WHERE s.board = ?1 AND s.account = ?2)sql";
    {
        Statement s(db_, kTop);
        s.bind(1, std::int64_t{board}).bind(2, static_cast<std::int64_t>(rows));
        while (s.row())
            out.top.push_back({static_cast<std::uint32_t>(s.int64(0)), s.text(1), s.int64(2)});
        if (!s.ok()) {
            failed("cannot read the leaderboard");
            return std::nullopt;
        }
    }
    Statement s(db_, kOwn);
    s.bind(1, std::int64_t{board}).bind(2, account);
    if (s.row())
        out.mine =
            engine::net::BoardEntry{static_cast<std::uint32_t>(s.int64(0)), s.text(1), s.int64(2)};
    if (!s.ok()) {
        failed("cannot read the leaderboard");
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::unique_ptr<Store> openSqlite(const std::filesystem::path& file, std::string& error) {
    auto store = std::make_unique<SqliteStore>(file);
    if (store->open()) return store;
    error = store->error();
    return nullptr;
}

std::optional<engine::net::Token> newToken() {
    engine::net::Token t{};
    size_t got = 0;
    while (got < t.size()) {
        ssize_t n = getrandom(t.data() + got, t.size() - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        got += static_cast<size_t>(n);
    }
    return t;
}

}  // namespace server
