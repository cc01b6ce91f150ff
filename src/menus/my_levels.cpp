#include "menus/my_levels.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/medals.h"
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

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void setText(engine::Text* t, const std::string& s) {
    if (t) t->text = s;
}

// A file name of the level's own for a download: its name's letters and digits, and the
// start of its digest so two levels of one name do not meet.
std::string fileNameFor(const engine::SharedLevel& l) {
    std::string stem;
    for (char c : l.name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            stem += c;
        else if (!stem.empty() && stem.back() != '-')
            stem += '-';
    }
    while (!stem.empty() && stem.back() == '-') stem.pop_back();
    if (stem.empty()) stem = "level";
    static const char* kHex = "0123456789abcdef";
    std::string tag;
    for (int i = 0; i < 4; ++i) {
        tag += kHex[l.level[static_cast<size_t>(i)] >> 4];
        tag += kHex[l.level[static_cast<size_t>(i)] & 15];
    }
    return stem + "-" + tag + ".json";
}

}  // namespace

void MyLevels::setRide(engine::Game& game, Ride ride) {
    game.provide(std::make_unique<Rider>(Rider{std::move(ride)}));
}

std::filesystem::path MyLevels::folder() const {
    return game().files().dataFolder() / "levels";
}

void MyLevels::start() {
    if (mine) mine->setActive(false);
    if (browsePanel) browsePanel->setActive(false);
}

void MyLevels::say(engine::Text* where, const std::string& text) {
    setText(where, text);
    if (!text.empty()) game().log().line("MY LEVELS: " + text);
}

void MyLevels::open() {
    if (levelList) levelList->setActive(false);
    if (levelBack) levelBack->setActive(false);
    if (browsePanel) browsePanel->setActive(false);
    if (mine) mine->setActive(true);
    page_ = 0;
    say(message, "");
    scan();
    show();
}

void MyLevels::close() {
    if (mine) mine->setActive(false);
    if (browsePanel) browsePanel->setActive(false);
    if (levelList) levelList->setActive(true);
    if (levelBack) levelBack->setActive(true);
}

void MyLevels::scan() {
    entries_.clear();
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(folder(), ec)) {
        if (!f.is_regular_file() || f.path().extension() != ".json") continue;
        Entry e;
        e.file = f.path();
        const auto bytes = readBytes(f.path());
        e.key = engine::net::sha256(bytes);
        e.name = upper(f.path().stem().string());
        // A file the game cannot read is listed all the same, so the player sees why.
        try {
            const levels::Level level = levels::parse(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                f.path().filename().string());
            if (!level.title.empty()) e.name = upper(level.title);
            e.time = "--";
        } catch (const levels::LevelError&) {
            e.time = "NOT A LEVEL";
        }
        entries_.push_back(std::move(e));
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.file.filename() < b.file.filename(); });
    // Each level's best time and medal, as the store keeps them for the signed-in player.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].time != "--") continue;
        game().services().levelRecord(
            entries_[i].key, [this, alive = std::weak_ptr<int>(alive_),
                              key = entries_[i].key](std::optional<engine::LevelRecord> r) {
                if (alive.expired() || !r) return;
                for (auto& e : entries_)
                    if (e.key == key)
                        e.time = medals::shortline(
                            static_cast<float>(r->bestMs) / 1000.f,
                            medals::fromAuthor(static_cast<float>(r->authorMs) / 1000.f));
                show();
            });
    }
}

