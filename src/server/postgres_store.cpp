// The store in a PostgreSQL database that several game servers share,
// through libpq. The schema's version is the one row of schema_version; the
// server that finds an older one brings it up to date under an advisory lock,
// so servers started together migrate it once. A connection that breaks is
// made again, at most once a second, and the call that found it broken is
// tried once more on the new one: a database restarted under a running server
// costs its players nothing.

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>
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
// Settings of the session, so connect() sends them again on each new connection. The timeout is in
// milliseconds and also covers time spent waiting for a lock, the migration lock included. The
// message level silences notices such as the one CREATE TABLE IF NOT EXISTS gives for a table
// already there.
constexpr const char* kSessionSettings =
    "SET statement_timeout = 5000; SET client_min_messages = warning";
// While the database is away, a call within this time of the last try fails at once instead of
// spending up to the connection timeout on another.
constexpr auto kReconnectInterval = std::chrono::seconds(1);

// Entry i takes a schema from version i to i + 1, and migrate() runs the entries from the
// database's version upwards. A database past a step does not run it again, so a change to the
// schema goes in a new entry at the end together with a higher kSchemaVersion; editing an old
// entry would make new and existing databases differ.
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
    R"sql(
CREATE TABLE servers(
    id BIGSERIAL PRIMARY KEY,
    address TEXT NOT NULL,
    public_key BYTEA NOT NULL,
    heartbeat TIMESTAMPTZ NOT NULL DEFAULT now(),
    players INTEGER NOT NULL DEFAULT 0,
    rooms INTEGER NOT NULL DEFAULT 0,
    posts_per_second DOUBLE PRECISION NOT NULL DEFAULT 0,
    db_ms DOUBLE PRECISION NOT NULL DEFAULT 0);
CREATE TABLE waiting(
    account BIGINT PRIMARY KEY REFERENCES accounts(id),
    server BIGINT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
    variant INTEGER NOT NULL,
    name TEXT NOT NULL,
    queued TIMESTAMPTZ NOT NULL DEFAULT clock_timestamp());
CREATE INDEX waiting_by_variant ON waiting(variant, queued);
CREATE TABLE seats(
    account BIGINT PRIMARY KEY REFERENCES accounts(id),
    host BIGINT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
    member_server BIGINT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
    room BIGINT NOT NULL,
    ticket_digest BYTEA UNIQUE);
CREATE INDEX seats_by_member_server ON seats(member_server);
)sql",
    // No level was ever kept in the table of version 2: it takes its full shape here.
    R"sql(
DROP TABLE levels;
CREATE TABLE levels(
    id BIGSERIAL PRIMARY KEY,
    digest BYTEA NOT NULL UNIQUE,
    account BIGINT NOT NULL REFERENCES accounts(id),
    name TEXT NOT NULL,
    author_ms BIGINT NOT NULL,
    plays BIGINT NOT NULL DEFAULT 0,
    published TIMESTAMPTZ NOT NULL DEFAULT now(),
    data BYTEA NOT NULL,
    replay BYTEA NOT NULL);
CREATE INDEX levels_by_account ON levels(account);
CREATE INDEX levels_by_plays ON levels(plays, id);
CREATE INDEX levels_by_name ON levels(lower(name), id);
CREATE SEQUENCE level_scores_reached;
CREATE TABLE level_scores(
    level BIGINT NOT NULL REFERENCES levels(id),
    account BIGINT NOT NULL REFERENCES accounts(id),
    score BIGINT NOT NULL,
    reached BIGINT NOT NULL DEFAULT nextval('level_scores_reached'),
    replay BYTEA NOT NULL,
    PRIMARY KEY(level, account));
CREATE INDEX level_scores_by_rank ON level_scores(level, score, reached);
)sql",
    // previous: the server the account's game was on before this claim, for its word.
    R"sql(
CREATE SEQUENCE session_claims;
CREATE TABLE sessions(
    account BIGINT PRIMARY KEY REFERENCES accounts(id),
    server BIGINT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
    previous BIGINT,
    claim BIGINT NOT NULL);
CREATE TABLE evictions(
    server BIGINT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
    account BIGINT NOT NULL,
    claim BIGINT NOT NULL);
CREATE INDEX evictions_by_server ON evictions(server);
)sql",
};

// Lets unique_ptr free a result with libpq's own PQclear, so the early returns below do not leak
// it.
struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// One bound parameter: text, or the bytes of a digest.
struct Param {
    // Owns the bytes while once() passes pointers to them. A text value needs the closing zero
    // that std::string keeps after its data, because libpq ignores the length of text parameters.
    std::string value;
    // Binary sends the bytes as they are with their length, so a BYTEA may hold zero bytes and
    // needs no hex or escapes.
    bool binary = false;
};
// Sent as decimal text, which the database converts to the type the statement needs. A plain int
// would fit this overload and the one for double equally well and not compile, hence the
// std::int64_t{...} around ints at the calls.
Param param(std::int64_t v) {
    return {std::to_string(v)};
}
Param param(const std::string& v) {
    return {v};
}
Param param(const Digest& d) {
    return {std::string(d.begin(), d.end()), true};
}
// to_string writes six decimals, so 12.5 goes out as "12.500000" and anything finer than a
// millionth is rounded away.
Param param(double v) {
    return {std::to_string(v)};
}
// For replays and level files, whose length varies; an empty span becomes an empty BYTEA, not
// NULL.
Param param(std::span<const std::uint8_t> b) {
    return {std::string(b.begin(), b.end()), true};
}

// The bytes of a BYTEA column read as text ("\\x" and hex digits).
std::vector<std::uint8_t> bytesFromHex(const char* text) {
    std::vector<std::uint8_t> out;
    // PQgetvalue gives an empty string for an SQL NULL, so a missing value ends here as no bytes.
    // runs() relies on this for times without a replay.
    if (!text || text[0] != '\\' || text[1] != 'x') return out;
    // Fits only the lowercase digits PostgreSQL writes: '7' gives 7 and 'c' gives 'c' - 'a' + 10 =
    // 12.
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    // Two digits make a byte: "\x0aff" gives 0 * 16 + 10 = 10 and 15 * 16 + 15 = 255. A lone digit
    // at the end is dropped.
    for (const char* p = text + 2; p[0] && p[1]; p += 2)
        out.push_back(static_cast<std::uint8_t>(nibble(p[0]) * 16 + nibble(p[1])));
    return out;
}

