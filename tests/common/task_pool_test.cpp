#include "common/task_pool.h"

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Every test orders the threads with latches: the first job of a one-worker pool holds the worker
// while the test arranges the queue, so what happens next does not depend on scheduling. The
// objects the jobs use are declared before the pool, so the pool (and its workers) ends first.
namespace {

// A count-down latch on a mutex and a condition variable. std::latch is not used: with this
// MinGW GCC 12 runtime its wait (the library's generic atomic wait) can miss the final count-down
// and sleep for ever.
class Latch {
public:
    explicit Latch(int count) : count_(count) {}
    void count_down() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ > 0 && --count_ == 0) zero_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        zero_.wait(lock, [this] { return count_ == 0; });
    }
    void arrive_and_wait() {
        count_down();
        wait();
    }

private:
    std::mutex mutex_;
    std::condition_variable zero_;
    int count_;
};

// Which jobs ran, in which order, with which generation.
class Journal {
public:
    TaskPool::Job Job(std::string name, Latch* done = nullptr) {
        return [this, name, done](uint64_t generation) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                names_.push_back(name);
                generations_.push_back(generation);
            }
            if (done) done->count_down();
        };
    }
    std::vector<std::string> Names() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return names_;
    }
    std::vector<uint64_t> Generations() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return generations_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> names_;
    std::vector<uint64_t> generations_;
};

// A job that tells when it has started and then holds its worker until released.
struct Blocker {
    Latch started{1};
    Latch release{1};
    std::atomic<bool> finished{false};
    TaskPool::Job Job() {
        return [this](uint64_t) {
            started.count_down();
            release.wait();
            finished = true;
        };
    }
};

TEST(TaskPool, WorkerCounts) {
    struct Case {
        unsigned hardware, expected;
    };
    for (const Case& c : {Case{0, 2}, Case{1, 2}, Case{2, 2}, Case{3, 3}, Case{4, 4}, Case{8, 4}, Case{64, 4}}) {
        EXPECT_EQ(ThumbnailWorkerCount(c.hardware), c.expected) << c.hardware << " hardware threads";
    }
    TaskPool thumbnails(ThumbnailWorkerCount(std::thread::hardware_concurrency()));
    EXPECT_EQ(thumbnails.WorkerCount(), ThumbnailWorkerCount(std::thread::hardware_concurrency()));
    TaskPool preview(kPreviewWorkerCount);
    EXPECT_EQ(preview.WorkerCount(), 2u);

    // A pool asked for no workers still gets one, so that queued work runs.
    Latch done(1);
    Journal journal;
    TaskPool none(0);
    EXPECT_EQ(none.WorkerCount(), 1u);
    none.Enqueue(0, journal.Job("only", &done), TaskPosition::Back);
    done.wait();
    EXPECT_EQ(journal.Names(), std::vector<std::string>{"only"});
}

TEST(TaskPool, FrontJobsJumpTheQueueBackJobsKeepTheirOrder) {
    Blocker blocker;
    Journal journal;
    Latch done(5);
    TaskPool pool(1);
    pool.SetGeneration(3);
    pool.Enqueue(3, blocker.Job(), TaskPosition::Back);
    blocker.started.wait();

    pool.Enqueue(3, journal.Job("thumb1", &done), TaskPosition::Back);
    pool.Enqueue(3, journal.Job("thumb2", &done), TaskPosition::Back);
    pool.Enqueue(3, journal.Job("preview1", &done), TaskPosition::Front);
    pool.Enqueue(3, journal.Job("thumb3", &done), TaskPosition::Back);
    pool.Enqueue(3, journal.Job("preview2", &done), TaskPosition::Front);
    EXPECT_EQ(pool.QueuedCount(), 5u);
    blocker.release.count_down();
    done.wait();

    EXPECT_EQ(journal.Names(), (std::vector<std::string>{"preview2", "preview1", "thumb1", "thumb2", "thumb3"}));
    // Each job is handed the generation it was queued with.
    EXPECT_EQ(journal.Generations(), (std::vector<uint64_t>(5, 3)));
    EXPECT_EQ(pool.QueuedCount(), 0u);
}