void MyLevels::show() {
    const int pages = std::max(1, (static_cast<int>(entries_.size()) + kRows - 1) / kRows);
    page_ = std::clamp(page_, 0, pages - 1);
    for (int i = 0; i < kRows; ++i) {
        const size_t at = static_cast<size_t>(page_ * kRows + i);
        const bool used = at < entries_.size();
        if (i < static_cast<int>(rows.size()) && rows[static_cast<size_t>(i)])
            rows[static_cast<size_t>(i)]->setActive(used);
        if (i < static_cast<int>(names.size()))
            setText(names[static_cast<size_t>(i)], used ? entries_[at].name : "");
        if (i < static_cast<int>(times.size()))
            setText(times[static_cast<size_t>(i)], used ? entries_[at].time : "");
    }
    if (entries_.empty() && message && message->text.empty())
        setText(message, "NO LEVELS YET: MAKE ONE, COPY A LEVEL FILE INTO " + folder().string() +
                             " OR BROWSE THE SHARED ONES");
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
    const size_t at = static_cast<size_t>(page_ * kRows + row - 1);
    if (row < 1 || at >= entries_.size()) return;
    const Entry& e = entries_[at];
    if (e.time == "NOT A LEVEL") {
        try {
            levels::load(e.file.string());
        } catch (const levels::LevelError& err) {
            say(message, err.what());
        }
        return;
    }
    auto* rider = game().platform<Rider>();
    std::string why = "this game cannot ride level files yet";
    if (rider && rider->ride && rider->ride(game(), e.file, &why)) return;
    say(message, upper(e.name + ": " + why));
}

void MyLevels::browse() {
    if (mine) mine->setActive(false);
    if (browsePanel) browsePanel->setActive(true);
    shelfPage_ = 0;
    ask();
}

void MyLevels::order(engine::LevelOrder o) {
    order_ = o;
    shelfPage_ = 0;
    ask();
}

void MyLevels::ask() {
    shelf_.clear();
    more_ = false;
    showShelf();
    const bool asked = game().services().browseLevels(
        order_, shelfPage_,
        [this, alive = std::weak_ptr<int>(alive_), order = order_, page = shelfPage_](
            engine::ShareAnswer a, engine::LevelShelf s) {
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
            setText(sharedInfo[at],
                    used ? "AUTHOR " +
                               numfmt::raceTime(static_cast<float>(shelf_[at].authorMs) / 1000.f) +
                               "  " + std::to_string(shelf_[at].plays) + " PLAYS"
                         : "");
    }
}

void MyLevels::browsePrev() {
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
    open();
}

void MyLevels::fetch(int row) {
    const auto at = static_cast<size_t>(row - 1);
    if (row < 1 || at >= shelf_.size()) return;
    const engine::SharedLevel level = shelf_[at];
    say(browseMessage, "DOWNLOADING " + upper(level.name) + "...");
    game().services().downloadLevel(
        level.level, [this, alive = std::weak_ptr<int>(alive_), level](
                         engine::ShareAnswer a, std::vector<std::uint8_t> file) {
            if (alive.expired()) return;
            if (!a.ok) {
                say(browseMessage, upper(level.name + ": " + a.why));
                return;
            }
            std::error_code ec;
            std::filesystem::create_directories(folder(), ec);
            const auto path = folder() / fileNameFor(level);
            std::string why;
            if (!save::writeatomically(path, file, &why)) {
                say(browseMessage, upper(level.name + " WAS NOT KEPT: " + why));
                return;
            }
            // Its medals are measured by its author's proved time.
            game().services().setLevelAuthorTime(level.level, level.authorMs, {});
            say(browseMessage, upper(level.name) + " IS IN MY LEVELS");
        });
}

void registerMyLevelsType(engine::TypeRegistry& types) {
    using M = MyLevels;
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
        .op("open", &M::open)
        .op("close", &M::close)
        .op("prev", &M::prev)
        .op("next", &M::next)
        .op("browse", &M::browse)
        .op("newest", std::function<void(M&)>([](M& m) { m.order(engine::LevelOrder::kNewest); }))
        .op("played",
            std::function<void(M&)>([](M& m) { m.order(engine::LevelOrder::kMostPlayed); }))
        .op("byname", std::function<void(M&)>([](M& m) { m.order(engine::LevelOrder::kName); }))
        .op("browseprev", &M::browsePrev)
        .op("browsenext", &M::browseNext)
        .op("browseclose", &M::browseClose);
    for (int n = 1; n <= M::kRows; ++n) {
        b.op("pick" + std::to_string(n), std::function<void(M&)>([n](M& m) { m.pick(n); }));
        b.op("fetch" + std::to_string(n), std::function<void(M&)>([n](M& m) { m.fetch(n); }));
    }
}
