#pragma once
// A recorded race: what the player's hands did, as the game frames at which
// the race's buttons went down and up, and what the race started from and
// how it ended. The game is deterministic, so these inputs ride the same race
// again on any machine; the file is a few hundred bytes a minute.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "save/upgrades.h"

namespace replay {

// The file's layout version; a reader refuses any other.
inline constexpr std::uint8_t kFormatVersion = 1;
// Limits of a file the reader accepts: far above a real race (an hour of
// riding with a change every frame is 216,000 changes), low enough that a
// hostile length cannot make the reader allocate much.
inline constexpr std::size_t kMaxFileBytes = 4 << 20;
inline constexpr std::size_t kMaxText = 255;                     // bytes of a name or version
inline constexpr std::size_t kMaxControls = 64;                  // distinct buttons in one race
inline constexpr std::size_t kMaxSplits = 64;                    // checkpoints of one level
inline constexpr std::int64_t kMaxFrames = 60LL * 60 * 60 * 24;  // a day of frames

// SHA-256 of a level's scene data (its scene file and the prefabs it uses).
using Digest = std::array<std::uint8_t, 32>;

// How a recorded race ended.
enum class Ending : std::uint8_t {
    Finish,   // over the finish with the rider on board: finishTime holds the time
    Fall,     // left (or cut off) while the rider was down
    Quit,     // left from the pause menu or cut off while riding
    Restart,  // the pause menu's restart began the level again
};
inline constexpr int kEndingCount = 4;
// "finish", "fall", "quit", "restart".
const char* endingName(Ending e);

// What happened to a button at a frame, as the button saw it.
enum class Change : std::uint8_t {
    Press,    // went down
    Release,  // came up without a click (a finger slid off, a pedal let go)
    Click,    // came up on the button: its click ran
};
inline constexpr int kChangeCount = 3;

struct Event {
    std::int64_t frame = 0;     // race frames since the level's first frame
    std::uint16_t control = 0;  // index into Replay::controls
    Change change = Change::Press;
    friend bool operator==(const Event&, const Event&) = default;
};

struct Replay {
    std::string gameVersion;            // the game that recorded it ("0.1")
    std::string scene;                  // the level's scene name ("level3")
    Digest levelDigest{};               // of that scene's data when it was recorded
    save::Upgrades upgrades;            // levels the scooter rode with, 0 to kTop each
    std::int64_t coins = 0;             // the balance at the start
    std::uint64_t seed = 0;             // the game's random seed
    std::string player;                 // the player's name, UTF-8
    Ending ending = Ending::Quit;       // how the race ended
    float finishTime = 0;               // the race clock at the finish, seconds (Finish only)
    std::int64_t frames = 0;            // race frames recorded, from the first to the end
    std::vector<float> splits;          // the race clock at each checkpoint passed, seconds
    std::vector<std::string> controls;  // the buttons' object names ("accelerator", ...)
    std::vector<Event> events;          // in frame order
    friend bool operator==(const Replay&, const Replay&) = default;
};

// The file's bytes: a magic word, the version, the header, the events (a
// frame delta and a button change, two bytes each in a typical race) and a
// SHA-256 check of all of it.
std::vector<std::uint8_t> encode(const Replay& r);

struct Decoded {
    std::optional<Replay> replay;  // empty when the bytes are refused
    std::string error;             // why, in a sentence: "not a replay file", "cut off", ...
};
// Reads a file's bytes; never throws, refuses anything broken, cut off,
// altered, foreign, of another version or out of the limits above.
Decoded decode(std::span<const std::uint8_t> bytes);

// Reads and decodes the file at path; the error names the path.
Decoded readFile(const std::string& path);
// Writes the file whole to a temporary name beside path and renames it into
// place, so a crash never leaves half a replay. False and *error on failure.
bool writeFile(const std::string& path, const Replay& r, std::string* error);

}  // namespace replay