TEST(TaskPool, GenerationChangeDropsQueuedWorkOfOtherGenerations) {
    // Both workers are held, so that nothing queued below can start before the change.
    Blocker blocker;
    Blocker second;
    Journal journal;
    Latch done(3);
    TaskPool pool(2);
    pool.SetGeneration(1);
    pool.Enqueue(1, blocker.Job(), TaskPosition::Back);
    pool.Enqueue(1, second.Job(), TaskPosition::Back);
    blocker.started.wait();
    second.started.wait();

    pool.Enqueue(1, journal.Job("old-a"), TaskPosition::Back);
    pool.Enqueue(2, journal.Job("new-a", &done), TaskPosition::Back);
    pool.Enqueue(1, journal.Job("old-b"), TaskPosition::Front);
    pool.Enqueue(2, journal.Job("new-b", &done), TaskPosition::Back);
    pool.SetGeneration(2);
    EXPECT_EQ(pool.Generation(), 2u);
    // Only the work queued for the new generation is left, in its order.
    EXPECT_EQ(pool.QueuedCount(), 2u);
    pool.Enqueue(2, journal.Job("new-c", &done), TaskPosition::Back);

    // The jobs that were running when the generation changed run to their end.
    blocker.release.count_down();
    second.release.count_down();
    done.wait();
    pool.Stop();
    EXPECT_TRUE(blocker.finished);
    EXPECT_TRUE(second.finished);
    std::vector<std::string> names = journal.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"new-a", "new-b", "new-c"}));
    EXPECT_EQ(journal.Generations(), (std::vector<uint64_t>(3, 2)));
}

TEST(TaskPool, PoppedJobOfAnOldGenerationIsSkipped) {
    // A job queued with a generation that is no longer current is not removed by anything (the
    // change came before it), so the worker takes it from the queue and must skip it there.
    Blocker blocker;
    Journal journal;
    Latch done(2);
    TaskPool pool(1);
    pool.SetGeneration(7);
    pool.Enqueue(7, blocker.Job(), TaskPosition::Back);
    blocker.started.wait();
    pool.Enqueue(6, journal.Job("stale-back"), TaskPosition::Back);
    pool.Enqueue(7, journal.Job("current-1", &done), TaskPosition::Back);
    pool.Enqueue(8, journal.Job("future"), TaskPosition::Back);
    pool.Enqueue(6, journal.Job("stale-front"), TaskPosition::Front);
    pool.Enqueue(7, journal.Job("current-2", &done), TaskPosition::Back);
    EXPECT_EQ(pool.QueuedCount(), 5u);
    blocker.release.count_down();
    // One worker takes the queue in order: once current-2 ran, every entry before it was taken.
    done.wait();
    EXPECT_EQ(pool.QueuedCount(), 0u);
    EXPECT_EQ(journal.Names(), (std::vector<std::string>{"current-1", "current-2"}));
}

TEST(TaskPool, StopDropsQueuedWorkFinishesRunningJobAndJoins) {
    Blocker blocker;
    std::atomic<int> ranAfterStop{0};
    std::atomic<bool> stopReturned{false};
    auto count = [&ranAfterStop](uint64_t) { ++ranAfterStop; };
    TaskPool pool(1);
    pool.Enqueue(0, blocker.Job(), TaskPosition::Back);
    blocker.started.wait();
    for (int i = 0; i < 5; ++i) pool.Enqueue(0, count, i % 2 ? TaskPosition::Front : TaskPosition::Back);
    EXPECT_EQ(pool.QueuedCount(), 5u);

    std::thread stopper([&] {
        pool.Stop();
        stopReturned = true;
    });
    // The only worker is held, so an empty queue means Stop has dropped it.
    while (pool.QueuedCount() != 0) std::this_thread::yield();
    // Stop waits for the running job; new work is refused meanwhile.
    EXPECT_FALSE(stopReturned);
    pool.Enqueue(0, count, TaskPosition::Front);
    EXPECT_EQ(pool.QueuedCount(), 0u);
    blocker.release.count_down();
    stopper.join();

    EXPECT_TRUE(stopReturned);
    EXPECT_TRUE(blocker.finished);
    EXPECT_EQ(ranAfterStop, 0);
    // After Stop: enqueueing is ignored and stopping again is harmless.
    pool.Enqueue(0, count, TaskPosition::Back);
    EXPECT_EQ(pool.QueuedCount(), 0u);
    pool.Stop();
    EXPECT_EQ(ranAfterStop, 0);
}

