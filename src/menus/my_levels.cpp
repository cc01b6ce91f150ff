/*
 * Lists level files from three places, opens one of them in a panel, and passes play, edit,
 * publish and download on to hooks or to the game services. scan() builds entries_, and the
 * panel's actions reach their level through chosen(), an index into that list, so the choice must
 * be dropped before a rescan, as open() does. Answers from the services come through callbacks
 * that check alive_ before they touch the component. What has to outlast the scene, the hooks and
 * what to open next, sits in a Rider held by the Game.
 */
#include "menus/my_levels.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>

#include "common/medals.h"
#include "common/names.h"
#include "common/numfmt.h"
#include "engine/core/files.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "engine/core/ui.h"
#include "engine/net/secure_channel.h"
#include "levels/level.h"
#include "menus/menufields.h"
#include "save/savefile.h"

namespace {

constexpr const char* kNoServer =
    "SHARED LEVELS NEED A GAME SERVER: SET ONE IN THE SETTINGS FILE OR WITH --server";
constexpr const char* kNotALevel = "NOT A LEVEL";

// ASCII letters alone are changed, so the bytes of a UTF-8 name pass through whole.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A file that cannot be opened gives no bytes, the same as an empty one.
std::vector<std::uint8_t> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void setText(engine::Text* t, const std::string& s) {
    if (t) t->text = s;
}

float seconds(std::int64_t ms) {
    return static_cast<float>(ms) / 1000.f;
}

// A file name of the level's own for a download: its name's letters and digits, and the
// start of its digest so two levels of one name do not meet.
std::string fileNameFor(const engine::SharedLevel& l) {
    // A run of other characters becomes one dash, with none kept at either end: "My  Level!" gives
    // "My-Level".
    std::string stem;
    for (char c : l.name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            stem += c;
        else if (!stem.empty() && stem.back() != '-')
            stem += '-';
    }
    while (!stem.empty() && stem.back() == '-') stem.pop_back();
    // A name without a single ASCII letter or digit still needs a stem.
    if (stem.empty()) stem = "level";
    static const char* kHex = "0123456789abcdef";
    std::string tag;
    for (int i = 0; i < 4; ++i) {
        // Four digest bytes make eight hex digits, high half first: 0x3f gives "3f". The same
        // level under the same name gets the same file name again, so a second download replaces
        // the first instead of adding a file.
        tag += kHex[l.level[static_cast<size_t>(i)] >> 4];
        tag += kHex[l.level[static_cast<size_t>(i)] & 15];
    }
    return stem + "-" + tag + ".json";
}

// The files opened with --level-file, as remembered; a line that is no absolute path is skipped.
std::vector<std::filesystem::path> readAdded(const std::filesystem::path& list) {
    std::vector<std::filesystem::path> out;
    // A list that does not exist yet reads as empty, since getline fails at once.
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) {
        std::filesystem::path p(line);
        if (!line.empty() && p.is_absolute()) out.push_back(p);
    }
    return out;
}

}  // namespace

// Makes the Rider on first use, so callers get a valid one even when no hook was set; its ride and
// edit are then empty functions and must be tested before a call.
MyLevels::Rider& MyLevels::rider() {
    if (auto* r = game().platform<Rider>()) return *r;
    game().provide(std::make_unique<Rider>());
    return *game().platform<Rider>();
}

void MyLevels::setRide(engine::Game& game, Ride ride) {
    if (!game.platform<Rider>()) game.provide(std::make_unique<Rider>());
    game.platform<Rider>()->ride = std::move(ride);
}

void MyLevels::setEditor(engine::Game& game, Edit edit) {
    if (!game.platform<Rider>()) game.provide(std::make_unique<Rider>());
    game.platform<Rider>()->edit = std::move(edit);
}