// The bytes of a key from its hex digits (encode(..., 'hex')).
engine::net::PublicKey keyFromHex(const char* hex) {
    engine::net::PublicKey k{};
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    // Stops at the end of the key or of the text, whichever comes first: extra digits are ignored,
    // and bytes for which there are no digits stay zero.
    for (size_t i = 0; i < k.size() && hex[2 * i] && hex[2 * i + 1]; ++i)
        k[i] = static_cast<std::uint8_t>(nibble(hex[2 * i]) * 16 + nibble(hex[2 * i + 1]));
    return k;
}

// libpq ends its messages with a newline, which would split a log line. Never returns an empty
// string, so an error built from it has some reason in it.
std::string trimmed(const char* message) {
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s.empty() ? "unknown error" : s;
}

// One store object owns one connection and has no lock around it, so calls on the same object must
// not overlap; libpq does not allow two threads on one connection at once. Single statements go
// through run(), which reconnects and retries. migrate() and match() hold a transaction open and
// use once() or PQexec directly, since a new connection would have lost that transaction. Errors
// are left in error_, and the return value tells the caller to look there.
class PostgresStore final : public Store {
  public:
    // Does not connect yet: open() must succeed before the store is used.
    PostgresStore(std::string conninfo, std::shared_ptr<DatabaseReach> reach)
        : conninfo_(std::move(conninfo)), reach_(std::move(reach)) {}
    // PQfinish accepts null, which conn_ is before the first connection and after run() has
    // dropped a broken one.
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

    bool shared() const override { return true; }
    std::optional<std::int64_t> enlist(const std::string& address,
                                       const engine::net::PublicKey& key) override;
    bool report(std::int64_t server, const ServerLoad& load) override;
    void retire(std::int64_t server) override;
    bool enqueue(std::int64_t server, std::int64_t account, std::int32_t variant,
                 const std::string& name) override;
    bool dequeue(std::int64_t server, std::int64_t account) override;
    std::optional<Match> match(std::int64_t server, std::int32_t variant, size_t roomSize,
                               double waitSeconds, std::uint64_t room) override;
    std::optional<std::vector<Seat>> seats(std::int64_t server) override;
    bool issue(std::int64_t account, const Digest& ticket) override;
    std::optional<std::uint64_t> redeem(std::int64_t server, std::int64_t account,
                                        const Digest& ticket) override;
    std::optional<std::vector<ServerStatus>> servers() override;
    std::optional<std::int64_t> claim(std::int64_t server, std::int64_t account) override;
    std::optional<std::vector<Eviction>> evictions(std::int64_t server) override;

  private:
    bool connect();
    // Tells what libpq last noticed, without asking the database: a connection that died while
    // idle still counts as connected until a statement fails on it.
    bool connected() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }
    // Runs one statement; null (with error()) when it failed. A connection found broken is made
    // again and the statement tried once more.
    Result run(const std::string& what, const char* sql, const std::vector<Param>& params = {});
    // Neither reconnects nor sets error_: the caller judges the result, which may also be null.
    Result once(const char* sql, const std::vector<Param>& params);
    bool migrate();

    // May hold a password, so messages use shown_ instead.
    std::string conninfo_;
    // Replaced by the database, host and user once a connection is made; until then describe()
    // gives this general text.
    std::string shown_ = "PostgreSQL database";
    // Owned. Null lets connect() try at once, while a failed connection kept here makes it wait
    // out kReconnectInterval; its error text is also what is reported meanwhile.
    PGconn* conn_ = nullptr;
    // Start of the last attempt, successful or not.
    Clock::time_point lastTry_;
    std::shared_ptr<DatabaseReach> reach_;  // null: this connection alone
};

bool PostgresStore::connect() {
    auto now = Clock::now();
    // Both sides count ticks of the same steady clock. When another store sharing reach_ has got
    // through after this one's last try, the database is back and waiting is pointless: a try that
    // failed at 10.0 s would block calls until 11.0 s, but a success elsewhere at 10.4 s lets a
    // call at 10.6 s through.
    bool reachedSince = reach_ && reach_->reached.load() > lastTry_.time_since_epoch().count();
    // Only a kept, failed connection is held back; with conn_ null, at the first opening or on the
    // second try of run(), the attempt goes ahead.
    if (conn_ && now - lastTry_ < kReconnectInterval && !reachedSince)
        return fail("the database is out of reach: " + trimmed(PQerrorMessage(conn_)));
    // Set before the attempt, so the interval runs from its start: a try that used up its
    // three-second timeout is already older than the interval when the next call comes.
    lastTry_ = now;
    PQfinish(conn_);
    // The string may hold a password: it goes to libpq alone, never into a log line.
    const char* keys[] = {"dbname", "connect_timeout", "application_name", nullptr};
    const char* values[] = {conninfo_.c_str(), kConnectTimeoutSeconds, "scooter-server", nullptr};
    // The last argument, 1, lets "dbname" hold a whole connection string or URI, which libpq takes
    // apart. Later entries win over the string, so its own connect_timeout or application_name is
    // overridden by the ones here.
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_) return fail("out of memory for a database connection");
    if (PQstatus(conn_) != CONNECTION_OK)
        return fail("cannot reach the database: " + trimmed(PQerrorMessage(conn_)));
    // Stored after lastTry_, so other stores that share reach_ and failed before this moment may
    // try again at once.
    if (reach_) reach_->reached.store(Clock::now().time_since_epoch().count());
    // A host that begins with a slash is the folder of a Unix socket, for which a "host:port"
    // would mislead.
    const char* host = PQhost(conn_);
    shown_ = std::string("PostgreSQL database ") + PQdb(conn_) + " on " +
             (host && *host == '/' ? std::string("the socket in ") + host
                                   : std::string(host ? host : "?") + ":" + PQport(conn_)) +
             " as " + PQuser(conn_);
    // PQexec takes both SET statements in one string and gives the result of the last one, or of
    // the first that fails.
    Result r(PQexec(conn_, kSessionSettings));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        return fail("cannot set up the database connection: " + trimmed(PQerrorMessage(conn_)));
    return true;
}

