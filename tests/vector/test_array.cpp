// DVNArray: alignment, filling, element access errors, copy semantics.
#include "vector/DVNArray.h"
#include "vector/DVNDispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
// Checks DVNArray through what a caller can observe: size, data pointer, contents, alignment and,
// for large arrays, which pages of memory the operating system holds for it. The fixture pins the
// baseline kernel, which is why most alignment checks ask for 16 bytes; one test switches kernels
// halfway to see how existing and new storage behave. residentPages gives the measured page count
// of a range and pagesOf the full count to compare it with. ramp supplies position-dependent
// contents for the copy tests, and expectOutOfRange checks both the exception type and its exact
// text.
bool alignedTo(const void* p, unsigned int alignment)
{
    return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}

// Runs on the baseline kernel; puts back the best one afterwards.
class ArrayTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a kernel other
    // than the one requested; TearDown still follows.
    void SetUp() override { ASSERT_TRUE(vDVN_vSSETestInit(5, false)); }
    void TearDown() override { vDVN_wrapperReset(); }
};

// Resident pages of [p, p + bytes) (p page aligned); -1 when any page is not mapped.
long residentPages(const void* p, std::size_t bytes)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up, because mincore writes one status byte per page: with 4096-byte pages, 4097 bytes
    // need two flags.
    const std::size_t pages = (bytes + page - 1) / page;
    std::vector<unsigned char> flags(pages);
    // mincore fails when part of the range is unmapped, which is how the tests recognise released
    // storage. The cast only satisfies its signature; the call reports on the range without
    // writing to it.
    if (mincore(const_cast<void*>(p), pages * page, flags.data()) != 0)
        return -1;
    long n = 0;
    // Only the lowest bit of a status byte is defined as "resident"; the others are reserved and
    // must be masked off.
    for (unsigned char f : flags)
        n += f & 1;
    return n;
}

// Uses the same rounding as residentPages, so the two are equal exactly when the whole range is
// resident.
long pagesOf(std::size_t bytes)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return static_cast<long>((bytes + page - 1) / page);
}

template <typename T>
void expectOutOfRange(const DVNArray<T>& a, std::size_t i)
{
    try
    {
        (void)a.at(i);
        // FAIL() returns from this helper, not from the calling test, and needs a void function to
        // do so.
        FAIL() << "at(" << i << ") did not throw";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "DVNArray::at() : index is out of range");
    }
}

TEST_F(ArrayTest, EmptyArrays)
{
    const DVNArray<float> def;
    const DVNArray<float> zero(0, true);
    const DVNArray<int> filled(0, 5);
    for (const DVNArray<float>* a : {&def, &zero})
    {
        EXPECT_EQ(a->size(), 0u);
        EXPECT_TRUE(a->empty());
        EXPECT_EQ(a->data(), nullptr);
        EXPECT_EQ(a->begin(), a->end());
        expectOutOfRange(*a, 0);
    }
    EXPECT_EQ(filled.data(), nullptr);
    DVNArray<char> c;
    // With size 0 and a null pointer, both calls have to return without writing.
    c.fill('x');
    c.clear();
    EXPECT_TRUE(c.empty());
}

TEST_F(ArrayTest, ZeroedArrayAndCheckedAccess)
{
    DVNArray<double> a(5, true);
    ASSERT_EQ(a.size(), 5u);
    for (double v : a)
    {
        // Compares the bit pattern because -0.0 == 0.0 would hide a negative zero.
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        EXPECT_EQ(bits, 0u);
    }
    a.at(4) = 2.5;
    EXPECT_EQ(a[4], 2.5);
    expectOutOfRange(a, 5);
    // The low 32 bits of 2^40 are zero, so a bounds check that narrowed the index to 32 bits would
    // take it for element 0.
    expectOutOfRange(a, std::size_t{1} << 40);
    const DVNArray<double>& ca = a;
    EXPECT_EQ(ca.at(4), 2.5);
    expectOutOfRange(ca, 5);
    EXPECT_EQ(a.back(), 2.5);
    EXPECT_EQ(a.front(), 0.0);
    EXPECT_EQ(a.end() - a.begin(), 5);
}

