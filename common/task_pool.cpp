#include "common/task_pool.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

#include "common/com_init.h"
#include "common/log.h"

unsigned ThumbnailWorkerCount(unsigned hardwareThreads) {
    return std::max(2u, std::min(hardwareThreads, 4u));
}

TaskPool::TaskPool(unsigned workerCount) {
    // A pool without workers would accept jobs and never run them.
    const unsigned count = std::max(workerCount, 1u);
    threads_.reserve(count);
    try {
        for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { WorkerLoop(); });
    } catch (...) {
        // Joinable threads must not be destroyed: end the ones that did start before giving up.
        Stop();
        throw;
    }
    workerCount_ = threads_.size();
}

TaskPool::~TaskPool() { Stop(); }

void TaskPool::Enqueue(uint64_t generation, Job job, TaskPosition position) {
    if (!job) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return;
        if (position == TaskPosition::Front) {
            queue_.push_front(Entry{generation, std::move(job)});
        } else {
            queue_.push_back(Entry{generation, std::move(job)});
        }
    }
    wake_.notify_one();
}

void TaskPool::SetGeneration(uint64_t generation) {
    // The dropped jobs are destroyed outside the lock: their captures may be large or own
    // resources whose release should not hold up the workers.
    std::deque<Entry> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        current_.store(generation, std::memory_order_release);
        auto stale = std::stable_partition(queue_.begin(), queue_.end(),
                                           [generation](const Entry& e) { return e.generation == generation; });
        dropped.insert(dropped.end(), std::make_move_iterator(stale), std::make_move_iterator(queue_.end()));
        queue_.erase(stale, queue_.end());
    }
}

void TaskPool::Stop() {
    std::lock_guard<std::mutex> joinLock(joinMutex_);
    std::deque<Entry> dropped;
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
        threads.swap(threads_);
    }
    wake_.notify_all();
    // The dropped jobs go before the wait for the running ones, so that whatever they hold
    // (captured buffers, handles) is released at once rather than after the slowest job.
    dropped.clear();
    for (std::thread& t : threads) {
        if (t.joinable()) t.join();
    }
}

size_t TaskPool::QueuedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

void TaskPool::WorkerLoop() {
    // Jobs decode pictures through WIC, which needs COM on this thread; ScopedComInit also releases the
    // thread's imaging factory before COM goes away.
    ScopedComInit com(COINIT_MULTITHREADED);
    for (;;) {
        Entry entry;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            entry = std::move(queue_.front());
            queue_.pop_front();
        }
        // The generation may have moved on between queueing and now (or while this entry was
        // being taken): such work is for a folder the user has left.
        if (entry.generation != current_.load(std::memory_order_acquire)) continue;
        try {
            entry.job(entry.generation);
        } catch (const std::exception& e) {
            // One failing job must not end the worker (an escaping exception would end the
            // process); the job's result simply never arrives.
            Log(L"TaskPool: job failed: %S", e.what());
        } catch (...) {
            Log(L"TaskPool: job failed");
        }
    }
}