// Sends one statement with its values bound, never pasted into the SQL. PQexecParams accepts a
// single statement only, which is why the steps of several statements in migrate() bypass it.
Result PostgresStore::once(const char* sql, const std::vector<Param>& params) {
    // These arrays point into params, which must live until the call returns; PQexecParams waits
    // for the answer, so a temporary list in the caller's expression is long enough.
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const auto& p : params) {
        values.push_back(p.value.data());
        lengths.push_back(static_cast<int>(p.value.size()));
        formats.push_back(p.binary ? 1 : 0);
    }
    // No parameter types are given, so the database infers them from the SQL, or from a cast such
    // as $1::bigint. The final 0 asks for text columns, which the callers read with atoll, atof
    // and the hex helpers.
    return Result(PQexecParams(conn_, sql, static_cast<int>(params.size()), nullptr, values.data(),
                               lengths.data(), formats.data(), 0));
}

// The usual way for a single statement to reach the database; `what` goes in front of the reason
// in error_. A connection can break after the work was done but before the answer arrived, and the
// statement is then sent again, so a statement passed here has to bear running twice. Needing a
// transaction across calls, match() cannot use it.
Result PostgresStore::run(const std::string& what, const char* sql,
                          const std::vector<Param>& params) {
    // The second round happens only after a broken connection. With a database restarted while
    // idle, the first round fails and drops the connection, and the second connects and succeeds.
    // When both fail, error_ holds the last reason.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // No second round when connecting itself fails: that attempt may already have taken the
        // whole connection timeout.
        if (!connected() && !connect()) {
            error_ = what + ": " + error_;
            return nullptr;
        }
        Result r = once(sql, params);
        auto status = PQresultStatus(r.get());
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
        error_ = what + ": " + trimmed(PQerrorMessage(conn_));
        // The statement failed, not the connection: the database named its reason. A connection
        // that sat idle while the database restarted finds out only now, and libpq may not yet
        // mark it broken: no reason at all, a connection error (08) or a shutdown (57P).
        const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
        std::string_view code = state ? state : "";
        // A refusal by the database is final: 23505, a duplicate key, would fail again, and so
        // would most likely 57014, a statement over its timeout, which does not start with "57P".
        // A code of 57P01, sent at a shutdown, goes on to the reconnect, as does a missing code.
        if (connected() && !code.empty() && !code.starts_with("08") && !code.starts_with("57P"))
            return nullptr;
        PQfinish(conn_);
        conn_ = nullptr;  // made again at once for the second try
    }
    return nullptr;
}

// Called once from open(), on the connection just made. It does not use run(), whose reconnect
// would silently leave the transaction and its lock behind and run the remaining steps outside
// them.
bool PostgresStore::migrate() {
    // One transaction under one lock: a second server starting at once waits, then finds the
    // schema current. A failed step leaves the database as it was.
    auto step = [&](const char* sql, const std::vector<Param>& p = {}) {
        // A step of several statements goes as a simple query, which takes no parameters.
        Result r = p.empty() ? Result(PQexec(conn_, sql)) : once(sql, p);
        // PQresultStatus reports a null result as a fatal error, so running out of memory is
        // caught here too.
        auto status = PQresultStatus(r.get());
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
        fail(trimmed(PQerrorMessage(conn_)));
        return Result();
    };
    // Ends the transaction, which also releases the advisory lock for the next server waiting on
    // it.
    auto rollback = [&] { PQclear(PQexec(conn_, "ROLLBACK")); };
    // The order matters: the lock lasts as long as the transaction, so BEGIN comes first, and it
    // is taken before CREATE TABLE IF NOT EXISTS because two servers creating the same table at
    // once can still collide.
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
    // A new database has no row and counts as version 0, so every step runs.
    int at = PQntuples(v.get()) > 0 ? std::atoi(PQgetvalue(v.get(), 0, 0)) : 0;
    // Steps only lead upwards, and this server cannot know what a newer schema changed, so the
    // database is refused untouched.
    if (at > kSchemaVersion) {
        rollback();
        return fail("its schema is version " + std::to_string(at) + ", newer than this server's " +
                    std::to_string(kSchemaVersion) + ": run a newer scooter-server on it");
    }
    // A database at version 3 starts with kSteps[3], which makes it version 4. When the schema is
    // current, the loop does nothing.
    for (int i = at; i < kSchemaVersion; ++i)
        if (!step(kSteps[i])) {
            std::string why = error_;
            rollback();
            return fail("cannot bring the schema to version " + std::to_string(i + 1) + ": " + why);
        }
    // Deleting before inserting leaves exactly one row, whether or not there was one. It is part
    // of the same transaction as the steps, so the recorded version and the tables cannot
    // disagree.
    if (!step("DELETE FROM schema_version") ||
        !step("INSERT INTO schema_version(version) VALUES($1)",
              {param(std::int64_t{kSchemaVersion})}) ||
        !step("COMMIT")) {
        std::string why = error_;
        rollback();
        return fail("cannot record the schema's version: " + why);
    }
    return true;
}

// To be called once before the other methods. connect() has already filled shown_ when migrate()
// runs, so a failure there names the database.
bool PostgresStore::open() {
    if (!connect()) return false;
    if (!migrate()) return fail("cannot use the " + shown_ + ": " + error_);
    return true;
}

// False means the question could not be answered; true with an empty account means that nobody has
// this token. Callers must keep the two apart, or an outage would look like a new player. Only the
// token's digest is sent and stored.
bool PostgresStore::find(const engine::net::Token& token, std::optional<Account>& account) {
    // Cleared first, so a value left from an earlier call cannot pass for an answer.
    account.reset();
    Result r = run("cannot look the account up",
                   "SELECT id, name FROM accounts WHERE token_digest = $1", {param(sha256(token))});
    if (!r) return false;
    if (PQntuples(r.get()) > 0)
        account = Account{std::atoll(PQgetvalue(r.get(), 0, 0)), PQgetvalue(r.get(), 0, 1)};
    return true;
}

