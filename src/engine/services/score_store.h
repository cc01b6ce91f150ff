#pragma once
// The local platform's storage: profiles, achievement progress and
// leaderboard entries in one SQLite file. Every value reaches the database as
// a bound parameter, so a profile called "x'); DROP TABLE scores; --" is just
// a name. Not thread-safe: one thread (the storage worker) owns a store.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/services.h"

struct sqlite3;

namespace engine::services {

using engine::LevelKey;
using engine::LevelRecord;

// One line of a leaderboard.
struct Entry {
    int rank = 0;            // 1 is best; equal scores share a rank
    std::string name;        // the profile's display name
    std::int64_t score = 0;  // milliseconds
};

class ScoreStore {
  public:
    ScoreStore() = default;
    ~ScoreStore();
    ScoreStore(const ScoreStore&) = delete;
    ScoreStore& operator=(const ScoreStore&) = delete;

    // Opens the file, creating it and its tables if missing. False (with
    // error()) when it cannot be opened, is not a database or cannot be written.
    bool open(const std::filesystem::path& file);
    bool isOpen() const { return db_ != nullptr; }
    // What went wrong in the last failed call.
    const std::string& error() const { return error_; }

    // Makes sure a profile of that name exists; false on failure.
    bool ensureProfile(const std::string& name);
    // Every profile's name, the most recently used first.
    std::optional<std::vector<std::string>> profiles();
    // Marks the profile as the one signed in last (and creates it if new).
    bool useProfile(const std::string& name);
    // The profile signed in last; empty when none has been yet.
    std::optional<std::string> lastProfile();

    // Records a score for the profile on the board, keeping the smaller of
    // the stored and the new one. Returns the score kept.
    std::optional<std::int64_t> submitScore(const std::string& board, const std::string& name,
                                            std::int64_t score);
    // The best `count` entries of a board, best first (equal scores: the one
    // reached first ranks first).
    std::optional<std::vector<Entry>> top(const std::string& board, int count);
    // The profile's own entry on a board; nullopt inside when it has none.
    std::optional<std::optional<Entry>> entryOf(const std::string& board, const std::string& name);

    // Records progress towards an achievement, in percent, keeping the
    // highest reported. Returns the progress kept before and after.
    struct Progress {
        double before = 0;  // percent
        double after = 0;   // percent
    };
    std::optional<Progress> reportProgress(const std::string& achievement, const std::string& name,
                                           double percent);
    // The profile's progress towards an achievement, in percent (0 when none
    // has been reported).
    std::optional<double> progressOf(const std::string& achievement, const std::string& name);

    // --- custom levels: none of it reaches the save file ---------------------------------
    // Keeps a finish of the profile on a custom level when it beats the kept one, with its
    // replay. Returns the level's record as it now stands.
    std::optional<LevelRecord> keepLevelRun(const LevelKey& level, const std::string& name,
                                            std::int64_t ms, std::span<const std::uint8_t> replay);
    // The level's record for the profile (bestMs 0 when it has no finish there).
    std::optional<LevelRecord> levelRecord(const LevelKey& level, const std::string& name);
    // The time the level's medals are measured by: the one it was published with (a downloaded
    // level), else the best of its author on this machine. A later call replaces it.
    bool setAuthorTime(const LevelKey& level, std::int64_t ms);

  private:
    bool exec(const char* sql);
    bool fail(const std::string& what);
    std::nullopt_t none(const std::string& what);  // fail() for calls returning optional
    std::nullopt_t undo(const std::string& what);  // none() after rolling back the transaction

    sqlite3* db_ = nullptr;
    std::string error_;
};

}  // namespace engine::services
