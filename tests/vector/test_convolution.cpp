// vConv, vDownsample, vDownsample2 and vSortIndex of DVNSSE41. The filter
// operations are checked bit for bit against a scalar model of their
// accumulation order (groups of outputs, tap blocks, horizontal fold, tap
// remainder, plain sums for the last outputs).
#include "vector/sse41/DVNSSE41.h"
#include "kernel_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace
{

// Compares the SSE4.1 filter and index-sort kernels with known answers, for float and double
// alike. Inputs come from seeded generators, modelFilter recomputes the expected outputs with the
// additions in the kernel's order, and bit patterns are compared, so a mere rounding difference
// fails. Sort results are checked by property instead, as a permutation in the right order, so
// ties may come out either way. Spare slots beside the outputs hold known values that expose stray
// writes.
template <class T>
std::vector<T> randomValues(std::size_t n, unsigned int seed)
{
    std::vector<T> v(n);
    fillRandom(v.data(), n, seed, 10);
    return v;
}

// y[m] = sum_q x(m, q) * f(q) in the kernel's order.
template <class T>
std::vector<T> modelFilter(const std::function<T(int, int)>& x, const std::function<T(int)>& f, int N, int P)
{
    constexpr int L = 16 / sizeof(T);
    // Both counts are rounded down to whole registers. For float (L = 4) with N = 9 and P = 7, NG
    // is 8 and PL is 4: output 8 takes the plain path, and taps 4 to 6 are the remainder.
    const int NG = N / L * L, PL = P / L * L;
    std::vector<T> y(static_cast<std::size_t>(N));
    for (int m = 0; m < N; ++m)
    {
        T sum = T(0);
        if (m < NG)
        {
            // Tap q goes to lane q % L, so for float with P = 13 lane 0 sums taps 0, 4 and 8.
            // Floating-point addition is not associative, so another split would round differently
            // and break the bitwise match.
            T acc[L] = {};
            for (int p = 0; p < PL; p += L)
                for (int j = 0; j < L; ++j)
                    acc[j] = acc[j] + x(m, p + j) * f(p + j);
            // The pairing matters: adding lanes 0 + 2 and 1 + 3 first could round differently.
            sum = L == 4 ? (acc[2] + acc[3]) + (acc[0] + acc[1]) : acc[0] + acc[1];
            // The remainder is added to the folded sum, not to the lanes. When P < L, the fold
            // gives zero and this loop does all the work.
            for (int q = PL; q < P; ++q)
                sum = sum + x(m, q) * f(q);
        }
        else
        {
            for (int q = 0; q < P; ++q)
                sum = sum + x(m, q) * f(q);
        }
        y[m] = sum;
    }
    return y;
}

// Carries no state; it exists so that each typed test runs once with TypeParam = float and once
// with double.
template <class T>
class Filters : public ::testing::Test
{
};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Filters, Types);

TYPED_TEST(Filters, ConvWorkedExamples)
{
    using T = TypeParam;
    DVNSSE41 k;
    const T a[4] = {1, 2, 3, 4};
    const T f[2] = {1, 10};
    T y[3] = {};
    // Output m is a[m] * 1 + a[m + 1] * 10, so the first is 1 + 20 = 21. Three outputs with two
    // taps read N + P - 1 = 4 inputs, exactly the size of a.
    k.vConv(a, 1, f, 1, y, 1, 3, 2);
    EXPECT_EQ(T(21), y[0]);
    EXPECT_EQ(T(32), y[1]);
    EXPECT_EQ(T(43), y[2]);
    // Filter stride -1: F points at the last tap and is read backwards.
    k.vConv(a, 1, f + 1, -1, y, 1, 3, 2);
    // The taps now act as 10, 1, giving 1 * 10 + 2 * 1 = 12.
    EXPECT_EQ(T(12), y[0]);
    EXPECT_EQ(T(23), y[1]);
    EXPECT_EQ(T(34), y[2]);
}

