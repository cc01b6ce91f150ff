#pragma once
// Work that would make the server's network loop wait (a visit to the
// database, the proof of a replay) runs on a few threads of its own, and what
// it found comes back to the loop, which alone touches ENet, the clients and
// the rooms. A relay message never waits behind a slow database.
//
//   pool.submit(key,
//               [=](size_t worker) { ... on a worker: no ENet, no room state ... },
//               [=] { ... on the loop, in runCompletions(), after the work ... });
//
// The queue is bounded: a submit beyond it is refused at once, and the caller
// answers "busy" instead of letting memory and waits grow. Jobs of one key
// (a client, an account) run one at a time in the order submitted, so one
// game's requests keep their order; jobs of other keys run side by side.
// The loop sleeps on readyFd() beside its socket and is woken as soon as a
// completion waits. A server may keep one pool per kind of work, so that long
// proofs never hold up sign-ins. Workers run below the loop's priority (the
// normal policy, nice 10), so on a shared core the relay goes first.

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

namespace server {

// A mutex whose holder takes on the priority of whoever waits for it (priority inheritance):
// a worker, running below the loop, that holds the queue when it is preempted is lifted until
// it lets go, so the loop never waits on it behind other work of the machine.
class InheritingMutex {
  public:
    InheritingMutex();
    ~InheritingMutex();
    InheritingMutex(const InheritingMutex&) = delete;
    InheritingMutex& operator=(const InheritingMutex&) = delete;
    void lock();
    void unlock();

  private:
    pthread_mutex_t mutex_;
};

class WorkerPool {
  public:
    // On a worker thread; its number, 0 to workers() - 1, lets each worker keep a connection of
    // its own (a store is used by one thread at a time).
    using Work = std::function<void(size_t worker)>;
    // On the loop's thread, in runCompletions(), once the work has returned.
    using Done = std::function<void()>;
    // Jobs without an order among them.
    static constexpr std::uint64_t kNoKey = 0;

    // workers threads (at least one), and at most queueLimit jobs waiting for one.
    WorkerPool(size_t workers, size_t queueLimit);
    // Jobs being worked are finished; jobs still waiting are dropped, their Done never run.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False, and nothing queued, when queueLimit jobs already wait (or the pool is stopping).
    // Loop only, as are run(), runCompletions(), drain() and pending().
    bool submit(std::uint64_t key, Work work, Done done = {});
    // The work's result handed to its completion: done(work(worker)).
    template <class R>
    bool run(std::uint64_t key, std::function<R(size_t)> work, std::function<void(R)> done) {
        auto result = std::make_shared<std::optional<R>>();
        return submit(
            key, [result, work = std::move(work)](size_t w) { result->emplace(work(w)); },
            [result, done = std::move(done)] {
                if (done && *result) done(std::move(**result));
            });
    }

    // Runs the completions that wait, in the order their work ended; how many ran.
    size_t runCompletions();
    // Readable while a completion waits (an eventfd): poll it beside the socket.
    int readyFd() const { return wake_; }
    // Stops taking jobs, drops those that wait and returns once the workers are idle; the
    // completions of the work that ran are left for runCompletions().
    void drain();

    size_t workers() const { return threads_.size(); }
    size_t queueLimit() const { return limit_; }
    // Jobs submitted and not yet completed (waiting, being worked, or their Done pending).
    size_t pending() const { return pending_; }

  private:
    struct Job {
        std::uint64_t key = kNoKey;
        Work work;
        Done done;
    };
    void serve(size_t worker);

    const size_t limit_;
    int wake_ = -1;
    InheritingMutex mutex_;
    std::condition_variable_any work_, idle_;
    std::deque<Job> queue_;                   // waiting, oldest first
    std::unordered_set<std::uint64_t> busy_;  // keys being worked
    std::vector<Done> finished_;              // completions for the loop, oldest first
    size_t working_ = 0;
    bool stopping_ = false;
    size_t pending_ = 0;  // touched on the loop only
    std::vector<std::thread> threads_;
};

}  // namespace server
