/*
 * Keeps player accounts and their best score per board in one SQLite file, where a lower score is
 * better. open has to succeed before accounts are found, created or renamed and scores posted or
 * read, since all of that runs on db_. An account is looked up by the digest of its token, and the
 * id it yields is what rename, post and page take. A failing Accounts call leaves its reason in
 * error_ and returns false or nullopt.
 */
#include "server/accounts.h"

#include <sqlite3.h>
#include <sys/random.h>

#include <cerrno>

#include "engine/services/sql_statement.h"
#include "server/sha256.h"

namespace server {

namespace {

using engine::services::Statement;

constexpr int kBusyTimeoutMs = 2000;

// "reached" counts up across the file: of two equal times the earlier ranks first.
constexpr const char* kSchema = R"sql(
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
)sql";

// The accounts table stores this digest and not the token, so a lookup has to hash the token the
// same way as create did.
Digest digest(const engine::net::Token& token) {
    return sha256(token);
}

}  // namespace

std::optional<engine::net::Token> newToken() {
    engine::net::Token t{};
    size_t got = 0;
    while (got < t.size()) {
        // getrandom may return fewer bytes than asked, so the loop goes on from got until the
        // token is full. An interruption by a signal is retried; any other error gives up without
        // a token.
        ssize_t n = getrandom(t.data() + got, t.size() - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        got += static_cast<size_t>(n);
    }
    return t;
}

Accounts::~Accounts() {
    sqlite3_close(db_);
}

bool Accounts::fail(const std::string& what) {
    error_ = what + (db_ ? std::string(": ") + sqlite3_errmsg(db_) : std::string());
    return false;
}

bool Accounts::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error_ = message ? message : "unknown error";
    sqlite3_free(message);
    return false;
}

bool Accounts::open(const std::filesystem::path& file) {
    sqlite3_close(db_);
    db_ = nullptr;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        error_ =
            "cannot open " + file.string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        // sqlite3_open_v2 usually hands back a handle even when it fails; it carries the message
        // read above and still has to be closed.
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // foreign_keys is a setting of the connection, so it is set on every open. exec leaves
    // SQLite's message in error_, which is then prefixed with the file name; db_ is reset so that
    // the destructor does not close it twice.
    if (!exec("PRAGMA foreign_keys = ON") || !exec("PRAGMA journal_mode = WAL") ||
        !exec("PRAGMA synchronous = NORMAL") || !exec(kSchema)) {
        error_ = "cannot use " + file.string() + ": " + error_;
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

std::optional<Account> Accounts::find(const engine::net::Token& token) {
    Digest d = digest(token);
    Statement s(db_, "SELECT id, name FROM accounts WHERE token_digest = ?1");
    // row() is false both for an unknown token and for an error; ok() tells them apart, and only
    // the error writes error_.
    if (!s.bind(1, d).row()) {
        if (!s.ok()) fail("cannot look the account up");
        return std::nullopt;
    }
    return Account{s.int64(0), s.text(1)};
}

std::optional<Account> Accounts::create(const engine::net::Token& token, const std::string& name) {
    Digest d = digest(token);
    Statement s(db_, "INSERT INTO accounts(token_digest, name) VALUES(?1, ?2)");
    if (!s.bind(1, d).bind(2, name).run()) {
        fail("cannot open an account");
        return std::nullopt;
    }
    // id is an INTEGER PRIMARY KEY and so the rowid, which makes the last inserted rowid the new
    // account's id.
    return Account{sqlite3_last_insert_rowid(db_), name};
}

bool Accounts::rename(std::int64_t account, const std::string& name) {
    Statement s(db_, "UPDATE accounts SET name = ?2 WHERE id = ?1");
    return s.bind(1, account).bind(2, name).run() || fail("cannot rename the account");
}

// Keeps the lowest score per board and account. With 61000 stored, posting 60500 replaces it and
// takes a new reached number; posting 61000 or 62000 leaves the row alone, so an equal time keeps
// its earlier place.
bool Accounts::post(std::int64_t account, int board, std::int64_t score) {
    Statement s(db_, R"sql(
        INSERT INTO scores(board, account, score, reached)
        VALUES(?1, ?2, ?3, (SELECT IFNULL(MAX(reached), 0) + 1 FROM scores))
        ON CONFLICT(board, account) DO UPDATE
            SET score = excluded.score, reached = excluded.reached
            WHERE excluded.score < scores.score)sql");
    return s.bind(1, std::int64_t{board}).bind(2, account).bind(3, score).run() ||
           fail("cannot record the score");
}

std::optional<engine::net::BoardPage> Accounts::page(std::int64_t account, int board, size_t rows) {
    engine::net::BoardPage out;
    out.board = static_cast<std::uint8_t>(board);
    // Equal times share a rank: one more than the number of better times.
    constexpr const char* kTop = R"sql(
        SELECT (SELECT COUNT(*) FROM scores b WHERE b.board = s.board AND b.score < s.score) + 1,
               a.name, s.score
        FROM scores s JOIN accounts a ON a.id = s.account
        WHERE s.board = ?1 ORDER BY s.score, s.reached LIMIT ?2)sql";
    // Same rank rule as kTop: scores 50, 60, 60, 70 rank 1, 2, 2, 4. The account's own row is read
    // separately because it may stand below the first rows; with no score on the board, mine is
    // left unset.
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
            fail("cannot read the leaderboard");
            return std::nullopt;
        }
    }
    Statement s(db_, kOwn);
    s.bind(1, std::int64_t{board}).bind(2, account);
    if (s.row())
        out.mine =
            engine::net::BoardEntry{static_cast<std::uint32_t>(s.int64(0)), s.text(1), s.int64(2)};
    if (!s.ok()) {
        fail("cannot read the leaderboard");
        return std::nullopt;
    }
    return out;
}

}  // namespace server