TEST_F(ArrayTest, FillingConstructorsAndFillForEveryType)
{
    const DVNArray<int> i(3, -7);
    const DVNArray<char> c(4, 'x');
    const DVNArray<short> s(5, short(-300));
    const DVNArray<unsigned int> u(6, 0xDEADBEEFu);
    const DVNArray<float> f(7, 1.5f);
    const DVNArray<double> d(9, -0.25);
    for (int v : i)
        EXPECT_EQ(v, -7);
    for (char v : c)
        EXPECT_EQ(v, 'x');
    for (short v : s)
        EXPECT_EQ(v, -300);
    for (unsigned int v : u)
        EXPECT_EQ(v, 0xDEADBEEFu);
    for (float v : f)
        EXPECT_EQ(v, 1.5f);
    for (double v : d)
        EXPECT_EQ(v, -0.25);
    EXPECT_EQ(i.size(), 3u);
    EXPECT_EQ(c.size(), 4u);
    EXPECT_EQ(d.size(), 9u);

    DVNArray<float> g(13, false);
    g.fill(-2.0f);
    for (float v : g)
        EXPECT_EQ(v, -2.0f);
    g.clear();
    for (float v : g)
    {
        EXPECT_EQ(v, 0.0f);
        // The array held -2 before, and -0.0f would pass the equality above, so the sign is
        // checked separately.
        EXPECT_FALSE(std::signbit(v));
    }
    EXPECT_EQ(g.size(), 13u);

    const DVNArray<float> one(1, 4.0f);
    EXPECT_EQ(one.front(), one.back());
}

TEST_F(ArrayTest, StorageIsAlignedToTheActiveKernel)
{
    for (unsigned int n : {1u, 3u, 17u, 1000u})
    {
        DVNArray<char> c(n, false);
        DVNArray<float> f(n, true);
        DVNArray<double> d(n, 1.0);
        EXPECT_TRUE(alignedTo(c.data(), 16));
        EXPECT_TRUE(alignedTo(f.data(), 16));
        EXPECT_TRUE(alignedTo(d.data(), 16));
    }
    DVNArray<float> early(33, 3.0f);
    const float* earlyData = early.data();
    // Leaves the baseline for the processor's best kernel, whose alignment may be larger than 16;
    // the expectations below therefore ask vDVN_alignment().
    ASSERT_TRUE(vDVN_wrapperReset());
    const unsigned int alignment = vDVN_alignment();
    DVNArray<float> late(33, true);
    EXPECT_TRUE(alignedTo(late.data(), alignment));
    // An array allocated before the kernel changed keeps its storage.
    EXPECT_EQ(early.data(), earlyData);
    EXPECT_EQ(early[32], 3.0f);
    // The result is false when storage was allocated. The new block follows the alignment of the
    // kernel active now, not that of the array's first allocation.
    EXPECT_FALSE(early.allocateArray(8));
    EXPECT_TRUE(alignedTo(early.data(), alignment));
}

TEST_F(ArrayTest, AllocateAndFree)
{
    DVNArray<short> a(10, short(1));
    EXPECT_TRUE(a.allocateArray(0)) << "nothing allocated";
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_FALSE(a.allocateArray(24)) << "storage allocated";
    EXPECT_EQ(a.size(), 24u);
    EXPECT_NE(a.data(), nullptr);
    EXPECT_TRUE(alignedTo(a.data(), 16));
    a.freeArray();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.data(), nullptr);
    // A second release finds a null pointer and must change nothing.
    a.freeArray();
    EXPECT_TRUE(a.empty());
}

// Element i holds i + 0.5, exact in float for the sizes used, so a shifted or truncated copy
// shows: ramp(16) ends in 15.5.
DVNArray<float> ramp(unsigned int n)
{
    DVNArray<float> a(n, false);
    for (unsigned int i = 0; i < n; ++i)
        a[i] = static_cast<float>(i) + 0.5f;
    return a;
}

TEST_F(ArrayTest, CopyConstructionIsDeep)
{
    DVNArray<float> src = ramp(16);
    DVNArray<float> copy(src);
    ASSERT_EQ(copy.size(), 16u);
    EXPECT_NE(copy.data(), src.data());
    EXPECT_TRUE(alignedTo(copy.data(), 16));
    // Writing to the source after the copy proves separate storage: the copy still holds 3 + 0.5.
    src[3] = -1.0f;
    EXPECT_EQ(copy[3], 3.5f);
    const DVNArray<float> empty;
    const DVNArray<float> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.data(), nullptr);
}

TEST_F(ArrayTest, CopyAssignment)
{
    const DVNArray<float> src = ramp(16);

    DVNArray<float> sameSize(16, true);
    const float* kept = sameSize.data();
    sameSize = src;
    EXPECT_EQ(sameSize.data(), kept) << "equal sizes copy into the existing storage";
    for (unsigned int i = 0; i < 16; ++i)
        EXPECT_EQ(sameSize[i], src[i]);

    DVNArray<float> smaller(8, true);
    smaller = src;
    ASSERT_EQ(smaller.size(), 16u);
    EXPECT_NE(smaller.data(), src.data());
    EXPECT_TRUE(alignedTo(smaller.data(), 16));
    EXPECT_EQ(smaller[15], 15.5f);

    smaller = DVNArray<float>();
    EXPECT_TRUE(smaller.empty());
    EXPECT_EQ(smaller.data(), nullptr);

    DVNArray<float> self = ramp(5);
    const float* selfData = self.data();
    DVNArray<float>& alias = self;
    // Self-assignment must not release the storage before reading from it; pointer and contents
    // both stay.
    self = alias;
    EXPECT_EQ(self.data(), selfData);
    EXPECT_EQ(self[4], 4.5f);
}

