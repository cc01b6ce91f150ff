#include "online/online_race.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "common/names.h"
#include "common/numfmt.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "online/leaderboard_ids.h"
#include "online/level_list.h"
#include "online/race_message.h"

OnlineRace* OnlineRace::instance = nullptr;

OnlineRace::~OnlineRace() {
    // A finished game leaves nothing behind for the next one in this process.
    if (instance == this) instance = nullptr;
    // The platform must not call a listener that is gone.
    game().services().clearRoomListener(this);
}

void OnlineRace::awake() {
    instance = this;
    object().keepOnLoad();
}

void OnlineRace::start() {
    quickGame = false;
    setUpServices();
}

void OnlineRace::setUpServices() {
    engine::GameServices& s = game().services();
    s.initialise(engine::ServicesConfig{});  // every optional feature off
    s.setDebugLogging(true);
    s.activate();
    signIn();
}

void OnlineRace::signIn() {
    engine::GameServices& s = game().services();
    if (s.isSignedIn()) return;
    s.signIn([this](bool success) { onSignedIn(success); });
}

void OnlineRace::onSignedIn(bool success) {
    engine::GameServices& s = game().services();
    // Placed on every completion, before the result is looked at.
    s.setPopupGravity(engine::gravity::kTop);
    if (!success) {
        game().log().line("Login failed");
        return;
    }
    username = s.displayName();
    game().log().line("Login success");
}

void OnlineRace::signOut() {
    game().services().signOut();
}

void OnlineRace::switchAccount() {
    signOut();
    signIn();
}

void OnlineRace::unlockAchievement(const std::string& id) {
    game().services().reportAchievement(id, 100.0, [](bool) {});
}

void OnlineRace::postLevelTime(std::int64_t milliseconds, int level,
                               std::vector<std::uint8_t> replay) {
    if (level < 1 || level > online::levelCount(game().scenes())) return;
    std::string board = online::leaderboardId(level);
    if (board.empty()) return;
    boardRefusal_.clear();
    game().services().reportProvedScore(
        milliseconds, board, std::move(replay),
        [this, alive = std::weak_ptr<int>(alive_)](bool ok) {
            if (alive.expired() || ok) return;
            boardRefusal_ = game().services().scoreRefusal();
            if (!boardRefusal_.empty())
                game().log().line("leaderboard: the time was not taken: " + boardRefusal_);
        });
}

void OnlineRace::showLeaderboards() {
    game().services().showLeaderboards();
    game().log().line("leader");
}

namespace {

std::string unixMsNow() {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count());
}

}  // namespace

void OnlineRace::update() {
    moveRemotes();
    resend();
    // Start condition: never clears the gate, only the reset does. With a server that keeps the
    // race's clock, the gate opens at the moment it gave, the same for every game of the room.
    if (serverClock_ && !single) {
        if (!gateOpen && gateAt_ && std::chrono::steady_clock::now() >= *gateAt_) {
            gateOpen = true;
            game().log().line("race: the gate opened at unix time " + unixMsNow() + " ms");
        }
    } else if (std::all_of(ready_.begin(), ready_.end(), [](bool r) { return r; })) {
        gateOpen = true;
    }
    if (single) gateOpen = true;
    // Every racer is in: the remote scooters moved for the last time this race.
    if (gateOpen && !single && ownSlot != 0 && resultsFinal()) logSmoothness();
}

void OnlineRace::sendOwnPosition() {
    // The local racer's marker, first matching slot only: once for each physics state (the
    // physics steps at 50 Hz, frames run at 60: one frame in six has no new one, and sending it
    // again would show the scooter stopped), stamped with the moment on the frame clock that
    // state stands for.
    for (int k = 0; k < 4; ++k) {
        if (ownMarker == markers[static_cast<size_t>(k)] && ownMarker && quickGame && !single) {
            const engine::Vec3 p = ownMarker->position();
            const float r = ownMarker->rotationZ();
            const engine::Time& t = game().time();
            if (sent_.any && sent_.step == t.fixedStepCount) return;
            sent_ = {t.fixedStepCount, true};
            // This frame ends at unscaledTime + its length; the physics state is stepLag game
            // seconds short of that.
            double at = t.unscaledTime + t.unscaledDeltaTime;
            if (t.timeScale > 0) at -= game().stepLag() / t.timeScale;
            send(race::position(k + 1, p.x, p.y, r, std::llround(at * 1000)));
            return;
        }
    }
}

