/*
 * Exercises a worker that runs posted jobs one at a time on its own thread: post waits while a job
 * is running, waitUntilIdle waits for the work to end, and the destructor lets a running job
 * finish. To test waiting without relying on sleeps, a Gate holds a job open while a helper
 * watches whether the thread under test has blocked, and the gate opens only afterwards. Jobs
 * capture the tests' locals by reference, so each test drains or destroys its worker before those
 * locals go away.
 */
#include "framework/DVNSingleFunctionWorkThread.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{

// A job that blocks until released, so tests control when it finishes.
struct Gate
{
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    // Atomic because waitEntered polls it without the mutex; open is read and written under the
    // mutex.
    std::atomic<bool> entered { false };

    void wait()
    {
        entered = true;
        std::unique_lock<std::mutex> lock (m);
        // The predicate covers spurious wakeups and a release that came first, in which case the
        // wait returns at once.
        cv.wait (lock, [this] { return open; });
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock (m);
            // Set under the lock so the change cannot fall between a waiter's check of open and
            // its going to sleep, which would lose the notification.
            open = true;
        }
        cv.notify_all();
    }
    void waitEntered()
    {
        while (! entered)
            std::this_thread::yield();
    }
};

TEST (WorkThread, DestroyingAnUnusedWorkerReturns)
{
    auto worker = std::make_unique<DVNSingleFunctionWorkThread>();
    worker->waitUntilIdle(); // idle: returns at once
    worker.reset();
    SUCCEED();
}

TEST (WorkThread, PostedJobsRunOnceInOrderOnTheWorker)
{
    DVNSingleFunctionWorkThread worker;
    std::vector<int> order;
    std::thread::id jobThread;
    for (int i = 0; i < 5; ++i)
        worker.post ([&order, &jobThread, i]
                     {
                         order.push_back (i);
                         jobThread = std::this_thread::get_id();
                     });
    // The vector and the thread id are not atomic, so they are read only once the worker has
    // finished with them.
    worker.waitUntilIdle();
    EXPECT_EQ (order, (std::vector<int> { 0, 1, 2, 3, 4 }));
    EXPECT_NE (jobThread, std::this_thread::get_id());
}

TEST (WorkThread, PosterWaitsWhileTheWorkerIsBusy)
{
    DVNSingleFunctionWorkThread worker;
    Gate gate;
    std::atomic<bool> firstDone { false }, secondRan { false }, secondPostReturned { false };
    worker.post ([&] { gate.wait(); firstDone = true; });
    // Makes sure the first job is already running, so the second post meets a busy worker.
    gate.waitEntered();

    std::atomic<pid_t> posterId { 0 };
    std::thread poster ([&]
                        {
                            posterId = lumeris::test::currentThreadId();
                            // Stores whether the first job had finished, so secondRan also fails
                            // if the two jobs overlap.
                            worker.post ([&] { secondRan = firstDone.load(); });
                            secondPostReturned = true;
                        });
    // Either the poster blocks in post (what the worker promises) or post returns at once.
    ASSERT_TRUE (lumeris::test::waitUntil ([&] { return secondPostReturned || (posterId != 0 && lumeris::test::threadIsBlocked (posterId)); }))
        << "the poster neither returned nor blocked";
    EXPECT_FALSE (secondPostReturned); // still waiting for the first job
    gate.release();
    poster.join();
    worker.waitUntilIdle();
    EXPECT_TRUE (secondRan);
}

TEST (WorkThread, WaitUntilIdleWaitsForTheRunningJob)
{
    DVNSingleFunctionWorkThread worker;
    Gate gate;
    std::atomic<bool> done { false };
    worker.post ([&] { gate.wait(); done = true; });
    gate.waitEntered();
    // The job is released only once this thread blocks in waitUntilIdle, so an early return
    // sees it unfinished.
    const pid_t self = lumeris::test::currentThreadId();
    // Lets the releaser stop polling if waitUntilIdle comes back early; the gate is then still
    // opened and the join below can complete.
    std::atomic<bool> returned { false };
    std::thread releaser ([&]
                          {
                              lumeris::test::waitUntil ([&] { return returned || lumeris::test::threadIsBlocked (self); });
                              // Runs whatever waitUntil reported, because a closed gate would
                              // leave the job, and with it the worker, stuck.
                              gate.release();
                          });
    worker.waitUntilIdle();
    returned = true;
    EXPECT_TRUE (done);
    releaser.join();
}