// token_digest is unique, so a second account for the same token is refused by the database and
// comes back as nullopt with the reason in error_.
std::optional<Account> PostgresStore::create(const engine::net::Token& token,
                                             const std::string& name) {
    Result r = run("cannot open an account",
                   "INSERT INTO accounts(token_digest, name) VALUES($1, $2) RETURNING id",
                   {param(sha256(token)), param(name)});
    if (!r || PQntuples(r.get()) != 1) return std::nullopt;
    return Account{std::atoll(PQgetvalue(r.get(), 0, 0)), name};
}

// True means that the statement ran: an id that no account has changes nothing and is not an
// error.
bool PostgresStore::rename(std::int64_t account, const std::string& name) {
    return run("cannot rename the account", "UPDATE accounts SET name = $2 WHERE id = $1",
               {param(account), param(name)}) != nullptr;
}

// Keeps one row for each account and board, the lowest score. With 61200 kept, 60900 replaces it
// and takes a new place in the order of arrival, while 61200 or 61500 changes nothing, so the
// earlier claim to an equal time stands. True is returned in both cases.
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

// Reads the first `rows` entries and then the account's own, which may lie far below them. Scores
// 50, 60, 60, 70 get ranks 1, 2, 2, 4, since the subquery counts the strictly better ones. The two
// reads are separate statements, so a time posted between them can show in the second alone.
std::optional<engine::net::BoardPage> PostgresStore::page(std::int64_t account, int board,
                                                          size_t rows) {
    engine::net::BoardPage out;
    // The page carries the board in one byte, so a number above 255 would not survive the cast.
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
    // Stays unset for an account with no time on this board.
    if (PQntuples(own.get()) > 0) out.mine = entry(own.get(), 0);
    return out;
}

// COUNT gives one row even for an account without levels, so 0 is a real answer and nullopt means
// a failure.
std::optional<std::int64_t> PostgresStore::levelCount(std::int64_t account) {
    Result r = run("cannot count the account's levels",
                   "SELECT COUNT(*) FROM levels WHERE account = $1", {param(account)});
    if (!r || PQntuples(r.get()) != 1) return std::nullopt;
    return std::atoll(PQgetvalue(r.get(), 0, 0));
}

// The digest identifies a level: publishing the same one again conflicts, `kept` comes out empty
// and the second INSERT has nothing to insert. The first publisher, name and time then stay, and
// the call still returns true with fresh false. For a new level the author's time and replay also
// become the first entry on its board.
bool PostgresStore::publish(std::int64_t account, const Digest& level, const std::string& name,
                            std::int64_t ms, std::span<const std::uint8_t> file,
                            std::span<const std::uint8_t> replay, bool& fresh) {
    // One statement, so the level and its author's time are kept together or not at all.
    Result r =
        run("cannot keep the level", R"sql(
        WITH kept AS (
            INSERT INTO levels(digest, account, name, author_ms, data, replay)
            VALUES($1, $2, $3, $4, $5, $6) ON CONFLICT(digest) DO NOTHING RETURNING id)
        INSERT INTO level_scores(level, account, score, replay)
        SELECT id, $2, $4, $6 FROM kept RETURNING level)sql",
            {param(level), param(account), param(name), param(ms), param(file), param(replay)});
    if (!r) return false;
    // RETURNING gives one row exactly when the level was inserted. After a failure fresh is left
    // as the caller set it.
    fresh = PQntuples(r.get()) == 1;
    return true;
}

// Returns up to `rows` levels from `offset` on and whether more follow. Each query ends its
// ordering with the id, which is unique: levels with equal plays or names would otherwise have no
// fixed order, and could be repeated or skipped between pages.
std::optional<LevelPage> PostgresStore::browse(engine::net::LevelOrder order, size_t offset,
                                               size_t rows) {
    using engine::net::LevelOrder;
    // The order cannot be a bound parameter, so each choice has its own fixed text. They must
    // return the same six columns in the same sequence, because one loop reads them all.
    const char* sql = nullptr;
    switch (order) {
        case LevelOrder::kNewest:
            // Ids come from a sequence, so the highest id stands for the newest level.
            // octet_length sends the size of the file without the file itself.
            sql = R"sql(SELECT encode(l.digest, 'hex'), l.name, a.name, l.author_ms, l.plays,
                               octet_length(l.data)
                        FROM levels l JOIN accounts a ON a.id = l.account
                        ORDER BY l.id DESC LIMIT $1 OFFSET $2)sql";
            break;
        case LevelOrder::kMostPlayed:
            sql = R"sql(SELECT encode(l.digest, 'hex'), l.name, a.name, l.author_ms, l.plays,
                               octet_length(l.data)
                        FROM levels l JOIN accounts a ON a.id = l.account
                        ORDER BY l.plays DESC, l.id DESC LIMIT $1 OFFSET $2)sql";
            break;
        case LevelOrder::kName:
            // Sorted by lower(name) and id, the same pair as the index levels_by_name, so capital
            // letters do not matter.
            sql = R"sql(SELECT encode(l.digest, 'hex'), l.name, a.name, l.author_ms, l.plays,
                               octet_length(l.data)
                        FROM levels l JOIN accounts a ON a.id = l.account
                        ORDER BY lower(l.name), l.id LIMIT $1 OFFSET $2)sql";
            break;
    }
    // Reached when the enum holds a value outside the three cases; without the check a null
    // statement would go to libpq.
    if (!sql) {
        fail("no such order of levels");
        return std::nullopt;
    }
    Result r =
        run("cannot list the levels", sql,
            {param(static_cast<std::int64_t>(rows + 1)), param(static_cast<std::int64_t>(offset))});
    if (!r) return std::nullopt;
    LevelPage out;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        // One row more than asked for was requested, and its arrival is the sign that another page
        // exists: for rows = 10, an eleventh row sets `more` and is not returned.
        if (out.levels.size() == rows) {
            out.more = true;
            break;
        }
        engine::net::LevelInfo info;
        // The hex helper for keys serves for the digest as well; the copy needs info.level to be
        // at least as long as a PublicKey.
        const auto key = keyFromHex(PQgetvalue(r.get(), i, 0));
        std::copy(key.begin(), key.end(), info.level.begin());
        info.name = PQgetvalue(r.get(), i, 1);
        info.author = PQgetvalue(r.get(), i, 2);
        info.authorMs = std::atoll(PQgetvalue(r.get(), i, 3));
        info.plays = static_cast<std::uint32_t>(std::atoll(PQgetvalue(r.get(), i, 4)));
        info.bytes = static_cast<std::uint32_t>(std::atoll(PQgetvalue(r.get(), i, 5)));
        out.levels.push_back(std::move(info));
    }
    return out;
}

