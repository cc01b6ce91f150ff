// The server's pool for blocking calls, and the real server on 127.0.0.1
// (in this process, its loop on a thread of its own) over a store that
// answers only when the test lets it: the relay goes on while every store
// call is held, a full queue is answered "busy" at once, and what was held
// is answered once the store moves again.

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/server.h"
#include "server/worker_pool.h"
#include "tests/net/server_fixture.h"

using namespace nettest;
using server::WorkerPool;

namespace {

// Held shut, every call that comes to it waits until it opens.
class Gate {
  public:
    void pass() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
        --waiting_;
    }
    void set(bool open) {
        {
            std::lock_guard lock(mutex_);
            open_ = open;
        }
        changed_.notify_all();
    }
    // Waits until this many calls are held (false past the limit).
    bool holding(int calls, Ms limit = Ms(5000)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return waiting_ >= calls; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int waiting_ = 0;
};

// Runs completions until the condition holds, as the server's loop would.
template <class F>
bool completeUntil(WorkerPool& pool, F done, Ms limit = Ms(5000)) {
    auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= end) return false;
        pollfd fd{pool.readyFd(), POLLIN, 0};
        poll(&fd, 1, 10);
        pool.runCompletions();
    }
    return true;
}

}  // namespace

TEST(WorkerPool, OneKeysJobsRunInOrderOneAtATimeWhileOtherKeysPass) {
    WorkerPool pool(4, 64);
    Gate gate;
    gate.set(false);
    std::mutex m;
    std::vector<int> order;
    std::atomic<int> inKeyOne{0}, overlap{0};
    // Key 1: the first job is held; the others queue behind it, not beside it.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(pool.submit(1, [&, i](size_t) {
            if (inKeyOne.fetch_add(1) != 0) ++overlap;
            if (i == 0) gate.pass();
            std::lock_guard lock(m);
            order.push_back(i);
            inKeyOne.fetch_sub(1);
        }));
    ASSERT_TRUE(gate.holding(1));
    // Key 2 and keyless jobs are done meanwhile, their completions on this thread.
    auto caller = std::this_thread::get_id();
    int others = 0;
    bool onCaller = true;
    for (std::uint64_t key : {std::uint64_t{2}, WorkerPool::kNoKey, WorkerPool::kNoKey})
        ASSERT_TRUE(pool.submit(
            key, [](size_t) {},
            [&] {
                ++others;
                onCaller = onCaller && std::this_thread::get_id() == caller;
            }));
    EXPECT_TRUE(completeUntil(pool, [&] { return others == 3; }));
    EXPECT_TRUE(onCaller);
    {
        std::lock_guard lock(m);
        EXPECT_TRUE(order.empty());
    }
    gate.set(true);
    EXPECT_TRUE(completeUntil(pool, [&] { return pool.pending() == 0; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(overlap.load(), 0);
}

TEST(WorkerPool, AFullQueueRefusesAtOnceAndDrainDropsWhatWaits) {
    WorkerPool pool(1, 3);
    Gate gate;
    gate.set(false);
    int done = 0;
    // One held on the worker, three waiting: the fifth finds the queue full.
    ASSERT_TRUE(pool.submit(
        WorkerPool::kNoKey, [&](size_t) { gate.pass(); }, [&] { ++done; }));
    ASSERT_TRUE(gate.holding(1));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pool.submit(
            WorkerPool::kNoKey, [](size_t) {}, [&] { ++done; }))
            << i;
    EXPECT_FALSE(pool.submit(
        WorkerPool::kNoKey, [](size_t) {}, [&] { ++done; }));
    EXPECT_EQ(pool.pending(), 4u);
    // Stopping: the job being worked ends and is answered; those waiting never run.
    std::thread opener([&] {
        std::this_thread::sleep_for(Ms(50));
        gate.set(true);
    });
    pool.drain();
    opener.join();
    EXPECT_EQ(pool.runCompletions(), 1u);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(pool.pending(), 0u);
    EXPECT_FALSE(pool.submit(WorkerPool::kNoKey, [](size_t) {}));
}

TEST(WorkerPool, ResultsReachTheirCompletionsAndEachWorkerKnowsItsNumber) {
    WorkerPool pool(3, 16);
    std::vector<int> got;
    std::mutex m;
    std::vector<size_t> workers;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(pool.run<int>(
            WorkerPool::kNoKey,
            [&, i](size_t w) {
                std::lock_guard lock(m);
                workers.push_back(w);
                return i * i;
            },
            [&](int v) { got.push_back(v); }));
    ASSERT_TRUE(completeUntil(pool, [&] { return got.size() == 10; }));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{0, 1, 4, 9, 16, 25, 36, 49, 64, 81}));
    for (size_t w : workers) EXPECT_LT(w, pool.workers());
}

