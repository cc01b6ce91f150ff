// The store in one SQLite file beside a single server. The schema's version
// is the file's user_version; the first server's file, which set none, holds
// version 1.

#include <sqlite3.h>
#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "engine/services/sql_statement.h"
#include "server/sha256.h"
#include "server/store.h"

namespace server {

namespace {

using engine::services::Statement;

// Keeps accounts, board times, replays and published levels in one SQLite database, and draws new
// tokens from the kernel. openSqlite() hands the store out only once open() has set up the
// connection and migrate() has brought the schema to kSchemaVersion, so later calls can count on
// the tables. The data calls prepare their own Statement on the shared connection db_, and a
// failing one leaves its reason in error_. Boards rank the lowest time first and break ties by the
// reached counter. A board's time and its replay sit in separate tables, which runs() pairs by
// equal score.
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
    // No level was ever kept in the table of version 2: it takes its full shape here.
    R"sql(
DROP TABLE levels;
CREATE TABLE levels(
    id INTEGER PRIMARY KEY,
    digest BLOB NOT NULL UNIQUE,
    account INTEGER NOT NULL REFERENCES accounts(id),
    name TEXT NOT NULL,
    author_ms INTEGER NOT NULL,
    plays INTEGER NOT NULL DEFAULT 0,
    published INTEGER NOT NULL,
    data BLOB NOT NULL,
    replay BLOB NOT NULL);
CREATE INDEX levels_by_account ON levels(account);
CREATE INDEX levels_by_plays ON levels(plays, id);
CREATE INDEX levels_by_name ON levels(name COLLATE NOCASE, id);
CREATE TABLE level_scores(
    level INTEGER NOT NULL REFERENCES levels(id),
    account INTEGER NOT NULL REFERENCES accounts(id),
    score INTEGER NOT NULL,
    reached INTEGER NOT NULL,
    replay BLOB NOT NULL,
    PRIMARY KEY(level, account));
CREATE INDEX level_scores_by_rank ON level_scores(level, score, reached);
)sql",
    // Kept by the SQLite file too; one server on its own holds one game per account itself.
    R"sql(
CREATE TABLE sessions(
    account INTEGER PRIMARY KEY REFERENCES accounts(id),
    server INTEGER NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
    previous INTEGER,
    claim INTEGER NOT NULL);
CREATE TABLE evictions(
    server INTEGER NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
    account INTEGER NOT NULL,
    claim INTEGER NOT NULL);
CREATE INDEX evictions_by_server ON evictions(server);
)sql",
};

// One connection, owned from open() to the destructor. The Statements are locals of the methods
// that use them, so none outlives its call and holds the connection when it is closed.
class SqliteStore final : public Store {
  public:
    explicit SqliteStore(std::filesystem::path file) : file_(std::move(file)) {}
    // sqlite3_close does nothing with a null pointer, so a store that was never opened, or whose
    // open() failed and reset db_, can be destroyed too.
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
    std::optional<std::int64_t> levelCount(std::int64_t account) override;
    bool publish(std::int64_t account, const Digest& level, const std::string& name,
                 std::int64_t ms, std::span<const std::uint8_t> file,
                 std::span<const std::uint8_t> replay, bool& fresh) override;
    std::optional<LevelPage> browse(engine::net::LevelOrder order, size_t offset,
                                    size_t rows) override;
    bool levelFile(const Digest& level, bool play, std::optional<std::vector<std::uint8_t>>& file,
                   engine::net::LevelInfo& info) override;
    bool postLevel(std::int64_t account, const Digest& level, std::int64_t ms,
                   std::span<const std::uint8_t> replay) override;
    std::optional<engine::net::LevelBoard> levelPage(std::int64_t account, const Digest& level,
                                                     size_t rows) override;
    std::optional<std::vector<KeptRun>> levelRuns(const Digest& level, size_t rows) override;
    std::optional<std::vector<KeptRun>> levelRunsAt(const Digest& level, std::int64_t score,
                                                    std::int64_t except) override;
    bool keepRun(std::int64_t account, int board, std::int64_t score,
                 std::span<const std::uint8_t> replay) override;
    std::optional<std::vector<KeptRun>> runs(int board, size_t rows) override;
    std::optional<std::vector<KeptRun>> runsAt(int board, std::int64_t score,
                                               std::int64_t except) override;

