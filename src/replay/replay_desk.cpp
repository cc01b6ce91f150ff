#include "replay/replay_desk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "engine/core/game.h"
#include "engine/core/object.h"
#include "engine/core/ui.h"
#include "replay/level_digest.h"

namespace replay {

namespace {
constexpr const char* kLastPrefix = "race-";
constexpr const char* kSuffix = ".rpl";

std::string utcStamp() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return stamp;
}
}  // namespace

Desk::Desk(engine::Game& game) : game_(game) {
    game_.input().watchButtons(
        [this](engine::Button& b, engine::ButtonChange c) { changed(b, c); });
    game_.input().feedEachFrame([this] { feed(); });
}

Desk::~Desk() {
    // A game closed in the middle of a race keeps it, cut off where it stopped.
    // The game's input, which holds the hooks, has gone before its platforms.
    if (recording_) raceEnded(riderDown_ ? Ending::Fall : Ending::Quit, 0);
}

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
    return levelDigest(game_.files().assetFolder(), entry->file, error);
}

void Desk::raceStarted(const RaceStart& start) {
    if (recording_) raceEnded(riderDown_ ? Ending::Fall : Ending::Quit, 0);
    // The level's first frame is the next one the game runs.
    startFrame_ = game_.time().frameCount;
    inRace_ = true;
    riderDown_ = false;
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
    if (!recordingWanted_) return;
    tape_ = {};
    tape_.gameVersion = SCOOTER_VERSION;
    tape_.scene = start.scene;
    std::string why;
    if (auto d = digestOf(start.scene, &why)) {
        tape_.levelDigest = *d;
    } else {
        game_.log().line("replay: not recording " + start.scene + ": " + why);
        return;
    }
    tape_.upgrades = start.upgrades.clamped();
    tape_.coins = std::max<std::int64_t>(start.coins, 0);
    tape_.seed = game_.options().seed;
    tape_.player = start.player.substr(0, kMaxText);
    recording_ = true;
}

void Desk::riderFell(bool down) {
    riderDown_ = down;
}

void Desk::splitPassed(float clock) {
    if (recording_ && tape_.splits.size() < kMaxSplits) tape_.splits.push_back(clock);
    if (playing_ && playStarted_ && !outcome_.over && outcome_.splits.size() < kMaxSplits)
        outcome_.splits.push_back(clock);
}

void Desk::raceEnded(Ending ending, float finishTime) {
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

void Desk::feed() {
    if (!playing_ || !playStarted_ || outcome_.over || feedHeld_) return;
    const std::int64_t frame = raceFrame();
    const Replay& r = *playing_;
    // The click that quit or restarted is the recorded end, not part of the race.
    const std::int64_t last = r.ending == Ending::Finish ? r.frames : r.frames - 1;
    while (next_ < r.events.size() && r.events[next_].frame <= frame &&
           r.events[next_].frame <= last) {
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
    if (r.ending != Ending::Finish && frame >= r.frames) {
        outcome_.over = true;
        outcome_.ending = riderDown_                    ? Ending::Fall
                          : r.ending == Ending::Restart ? Ending::Restart
                                                        : Ending::Quit;
        outcome_.frames = frame;
    }
}

void Desk::play(Replay r) {
    playing_ = std::move(r);
    playStarted_ = false;
    next_ = 0;
    outcome_ = {};
}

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

void Desk::keep(const Replay& r) {
    std::error_code ec;
    std::filesystem::create_directories(folder(), ec);
    const std::string stamp = utcStamp();
    std::filesystem::path path;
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
    for (std::size_t i = kLastRaces; i < last.size(); ++i) std::filesystem::remove(last[i], ec);
    if (r.ending != Ending::Finish) return;
    const auto best = bestFile(r.scene);
    auto kept = readFile(best.string());
    // A kept best of another version of the level no longer counts.
    if (kept.replay && kept.replay->ending == Ending::Finish &&
        kept.replay->levelDigest == r.levelDigest && kept.replay->finishTime <= r.finishTime)
        return;
    std::string why;
    if (!writeFile(best.string(), r, &why)) game_.log().line("replay: best run not kept: " + why);
}

}  // namespace replay