// With `play` set, the play is counted before the level is read, so info.plays already includes
// it. A digest that is not published updates no row, which is no error: the call returns true with
// `file` empty and `info` untouched. False is kept for failures of the database.
bool PostgresStore::levelFile(const Digest& level, bool play,
                              std::optional<std::vector<std::uint8_t>>& file,
                              engine::net::LevelInfo& info) {
    file.reset();
    if (play && !run("cannot count the level's play",
                     "UPDATE levels SET plays = plays + 1 WHERE digest = $1", {param(level)}))
        return false;
    Result r = run("cannot read the level", R"sql(
        SELECT l.data, l.name, a.name, l.author_ms, l.plays
        FROM levels l JOIN accounts a ON a.id = l.account WHERE l.digest = $1)sql",
                   {param(level)});
    if (!r) return false;
    if (PQntuples(r.get()) == 1) {
        file = bytesFromHex(PQgetvalue(r.get(), 0, 0));
        info.level = level;
        info.name = PQgetvalue(r.get(), 0, 1);
        info.author = PQgetvalue(r.get(), 0, 2);
        info.authorMs = std::atoll(PQgetvalue(r.get(), 0, 3));
        info.plays = static_cast<std::uint32_t>(std::atoll(PQgetvalue(r.get(), 0, 4)));
        // Taken from the decoded bytes, so the size agrees with the file handed over.
        info.bytes = static_cast<std::uint32_t>(file->size());
    }
    return true;
}

// The final SELECT reads lvl and not kept, so it tells whether the level exists, not whether the
// time was better. PostgreSQL carries out the INSERT in `kept` even though nothing reads it. The
// time, its place in the order of arrival and its replay change together, so the kept replay
// belongs to the kept time.
bool PostgresStore::postLevel(std::int64_t account, const Digest& level, std::int64_t ms,
                              std::span<const std::uint8_t> replay) {
    Result r = run("cannot record the time", R"sql(
        WITH lvl AS (SELECT id FROM levels WHERE digest = $1),
        kept AS (
            INSERT INTO level_scores(level, account, score, replay)
            SELECT id, $2, $3, $4 FROM lvl
            ON CONFLICT(level, account) DO UPDATE
                SET score = excluded.score, reached = excluded.reached, replay = excluded.replay
                WHERE excluded.score < level_scores.score)
        SELECT id FROM lvl)sql",
                   {param(level), param(account), param(ms), param(replay)});
    if (!r) return false;
    // A slower time still gets a row back and counts as success; no row at all means an unknown
    // digest.
    if (PQntuples(r.get()) == 0) return fail("no such level is published here");
    return true;
}

// A level's counterpart of page(), with one query used for both parts. An unknown level gives an
// empty board rather than nullopt, which stands for a failure.
std::optional<engine::net::LevelBoard> PostgresStore::levelPage(std::int64_t account,
                                                                const Digest& level, size_t rows) {
    engine::net::LevelBoard out;
    out.level = level;
    Result id = run("cannot read the level's board", "SELECT id FROM levels WHERE digest = $1",
                    {param(level)});
    if (!id) return std::nullopt;
    if (PQntuples(id.get()) == 0) return out;  // no such level: nobody's time
    const std::int64_t levelId = std::atoll(PQgetvalue(id.get(), 0, 0));
    // $3 is the account to look for, or 0 for everybody. BIGSERIAL ids start at 1, so 0 cannot be
    // somebody's id. The rank is counted over the whole board, so the filter on one account does
    // not alter it.
    constexpr const char* kRanked = R"sql(
        SELECT (SELECT COUNT(*) FROM level_scores b WHERE b.level = s.level AND b.score < s.score)
                   + 1,
               a.name, s.score
        FROM level_scores s JOIN accounts a ON a.id = s.account
        WHERE s.level = $1 AND ($3 = 0 OR s.account = $3) ORDER BY s.score, s.reached LIMIT $2)sql";
    for (bool own : {false, true}) {
        // With account 0 the query's filter would be off, and the leader's time would be returned
        // as the caller's own.
        if (own && account == 0) continue;
        Result r = run("cannot read the level's board", kRanked,
                       {param(levelId), param(static_cast<std::int64_t>(own ? 1 : rows)),
                        param(own ? account : std::int64_t{0})});
        if (!r) return std::nullopt;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            engine::net::BoardEntry e{
                static_cast<std::uint32_t>(std::atoll(PQgetvalue(r.get(), i, 0))),
                PQgetvalue(r.get(), i, 1), std::atoll(PQgetvalue(r.get(), i, 2))};
            if (own)
                out.mine = e;
            else
                out.top.push_back(std::move(e));
        }
    }
    return out;
}

// Fastest first, and of equal times the earlier one. An empty list can mean that the level is
// unknown; nullopt is a failure.
std::optional<std::vector<KeptRun>> PostgresStore::levelRuns(const Digest& level, size_t rows) {
    Result r = run("cannot read the level's replays", R"sql(
        SELECT s.account, a.name, s.score, s.replay
        FROM level_scores s JOIN accounts a ON a.id = s.account JOIN levels l ON l.id = s.level
        WHERE l.digest = $1 ORDER BY s.score, s.reached LIMIT $2)sql",
                   {param(level), param(static_cast<std::int64_t>(rows))});
    if (!r) return std::nullopt;
    std::vector<KeptRun> out;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        out.push_back({std::atoll(PQgetvalue(r.get(), i, 0)), PQgetvalue(r.get(), i, 1),
                       std::atoll(PQgetvalue(r.get(), i, 2)),
                       bytesFromHex(PQgetvalue(r.get(), i, 3))});
    return out;
}

