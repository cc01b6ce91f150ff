/*
 * Runs a player's online race from sign-in to results: it asks for a room, gives each participant
 * a slot, exchanges race messages and opens the start gate. createquickgame stores the level and
 * asks the platform for a room; roomconnected later fills in slots, names and vacant places and
 * loads that level. From then on update sends the local position each frame, while messagereceived
 * applies what the other games send. Both sides meet in the four ready flags, which open the gate,
 * and in the results table that finishseq fills. resetrace has to clear this state between races,
 * because the gate and the ready flags are otherwise only ever raised.
 */
#include "online/ps.h"

#include <algorithm>

#include "common/names.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "online/leaderboard_ids.h"
#include "online/race_message.h"

ps* ps::instance = nullptr;

ps::~ps() {
    // A finished game leaves nothing behind for the next one in this process.
    if (instance == this) instance = nullptr;
    // The platform must not call a listener that is gone.
    game().services().clearRoomListener(this);
}

void ps::awake() {
    instance = this;
    object().keepOnLoad();
}

void ps::start() {
    go = false;
    setupservices();
}

void ps::setupservices() {
    engine::GameServices& s = game().services();
    s.initialise(engine::ServicesConfig{});  // every optional feature off
    s.setDebugLogging(true);
    s.activate();
    signin();
}

void ps::signin() {
    engine::GameServices& s = game().services();
    if (s.isSignedIn()) return;
    s.signIn([this](bool success) { signedin(success); });
}

void ps::signedin(bool success) {
    engine::GameServices& s = game().services();
    // Placed on every completion, before the result is looked at.
    s.setPopupGravity(engine::gravity::kTop);
    if (!success) {
        game().log().line("Login failed");
        return;
    }
    // Written on success alone, so a failed sign-in or a logout leaves the previous name in place.
    username = s.displayName();
    game().log().line("Login success");
}

void ps::logout() {
    game().services().signOut();
}

void ps::anotheraccount() {
    logout();
    signin();
}

void ps::unlockach(const std::string& id) {
    game().services().reportAchievement(id, 100.0, [](bool) {});
}

void ps::addscoretoleaderboard(std::int64_t score, int level) {
    // Levels count from 1 and the table from 0: level 1 uses entry 0. A level outside the table
    // posts nothing.
    if (level < 1 || level > static_cast<int>(online::kLevelLeaderboards.size())) return;
    std::string board(online::kLevelLeaderboards[static_cast<size_t>(level - 1)]);
    game().services().reportScore(score, board, [](bool) {});
}

void ps::showldui() {
    game().services().showLeaderboards();
    game().log().line("leader");
}

// The gate is evaluated after resend, so the time since the start begins to count on the frame
// after the gate opens.
void ps::update() {
    // Position message of the local racer's marker, first matching slot only.
    engine::GameObject* markers[4] = {player1, player2, player3, player4};
    for (int k = 0; k < 4; ++k) {
        // The null test matters because an unset player would otherwise equal an unset marker and
        // be dereferenced. Slots in messages count from 1, hence k + 1.
        if (player == markers[k] && player && go && !single) {
            engine::Vec3 p = player->position();
            send(race::position(k + 1, p.x, p.y, player->rotationZ()));
            break;
        }
    }
    resend();
    // Start condition: never clears the gate, only the reset does.
    if (ready1_ && ready2_ && ready3_ && ready4_) allready = true;
    if (single) allready = true;
}

// Returns the table, gate and readiness to their state before a race. The times must go back to 0,
// since finishseq takes 0 as a free place, and clearing readyslot_ and finishleft_ stops resend
// from repeating messages of the previous race.
void ps::resetrace() {
    first = "1st";
    second = "2nd";
    third = "3rd";
    fourth = "4th";
    firstt = secondt = thirdt = fourtht = 0;
    allready = false;
    ready1_ = ready2_ = ready3_ = ready4_ = false;
    readyslot_ = 0;
    finishleft_ = 0;
    finished_ = {};
    left_ = {};
}

void ps::launchsingle(int levelload) {
    game().scenes().load(names::levelIndex(levelload));
    resetrace();
}

void ps::createquickgame(int n) {
    go = true;
    // Kept for roomconnected, which loads the level once the room exists.
    leveltostart = n;
    engine::GameServices& s = game().services();
    if (!s.requestQuickGame(1, 3, n, this)) {
        // No room will come and no notification follows. The platform's
        // screen says why; the player stays in the level select.
        std::string why = s.roomError();
        game().log().line("quick game refused: " +
                          (why.empty() ? std::string("the platform holds no rooms") : why));
        s.showWaitingRoom();
    }
    resetrace();
}

