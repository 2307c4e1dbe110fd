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
//
// Releases (free, operator delete) of non-null pointers are counted the same
// way, separately: freeing can lock inside the allocator just as allocating
// can.
//
//   lumeris::test::AllocationCounter counter;
//   block.process(...);
//   counter.stop();
//   EXPECT_EQ(counter.count(), 0u);
//   EXPECT_EQ(counter.freeCount(), 0u);

#include <cstddef>

namespace lumeris::test
{
// Turns counting on or off for the calling thread.
void setAllocationCounting(bool on) noexcept;
bool isAllocationCounting() noexcept;
// Allocations counted on the calling thread since the last reset.
std::size_t allocationCount() noexcept;
void resetAllocationCount() noexcept;
// Releases of non-null pointers counted on the calling thread since the last reset.
std::size_t freeCount() noexcept;
void resetFreeCount() noexcept;

// Heap calls claimed by a classifier, counted apart. A test that drives code it does not check
// (a host's) around code it checks (a plug-in's) installs a classifier on the calling thread:
// every heap call counted there is handed to it, and those it claims are counted once more,
// in claimedCount() and claimedFreeCount(). The classifier runs inside the allocator, so it
// must not allocate or throw; a heap call made inside it is counted but not handed to it.
// nullptr removes it.
using HeapCallClassifier = bool (*)() noexcept;
void setHeapCallClassifier(HeapCallClassifier classifier) noexcept;

// Freed-memory quarantine, to see writes into released memory in a normal
// build: while it is on for the calling thread, every block that thread
// releases is filled with kFreedPoison and kept instead of being given back.
// endFreeQuarantine() ends it, gives the kept blocks back and returns how
// many of them were written to after their release. At most
// kMaxQuarantined blocks are kept; later releases are given back at once.
constexpr unsigned char kFreedPoison = 0xA5;
constexpr std::size_t kMaxQuarantined = 65536;
void beginFreeQuarantine() noexcept;
std::size_t endFreeQuarantine() noexcept;

// Scoped counter: resets both counts and starts counting; stop() (or the
// destructor) ends counting and returns the allocation count.
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t stop() noexcept;
    std::size_t count() const noexcept;
    // Releases counted since construction (read after stop()).
    std::size_t freeCount() const noexcept;
    // Of those, the allocations and releases the thread's classifier claimed.
    std::size_t claimedCount() const noexcept;
    std::size_t claimedFreeCount() const noexcept;

private:
    bool mWasCounting;
    bool mRunning = true;
};
} // namespace lumeris::test
