/*
 * Queues requests to the game server and pairs the answers with them. The request methods only
 * store an entry, or post a refusal if the input is unfit; flush sends, take matches what comes
 * back, and expire, refused and failAll end entries that get no answer. Questions may all be under
 * way together, while only the front upload is. Handlers are posted through later_, not called
 * directly, so they do not run in the middle of a queue change. The owner has to keep calling
 * flush and expire, as nothing here runs by itself.
 */
#include "engine/services/level_share.h"

#include <algorithm>

#include "engine/net/secure_channel.h"

namespace engine::services {

namespace {
constexpr const char* kLate = "the game server did not answer in time";
}  // namespace

void LevelShare::publish(const std::string& name, std::vector<std::uint8_t> file, std::int64_t ms,
                         std::vector<std::uint8_t> replay,
                         std::function<void(ShareAnswer, LevelKey)> done) {
    Upload u;
    // The sizes are narrowed to 32 bits before they are checked, but an oversized file or replay
    // is turned down below, before the upload is queued.
    u.announce = net::PublishLevel{name, ms, static_cast<std::uint32_t>(file.size()),
                                   static_cast<std::uint32_t>(replay.size())};
    std::string why;
    if (!net::validLevelName(name))
        why = "a level's name is 1 to " + std::to_string(net::kMaxLevelName) +
              " bytes of visible text";
    else if (file.empty() || file.size() > net::kMaxLevelFile)
        why = "a level file the server takes is at most " +
              std::to_string(net::kMaxLevelFile / 1024) + " KiB";
    else if (replay.empty() || replay.size() > net::kMaxLevelReplay || ms <= 0)
        why = "the level needs its author's finish and its replay";
    if (!why.empty()) {
        later_([done = std::move(done), why] { done({false, why}, {}); });
        return;
    }
    u.bytes = std::move(file);
    // File and replay travel as one run of bytes, and the announced sizes tell where to split it:
    // 3000 and 500 make 3500 bytes, with the replay starting at 3000.
    u.bytes.insert(u.bytes.end(), replay.begin(), replay.end());
    u.done = std::move(done);
    uploads_.push_back(std::move(u));
}

void LevelShare::postTime(const LevelKey& level, std::int64_t ms, std::vector<std::uint8_t> replay,
                          std::function<void(ShareAnswer)> done) {
    // Uploads share one handler type that also takes a level key; this wrapper drops the key,
    // which the caller of postTime already has.
    auto answer = [done = std::move(done)](ShareAnswer a, LevelKey) { done(std::move(a)); };
    if (replay.empty() || replay.size() > net::kMaxLevelReplay || ms <= 0) {
        later_([answer] { answer({false, "a time needs its finish and its replay"}, {}); });
        return;
    }
    Upload u;
    u.announce = net::PostLevelTime{level, ms, static_cast<std::uint32_t>(replay.size())};
    u.bytes = std::move(replay);
    u.done = answer;
    uploads_.push_back(std::move(u));
}

void LevelShare::browse(LevelOrder order, std::uint32_t page,
                        std::function<void(ShareAnswer, LevelShelf)> done) {
    Ask a;
    // The cast carries the bare number across, so both LevelOrder enums must number their orders
    // alike.
    a.ask = net::BrowseLevels{static_cast<net::LevelOrder>(order), page};
    a.listed = std::move(done);
    asks_.push_back(std::move(a));
}

void LevelShare::download(const LevelKey& level,
                          std::function<void(ShareAnswer, std::vector<std::uint8_t>)> done) {
    Ask a;
    a.ask = net::DownloadLevel{level};
    a.fetched = std::move(done);
    asks_.push_back(std::move(a));
}

void LevelShare::board(const LevelKey& level,
                       std::function<void(ShareAnswer, LevelBoardPage)> done) {
    Ask a;
    a.ask = net::QueryLevelBoard{level};
    a.boarded = std::move(done);
    asks_.push_back(std::move(a));
}

void LevelShare::flush(const Send& send) {
    const auto now = Clock::now();
    for (auto& a : asks_)
        if (!a.sent) {
            send(a.ask);
            a.sent = true;
            a.sentAt = now;
        }
    // While the front upload awaits its answer the others stay put; a later flush sends the next
    // one once the front has been removed.
    if (uploads_.empty() || uploads_.front().sent) return;
    Upload& u = uploads_.front();
    send(u.announce);
    // The last chunk takes what is left: if kMaxChunk were 1000, 2500 bytes would go as 1000, 1000
    // and 500.
    for (size_t at = 0; at < u.bytes.size(); at += net::kMaxChunk) {
        const size_t n = std::min(net::kMaxChunk, u.bytes.size() - at);
        send(net::UploadChunk{
            std::vector<std::uint8_t>(u.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                      u.bytes.begin() + static_cast<std::ptrdiff_t>(at + n))});
    }
    u.sent = true;
    u.sentAt = now;
    // An upload is sent once, so its bytes are not needed again. Clearing alone would keep the
    // capacity, hence the request to shrink.
    u.bytes.clear();
    u.bytes.shrink_to_fit();
}

// Tries each kind of answer in turn. An answer of a known kind returns true even if no request
// matches it, such as one that comes after its request expired; false leaves the message to the
// caller.
bool LevelShare::take(const net::Message& m) {
    if (auto* t = std::get_if<net::LevelTaken>(&m)) {
        // The message is taken as the answer to the front upload, the only one that can have been
        // sent; with none sent it is dropped.
        if (uploads_.empty() || !uploads_.front().sent) return true;
        Upload u = std::move(uploads_.front());
        uploads_.pop_front();
        later_([done = std::move(u.done), ok = t->ok, why = t->reason, level = t->level] {
            done({ok, why}, level);
        });
        return true;
    }
    // Finds the oldest sent question that fits. Of two equal questions the earlier gets the first
    // answer, and the later one stays for the next.
    auto first = [&](auto match) {
        return std::find_if(asks_.begin(), asks_.end(),
                            [&](const Ask& a) { return a.sent && match(a.ask); });
    };
    if (auto* l = std::get_if<net::LevelList>(&m)) {
        auto it = first([&](const net::Message& ask) {
            auto* b = std::get_if<net::BrowseLevels>(&ask);
            return b && b->order == l->order && b->page == l->page;
        });
        if (it == asks_.end()) return true;
        LevelShelf shelf;
        shelf.page = l->page;
        shelf.more = l->more;
        for (const auto& e : l->levels)
            shelf.levels.push_back({e.level, e.name, e.author, e.authorMs, e.plays, e.bytes});
        // The handler is moved out before the erase below, which destroys the entry.
        later_([done = std::move(it->listed), shelf = std::move(shelf)] {
            done({true, ""}, shelf);
        });
        asks_.erase(it);
        return true;
    }
    if (auto* c = std::get_if<net::LevelChunk>(&m)) {
        auto it = first([&](const net::Message& ask) {
            auto* d = std::get_if<net::DownloadLevel>(&ask);
            return d && d->level == c->level;
        });
        if (it == asks_.end()) return true;
        // A total of zero is how the server says it does not have the level.
        if (c->total == 0) {
            fail(*it, "the game server has no such level");
            asks_.erase(it);
            return true;
        }
        // Chunks must join without gap or repeat: with 2000 bytes held, only offset 2000 is
        // accepted, and anything else ends the download.
        if (c->offset != it->file.size()) {
            fail(*it, "the level came in out of order");
            asks_.erase(it);
            return true;
        }
        it->file.insert(it->file.end(), c->bytes.begin(), c->bytes.end());
        it->sentAt = Clock::now();  // a long download is no silence
        if (it->file.size() < c->total) return true;
        // A level's key is the SHA-256 of its file, so hashing the finished download shows whether
        // it is the level requested.
        if (net::sha256(it->file) != c->level) {
            fail(*it, "the level that came is not the one asked for");
        } else {
            later_([done = std::move(it->fetched), file = std::move(it->file)] {
                done({true, ""}, file);
            });
        }
        asks_.erase(it);
        return true;
    }
    if (auto* b = std::get_if<net::LevelBoard>(&m)) {
        auto it = first([&](const net::Message& ask) {
            auto* q = std::get_if<net::QueryLevelBoard>(&ask);
            return q && q->level == b->level;
        });
        if (it == asks_.end()) return true;
        LevelBoardPage page;
        for (const auto& e : b->top)
            page.top.push_back({static_cast<int>(e.rank), e.name, e.score});
        if (b->mine)
            page.mine =
                LevelBoardLine{static_cast<int>(b->mine->rank), b->mine->name, b->mine->score};
        later_([done = std::move(it->boarded), page = std::move(page)] { done({true, ""}, page); });
        asks_.erase(it);
        return true;
    }
    return false;
}

// Each question sets just one of the three handlers, so one branch runs. The entry stays in the
// queue, and the caller must remove it.
void LevelShare::fail(Ask& a, const std::string& why) {
    if (a.listed) later_([done = std::move(a.listed), why] { done({false, why}, {}); });
    if (a.fetched) later_([done = std::move(a.fetched), why] { done({false, why}, {}); });
    if (a.boarded) later_([done = std::move(a.boarded), why] { done({false, why}, {}); });
}

void LevelShare::fail(Upload& u, const std::string& why) {
    if (u.done) later_([done = std::move(u.done), why] { done({false, why}, {}); });
}

void LevelShare::refused(const std::string& why) {
    for (auto it = asks_.begin(); it != asks_.end();) {
        // Questions not yet sent cannot be what the server refused; they stay for the next flush.
        if (!it->sent) {
            ++it;
            continue;
        }
        fail(*it, why);
        it = asks_.erase(it);
    }
}

void LevelShare::failAll(const std::string& why) {
    // Unsent requests fail here too, unlike in refused. The handlers are only posted, so none can
    // queue a new request while these loops run.
    for (auto& a : asks_) fail(a, why);
    for (auto& u : uploads_) fail(u, why);
    asks_.clear();
    uploads_.clear();
}

void LevelShare::expire() {
    const auto now = Clock::now();
    for (auto it = asks_.begin(); it != asks_.end();) {
        // Time counts from sending, so a question still waiting for a connection does not expire.
        if (it->sent && now - it->sentAt > timeout_) {
            fail(*it, kLate);
            it = asks_.erase(it);
        } else {
            ++it;
        }
    }
    // A proof takes the server a while: an upload waits several times as long.
    if (!uploads_.empty() && uploads_.front().sent &&
        now - uploads_.front().sentAt > timeout_ * 6) {
        // With a timeout of 10 seconds an upload gets 60. Removing it lets the next flush send the
        // one behind it.
        fail(uploads_.front(), kLate);
        uploads_.pop_front();
    }
}

}  // namespace engine::services
