#pragma once
// A game's replays: it records every single-player race from the level's
// first frame to its end, keeps the files in the data folder (each level's
// best run and the last 20 races), and plays one back through the very same
// buttons. One per game (Game::platform<replay::Desk>()); nothing global.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "replay/replay_file.h"

#include "engine/core/input.h"

namespace engine {
class Button;
class Game;
}  // namespace engine

namespace replay {

// Races the data folder keeps besides each level's best run.
inline constexpr std::size_t kLastRaces = 20;

// What a race starts from, as the race controller reads it from the save.
struct RaceStart {
    std::string scene;  // the level's scene name
    save::Upgrades upgrades;
    std::int64_t coins = 0;
    std::string player;
    std::vector<float> checkpoints;  // x of the level's checkpoints, metres, in course order
};

// Where a scooter stood at a race frame: metres, degrees counter-clockwise.
struct Pose {
    float x = 0, y = 0, angle = 0;
};

// A checkpoint or the finish passed in the race.
struct Split {
    float clock = 0;            // the race clock then, seconds
    bool againstGhost = false;  // the ghost passed it too: delta holds
    float delta = 0;            // seconds behind the ghost (negative: ahead)
    std::int64_t frame = 0;     // race frame it was passed at
    bool finish = false;        // the finish, not a checkpoint
};

// A ghost to race against: a finished run's poses, one a race frame from the level's first (the
// countdown too), and its times.
struct GhostRun {
    std::string name;           // whose run it is; empty for the player's own
    float finishTime = 0;       // seconds
    std::vector<float> splits;  // the race clock at each of its checkpoints, seconds
    std::vector<Pose> track;    // one a race frame; after its finish it stays where it finished
};

// Which ghost a level's races are ridden against.
enum class GhostSource {
    OwnBest,  // the player's best run of the level (the default)
    Board,    // one of the game server's top ten for the level, downloaded and checked
    None,     // no ghost
};
struct GhostPick {
    GhostSource source = GhostSource::OwnBest;
    int place = 0;  // Board: 0 the best of the top ten, up to 9
    friend bool operator==(const GhostPick&, const GhostPick&) = default;
};

// The poses of a run, tied to its replay file's bytes by the file's own check bytes: the
// best run's .track file, and what a ghost's check writes.
std::vector<std::uint8_t> encodeTrack(std::span<const std::uint8_t> replayBytes,
                                      const std::vector<Pose>& track);
// The poses back; nullopt and *why when the bytes are no track, are another replay's, are cut
// off or hold a pose that is not a number.
std::optional<std::vector<Pose>> decodeTrack(std::span<const std::uint8_t> bytes,
                                             std::span<const std::uint8_t> replayBytes,
                                             std::string* why);

// How a played-back race came out, as the game rode it again.
struct Outcome {
    bool over = false;             // the race reached its recorded end or its finish
    Ending ending = Ending::Quit;  // what the game reproduced
    float finishTime = 0;          // the race clock at a reproduced finish, seconds
    std::int64_t frames = 0;       // race frames played
    std::vector<float> splits;     // the race clock at each checkpoint passed
};

class Desk {
  public:
    explicit Desk(engine::Game& game);
    ~Desk();
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    // ---- recording (the race controller tells of each single-player race)
    // A level started: recording begins with its next frame, unless a replay
    // is being played (then that playback begins instead).
    void raceStarted(const RaceStart& start);
    // The level's scene went: no race is on until the next start (a race
    // still recorded is kept, cut off there).
    void raceLeft();
    // The rider fell (true) or a continue seated it again (false).
    void riderFell(bool down);
    // Each race frame, after the physics: where the player's scooter stands
    // and the race clock (seconds). Kept for the best run's ghost; a
    // checkpoint passed becomes a split.
    void racePose(const Pose& pose, float clock);
    // The checkpoints and the finish passed so far in this race.
    const std::vector<Split>& splits() const { return splits_; }

