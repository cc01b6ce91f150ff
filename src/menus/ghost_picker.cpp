/*
 * Keeps, for each level and board place, one entry that goes from downloading to checking to
 * ready, or to refused. A pick is stored in the replay desk; a board pick without a usable entry
 * starts a download, whose answer starts a check that rides the run again. A posted call polls the
 * waiting entries and posts itself again while one is unfinished, and a run that passes is offered
 * to the desk. Answers and posted calls hold a weak pointer to alive_, so they do nothing once the
 * picker is gone.
 */
#include "menus/ghost_picker.h"

#include <unistd.h>

#include <random>

#include "common/numfmt.h"
#include "engine/core/files.h"
#include "engine/core/game.h"
#include "engine/core/services.h"
#include "online/level_list.h"

namespace {

// The desk's picks, the best-run files and the checks all use this name, so level 3 must be
// "level3" in each of them.
std::string sceneOf(int level) {
    return "level" + std::to_string(level);
}

// The panel's order: the player's best, the board's places, none.
constexpr int kChoices = GhostPicker::kPlaces + 2;

// Board places count from 0, so place 0 gives 1, place 9 gives 10, and no ghost takes the last
// index, 11. pickAt is the inverse and must change with it.
int indexOf(const replay::GhostPick& p) {
    switch (p.source) {
        case replay::GhostSource::OwnBest:
            return 0;
        case replay::GhostSource::Board:
            return 1 + p.place;
        case replay::GhostSource::None:
            break;
    }
    return kChoices - 1;
}

replay::GhostPick pickAt(int index) {
    if (index == 0) return {};
    if (index == kChoices - 1) return {replay::GhostSource::None, 0};
    return {replay::GhostSource::Board, index - 1};
}

// A name as long as fits the panel's line beside the place and the time.
std::string shortName(const std::string& name) {
    constexpr std::size_t kShown = 14;
    if (name.size() <= kShown) return name;
    // Lengths are bytes: 12 are kept and ".." makes 14. When the cut falls inside a multi-byte
    // character it moves back to that character's start, so the text stays valid UTF-8.
    std::size_t cut = kShown - 2;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // UTF-8
    return name.substr(0, cut) + "..";
}

}  // namespace

GhostPicker::GhostPicker(engine::Game& game, std::filesystem::path rider)
    : game_(game), rider_(std::move(rider)) {
    std::random_device rd;
    // The process id and a random number keep the folders of two running games apart.
    folder_ = std::filesystem::temp_directory_path() /
              ("scooter-ghosts-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
}

GhostPicker::~GhostPicker() {
    entries_.clear();  // stops the children still riding
    std::error_code ec;
    // The error code form does not throw on a file system error, which matters in a destructor.
    // The checks are dropped first because their files lie in this folder.
    std::filesystem::remove_all(folder_, ec);
}

replay::GhostPick GhostPicker::picked(int level) const {
    auto* desk = game_.platform<replay::Desk>();
    return desk ? desk->ghostPick(sceneOf(level)) : replay::GhostPick{};
}

void GhostPicker::step(int level, int by) {
    // The second modulo makes a negative remainder positive: from index 0, a step of -1 gives -1,
    // then 11, which is no ghost.
    const int next = ((indexOf(picked(level)) + by) % kChoices + kChoices) % kChoices;
    pick(level, pickAt(next));
}

// The desk learns the pick before its run is there. A ready run is offered again at once, a
// refused or unknown one is downloaded, and one under way is left to finish.
void GhostPicker::pick(int level, replay::GhostPick p) {
    auto* desk = game_.platform<replay::Desk>();
    if (!desk) return;
    if (p.source == replay::GhostSource::Board && (p.place < 0 || p.place >= kPlaces)) return;
    desk->pickGhost(sceneOf(level), p);
    if (p.source != replay::GhostSource::Board) return;
    auto it = entries_.find({level, p.place});
    if (it != entries_.end() && it->second.state == State::Ready) {
        desk->offerGhost(sceneOf(level), p, it->second.run);
        return;
    }
    if (it != entries_.end() && it->second.state != State::Refused) return;  // on its way
    download(level, p.place);
}

void GhostPicker::download(int level, int place) {
    Entry& e = entries_[{level, place}];
    // Clears what an earlier refused try left, before the new ask number is set.
    e = Entry{};
    e.ask = ++asks_;
    e.asked = std::chrono::steady_clock::now();
    const std::string board = online::leaderboardId(level);
    auto answered = [this, alive = std::weak_ptr<int>(alive_), level, place,
                     ask = e.ask](engine::BoardRun r) {
        if (alive.expired()) return;
        Entry& got = entries_[{level, place}];
        // If ask 4 timed out and the place was picked again as ask 5, a late answer to 4 is
        // dropped here.
        if (got.ask != ask || got.state != State::Downloading)
            return;  // given up on, or asked again
        if (!r.ok) {
            got.state = State::Refused;
            got.why = r.why;
            return;
        }
        got.state = State::Checking;
        got.name = r.name;
        got.ms = r.score;
        replay::GhostCheck::Setup s;
        s.rider = rider_;
        s.assets = game_.files().assetFolder();
        // Each check gets a numbered folder of its own, so two running together don't mix their
        // files.
        s.folder = folder_ / std::to_string(++checks_);
        s.scene = sceneOf(level);
        s.limit = limit_;
        got.check = std::make_unique<replay::GhostCheck>(std::move(s), r.name, r.score,
                                                         std::move(r.replay));
        schedulePoll();
    };
    // Without a board name or an accepted request no answer is awaited, so the entry is refused at
    // once.
    if (board.empty() || !game_.services().downloadRun(board, place, std::move(answered))) {
        e.state = State::Refused;
        e.why = "the top ten come from a game server: none is set";
        return;
    }
    schedulePoll();  // for a server that never sends it
}

void GhostPicker::schedulePoll() {
    if (pollPosted_) return;
    pollPosted_ = true;
    game_.post([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.expired()) return;
        // Cleared before polling, or the schedulePoll inside pollChecks would return early and
        // polling would stop.
        pollPosted_ = false;
        pollChecks();
    });
}

