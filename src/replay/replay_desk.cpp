/*
 * Records a race as named button changes stamped with race frames, and plays one back by handing
 * those changes to the same buttons at the same frames. A level start resets the per-race state
 * and then either starts the armed playback or sets up the tape and the ghost. From then on button
 * changes and poses are gathered frame by frame until the race ends, which writes the files or, in
 * a playback, fixes the outcome. Everything is counted from the start frame, so tape, poses and
 * ghost line up by frame and not by clock. A race must be closed before that frame or the in-race
 * flag changes.
 */
#include "replay/replay_desk.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "engine/core/game.h"
#include "engine/core/object.h"
#include "engine/core/ui.h"
#include "replay/level_digest.h"

namespace replay {

namespace {
constexpr const char* kLastPrefix = "race-";
// The four characters here are counted by hand in lastRaces(), so a suffix of another length needs
// a change there too.
constexpr const char* kSuffix = ".rpl";

// The fields have a fixed width and run from year to second, so sorting the stamps as text sorts
// them by time. UTC keeps that order across time zones and summer time.
std::string utcStamp() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return stamp;
}
}  // namespace

// Both hooks hold this Desk's address, which is one reason the class can be neither copied nor
// assigned.
Desk::Desk(engine::Game& game) : game_(game) {
    game_.input().watchButtons(
        [this](engine::Button& b, engine::ButtonChange c) { changed(b, c); });
    game_.input().feedEachFrame([this] { feed(); });
}

// Closing the race reads the game's frame count and writes through its files and log, so those
// must still be alive here.
Desk::~Desk() {
    // A game closed in the middle of a race keeps it, cut off where it stopped.
    // The game's input, which holds the hooks, has gone before its platforms.
    if (recording_) raceEnded(riderDown_ ? Ending::Fall : Ending::Quit, 0);
}

// Counts from the frame raceStarted() noted. The -1 outside a race is what changed() tests for,
// and callers that use the frame as an index raise it to 0 first.
std::int64_t Desk::raceFrame() const {
    if (!inRace_) return -1;
    return static_cast<std::int64_t>(game_.time().frameCount - startFrame_);
}

std::optional<Digest> Desk::digestOf(const std::string& scene, std::string* error) const {
    const engine::SceneEntry* entry = game_.scenes().entry(scene);
    if (!entry) {
        if (error) *error = "the game has no level \"" + scene + "\"";
        return std::nullopt;
    }
    const engine::SceneManager& scenes = game_.scenes();
    const engine::SceneEntry e = *entry;
    // The level the race has just loaded is the one digested.
    auto known = [&scenes, e](const std::string& text, const std::string& file) {
        return scenes.heldDocument(e, text, file);
    };
    // Without a builder the file's own text is digested; with one, the scene built from it. The
    // held document spares the second parse or build in either case.
    if (entry->builder.empty())
        return levelDigest(game_.files().assetFolder(), entry->file, error, {}, known);
    return levelDigest(
        game_.files().assetFolder(), entry->file, error,
        [&scenes, e](const std::string& text, const std::string& file) {
            return scenes.document(e, text, file);
        },
        known);
}

