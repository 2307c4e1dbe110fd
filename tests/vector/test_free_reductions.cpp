// vDVN_ free functions: reductions, extremum search, whole-array tests, sorting.

#include "free_test_support.h"

#include <algorithm>
#include <numeric>

// Runs each test body below once per element type in RealTypes, with T standing for that type.
// Inputs are small literal arrays, and the calls write results through pointers or return a bool.
// Expected values are written out by hand, except in the reductions test, which recomputes them
// with a plain loop, and the longer sort, which checks properties of the result. Each test builds
// its own data, so none depends on another having run. Exact comparison is used where the result
// is representable, and a tolerance where division or a square root may round.
TYPED_TEST_SUITE(BaselineKernelTyped, RealTypes);

TYPED_TEST(BaselineKernelTyped, Reductions)
{
    using T = TypeParam;
    // Every element, product and partial sum here is a small multiple of a power of two, so the
    // totals are exact in binary floating point whatever the order of addition: sum 12.5, sumSq
    // 104.25, dot -2.75. That is what allows EXPECT_EQ below; a value such as 0.1 would break it.
    // Nine elements also leave a remainder for block sizes of 2, 4 or 8.
    const std::vector<T> a{T(1), T(2), T(3), T(4), T(-5), T(6), T(0.5), T(-2), T(3)};
    const std::vector<T> b{T(2), T(-1), T(0.5), T(3), T(1), T(-2), T(4), T(1), T(0.25)};
    const unsigned int n = static_cast<unsigned int>(a.size());
    T sum = 0, sumSq = 0, dot = 0;
    for (unsigned int i = 0; i < n; ++i)
    {
        sum += a[i];
        sumSq += a[i] * a[i];
        dot += a[i] * b[i];
    }
    // One output variable serves all the calls, so a function that added to the old value instead
    // of overwriting it would fail from the second call on.
    T out = 0;
    vDVN_sum(a.data(), &out, n);
    EXPECT_EQ(out, sum);
    vDVN_mean(a.data(), &out, n);
    EXPECT_NEAR(out, sum / T(n), relTol<T>());
    vDVN_sumSq(a.data(), &out, n);
    EXPECT_EQ(out, sumSq);
    vDVN_meanSq(a.data(), &out, n);
    // EXPECT_NEAR takes an absolute bound, so the relative tolerance is scaled by a number at
    // least as large as the result: 104.25 for a mean square of about 11.58, and 4 below for a
    // root of about 3.4.
    EXPECT_NEAR(out, sumSq / T(n), relTol<T>() * sumSq);
    vDVN_rms(a.data(), &out, n);
    EXPECT_NEAR(out, std::sqrt(sumSq / T(n)), relTol<T>() * 4);
    vDVN_dotProduct(a.data(), b.data(), &out, n);
    EXPECT_EQ(out, dot);
}

TYPED_TEST(BaselineKernelTyped, WorkedReductions)
{
    using T = TypeParam;
    const T a[] = {T(1), T(2)}, b[] = {T(3), T(4)}, c[] = {T(5), T(6)};
    T o1 = 0, o2 = 0;
    // The third array is the shared operand: o1 is a with c, 1*5 + 2*6 = 17, and o2 is b with c,
    // 3*5 + 4*6 = 39.
    vDVN_dotProduct2(a, b, c, &o1, &o2, 2);
    EXPECT_EQ(o1, T(17));
    EXPECT_EQ(o2, T(39));

    // Each square is 9, so the mean is 9 and the root exactly 3, although the plain sum is 0.
    const T r[] = {T(3), T(-3), T(3), T(-3)};
    vDVN_rms(r, &o1, 4);
    EXPECT_EQ(o1, T(3));
    const T m[] = {T(1), T(2), T(3), T(4)};
    vDVN_mean(m, &o1, 4);
    EXPECT_EQ(o1, T(2.5));
}

TYPED_TEST(BaselineKernelTyped, Extremes)
{
    using T = TypeParam;
    const T a[] = {T(2), T(-7), T(5), T(-1)};
    T out = 0;
    vDVN_max(a, &out, 4);
    EXPECT_EQ(out, T(5));
    vDVN_min(a, &out, 4);
    EXPECT_EQ(out, T(-7));
    // The result is the absolute value, 7, not the signed element -7.
    vDVN_maxMag(a, &out, 4);
    EXPECT_EQ(out, T(7));
}

// First and last occurrence: the last one is found by a backward scan whose
// position is converted back to an index into a.
TYPED_TEST(BaselineKernelTyped, IndexSearches)
{
    using T = TypeParam;
    // One row of the table: magnitude picks the function, and location is a plain int so that a
    // row can also pass a number outside the named locations.
    struct IndexCase
    {
        const char* name;
        std::vector<T> a;
        bool magnitude;
        int location;
        T value;
        int index;
    };
    // Repeated extremes tell the two directions apart. In {9, 1, 9} a backward scan stops at
    // position 0, which converts to index 3 - 1 - 0 = 2; in {9, 1, 2} it stops at position 2,
    // giving index 0.
    const IndexCase cases[] = {
        {"max first", {T(1), T(3), T(3), T(2)}, false, 0, T(3), 1},
        {"max last", {T(1), T(3), T(3), T(2)}, false, 1, T(3), 2},
        {"max location 5 acts as last", {T(1), T(3), T(3), T(2)}, false, 5, T(3), 2},
        {"max last, single element", {T(4)}, false, 1, T(4), 0},
        {"max last, at the end", {T(9), T(1), T(9)}, false, 1, T(9), 2},
        {"max last, at the start", {T(9), T(1), T(2)}, false, 1, T(9), 0},
        {"maxMag first", {T(-4), T(2), T(4)}, true, 0, T(4), 0},
        {"maxMag last", {T(-4), T(2), T(4)}, true, 1, T(4), 2},
        {"maxMag last, single element", {T(-6)}, true, 1, T(6), 0},
    };
    for (const IndexCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        T value = 0;
        // -1 is never a valid index, so an output left unwritten shows up as a failure.
        int index = -1;
        const auto loc = static_cast<vDVN_Index_Location>(c.location);
        const unsigned int n = static_cast<unsigned int>(c.a.size());
        if (c.magnitude)
            vDVN_maxMagIndex(c.a.data(), &value, &index, loc, n);
        else
            vDVN_maxIndex(c.a.data(), &value, &index, loc, n);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(index, c.index);
    }

    // This search takes no location; of the equal minima at 1 and 2 it must report the first.
    const T m[] = {T(2), T(1), T(1)};
    T value = 0;
    int index = -1;
    vDVN_minIndex(m, &value, &index, 3);
    EXPECT_EQ(value, T(1));
    EXPECT_EQ(index, 1);
}

