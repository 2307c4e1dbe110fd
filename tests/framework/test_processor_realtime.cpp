// The audio callback allocates nothing and takes no lock: many blocks of the
// product's effect with every parameter automated and HQ Mode toggled.
//
// Locks are counted by wrapping pthread_mutex_lock (and trylock) in this
// executable: calls made by a thread whose lock counting is on are counted.

#include "support/AllocationCounter.h"

#include "framework/KVLAudioProcessor.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <cmath>
#include <random>

namespace
{
thread_local bool countLocks = false;
thread_local std::size_t lockCount = 0;

using LockFn = int (*) (pthread_mutex_t*);
LockFn realLock()
{
    static LockFn fn = reinterpret_cast<LockFn> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    return fn;
}
LockFn realTryLock()
{
    static LockFn fn = reinterpret_cast<LockFn> (dlsym (RTLD_NEXT, "pthread_mutex_trylock"));
    return fn;
}
// Resolve both before any test runs (dlsym may allocate).
[[maybe_unused]] const bool resolved = (realLock() != nullptr) && (realTryLock() != nullptr);
} // namespace

extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    if (countLocks)
        ++lockCount;
    return realLock() (m);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* m)
{
    if (countLocks)
        ++lockCount;
    return realTryLock() (m);
}

TEST (ProcessorRealtime, LockCounterSeesAMutex)
{
    std::mutex m;
    countLocks = true;
    lockCount = 0;
    m.lock();
    m.unlock();
    countLocks = false;
    EXPECT_EQ (lockCount, 1u);
}

TEST (ProcessorRealtime, NoAllocationNoLockWithAutomationAndHQToggles)
{
    KVLAudioProcessor processor;
    constexpr int kBlock = 512;
    processor.prepareToPlay (48000.0, kBlock);
    processor.dspHost->waitForJobs();

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    std::mt19937 random (7);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    double phase = 0.0;

    std::size_t allocations = 0, locks = 0;
    int swaps = 0;
    bool wasHQ = processor.dspHost->isHQ();
    for (int block = 0; block < 600; ++block)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            const float x = static_cast<float> (0.5 * std::sin (phase));
            phase += 2.0 * 3.14159265358979 * 440.0 / 48000.0;
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }

        lockCount = 0;
        countLocks = true;
        lumeris::test::AllocationCounter counter;
        // Host automation on the audio thread: every parameter but HQ Mode
        // moves every block; HQ Mode flips every 60 blocks.
        for (int p = 0; p < 29; ++p)
            if (p != 20)
                processor.parameters[static_cast<size_t> (p)]->setValue (unit (random));
        if (block % 60 == 30)
            processor.parameters[20]->setValue (processor.parameters[20]->getValue() < 0.5f ? 1.0f : 0.0f);
        processor.processBlock (buffer, midi);
        allocations += counter.stop();
        countLocks = false;
        locks += lockCount;

        // The loop runs faster than real time: let the job thread catch up
        // (outside the counted region), as it would while real audio plays.
        if (block % 60 == 32)
            processor.dspHost->waitForJobs();
        if (processor.dspHost->isHQ() != wasHQ)
        {
            ++swaps;
            wasHQ = processor.dspHost->isHQ();
        }
        for (int i = 0; i < kBlock; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
    EXPECT_GE (swaps, 2);
}