// Other accounts' replays with exactly this time; `except` is the account left out. The names stay
// empty, as the query does not join accounts.
std::optional<std::vector<KeptRun>> PostgresStore::levelRunsAt(const Digest& level,
                                                               std::int64_t score,
                                                               std::int64_t except) {
    Result r = run("cannot read the level's replays", R"sql(
        SELECT s.account, s.score, s.replay
        FROM level_scores s JOIN levels l ON l.id = s.level
        WHERE l.digest = $1 AND s.score = $2 AND s.account <> $3)sql",
                   {param(level), param(score), param(except)});
    if (!r) return std::nullopt;
    std::vector<KeptRun> out;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        out.push_back({std::atoll(PQgetvalue(r.get(), i, 0)), "",
                       std::atoll(PQgetvalue(r.get(), i, 1)),
                       bytesFromHex(PQgetvalue(r.get(), i, 2))});
    return out;
}

// Enters this server and returns the id that the other calls take as `server`. The new row's
// heartbeat defaults to the current time, so it counts as alive before its first report().
std::optional<std::int64_t> PostgresStore::enlist(const std::string& address,
                                                  const engine::net::PublicKey& key) {
    // Servers gone a minute without a word are forgotten, their requests and seats with them.
    run("cannot forget silent servers",
        "DELETE FROM servers WHERE heartbeat < now() - interval '1 minute'");
    Digest k{};
    // Copied into a Digest for the overload that binds raw bytes, which needs a Digest no shorter
    // than the key.
    std::copy(key.begin(), key.end(), k.begin());
    Result r = run("cannot enter the server in the database",
                   "INSERT INTO servers(address, public_key) VALUES($1, $2) RETURNING id",
                   {param(address), param(k)});
    if (!r || PQntuples(r.get()) != 1) return std::nullopt;
    return std::atoll(PQgetvalue(r.get(), 0, 0));
}

// Also the server's sign of life: match() and seats() ignore servers whose heartbeat is older than
// kServerSilenceSeconds, so reports must come more often than that. Time is taken from the
// database's clock, and the clocks of the servers need not agree.
bool PostgresStore::report(std::int64_t server, const ServerLoad& load) {
    Result r = run("cannot report the server's load", R"sql(
        UPDATE servers SET heartbeat = now(), players = $2, rooms = $3, posts_per_second = $4,
                           db_ms = $5
        WHERE id = $1)sql",
                   {param(server), param(load.players), param(load.rooms),
                    param(load.postsPerSecond), param(load.databaseMs)});
    if (!r) return false;
    // PQcmdTuples gives the number of changed rows as text. "0" means that the entry was deleted,
    // for instance by another server's enlist() after a minute of silence, and that this id is no
    // longer of use.
    if (std::string(PQcmdTuples(r.get())) == "1") return true;
    return fail("the server's entry in the database is gone");
}

std::optional<std::int64_t> PostgresStore::claim(std::int64_t server, std::int64_t account) {
    // One statement: a second sign-in of the account at once, on any server, waits for this
    // row's lock and then sees this claim as the one it takes over, so each claim that ends a
    // game tells that game's server.
    Result r = run("cannot take the account's game", R"sql(
        WITH claimed AS (
            INSERT INTO sessions AS s(account, server, previous, claim)
            VALUES($1, $2, NULL, nextval('session_claims'))
            ON CONFLICT(account) DO UPDATE
                SET previous = s.server, server = excluded.server, claim = excluded.claim
            RETURNING previous, claim),
        told AS (
            INSERT INTO evictions(server, account, claim)
            SELECT c.previous, $1, c.claim FROM claimed c JOIN servers v ON v.id = c.previous
            WHERE c.previous <> $2)
        SELECT claim FROM claimed)sql",
                   {param(account), param(server)});
    // The claim number identifies this sign-in. When an account on server 1 signs in on server 2
    // with claim 9, its row becomes server 2, previous 1, claim 9, and a notice with claim 9 is
    // left for server 1. There is none when the account was new, stayed on the same server, or
    // came from a server since forgotten, which the join with servers drops.
    if (!r || PQntuples(r.get()) != 1) return std::nullopt;
    return std::atoll(PQgetvalue(r.get(), 0, 0));
}

// Reading and deleting are one statement, so a notice is not handed out again by the next call. No
// notices give an empty list, and nullopt means a failure.
std::optional<std::vector<Eviction>> PostgresStore::evictions(std::int64_t server) {
    Result r =
        run("cannot read the games taken elsewhere",
            "DELETE FROM evictions WHERE server = $1 RETURNING account, claim", {param(server)});
    if (!r) return std::nullopt;
    std::vector<Eviction> out;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        out.push_back(
            {std::atoll(PQgetvalue(r.get(), i, 0)), std::atoll(PQgetvalue(r.get(), i, 1))});
    return out;
}

// Deleting the row cascades to the server's waiting players, seats, sessions and notices. Should
// it fail, the entry stays until an enlist() finds it silent for a minute.
void PostgresStore::retire(std::int64_t server) {
    run("cannot take the server out", "DELETE FROM servers WHERE id = $1", {param(server)});
}

// An account waits at most once, its primary key in `waiting`: asking again replaces the server,
// variant and name and starts the wait anew, behind players already queued. The old seat goes
// first, and if that fails the && leaves the waiting list as it was.
bool PostgresStore::enqueue(std::int64_t server, std::int64_t account, std::int32_t variant,
                            const std::string& name) {
    // A seat kept for an earlier request is no longer the player's.
    return run("cannot put the player on the waiting list", "DELETE FROM seats WHERE account = $1",
               {param(account)}) &&
           run("cannot put the player on the waiting list", R"sql(
        INSERT INTO waiting(account, server, variant, name) VALUES($1, $2, $3, $4)
        ON CONFLICT(account) DO UPDATE
            SET server = excluded.server, variant = excluded.variant, name = excluded.name,
                queued = clock_timestamp())sql",
               {param(account), param(server), param(std::int64_t{variant}), param(name)});
}

