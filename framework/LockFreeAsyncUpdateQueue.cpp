#include "framework/LockFreeAsyncUpdateQueue.h"

namespace juce
{
LockFreeAsyncUpdateQueue::LockFreeAsyncUpdateQueue() = default;

LockFreeAsyncUpdateQueue::~LockFreeAsyncUpdateQueue()
{
    cancelPendingUpdate();
    worker.waitUntilIdle();
    // A trigger that was running while we cancelled may have posted again.
    cancelPendingUpdate();
    // The worker (joined) and the slots go with the members.
}

bool LockFreeAsyncUpdateQueue::post (const Function& fn)
{
    const bool queued = pushToRing (fn);

    if (updatePending.exchange (true))
        return queued; // an update is on its way and runs fn too

    worker.waitUntilIdle();
    worker.post ([this] { triggerAsyncUpdate(); });
    return queued;
}

void LockFreeAsyncUpdateQueue::handleAsyncUpdate()
{
    // Cleared first: a function posted during the drain either runs in this
    // drain or triggers one more update.
    updatePending.store (false);
    stampDrain();
    drainRing (this);
}
} // namespace juce
