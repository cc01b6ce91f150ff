/*
 * Jobs reach a single worker thread through a queue, and their continuations come back through a
 * list under the same mutex. Running totals of jobs submitted, done and taken say what is still
 * pending. One worker taking from the front keeps results in order.
 */
#include "engine/services/storage_worker.h"

namespace engine::services {

StorageWorker::StorageWorker() : thread_([this] { run(); }) {}

StorageWorker::~StorageWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void StorageWorker::submit(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ++submitted_;
    }
    wake_.notify_one();
}

std::vector<FrameTask> StorageWorker::take(bool wait) {
    std::unique_lock lock(mutex_);
    // An empty queue would not do as the test, because the job being run has already left it.
    if (wait) finished_.wait(lock, [this] { return done_ == submitted_; });
    std::vector<FrameTask> out;
    out.swap(results_);
    taken_ += out.size();
    return out;
}

std::size_t StorageWorker::outstanding() const {
    std::lock_guard lock(mutex_);
    return submitted_ - taken_;
}

void StorageWorker::waitIdle() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return done_ == submitted_; });
}

void StorageWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and nothing left to do
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // The job runs without the lock, so submit() and take() are not held up by slow work.
        lock.unlock();
        FrameTask then = job ? job() : FrameTask{};
        lock.lock();
        results_.push_back(std::move(then));
        ++done_;
        finished_.notify_all();
    }
}

}  // namespace engine::services