// The condition on the server matters: if the player has since queued through another server, a
// late call from the old one must not remove that newer request. Nothing to remove still gives
// true.
bool PostgresStore::dequeue(std::int64_t server, std::int64_t account) {
    return run("cannot take the player off the waiting list",
               "DELETE FROM waiting WHERE account = $1 AND server = $2",
               {param(account), param(server)}) != nullptr;
}

// Tries to form one room, hosted by `server` under the number `room`, from players of one variant
// on any live server. Nullopt is a failure; otherwise the members are those found, and `formed`
// tells whether they were taken off the list and given seats. The caller must check it, because an
// unformed match also lists its members.
std::optional<Match> PostgresStore::match(std::int64_t server, std::int32_t variant,
                                          size_t roomSize, double waitSeconds, std::uint64_t room) {
    // Done by hand because run() is not used here; after BEGIN there is no reconnecting.
    if (!connected() && !connect()) {
        error_ = "cannot match players: " + error_;
        return std::nullopt;
    }
    // One transaction, never tried twice: what it took is either all in the room or all still
    // waiting.
    auto step = [&](const char* sql, const std::vector<Param>& p = {}) {
        Result r = p.empty() ? Result(PQexec(conn_, sql)) : once(sql, p);
        auto status = PQresultStatus(r.get());
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
        fail("cannot match players: " + trimmed(PQerrorMessage(conn_)));
        // Without it the session would stay in a failed transaction and refuse later statements.
        // On a broken connection the database rolls back by itself.
        if (connected()) PQclear(PQexec(conn_, "ROLLBACK"));
        return Result();
    };
    if (!step("BEGIN")) return std::nullopt;
    // Rows another server holds are passed over, not waited for: that server is forming a room
    // of them right now.
    Result found = step(R"sql(
        SELECT w.account, w.server, w.name, EXTRACT(EPOCH FROM clock_timestamp() - w.queued)
        FROM waiting w JOIN servers s ON s.id = w.server
        WHERE w.variant = $1 AND s.heartbeat > now() - make_interval(secs => $3)
        ORDER BY w.queued LIMIT $2
        FOR UPDATE OF w SKIP LOCKED)sql",
                        {param(std::int64_t{variant}), param(static_cast<std::int64_t>(roomSize)),
                         param(std::int64_t{kServerSilenceSeconds})});
    if (!found) return std::nullopt;
    Match m;
    for (int i = 0; i < PQntuples(found.get()); ++i)
        m.members.push_back(
            {std::atoll(PQgetvalue(found.get(), i, 0)), std::atoll(PQgetvalue(found.get(), i, 1)),
             PQgetvalue(found.get(), i, 2), std::atof(PQgetvalue(found.get(), i, 3))});
    // The members are in order of queueing, so the front one has waited longest. With roomSize 4
    // and a wait of 10 seconds, four form at once, three form when the first has waited 12 but not
    // 4, and one alone does not form however long the wait.
    m.formed = m.members.size() >= roomSize ||
               (m.members.size() >= 2 && m.members.front().waited >= waitSeconds);
    // The rollback frees the locked rows, which other servers' calls would otherwise keep passing
    // over.
    if (!m.formed) {
        if (!step("ROLLBACK")) return std::nullopt;
        return m;
    }
    // Builds PostgreSQL's array text, such as "{5,9}", so one bound parameter carries all the ids.
    // The size is above 1 from the second id on, which puts the comma between them and not before
    // the first.
    std::string accounts = "{";
    for (const auto& w : m.members)
        accounts += (accounts.size() > 1 ? "," : "") + std::to_string(w.account);
    accounts += "}";
    if (!step("DELETE FROM waiting WHERE account = ANY($1::bigint[])", {param(accounts)}))
        return std::nullopt;
    for (const auto& w : m.members) {
        // A player of this server is already connected to the room's host and needs no seat to
        // find it.
        if (w.server == server) continue;
        // Replacing an older seat clears its ticket, so that ticket can no longer be redeemed, and
        // seats() lists the account again for its own server to send on.
        if (!step(R"sql(
            INSERT INTO seats(account, host, member_server, room) VALUES($1, $2, $3, $4)
            ON CONFLICT(account) DO UPDATE
                SET host = excluded.host, member_server = excluded.member_server,
                    room = excluded.room, ticket_digest = NULL)sql",
                  {param(w.account), param(server), param(w.server),
                   param(static_cast<std::int64_t>(room))}))
            return std::nullopt;
    }
    // The row locks last until here, so no other server can seat the same players. On failure the
    // caller gets nullopt and must not open the room.
    if (!step("COMMIT")) return std::nullopt;
    return m;
}

// Lists seats that have no ticket yet, with the address and key of the host, for the server the
// players are connected to. issue() sets the ticket and thereby takes a seat off this list; hosts
// gone silent are left out, so players are not sent to them.
std::optional<std::vector<Seat>> PostgresStore::seats(std::int64_t server) {
    Result r = run("cannot read the seats kept for this server's players", R"sql(
        SELECT s.account, h.address, encode(h.public_key, 'hex')
        FROM seats s JOIN servers h ON h.id = s.host
        WHERE s.member_server = $1 AND s.ticket_digest IS NULL
          AND h.heartbeat > now() - make_interval(secs => $2))sql",
                   {param(server), param(std::int64_t{kServerSilenceSeconds})});
    if (!r) return std::nullopt;
    std::vector<Seat> out;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        out.push_back({std::atoll(PQgetvalue(r.get(), i, 0)), PQgetvalue(r.get(), i, 1),
                       keyFromHex(PQgetvalue(r.get(), i, 2))});
    return out;
}