    // ---- the ghost: the player's best run of the level, from GO
    // Ghosts on or off (a setting); on by default.
    void setGhosts(bool on) { ghostsWanted_ = on; }
    bool ghosts() const { return ghostsWanted_; }
    // The ghost's pose at this race frame; nullopt without a ghost. After its
    // finish it stays where it finished.
    std::optional<Pose> ghostPose() const;
    // The ghost's finish time, seconds; 0 without a ghost.
    float ghostFinish() const { return ghost_ ? ghost_->finishTime : 0; }
    // Whose the ghost of this race is: empty for the player's own best run or without one.
    std::string ghostName() const { return ghost_ ? ghost_->name : std::string(); }
    // The ghost a level's races ride against, kept for the session (scene name "level3").
    void pickGhost(const std::string& scene, GhostPick pick);
    GhostPick ghostPick(const std::string& scene) const;
    // A board's run for the level's pick, downloaded and checked: its races ride against it
    // from now on while the pick stays, a race of the level already on from its next frame
    // (the track runs by race frame, so a ghost checked during the countdown is on time).
    void offerGhost(const std::string& scene, GhostPick pick, GhostRun run);
    // The poses kept with a level's best run, one a race frame.
    std::filesystem::path trackFile(const std::string& scene) const;
    // The race ended; a recorded race is written to the data folder (the best
    // run of its level too, when it beats the kept one). A played-back race
    // keeps its outcome instead.
    void raceEnded(Ending ending, float finishTime);
    // False: no race is recorded (the game runs a replay, or recording is off).
    bool recording() const { return recording_; }
    // Turns recording on or off (on by default; a headless tool may not want files).
    void setRecording(bool on) { recordingWanted_ = on; }
    // A played-back race keeps its poses too, one a race frame (off by default: a server's
    // proofs want none), for a ghost of the replay.
    void keepPlaybackTrack(bool on) { keepPlaybackTrack_ = on; }
    // The poses of the race recorded or played so far.
    const std::vector<Pose>& track() const { return track_; }

    // ---- playback
    // The next level start plays r instead of the player's hands: the race
    // rides with its upgrades and balance and saves, posts and records nothing.
    void play(Replay r);
    // The replay being played (armed or running); null when the player rides.
    const Replay* playing() const { return playing_ ? &*playing_ : nullptr; }
    // What the playback has reproduced so far.
    const Outcome& outcome() const { return outcome_; }
    // Race frames since the level's first frame (recording or playing); -1 before a race.
    std::int64_t raceFrame() const;
    // Stops playing: the next race is the player's again.
    void stopPlaying();
    // The replay's level has started (its race frames count from there).
    bool playbackStarted() const { return playing_ && playStarted_; }
    // While held, no replayed press is handed to the game (a viewer passing
    // input to its own strip between frames).
    void holdFeed(bool hold) { feedHeld_ = hold; }
    // Asks whoever shows replays (the window's viewer) to show r: the
    // results' WATCH and the level panel's BEST RUN. False when nobody does,
    // or it cannot be played (*error says why).
    bool watch(const Replay& r, std::string* error);
    void onWatch(std::function<bool(const Replay&, std::string*)> fn) { watcher_ = std::move(fn); }
    // Told at each level start, recorded or played (what shows the splits).
    void onRaceStart(std::function<void()> fn) { raceStartHook_ = std::move(fn); }
    // Reads the file and watches it; *error names what went wrong.
    bool watchFile(const std::filesystem::path& path, std::string* error);

    // ---- the files
    // <data folder>/replays, created when the first replay is written.
    std::filesystem::path folder() const;
    // The best run kept for a level's scene ("level3" -> replays/level3-best.rpl).
    std::filesystem::path bestFile(const std::string& scene) const;
    // The last races, newest first.
    std::vector<std::filesystem::path> lastRaces() const;
    // The file the last recorded race went to; empty when none was written in this run.
    const std::filesystem::path& lastWritten() const { return lastWritten_; }
    // Why the last race could not be written; empty after one that was.
    const std::string& writeError() const { return writeError_; }

    // The digest of a level's scene data as the game's assets hold it now.
    std::optional<Digest> digestOf(const std::string& scene, std::string* error) const;

  private:
    void loadGhost(const std::string& scene, const Digest& digest);
    void passSplit(float clock, bool finish, float ghostClock, bool ghostHas);
    void changed(engine::Button& b, engine::ButtonChange change);
    void feed();
    void keep(const Replay& r);

    engine::Game& game_;
    bool recordingWanted_ = true;
    bool recording_ = false;
    std::uint64_t startFrame_ = 0;  // the game's frame count at the level's first frame
    bool inRace_ = false;
    bool riderDown_ = false;
    Replay tape_;                    // the race being recorded
    std::optional<Replay> playing_;  // the race being played
    bool playStarted_ = false;       // its level has started
    std::size_t next_ = 0;           // its next event
    Outcome outcome_;
    std::filesystem::path lastWritten_;
    std::string writeError_;
    std::uint64_t written_ = 0;  // races written in this run, to name files apart
    bool feedHeld_ = false;
    bool ghostsWanted_ = true;
    bool keepPlaybackTrack_ = false;
    std::optional<GhostRun> ghost_;
    std::string raceScene_;                    // the level of the race on
    std::map<std::string, GhostPick> picks_;   // by scene, for the session
    std::map<std::string, GhostRun> offered_;  // by scene: the checked board run picked
    std::vector<float> checkpoints_;           // this race's, metres
    std::vector<Split> splits_;
    std::vector<Pose> track_;  // the race being recorded, one a race frame
    float lastClock_ = 0;
    std::function<bool(const Replay&, std::string*)> watcher_;
    std::function<void()> raceStartHook_;
};

}  // namespace replay
