#pragma once
// A background thread that runs one posted function at a time.
//
// post() installs the job and returns at once; a poster that arrives while the
// previous job is still pending or running waits until that job has returned.
// There is no queue: one job slot only. The job runs on the worker with the
// worker's mutex held, so a job must never call post() or waitUntilIdle() on
// its own worker.
//
// The slot is emptied on the worker right after the job has run, so whatever
// the job captured (an effect instance, say) is released on the worker thread,
// never on the poster's.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class DVNSingleFunctionWorkThread
{
public:
    // Starts the worker. Throws std::system_error when no thread can be made.
    DVNSingleFunctionWorkThread();

    // Sets stop, wakes the worker and joins it: a running job finishes first,
    // a job that has not yet begun is dropped unrun.
    ~DVNSingleFunctionWorkThread();

    DVNSingleFunctionWorkThread (const DVNSingleFunctionWorkThread&) = delete;
    DVNSingleFunctionWorkThread& operator= (const DVNSingleFunctionWorkThread&) = delete;
    DVNSingleFunctionWorkThread (DVNSingleFunctionWorkThread&&) = delete;
    DVNSingleFunctionWorkThread& operator= (DVNSingleFunctionWorkThread&&) = delete;

    // Waits while a previous job is pending or running, then installs job and
    // wakes the worker. Copies job (small callables are stored inline).
    // An empty job is ignored.
    void post (std::function<void()> job);

    // Returns once no job is pending or running.
    void waitUntilIdle();

private:
    void run();

    std::thread thread;
    std::function<void()> job;
    std::mutex mutex;
    std::condition_variable condition;
    std::atomic<bool> stop { false };
    std::atomic<bool> busy { false };
};