void MyLevels::openFromMenu(engine::Game& game) {
    if (!game.platform<Rider>()) game.provide(std::make_unique<Rider>());
    auto* r = game.platform<Rider>();
    // Set before the load, because start() in the levels scene reads them. An empty showing makes
    // it open the list instead of one level's panel.
    r->openOnStart = true;
    r->fromMenu = true;
    r->showing.clear();
    game.scenes().load(names::kLevelsScene);
}

// Loads no scene itself, it just leaves word for start(). fromMenu is left alone, so after a race
// BACK still leads to the main menu if the player first came from there.
void MyLevels::comeBackTo(engine::Game& game, const std::filesystem::path& file) {
    if (!game.platform<Rider>()) game.provide(std::make_unique<Rider>());
    auto* r = game.platform<Rider>();
    r->openOnStart = true;
    r->showing = file;
}

std::filesystem::path MyLevels::folder(engine::Game& game) {
    return game.files().dataFolder() / "levels";
}

std::filesystem::path MyLevels::sharedFolder(engine::Game& game) {
    return folder(game) / "shared";
}

std::filesystem::path MyLevels::addedList(engine::Game& game) {
    return folder(game) / "added.list";
}

// True also when there was nothing to add: the file lies directly in levels/ or is in the list
// already. The path is made absolute and canonical first, so that one file reached by two
// spellings is compared, and stored, as one.
bool MyLevels::remember(engine::Game& game, const std::filesystem::path& file, std::string* why) {
    std::error_code ec;
    const auto path = std::filesystem::weakly_canonical(std::filesystem::absolute(file), ec);
    if (ec) {
        if (why) *why = ec.message();
        return false;
    }
    // A file in levels/ is listed already.
    if (path.parent_path() == std::filesystem::weakly_canonical(folder(game), ec)) return true;
    auto added = readAdded(addedList(game));
    if (std::find(added.begin(), added.end(), path) != added.end()) return true;
    added.push_back(path);
    // The whole list is written anew, old lines included; lines that readAdded() skipped drop out
    // here.
    std::string text;
    for (const auto& p : added) text += p.string() + "\n";
    std::filesystem::create_directories(folder(game), ec);
    return save::writeatomically(
        addedList(game),
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                      text.size()),
        why);
}

// The panels start hidden whatever the scene file says. The screen then opens by itself if
// openFromMenu() or comeBackTo() asked for it, and otherwise waits for the "open" op.
void MyLevels::start() {
    if (mine) mine->setActive(false);
    if (browsePanel) browsePanel->setActive(false);
    if (detail) detail->setActive(false);
    auto* r = game().platform<Rider>();
    if (!r || !r->openOnStart) return;
    // Both wishes are used up here, so a later visit to the scene does not open the screen again
    // unasked.
    r->openOnStart = false;
    const auto showing = std::exchange(r->showing, {});
    if (showing.empty())
        open();
    else
        openOn(showing);
}

// The pointer goes into entries_ and is good until the next scan(). Null when nothing is picked or
// the index is past the end.
const MyLevels::Entry* MyLevels::chosen() const {
    return chosen_ && *chosen_ < entries_.size() ? &entries_[*chosen_] : nullptr;
}

// Shows the text and logs it too; an empty text clears the line without a log entry.
void MyLevels::say(engine::Text* where, const std::string& text) {
    setText(where, text);
    if (!text.empty()) game().log().line("MY LEVELS: " + text);
}

void MyLevels::open() {
    if (levelList) levelList->setActive(false);
    if (levelBack) levelBack->setActive(false);
    if (browsePanel) browsePanel->setActive(false);
    if (detail) detail->setActive(false);
    if (mine) mine->setActive(true);
    // The index would point at some other level once scan() has rebuilt the list. The message is
    // cleared before show(), which writes its hint for an empty list only where no message stands.
    chosen_.reset();
    say(message, "");
    scan();
    show();
}