TEST_F(ArrayTest, MovingCopies)
{
    static_assert(std::is_copy_constructible_v<DVNArray<int>> && std::is_copy_assignable_v<DVNArray<int>>);
    DVNArray<int> src(4, 9);
    // std::move is only a cast. Construction and assignment from an rvalue both copy here, so the
    // source stays usable and code relying on that would break if moves began to steal the
    // storage.
    DVNArray<int> moved(std::move(src));
    ASSERT_EQ(src.size(), 4u) << "the source keeps its contents";
    EXPECT_EQ(src[0], 9);
    EXPECT_EQ(moved[3], 9);
    EXPECT_NE(moved.data(), src.data());
    DVNArray<int> target;
    target = std::move(src);
    EXPECT_EQ(src.size(), 4u);
    EXPECT_EQ(target.size(), 4u);
}

TEST_F(ArrayTest, PointerConversionOnLvaluesOnly)
{
    static_assert(std::is_convertible_v<DVNArray<float>&, float*>);
    static_assert(std::is_convertible_v<const DVNArray<float>&, const float*>);
    static_assert(!std::is_convertible_v<const DVNArray<float>&, float*>);
    // A pointer taken from a temporary would dangle once the temporary is destroyed, so rvalues
    // must not convert.
    static_assert(!std::is_convertible_v<DVNArray<float>, const float*>);
    static_assert(!std::is_convertible_v<DVNArray<float>&&, float*>);
    DVNArray<float> a(3, 1.0f);
    float* p = a;
    EXPECT_EQ(p, a.data());
    // Indexing with any integer type picks the member operator.
    EXPECT_EQ(a[0], 1.0f);
    // The implicit pointer conversion also makes the built-in subscript a candidate; these calls
    // must compile without ambiguity.
    EXPECT_EQ(a[2u], 1.0f);
    EXPECT_EQ(a[std::size_t{1}], 1.0f);
}
} // namespace

// Large storage is a mapping of its own: zero without a clear, resident at once
// from the ordinary constructors, untouched (no memory) with kDVNUntouchedZeros
// until prefault(), and gone from the process as soon as it is released.
TEST_F(ArrayTest, LargeStorageIsAMappingOfItsOwn)
{
    const unsigned int count = static_cast<unsigned int>(kDVNFreshPageBytes / sizeof(double)) * 4;
    const std::size_t bytes = count * sizeof(double);
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

    // One element below the threshold, the largest double array that must not get a mapping.
    DVNArray<double> small(static_cast<unsigned int>(kDVNFreshPageBytes / sizeof(double)) - 1, true);
    EXPECT_FALSE(small.isMapped());

    DVNArray<double> eager(count, true);
    ASSERT_TRUE(eager.isMapped());
    EXPECT_TRUE(alignedTo(eager.data(), static_cast<unsigned int>(page)));
    // Measured before the test reads an element, so the pages were made resident by the
    // constructor and not by the loop below.
    EXPECT_EQ(residentPages(eager.data(), bytes), pagesOf(bytes));
    for (unsigned int i = 0; i < count; i += 997)
        ASSERT_EQ(eager[i], 0.0);

    DVNArray<double> lazy(count, kDVNUntouchedZeros);
    ASSERT_TRUE(lazy.isMapped());
    // Must come before the first access, since even a read could bring a page in.
    EXPECT_EQ(residentPages(lazy.data(), bytes), 0);
    lazy[5] = 3.0;
    lazy.prefault();
    EXPECT_EQ(residentPages(lazy.data(), bytes), pagesOf(bytes));
    EXPECT_EQ(lazy[5], 3.0) << "prefault keeps the contents";
    EXPECT_EQ(lazy[count - 1], 0.0);

    DVNArray<double> copy(lazy);
    ASSERT_TRUE(copy.isMapped());
    EXPECT_NE(copy.data(), lazy.data());
    EXPECT_EQ(copy[5], 3.0);

    // Small storage ignores the tag: it is cleared at once.
    DVNArray<float> smallLazy(64, kDVNUntouchedZeros);
    EXPECT_FALSE(smallLazy.isMapped());
    for (float v : smallLazy)
        EXPECT_EQ(v, 0.0f);

    // Released storage is unmapped at once: nothing stays with the process.
    const void* released = lazy.data();
    // The saved address is passed to mincore only and is not dereferenced after the release.
    lazy.freeArray();
    EXPECT_EQ(residentPages(released, bytes), -1);
    const void* reassigned = copy.data();
    // Assigning a small array has to give up the old mapping, not keep it as spare capacity.
    copy = small;
    EXPECT_FALSE(copy.isMapped());
    EXPECT_EQ(residentPages(reassigned, bytes), -1);
    {
        DVNArray<double> scoped(count, true);
        released = scoped.data();
    }
    EXPECT_EQ(residentPages(released, bytes), -1);
}