TEST(TaskPool, DestroyingAPoolWithQueuedWorkRunsNoneOfIt) {
    // The queued jobs hold a token; it goes when the pool drops them, which then lets the running
    // job end so that the destructor's join can finish.
    struct Token {
        explicit Token(Latch* latch) : dropped(latch) {}
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        ~Token() { dropped->count_down(); }
        Latch* dropped;
    };
    Blocker blocker;
    Latch dropped(1);
    std::atomic<int> ran{0};
    std::thread releaser;
    {
        TaskPool pool(1);
        pool.Enqueue(0, blocker.Job(), TaskPosition::Back);
        blocker.started.wait();
        {
            auto token = std::make_shared<Token>(&dropped);
            for (int i = 0; i < 3; ++i) {
                pool.Enqueue(0, [&ran, token](uint64_t) { ++ran; }, TaskPosition::Back);
            }
        }
        releaser = std::thread([&] {
            dropped.wait();
            blocker.release.count_down();
        });
    }
    releaser.join();
    EXPECT_TRUE(blocker.finished);
    EXPECT_EQ(ran, 0);
}

TEST(TaskPool, WorkersRunSideBySideInTheMultithreadedApartment) {
    // Three jobs that can only finish together prove three workers; each looks at its apartment.
    constexpr int kWorkers = 3;
    Latch together(kWorkers);
    Latch done(kWorkers);
    std::atomic<int> inMta{0};
    std::mutex idsMutex;
    std::vector<DWORD> threadIds;
    TaskPool pool(kWorkers);
    for (int i = 0; i < kWorkers; ++i) {
        pool.Enqueue(0,
                     [&](uint64_t) {
                         APTTYPE type{};
                         APTTYPEQUALIFIER qualifier{};
                         if (SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && type == APTTYPE_MTA) ++inMta;
                         {
                             std::lock_guard<std::mutex> lock(idsMutex);
                             threadIds.push_back(GetCurrentThreadId());
                         }
                         together.arrive_and_wait();
                         done.count_down();
                     },
                     TaskPosition::Back);
    }
    done.wait();
    EXPECT_EQ(inMta, kWorkers);
    std::sort(threadIds.begin(), threadIds.end());
    EXPECT_EQ(std::unique(threadIds.begin(), threadIds.end()) - threadIds.begin(), kWorkers);
    EXPECT_TRUE(std::find(threadIds.begin(), threadIds.end(), GetCurrentThreadId()) == threadIds.end());
}

TEST(TaskPool, ManyJobsFromSeveralThreadsRunExactlyOnce) {
    constexpr int kProducers = 4;
    constexpr int kJobsEach = 500;
    constexpr int kJobs = kProducers * kJobsEach;
    std::vector<std::atomic<int>> runs(kJobs);
    std::atomic<int> wrongGeneration{0};
    Latch go(kProducers);
    Latch done(kJobs);
    TaskPool pool(ThumbnailWorkerCount(std::thread::hardware_concurrency()));
    pool.SetGeneration(42);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            go.arrive_and_wait();  // all producers enqueue at once
            for (int i = 0; i < kJobsEach; ++i) {
                const int index = p * kJobsEach + i;
                pool.Enqueue(42,
                             [&, index](uint64_t generation) {
                                 if (generation != 42) ++wrongGeneration;
                                 ++runs[index];
                                 done.count_down();
                             },
                             index % 3 == 0 ? TaskPosition::Front : TaskPosition::Back);
            }
        });
    }
    for (std::thread& t : producers) t.join();
    done.wait();
    pool.Stop();
    int notOnce = 0;
    for (const std::atomic<int>& r : runs) {
        if (r != 1) ++notOnce;
    }
    EXPECT_EQ(notOnce, 0);
    EXPECT_EQ(wrongGeneration, 0);
}

TEST(TaskPool, AFailingJobDoesNotEndItsWorker) {
    Journal journal;
    Latch done(1);
    TaskPool pool(1);
    pool.Enqueue(0, [](uint64_t) { throw std::runtime_error("decoder failed"); }, TaskPosition::Back);
    pool.Enqueue(0, [](uint64_t) { throw 5; }, TaskPosition::Back);
    pool.Enqueue(0, journal.Job("after", &done), TaskPosition::Back);
    done.wait();
    EXPECT_EQ(journal.Names(), std::vector<std::string>{"after"});
}

}  // namespace