void MyLevels::close() {
    if (mine) mine->setActive(false);
    if (browsePanel) browsePanel->setActive(false);
    if (detail) detail->setActive(false);
    // The flag is cleared before leaving, so it serves one trip. The menu is another scene, so the
    // level select's own list need not be shown again on this path.
    if (auto* r = game().platform<Rider>(); r && r->fromMenu) {
        r->fromMenu = false;
        game().scenes().load(names::kMainMenuIndex);
        return;
    }
    if (levelList) levelList->setActive(true);
    if (levelBack) levelBack->setActive(true);
}

// Gathers files in a fixed order: levels/, then levels/shared/, then the remembered ones. Then it
// hashes and parses each, and last asks the store for records, whose answers fill in the entries
// and redraw.
void MyLevels::scan() {
    entries_.clear();
    std::vector<std::pair<std::filesystem::path, bool>> files;  // file, downloaded
    std::error_code ec;
    for (const auto& [where, downloaded] :
         {std::pair{folder(game()), false}, std::pair{sharedFolder(game()), true}}) {
        std::vector<std::filesystem::path> here;
        // With ec given, a folder that does not exist yet yields no files instead of throwing.
        for (const auto& f : std::filesystem::directory_iterator(where, ec))
            if (f.is_regular_file() && f.path().extension() == ".json") here.push_back(f.path());
        // Directory order is unspecified; sorting keeps rows in the same place from one scan to
        // the next.
        std::sort(here.begin(), here.end());
        for (auto& f : here) files.emplace_back(std::move(f), downloaded);
    }
    // Remembered files that have since been moved or deleted are passed over here but stay in the
    // list file, so they show again if they return.
    for (auto& f : readAdded(addedList(game())))
        if (std::filesystem::is_regular_file(f, ec)) files.emplace_back(std::move(f), false);
    std::set<engine::LevelKey> seen;
    for (auto& [file, downloaded] : files) {
        Entry e;
        e.file = file;
        e.downloaded = downloaded;
        const auto bytes = readBytes(file);
        // The key is the digest of the file's bytes, so any edit makes it another level with a
        // record of its own. Of two equal files the first place wins: a copy in levels/ hides the
        // one in shared/ and counts as the player's own.
        e.key = engine::net::sha256(bytes);
        // The same level twice (a file copied in and opened too) is listed once.
        if (!seen.insert(e.key).second) continue;
        // The file's name stands in until the parse gives a title, and remains if the parse fails
        // or the title is empty.
        e.title = file.stem().string();
        e.name = upper(e.title);
        // A file the game cannot read is listed all the same, so the player sees why.
        try {
            // A throw here skips the lines that set level and time, so the entry keeps level
            // false, and with it pick() refuses to open its panel.
            const levels::Level level = levels::parse(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                file.filename().string());
            if (!level.title.empty()) e.title = level.title;
            e.name = upper(e.title);
            e.level = true;
            e.time = "--";
        } catch (const levels::LevelError&) {
            e.time = kNotALevel;
        }
        entries_.push_back(std::move(e));
    }
    // Each level's best time and medal, as the store keeps them for the signed-in player.
    for (const auto& entry : entries_) {
        if (!entry.level) continue;
        // The answer finds its entry by key, not by index or pointer, since another scan() may
        // have rebuilt entries_ by then. With no record the entry keeps "--".
        game().services().levelRecord(
            entry.key, [this, alive = std::weak_ptr<int>(alive_),
                        key = entry.key](std::optional<engine::LevelRecord> r) {
                if (alive.expired() || !r) return;
                for (auto& e : entries_)
                    if (e.key == key) {
                        e.record = *r;
                        e.time = medals::shortline(seconds(r->bestMs),
                                                   medals::fromAuthor(seconds(r->authorMs)));
                    }
                show();
                // The panel may have been opened before the record came; it is drawn again if it
                // shows this level.
                if (const Entry* c = chosen(); c && c->key == key) showDetail();
            });
    }
}

