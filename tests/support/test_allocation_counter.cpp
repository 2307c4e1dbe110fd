#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using lumeris::test::AllocationCounter;

namespace
{
// Keeps the compiler from eliding allocations whose results are unused.
void* volatile gSink = nullptr;
template <typename P>
P escape(P p)
{
    gSink = p;
    return p;
}
} // namespace

TEST(AllocationCounter, CountsNewMallocAndAlignedAllocations)
{
    AllocationCounter counter;
    auto* p = escape(new int(3));
    void* m = escape(std::malloc(16));
    void* a = nullptr;
    const int rc = posix_memalign(&a, 64, 128);
    escape(a);
    std::vector<double> v(100);
    escape(v.data());
    const std::size_t n = counter.stop();
    delete p;
    std::free(m);
    std::free(a);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(n, 4u);
}

TEST(AllocationCounter, CountsNothingWithoutAllocations)
{
    std::vector<int> v(64, 1);
    AllocationCounter counter;
    int sum = 0;
    for (int x : v)
        sum += x;
    EXPECT_EQ(counter.stop(), 0u);
    EXPECT_EQ(sum, 64);
}

TEST(AllocationCounter, OtherThreadsAreNotCounted)
{
    AllocationCounter counter;
    std::size_t inThread = 99;
    {
        // Starting the thread allocates on this thread; measure only the worker's own.
        const std::size_t before = lumeris::test::allocationCount();
        std::thread t([&] {
            auto q = std::make_unique<int>(1);
            escape(q.get());
            inThread = lumeris::test::allocationCount();
        });
        t.join();
        (void)before;
    }
    counter.stop();
    EXPECT_EQ(inThread, 0u);
}

TEST(AllocationCounter, StopRestoresCountingOff)
{
    {
        AllocationCounter counter;
        EXPECT_TRUE(lumeris::test::isAllocationCounting());
    }
    EXPECT_FALSE(lumeris::test::isAllocationCounting());
}

TEST(AllocationCounter, CountsReleasesSeparately)
{
    auto* p = escape(new int(3));
    void* m = escape(std::malloc(16));
    auto shared = std::make_shared<std::vector<int>>(8);
    std::weak_ptr<std::vector<int>> weak = shared;
    AllocationCounter counter;
    delete p;
    std::free(m);
    std::free(nullptr);        // not a release
    shared.reset();            // the vector's storage; the block stays for the weak reference
    const std::size_t beforeWeak = counter.freeCount();
    weak.reset();              // the last reference: the block goes
    counter.stop();
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(beforeWeak, 3u);
    EXPECT_EQ(counter.freeCount(), 4u);
}

namespace
{
// A classifier that claims the heap calls made while gInside is set (the "checked code"), and
// one that allocates itself, which must not recurse into itself.
thread_local bool gInside = false;
bool claimInside() noexcept { return gInside; }
thread_local int gAllocatingCalls = 0;
bool claimAllAllocating() noexcept
{
    ++gAllocatingCalls;
    void* volatile p = std::malloc(8);
    std::free(p);
    return true;
}
} // namespace

// The calls made inside the checked code are counted apart, the others only in the totals; a
// classifier's own heap calls are counted but not classified again; removing it stops the
// claims, and a new counter starts the claimed counts at 0.
TEST(AllocationCounter, ClassifierClaimsItsCallsApart)
{
    lumeris::test::setHeapCallClassifier(claimInside);
    AllocationCounter counter;
    void* host = escape(std::malloc(16));
    gInside = true;
    auto* plugin = escape(new int(1));
    delete plugin;
    void* pluginMalloc = escape(std::malloc(32));
    gInside = false;
    std::free(host);
    gInside = true;
    std::free(pluginMalloc);
    gInside = false;
    counter.stop();
    lumeris::test::setHeapCallClassifier(nullptr);
    EXPECT_EQ(counter.count(), 3u);
    EXPECT_EQ(counter.freeCount(), 3u);
    EXPECT_EQ(counter.claimedCount(), 2u);
    EXPECT_EQ(counter.claimedFreeCount(), 2u);

    lumeris::test::setHeapCallClassifier(claimAllAllocating);
    AllocationCounter second;
    EXPECT_EQ(second.claimedCount(), 0u);
    void* one = escape(std::malloc(16));
    second.stop();
    lumeris::test::setHeapCallClassifier(nullptr);
    std::free(one);
    EXPECT_EQ(gAllocatingCalls, 1);
    EXPECT_EQ(second.count(), 2u); // the call and the classifier's own
    EXPECT_EQ(second.claimedCount(), 1u);
    EXPECT_EQ(second.freeCount(), 1u);
    EXPECT_EQ(second.claimedFreeCount(), 0u);

    gInside = true;
    AllocationCounter withoutClassifier;
    void* unclaimed = escape(std::malloc(16));
    withoutClassifier.stop();
    gInside = false;
    std::free(unclaimed);
    EXPECT_EQ(withoutClassifier.count(), 1u);
    EXPECT_EQ(withoutClassifier.claimedCount(), 0u);
}
