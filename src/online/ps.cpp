#include "online/ps.h"

#include "common/names.h"
#include "common/numfmt.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "online/leaderboard_ids.h"

ps* ps::instance = nullptr;

ps::~ps() {
    // A finished game leaves nothing behind for the next one in this process.
    if (instance == this) instance = nullptr;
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
    if (level < 1 || level > static_cast<int>(online::kLevelLeaderboards.size())) return;
    std::string board(online::kLevelLeaderboards[static_cast<size_t>(level - 1)]);
    game().services().reportScore(score, board, [](bool) {});
}

void ps::showldui() {
    game().services().showLeaderboards();
    game().log().line("leader");
}

void ps::update() {
    // Position message of the local racer's marker, first matching slot only.
    engine::GameObject* markers[4] = {player1, player2, player3, player4};
    for (int k = 0; k < 4; ++k) {
        if (player == markers[k] && player && go && !single) {
            engine::Vec3 p = player->position();
            send("player" + std::to_string(k + 1) + ":" + numfmt::g7(p.x) + ":" + numfmt::g7(p.y) +
                 ":" + numfmt::g7(player->rotationZ()));
            break;
        }
    }
    // Start condition: never clears the gate, only the reset does.
    if (ready1_ && ready2_ && ready3_ && ready4_) allready = true;
    if (single) allready = true;
}

void ps::resetrace() {
    first = "1st";
    second = "2nd";
    third = "3rd";
    fourth = "4th";
    firstt = secondt = thirdt = fourtht = 0;
    allready = false;
    ready1_ = ready2_ = ready3_ = ready4_ = false;
}

void ps::launchsingle(int levelload) {
    game().scenes().load(levelload + 2);
    resetrace();
}

void ps::createquickgame(int n) {
    go = true;
    leveltostart = n;
    if (!game().services().requestQuickGame(1, 3, n, nullptr))
        game().log().line("quick game: the game-services platform has no online rooms");
    resetrace();
}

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
    go = false;
    game().services().leaveRoom();
}

void ps::send(const std::string& text) {
    auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    game().services().sendUnreliableToAll({bytes, text.size()});
}

void ps::sendready(int num) {
    if (go) send("ready:" + std::to_string(num));
}

void ps::sendfinish(const std::string& pn, float score) {
    if (go) send("finish:" + pn + ":" + numfmt::g7(score));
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
    for (int n = 1; n <= 20; ++n)
        b.op("CreateQuickGame" + std::to_string(n), std::function<void(ps&)>([n](ps& p) { p.createquickgame(n); }));
}