void OnlineRace::moveRemotes() {
    if (single || ownSlot == 0) return;
    const auto now = std::chrono::steady_clock::now();
    const double frame = smooth_.last == std::chrono::steady_clock::time_point{}
                             ? 0
                             : std::chrono::duration<double>(now - smooth_.last).count();
    smooth_.last = now;
    const engine::Time& t = game().time();
    for (size_t k = 0; k < heard_.size(); ++k) {
        auto& q = heard_[k];
        if (q.empty() || !markers[k]) continue;
        Playout& p = playout_[k];
        // The sender's clock against this one: the least delay over the last one to two seconds,
        // followed at up to a fifth of a frame a frame (the scooter runs 20% fast or slow for
        // it), or at once past a quarter of a second (a game that stalled).
        const double target = std::min(p.least, p.leastBefore);
        if (!p.placed || std::fabs(target - p.offset) > kOffsetJump) {
            p.offset = target;
            p.placed = true;
        } else {
            const double most = kOffsetSlew * t.unscaledDeltaTime;
            p.offset += std::clamp(target - p.offset, -most, most);
        }
        // The moment shown, on the sender's clock.
        const double shown = t.unscaledTime - p.offset - kInterpolationDelay;
        // Moving, as the last two positions heard tell.
        const bool moving = q.size() >= 2 && (std::fabs(q.back().x - q[q.size() - 2].x) > 0.01f ||
                                              std::fabs(q.back().y - q[q.size() - 2].y) > 0.01f);
        // Keep one sample at or before the moment shown, and those after it.
        while (q.size() >= 2 && q[1].at <= shown) q.pop_front();
        Sample s = q.front();
        if (q.size() >= 2 && q.front().at < shown) {
            const Sample& a = q[0];
            const Sample& b = q[1];
            const double span = b.at - a.at;
            double f = span > 0 ? (shown - a.at) / span : 1;
            f = std::clamp(f, 0.0, 1.0);
            auto lerp = [f](float u, float v) { return static_cast<float>(u + (v - u) * f); };
            // Angles by the short way round.
            float turn = std::remainder(b.angle - a.angle, 360.f);
            s = {shown, lerp(a.x, b.x), lerp(a.y, b.y), a.angle + static_cast<float>(turn * f)};
        }
        markers[k]->setPosition({s.x, s.y, 0});
        markers[k]->setAngle(s.angle);
        if (moving && gateOpen) {
            ++smooth_.moving;
            const engine::Vec3 was = smooth_.drawn[k];
            if (was.x == s.x && was.y == s.y) {
                ++smooth_.still;
                smooth_.stillFor[k] += frame;
                smooth_.longest = std::max(smooth_.longest, smooth_.stillFor[k]);
            } else {
                smooth_.stillFor[k] = 0;
            }
        }
        smooth_.drawn[k] = {s.x, s.y, 0};
    }
}

void OnlineRace::resetRace() {
    placeNames = kEmptyPlaces;
    placeTimes = {};
    gateOpen = false;
    ready_ = {};
    readySlot_ = 0;
    finishRepeats_ = 0;
    finished_ = {};
    left_ = {};
    serverClock_ = false;
    gateAt_.reset();
    heard_ = {};
    playout_ = {};
    sent_ = {};
    ownTaken_ = false;
    refusal_.clear();
}

void OnlineRace::launchSingle(int level) {
    computers = false;
    game().scenes().load(names::levelIndex(level));
    resetRace();
}

void OnlineRace::raceComputers(int level) {
    game().log().line("race: level " + std::to_string(level) + " against the computer racers");
    quickGame = false;
    single = true;
    computers = true;
    slotIds_ = {};
    ownSlot = 1;
    ownMarker = markers[0];
    vacant = {false, false, true, true};
    racerNames = {username.empty() ? std::string("Player1") : username, "", computerName(3),
                  computerName(4)};
    game().scenes().load(names::levelIndex(level));
    resetRace();
}

void OnlineRace::createQuickGame(int n) {
    quickGame = true;
    computers = false;
    quickGameLevel = n;
    engine::GameServices& s = game().services();
    if (!s.requestQuickGame(1, 3, n, this)) {
        // No room will come and no notification follows. The platform's
        // screen says why; the player stays in the level select.
        std::string why = s.roomError();
        game().log().line("quick game refused: " +
                          (why.empty() ? std::string("the platform holds no rooms") : why));
        s.showWaitingRoom();
    }
    resetRace();
}

void OnlineRace::roomsetupprogress(float) {
    game().services().showWaitingRoom();
}