TYPED_TEST(Filters, ConvNoTapsGivesZeroAndNoOutputsWritesNothing)
{
    using T = TypeParam;
    DVNSSE41 k;
    const T a[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const T f[1] = {3};
    std::vector<T> y(10, T(-1));
    // Nine outputs are 8 grouped plus 1 plain for both lane counts, so both paths must replace the
    // -1 fill. Comparing bits also rejects a negative zero, which == would accept.
    k.vConv(a, 1, f, 1, y.data(), 1, 9, 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(bits(T(0)), bits(y[i])) << i;
    EXPECT_EQ(T(-1), y[9]);
    k.vConv(a, 1, f, 1, y.data(), 1, 0, 1);
    EXPECT_EQ(T(-1), y[9]);
    EXPECT_EQ(bits(T(0)), bits(y[0]));
}

TYPED_TEST(Filters, ConvMatchesModelBitForBit)
{
    using T = TypeParam;
    DVNSSE41 k;
    for (int stride : {1, -1, 2})
    {
        // The sizes lie on and around multiples of 2 and 4, so whole groups, remainders and empty
        // runs meet in combination. N = 17 is four float groups and one plain output.
        for (int N : {0, 1, 3, 4, 5, 7, 8, 9, 17})
        {
            for (int P : {0, 1, 3, 4, 5, 7, 8, 13})
            {
                SCOPED_TRACE(::testing::Message() << "stride=" << stride << " N=" << N << " P=" << P);
                // The highest index read is N + P - 2; the extra elements also keep the vector
                // non-empty when N and P are both 0.
                const std::vector<T> a = randomValues<T>(N + P + 1, 100 + N * 31 + P);
                // Stride 2 reads up to taps[2 * P - 2], hence the doubled length.
                const std::vector<T> taps = randomValues<T>(2 * P + 2, 200 + P);
                // For stride -1 the filter pointer is at the last tap.
                const T* f = stride == -1 ? taps.data() + (P > 0 ? P - 1 : 0) : taps.data();
                const std::vector<T> expected = modelFilter<T>(
                    [&](int m, int q) { return a[m + q]; }, [&](int q) { return f[q * stride]; }, N, P);
                std::vector<T> y(N + 1, T(-1));
                k.vConv(a.data(), 1, f, stride, y.data(), 1, static_cast<unsigned int>(N), static_cast<unsigned int>(P));
                for (int m = 0; m < N; ++m)
                    ASSERT_EQ(bits(expected[m]), bits(y[m])) << "m=" << m;
                EXPECT_EQ(T(-1), y[N]) << "wrote past N";
            }
        }
    }
}

TYPED_TEST(Filters, ConvIsOffsetInvariantAcrossAlignments)
{
    using T = TypeParam;
    DVNSSE41 k;
    // Both sizes are odd, so outputs and taps leave a remainder for two lanes as well as for four.
    const int N = 23, P = 11;
    std::vector<T> base = randomValues<T>(N + P + 4, 5);
    const std::vector<T> taps = randomValues<T>(P, 6);
    std::vector<T> y0(N), y1(N);
    std::vector<T> shifted(base.size() + 3);
    // Three elements are 12 bytes for float and 24 for double. Neither is a multiple of 16, so the
    // two inputs cannot both be 16-byte aligned.
    std::copy(base.begin(), base.end(), shifted.begin() + 3);
    k.vConv(base.data(), 1, taps.data(), 1, y0.data(), 1, N, P);
    k.vConv(shifted.data() + 3, 1, taps.data(), 1, y1.data(), 1, N, P);
    for (int m = 0; m < N; ++m)
        EXPECT_EQ(bits(y0[m]), bits(y1[m])) << m;
}

TYPED_TEST(Filters, DownsampleWorkedExample)
{
    using T = TypeParam;
    DVNSSE41 k;
    const T a[5] = {1, 2, 3, 4, 5};
    const T f[3] = {1, 10, 100};
    T y[2];
    // The argument order differs from vConv: the tap count comes before the output, and the output
    // count is last. Output m starts at a[2 * m], so the second one reads a[2] to a[4].
    k.vDownsample(a, 2, f, 3, y, 2);
    EXPECT_EQ(T(1 + 20 + 300), y[0]);
    EXPECT_EQ(T(3 + 40 + 500), y[1]);
}

TYPED_TEST(Filters, DownsampleMatchesModelAndPairMatchesSingles)
{
    using T = TypeParam;
    DVNSSE41 k;
    for (int D : {1, 2, 3})
    {
        for (int N : {0, 1, 2, 4, 5, 7, 9})
        {
            for (int P : {0, 1, 3, 4, 6, 9, 16})
            {
                SCOPED_TRACE(::testing::Message() << "D=" << D << " N=" << N << " P=" << P);
                const std::size_t len = static_cast<std::size_t>(N * D + P + 1);
                const std::vector<T> a1 = randomValues<T>(len, 1 + N + P * 7 + D * 97);
                // The second input has its own seed, so a pair kernel that mixed up its two inputs
                // would not pass.
                const std::vector<T> a2 = randomValues<T>(len, 9001 + N + P * 7 + D * 97);
                const std::vector<T> f = randomValues<T>(P + 1, 55 + P);
                const std::vector<T> e1 = modelFilter<T>(
                    [&](int m, int q) { return a1[m * D + q]; }, [&](int q) { return f[q]; }, N, P);
                std::vector<T> y(N + 1, T(-1)), z1(N + 1, T(-1)), z2(N + 1, T(-1)), y2(N + 1, T(-1));
                k.vDownsample(a1.data(), D, f.data(), P, y.data(), N);
                for (int m = 0; m < N; ++m)
                    ASSERT_EQ(bits(e1[m]), bits(y[m])) << "m=" << m;
                EXPECT_EQ(T(-1), y[N]);
                k.vDownsample(a2.data(), D, f.data(), P, y2.data(), N);
                k.vDownsample2(a1.data(), a2.data(), D, f.data(), P, z1.data(), z2.data(), N);
                // Running to m = N compares the spare slot too; y[N] was just shown to hold -1.
                for (int m = 0; m <= N; ++m)
                {
                    ASSERT_EQ(bits(y[m]), bits(z1[m])) << "m=" << m;
                    ASSERT_EQ(bits(y2[m]), bits(z2[m])) << "m=" << m;
                }
            }
        }
    }
}

TYPED_TEST(Filters, SortIndexWorkedExamples)
{
    using T = TypeParam;
    DVNSSE41 k;
    const T v[3] = {3, 1, 2};
    int idx[3] = {-1, -1, -1};
    // The result lists positions, not ranks: 1, 2, 0 says that the smallest value is at v[1].
    // Ranks would be 2, 0, 1.
    k.vSortIndex(v, idx, 3, true);
    EXPECT_EQ(1, idx[0]);
    EXPECT_EQ(2, idx[1]);
    EXPECT_EQ(0, idx[2]);
    k.vSortIndex(v, idx, 3, false);
    EXPECT_EQ(0, idx[0]);
    EXPECT_EQ(2, idx[1]);
    EXPECT_EQ(1, idx[2]);
    int one[2] = {-1, -1};
    k.vSortIndex(v, one, 0, true);
    EXPECT_EQ(-1, one[0]);
    k.vSortIndex(v, one, 1, false);
    EXPECT_EQ(0, one[0]);
    EXPECT_EQ(-1, one[1]);
}

// Checks that idx is a permutation of 0 .. n-1 ordering the values, with every
// NaN after all numbers.
template <class T>
void expectSortedPermutation(const std::vector<T>& v, const int* idx, bool ascending)
{
    const int n = static_cast<int>(v.size());
    std::vector<bool> seen(v.size(), false);
    for (int i = 0; i < n; ++i)
    {
        // The range is checked before the index is used on seen and v. A failed ASSERT leaves only
        // this helper, so the calling test goes on with its next case.
        ASSERT_GE(idx[i], 0);
        ASSERT_LT(idx[i], n);
        ASSERT_FALSE(seen[idx[i]]) << "index repeated";
        seen[idx[i]] = true;
    }
    bool inNaNs = false;
    for (int i = 0; i < n; ++i)
    {
        const T x = v[idx[i]];
        if (std::isnan(x))
        {
            inNaNs = true;
            continue;
        }
        ASSERT_FALSE(inNaNs) << "number after a NaN at " << i;
        if (i > 0)
        {
            // prev is a number here, since a NaN before x would have failed the check above. LE
            // and GE rather than LT and GT let duplicates through.
            const T prev = v[idx[i - 1]];
            if (ascending)
                ASSERT_LE(prev, x) << i;
            else
                ASSERT_GE(prev, x) << i;
        }
    }
}

TYPED_TEST(Filters, SortIndexOrdersRandomValuesWithDuplicates)
{
    using T = TypeParam;
    DVNSSE41 k;
    std::mt19937 rng(4);
    std::uniform_int_distribution<int> d(-20, 20);
    for (bool ascending : {true, false})
    {
        // The 500 values are drawn from 41 multiples of 0.5, so duplicates are certain, and each
        // is exact in both types.
        std::vector<T> v(500);
        for (auto& x : v)
            x = static_cast<T>(d(rng)) * T(0.5);
        std::vector<int> idx(v.size());
        k.vSortIndex(v.data(), idx.data(), static_cast<unsigned int>(v.size()), ascending);
        expectSortedPermutation(v, idx.data(), ascending);
    }
}

TYPED_TEST(Filters, SortIndexWithNaNsStaysInsideTheArrayAndPutsNaNsLast)
{
    using T = TypeParam;
    DVNSSE41 k;
    const T nan = std::numeric_limits<T>::quiet_NaN();
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_int_distribution<int> pick(0, 2);
    for (bool ascending : {true, false})
    {
        for (unsigned int n : {2u, 17u, 40u, 1000u})
        {
            std::vector<T> v(n);
            for (auto& x : v)
                x = pick(rng) == 0 ? nan : static_cast<T>(u(rng));
            // The random third of NaNs could miss a short array; this one makes sure that even n =
            // 2 has one. NaN compares false with everything, so a plain < is no valid sort order
            // and could lead a sort out of its range.
            v[0] = nan;
            // Guard slots around the index array catch any write outside it.
            const int guard = 0x5A5A5A5A;
            // For n = 17 the indices fill buf[16] to buf[32], and the upper guard starts at
            // buf[33].
            std::vector<int> buf(n + 32, guard);
            int* idx = buf.data() + 16;
            k.vSortIndex(v.data(), idx, n, ascending);
            for (int g = 0; g < 16; ++g)
            {
                ASSERT_EQ(guard, buf[g]);
                ASSERT_EQ(guard, buf[16 + n + g]);
            }
            expectSortedPermutation(v, idx, ascending);
        }
    }
}

} // namespace
