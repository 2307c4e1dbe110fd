#pragma once
// Functions that the audio thread hands to the message thread.
//
// post() (audio thread) pushes the function into a lock-free ring and, unless
// an update is already on its way, wakes the queue's trigger thread, which
// calls juce::AsyncUpdater::triggerAsyncUpdate: the audio thread never posts
// a message to the message loop itself. The wake-up is a semaphore post
// (an atomic increment plus, when the trigger thread sleeps, a futex wake),
// so post() neither locks, allocates nor waits, even while the trigger thread
// is still busy with a previous trigger: the semaphore counts the wake-up and
// the thread triggers again once it is done.
// handleAsyncUpdate() (message thread) runs every queued function with the
// queue as argument.

#include "framework/LockFreeFunctionQueue.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <thread>

#include <semaphore.h>

namespace juce
{
class LockFreeAsyncUpdateQueue : public AsyncUpdater,
                                 public KVLFunctionRing<std::function<void (LockFreeAsyncUpdateQueue*)>>
{
public:
    using Function = std::function<void (LockFreeAsyncUpdateQueue*)>;

    // Starts the trigger thread. Throws std::system_error when no thread or
    // semaphore can be made.
    LockFreeAsyncUpdateQueue();
    // Cancels a pending update and stops the trigger thread (a trigger in
    // progress finishes first).
    ~LockFreeAsyncUpdateQueue() override;

    // Audio thread (one producer). Returns false when the ring was full and fn
    // was dropped (the message thread is woken all the same). Copying fn is
    // the only possible allocation: functions that capture no more than two
    // pointers are stored inline.
    bool post (const Function& fn);

    // Message thread.
    void handleAsyncUpdate() override;

    // Triggers made so far by the trigger thread (tests).
    uint64_t getTriggerCount() const noexcept { return triggers.load(); }

private:
    void runTriggers();

    sem_t wake;
    std::atomic<bool> stop { false };
    std::atomic<bool> updatePending { false };
    std::atomic<uint64_t> triggers { 0 };
    // Last member: started once everything above exists.
    std::thread triggerThread;
};
} // namespace juce