namespace {

// The server in this process over its SQLite file, every store call passing the gate first.
class HeldStoreServer {
  public:
    HeldStoreServer(size_t workers, size_t queue) {
        server::Options o;
        o.port = 0;
        o.data = dir_.path();
        o.roomSize = 2;
        o.perAddress = 64;
        o.workers = workers;
        o.storeQueue = queue;
        o.openStore = [this](std::string& error) {
            return server::delayed(server::openSqlite(dir_.path() / "accounts.db", error),
                                   [this] { gate.pass(); });
        };
        server_ = std::make_unique<server::Server>(o, [](const std::string&) {});
        if (!server_->start()) return;
        loop_ = std::thread([this] {
            while (!stop_) server_->serviceOnce(5);
        });
    }
    ~HeldStoreServer() {
        gate.set(true);
        stop_ = true;
        if (loop_.joinable()) loop_.join();
    }
    std::uint16_t port() const { return server_->port(); }
    Gate gate;

  private:
    TempDir dir_;
    std::unique_ptr<server::Server> server_;
    std::atomic<bool> stop_{false};
    std::thread loop_;
};

}  // namespace

TEST(WorkerPool, TheRelayGoesOnWhileTheStoreIsHeldAndAFullQueueIsAnsweredBusy) {
    // One worker, two calls waiting at most: the third call on a held store is refused.
    HeldStoreServer s(1, 2);
    ASSERT_NE(s.port(), 0);
    Client one(s.port()), two(s.port());
    ASSERT_TRUE(one.hello("One"));
    ASSERT_TRUE(two.hello("Two"));
    one.send(net::QuickGame{1, 3, 5});
    two.send(net::QuickGame{1, 3, 5});
    ASSERT_TRUE(one.waitFor<net::RoomReady>());
    ASSERT_TRUE(two.waitFor<net::RoomReady>());

    s.gate.set(false);
    one.send(net::PostScore{5, 60000});  // held on the worker
    ASSERT_TRUE(s.gate.holding(1));
    one.send(net::QueryBoard{5});  // waiting
    Client late(s.port());
    late.send(net::Hello{std::nullopt, "Late"});  // waiting: the queue is full now
    one.send(net::PostScore{5, 59000});
    auto busy = one.waitFor<net::ScoreTaken>();
    ASSERT_TRUE(busy);
    EXPECT_FALSE(busy->ok);
    EXPECT_NE(busy->reason.find("busy"), std::string::npos) << busy->reason;
    Client later(s.port());
    later.send(net::Hello{std::nullopt, "Later"});
    auto refused = later.waitFor<net::Refused>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, net::Refused::Code::kBusy);

    // Every race message goes through while the store holds every call it was given.
    for (std::uint8_t i = 0; i < 20; ++i) {
        one.send(net::Send{{i}});
        auto relayed = two.waitFor<net::Relayed>();
        ASSERT_TRUE(relayed) << int(i);
        EXPECT_EQ(relayed->payload, (std::vector<std::uint8_t>{i}));
    }
    EXPECT_FALSE(one.waitFor<net::ScoreTaken>(Ms(0)));
    EXPECT_FALSE(one.waitFor<net::BoardPage>(Ms(0)));
    EXPECT_FALSE(late.waitFor<net::Welcome>(Ms(0)));

    // Let go, what was held is answered, in the order asked.
    s.gate.set(true);
    auto taken = one.waitFor<net::ScoreTaken>();
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->ok) << taken->reason;
    auto page = one.waitFor<net::BoardPage>();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->top.size(), 1u);
    EXPECT_EQ(page->top[0].score, 60000);
    EXPECT_TRUE(late.waitFor<net::Welcome>());
}
