// The store in a PostgreSQL database that several game servers share,
// through libpq. The schema's version is the one row of schema_version; the
// server that finds an older one brings it up to date under an advisory lock,
// so servers started together migrate it once. A connection that breaks is
// made again, at most once a second, and the call that found it broken is
// tried once more on the new one: a database restarted under a running server
// costs its players nothing.

#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "server/sha256.h"
#include "server/store.h"

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

// Whatever number: it only has to be the same for every server of the game.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7777001)";
// Longest wait for a connection and for one statement, so that a database gone quiet costs the
// server's loop seconds, not minutes.
constexpr const char* kConnectTimeoutSeconds = "3";
constexpr const char* kSessionSettings =
    "SET statement_timeout = 5000; SET client_min_messages = warning";
constexpr auto kReconnectInterval = std::chrono::seconds(1);

constexpr const char* kSteps[kSchemaVersion] = {
    R"sql(
CREATE TABLE accounts(
    id BIGSERIAL PRIMARY KEY,
    token_digest BYTEA NOT NULL UNIQUE,
    name TEXT NOT NULL);
CREATE SEQUENCE scores_reached;
CREATE TABLE scores(
    board INTEGER NOT NULL,
    account BIGINT NOT NULL REFERENCES accounts(id),
    score BIGINT NOT NULL,
    reached BIGINT NOT NULL DEFAULT nextval('scores_reached'),
    PRIMARY KEY(board, account));
CREATE INDEX scores_by_rank ON scores(board, score, reached);
)sql",
    R"sql(
CREATE TABLE replays(
    id BIGSERIAL PRIMARY KEY,
    account BIGINT NOT NULL REFERENCES accounts(id),
    board INTEGER NOT NULL,
    score BIGINT NOT NULL,
    recorded BIGINT NOT NULL,
    data BYTEA NOT NULL);
CREATE INDEX replays_by_board ON replays(board, score);
CREATE TABLE levels(
    id BIGSERIAL PRIMARY KEY,
    account BIGINT NOT NULL REFERENCES accounts(id),
    name TEXT NOT NULL,
    published BIGINT NOT NULL,
    data BYTEA NOT NULL);
)sql",
};

struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// One bound parameter: text, or the bytes of a digest.
struct Param {
    std::string value;
    bool binary = false;
};
Param param(std::int64_t v) {
    return {std::to_string(v)};
}
Param param(const std::string& v) {
    return {v};
}
Param param(const Digest& d) {
    return {std::string(d.begin(), d.end()), true};
}

std::string trimmed(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s.empty() ? "unknown error" : s;
}

class PostgresStore final : public Store {
  public:
    explicit PostgresStore(std::string conninfo) : conninfo_(std::move(conninfo)) {}
    ~PostgresStore() override { PQfinish(conn_); }

    bool open();
    std::string describe() const override { return shown_; }
    bool find(const engine::net::Token& token, std::optional<Account>& account) override;
    std::optional<Account> create(const engine::net::Token& token,
                                  const std::string& name) override;
    bool rename(std::int64_t account, const std::string& name) override;
    bool post(std::int64_t account, int board, std::int64_t score) override;
    std::optional<engine::net::BoardPage> page(std::int64_t account, int board,
                                               size_t rows) override;

  private:
    bool connect();
    bool connected() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }
    // Runs one statement; null (with error()) when it failed. A connection found broken is made
    // again and the statement tried once more.
    Result run(const std::string& what, const char* sql, const std::vector<Param>& params = {});
    Result once(const char* sql, const std::vector<Param>& params);
    bool migrate();

    std::string conninfo_;
    std::string shown_ = "PostgreSQL database";
    PGconn* conn_ = nullptr;
    Clock::time_point lastTry_;
};

bool PostgresStore::connect() {
    auto now = Clock::now();
    if (conn_ && now - lastTry_ < kReconnectInterval)
        return fail("the database is out of reach: " + trimmed(PQerrorMessage(conn_)));
    lastTry_ = now;
    PQfinish(conn_);
    // The string may hold a password: it goes to libpq alone, never into a log line.
    const char* keys[] = {"dbname", "connect_timeout", "application_name", nullptr};
    const char* values[] = {conninfo_.c_str(), kConnectTimeoutSeconds, "scooter-server", nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_) return fail("out of memory for a database connection");
    if (PQstatus(conn_) != CONNECTION_OK)
        return fail("cannot reach the database: " + trimmed(PQerrorMessage(conn_)));
    const char* host = PQhost(conn_);
    shown_ = std::string("PostgreSQL database ") + PQdb(conn_) + " on " +
             (host && *host == '/' ? std::string("the socket in ") + host
                                   : std::string(host ? host : "?") + ":" + PQport(conn_)) +
             " as " + PQuser(conn_);
    Result r(PQexec(conn_, kSessionSettings));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        return fail("cannot set up the database connection: " + trimmed(PQerrorMessage(conn_)));
    return true;
}

Result PostgresStore::once(const char* sql, const std::vector<Param>& params) {
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const auto& p : params) {
        values.push_back(p.value.data());
        lengths.push_back(static_cast<int>(p.value.size()));
        formats.push_back(p.binary ? 1 : 0);
    }
    return Result(PQexecParams(conn_, sql, static_cast<int>(params.size()), nullptr, values.data(),
                               lengths.data(), formats.data(), 0));
}

Result PostgresStore::run(const std::string& what, const char* sql,
                          const std::vector<Param>& params) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!connected() && !connect()) {
            error_ = what + ": " + error_;
            return nullptr;
        }
        Result r = once(sql, params);
        auto status = PQresultStatus(r.get());
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
        error_ = what + ": " + trimmed(PQerrorMessage(conn_));
        if (connected()) return nullptr;  // the statement failed, not the connection
        lastTry_ = {};                    // reconnect at once for the second try
    }
    return nullptr;
}

