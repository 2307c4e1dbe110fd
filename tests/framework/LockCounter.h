#pragma once
// Counts pthread_mutex_lock and pthread_mutex_trylock calls made by a thread
// while its counting is on, by wrapping both functions in the executable that
// includes this header. Include it in ONE source file per test executable.

#include <dlfcn.h>
#include <pthread.h>

#include "support/AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <mutex>

namespace lumeris::test::locks
{
inline thread_local bool counting = false;
inline thread_local std::size_t count = 0;

using LockFn = int (*) (pthread_mutex_t*);
inline LockFn realLock()
{
    static LockFn fn = reinterpret_cast<LockFn> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    return fn;
}
inline LockFn realTryLock()
{
    static LockFn fn = reinterpret_cast<LockFn> (dlsym (RTLD_NEXT, "pthread_mutex_trylock"));
    return fn;
}
// Resolved before any test runs (dlsym may allocate).
[[maybe_unused]] inline const bool resolved = (realLock() != nullptr) && (realTryLock() != nullptr);

// Scoped: resets the calling thread's count and counts until stop().
struct LockCounter
{
    LockCounter() noexcept
    {
        count = 0;
        counting = true;
    }
    ~LockCounter() { counting = false; }
    std::size_t stop() noexcept
    {
        counting = false;
        return count;
    }
};

// Whether both counters see what the calling thread does: a lock and a heap call made here
// are counted (a sanitizer's or a loader's interposition could hide them, and a count of
// zero would then prove nothing).
inline bool countersSeeThisThread()
{
    std::mutex m;
    LockCounter lockCounter;
    lumeris::test::AllocationCounter allocationCounter;
    m.lock();
    m.unlock();
    void* volatile kept = std::malloc (16);
    std::free (kept);
    return lockCounter.stop() > 0 && allocationCounter.stop() > 0;
}
} // namespace lumeris::test::locks

extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    if (lumeris::test::locks::counting)
        ++lumeris::test::locks::count;
    return lumeris::test::locks::realLock() (m);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* m)
{
    if (lumeris::test::locks::counting)
        ++lumeris::test::locks::count;
    return lumeris::test::locks::realTryLock() (m);
}