// With no elements there is no last element to scan back from: the search
// must not touch memory before the array and stores an index of 0.
TYPED_TEST(BaselineKernelTyped, IndexSearchLastWithNoElements)
{
    using T = TypeParam;
    T value = T(123);
    int index = -1;
    vDVN_maxIndex(static_cast<const T*>(nullptr), &value, &index, vDVN_Index_Last, 0);
    EXPECT_EQ(index, 0);
    // Reset, or the 0 left by the previous call would satisfy the next check by itself.
    index = -1;
    vDVN_maxMagIndex(static_cast<const T*>(nullptr), &value, &index, vDVN_Index_Last, 0);
    EXPECT_EQ(index, 0);
}

TYPED_TEST(BaselineKernelTyped, WholeArrayTests)
{
    using T = TypeParam;
    // Negative zero counts as zero, while NaN and the smallest subnormal do not, so the test must
    // neither use a tolerance nor flush subnormals.
    const T zeros[] = {T(0), T(-0.0)};
    const T zeroNaN[] = {T(0), qnan<T>()};
    const T sub[] = {std::numeric_limits<T>::denorm_min()};
    EXPECT_TRUE(vDVN_isZero(zeros, 2));
    EXPECT_FALSE(vDVN_isZero(zeroNaN, 2));
    EXPECT_FALSE(vDVN_isZero(sub, 1));
    // The cast gives the null pointer an element type. With no elements, isZero and equals are
    // true and containsNaN is false.
    EXPECT_TRUE(vDVN_isZero(static_cast<const T*>(nullptr), 0));

    const T n1[] = {qnan<T>()}, p0[] = {T(+0.0)}, m0[] = {T(-0.0)};
    // Both arguments are the same array, yet NaN differs from itself, so a shortcut on equal
    // pointers would be wrong. The signed zeros next rule out a bytewise comparison.
    EXPECT_FALSE(vDVN_equals(n1, n1, 1));
    EXPECT_TRUE(vDVN_equals(p0, m0, 1));
    EXPECT_TRUE(vDVN_equals(static_cast<const T*>(nullptr), static_cast<const T*>(nullptr), 0));
    const T x[] = {T(1), T(2), T(3)}, y[] = {T(1), T(2), T(4)};
    EXPECT_FALSE(vDVN_equals(x, y, 3));
    EXPECT_TRUE(vDVN_equals(x, y, 2));

    const T infs[] = {inf<T>(), T(1)}, withNaN[] = {T(1), qnan<T>()};
    EXPECT_FALSE(vDVN_containsNaN(infs, 2));
    EXPECT_TRUE(vDVN_containsNaN(withNaN, 2));
    EXPECT_FALSE(vDVN_containsNaN(static_cast<const T*>(nullptr), 0));
}

TYPED_TEST(BaselineKernelTyped, SortIndex)
{
    using T = TypeParam;
    const T a[] = {T(3), T(1), T(2)};
    // expected[k] is the position in a of the k-th element in sorted order: {1, 2, 0} reads a as
    // 1, 2, 3. Type 9 must give the same descending order as type 1.
    struct SortCase
    {
        int type;
        std::vector<int> expected;
    };
    for (const SortCase& c : {SortCase{0, {1, 2, 0}}, SortCase{1, {0, 2, 1}}, SortCase{9, {0, 2, 1}}})
    {
        SCOPED_TRACE(c.type);
        int idx[3] = {-1, -1, -1};
        vDVN_vSortIndex(a, idx, 3, static_cast<vDVN_vSortIndex_Type>(c.type));
        EXPECT_EQ(std::vector<int>(idx, idx + 3), c.expected);
    }
    EXPECT_EQ(a[0], T(3)); // input unchanged

    // A longer array: the values come out ordered.
    std::vector<T> v{T(5), T(-2), T(9), T(0.5), T(7), T(-8), T(3), T(1), T(6), T(-4), T(2), T(8)};
    std::vector<int> idx(v.size());
    vDVN_vSortIndex(v.data(), idx.data(), static_cast<unsigned int>(v.size()), vDVN_vSortIndex_Descending);
    for (std::size_t k = 1; k < idx.size(); ++k)
        EXPECT_GE(v[idx[k - 1]], v[idx[k]]);
    // Order alone would also accept one index repeated throughout, so the sorted copy must equal 0
    // to 11, proving that each position appears exactly once.
    std::vector<int> sorted = idx;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> expected(v.size());
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(sorted, expected);
}
