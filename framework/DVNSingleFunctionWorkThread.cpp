#include "framework/DVNSingleFunctionWorkThread.h"

DVNSingleFunctionWorkThread::DVNSingleFunctionWorkThread()
{
    // The members above are complete before the worker starts; if the thread
    // cannot be made, std::thread throws and nothing is left behind.
    thread = std::thread ([this] { run(); });
}

DVNSingleFunctionWorkThread::~DVNSingleFunctionWorkThread()
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        stop = true;
    }
    condition.notify_all();
    if (thread.joinable())
        thread.join();
    job = nullptr;
}

void DVNSingleFunctionWorkThread::post (std::function<void()> newJob)
{
    if (! newJob)
        return;
    {
        std::unique_lock<std::mutex> lock (mutex);
        condition.wait (lock, [this] { return ! busy.load(); });
        job = std::move (newJob);
        busy = true;
    }
    condition.notify_all();
}

void DVNSingleFunctionWorkThread::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock (mutex);
    condition.wait (lock, [this] { return ! busy.load(); });
}

void DVNSingleFunctionWorkThread::run()
{
    for (;;)
    {
        if (stop)
            return;

        std::unique_lock<std::mutex> lock (mutex);
        condition.wait (lock, [this] { return busy.load() || stop.load(); });

        if (! stop && busy)
        {
            try
            {
                job();
            }
            catch (...)
            {
                // A failing job must not end the worker (an escaping exception
                // would terminate the process); the job counts as done.
            }
        }
        // Release what the job holds here, on the worker, not in the next post.
        job = nullptr;
        busy = false;
        lock.unlock();
        condition.notify_all();
    }
}