void MyLevels::show() {
    // Rounds up: 11 entries at five a page give (11 + 4) / 5 = 3 pages. An empty list still has
    // one, so the clamp below has a valid range.
    const int pages = std::max(1, (static_cast<int>(entries_.size()) + kRows - 1) / kRows);
    // prev() and next() step page_ without a check and count on this clamp, which also pulls the
    // page back when a rescan finds fewer levels.
    page_ = std::clamp(page_, 0, pages - 1);
    for (int i = 0; i < kRows; ++i) {
        const size_t at = static_cast<size_t>(page_ * kRows + i);
        const bool used = at < entries_.size();
        // The scene may supply fewer widgets than kRows, or leave some null; those are passed
        // over.
        if (i < static_cast<int>(rows.size()) && rows[static_cast<size_t>(i)])
            rows[static_cast<size_t>(i)]->setActive(used);
        if (i < static_cast<int>(names.size()))
            setText(names[static_cast<size_t>(i)], used ? entries_[at].name : "");
        if (i < static_cast<int>(times.size()))
            setText(times[static_cast<size_t>(i)], used ? entries_[at].time : "");
    }
    if (entries_.empty() && message && message->text.empty())
        setText(message, "NO LEVELS YET: MAKE ONE WITH NEW, COPY A LEVEL FILE INTO " +
                             folder(game()).string() + " OR BROWSE THE SHARED ONES");
}

void MyLevels::prev() {
    --page_;
    show();
}

void MyLevels::next() {
    ++page_;
    show();
}

void MyLevels::pick(int row) {
    // Row 2 on page_ 2 is entry 2 * 5 + 2 - 1 = 11. The row check below matters too: row 0 on
    // page_ 1 would give 4, the last entry of the page before.
    const size_t at = static_cast<size_t>(page_ * kRows + row - 1);
    if (row < 1 || at >= entries_.size()) return;
    const Entry& e = entries_[at];
    // Parsed again just for the error's text, which scan() did not keep. The list stays open, and
    // nothing is said if the file loads by now.
    if (!e.level) {
        try {
            levels::load(e.file.string());
        } catch (const levels::LevelError& err) {
            say(message, err.what());
        }
        return;
    }
    // Set before showDetail() and askBoard(), as both find their level through chosen().
    chosen_ = at;
    if (mine) mine->setActive(false);
    if (detail) detail->setActive(true);
    say(detailMessage, "");
    showDetail();
    askBoard();
}

bool MyLevels::openOn(const std::filesystem::path& file) {
    if (browsePanel) browsePanel->setActive(false);
    // Rescans, so a file written a moment ago, such as a download, can be found.
    open();
    std::error_code ec;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (std::filesystem::equivalent(entries_[i].file, file, ec)) {
            page_ = static_cast<int>(i) / kRows;
            show();
            pick(static_cast<int>(i) % kRows + 1);
            return true;
        }
    return false;
}

// Goes back without a rescan: page_ and the records already read are kept.
void MyLevels::unpick() {
    chosen_.reset();
    if (detail) detail->setActive(false);
    if (mine) mine->setActive(true);
    show();
}

void MyLevels::showDetail() {
    const Entry* e = chosen();
    if (!e) return;
    setText(title, e->name);
    const auto& r = e->record;
    // Zero stands for no time, both where no record has come yet and where the record holds none.
    const float bestS = r ? seconds(r->bestMs) : 0.f;
    const float authorS = r ? seconds(r->authorMs) : 0.f;
    setText(best, "BEST TIME : " + (bestS > 0 ? numfmt::raceTime(bestS) : std::string("--")));
    setText(medal, authorS > 0 ? medals::line(bestS, medals::fromAuthor(authorS)) : "");
    std::string who;
    // Blank until the store has answered, so the player is not told to finish a level that may
    // already be finished.
    if (!r)
        who = "";
    else if (authorS > 0)
        who = "AUTHOR'S TIME " + numfmt::raceTime(authorS);
    else if (e->downloaded)
        who = "NO AUTHOR'S TIME KEPT: NO MEDALS";
    else
        who = "FINISH IT TO SET ITS AUTHOR'S TIME: THEN IT CAN BE PUBLISHED";
    setText(author, who);
    if (editButton) editButton->interactable = !e->downloaded;
    // The same conditions publish() checks again for itself, as its op does not depend on this
    // button's state.
    if (publishButton)
        publishButton->interactable = !e->downloaded && r && r->bestMs > 0 && !r->replay.empty();
}