  private:
    // Returns false like fail(), so a caller can write "run() || failed(...)". The text from
    // sqlite3_errmsg belongs to the connection's latest call, and any further call on db_ may
    // replace it.
    bool failed(const std::string& what) {
        return fail(what + (db_ ? std::string(": ") + sqlite3_errmsg(db_) : std::string()));
    }
    bool exec(const char* sql);
    bool migrate();

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
};

// Runs SQL that yields no rows of interest, and may hold several statements, as the schema steps
// do. A failure overwrites error_, so a caller that runs ROLLBACK after an error has to save the
// first reason beforehand.
bool SqliteStore::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    fail(message ? message : "unknown error");
    // The message is allocated by SQLite and has to go back through sqlite3_free. fail() has
    // already copied it into a string by now, and freeing null is harmless.
    sqlite3_free(message);
    return false;
}

// Brings the schema from the version found in the file to kSchemaVersion, all steps or none: the
// tables and user_version change in the same transaction, so a rollback leaves the file at the
// version it had.
bool SqliteStore::migrate() {
    // One transaction: a second server opening the file at once waits, then finds it current.
    if (!exec("BEGIN IMMEDIATE")) return false;
    // Stays -1 when no row could be read, which keeps a failed read apart from version 0, the
    // value SQLite gives a new file.
    int at = -1;
    {
        // Finished before the steps: an unfinished read keeps its tables from being dropped.
        Statement version(db_, "PRAGMA user_version");
        if (version.row()) at = static_cast<int>(version.int64(0));
        if (!version.ok() || at < 0) {
            exec("ROLLBACK");
            return failed("cannot read the schema's version");
        }
    }
    // Version 0 has two meanings, told apart by the accounts table. Without it the file is new and
    // starts at step 0; with it the file already has the tables of version 1, so the steps start
    // at index 1.
    if (at == 0) {
        Statement old(db_,
                      "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'accounts'");
        if (old.row()) at = 1;
    }
    // The steps only lead upwards, so a file of a higher version is left as it was. With
    // kSchemaVersion at 5, a file marked 6 ends here before anything is written.
    if (at > kSchemaVersion) {
        exec("ROLLBACK");
        return fail("its schema is version " + std::to_string(at) + ", newer than this server's " +
                    std::to_string(kSchemaVersion) + ": run a newer scooter-server on it");
    }
    // kSteps[v] leads from version v to v + 1. A new file runs steps 0 to 4, a file at version 3
    // runs steps 3 and 4, and a file at version 5 runs none. A shipped step must therefore keep
    // its place in the array, and a new one goes at the end together with a higher kSchemaVersion.
    for (int v = at; v < kSchemaVersion; ++v)
        if (!exec(kSteps[v])) {
            // Copied before the rollback, because exec() would replace error_ if the rollback
            // failed as well.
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

// Opens or creates the file, sets the connection's options and migrates. On a failure after the
// file was opened, db_ stays set and the destructor closes it.
bool SqliteStore::open() {
    if (sqlite3_open_v2(file_.string().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        fail("cannot open " + file_.string() + ": " +
             (db_ ? sqlite3_errmsg(db_) : "out of memory"));
        // SQLite usually gives a handle even when opening fails, and that handle has to be closed.
        // Its message is read first, and db_ is then cleared so that the destructor does not close
        // it a second time.
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // The order matters: SQLite ignores foreign_keys inside a transaction and cannot switch to WAL
    // there, so both come before migrate() begins one. foreign_keys holds for this connection
    // alone and is off by default in SQLite, so it is set at each opening; without it the
    // REFERENCES clauses would not be enforced.
    if (!exec("PRAGMA foreign_keys = ON") || !exec("PRAGMA journal_mode = WAL") ||
        !exec("PRAGMA synchronous = NORMAL") || !migrate())
        return fail("cannot use " + file_.string() + ": " + error_);
    return true;
}

// Looks up by digest, since the token itself is not in the table. The result is reset first, so an
// unknown token gives true with an empty account, while false means the query failed.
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

// The UNIQUE constraint on token_digest makes a second account for the same token fail here, which
// gives nullopt rather than the existing account.
std::optional<Account> SqliteStore::create(const engine::net::Token& token,
                                           const std::string& name) {
    Digest d = sha256(token);
    Statement s(db_, "INSERT INTO accounts(token_digest, name) VALUES(?1, ?2)");
    if (!s.bind(1, d).bind(2, name).run()) {
        failed("cannot open an account");
        return std::nullopt;
    }
    // accounts.id is an INTEGER PRIMARY KEY and so is the rowid. The call reports the last insert
    // on this connection, so no other insert may come between the two.
    return Account{sqlite3_last_insert_rowid(db_), name};
}

bool SqliteStore::rename(std::int64_t account, const std::string& name) {
    Statement s(db_, "UPDATE accounts SET name = ?2 WHERE id = ?1");
    return s.bind(1, account).bind(2, name).run() || failed("cannot rename the account");
}

// One row per board and account. The upsert replaces it only for a strictly lower time: with 50000
// kept, posting 50000 or 51000 changes nothing and still succeeds, while 49000 replaces it and
// takes a new reached number. Leaving an equal time alone keeps the account's earlier place among
// ties.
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

// Reads the top rows and then the account's own entry with a second query, so a player below the
// page still gets a rank. mine stays empty when the account has no time on the board.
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
    // The rank is counted over the whole board, as in kTop, so both queries agree. For times 100,
    // 100 and 120 the ranks are 1, 1 and 3, since two times are better than 120.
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

// COUNT(*) yields a row even for an account without levels, so 0 is a proper answer and a missing
// row can only mean failure.
std::optional<std::int64_t> SqliteStore::levelCount(std::int64_t account) {
    Statement s(db_, "SELECT COUNT(*) FROM levels WHERE account = ?1");
    if (s.bind(1, account).row()) return s.int64(0);
    failed("cannot count the account's levels");
    return std::nullopt;
}

// Stores the level and its author's first board entry in one transaction, so that a level cannot
// appear without a time on its board. fresh is set before the commit, so it counts only when the
// call returns true.
bool SqliteStore::publish(std::int64_t account, const Digest& level, const std::string& name,
                          std::int64_t ms, std::span<const std::uint8_t> file,
                          std::span<const std::uint8_t> replay, bool& fresh) {
    fresh = false;
    if (!exec("BEGIN IMMEDIATE")) return false;
    // Takes the reason while SQLite still holds it, rolls back, and then restores it, because a
    // failing ROLLBACK would overwrite error_. Returning false lets the callers end with it
    // directly.
    auto undo = [&](const char* what) {
        failed(what);
        std::string why = error_;
        exec("ROLLBACK");
        error_ = why;
        return false;
    };
    {
        Statement s(db_, R"sql(
            INSERT INTO levels(digest, account, name, author_ms, published, data, replay)
            VALUES(?1, ?2, ?3, ?4, unixepoch(), ?5, ?6) ON CONFLICT(digest) DO NOTHING)sql");
        if (!s.bind(1, level)
                 .bind(2, account)
                 .bind(3, name)
                 .bind(4, ms)
                 .bind(5, file)
                 .bind(6, replay)
                 .run())
            return undo("cannot keep the level");
        // DO NOTHING on a known digest is a success that changes 0 rows, a new level changes 1.
        // The count is read here because the next write on the connection would replace it.
        fresh = sqlite3_changes(db_) > 0;
    }
    if (fresh) {
        // last_insert_rowid() is still the id of the level just inserted, as nothing else was
        // inserted since. Another insert placed between the two statements would tie the author's
        // time to the wrong id.
        Statement s(db_, R"sql(
            INSERT INTO level_scores(level, account, score, reached, replay)
            VALUES(last_insert_rowid(), ?1, ?2,
                   (SELECT IFNULL(MAX(reached), 0) + 1 FROM level_scores), ?3))sql");
        if (!s.bind(1, account).bind(2, ms).bind(3, replay).run())
            return undo("cannot put the author's time on the level's board");
    }
    return exec("COMMIT") || undo("cannot keep the level");
}

// Lists levels by offset. The id in the two orders that can tie makes the sequence definite, so
// levels with equal plays or names do not change places between one page's query and the next.
std::optional<LevelPage> SqliteStore::browse(engine::net::LevelOrder order, size_t offset,
                                             size_t rows) {
    using engine::net::LevelOrder;
    // Each order walks an index of its own; one row past the page tells whether more follow.
    const char* sql = nullptr;
    switch (order) {
        case LevelOrder::kNewest:
            sql = R"sql(SELECT l.digest, l.name, a.name, l.author_ms, l.plays, LENGTH(l.data)
                        FROM levels l JOIN accounts a ON a.id = l.account
                        ORDER BY l.id DESC LIMIT ?1 OFFSET ?2)sql";
            break;
        case LevelOrder::kMostPlayed:
            sql = R"sql(SELECT l.digest, l.name, a.name, l.author_ms, l.plays, LENGTH(l.data)
                        FROM levels l JOIN accounts a ON a.id = l.account
                        ORDER BY l.plays DESC, l.id DESC LIMIT ?1 OFFSET ?2)sql";
            break;
        case LevelOrder::kName:
            sql = R"sql(SELECT l.digest, l.name, a.name, l.author_ms, l.plays, LENGTH(l.data)
                        FROM levels l JOIN accounts a ON a.id = l.account
                        ORDER BY l.name COLLATE NOCASE, l.id LIMIT ?1 OFFSET ?2)sql";
            break;
    }
    // An enum can hold a value outside its named ones, for instance one cast from a number. No
    // case matches it then, and the call fails instead of preparing a null statement.
    if (!sql) {
        fail("no such order of levels");
        return std::nullopt;
    }
    Statement s(db_, sql);
    // The query asks for one more than the page holds: with rows at 10 it fetches up to 11, and an
    // eleventh only sets more and is not added to the page.
    s.bind(1, static_cast<std::int64_t>(rows + 1)).bind(2, static_cast<std::int64_t>(offset));
    LevelPage out;
    while (s.row()) {
        if (out.levels.size() == rows) {
            out.more = true;
            break;
        }
        engine::net::LevelInfo info;
        // The columns are read by position, so the three statements above must select the same
        // ones in the same order.
        auto digest = s.blob(0);
        // The copy is bounded by the shorter of the two lengths, so a stored blob of another size
        // can neither overrun the digest nor be read past its end.
        std::copy_n(digest.begin(), std::min(digest.size(), info.level.size()), info.level.begin());
        info.name = s.text(1);
        info.author = s.text(2);
        info.authorMs = s.int64(3);
        info.plays = static_cast<std::uint32_t>(s.int64(4));
        info.bytes = static_cast<std::uint32_t>(s.int64(5));
        out.levels.push_back(std::move(info));
    }
    if (!s.ok()) {
        failed("cannot list the levels");
        return std::nullopt;
    }
    return out;
}

// Three outcomes: true with a file, true with file empty when the digest is unknown (info is then
// left untouched), and false when a statement failed.
bool SqliteStore::levelFile(const Digest& level, bool play,
                            std::optional<std::vector<std::uint8_t>>& file,
                            engine::net::LevelInfo& info) {
    file.reset();
    if (play) {
        // Counted before the read, so the plays returned include this download. The two statements
        // are not one transaction, so the count stays even if the read after it fails. An unknown
        // digest matches no row, and the read then reports it as missing.
        Statement s(db_, "UPDATE levels SET plays = plays + 1 WHERE digest = ?1");
        if (!s.bind(1, level).run()) return failed("cannot count the level's play");
    }
    Statement s(db_, R"sql(
        SELECT l.data, l.name, a.name, l.author_ms, l.plays
        FROM levels l JOIN accounts a ON a.id = l.account WHERE l.digest = ?1)sql");
    if (s.bind(1, level).row()) {
        file = s.blob(0);
        info.level = level;
        info.name = s.text(1);
        info.author = s.text(2);
        info.authorMs = s.int64(3);
        info.plays = static_cast<std::uint32_t>(s.int64(4));
        info.bytes = static_cast<std::uint32_t>(file->size());
    }
    return s.ok() || failed("cannot read the level");
}

// The insert takes the level's id from a SELECT on its digest, so an unknown level yields no row
// and no error. As in post(), only a strictly lower time replaces the kept one, here together with
// its replay, so time and replay in a row belong to each other.
bool SqliteStore::postLevel(std::int64_t account, const Digest& level, std::int64_t ms,
                            std::span<const std::uint8_t> replay) {
    Statement s(db_, R"sql(
        INSERT INTO level_scores(level, account, score, reached, replay)
        SELECT id, ?2, ?3, (SELECT IFNULL(MAX(reached), 0) + 1 FROM level_scores), ?4
        FROM levels WHERE digest = ?1
        ON CONFLICT(level, account) DO UPDATE
            SET score = excluded.score, reached = excluded.reached, replay = excluded.replay
            WHERE excluded.score < level_scores.score)sql");
    if (!s.bind(1, level).bind(2, account).bind(3, ms).bind(4, replay).run())
        return failed("cannot record the time");
    // The insert succeeds alike for a slower time and for an unknown level, so it cannot tell them
    // apart. This query does: a slower time on a published level is a success, a missing level is
    // not.
    Statement known(db_, "SELECT 1 FROM levels WHERE digest = ?1");
    if (known.bind(1, level).row()) return true;
    return known.ok() ? fail("no such level is published here") : failed("cannot record the time");
}

std::optional<engine::net::LevelBoard> SqliteStore::levelPage(std::int64_t account,
                                                              const Digest& level, size_t rows) {
    engine::net::LevelBoard out;
    out.level = level;
    // Level ids are given out by SQLite from 1 upwards, which leaves 0 free to mean that no row
    // was found.
    std::int64_t id = 0;
    {
        Statement s(db_, "SELECT id FROM levels WHERE digest = ?1");
        if (s.bind(1, level).row()) id = s.int64(0);
        if (!s.ok()) {
            failed("cannot read the level's board");
            return std::nullopt;
        }
        if (id == 0) return out;  // no such level: nobody's time
    }
    constexpr const char* kRanked = R"sql(
        SELECT (SELECT COUNT(*) FROM level_scores b WHERE b.level = s.level AND b.score < s.score)
                   + 1,
               a.name, s.score
        FROM level_scores s JOIN accounts a ON a.id = s.account
        WHERE s.level = ?1 AND (?3 = 0 OR s.account = ?3) ORDER BY s.score, s.reached LIMIT ?2)sql";
    // One statement serves both passes: ?3 = 0 lifts the account filter for the top rows, and an
    // account's id narrows it to that account's single entry. The rank is counted in a subquery
    // without the filter, so the second pass still gives the place on the whole board.
    for (bool own : {false, true}) {
        // Account 0 has to be skipped, since 0 switches the filter off and the second pass would
        // return the board's best entry as the account's own.
        if (own && account == 0) continue;
        Statement s(db_, kRanked);
        s.bind(1, id).bind(2, static_cast<std::int64_t>(own ? 1 : rows)).bind(3, own ? account : 0);
        while (s.row()) {
            engine::net::BoardEntry e{static_cast<std::uint32_t>(s.int64(0)), s.text(1),
                                      s.int64(2)};
            if (own)
                out.mine = e;
            else
                out.top.push_back(std::move(e));
        }
        if (!s.ok()) {
            failed("cannot read the level's board");
            return std::nullopt;
        }
    }
    return out;
}