TEST (WorkThread, DestructorLetsARunningJobFinish)
{
    // The gate and the flag are declared before the worker because the job still uses them while
    // the destructor waits.
    Gate gate;
    std::atomic<bool> finished { false };
    auto worker = std::make_unique<DVNSingleFunctionWorkThread>();
    worker->post ([&] { gate.wait(); finished = true; });
    gate.waitEntered();
    // Released only once this thread blocks in the destructor.
    const pid_t self = lumeris::test::currentThreadId();
    std::atomic<bool> returned { false };
    std::thread releaser ([&]
                          {
                              lumeris::test::waitUntil ([&] { return returned || lumeris::test::threadIsBlocked (self); });
                              gate.release();
                          });
    worker.reset();
    returned = true;
    EXPECT_TRUE (finished);
    releaser.join();
}

TEST (WorkThread, JobPostedJustBeforeDestructionRunsCompletelyOrNotAtAll)
{
    for (int round = 0; round < 50; ++round)
    {
        // Declared outside the inner block so that the worker is gone before the counts are
        // compared. Both 0 and 0 or 1 and 1 pass; 1 and 0 would mean a job cut off midway.
        std::atomic<int> started { 0 }, finished { 0 };
        {
            DVNSingleFunctionWorkThread worker;
            worker.post ([&]
                         {
                             ++started;
                             // Gives the destructor a chance to run while the job is between its
                             // two counts.
                             std::this_thread::yield();
                             ++finished;
                         });
        }
        EXPECT_EQ (started.load(), finished.load());
    }
}

TEST (WorkThread, TwoPostingThreadsEachGetTheirJobRun)
{
    DVNSingleFunctionWorkThread worker;
    std::atomic<int> a { 0 }, b { 0 };
    std::thread t1 ([&] { for (int i = 0; i < 100; ++i) worker.post ([&] { ++a; }); });
    std::thread t2 ([&] { for (int i = 0; i < 100; ++i) worker.post ([&] { ++b; }); });
    t1.join();
    t2.join();
    worker.waitUntilIdle();
    // Each thread posts 100 jobs in competition with the other; one lost or repeated job would
    // show as 99 or 101.
    EXPECT_EQ (a.load(), 100);
    EXPECT_EQ (b.load(), 100);
}

TEST (WorkThread, WhatAJobCapturedIsReleasedOnTheWorker)
{
    struct Probe
    {
        std::thread::id* releasedOn;
        ~Probe() { *releasedOn = std::this_thread::get_id(); }
    };
    std::thread::id releasedOn;
    DVNSingleFunctionWorkThread worker;
    // The job waits until the test has dropped its own references, so the
    // job's capture is the last one whatever the scheduling.
    std::atomic<bool> dropped { false };
    {
        // The temporary Probe also stores this thread's id when it is destroyed at the end of this
        // statement. The final check therefore passes only if the shared copy dies later, on
        // another thread, and overwrites that id.
        auto probe = std::make_shared<Probe> (Probe { &releasedOn });
        worker.post ([probe, &dropped] {
            while (! dropped.load())
                std::this_thread::yield();
        });
    }
    dropped = true;
    worker.waitUntilIdle();
    EXPECT_NE (releasedOn, std::thread::id());
    EXPECT_NE (releasedOn, std::this_thread::get_id());
}

TEST (WorkThread, AThrowingJobDoesNotStopTheWorker)
{
    DVNSingleFunctionWorkThread worker;
    std::atomic<bool> ran { false };
    worker.post ([] { throw std::runtime_error ("job failed"); });
    // This job can run only if the worker's loop survived the exception from the one before.
    worker.post ([&] { ran = true; });
    worker.waitUntilIdle();
    EXPECT_TRUE (ran);
}
} // namespace