void OnlineRace::failRoom(const std::string& why) {
    game().log().line("room: " + why + ": treated as a failed connection");
    game().services().leaveRoom();
}

void OnlineRace::roomconnected(bool success) {
    engine::GameServices& s = game().services();
    if (!success) {
        s.leaveRoom();
        return;
    }
    const engine::Participant self = s.localParticipant();
    const std::vector<engine::Participant> list = s.participants();
    const size_t n = list.size();
    if (n < 2 || n > 4) {
        failRoom("a room of " + std::to_string(n) + " participants");
        return;
    }
    int own = 0;
    for (size_t i = 0; i < n && !self.id.empty(); ++i)
        if (list[i].id == self.id) {
            own = static_cast<int>(i) + 1;
            break;
        }
    if (own == 0) {
        failRoom("the participant list does not hold the local participant");
        return;
    }
    // The results table tells racers apart by name, so two players who go by
    // the same name (or none) get one each, by slot: the same on every game.
    std::array<std::string, 4> shown;
    for (size_t i = 0; i < n; ++i) {
        const std::string slot = std::to_string(i + 1);
        std::string name = list[i].name.empty() ? "Player" + slot : list[i].name;
        while (std::find(shown.begin(), shown.begin() + static_cast<long>(i), name) !=
               shown.begin() + static_cast<long>(i))
            name += " (" + slot + ")";
        shown[i] = name;
    }
    // Slots 3 and 4 may stand empty; the computer racers take them, named as what they are.
    for (size_t i = 0; i < 4; ++i) {
        vacant[i] = i >= n;
        racerNames[i] = vacant[i] ? computerName(static_cast<int>(i) + 1) : shown[i];
        if (vacant[i]) ready_[i] = true;
    }
    slotIds_ = {};
    for (size_t i = 0; i < n; ++i) slotIds_[i] = list[i].id;
    finished_ = {};
    left_ = {};
    serverClock_ = s.keepsRaceClock();
    gateAt_.reset();
    heard_ = {};
    playout_ = {};
    sent_ = {};
    ownTaken_ = false;
    refusal_.clear();
    setReady(own, true);
    ownMarker = markers[static_cast<size_t>(own - 1)];
    ownSlot = own;
    game().scenes().load(names::levelIndex(quickGameLevel));
}

void OnlineRace::leftroom() {
    // Nothing from that room is acted on any more.
    slotIds_ = {};
    game().scenes().load(names::kLevelsScene);
}

void OnlineRace::participantleft(const engine::Participant& participant) {
    int k = slotOf(participant.id);
    if (k == 0 || k == ownSlot) return;
    left_[static_cast<size_t>(k - 1)] = true;
    // A racer who went before the gate opened would otherwise keep it shut for ever.
    if (!gateOpen) setReady(k, true);
    // One who leaves the race unfinished is in the results as such.
    if (gateOpen && !finished_[static_cast<size_t>(k - 1)])
        placeFinish(racerNames[static_cast<size_t>(k - 1)], kDidNotFinish);
    game().log().line("room: " + participant.name + " (slot " + std::to_string(k) +
                      ") left at unix time " + unixMsNow() + " ms");
}

void OnlineRace::peersconnected(const std::vector<std::string>&) {}

void OnlineRace::peersdisconnected(const std::vector<std::string>&) {}

int OnlineRace::slotOf(const std::string& participantId) const {
    if (participantId.empty()) return 0;
    for (size_t i = 0; i < slotIds_.size(); ++i)
        if (slotIds_[i] == participantId) return static_cast<int>(i) + 1;
    return 0;
}

bool OnlineRace::hasLeft(int slot) const {
    return slot >= 1 && slot <= 4 && left_[static_cast<size_t>(slot - 1)];
}