// Uses the order of levelPage(), score and then reached, so the replays come in the same sequence
// as the board's entries. An unknown level joins to nothing and gives an empty list, not a
// failure.
std::optional<std::vector<KeptRun>> SqliteStore::levelRuns(const Digest& level, size_t rows) {
    Statement s(db_, R"sql(
        SELECT s.account, a.name, s.score, s.replay
        FROM level_scores s JOIN accounts a ON a.id = s.account JOIN levels l ON l.id = s.level
        WHERE l.digest = ?1 ORDER BY s.score, s.reached LIMIT ?2)sql");
    s.bind(1, level).bind(2, static_cast<std::int64_t>(rows));
    std::vector<KeptRun> out;
    while (s.row()) out.push_back({s.int64(0), s.text(1), s.int64(2), s.blob(3)});
    if (!s.ok()) {
        failed("cannot read the level's replays");
        return std::nullopt;
    }
    return out;
}

// Matches the time exactly and leaves out the account's own row. No account is joined in, so the
// name in each result is an empty string.
std::optional<std::vector<KeptRun>> SqliteStore::levelRunsAt(const Digest& level,
                                                             std::int64_t score,
                                                             std::int64_t except) {
    Statement s(db_, R"sql(
        SELECT s.account, s.score, s.replay
        FROM level_scores s JOIN levels l ON l.id = s.level
        WHERE l.digest = ?1 AND s.score = ?2 AND s.account <> ?3)sql");
    s.bind(1, level).bind(2, score).bind(3, except);
    std::vector<KeptRun> out;
    while (s.row()) out.push_back({s.int64(0), "", s.int64(1), s.blob(2)});
    if (!s.ok()) {
        failed("cannot read the level's replays");
        return std::nullopt;
    }
    return out;
}

