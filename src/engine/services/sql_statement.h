#pragma once
// One prepared SQLite statement, finalized when it goes: values go in only
// as bound parameters, never as text of the statement. Header-only, so the
// game server keeps its database the same way without the game's services.

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine::services {

// One prepared statement; values go in only as bound parameters.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr);
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const std::string& text) {
        if (ok())
            rc_ = sqlite3_bind_text(st_, index, text.data(), static_cast<int>(text.size()),
                                    SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, std::int64_t value) {
        if (ok()) rc_ = sqlite3_bind_int64(st_, index, value);
        return *this;
    }
    Statement& bind(int index, std::span<const std::uint8_t> blob) {
        if (ok())
            rc_ = sqlite3_bind_blob(st_, index, blob.data(), static_cast<int>(blob.size()),
                                    SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, double value) {
        if (ok()) rc_ = sqlite3_bind_double(st_, index, value);
        return *this;
    }
    // True while a row is available; false when done or failed (see failed()).
    bool row() {
        if (!ok()) return false;
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        rc_ = rc == SQLITE_DONE ? SQLITE_OK : rc;
        return false;
    }
    // Runs a statement that returns no rows; true on success.
    bool run() {
        while (row()) {
        }
        return ok();
    }
    bool ok() const { return rc_ == SQLITE_OK && st_ != nullptr; }
    std::string text(int column) const {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, column));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st_, column)))
                 : std::string();
    }
    std::int64_t int64(int column) const { return sqlite3_column_int64(st_, column); }
    std::vector<std::uint8_t> blob(int column) const {
        auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st_, column));
        return p ? std::vector<std::uint8_t>(
                       p, p + static_cast<size_t>(sqlite3_column_bytes(st_, column)))
                 : std::vector<std::uint8_t>();
    }
    double real(int column) const { return sqlite3_column_double(st_, column); }
    std::string message() const { return sqlite3_errmsg(db_); }

  private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
    int rc_ = SQLITE_OK;
};

}  // namespace engine::services