void OnlineRace::messagereceived(bool isReliable, const std::string& senderId,
                                 std::span<const std::uint8_t> data) {
    if (isReliable) return;
    auto m = race::parse(data);
    if (!m) return;
    // A game speaks for its own slot only, never for the receiver's.
    const int from = slotOf(senderId);
    if (from == 0 || from == ownSlot) return;
    switch (m->kind) {
        case race::Message::Kind::kPosition: {
            if (m->slot != from) return;
            // Drawn where the sender's scooter is, at its angle, a moment behind (moveRemotes).
            auto& q = heard_[static_cast<size_t>(from - 1)];
            const double here = game().time().unscaledTime;
            // Timed by the sender's clock: the network's delays, bunching and the two games'
            // frames falling differently do not move the scooter. A sender that gives no time
            // is timed by arrival.
            const double at = m->sentMs ? static_cast<double>(*m->sentMs) / 1000 : here;
            // Late and repeated positions are behind the scooter shown already.
            if (!q.empty() && at <= q.back().at) return;
            Playout& p = playout_[static_cast<size_t>(from - 1)];
            const double delay = here - at;
            if (p.bucket < 0 || here - p.bucket >= kLeastDelayWindow) {
                p.leastBefore = p.bucket < 0 ? delay : p.least;
                p.least = delay;
                p.bucket = here;
            } else {
                p.least = std::min(p.least, delay);
            }
            float degrees =
                static_cast<float>(2 * std::asin(m->rotationZ) * 180 / std::numbers::pi);
            q.push_back({at, m->x, m->y, degrees});
            if (q.size() > 240) q.pop_front();  // four seconds of a stalled frame loop at most
            return;
        }
        case race::Message::Kind::kReady:
            if (m->slot == from) setReady(from, true);
            return;
        case race::Message::Kind::kFinish: {
            // With a server that keeps the race's clock, only the finishes it took count.
            if (serverClock_) return;
            if (finished_[static_cast<size_t>(from - 1)]) return;
            finished_[static_cast<size_t>(from - 1)] = true;
            // Placed under the name the room gives the sender's slot (the one
            // its game shows and sends), so no game can finish as another.
            placeFinish(racerNames[static_cast<size_t>(from - 1)], m->time);
            return;
        }
    }
}

void OnlineRace::placeFinish(const std::string& name, float seconds) {
    if (seconds == 0) return;  // a time of 0 marks an empty place
    // The server keeps finishes in whole milliseconds: the local time is placed as every other
    // game places it.
    if (serverClock_ && seconds > 0)
        seconds = static_cast<float>(std::round(seconds * 1000.0) / 1000.0);
    struct Row {
        std::string name;
        float time;
    };
    std::vector<Row> rows;
    for (size_t k = 0; k < 4; ++k) {
        if (placeTimes[k] == 0) continue;
        if (placeNames[k] == name) return;  // a finish heard twice keeps its place
        rows.push_back({placeNames[k], placeTimes[k]});
    }
    if (rows.size() == 4) return;
    auto before = [](float a, float b) {
        if (a == kDidNotFinish) return false;
        return b == kDidNotFinish || a < b;
    };
    auto at = std::find_if(rows.begin(), rows.end(),
                           [&](const Row& r) { return before(seconds, r.time); });
    rows.insert(at, {name, seconds});
    for (size_t k = 0; k < 4; ++k) {
        placeNames[k] = k < rows.size() ? rows[k].name : kEmptyPlaces[k];
        placeTimes[k] = k < rows.size() ? rows[k].time : 0;
    }
}

std::string OnlineRace::placeTimeText(int place) const {
    if (place < 1 || place > 4) return {};
    float t = placeTimes[static_cast<size_t>(place - 1)];
    return t == kDidNotFinish ? std::string("DNF") : numfmt::raceTime(t);
}

int OnlineRace::placeOf(const std::string& name) const {
    for (size_t k = 0; k < 4; ++k)
        if (placeTimes[k] != 0 && placeNames[k] == name) return static_cast<int>(k) + 1;
    return 0;
}

bool OnlineRace::resultsFinal() const {
    if (single) return true;
    // With a server that keeps the race's clock, the local finish counts once the server has
    // answered it: until then it may still be refused, or be lost with a game closed too soon.
    if (serverClock_ && ownSlot >= 1 && ownSlot <= 4 &&
        finished_[static_cast<size_t>(ownSlot - 1)] && !ownTaken_)
        return false;
    for (size_t k = 0; k < slotIds_.size(); ++k)
        if (!slotIds_[k].empty() && !finished_[k] && !left_[k]) return false;
    return true;
}

void OnlineRace::gateopens(std::chrono::steady_clock::time_point when) {
    if (!gateAt_ || when < *gateAt_) gateAt_ = when;
}

void OnlineRace::racerfinished(const std::string& participantId, double seconds) {
    const int from = slotOf(participantId);
    // The local finish was placed as it happened; the server's word on it makes it final.
    if (from != 0 && from == ownSlot) ownTaken_ = true;
    if (from == 0 || finished_[static_cast<size_t>(from - 1)]) return;
    finished_[static_cast<size_t>(from - 1)] = true;
    if (seconds == engine::kDidNotFinishSeconds)
        game().log().line("race: " + racerNames[static_cast<size_t>(from - 1)] +
                          " did not finish: the server did not take that finish");
    placeFinish(racerNames[static_cast<size_t>(from - 1)], static_cast<float>(seconds));
}

