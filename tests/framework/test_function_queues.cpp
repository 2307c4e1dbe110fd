#include "framework/LockFreeAsyncUpdateQueue.h"
#include "framework/LockFreeFunctionQueue.h"

#include "support/AllocationCounter.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Consumer
{
    std::vector<int> seen;
};

using Queue = juce::LockFreeFunctionQueue<Consumer>;

TEST (FunctionQueue, HoldsNinetyNineFunctions)
{
    Queue queue (false);
    Consumer c;
    for (int i = 0; i < 99; ++i)
        EXPECT_TRUE (queue.push ([i] (Consumer* x) { x->seen.push_back (i); })) << i;
    EXPECT_FALSE (queue.push ([] (Consumer* x) { x->seen.push_back (-1); }));
    queue.drain (&c);
    ASSERT_EQ (c.seen.size(), 99u);
    for (int i = 0; i < 99; ++i)
        EXPECT_EQ (c.seen[static_cast<size_t> (i)], i);
    // After a drain, 99 more fit (the indices wrap around).
    for (int i = 0; i < 99; ++i)
        EXPECT_TRUE (queue.push ([] (Consumer*) {}));
    EXPECT_FALSE (queue.push ([] (Consumer*) {}));
}

TEST (FunctionQueue, EditorQueueAcceptsOnlyWhileAConsumerIsAttached)
{
    Queue queue (true);
    Consumer c;
    EXPECT_FALSE (queue.push ([] (Consumer* x) { x->seen.push_back (1); }));
    queue.drain (&c); // first drain attaches
    EXPECT_TRUE (queue.push ([] (Consumer* x) { x->seen.push_back (2); }));
    queue.detach();
    EXPECT_FALSE (queue.push ([] (Consumer* x) { x->seen.push_back (3); }));
    // What was queued before the consumer left runs at the next drain.
    queue.drain (&c);
    EXPECT_EQ (c.seen, (std::vector<int> { 2 }));
}

TEST (FunctionQueue, DrainStampsTheTime)
{
    Queue queue (false);
    const auto before = queue.getLastDrainTime();
    ASSERT_TRUE (lumeris::test::waitUntilClockPasses ([] { return std::chrono::steady_clock::now(); }, before)) << "the clock stood still";
    queue.drain (nullptr);
    EXPECT_GT (queue.getLastDrainTime(), before);
}

TEST (FunctionQueue, PushAndDrainOfSmallFunctionsAllocateNothing)
{
    Queue queue (false);
    Consumer c;
    c.seen.reserve (64);
    void* p1 = &c;
    int value = 5;
    lumeris::test::AllocationCounter counter;
    for (int i = 0; i < 50; ++i)
        queue.push ([p1, value] (Consumer* x) { x->seen.push_back (value + (p1 != nullptr)); });
    queue.drain (&c);
    const size_t allocations = counter.stop();
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (c.seen.size(), 50u);
}

TEST (FunctionQueue, SingleProducerSingleConsumerKeepsOrder)
{
    Queue queue (false);
    Consumer c;
    constexpr int total = 20000;
    std::thread producer ([&]
                          {
                              for (int i = 0; i < total;)
                                  if (queue.push ([i] (Consumer* x) { x->seen.push_back (i); }))
                                      ++i;
                                  else
                                      std::this_thread::yield();
                          });
    while (static_cast<int> (c.seen.size()) < total)
        queue.drain (&c);
    producer.join();
    for (int i = 0; i < total; ++i)
        ASSERT_EQ (c.seen[static_cast<size_t> (i)], i);
}

TEST (FunctionQueue, CapturedStateIsReleasedByTheConsumer)
{
    Queue queue (false);
    auto token = std::make_shared<int> (1);
    queue.push ([token] (Consumer*) {});
    EXPECT_EQ (token.use_count(), 2);
    queue.drain (nullptr);
    EXPECT_EQ (token.use_count(), 1);
}

// The asynchronous queue needs a message manager; this thread is the message thread.
class AsyncQueue : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;

    // Delivers the queue's pending update here (the trigger thread's wake-up may land late on a
    // loaded machine) until `done` holds, within the shared waiting deadline.
    template <typename Done>
    static bool deliverUntil (juce::LockFreeAsyncUpdateQueue& queue, Done done)
    {
        return lumeris::test::waitUntil ([&]
                                         {
                                             queue.handleUpdateNowIfNeeded();
                                             return done();
                                         });
    }
};