// With a replay of 50000 kept, one of 48000 is inserted and the second statement then deletes the
// 50000. One of 51000 or of exactly 50000 is not inserted, as a replay at least as good exists,
// and the delete finds nothing slower.
bool SqliteStore::keepRun(std::int64_t account, int board, std::int64_t score,
                          std::span<const std::uint8_t> replay) {
    // The new one first, then the slower ones: a failure between the two leaves one too many,
    // never none, and runs() reads the one of the board's time.
    Statement add(db_, R"sql(
        INSERT INTO replays(account, board, score, recorded, data)
        SELECT ?1, ?2, ?3, ?4, ?5
        WHERE NOT EXISTS (SELECT 1 FROM replays WHERE account = ?1 AND board = ?2 AND score <= ?3))sql");
    // Each statement commits on its own, which is why their order matters. The time bound as ?4 is
    // the wall clock in seconds; it is stored but takes no part in choosing which replay stays.
    add.bind(1, account)
        .bind(2, std::int64_t{board})
        .bind(3, score)
        .bind(4, static_cast<std::int64_t>(std::time(nullptr)))
        .bind(5, replay);
    if (!add.run()) return failed("cannot keep the replay");
    Statement drop(db_, "DELETE FROM replays WHERE account = ?1 AND board = ?2 AND score > ?3");
    return drop.bind(1, account).bind(2, std::int64_t{board}).bind(3, score).run() ||
           failed("cannot keep the replay");
}