void MyLevels::askBoard() {
    for (auto* t : board) setText(t, "");
    const Entry* e = chosen();
    if (!e) return;
    game().services().levelBoard(e->key, [this, alive = std::weak_ptr<int>(alive_), key = e->key](
                                             engine::ShareAnswer a, engine::LevelBoardPage p) {
        if (alive.expired()) return;
        const Entry* c = chosen();
        // Drops an answer for a level no longer on the panel. The test for an empty board is what
        // allows board[0] and board[size - 1] below.
        if (!c || c->key != key || board.empty()) return;
        for (auto* t : board) setText(t, "");
        if (!a.ok) {
            setText(board[0], "BOARD: " + upper(a.why));
            return;
        }
        if (p.top.empty()) {
            setText(board[0], "NO TIMES ON THE GAME SERVER'S BOARD YET");
            return;
        }
        size_t line = 0;
        for (const auto& l : p.top) {
            // The last line is kept free for the player's own time: with four lines, ranks fill
            // the first three.
            if (line + 1 >= board.size()) break;
            setText(board[line++], std::to_string(l.rank) + ". " + l.name + "  " +
                                       numfmt::raceTime(seconds(l.ms)));
        }
        if (p.mine)
            setText(board[board.size() - 1], "YOU: " + std::to_string(p.mine->rank) + ". " +
                                                 numfmt::raceTime(seconds(p.mine->ms)));
    });
}

void MyLevels::play() {
    const Entry* e = chosen();
    if (!e) return;
    auto& r = rider();
    // This text stands if no hook is set; a hook that fails can put its own reason in its place.
    std::string why = "this game cannot ride level files";
    // Copied out of the entry, so that nothing is read through e after the hook has succeeded.
    const auto file = e->file;
    if (r.ride && r.ride(game(), file, !e->downloaded, &why)) {
        // The race's end comes back here, on this level.
        comeBackTo(game(), file);
        return;
    }
    say(detailMessage, upper(e->name + ": " + why));
}

void MyLevels::edit() {
    const Entry* e = chosen();
    if (!e) return;
    if (e->downloaded) {
        say(detailMessage, "A SHARED LEVEL IS ITS AUTHOR'S: IT IS PLAYED, NOT EDITED");
        return;
    }
    auto& r = rider();
    std::string why = "this game has no level editor";
    // No comeBackTo() here, unlike play(): what the next visit opens on is left to the hook.
    if (r.edit && r.edit(game(), e->file, &why)) return;
    say(detailMessage, upper("NOT OPENED: " + why));
}

void MyLevels::make() {
    auto& r = rider();
    std::error_code ec;
    std::filesystem::path file;
    // Takes the first free number, gaps included: with level-1 and level-3 present it picks
    // level-2. No file is made here; the editor is handed a path that does not exist yet.
    for (int n = 1; file.empty(); ++n) {
        auto p = folder(game()) / ("level-" + std::to_string(n) + ".json");
        if (!std::filesystem::exists(p, ec)) file = p;
    }
    std::string why = "this game has no level editor";
    if (r.edit && r.edit(game(), file, &why)) return;
    say(message, upper("NOT OPENED: " + why));
}

