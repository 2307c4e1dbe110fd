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