// The entries come from scores and the replays from a subquery on the same account, board and
// score. A time without such a replay still appears, with NULL in that column, where an inner join
// would drop it. Should several match, the lowest id is taken.
std::optional<std::vector<KeptRun>> SqliteStore::runs(int board, size_t rows) {
    Statement s(db_, R"sql(
        SELECT s.account, a.name, s.score,
               (SELECT r.data FROM replays r
                WHERE r.account = s.account AND r.board = s.board AND r.score = s.score
                ORDER BY r.id LIMIT 1)
        FROM scores s JOIN accounts a ON a.id = s.account
        WHERE s.board = ?1 ORDER BY s.score, s.reached LIMIT ?2)sql");
    s.bind(1, std::int64_t{board}).bind(2, static_cast<std::int64_t>(rows));
    std::vector<KeptRun> out;
    while (s.row()) out.push_back({s.int64(0), s.text(1), s.int64(2), s.blob(3)});
    if (!s.ok()) {
        failed("cannot read the board's replays");
        return std::nullopt;
    }
    return out;
}

// Searches replays rather than scores, so a kept replay is found even if the board holds a
// different time for that account. Names are left empty, as in levelRunsAt().
std::optional<std::vector<KeptRun>> SqliteStore::runsAt(int board, std::int64_t score,
                                                        std::int64_t except) {
    Statement s(db_,
                "SELECT account, score, data FROM replays WHERE board = ?1 AND score = ?2 AND "
                "account <> ?3");
    s.bind(1, std::int64_t{board}).bind(2, score).bind(3, except);
    std::vector<KeptRun> out;
    while (s.row()) out.push_back({s.int64(0), "", s.int64(1), s.blob(2)});
    if (!s.ok()) {
        failed("cannot read the board's replays");
        return std::nullopt;
    }
    return out;
}

}  // namespace

// error is written only on failure, when the result is null. The text is copied out before the
// half-opened store is destroyed, which also closes its connection.
std::unique_ptr<Store> openSqlite(const std::filesystem::path& file, std::string& error) {
    auto store = std::make_unique<SqliteStore>(file);
    if (store->open()) return store;
    error = store->error();
    return nullptr;
}

// Gives a fully filled token or none. The bytes already received are counted in got, so a partly
// filled token is never returned.
std::optional<engine::net::Token> newToken() {
    engine::net::Token t{};
    size_t got = 0;
    while (got < t.size()) {
        // getrandom may deliver fewer bytes than asked for, so each round asks for the rest behind
        // those already there: after 20 of 32 bytes the next call fills the last 12. With flags 0
        // it waits until the kernel's source is ready.
        ssize_t n = getrandom(t.data() + got, t.size() - got, 0);
        if (n < 0) {
            // A signal interrupted the call before it gave any bytes; got is unchanged, so the
            // same request is made again. Other errors end the loop with nullopt.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        got += static_cast<size_t>(n);
    }
    return t;
}

}  // namespace server