void GhostPicker::pollChecks() {
    bool riding = false;
    const auto now = std::chrono::steady_clock::now();
    for (auto& [key, e] : entries_) {
        if (e.state == State::Downloading) {
            // The steady clock keeps a change of the system time from shortening or stretching the
            // wait.
            if (now - e.asked < downloadLimit_) {
                riding = true;
                continue;
            }
            e.state = State::Refused;
            e.why = "the game server did not send the run in " +
                    std::to_string(downloadLimit_.count() / 1000) + " s";
            continue;
        }
        if (!e.check) continue;
        auto result = e.check->poll();
        if (!result) {
            riding = true;
            continue;
        }
        // Dropping the finished check makes later passes skip this entry.
        e.check.reset();
        if (!result->ok) {
            e.state = State::Refused;
            e.why = std::move(result->why);
            game_.log().line("ghosts: #" + std::to_string(key.second + 1) + " of " +
                             sceneOf(key.first) + " (" + e.name + ") refused: " + e.why);
            continue;
        }
        e.state = State::Ready;
        e.run = std::move(result->run);
        if (auto* desk = game_.platform<replay::Desk>())
            desk->offerGhost(sceneOf(key.first), {replay::GhostSource::Board, key.second}, e.run);
    }
    // Polling ends when nothing is pending; the next download starts it again.
    if (riding) schedulePoll();
}

const GhostPicker::Entry* GhostPicker::entry(int level) const {
    const replay::GhostPick p = picked(level);
    if (p.source != replay::GhostSource::Board) return nullptr;
    auto it = entries_.find({level, p.place});
    return it == entries_.end() ? nullptr : &it->second;
}

std::optional<GhostPicker::State> GhostPicker::state(int level) const {
    const Entry* e = entry(level);
    if (!e) return std::nullopt;
    return e->state;
}

std::string GhostPicker::refusal(int level) const {
    const Entry* e = entry(level);
    return e && e->state == State::Refused ? e->why : std::string();
}

std::string GhostPicker::line(int level) const {
    auto* desk = game_.platform<replay::Desk>();
    if (desk && !desk->ghosts()) return "GHOSTS ARE OFF (SETTINGS)";
    const replay::GhostPick p = picked(level);
    if (p.source == replay::GhostSource::OwnBest) {
        const bool has = desk && engine::Files::exists(desk->bestFile(sceneOf(level)).string());
        return has ? "GHOST : MY BEST" : "GHOST : MY BEST (NONE YET)";
    }
    if (p.source == replay::GhostSource::None) return "GHOST : NONE";
    const std::string place = "GHOST : #" + std::to_string(p.place + 1);
    const Entry* e = entry(level);
    // A board pick that has no entry reads as downloading too.
    if (!e || e->state == State::Downloading) return place + " DOWNLOADING...";
    // The name is left out because a download can be refused before any name has come.
    if (e->state == State::Refused) return place + " REFUSED";
    const std::string who = place + " " + shortName(e->name);
    if (e->state == State::Checking) return who + " CHECKING...";
    // The board's score is in milliseconds: 39230 becomes 39.23 seconds.
    return who + " " + numfmt::raceTime(static_cast<double>(e->ms) / 1000);
}
