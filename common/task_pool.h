#pragma once
// The browser's background work queues. Every job carries the generation (the folder it was made
// for); navigation moves the generation on, which drops all queued work for the old folder in one
// step instead of cancelling jobs one by one. A job that already started runs to its end; its
// result carries the generation so that the interface thread can discard it.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Worker count of the thumbnail pool: at least two so that information requests keep moving
// while a slow picture decodes, at most four so that the disk and the interface stay responsive.
unsigned ThumbnailWorkerCount(unsigned hardwareThreads);
// The preview pool only ever has the focused item (and perhaps the one before it) to work on.
inline constexpr unsigned kPreviewWorkerCount = 2;

enum class TaskPosition {
    Front,  // previews: the item the user looks at now goes before everything else
    Back,   // thumbnails and picture information: in the order the list asked for them
};

class TaskPool {
public:
    // The job receives the generation it was queued with (the current one when it runs).
    using Job = std::function<void(uint64_t generation)>;

    // Starts the workers at once (at least one). Throws std::system_error when the system cannot
    // start a thread; the workers already started are stopped first.
    explicit TaskPool(unsigned workerCount);
    // Stops the pool (see Stop).
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Queues the job and wakes one worker; ignored once Stop has begun.
    void Enqueue(uint64_t generation, Job job, TaskPosition position);
    // Makes g the current generation and drops every queued job of another generation.
    void SetGeneration(uint64_t generation);
    uint64_t Generation() const { return current_.load(std::memory_order_acquire); }
    // Drops the queued jobs, lets running jobs finish and waits for every worker to end. Safe to
    // call more than once; must not be called from inside a job of this pool.
    void Stop();

    size_t WorkerCount() const { return workerCount_; }
    // Jobs queued and not yet taken by a worker.
    size_t QueuedCount() const;

private:
    struct Entry {
        uint64_t generation = 0;
        Job job;
    };

    void WorkerLoop();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Entry> queue_;
    // Written under mutex_; atomic so that a worker can compare after releasing the lock.
    std::atomic<uint64_t> current_{0};
    bool stopping_ = false;
    std::vector<std::thread> threads_;
    size_t workerCount_ = 0;
    // Serialises Stop, so that every caller returns only after the workers have ended.
    std::mutex joinMutex_;
};
