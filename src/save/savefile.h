#pragma once
// The save file on disk: where it lives, reading it, replacing it so that a crash at any
// moment leaves either the old record or the new one, and keeping unreadable files aside.

#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "save/save_record.h"

namespace save {

// Largest file the reader accepts, bytes; a real save is a few hundred.
inline constexpr std::uintmax_t kMaxSaveFileBytes = 1 << 20;

// The save file inside the game's data folder: "<folder>/save.dat".
std::filesystem::path savepath(const std::filesystem::path& folder);

// Whether anything is at path (a file the readers should then read).
bool saveexists(const std::filesystem::path& path);

enum class readstatus {
    ok,          // record holds the file's record
    missing,     // nothing at the path: a first start, or the save was deleted
    unreadable,  // the file is there but is no save record (error says why and where)
    ioerror,     // the file is there but could not be read (permissions, a folder, ...)
};

struct ReadResult {
    readstatus status = readstatus::missing;  // what happened
    std::optional<SaveRecord> record;         // set when status is ok
    std::string error;  // what went wrong, with the path; empty when ok or missing
    int oserror = 0;    // an ioerror's errno; 0 when the system reported none (not a file)
};

// Opens, reads and decodes the file at path, and closes it.
ReadResult readsavefile(const std::filesystem::path& path);

// Replaces the file at path with record: writes a temporary file in the same folder,
// flushes it to disk, renames it over path and flushes the folder. On failure returns false
// with the reason in *error and the system's errno in *oserror (each when given); the file
// at path is then untouched.
bool writesavefile(const std::filesystem::path& path, const SaveRecord& record, std::string* error,
                   int* oserror = nullptr);

// The same for any file's bytes (a level the editor saves): whole or not at all, the old
// file untouched on failure.
bool writeatomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                     std::string* error, int* oserror = nullptr);

// Why a save could not be written, in a player's words, from the system's errno
// (e.g. ENOSPC: "no space left on the disk").
std::string playerreason(int oserror);

// Renames the file at path to "<name>.unreadable-<UTC time as YYYYMMDDTHHMMSSZ>" beside
// it (with "-2", "-3", ... when that name is taken), never replacing or deleting anything.
// Returns the new path, or nullopt with the reason in *error.
std::optional<std::filesystem::path> moveunreadableaside(
    const std::filesystem::path& path, std::string* error,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Removes the temporary files "save.dat.tmp-<pid>-<n>" in folder that a writer killed
// between creating and renaming one left behind: those whose process is gone. Call it
// while holding the data folder. Returns the names removed.
std::vector<std::string> removestaletemps(const std::filesystem::path& folder);

// Removes the file at path; a file that is not there is no error.
bool deletesavefile(const std::filesystem::path& path, std::string* error);

}  // namespace save
