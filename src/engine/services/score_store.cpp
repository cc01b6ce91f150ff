/*
 * Keeps profiles, leaderboard scores, achievement progress and level times in one SQLite file.
 * open() has to succeed first; until then the other operations fail with an error text. A failure
 * is returned as false or nullopt, with the reason left in error_. Operations that need several
 * statements run them between BEGIN IMMEDIATE and COMMIT and leave through undo() when one fails,
 * so a half-done change is not kept. Players are passed by name, and the SQL looks up the
 * profile's id.
 */
#include "engine/services/score_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

#include "engine/services/sql_statement.h"

namespace engine::services {

namespace {

constexpr int kBusyTimeoutMs =
    2000;  // another game on the same file holds the lock this long at most

// "reached" and "last_used" count up from 1 across the file: the order in
// which scores were reached and profiles used, the same on every run.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS profiles(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    last_used INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS scores(
    board TEXT NOT NULL,
    profile INTEGER NOT NULL REFERENCES profiles(id),
    score INTEGER NOT NULL,
    reached INTEGER NOT NULL,
    PRIMARY KEY(board, profile));
CREATE INDEX IF NOT EXISTS scores_by_rank ON scores(board, score, reached);
CREATE TABLE IF NOT EXISTS achievements(
    id TEXT NOT NULL,
    profile INTEGER NOT NULL REFERENCES profiles(id),
    percent REAL NOT NULL,
    PRIMARY KEY(id, profile));
CREATE TABLE IF NOT EXISTS level_runs(
    level BLOB NOT NULL,
    profile INTEGER NOT NULL REFERENCES profiles(id),
    ms INTEGER NOT NULL,
    replay BLOB NOT NULL,
    PRIMARY KEY(level, profile));
CREATE TABLE IF NOT EXISTS level_authors(
    level BLOB PRIMARY KEY,
    ms INTEGER NOT NULL);
)sql";

}  // namespace

ScoreStore::~ScoreStore() {
    // sqlite3_close accepts a null handle, so a store that was never opened needs no check.
    sqlite3_close(db_);
}

bool ScoreStore::fail(const std::string& what) {
    // SQLite's message describes the latest call on the connection, so this must run before
    // another call replaces it.
    error_ = what + (db_ ? std::string(": ") + sqlite3_errmsg(db_) : std::string());
    return false;
}

// Returning nullopt_t lets one helper end functions with different optional types.
std::nullopt_t ScoreStore::none(const std::string& what) {
    fail(what);
    return std::nullopt;
}

bool ScoreStore::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    // SQLite allocates this message, so it is copied into error_ and then released with
    // sqlite3_free.
    error_ = message ? message : "unknown error";
    sqlite3_free(message);
    return false;
}

std::nullopt_t ScoreStore::undo(const std::string& what) {
    fail(what);
    // The reason is read before the rollback and put back after it, because a failing ROLLBACK
    // would make exec() overwrite error_. That can happen when SQLite has already ended the
    // transaction by itself.
    std::string keep = error_;
    exec("ROLLBACK");
    error_ = keep;
    return std::nullopt;
}

