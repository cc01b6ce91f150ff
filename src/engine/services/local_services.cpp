/*
 * Answers the game's platform requests from a store on this machine and from overlay screens. A
 * request is checked on the frame thread, then submit() hands a job to the worker; the job uses
 * the store and returns a second closure, which schedulePoll() runs back on the frame thread,
 * where members, overlays and completions are handled. Jobs therefore carry copies of names, ids
 * and boards instead of reading members the frame thread may change meanwhile. initialise() and
 * activate() have to come before sign-ins and reports, and the profile name set by finishSignIn()
 * is the one later reports are stored under.
 */
#include "engine/services/local_services.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/game.h"

namespace engine::services {

namespace {
// Progress at or above this counts as unlocked. showScreen() compares with a literal 100, so the
// two have to change together.
constexpr double kUnlocked = 100.0;  // percent
}

// Builds the four screens once and keeps them; showing one adds its pointer to the game's overlay
// list and hiding it takes the pointer out. The callbacks capture this, so the object has to stay
// at one address.
LocalServices::LocalServices(Game& game, LocalOptions options)
    : game_(game), options_(std::move(options)) {
    // loginName() does not return an empty string, so signIn() has a usable fallback when the
    // store remembers no profile.
    if (options_.displayName.empty()) options_.displayName = loginName();
    // The callback reads screen_ when it is called, not when it is made, so it sees the pointer
    // assigned here.
    screen_ = std::make_unique<LeaderboardScreen>([this] { game_.removeOverlay(screen_.get()); });
    picker_ = std::make_unique<ProfilePicker>(
        [this](std::string name) {
            // The sign-in is still under way after the picker closes: signingIn_ stays set until
            // finishSignIn(), and further signIn() calls join it.
            game_.removeOverlay(picker_.get());
            submit([this, name] {
                // error() is read in the same job as the call it explains, before a later job can
                // use the store. The other jobs here do the same.
                bool ok = store_.useProfile(name);
                std::string reason = store_.error();
                return [this, ok, name, reason] { finishSignIn(ok, ok ? name : reason); };
            });
        },
        [this] {
            game_.removeOverlay(picker_.get());
            // Posted, so the callers' handlers do not run from inside the picker's own callback.
            later([this] { finishSignIn(false, "the player closed the account chooser"); });
        });
    // Taken off between frames: the game is still updating its overlays when time runs out.
    popup_ = std::make_unique<Popup>([this] {
        later([this] {
            // Asked again when the task runs: showPopup() may have started a new message since the
            // task was posted, and that one has to stay.
            if (popup_->expired()) game_.removeOverlay(popup_.get());
        });
    });
    popup_->setGravity(gravity_);
    popup_->setTopMargin(options_.popupTop);
    room_ =
        std::make_unique<WaitingRoomScreen>(*this, [this] { game_.removeOverlay(room_.get()); });
}

// The game is torn down or done with us: nothing here touches it any more
// (its overlay list may already be gone). The worker finishes queued writes.
LocalServices::~LocalServices() = default;

// An empty value counts as missing at both steps, so a USER that is set but empty still leads to
// the password database.
std::string LocalServices::loginName() {
    if (const char* user = std::getenv("USER"); user && *user) return user;
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r puts the strings that entry points to into this buffer, so it has to live until
    // the name is copied into the returned string.
    std::vector<char> buffer(16384);
    // A user without an entry gives a return value of 0 with found left null, so both are tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return found->pw_name;
    return "Player";
}

void LocalServices::note(const std::string& text) {
    if (debug_) game_.log().line("services: " + text);
}

void LocalServices::warn(const std::string& text) {
    game_.log().line("services: " + text);
}

// Runs the task on the frame thread between frames. A task still queued when this object is
// destroyed does nothing: alive_ goes with the object, the weak pointer expires and the captured
// this is not touched.
void LocalServices::later(FrameTask task) {
    game_.post([alive = std::weak_ptr<int>(alive_), task = std::move(task)] {
        if (!alive.expired()) task();
    });
}

// Posts the result instead of calling done here, so a caller does not get its answer before its
// own request has returned. An empty completion posts nothing.
void LocalServices::deliver(Completion done, bool success) {
    if (done) later([done = std::move(done), success] { done(success); });
}

// Jobs go through here and not straight to the worker, because a result is collected only by a
// poll and this makes sure one is pending.
void LocalServices::submit(StorageWorker::Job job) {
    worker_.submit(std::move(job));
    schedulePoll();
}

// Keeps at most one poll posted, however many jobs are submitted in a frame.
void LocalServices::schedulePoll() {
    if (pollPosted_) return;
    pollPosted_ = true;
    later([this] {
        // Cleared before the results run: one of them may submit another job, and that call has to
        // be able to post the next poll. The call at the end then finds the flag set and returns.
        pollPosted_ = false;
        for (auto& then : worker_.take(options_.waitForStorage))
            if (then) then();
        // Still waiting for the disk: look again next frame.
        if (worker_.outstanding() > 0) schedulePoll();
    });
}

// The gate in front of the requests that need a ready platform. On failure it consumes done and
// posts false to it; on success done is left alone, so the caller can still move it into its job.
bool LocalServices::usable(const char* what, Completion& done) {
    if (initialised_ && active_) return true;
    warn(std::string(what) + " failed: the platform is not " +
         (initialised_ ? "activated" : "initialised"));
    deliver(std::move(done), false);
    return false;
}

// Looks the overlay up by address in the game's own list, so there is no separate flag here that
// could disagree with what is on screen.
bool LocalServices::shown(const Overlay* overlay) const {
    const auto& all = game_.overlays();
    return std::find(all.begin(), all.end(), overlay) != all.end();
}

const LeaderboardScreen* LocalServices::leaderboardScreen() const {
    return shown(screen_.get()) ? screen_.get() : nullptr;
}
const ProfilePicker* LocalServices::profilePicker() const {
    return shown(picker_.get()) ? picker_.get() : nullptr;
}
// An expired pop-up stays in the list until the posted task removes it, hence the second test.
const Popup* LocalServices::popup() const {
    return shown(popup_.get()) && !popup_->expired() ? popup_.get() : nullptr;
}

const WaitingRoomScreen* LocalServices::waitingRoom() const {
    return shown(room_.get()) ? room_.get() : nullptr;
}

// The first configuration counts; a second call is ignored together with its config.
void LocalServices::initialise(const ServicesConfig& config) {
    if (initialised_) {
        note("already initialised");
        return;
    }
    // Set before the database has been opened, so requests made right after this call are
    // accepted. Their jobs are submitted after the one that opens the file. If opening fails this
    // stays set, and later requests report the store's error.
    initialised_ = true;
    config_ = config;
    // Nothing on this machine can hand these out; a game asking for them is told so.
    if (config.savedGames) warn("saved games are not kept by the local platform");
    if (config.requestEmail || config.requestIdToken || config.requestServerAuthCode ||
        !config.scopes.empty())
        warn("the local platform has no e-mail address, token or server code to give");
    std::filesystem::path file = options_.database;
    submit([this, file] {
        bool ok = store_.open(file);
        std::string reason = store_.error();
        return [this, ok, file, reason] {
            if (ok)
                note("keeping profiles and scores in " + file.string());
            else
                warn(reason);
        };
    });
}

// Takes one of several ways: already signed in, joining a sign-in under way, refused, asking the
// player, or using a known profile. Once done is in waiting_, the answer comes through
// finishSignIn().
void LocalServices::signIn(Completion done) {
    if (!usable("sign-in", done)) return;
    if (signedIn_) {
        deliver(std::move(done), true);
        return;
    }
    // Stored before the test below, so that a caller who joins a running sign-in also gets its
    // result.
    waiting_.push_back(std::move(done));
    if (signingIn_) return;  // one sign-in at a time; its result goes to every caller
    signingIn_ = true;
    if (refuseSignIn_) {
        later([this] { finishSignIn(false, "sign-in refused"); });
        return;
    }
    // After a sign-out the profile list is read on the worker and the picker opens on the frame
    // thread. chooseNext_ is cleared only by a successful sign-in, so closing the picker means the
    // next attempt asks again.
    if (chooseNext_) {
        submit([this] {
            auto names = store_.profiles();
            std::string reason = store_.error();
            return [this, names, reason] {
                if (names)
                    showPicker(*names);
                else
                    finishSignIn(false, reason);
            };
        });
        return;
    }
    // The configured account, else the profile used last, else the default one.
    std::string wanted = config_.accountName;
    std::string fallback = options_.displayName;
    submit([this, wanted, fallback] {
        std::string name = wanted;
        bool ok = true;
        if (name.empty()) {
            // No value means the read failed, while an empty string means no profile was used yet.
            // With wanted empty, last "" and fallback "ana", the name becomes "ana".
            auto last = store_.lastProfile();
            ok = last.has_value();
            name = ok && !last->empty() ? *last : fallback;
        }
        // useProfile() is skipped after a failed read, so the error reported below is still the
        // one from that read.
        ok = ok && store_.useProfile(name);
        std::string reason = store_.error();
        return [this, ok, name, reason] { finishSignIn(ok, ok ? name : reason); };
    });
}

void LocalServices::showPicker(std::vector<std::string> profiles) {
    picker_->reset(std::move(profiles));
    game_.addOverlay(picker_.get());
    note("asking which profile signs in");
}

// The second argument is the profile name on success and the reason on failure.
void LocalServices::finishSignIn(bool success, const std::string& nameOrReason) {
    // Cleared before the handlers run, so a handler that calls signIn() after a failure starts a
    // new attempt.
    signingIn_ = false;
    if (success) {
        signedIn_ = true;
        chooseNext_ = false;
        name_ = nameOrReason;
        note("signed in as " + name_);
    } else {
        warn("sign-in failed: " + nameOrReason);
    }
    // The handlers are moved out first because one of them may call signIn(), which appends to
    // waiting_ and would upset a loop over it. The clear() is there because a moved-from vector
    // has no promised contents.
    auto handlers = std::move(waiting_);
    waiting_.clear();
    for (auto& h : handlers)
        if (h) h(success);
}

// Jobs already queued hold their own copy of the name, so a score reported before the sign-out is
// still stored under that profile.
void LocalServices::signOut() {
    if (signedIn_) note("signed out " + name_);
    signedIn_ = false;
    name_.clear();
    chooseNext_ = true;
}

void LocalServices::setPopupGravity(int gravityValue) {
    // Kept as well as applied, because showPopup() passes the gravity again with each message.
    gravity_ = gravityValue;
    popup_->setGravity(gravityValue);
}

std::string LocalServices::achievementName(const std::string& id) const {
    for (const AchievementInfo& a : options_.achievements)
        if (a.id == id && !a.name.empty()) return a.name;
    return id;
}

// One Popup object serves every message, so a second unlock calls show() on the same object
// instead of stacking another. It changes the overlay list and so belongs on the frame thread.
void LocalServices::showPopup(std::string text) {
    popup_->show(std::move(text), gravity_);
    game_.addOverlay(popup_.get());
}

// The board is checked before the sign-in, so an unknown board is the failure logged when both
// apply.
void LocalServices::reportScore(std::int64_t score, const std::string& leaderboardId,
                                Completion done) {
    if (!usable("score", done)) return;
    const auto& boards = options_.leaderboards;
    auto it = std::find_if(boards.begin(), boards.end(),
                           [&](const LeaderboardInfo& b) { return b.id == leaderboardId; });
    if (it == boards.end()) {
        warn("score " + std::to_string(score) + " not posted: no leaderboard " + leaderboardId);
        deliver(std::move(done), false);
        return;
    }
    if (!signedIn_) {
        warn("score " + std::to_string(score) + " not posted: nobody is signed in");
        deliver(std::move(done), false);
        return;
    }
    // The index is remembered before the store has taken the score, so the leaderboard screen
    // opens on this board even if the write fails.
    lastBoard_ = static_cast<int>(it - boards.begin());
    std::string board = leaderboardId, name = name_;
    submit([this, board, name, score, done = std::move(done)] {
        // A value here is the profile's best score as the store reports it, which goes into the
        // debug line; no value means the score was not stored.
        auto kept = store_.submitScore(board, name, score);
        std::string reason = store_.error();
        return [this, board, name, score, kept, reason, done] {
            if (kept)
                note("score " + std::to_string(score) + " on " + board + " for " + name +
                     "; best " + std::to_string(*kept));
            else
                warn("score " + std::to_string(score) + " not posted: " + reason);
            if (done) done(kept.has_value());
        };
    });
}

// Returns true on each path: the request was taken, and its outcome comes through done, with
// nullopt for a failure.
bool LocalServices::keepLevelRun(const LevelKey& level, std::int64_t ms,
                                 std::vector<std::uint8_t> replay, LevelDone done) {
    // Fits the level callback to the plain Completion usable() takes. It copies done, because the
    // job below still needs the original.
    Completion failed = [done](bool) { done(std::nullopt); };  // usable() posts it
    if (!usable("custom level run", failed)) return true;
    if (!signedIn_) {
        warn("custom level run not kept: nobody is signed in");
        later([done] { done(std::nullopt); });
        return true;
    }
    std::string name = name_;
    submit([this, level, name, ms, replay = std::move(replay), done = std::move(done)] {
        auto kept = store_.keepLevelRun(level, name, ms, replay);
        std::string reason = store_.error();
        return [this, kept = std::move(kept), reason, done] {
            if (!kept) warn("custom level run not kept: " + reason);
            if (done) done(kept);
        };
    });
    return true;
}

// Works as keepLevelRun() does, but being signed out gives nullopt without a log line.
bool LocalServices::levelRecord(const LevelKey& level, LevelDone done) {
    Completion failed = [done](bool) { done(std::nullopt); };  // usable() posts it
    if (!usable("custom level record", failed)) return true;
    if (!signedIn_) {
        later([done] { done(std::nullopt); });
        return true;
    }
    std::string name = name_;
    submit([this, level, name, done = std::move(done)] {
        auto record = store_.levelRecord(level, name);
        std::string reason = store_.error();
        return [this, record = std::move(record), reason, done] {
            if (!record) warn("custom level record not read: " + reason);
            if (done) done(record);
        };
    });
    return true;
}

// Needs no signed-in profile: the time is stored for the level and not for a player.
bool LocalServices::setLevelAuthorTime(const LevelKey& level, std::int64_t ms, Completion done) {
    if (!usable("custom level author time", done)) return true;
    submit([this, level, ms, done = std::move(done)] {
        bool ok = store_.setAuthorTime(level, ms);
        std::string reason = store_.error();
        return [this, ok, reason, done] {
            if (!ok) warn("custom level author time not kept: " + reason);
            if (done) done(ok);
        };
    });
    return true;
}

void LocalServices::reportAchievement(const std::string& id, double percent, Completion done) {
    if (!usable("achievement", done)) return;
    if (!signedIn_) {
        warn("achievement " + id + " not reported: nobody is signed in");
        deliver(std::move(done), false);
        return;
    }
    std::string name = name_;
    submit([this, id, name, percent, done = std::move(done)] {
        auto progress = store_.reportProgress(id, name, percent);
        std::string reason = store_.error();
        return [this, id, name, progress, reason, done] {
            if (progress) {
                note("achievement " + id + " for " + name + " at " +
                     std::to_string(progress->after) + "%");
                // The pop-up is for crossing the line, not for being past it: going from 80 to 100
                // shows it, while a repeated report that finds 100 before and 100 after does not.
                if (progress->before < kUnlocked && progress->after >= kUnlocked)
                    showPopup("Achievement unlocked: " + achievementName(id));
            } else {
                warn("achievement " + id + " not reported: " + reason);
            }
            if (done) done(progress.has_value());
        };
    });
}

void LocalServices::showWaitingRoom() {
    // An open screen is left as it is; going on would reset it under the player.
    if (shown(room_.get())) return;
    room_->reset();
    game_.addOverlay(room_.get());
    note("waiting-room screen shown");
}

void LocalServices::showLeaderboards() {
    // nullopt asks showScreen() to read the boards from the store.
    showScreen(std::nullopt);
}

// Titles are matched by position, so the boards have to come in the configured order. With three
// boards given and two configured, the third keeps the title it came with.
void LocalServices::showBoards(std::vector<BoardView> boards) {
    for (size_t i = 0; i < boards.size() && i < options_.leaderboards.size(); ++i)
        boards[i].title = options_.leaderboards[i].title;
    showScreen(std::move(boards));
}

void LocalServices::showScreen(std::optional<std::vector<BoardView>> given) {
    if (!initialised_ || !active_) {
        warn("leaderboards not shown: the platform is not ready");
        return;
    }
    std::string player = signedIn_ ? name_ : std::string();
    // The screen goes up before the data is read and is filled by the closure returned below, so a
    // slow disk does not delay its appearance.
    screen_->reset(lastBoard_, player);
    game_.addOverlay(screen_.get());
    note("leaderboard screen shown");
    auto boards = options_.leaderboards;
    auto achievements = options_.achievements;
    submit([this, boards, achievements, player, given = std::move(given)] {
        // Copied, because the closure's captures are const. An empty list that was given still
        // counts as given and is not replaced from the store.
        std::vector<BoardView> views = given.value_or(std::vector<BoardView>{});
        std::vector<AchievementView> unlocks;
        std::string reason;
        for (const auto& b : boards) {
            if (given) break;
            auto top = store_.top(b.id, static_cast<int>(LeaderboardScreen::kRows));
            auto mine = player.empty() ? std::optional<std::optional<Entry>>(std::nullopt)
                                       : store_.entryOf(b.id, player);
            if (!top || !mine) {
                reason = store_.error();
                views.clear();
                break;
            }
            views.push_back({b.title, std::move(*top), *mine});
        }
        // Read from this machine's store also when the boards were given from elsewhere.
        for (const auto& a : achievements) {
            if (!reason.empty()) break;
            // Signed out, nothing is anybody's: every achievement shows locked.
            auto percent =
                player.empty() ? std::optional<double>(0) : store_.progressOf(a.id, player);
            if (!percent) {
                // One achievement that cannot be read drops what was collected so far, so the
                // screen shows a failure and not half a page.
                reason = store_.error();
                views.clear();
                unlocks.clear();
                break;
            }
            unlocks.push_back({a.name, a.takes, *percent >= 100});
        }
        return [this, views = std::move(views), unlocks = std::move(unlocks), reason] {
            if (reason.empty()) {
                // The player may have closed the screen by now; the object lives as long as the
                // services do, so filling it is still valid.
                screen_->setBoards(views, unlocks);
            } else {
                warn("leaderboards not read: " + reason);
                screen_->setFailed(reason);
            }
        };
    });
}

}  // namespace engine::services