void ps::roomsetupprogress(float) {
    game().services().showWaitingRoom();
}

void ps::failedroom(const std::string& why) {
    game().log().line("room: " + why + ": treated as a failed connection");
    game().services().leaveRoom();
}

// Turns the participant list into slots: the position in the list plus one. If the local player is
// second in the list, own becomes 2 and player points at player2. Messages carry these numbers, so
// the games must see the list in the same order. A room that fails a check is left before any slot
// or name changes.
void ps::roomconnected(bool success) {
    engine::GameServices& s = game().services();
    if (!success) {
        s.leaveRoom();
        return;
    }
    const engine::Participant self = s.localParticipant();
    const std::vector<engine::Participant> list = s.participants();
    const size_t n = list.size();
    if (n < 2 || n > 4) {
        failedroom("a room of " + std::to_string(n) + " participants");
        return;
    }
    int own = 0;
    // An empty local id must match nobody, so the search is skipped and the room is treated as
    // failed.
    for (size_t i = 0; i < n && !self.id.empty(); ++i)
        if (list[i].id == self.id) {
            own = static_cast<int>(i) + 1;
            break;
        }
    if (own == 0) {
        failedroom("the participant list does not hold the local participant");
        return;
    }
    // The results table tells racers apart by name, so two players who go by
    // the same name (or none) get one each, by slot: the same on every game.
    std::array<std::string, 4> shown;
    // Names "Ann", "Ann" and "" become "Ann", "Ann (2)" and "Player3". The loop repeats because a
    // suffixed name may be taken too: after "Ann (3)" and "Ann", a third "Ann" ends as "Ann (3)
    // (3)".
    for (size_t i = 0; i < n; ++i) {
        const std::string slot = std::to_string(i + 1);
        std::string name = list[i].name.empty() ? "Player" + slot : list[i].name;
        while (std::find(shown.begin(), shown.begin() + static_cast<long>(i), name) !=
               shown.begin() + static_cast<long>(i))
            name += " (" + slot + ")";
        shown[i] = name;
    }
    p1 = shown[0];
    p2 = shown[1];
    // A vacant slot has no game to announce it, so it counts as ready at once. An occupied one is
    // not cleared here; that is left to resetrace.
    go3 = n < 3;
    p3 = go3 ? "Player3" : shown[2];
    if (go3) ready3_ = true;
    go4 = n < 4;
    p4 = go4 ? "Player4" : shown[3];
    if (go4) ready4_ = true;
    slotids_ = {};
    for (size_t i = 0; i < n; ++i) slotids_[i] = list[i].id;
    finished_ = {};
    left_ = {};
    engine::GameObject* markers[4] = {player1, player2, player3, player4};
    // Set directly, because messagereceived drops anything that claims the local slot.
    setReady(own, true);
    player = markers[own - 1];
    pnum = own;
    game().scenes().load(names::levelIndex(leveltostart));
}

void ps::leftroom() {
    // Nothing from that room is acted on any more.
    slotids_ = {};
    game().scenes().load(names::kLevelsScene);
}

void ps::participantleft(const engine::Participant& participant) {
    int k = slotof(participant.id);
    if (k == 0 || k == pnum) return;
    left_[static_cast<size_t>(k - 1)] = true;
    // A racer who went before the gate opened would otherwise keep it shut for ever.
    if (!allready) setReady(k, true);
    game().log().line("room: " + participant.name + " (slot " + std::to_string(k) + ") left");
}

void ps::peersconnected(const std::vector<std::string>&) {}

void ps::peersdisconnected(const std::vector<std::string>&) {}

int ps::slotof(const std::string& participantId) const {
    // Vacant slots hold an empty id, so without this test an empty id would match the first of
    // them.
    if (participantId.empty()) return 0;
    for (size_t i = 0; i < slotids_.size(); ++i)
        if (slotids_[i] == participantId) return static_cast<int>(i) + 1;
    return 0;
}

bool ps::hasleft(int slot) const {
    return slot >= 1 && slot <= 4 && left_[static_cast<size_t>(slot - 1)];
}

