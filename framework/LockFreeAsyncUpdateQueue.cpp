#include "framework/LockFreeAsyncUpdateQueue.h"

#include <cerrno>
#include <system_error>

namespace juce
{
LockFreeAsyncUpdateQueue::LockFreeAsyncUpdateQueue()
{
    if (sem_init (&wake, 0, 0) != 0)
        throw std::system_error (errno, std::generic_category(), "sem_init");
    try
    {
        triggerThread = std::thread ([this] { runTriggers(); });
    }
    catch (...)
    {
        sem_destroy (&wake);
        throw;
    }
}

LockFreeAsyncUpdateQueue::~LockFreeAsyncUpdateQueue()
{
    cancelPendingUpdate();
    stop.store (true);
    sem_post (&wake);
    if (triggerThread.joinable())
        triggerThread.join();
    // A trigger that ran while we cancelled may have posted again.
    cancelPendingUpdate();
    sem_destroy (&wake);
    // The slots go with the ring.
}

bool LockFreeAsyncUpdateQueue::post (const Function& fn)
{
    const bool queued = pushToRing (fn);

    if (updatePending.exchange (true))
        return queued; // an update is on its way and runs fn too

    // Lock-free wake-up of the trigger thread; never waits.
    sem_post (&wake);
    return queued;
}

void LockFreeAsyncUpdateQueue::runTriggers()
{
    for (;;)
    {
        while (sem_wait (&wake) != 0 && errno == EINTR)
        {
        }
        if (stop.load())
            return;
        triggerAsyncUpdate();
        triggers.fetch_add (1);
    }
}

void LockFreeAsyncUpdateQueue::handleAsyncUpdate()
{
    // Cleared first: a function posted during the drain either runs in this
    // drain or triggers one more update. The clear is a read-modify-write so
    // that it synchronises with every producer's exchange before it: a push
    // whose post found the flag still set is visible to the drain below.
    updatePending.exchange (false, std::memory_order_acq_rel);
    stampDrain();
    drainRing (this);
}
} // namespace juce
