#pragma once
// Runs the platform's storage work on a thread of its own, so that a frame
// never waits for the disk. Each job runs on the worker and returns what the
// frame thread is to do with its result; the frame thread collects those
// continuations with take(), in the order the jobs were submitted.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/services.h"

namespace engine::services {

class StorageWorker {
  public:
    // Runs on the worker thread; returns the continuation (may be empty).
    using Job = std::function<FrameTask()>;

    StorageWorker();
    // Finishes the jobs already queued (a score posted on the way out is
    // kept), then stops. Continuations not taken yet are dropped.
    ~StorageWorker();
    StorageWorker(const StorageWorker&) = delete;
    StorageWorker& operator=(const StorageWorker&) = delete;

    // Queues a job; called from the frame thread.
    void submit(Job job);
    // Continuations of the jobs finished so far, in submission order. With
    // wait, first waits until every job submitted so far has finished.
    std::vector<FrameTask> take(bool wait);
    // Jobs submitted whose continuations have not been taken yet.
    std::size_t outstanding() const;
    // Blocks until every job submitted so far has finished.
    void waitIdle();

  private:
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;      // a job arrived, or stop
    std::condition_variable finished_;  // a job finished
    std::deque<Job> jobs_;
    std::vector<FrameTask> results_;
    std::size_t submitted_ = 0;
    std::size_t done_ = 0;
    std::size_t taken_ = 0;
    bool stop_ = false;
    std::thread thread_;  // last: starts once everything above exists
};

}  // namespace engine::services
