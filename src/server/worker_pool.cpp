#include "server/worker_pool.h"

#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace server {

namespace {
// How far below the loop's share of a busy core a worker runs (nice levels).
constexpr int kWorkerNice = 10;
}  // namespace

InheritingMutex::InheritingMutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&mutex_, &attr);
    pthread_mutexattr_destroy(&attr);
}

InheritingMutex::~InheritingMutex() {
    pthread_mutex_destroy(&mutex_);
}

void InheritingMutex::lock() {
    pthread_mutex_lock(&mutex_);
}

void InheritingMutex::unlock() {
    pthread_mutex_unlock(&mutex_);
}

WorkerPool::WorkerPool(size_t workers, size_t queueLimit)
    : limit_(std::max<size_t>(queueLimit, 1)) {
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    for (size_t i = 0; i < std::max<size_t>(workers, 1); ++i)
        threads_.emplace_back([this, i] { serve(i); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    work_.notify_all();
    for (auto& t : threads_) t.join();
    if (wake_ >= 0) ::close(wake_);
}

bool WorkerPool::submit(std::uint64_t key, Work work, Done done) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() >= limit_) return false;
        queue_.push_back({key, std::move(work), std::move(done)});
    }
    ++pending_;
    work_.notify_one();
    return true;
}

void WorkerPool::serve(size_t worker) {
    // Below the loop that started it: a server run at a real-time priority (chrt) leaves it for
    // the normal policy, and under the normal one a worker is niced, so work that runs long on
    // the loop's core waits for the relay, not the relay for it. Lowering is always allowed.
    sched_param normal{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
    std::unique_lock lock(mutex_);
    for (;;) {
        // The oldest job whose key is not being worked: an older job of the same key is either
        // being worked or ahead of it in the queue, so one key's jobs keep their order.
        auto next = queue_.end();
        work_.wait(lock, [&] {
            if (stopping_) return true;
            next = std::find_if(queue_.begin(), queue_.end(), [&](const Job& j) {
                return j.key == kNoKey || !busy_.count(j.key);
            });
            return next != queue_.end();
        });
        if (stopping_) return;
        Job job = std::move(*next);
        queue_.erase(next);
        if (job.key != kNoKey) busy_.insert(job.key);
        ++working_;
        lock.unlock();
        job.work(worker);
        lock.lock();
        --working_;
        if (job.key != kNoKey) busy_.erase(job.key);
        finished_.push_back(std::move(job.done));
        std::uint64_t one = 1;
        // The counter only has to be non-zero: a full one (never reached) would still wake.
        [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
        // A job of the key just freed may now be taken by any worker.
        if (job.key != kNoKey) work_.notify_all();
        if (working_ == 0 && queue_.empty()) idle_.notify_all();
    }
}

size_t WorkerPool::runCompletions() {
    std::uint64_t count = 0;
    [[maybe_unused]] auto n = ::read(wake_, &count, sizeof count);
    std::vector<Done> ready;
    {
        std::lock_guard lock(mutex_);
        ready.swap(finished_);
    }
    for (auto& done : ready) {
        --pending_;
        if (done) done();
    }
    return ready.size();
}

void WorkerPool::drain() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    pending_ -= queue_.size();
    queue_.clear();
    idle_.wait(lock, [&] { return working_ == 0; });
}

}  // namespace server