void OnlineRace::finishrefused(const std::string& why) {
    refusal_ = why;
    ownTaken_ = true;  // answered: it stands as did-not-finish
    game().log().line("race: " + why);
    if (ownSlot < 1 || ownSlot > 4) return;
    // The local time was placed at the finish; the server did not take it, so no game shows it.
    const std::string& own = racerNames[static_cast<size_t>(ownSlot - 1)];
    std::vector<std::pair<std::string, float>> keep;
    for (size_t k = 0; k < 4; ++k)
        if (placeTimes[k] != 0 && placeNames[k] != own)
            keep.push_back({placeNames[k], placeTimes[k]});
    placeNames = kEmptyPlaces;
    placeTimes = {};
    for (const auto& [n, t] : keep) placeFinish(n, t);
    placeFinish(own, kDidNotFinish);
}

void OnlineRace::logSmoothness() {
    if (smooth_.logged || !quickGame || single || smooth_.moving == 0) return;
    smooth_.logged = true;
    char longest[32];
    std::snprintf(longest, sizeof longest, "%.2f", smooth_.longest);
    game().log().line("race: remote scooters: " + std::to_string(smooth_.still) + " of " +
                      std::to_string(smooth_.moving) + " drawn frames stood still, longest " +
                      longest + " s");
}

void OnlineRace::leaveOnlineRace() {
    logSmoothness();
    smooth_ = {};
    quickGame = false;
    game().services().leaveRoom();
}

void OnlineRace::send(const std::string& text) {
    auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    game().services().sendUnreliableToAll({bytes, text.size()});
}

void OnlineRace::sendReady(int slot) {
    if (!quickGame) return;
    if (serverClock_) game().services().reportReady();
    send(race::ready(slot));
    readySlot_ = slot;
    readyClock_ = 0;
    sinceStart_ = 0;
}

void OnlineRace::sendFinish(const std::string& name, float seconds) {
    if (!quickGame) return;
    if (ownSlot >= 1 && ownSlot <= 4) finished_[static_cast<size_t>(ownSlot - 1)] = true;
    if (serverClock_) {
        // The server checks it by its clock of the race and tells every game, this one too.
        game().services().reportFinish(seconds);
        return;
    }
    finishText_ = race::finish(name, seconds);
    send(finishText_);
    finishRepeats_ = kFinishSends - 1;
    finishClock_ = 0;
}

void OnlineRace::resend() {
    if (!quickGame) return;
    const float dt = game().time().unscaledDeltaTime;
    if (readySlot_ != 0) {
        readyClock_ += dt;
        if (gateOpen) sinceStart_ += dt;
        if (gateOpen && sinceStart_ >= kReadyAfterStart) {
            readySlot_ = 0;
        } else if (readyClock_ >= kResendInterval) {
            readyClock_ = 0;
            send(race::ready(readySlot_));
        }
    }
    if (finishRepeats_ > 0) {
        finishClock_ += dt;
        if (finishClock_ >= kResendInterval) {
            finishClock_ = 0;
            --finishRepeats_;
            send(finishText_);
        }
    }
}

bool OnlineRace::ready(int slot) const {
    return slot >= 1 && slot <= 4 && ready_[static_cast<size_t>(slot - 1)];
}

void OnlineRace::setReady(int slot, bool on) {
    if (slot >= 1 && slot <= 4) ready_[static_cast<size_t>(slot - 1)] = on;
}

void registerOnlineRaceType(engine::TypeRegistry& types) {
    auto b = types.add<OnlineRace>("ps");
    b.field("player1", &OnlineRace::markers, 0)
        .field("player2", &OnlineRace::markers, 1)
        .field("player3", &OnlineRace::markers, 2)
        .field("player4", &OnlineRace::markers, 3)
        .field("single", &OnlineRace::single)
        .op("signin", &OnlineRace::signIn)
        .op("logout", &OnlineRace::signOut)
        .op("anotheraccount", &OnlineRace::switchAccount)
        .op("showldui", &OnlineRace::showLeaderboards);
    for (int n = 1; n <= 20; ++n)
        b.op("CreateQuickGame" + std::to_string(n),
             std::function<void(OnlineRace&)>([n](OnlineRace& p) { p.createQuickGame(n); }));
}