void ps::messagereceived(bool isReliable, const std::string& senderId,
                         std::span<const std::uint8_t> data) {
    // Race messages go out through sendUnreliableToAll, so a reliable one is not part of this
    // exchange.
    if (isReliable) return;
    auto m = race::parse(data);
    if (!m) return;
    // A game speaks for its own slot only, never for the receiver's.
    const int from = slotof(senderId);
    if (from == 0 || from == pnum) return;
    switch (m->kind) {
        case race::Message::Kind::kPosition: {
            if (m->slot != from) return;
            engine::GameObject* markers[4] = {player1, player2, player3, player4};
            if (auto* marker = markers[from - 1]) marker->setPosition({m->x + 1, m->y + 0.5f, 0});
            return;
        }
        case race::Message::Kind::kReady:
            if (m->slot == from) setReady(from, true);
            return;
        case race::Message::Kind::kFinish: {
            // The sender repeats its finish against loss; the first copy to arrive counts and the
            // rest stop here.
            if (finished_[static_cast<size_t>(from - 1)]) return;
            finished_[static_cast<size_t>(from - 1)] = true;
            // Placed under the name the room gives the sender's slot (the one
            // its game shows and sends), so no game can finish as another.
            const std::string* names[4] = {&p1, &p2, &p3, &p4};
            finishseq(*names[from - 1], m->time);
            return;
        }
    }
}

// Fills places in the order of the calls, without comparing times: 62.5 entered before 60.0 stays
// first. A name already holding a place is turned away by the later branches, so a second entry
// for the first racer changes nothing. This is why roomconnected makes the names distinct.
void ps::finishseq(const std::string& pn, float score) {
    if (firstt == 0) {
        first = pn;
        firstt = score;
    } else if (secondt == 0 && pn != first && pn != third && pn != fourth) {
        second = pn;
        secondt = score;
    } else if (thirdt == 0 && pn != first && pn != second && pn != fourth) {
        third = pn;
        thirdt = score;
    } else if (fourtht == 0 && pn != first && pn != second && pn != third) {
        fourth = pn;
        fourtht = score;
    }
}

void ps::finishlevel() {
    // Clearing go stops position messages, repeats and new ready or finish messages until
    // createquickgame sets it again.
    go = false;
    game().services().leaveRoom();
}

void ps::send(const std::string& text) {
    auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    game().services().sendUnreliableToAll({bytes, text.size()});
}

void ps::sendready(int num) {
    if (!go) return;
    send(race::ready(num));
    // A nonzero slot is what makes resend repeat the announcement.
    readyslot_ = num;
    readyclock_ = 0;
    sincestart_ = 0;
}

void ps::sendfinish(const std::string& pn, float score) {
    if (!go) return;
    finishtext_ = race::finish(pn, score);
    send(finishtext_);
    // One copy has just gone, so kFinishSends counts it and resend owes the remainder.
    finishleft_ = kFinishSends - 1;
    finishclock_ = 0;
}

void ps::resend() {
    if (!go) return;
    // Unscaled time keeps the repeats going while the game's time scale is zero.
    const float dt = game().time().unscaledDeltaTime;
    if (readyslot_ != 0) {
        readyclock_ += dt;
        if (allready) sincestart_ += dt;
        // Another game may still lack this ready message when the local gate opens, so repeats go
        // on for kReadyAfterStart seconds more.
        if (allready && sincestart_ >= kReadyAfterStart) {
            readyslot_ = 0;
        } else if (readyclock_ >= kResendInterval) {
            readyclock_ = 0;
            send(race::ready(readyslot_));
        }
    }
    if (finishleft_ > 0) {
        finishclock_ += dt;
        if (finishclock_ >= kResendInterval) {
            // Restarting from zero drops any excess, so a long frame sends one copy and not a
            // burst.
            finishclock_ = 0;
            --finishleft_;
            send(finishtext_);
        }
    }
}

bool ps::ready(int slot) const {
    switch (slot) {
        case 1:
            return ready1_;
        case 2:
            return ready2_;
        case 3:
            return ready3_;
        case 4:
            return ready4_;
        default:
            return false;
    }
}

// A slot outside 1 to 4 is ignored here, and ready reports it as false.
void ps::setReady(int slot, bool on) {
    switch (slot) {
        case 1:
            ready1_ = on;
            break;
        case 2:
            ready2_ = on;
            break;
        case 3:
            ready3_ = on;
            break;
        case 4:
            ready4_ = on;
            break;
        default:
            break;
    }
}

void registerPsType(engine::TypeRegistry& types) {
    auto b = types.add<ps>("ps");
    b.field("player1", &ps::player1)
        .field("player2", &ps::player2)
        .field("player3", &ps::player3)
        .field("player4", &ps::player4)
        .field("single", &ps::single)
        .op("signin", &ps::signin)
        .op("logout", &ps::logout)
        .op("anotheraccount", &ps::anotheraccount)
        .op("showldui", &ps::showldui);
    // n is captured by value, so each operation keeps its own level after the loop has ended.
    for (int n = 1; n <= 20; ++n)
        b.op("CreateQuickGame" + std::to_string(n),
             std::function<void(ps&)>([n](ps& p) { p.createquickgame(n); }));
}