void Desk::raceStarted(const RaceStart& start) {
    // Must come before the start frame moves, since the length of the old race is counted from it,
    // and before a playback is marked as started, since raceEnded() would then fill the outcome
    // and not write the tape.
    if (recording_) raceEnded(riderDown_ ? Ending::Fall : Ending::Quit, 0);
    // The level's first frame is the next one the game runs.
    startFrame_ = game_.time().frameCount;
    inRace_ = true;
    riderDown_ = false;
    raceScene_ = start.scene;
    checkpoints_ = start.checkpoints;
    splits_.clear();
    track_.clear();
    ghost_.reset();
    lastClock_ = 0;
    // Runs once the splits are cleared but before the returns below, so it is called for played
    // races and for races that turn out not to be recorded.
    if (raceStartHook_) raceStartHook_();
    if (playing_) {
        if (playStarted_) {
            // The replay's level loaded again (a restart it recorded ends it first).
            outcome_.over = true;
            return;
        }
        playStarted_ = true;
        next_ = 0;
        outcome_ = {};
        return;
    }
    // Reading the level's data for the digest is work that only a recording or a ghost needs. If
    // the digest fails, the race has neither.
    if (!recordingWanted_ && !ghostsWanted_) return;
    std::string why;
    const auto digest = digestOf(start.scene, &why);
    if (!digest) {
        game_.log().line("replay: not recording " + start.scene + ": " + why);
        return;
    }
    if (ghostsWanted_) {
        const GhostPick pick = ghostPick(start.scene);
        if (pick.source == GhostSource::OwnBest) {
            loadGhost(start.scene, *digest);
        } else if (pick.source == GhostSource::Board) {
            // Checked on this game's level data, so it rides the digest just read.
            if (auto it = offered_.find(start.scene); it != offered_.end()) ghost_ = it->second;
        }
    }
    if (!recordingWanted_) return;
    // Drops the controls, events and splits of the race before; without this, event indices would
    // point into an old list of names.
    tape_ = {};
    tape_.gameVersion = SCOOTER_VERSION;
    tape_.scene = start.scene;
    tape_.levelDigest = *digest;
    tape_.upgrades = start.upgrades.clamped();
    tape_.coins = std::max<std::int64_t>(start.coins, 0);
    tape_.seed = game_.options().seed;
    tape_.player = start.player.substr(0, kMaxText);
    recording_ = true;
}

void Desk::raceLeft() {
    // Goes first because raceFrame() gives -1 once the in-race flag is down, and that would be
    // written as the race's length.
    if (recording_) raceEnded(riderDown_ ? Ending::Fall : Ending::Quit, 0);
    inRace_ = false;
    raceScene_.clear();
    splits_.clear();
    checkpoints_.clear();
    ghost_.reset();
}

// Choosing the same pick again keeps the run already offered for it. The ghost of a race already
// on is left alone; the new pick counts from the next start.
void Desk::pickGhost(const std::string& scene, GhostPick pick) {
    auto [it, added] = picks_.try_emplace(scene, pick);
    if (!added && it->second == pick) return;
    it->second = pick;
    // The run offered was for the pick before.
    offered_.erase(scene);
}

GhostPick Desk::ghostPick(const std::string& scene) const {
    auto it = picks_.find(scene);
    return it == picks_.end() ? GhostPick{} : it->second;
}

// A download can arrive after the player has chosen another ghost, so a run whose pick is no
// longer the level's is dropped. The race under way gets a copy before the run is moved into the
// store for later races.
void Desk::offerGhost(const std::string& scene, GhostPick pick, GhostRun run) {
    if (pick.source != GhostSource::Board || ghostPick(scene) != pick || run.track.empty()) return;
    if (inRace_ && raceScene_ == scene && !playing_ && ghostsWanted_) ghost_ = run;
    offered_[scene] = std::move(run);
}

void Desk::riderFell(bool down) {
    riderDown_ = down;
}

// The index into the track is the race frame. If the first call comes at frame 2, the pose is
// stored for frames 0, 1 and 2; a second call within one frame adds nothing.
void Desk::racePose(const Pose& pose, float clock) {
    if (!inRace_) return;
    lastClock_ = clock;
    const bool playedTrack = keepPlaybackTrack_ && playing_ && playStarted_ && !outcome_.over;
    if ((recording_ || playedTrack) && track_.size() < static_cast<std::size_t>(kMaxFrames)) {
        // One pose a race frame: a frame the level ran before the scooter's
        // first update repeats the first pose.
        const auto frame = static_cast<std::size_t>(std::max<std::int64_t>(raceFrame(), 0));
        while (track_.size() < frame) track_.push_back(pose);
        if (track_.size() == frame) track_.push_back(pose);
    }
    // The number of checkpoint splits so far is also the index of the next checkpoint. One call
    // passes at most one, so when a single frame crosses two, the second is noted at the next
    // call.
    const std::size_t passed =
        std::count_if(splits_.begin(), splits_.end(), [](const Split& s) { return !s.finish; });
    if (passed < checkpoints_.size() && pose.x >= checkpoints_[passed]) {
        const bool has = ghost_ && passed < ghost_->splits.size();
        passSplit(clock, false, has ? ghost_->splits[passed] : 0, has);
    }
}

