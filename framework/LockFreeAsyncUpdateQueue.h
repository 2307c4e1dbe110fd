#pragma once
// Functions that the audio thread hands to the message thread.
//
// post() (audio thread) pushes the function into a lock-free ring and, unless
// an update is already on its way, has juce::AsyncUpdater::triggerAsyncUpdate
// called by a worker thread, so the audio thread never posts a message to the
// message loop itself. Its only possible wait is for the worker to finish a
// previous trigger. handleAsyncUpdate() (message thread) runs every queued
// function with the queue as argument.

#include "framework/DVNSingleFunctionWorkThread.h"
#include "framework/LockFreeFunctionQueue.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace juce
{
class LockFreeAsyncUpdateQueue : public AsyncUpdater,
                                 public KVLFunctionRing<std::function<void (LockFreeAsyncUpdateQueue*)>>
{
public:
    using Function = std::function<void (LockFreeAsyncUpdateQueue*)>;

    LockFreeAsyncUpdateQueue();
    // Cancels a pending update and waits for a trigger in progress.
    ~LockFreeAsyncUpdateQueue() override;

    // Audio thread. Returns false when the ring was full and fn was dropped
    // (the message thread is woken all the same).
    bool post (const Function& fn);

    // Message thread.
    void handleAsyncUpdate() override;

private:
    DVNSingleFunctionWorkThread worker;
    std::atomic<bool> updatePending { false };
};
} // namespace juce