void MyLevels::publish() {
    const Entry* e = chosen();
    if (!e) return;
    const auto& r = e->record;
    if (e->downloaded) {
        say(detailMessage, "A SHARED LEVEL IS PUBLISHED BY ITS AUTHOR");
        return;
    }
    if (!r || r->bestMs <= 0 || r->replay.empty()) {
        say(detailMessage, "FINISH THE LEVEL FIRST: ITS AUTHOR'S TIME AND REPLAY GO WITH IT");
        return;
    }
    // Read afresh, since the key dates from the last scan(). The record's time and replay belong
    // to the bytes under that key, so other bytes must not be sent with them.
    const auto bytes = readBytes(e->file);
    if (engine::net::sha256(bytes) != e->key) {
        say(detailMessage, "THE FILE CHANGED SINCE IT WAS FINISHED: FINISH IT AGAIN");
        return;
    }
    // A copy for the callback, which may run after entries_ has been rebuilt.
    const std::string name = e->name;
    const bool asked = game().services().publishLevel(
        e->title, bytes, r->bestMs, r->replay,
        [this, alive = std::weak_ptr<int>(alive_), name](engine::ShareAnswer a, engine::LevelKey) {
            if (alive.expired()) return;
            say(detailMessage, a.ok ? "PUBLISHED: " + name + " IS ON THE GAME SERVER"
                                    : "NOT PUBLISHED: " + upper(a.why));
            if (a.ok) askBoard();
        });
    // False means no request went out, which is shown as having no game server.
    say(detailMessage, asked ? "PUBLISHING " + name + "..." : kNoServer);
}

void MyLevels::browse() {
    if (mine) mine->setActive(false);
    if (browsePanel) browsePanel->setActive(true);
    shelfPage_ = 0;
    ask();
}

void MyLevels::order(engine::LevelOrder o) {
    order_ = o;
    // A page number means nothing under another order, so browsing begins again at the first.
    shelfPage_ = 0;
    ask();
}

void MyLevels::ask() {
    // Emptied before asking: fetch() then finds no row of the old page to download, and
    // browseNext() does nothing until the answer says there is more.
    shelf_.clear();
    more_ = false;
    showShelf();
    const bool asked = game().services().browseLevels(
        order_, shelfPage_,
        [this, alive = std::weak_ptr<int>(alive_), order = order_, page = shelfPage_](
            engine::ShareAnswer a, engine::LevelShelf s) {
            // The player may have turned the page or changed the order meanwhile; an answer for
            // the old request would fill the wrong page.
            if (alive.expired() || order != order_ || page != shelfPage_) return;
            if (!a.ok) {
                say(browseMessage, upper(a.why));
                return;
            }
            shelf_ = std::move(s.levels);
            more_ = s.more;
            say(browseMessage, shelf_.empty() ? "NO SHARED LEVELS HERE YET" : "");
            showShelf();
        });
    say(browseMessage, asked ? "ASKING THE GAME SERVER..." : kNoServer);
}

void MyLevels::showShelf() {
    for (int i = 0; i < kRows; ++i) {
        const auto at = static_cast<size_t>(i);
        const bool used = at < shelf_.size();
        if (at < sharedRows.size() && sharedRows[at]) sharedRows[at]->setActive(used);
        if (at < sharedNames.size())
            setText(sharedNames[at],
                    used ? upper(shelf_[at].name) + " \xE2\x80\x94 " + shelf_[at].author : "");
        if (at < sharedInfo.size())
            setText(sharedInfo[at], used ? "AUTHOR " +
                                               numfmt::raceTime(seconds(shelf_[at].authorMs)) +
                                               "  " + std::to_string(shelf_[at].plays) + " PLAYS"
                                         : "");
    }
}

void MyLevels::browsePrev() {
    // shelfPage_ is unsigned, so stepping below 0 would wrap to a huge page number.
    if (shelfPage_ == 0) return;
    --shelfPage_;
    ask();
}

void MyLevels::browseNext() {
    if (!more_) return;
    ++shelfPage_;
    ask();
}

void MyLevels::browseClose() {
    if (browsePanel) browsePanel->setActive(false);
    // open() scans again, which brings levels just downloaded into the list.
    open();
}