// With a clock of 31.5 against the ghost's 30.0 the delta is 1.5, which is behind. Without a ghost
// time the delta is just the clock and means nothing, so readers must look at againstGhost first.
// The finish stays out of the tape's splits, as the tape has its own field for it.
void Desk::passSplit(float clock, bool finish, float ghostClock, bool ghostHas) {
    if (splits_.size() >= kMaxSplits) return;
    splits_.push_back({clock, ghostHas, clock - ghostClock, raceFrame(), finish});
    if (finish) return;
    if (recording_) tape_.splits.push_back(clock);
    if (playing_ && playStarted_ && !outcome_.over) outcome_.splits.push_back(clock);
}

// Past the last pose the index is held there: with 300 poses, frame 450 gives pose 299. The test
// for an empty track also keeps size() - 1 from wrapping round.
std::optional<Pose> Desk::ghostPose() const {
    if (!ghost_ || ghost_->track.empty() || !inRace_ || playing_) return std::nullopt;
    const auto frame = static_cast<std::size_t>(std::max<std::int64_t>(raceFrame(), 0));
    return ghost_->track[std::min(frame, ghost_->track.size() - 1)];
}

std::filesystem::path Desk::trackFile(const std::string& scene) const {
    return folder() / (scene + "-best.track");
}

namespace {
constexpr std::uint8_t kTrackMagic[4] = {'S', 'R', 'G', 'T'};
// 4 bytes of magic, 8 of check and 4 of count; the poses follow directly.
constexpr std::size_t kTrackHead = 16;  // magic, the replay's check, the count
}  // namespace

// The poses are copied as they lie in memory, so a change to Pose's fields changes the file
// format. 100 poses of 12 bytes give 16 + 1200 = 1216 bytes. A replay under 8 bytes leaves the
// check at zero, and decodeTrack() refuses such a replay.
std::vector<std::uint8_t> encodeTrack(std::span<const std::uint8_t> replayBytes,
                                      const std::vector<Pose>& track) {
    std::vector<std::uint8_t> out(kTrackHead + track.size() * sizeof(Pose));
    std::memcpy(out.data(), kTrackMagic, 4);
    if (replayBytes.size() >= 8)
        std::memcpy(out.data() + 4, replayBytes.data() + replayBytes.size() - 8, 8);
    const auto n = static_cast<std::uint32_t>(track.size());
    // The count goes in lowest byte first, at offsets 12 to 15: 300 is stored as 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i)
        out[8 + 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    if (!track.empty())
        std::memcpy(out.data() + kTrackHead, track.data(), track.size() * sizeof(Pose));
    return out;
}

std::optional<std::vector<Pose>> decodeTrack(std::span<const std::uint8_t> bytes,
                                             std::span<const std::uint8_t> replayBytes,
                                             std::string* why) {
    auto fail = [why](const char* text) -> std::optional<std::vector<Pose>> {
        if (why) *why = text;
        return std::nullopt;
    };
    // The length is tested first, so the magic, check and count are read only from a header that
    // is whole.
    if (bytes.size() < kTrackHead || std::memcmp(bytes.data(), kTrackMagic, 4) != 0)
        return fail("not a ghost track");
    if (replayBytes.size() < 8 ||
        std::memcmp(bytes.data() + 4, replayBytes.data() + replayBytes.size() - 8, 8) != 0)
        return fail("the track is of another replay");
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= static_cast<std::uint32_t>(bytes[12 + static_cast<std::size_t>(i)]) << (8 * i);
    // The size must match exactly, so extra bytes are refused as well as missing ones. This comes
    // before the vector is made, so a wrong count cannot ask for more memory than the file itself
    // justifies.
    if (n == 0 || bytes.size() != kTrackHead + std::size_t{n} * sizeof(Pose))
        return fail("the track is cut off");
    std::vector<Pose> track(n);
    std::memcpy(track.data(), bytes.data() + kTrackHead, std::size_t{n} * sizeof(Pose));
    for (const Pose& p : track)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.angle))
            return fail("the track holds a pose that is not a number");
    return track;
}

namespace {
bool writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // The temporary file lies beside the target, so the rename stays within one folder and a
    // reader meets the old file or the new one, not half of one. The process id keeps two running
    // games from sharing it.
    const std::filesystem::path temp = path.string() + ".tmp-" + std::to_string(::getpid());
    {
        // The inner block closes the stream before the file is renamed.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) std::filesystem::remove(temp, ec);
    return !ec;
}
}  // namespace