TEST_F (AsyncQueue, SeveralPostsTriggerOneUpdateThatRunsAllInOrder)
{
    juce::LockFreeAsyncUpdateQueue queue;
    std::vector<int> order;
    std::thread audio ([&]
                       {
                           for (int i = 0; i < 5; ++i)
                               queue.post ([&order, i] (juce::LockFreeAsyncUpdateQueue*) { order.push_back (i); });
                       });
    audio.join();
    // Wait until the worker's trigger has landed, then deliver it here.
    EXPECT_TRUE (deliverUntil (queue, [&] { return ! order.empty(); })) << "the posted functions never ran";
    EXPECT_EQ (order, (std::vector<int> { 0, 1, 2, 3, 4 }));
    // One update ran them all: nothing is pending any more.
    order.clear();
    queue.handleUpdateNowIfNeeded();
    EXPECT_TRUE (order.empty());
}

TEST_F (AsyncQueue, PostDuringTheDrainIsNotLost)
{
    juce::LockFreeAsyncUpdateQueue queue;
    std::vector<int> order;
    queue.post ([&order] (juce::LockFreeAsyncUpdateQueue* q)
                {
                    order.push_back (1);
                    // Posted while draining (the audio thread may do this at any time).
                    q->post ([&order] (juce::LockFreeAsyncUpdateQueue*) { order.push_back (2); });
                });
    EXPECT_TRUE (deliverUntil (queue, [&] { return order.size() >= 2; })) << "the function posted while draining never ran";
    EXPECT_EQ (order, (std::vector<int> { 1, 2 }));
}

TEST_F (AsyncQueue, FullRingDropsButStillWakes)
{
    juce::LockFreeAsyncUpdateQueue queue;
    int ran = 0;
    int accepted = 0;
    for (int i = 0; i < 120; ++i)
        accepted += queue.post ([&ran] (juce::LockFreeAsyncUpdateQueue*) { ++ran; }) ? 1 : 0;
    EXPECT_EQ (accepted, 99);
    EXPECT_TRUE (deliverUntil (queue, [&] { return ran != 0; })) << "a full ring woke nobody";
    EXPECT_EQ (ran, 99);
}

} // namespace

namespace juce
{
// The Linux message loop's own step (juce_events): runs one pending message.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// The ids of this process's threads.
std::set<std::string> threadIds()
{
    std::set<std::string> ids;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
        ids.insert (task.path().filename().string());
    return ids;
}

// A queue destroyed while the wake-up of a post is still on its way: the destructor waits for
// the trigger thread (a trigger in progress finishes first), so that thread never touches the
// freed queue, and the posted function, cancelled with the queue, never runs. The released
// queue is kept poisoned until its trigger thread has gone, so a write into it shows here.
TEST_F (AsyncQueue, DestroyingRightAfterAPostWaitsForTheTrigger)
{
    // One queue first: a sanitizer starts a thread of its own at the first thread made.
    juce::LockFreeAsyncUpdateQueue().post ([] (juce::LockFreeAsyncUpdateQueue*) {});
    int ran = 0;
    size_t writtenAfterRelease = 0;
    for (int i = 0; i < 200; ++i)
    {
        const auto before = threadIds();
        auto queue = std::make_unique<juce::LockFreeAsyncUpdateQueue>();
        std::vector<std::string> trigger; // the queue's thread
        for (const auto& id : threadIds())
            if (before.count (id) == 0)
                trigger.push_back (id);
        queue->post ([&ran] (juce::LockFreeAsyncUpdateQueue*) { ++ran; });
        lumeris::test::beginFreeQuarantine();
        queue.reset();
        // The thread has ended once the destructor returned (the kernel may take a moment to
        // take it off the list): one left running would still write into the queue.
        const bool ended = lumeris::test::waitUntil ([&] {
            for (const auto& id : trigger)
                if (std::filesystem::exists ("/proc/self/task/" + id))
                    return false;
            return true;
        });
        writtenAfterRelease += lumeris::test::endFreeQuarantine();
        ASSERT_EQ (trigger.size(), 1u) << "threads started with the queue";
        ASSERT_TRUE (ended) << "the trigger thread outlived its queue";
    }
    EXPECT_EQ (writtenAfterRelease, 0u) << "blocks written after the queue was released";

    // Every message the queues' triggers posted is delivered before this one: none ran a function.
    bool delivered = false;
    juce::MessageManager::callAsync ([&delivered] { delivered = true; });
    EXPECT_TRUE (lumeris::test::waitUntil ([&] {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        return delivered;
    })) << "the message loop delivered nothing";
    EXPECT_EQ (ran, 0) << "a function posted to a destroyed queue ran";
}
} // namespace
