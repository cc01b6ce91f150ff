#pragma once
// The requests a game makes of its game server about players' levels: publish a level with
// its author's finish, post a time on one, list them a page at a time, download one, read its
// board. They wait here until the connection is signed in, uploads go one at a time (the
// server takes one at a time from a game), and every answer, or why there is none (a refusal,
// the link lost, no answer in time), reaches its handler as a frame task.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/services.h"
#include "engine/net/protocol.h"

namespace engine::services {

class LevelShare {
  public:
    using Clock = std::chrono::steady_clock;
    using Send = std::function<void(const net::Message&)>;
    // later runs a task between frames; an answer awaited longer than timeout is lost.
    LevelShare(FramePoster later, std::chrono::milliseconds timeout)
        : later_(std::move(later)), timeout_(timeout) {}

    void publish(const std::string& name, std::vector<std::uint8_t> file, std::int64_t ms,
                 std::vector<std::uint8_t> replay, std::function<void(ShareAnswer, LevelKey)> done);
    void postTime(const LevelKey& level, std::int64_t ms, std::vector<std::uint8_t> replay,
                  std::function<void(ShareAnswer)> done);
    void browse(LevelOrder order, std::uint32_t page,
                std::function<void(ShareAnswer, LevelShelf)> done);
    void download(const LevelKey& level,
                  std::function<void(ShareAnswer, std::vector<std::uint8_t>)> done);
    void board(const LevelKey& level, std::function<void(ShareAnswer, LevelBoardPage)> done);

    // Signed in: sends what waits.
    void flush(const Send& send);
    // A message of the server's: true when it answered one of these requests.
    bool take(const net::Message& m);
    // A refusal that names no request (the server busy, a request over its rate): every
    // question sent and unanswered hears it; uploads have answers of their own.
    void refused(const std::string& why);
    // The link is gone, or will not come: every request fails with why.
    void failAll(const std::string& why);
    // Fails the requests that waited too long for their answer.
    void expire();
    bool idle() const { return uploads_.empty() && asks_.empty(); }

  private:
    struct Upload {
        net::Message announce;  // PublishLevel or PostLevelTime
        std::vector<std::uint8_t> bytes;
        std::function<void(ShareAnswer, LevelKey)> done;
        bool sent = false;
        Clock::time_point sentAt;
    };
    struct Ask {
        net::Message ask;  // BrowseLevels, DownloadLevel or QueryLevelBoard
        std::function<void(ShareAnswer, LevelShelf)> listed;
        std::function<void(ShareAnswer, std::vector<std::uint8_t>)> fetched;
        std::function<void(ShareAnswer, LevelBoardPage)> boarded;
        std::vector<std::uint8_t> file;  // a download's chunks so far
        bool sent = false;
        Clock::time_point sentAt;
    };
    void fail(Ask& a, const std::string& why);
    void fail(Upload& u, const std::string& why);

    FramePoster later_;
    std::chrono::milliseconds timeout_;
    std::deque<Upload> uploads_;  // the first alone is on its way once sent
    std::deque<Ask> asks_;
};

}  // namespace engine::services