// Leaves the race without a ghost unless the kept best is a finish on this very level data. A
// missing best is silent; a missing or foreign track is logged.
void Desk::loadGhost(const std::string& scene, const Digest& digest) {
    auto best = readFile(bestFile(scene).string());
    if (!best.replay || best.replay->ending != Ending::Finish || best.replay->levelDigest != digest)
        return;
    std::ifstream in(trackFile(scene), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::string why;
    // The check bytes come from encoding the replay again, so encode() must give the same ending
    // for a replay read back as it gave in keep().
    auto track = decodeTrack(bytes, encode(*best.replay), &why);
    if (!track) {
        game_.log().line("replay: the best run of " + scene + ": " + why + ": no ghost");
        return;
    }
    GhostRun g;
    g.finishTime = best.replay->finishTime;
    g.splits = best.replay->splits;
    g.track = std::move(*track);
    ghost_ = std::move(g);
}

// The finish split is added before the two cases part, so recorded and played races both show it.
// In a playback the first ending stands and later calls change nothing in the outcome. Endings
// other than a finish carry a time of 0.
void Desk::raceEnded(Ending ending, float finishTime) {
    if (ending == Ending::Finish && inRace_)
        passSplit(finishTime, true, ghost_ ? ghost_->finishTime : 0, ghost_.has_value());
    if (playing_ && playStarted_) {
        if (outcome_.over) return;
        outcome_.over = true;
        outcome_.ending = ending;
        outcome_.finishTime = ending == Ending::Finish ? finishTime : 0;
        outcome_.frames = raceFrame();
        return;
    }
    if (!recording_) return;
    recording_ = false;
    tape_.ending = ending;
    tape_.finishTime = ending == Ending::Finish ? finishTime : 0;
    tape_.frames = std::min(raceFrame(), kMaxFrames);
    keep(tape_);
}

// Each button's name is stored once and events refer to it by index: gas, brake, gas gives two
// names and the indices 0, 1, 0. Names already listed keep recording after the list is full.
void Desk::changed(engine::Button& b, engine::ButtonChange change) {
    if (!recording_) return;
    const std::int64_t frame = raceFrame();
    if (frame < 0 || frame > kMaxFrames) return;
    const std::string& name = b.object().name();
    if (name.empty()) return;  // nothing a replay could find again
    auto it = std::find(tape_.controls.begin(), tape_.controls.end(), name);
    if (it == tape_.controls.end()) {
        if (tape_.controls.size() >= kMaxControls || name.size() > kMaxText) return;
        it = tape_.controls.insert(tape_.controls.end(), name);
    }
    const auto control = static_cast<std::uint16_t>(it - tape_.controls.begin());
    const Change c = change == engine::ButtonChange::Press     ? Change::Press
                     : change == engine::ButtonChange::Release ? Change::Release
                                                               : Change::Click;
    tape_.events.push_back({frame, control, c});
}

bool Desk::watch(const Replay& r, std::string* error) {
    if (!watcher_) {
        if (error) *error = "this game shows no replays";
        return false;
    }
    return watcher_(r, error);
}

bool Desk::watchFile(const std::filesystem::path& path, std::string* error) {
    auto read = readFile(path.string());
    if (!read.replay) {
        if (error) *error = read.error;
        game_.log().line("replay: " + read.error);
        return false;
    }
    if (!watch(*read.replay, error)) {
        if (error) game_.log().line("replay: " + path.string() + ": " + *error);
        return false;
    }
    return true;
}

// Hands over each event whose frame has come, so events that fell due while the feed was held
// follow together, in order, once it is released. This relies on the events being sorted by frame.
void Desk::feed() {
    if (!playing_ || !playStarted_ || outcome_.over || feedHeld_) return;
    const std::int64_t frame = raceFrame();
    const Replay& r = *playing_;
    // The click that quit or restarted is the recorded end, not part of the race.
    const std::int64_t last = r.ending == Ending::Finish ? r.frames : r.frames - 1;
    while (next_ < r.events.size() && r.events[next_].frame <= frame &&
           r.events[next_].frame <= last) {
        // The index moves on before the button is looked up, so a button that is not there is
        // logged once and skipped, not tried again each frame.
        const Event& e = r.events[next_++];
        const std::string& name = r.controls[e.control];
        engine::GameObject* obj = game_.scene().find(name);
        engine::Button* b = obj ? obj->get<engine::Button>() : nullptr;
        if (!b) {
            game_.log().line("replay: frame " + std::to_string(e.frame) + ": no button \"" + name +
                             "\" to press");
            continue;
        }
        switch (e.change) {
            case Change::Press:
                game_.input().pressButton(b);
                break;
            case Change::Release:
                game_.input().releaseButton(b);
                break;
            case Change::Click:
                game_.input().releaseButtonOn(b);
                break;
        }
    }
    // A replay without a finish has nothing in the ride to end it, so it stops at its recorded
    // length; a finish is reported through raceEnded(). A fall is taken from this ride and not
    // from the file: a recorded fall with the rider still up comes out as Quit.
    if (r.ending != Ending::Finish && frame >= r.frames) {
        outcome_.over = true;
        outcome_.ending = riderDown_                    ? Ending::Fall
                          : r.ending == Ending::Restart ? Ending::Restart
                                                        : Ending::Quit;
        outcome_.frames = frame;
    }
}

// Only arms the replay. feed() stays idle until raceStarted() marks the level as begun.
void Desk::play(Replay r) {
    playing_ = std::move(r);
    playStarted_ = false;
    next_ = 0;
    outcome_ = {};
}

// The outcome is left in place and can still be read afterwards. With the in-race flag down, poses
// are ignored until the next start.
void Desk::stopPlaying() {
    playing_.reset();
    playStarted_ = false;
    inRace_ = false;
}

std::filesystem::path Desk::folder() const {
    return game_.files().dataFolder() / "replays";
}

std::filesystem::path Desk::bestFile(const std::string& scene) const {
    return folder() / (scene + "-best" + kSuffix);
}

// A folder that does not exist yet gives an empty list. The prefix is what tells these files from
// best runs such as level3-best.rpl, which share the suffix.
std::vector<std::filesystem::path> Desk::lastRaces() const {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kLastPrefix, 0) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, kSuffix) == 0)
            out.push_back(it->path());
    }
    // The names start with the UTC time and a sequence number: newest sorts last.
    std::sort(out.begin(), out.end(), std::greater<>());
    return out;
}