bool PostgresStore::migrate() {
    // One transaction under one lock: a second server starting at once waits, then finds the
    // schema current. A failed step leaves the database as it was.
    auto step = [&](const char* sql, const std::vector<Param>& p = {}) {
        // A step of several statements goes as a simple query, which takes no parameters.
        Result r = p.empty() ? Result(PQexec(conn_, sql)) : once(sql, p);
        auto status = PQresultStatus(r.get());
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
        fail(trimmed(PQerrorMessage(conn_)));
        return Result();
    };
    auto rollback = [&] { PQclear(PQexec(conn_, "ROLLBACK")); };
    if (!step("BEGIN") || !step(kMigrationLock) ||
        !step("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)")) {
        rollback();
        return fail("cannot read the schema's version: " + error_);
    }
    Result v = step("SELECT version FROM schema_version");
    if (!v) {
        rollback();
        return fail("cannot read the schema's version: " + error_);
    }
    int at = PQntuples(v.get()) > 0 ? std::atoi(PQgetvalue(v.get(), 0, 0)) : 0;
    if (at > kSchemaVersion) {
        rollback();
        return fail("its schema is version " + std::to_string(at) + ", newer than this server's " +
                    std::to_string(kSchemaVersion) + ": run a newer scooter-server on it");
    }
    for (int i = at; i < kSchemaVersion; ++i)
        if (!step(kSteps[i])) {
            std::string why = error_;
            rollback();
            return fail("cannot bring the schema to version " + std::to_string(i + 1) + ": " + why);
        }
    if (!step("DELETE FROM schema_version") ||
        !step("INSERT INTO schema_version(version) VALUES($1)", {param(kSchemaVersion)}) ||
        !step("COMMIT")) {
        std::string why = error_;
        rollback();
        return fail("cannot record the schema's version: " + why);
    }
    return true;
}

bool PostgresStore::open() {
    if (!connect()) return false;
    if (!migrate()) return fail("cannot use the " + shown_ + ": " + error_);
    return true;
}

bool PostgresStore::find(const engine::net::Token& token, std::optional<Account>& account) {
    account.reset();
    Result r = run("cannot look the account up",
                   "SELECT id, name FROM accounts WHERE token_digest = $1", {param(sha256(token))});
    if (!r) return false;
    if (PQntuples(r.get()) > 0)
        account = Account{std::atoll(PQgetvalue(r.get(), 0, 0)), PQgetvalue(r.get(), 0, 1)};
    return true;
}

std::optional<Account> PostgresStore::create(const engine::net::Token& token,
                                             const std::string& name) {
    Result r = run("cannot open an account",
                   "INSERT INTO accounts(token_digest, name) VALUES($1, $2) RETURNING id",
                   {param(sha256(token)), param(name)});
    if (!r || PQntuples(r.get()) != 1) return std::nullopt;
    return Account{std::atoll(PQgetvalue(r.get(), 0, 0)), name};
}

bool PostgresStore::rename(std::int64_t account, const std::string& name) {
    return run("cannot rename the account", "UPDATE accounts SET name = $2 WHERE id = $1",
               {param(account), param(name)}) != nullptr;
}

bool PostgresStore::post(std::int64_t account, int board, std::int64_t score) {
    // The proposed row's "reached" is the sequence's next value: of two equal times the one
    // reached first ranks first, on whichever server it was posted.
    return run("cannot record the score", R"sql(
        INSERT INTO scores(board, account, score) VALUES($1, $2, $3)
        ON CONFLICT(board, account) DO UPDATE
            SET score = excluded.score, reached = excluded.reached
            WHERE excluded.score < scores.score)sql",
               {param(std::int64_t{board}), param(account), param(score)}) != nullptr;
}

std::optional<engine::net::BoardPage> PostgresStore::page(std::int64_t account, int board,
                                                          size_t rows) {
    engine::net::BoardPage out;
    out.board = static_cast<std::uint8_t>(board);
    // Equal times share a rank: one more than the number of better times.
    Result top = run("cannot read the leaderboard", R"sql(
        SELECT (SELECT COUNT(*) FROM scores b WHERE b.board = s.board AND b.score < s.score) + 1,
               a.name, s.score
        FROM scores s JOIN accounts a ON a.id = s.account
        WHERE s.board = $1 ORDER BY s.score, s.reached LIMIT $2)sql",
                     {param(std::int64_t{board}), param(static_cast<std::int64_t>(rows))});
    if (!top) return std::nullopt;
    auto entry = [](PGresult* r, int row) {
        return engine::net::BoardEntry{
            static_cast<std::uint32_t>(std::atoll(PQgetvalue(r, row, 0))), PQgetvalue(r, row, 1),
            std::atoll(PQgetvalue(r, row, 2))};
    };
    for (int i = 0; i < PQntuples(top.get()); ++i) out.top.push_back(entry(top.get(), i));
    Result own = run("cannot read the leaderboard", R"sql(
        SELECT (SELECT COUNT(*) FROM scores b WHERE b.board = s.board AND b.score < s.score) + 1,
               a.name, s.score
        FROM scores s JOIN accounts a ON a.id = s.account
        WHERE s.board = $1 AND s.account = $2)sql",
                     {param(std::int64_t{board}), param(account)});
    if (!own) return std::nullopt;
    if (PQntuples(own.get()) > 0) out.mine = entry(own.get(), 0);
    return out;
}

}  // namespace

bool isPostgresUri(const std::string& db) {
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Store> openPostgres(const std::string& conninfo, std::string& error) {
    auto store = std::make_unique<PostgresStore>(conninfo);
    if (store->open()) return store;
    error = store->error();
    return nullptr;
}

}  // namespace server