// The condition on the empty ticket lets a seat be issued once: of two calls, the second finds no
// row and gets false. False also covers a missing seat and a failed statement, and the ticket must
// then not be given to the player.
bool PostgresStore::issue(std::int64_t account, const Digest& ticket) {
    Result r =
        run("cannot hand out a seat",
            "UPDATE seats SET ticket_digest = $2 WHERE account = $1 AND ticket_digest IS NULL",
            {param(account), param(ticket)});
    return r && std::string(PQcmdTuples(r.get())) == "1";
}

// Deleting the seat is what makes a ticket good for one use. Ticket, host and account must all
// match, so a ticket brought to another server or by another account finds nothing and leaves the
// seat in place.
std::optional<std::uint64_t> PostgresStore::redeem(std::int64_t server, std::int64_t account,
                                                   const Digest& ticket) {
    Result r = run("cannot look the seat up", R"sql(
        DELETE FROM seats WHERE ticket_digest = $1 AND host = $2 AND account = $3
        RETURNING room)sql",
                   {param(ticket), param(server), param(account)});
    if (!r || PQntuples(r.get()) != 1) return std::nullopt;
    // The room was stored as a signed BIGINT by match(); casting back restores the same 64 bits,
    // even for a number whose top bit is set.
    return static_cast<std::uint64_t>(std::atoll(PQgetvalue(r.get(), 0, 0)));
}

// Silent servers are listed too, with the seconds since their heartbeat by the database's clock,
// until they retire or an enlist() forgets them.
std::optional<std::vector<ServerStatus>> PostgresStore::servers() {
    Result r = run("cannot read the servers", R"sql(
        SELECT id, address, EXTRACT(EPOCH FROM now() - heartbeat), players, rooms,
               posts_per_second, db_ms
        FROM servers ORDER BY id)sql");
    if (!r) return std::nullopt;
    std::vector<ServerStatus> out;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        ServerStatus s;
        s.id = std::atoll(PQgetvalue(r.get(), i, 0));
        s.address = PQgetvalue(r.get(), i, 1);
        s.silentSeconds = std::atof(PQgetvalue(r.get(), i, 2));
        s.load = {std::atoll(PQgetvalue(r.get(), i, 3)), std::atoll(PQgetvalue(r.get(), i, 4)),
                  std::atof(PQgetvalue(r.get(), i, 5)), std::atof(PQgetvalue(r.get(), i, 6))};
        out.push_back(s);
    }
    return out;
}

// With 61200 kept, a run of 60900 removes it and is stored, while 61500 or another 61200 changes
// nothing and still returns true. Both parts see the table as it was before the statement, which
// does no harm: the rows deleted are slower than $3 and the test looks for rows that are not. The
// casts are there because once() sends no types.
bool PostgresStore::keepRun(std::int64_t account, int board, std::int64_t score,
                            std::span<const std::uint8_t> replay) {
    // One statement: the slower ones go and the new one comes, unless an equal or faster one stays.
    return run("cannot keep the replay", R"sql(
        WITH gone AS (DELETE FROM replays
                      WHERE account = $1::bigint AND board = $2::integer AND score > $3::bigint)
        INSERT INTO replays(account, board, score, recorded, data)
        SELECT $1::bigint, $2::integer, $3::bigint, extract(epoch FROM now())::bigint, $4::bytea
        WHERE NOT EXISTS (SELECT 1 FROM replays
                          WHERE account = $1::bigint AND board = $2::integer
                                AND score <= $3::bigint))sql",
               {param(account), param(std::int64_t{board}), param(score), param(replay)}) !=
           nullptr;
}

// Times come from `scores` and replays from their own table, joined by account, board and exact
// score. A time whose replay was not kept is still listed, with empty replay bytes, so callers can
// tell it apart.
std::optional<std::vector<KeptRun>> PostgresStore::runs(int board, size_t rows) {
    Result r = run("cannot read the board's replays", R"sql(
        SELECT s.account, a.name, s.score,
               (SELECT p.data FROM replays p
                WHERE p.account = s.account AND p.board = s.board AND p.score = s.score
                ORDER BY p.id LIMIT 1)
        FROM scores s JOIN accounts a ON a.id = s.account
        WHERE s.board = $1 ORDER BY s.score, s.reached LIMIT $2)sql",
                   {param(std::int64_t{board}), param(static_cast<std::int64_t>(rows))});
    if (!r) return std::nullopt;
    std::vector<KeptRun> out;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        out.push_back({std::atoll(PQgetvalue(r.get(), i, 0)), PQgetvalue(r.get(), i, 1),
                       std::atoll(PQgetvalue(r.get(), i, 2)),
                       bytesFromHex(PQgetvalue(r.get(), i, 3))});
    return out;
}

// Reads the kept replays alone, not the board, for one exact time and without the account
// `except`. The names are left empty.
std::optional<std::vector<KeptRun>> PostgresStore::runsAt(int board, std::int64_t score,
                                                          std::int64_t except) {
    Result r = run("cannot read the board's replays",
                   "SELECT account, score, data FROM replays WHERE board = $1 AND score = $2 AND "
                   "account <> $3",
                   {param(std::int64_t{board}), param(score), param(except)});
    if (!r) return std::nullopt;
    std::vector<KeptRun> out;
    for (int i = 0; i < PQntuples(r.get()); ++i)
        out.push_back({std::atoll(PQgetvalue(r.get(), i, 0)), "",
                       std::atoll(PQgetvalue(r.get(), i, 1)),
                       bytesFromHex(PQgetvalue(r.get(), i, 2))});
    return out;
}

}  // namespace

// Tests the beginning of the text, so a path with such a scheme further in does not match. libpq's
// other form, "host=... dbname=...", is not recognised here.
bool isPostgresUri(const std::string& db) {
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

// Returns a store that is connected and whose schema is current, or null with the reason in
// `error`; the failed store closes its connection as it goes out of scope. Stores given the same
// `reach` tell each other when the database answers again.
std::unique_ptr<Store> openPostgres(const std::string& conninfo, std::string& error,
                                    std::shared_ptr<DatabaseReach> reach) {
    auto store = std::make_unique<PostgresStore>(conninfo, std::move(reach));
    if (store->open()) return store;
    error = store->error();
    return nullptr;
}

}  // namespace server