void MyLevels::fetch(int row) {
    const auto at = static_cast<size_t>(row - 1);
    if (row < 1 || at >= shelf_.size()) return;
    // A copy, because shelf_ may hold another page by the time the download ends.
    const engine::SharedLevel level = shelf_[at];
    say(browseMessage, "DOWNLOADING " + upper(level.name) + "...");
    game().services().downloadLevel(level.level, [this, alive = std::weak_ptr<int>(alive_), level](
                                                     engine::ShareAnswer a,
                                                     std::vector<std::uint8_t> file) {
        if (alive.expired()) return;
        if (!a.ok) {
            say(browseMessage, upper(level.name + ": " + a.why));
            return;
        }
        std::error_code ec;
        std::filesystem::create_directories(sharedFolder(game()), ec);
        const auto path = sharedFolder(game()) / fileNameFor(level);
        std::string why;
        if (!save::writeatomically(path, file, &why)) {
            say(browseMessage, upper(level.name + " WAS NOT KEPT: " + why));
            return;
        }
        // Its medals are measured by its author's proved time; then its panel, to play it.
        game().services().setLevelAuthorTime(
            level.level, level.authorMs, [this, alive = std::weak_ptr<int>(alive_), path](bool) {
                if (alive.expired()) return;
                openOn(path);
            });
        say(browseMessage, upper(level.name) + " IS IN MY LEVELS");
    });
}

void registerMyLevelsType(engine::TypeRegistry& types) {
    using M = MyLevels;
    // Wraps a vector member as a scene-file reader, so each widget list is read from a JSON array
    // of object names.
    auto list = [](auto member) {
        return [member](M& m, const nlohmann::json& j, engine::LoadContext& ctx) {
            menus::readObjects(m.*member, j, ctx);
        };
    };
    auto b = types.add<M>("mylevels");
    b.field("list", &M::levelList)
        .field("back", &M::levelBack)
        .field("mine", &M::mine)
        .field("rows", list(&M::rows))
        .field("names", list(&M::names))
        .field("times", list(&M::times))
        .field("message", &M::message)
        .field("browse", &M::browsePanel)
        .field("shared", list(&M::sharedRows))
        .field("sharednames", list(&M::sharedNames))
        .field("sharedinfo", list(&M::sharedInfo))
        .field("browsemessage", &M::browseMessage)
        .field("detail", &M::detail)
        .field("title", &M::title)
        .field("best", &M::best)
        .field("medal", &M::medal)
        .field("author", &M::author)
        .field("board", list(&M::board))
        .field("detailmessage", &M::detailMessage)
        .field("play", &M::playButton)
        .field("edit", &M::editButton)
        .field("publish", &M::publishButton)
        .op("open", std::function<void(M&)>([](M& m) {
                // From the level select: BACK comes back to it.
                if (auto* r = m.game().platform<M::Rider>()) r->fromMenu = false;
                m.open();
            }))
        .op("close", &M::close)
        .op("prev", &M::prev)
        .op("next", &M::next)
        .op("unpick", &M::unpick)
        .op("play", &M::play)
        .op("edit", &M::edit)
        .op("make", &M::make)
        .op("publish", &M::publish)
        .op("browse", &M::browse)
        .op("newest", std::function<void(M&)>([](M& m) { m.order(engine::LevelOrder::kNewest); }))
        .op("played",
            std::function<void(M&)>([](M& m) { m.order(engine::LevelOrder::kMostPlayed); }))
        .op("byname", std::function<void(M&)>([](M& m) { m.order(engine::LevelOrder::kName); }))
        .op("browseprev", &M::browsePrev)
        .op("browsenext", &M::browseNext)
        .op("browseclose", &M::browseClose);
    // Buttons call ops by name without arguments, so each row gets its own: "pick1" to "pick5" and
    // "fetch1" to "fetch5". The row number is captured by value, as the ops run long after this
    // loop.
    for (int n = 1; n <= M::kRows; ++n) {
        b.op("pick" + std::to_string(n), std::function<void(M&)>([n](M& m) { m.pick(n); }));
        b.op("fetch" + std::to_string(n), std::function<void(M&)>([n](M& m) { m.fetch(n); }));
    }
}