bool ScoreStore::open(const std::filesystem::path& file) {
    sqlite3_close(db_);
    // Cleared before the new attempt, so a failed reopen leaves the store closed and not holding a
    // dead handle.
    db_ = nullptr;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    // A failed open usually still yields a handle, which carries the message and must be closed;
    // it is null only when memory ran out.
    if (rc != SQLITE_OK) {
        error_ =
            "cannot open " + file.string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Taking the write lock proves the file is a database we may write.
    // With a write-ahead log a commit survives the game crashing without
    // waiting for the disk; the log is synced at checkpoints.
    if (!exec("PRAGMA foreign_keys = ON") || !exec("BEGIN IMMEDIATE") || !exec(kSchema) ||
        !exec("COMMIT") || !exec("PRAGMA journal_mode = WAL") ||
        !exec("PRAGMA synchronous = NORMAL")) {
        // exec() left only SQLite's own text in error_, so the file name is added here. Closing
        // the connection also rolls back a transaction still open.
        error_ = "cannot use " + file.string() + ": " + error_;
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

bool ScoreStore::ensureProfile(const std::string& name) {
    if (!db_) return fail("the database is not open");
    // A name already present counts as success and its row is untouched. A new row starts with
    // last_used 0, which means added but not yet used.
    Statement s(db_, "INSERT INTO profiles(name) VALUES(?1) ON CONFLICT(name) DO NOTHING");
    if (!s.bind(1, name).run()) return fail("cannot add the profile");
    return true;
}

std::optional<std::vector<std::string>> ScoreStore::profiles() {
    if (!db_) return none("the database is not open");
    // Profiles with last_used 0 come after the used ones, ordered among themselves by id.
    Statement s(db_, "SELECT name FROM profiles ORDER BY last_used DESC, id");
    std::vector<std::string> names;
    while (s.row()) names.push_back(s.text(0));
    // The loop also ends when a read fails, so ok() has to be asked before the list is trusted as
    // complete.
    if (!s.ok()) return none("cannot list the profiles");
    return names;
}

bool ScoreStore::useProfile(const std::string& name) {
    if (!ensureProfile(name)) return false;
    // One above the highest value makes this profile the latest: with 3, 5 and 0 stored, using the
    // third sets it to 6.
    Statement s(db_,
                "UPDATE profiles SET last_used = (SELECT IFNULL(MAX(last_used), 0) + 1 FROM "
                "profiles) WHERE name = ?1");
    if (!s.bind(1, name).run()) return fail("cannot mark the profile used");
    return true;
}

std::optional<std::string> ScoreStore::lastProfile() {
    if (!db_) return none("the database is not open");
    Statement s(db_,
                "SELECT name FROM profiles WHERE last_used > 0 ORDER BY last_used DESC LIMIT 1");
    std::string name;
    if (s.row()) name = s.text(0);
    if (!s.ok()) return none("cannot read the last profile");
    // An empty name means that no profile has been used yet; nullopt is kept for a failed read.
    return name;
}

std::optional<std::int64_t> ScoreStore::submitScore(const std::string& board,
                                                    const std::string& name, std::int64_t score) {
    if (!db_) return none("the database is not open");
    // Taking the write lock at once keeps other writers out until COMMIT. If this fails there is
    // no transaction to roll back, hence none() and not undo().
    if (!exec("BEGIN IMMEDIATE")) return none("cannot record the score");
    if (!ensureProfile(name)) return undo("cannot add the profile");
    {
        // A lower score is better. With 900 stored, 950 changes nothing and 850 replaces both
        // score and reached. An equal score also changes nothing, so it keeps its earlier place
        // among ties.
        Statement s(db_, R"sql(
            INSERT INTO scores(board, profile, score, reached)
            VALUES(?1, (SELECT id FROM profiles WHERE name = ?2), ?3,
                   (SELECT IFNULL(MAX(reached), 0) + 1 FROM scores))
            ON CONFLICT(board, profile) DO UPDATE
                SET score = excluded.score, reached = excluded.reached
                WHERE excluded.score < scores.score)sql");
        if (!s.bind(1, board).bind(2, name).bind(3, score).run())
            return undo("cannot record the score");
    }
    // Reads back the best score, which may be an older one: submitting 950 over 900 returns 900.
    // The inner blocks destroy their statements before COMMIT.
    std::int64_t kept = score;
    {
        Statement s(db_, R"sql(
            SELECT score FROM scores
            WHERE board = ?1 AND profile = (SELECT id FROM profiles WHERE name = ?2))sql");
        s.bind(1, board).bind(2, name);
        if (s.row()) kept = s.int64(0);
        if (!s.ok()) return undo("cannot read the score back");
    }
    // A COMMIT that fails can leave the transaction open, so it too goes through undo().
    if (!exec("COMMIT")) return undo("cannot record the score");
    return kept;
}

std::optional<std::vector<Entry>> ScoreStore::top(const std::string& board, int count) {
    if (!db_) return none("the database is not open");
    // Walks the board's index in rank order and stops after `count` rows; a
    // rank counts the better scores, so equal scores share it.
    Statement s(db_, R"sql(
        SELECT p.name, s.score,
               (SELECT COUNT(*) FROM scores t WHERE t.board = ?1 AND t.score < s.score) + 1
        FROM scores s JOIN profiles p ON p.id = s.profile
        WHERE s.board = ?1
        ORDER BY s.score, s.reached LIMIT ?2)sql");
    // Scores 80, 90, 90, 100 get ranks 1, 2, 2, 4. SQLite treats a negative LIMIT as no limit, so
    // a negative count returns the whole board.
    s.bind(1, board).bind(2, static_cast<std::int64_t>(count));
    std::vector<Entry> entries;
    while (s.row()) entries.push_back({static_cast<int>(s.int64(2)), s.text(0), s.int64(1)});
    if (!s.ok()) return none("cannot read the leaderboard");
    return entries;
}

std::optional<std::optional<Entry>> ScoreStore::entryOf(const std::string& board,
                                                        const std::string& name) {
    if (!db_) return none("the database is not open");
    Statement s(db_, R"sql(
        SELECT s.score,
               (SELECT COUNT(*) FROM scores t WHERE t.board = ?1 AND t.score < s.score) + 1
        FROM profiles p JOIN scores s ON s.board = ?1 AND s.profile = p.id
        WHERE p.name = ?2)sql");
    s.bind(1, board).bind(2, name);
    // Stays empty when the player has no score on this board. The rank follows the same rule as in
    // top().
    std::optional<Entry> entry;
    if (s.row()) entry = Entry{static_cast<int>(s.int64(1)), name, s.int64(0)};
    if (!s.ok()) return none("cannot read the player's entry");
    // This fills the outer optional even when entry is empty, so callers can tell "no entry" from
    // a failed read, which returns an empty outer optional.
    return entry;
}

std::optional<ScoreStore::Progress> ScoreStore::reportProgress(const std::string& achievement,
                                                               const std::string& name,
                                                               double percent) {
    if (!db_) return none("the database is not open");
    // Must come before the clamp, which would let NaN through. error_ is set directly because
    // fail() would append an unrelated SQLite message.
    if (!std::isfinite(percent)) {
        error_ = "progress is not a number";
        return std::nullopt;
    }
    percent = std::clamp(percent, 0.0, 100.0);
    if (!exec("BEGIN IMMEDIATE")) return none("cannot record the progress");
    if (!ensureProfile(name)) return undo("cannot add the profile");
    Progress p;
    {
        Statement s(db_, R"sql(
            SELECT percent FROM achievements
            WHERE id = ?1 AND profile = (SELECT id FROM profiles WHERE name = ?2))sql");
        s.bind(1, achievement).bind(2, name);
        if (s.row()) p.before = s.real(0);
        if (!s.ok()) return undo("cannot read the progress");
    }
    {
        // Progress never goes down: MAX keeps a stored 60 when 40 is reported.
        Statement s(db_, R"sql(
            INSERT INTO achievements(id, profile, percent)
            VALUES(?1, (SELECT id FROM profiles WHERE name = ?2), ?3)
            ON CONFLICT(id, profile) DO UPDATE SET percent = MAX(percent, excluded.percent))sql");
        if (!s.bind(1, achievement).bind(2, name).bind(3, percent).run())
            return undo("cannot record the progress");
    }
    // Repeats the MAX of the SQL to save a second read. Reporting 100 over 60 gives before 60 and
    // after 100, so the caller can see which report completed the achievement.
    p.after = std::max(p.before, percent);
    if (!exec("COMMIT")) return undo("cannot record the progress");
    return p;
}

std::optional<double> ScoreStore::progressOf(const std::string& achievement,
                                             const std::string& name) {
    if (!db_) return none("the database is not open");
    Statement s(db_, R"sql(
        SELECT percent FROM achievements
        WHERE id = ?1 AND profile = (SELECT id FROM profiles WHERE name = ?2))sql");
    s.bind(1, achievement).bind(2, name);
    // No stored row, or an unknown profile, reads as 0 percent and not as an error.
    double percent = 0;
    if (s.row()) percent = s.real(0);
    if (!s.ok()) return none("cannot read the progress");
    return percent;
}

std::optional<LevelRecord> ScoreStore::keepLevelRun(const LevelKey& level, const std::string& name,
                                                    std::int64_t ms,
                                                    std::span<const std::uint8_t> replay) {
    if (!db_) return none("the database is not open");
    if (ms <= 0) {
        error_ = "a finish time must be above 0 ms";
        return std::nullopt;
    }
    if (!exec("BEGIN IMMEDIATE")) return none("cannot keep the run");
    if (!ensureProfile(name)) return undo("cannot add the profile");
    const std::span<const std::uint8_t> key(level);
    bool improved = false;
    {
        // Of two equal times the first one kept stays: its ghost is the one already raced.
        Statement s(db_, R"sql(
            INSERT INTO level_runs(level, profile, ms, replay)
            VALUES(?1, (SELECT id FROM profiles WHERE name = ?2), ?3, ?4)
            ON CONFLICT(level, profile) DO UPDATE SET ms = excluded.ms, replay = excluded.replay
                WHERE excluded.ms < level_runs.ms)sql");
        if (!s.bind(1, key).bind(2, name).bind(3, ms).bind(4, replay).run())
            return undo("cannot keep the run");
        // An upsert whose WHERE is false changes no rows: with 41000 ms stored, 40500 gives 1 and
        // a second 41000 gives 0. The count belongs to the latest write on the connection, so read
        // it before another one runs.
        improved = sqlite3_changes(db_) > 0;
    }
    if (!exec("COMMIT")) return undo("cannot keep the run");
    // The record holds the best run kept, which is not the run passed in when improved is false.
    auto record = levelRecord(level, name);
    if (record) record->improved = improved;
    return record;
}

std::optional<LevelRecord> ScoreStore::levelRecord(const LevelKey& level, const std::string& name) {
    if (!db_) return none("the database is not open");
    const std::span<const std::uint8_t> key(level);
    // The two reads are independent: a level may have an author time without a run by this player,
    // or the reverse. What is not found keeps its default.
    LevelRecord record;
    {
        Statement s(db_, R"sql(
            SELECT r.ms, r.replay FROM level_runs r JOIN profiles p ON p.id = r.profile
            WHERE r.level = ?1 AND p.name = ?2)sql");
        s.bind(1, key).bind(2, name);
        if (s.row()) {
            record.bestMs = s.int64(0);
            record.replay = s.blob(1);
        }
        if (!s.ok()) return none("cannot read the level's best run");
    }
    {
        Statement s(db_, "SELECT ms FROM level_authors WHERE level = ?1");
        s.bind(1, key);
        if (s.row()) record.authorMs = s.int64(0);
        if (!s.ok()) return none("cannot read the level's author time");
    }
    return record;
}

bool ScoreStore::setAuthorTime(const LevelKey& level, std::int64_t ms) {
    if (!db_) return fail("the database is not open");
    if (ms <= 0) {
        error_ = "an author time must be above 0 ms";
        return false;
    }
    // Unlike a player's run, a later author time replaces the earlier one even when slower: 47000
    // after 45000 stores 47000. A single statement is its own transaction, so no BEGIN is needed.
    Statement s(db_,
                "INSERT INTO level_authors(level, ms) VALUES(?1, ?2) "
                "ON CONFLICT(level) DO UPDATE SET ms = excluded.ms");
    if (!s.bind(1, std::span<const std::uint8_t>(level)).bind(2, ms).run())
        return fail("cannot keep the level's author time");
    return true;
}

}  // namespace engine::services