// The race's own file is written first, and if that fails the best run is left untouched too.
void Desk::keep(const Replay& r) {
    std::error_code ec;
    std::filesystem::create_directories(folder(), ec);
    const std::string stamp = utcStamp();
    std::filesystem::path path;
    // The sequence number starts again with every run of the program, so two runs within one
    // second could arrive at the same name; the loop counts on until a name is free.
    do {
        char seq[16];
        std::snprintf(seq, sizeof seq, "%06llu", static_cast<unsigned long long>(++written_));
        path = folder() / (std::string(kLastPrefix) + stamp + "-" + seq + "-" + r.scene + kSuffix);
    } while (std::filesystem::exists(path, ec));
    writeError_.clear();
    if (!writeFile(path.string(), r, &writeError_)) {
        game_.log().line("replay: not kept: " + writeError_);
        return;
    }
    lastWritten_ = path;
    auto last = lastRaces();
    // The list is newest first, so with 21 files only index 20, the oldest, goes.
    for (std::size_t i = kLastRaces; i < last.size(); ++i) std::filesystem::remove(last[i], ec);
    if (r.ending != Ending::Finish) return;
    const auto best = bestFile(r.scene);
    auto kept = readFile(best.string());
    // A kept best of another version of the level no longer counts.
    if (kept.replay && kept.replay->ending == Ending::Finish &&
        kept.replay->levelDigest == r.levelDigest && kept.replay->finishTime <= r.finishTime)
        return;
    std::string why;
    if (!writeFile(best.string(), r, &why)) {
        game_.log().line("replay: best run not kept: " + why);
        return;
    }
    // If this fails after the new best is in place, a track left from the old best carries another
    // replay's check bytes, so loadGhost() turns it down and does not show the wrong ride.
    if (!writeBytes(trackFile(r.scene), encodeTrack(encode(r), track_)))
        game_.log().line("replay: the best run's track not kept: no ghost for it");
}

}  // namespace replay
