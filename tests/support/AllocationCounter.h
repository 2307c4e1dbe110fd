#pragma once
// Counts heap allocations made by the calling thread while counting is on.
//
// Linking lumeris_test_support replaces the global operator new/delete family
// and malloc, calloc, realloc, posix_memalign, aligned_alloc and memalign of the
// test executable. Every allocation made by a thread whose counting flag is set
// increments that thread's count; other threads are not affected.
//
//   lumeris::test::AllocationCounter counter;   // counting starts
//   block.process(...);
//   const size_t n = counter.stop();             // counting ends
//   EXPECT_EQ(n, 0u);
//
// Keep assertions (which may allocate) outside the counted region.

#include <cstddef>

namespace lumeris::test
{
// Turns counting on or off for the calling thread.
void setAllocationCounting(bool on) noexcept;
bool isAllocationCounting() noexcept;
// Allocations counted on the calling thread since the last reset.
std::size_t allocationCount() noexcept;
void resetAllocationCount() noexcept;

// Scoped counter: resets the count and starts counting; stop() (or the
// destructor) ends counting and returns the count.
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t stop() noexcept;
    std::size_t count() const noexcept;

private:
    bool mWasCounting;
    bool mRunning = true;
};
} // namespace lumeris::test
