#include "online/online_race.h"

#include <algorithm>

#include "common/names.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "online/leaderboard_ids.h"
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

void OnlineRace::postLevelTime(std::int64_t milliseconds, int level) {
    if (level < 1 || level > static_cast<int>(online::kLevelLeaderboards.size())) return;
    std::string board(online::kLevelLeaderboards[static_cast<size_t>(level - 1)]);
    game().services().reportScore(milliseconds, board, [](bool) {});
}

void OnlineRace::showLeaderboards() {
    game().services().showLeaderboards();
    game().log().line("leader");
}

void OnlineRace::update() {
    // Position message of the local racer's marker, first matching slot only.
    for (int k = 0; k < 4; ++k) {
        if (ownMarker == markers[static_cast<size_t>(k)] && ownMarker && quickGame && !single) {
            engine::Vec3 p = ownMarker->position();
            send(race::position(k + 1, p.x, p.y, ownMarker->rotationZ()));
            break;
        }
    }
    resend();
    // Start condition: never clears the gate, only the reset does.
    if (std::all_of(ready_.begin(), ready_.end(), [](bool r) { return r; })) gateOpen = true;
    if (single) gateOpen = true;
}

void OnlineRace::resetRace() {
    placeNames = kEmptyPlaces;
    placeTimes = {};
    gateOpen = false;
    ready_ = {};
    readyslot_ = 0;
    finishleft_ = 0;
    finished_ = {};
    left_ = {};
}

void OnlineRace::launchSingle(int level) {
    game().scenes().load(names::levelIndex(level));
    resetRace();
}

void OnlineRace::createQuickGame(int n) {
    quickGame = true;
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
    // Slots 3 and 4 may stand empty; the computer racers take them, under
    // the names the slots would have.
    for (size_t i = 0; i < 4; ++i) {
        vacant[i] = i >= n;
        racerNames[i] = vacant[i] ? "Player" + std::to_string(i + 1) : shown[i];
        if (vacant[i]) ready_[i] = true;
    }
    slotids_ = {};
    for (size_t i = 0; i < n; ++i) slotids_[i] = list[i].id;
    finished_ = {};
    left_ = {};
    setReady(own, true);
    ownMarker = markers[static_cast<size_t>(own - 1)];
    ownSlot = own;
    game().scenes().load(names::levelIndex(quickGameLevel));
}

void OnlineRace::leftroom() {
    // Nothing from that room is acted on any more.
    slotids_ = {};
    game().scenes().load(names::kLevelsScene);
}

void OnlineRace::participantleft(const engine::Participant& participant) {
    int k = slotOf(participant.id);
    if (k == 0 || k == ownSlot) return;
    left_[static_cast<size_t>(k - 1)] = true;
    // A racer who went before the gate opened would otherwise keep it shut for ever.
    if (!gateOpen) setReady(k, true);
    game().log().line("room: " + participant.name + " (slot " + std::to_string(k) + ") left");
}

void OnlineRace::peersconnected(const std::vector<std::string>&) {}

void OnlineRace::peersdisconnected(const std::vector<std::string>&) {}

int OnlineRace::slotOf(const std::string& participantId) const {
    if (participantId.empty()) return 0;
    for (size_t i = 0; i < slotids_.size(); ++i)
        if (slotids_[i] == participantId) return static_cast<int>(i) + 1;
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
            // Every game shifts a received position 1 m forward and 0.5 m up
            // before placing the sender's marker (never at the point sent), so
            // all games show a rival at the same place; no other reason is known.
            if (auto* marker = markers[static_cast<size_t>(from - 1)])
                marker->setPosition({m->x + 1, m->y + 0.5f, 0});
            return;
        }
        case race::Message::Kind::kReady:
            if (m->slot == from) setReady(from, true);
            return;
        case race::Message::Kind::kFinish: {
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
    // The first free place, unless the racer already holds another (a
    // finish heard twice); first place is taken by whoever comes while it is free.
    for (size_t k = 0; k < 4; ++k) {
        if (placeTimes[k] != 0) continue;
        bool placed = false;
        for (size_t j = 0; j < 4 && k > 0; ++j)
            if (j != k && placeNames[j] == name) placed = true;
        if (placed) continue;
        placeNames[k] = name;
        placeTimes[k] = seconds;
        return;
    }
}

void OnlineRace::leaveOnlineRace() {
    quickGame = false;
    game().services().leaveRoom();
}

void OnlineRace::send(const std::string& text) {
    auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    game().services().sendUnreliableToAll({bytes, text.size()});
}

void OnlineRace::sendReady(int slot) {
    if (!quickGame) return;
    send(race::ready(slot));
    readyslot_ = slot;
    readyclock_ = 0;
    sincestart_ = 0;
}

void OnlineRace::sendFinish(const std::string& name, float seconds) {
    if (!quickGame) return;
    finishtext_ = race::finish(name, seconds);
    send(finishtext_);
    finishleft_ = kFinishSends - 1;
    finishclock_ = 0;
}

void OnlineRace::resend() {
    if (!quickGame) return;
    const float dt = game().time().unscaledDeltaTime;
    if (readyslot_ != 0) {
        readyclock_ += dt;
        if (gateOpen) sincestart_ += dt;
        if (gateOpen && sincestart_ >= kReadyAfterStart) {
            readyslot_ = 0;
        } else if (readyclock_ >= kResendInterval) {
            readyclock_ = 0;
            send(race::ready(readyslot_));
        }
    }
    if (finishleft_ > 0) {
        finishclock_ += dt;
        if (finishclock_ >= kResendInterval) {
            finishclock_ = 0;
            --finishleft_;
            send(finishtext_);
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
