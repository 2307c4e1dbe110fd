// Reductions of DVNSSE41: results are checked bit for bit against a scalar model
// of the fixed summation order (accumulators, fold order, tail handling).
#include "vector/sse41/DVNSSE41.h"
#include "kernel_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace
{

// Scalar model of the block/accumulator/fold/tail order.
//   L lanes, A accumulators; tailIntoH: mean-style tail (added to H directly).
template <class T>
T modelSum(unsigned int n, int L, int A, bool tailIntoH, const std::function<T(unsigned int)>& term)
{
    // A block is L * A elements and only whole blocks go through the accumulators. With n = 21, L
    // = 4, A = 4, B is 16, nb is 16 and the last 5 elements form the tail.
    const int B = L * A;
    const int count = static_cast<int>(n);
    const int nb = (count / B) * B;
    std::vector<T> acc(static_cast<std::size_t>(A * L), T(0));
    for (int i = 0; i < nb; i += B)
        for (int k = 0; k < A; ++k)
            for (int j = 0; j < L; ++j)
                acc[k * L + j] = acc[k * L + j] + term(i + k * L + j);
    // Accumulators are folded lane by lane from left to right, ((acc0 + acc1) + acc2) + acc3 for A
    // = 4. Floating-point addition is not associative, so another grouping could change the last
    // bits.
    std::vector<T> comb(acc.begin(), acc.begin() + L);
    for (int k = 1; k < A; ++k)
        for (int j = 0; j < L; ++j)
            comb[j] = comb[j] + acc[k * L + j];
    // Four lanes are added as two pairs, two lanes directly. If n is below B, the accumulators are
    // still +0 and so is h.
    T h = (L == 4) ? (comb[2] + comb[3]) + (comb[0] + comb[1]) : comb[0] + comb[1];
    if (tailIntoH)
    {
        for (int i = nb; i < count; ++i)
            h = h + term(i);
        return h;
    }
    if (nb == count)
        return h;
    // The tail is summed on its own and added to h once. Adding each term straight to h would
    // round differently.
    T s = T(0);
    for (int i = nb; i < count; ++i)
        s = s + term(i);
    return h + s;
}

// Gives modelSum its parameters per element type. A 16-byte register holds 4 floats or 2 doubles,
// so the sumSq block is 16 floats or 8 doubles, while the dot product block is 8 elements for both
// types.
template <class T>
struct Shape
{
    static constexpr int L = 16 / sizeof(T);
    // Accumulators of sumSq, dotProduct / dotProduct2.
    static constexpr int sumSqA = 4;
    static constexpr int dotA = sizeof(T) == 4 ? 2 : 4;
};

// The lengths sit on and next to multiples of 4, 8 and 16, which gives empty input, tail only,
// blocks only and blocks with a tail. For 1000 floats, sumSq has 62 blocks and a tail of 8.
const unsigned int kLengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 21, 31, 32, 33, 63, 64, 65, 1000};

template <class T>
class Reductions : public ::testing::Test
{
};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Reductions, Types);

TYPED_TEST(Reductions, MatchScalarModelBitForBit)
{
    using T = TypeParam;
    constexpr int L = Shape<T>::L;
    DVNSSE41 k;
    for (bool aligned : {true, false})
    {
        for (unsigned int n : kLengths)
        {
            SCOPED_TRACE(::testing::Message() << "n=" << n << " aligned=" << aligned);
            // b takes the opposite alignment flag to a and c, so the dot products of this test run
            // on mixed input. Two aligned inputs are covered by
            // UnalignedInputGivesSameBitsAsAligned.
            Buffer<T> a(n, aligned), b(n, !aligned), c(n, aligned);
            fillRandom(a.data(), n, 1 + n, 12);
            fillRandom(b.data(), n, 1000 + n, 12);
            fillRandom(c.data(), n, 2000 + n, 12);
            const T* pa = a.data();
            const T* pb = b.data();
            const T* pc = c.data();
            // Each term is returned as T, so a product is rounded before modelSum adds it. The
            // expected bits depend on that separate rounding.
            auto elem = [pa](unsigned int i) { return pa[i]; };
            auto sq = [pa](unsigned int i) { return pa[i] * pa[i]; };
            auto ab = [pa, pb](unsigned int i) { return pa[i] * pb[i]; };
            auto ac = [pa, pc](unsigned int i) { return pa[i] * pc[i]; };
            auto bc = [pb, pc](unsigned int i) { return pb[i] * pc[i]; };

            T out = T(-7), out2 = T(-7);
            k.mean(pa, &out, n);
            // The mean uses a single accumulator and adds the tail directly to h. For n = 0 the
            // model is 0 / 0, and since NaN has many bit patterns the test then asks only for some
            // NaN.
            const T expMean = modelSum<T>(n, L, 1, true, elem) / static_cast<T>(n);
            if (n == 0)
                EXPECT_TRUE(std::isnan(out));
            else
                EXPECT_EQ(bits(expMean), bits(out));

            const T expSumSq = modelSum<T>(n, L, Shape<T>::sumSqA, false, sq);
            k.sumSq(pa, &out, n);
            EXPECT_EQ(bits(expSumSq), bits(out));

            // meanSq must be exactly the sumSq result divided once by n, so expSumSq is reused.
            k.meanSq(pa, &out, n);
            if (n == 0)
                EXPECT_TRUE(std::isnan(out));
            else
                EXPECT_EQ(bits(expSumSq / static_cast<T>(n)), bits(out));

            k.dotProduct(pa, pb, &out, n);
            EXPECT_EQ(bits(modelSum<T>(n, L, Shape<T>::dotA, false, ab)), bits(out));

            // dotProduct2: the shared array is the third argument.
            k.dotProduct2(pa, pb, pc, &out, &out2, n);
            EXPECT_EQ(bits(modelSum<T>(n, L, Shape<T>::dotA, false, ac)), bits(out));
            EXPECT_EQ(bits(modelSum<T>(n, L, Shape<T>::dotA, false, bc)), bits(out2));
        }
    }
}

TYPED_TEST(Reductions, UnalignedInputGivesSameBitsAsAligned)
{
    using T = TypeParam;
    DVNSSE41 k;
    // 203 leaves a tail for each block size in use: 11 after blocks of 16, 3 after blocks of 8 or
    // 4, and 1 after blocks of 2.
    const unsigned int n = 203;
    Buffer<T> a(n, true), au(n, false), b(n, true), bu(n, false);
    fillRandom(a.data(), n, 7, 12);
    fillRandom(b.data(), n, 8, 12);
    // The values are copied, not generated again, so the pairs differ only in alignment.
    for (unsigned int i = 0; i < n; ++i)
    {
        au[i] = a[i];
        bu[i] = b[i];
    }
    T r1, r2, s1, s2;
    k.sumSq(a.data(), &r1, n);
    k.sumSq(au.data(), &r2, n);
    EXPECT_EQ(bits(r1), bits(r2));
    k.mean(a.data(), &r1, n);
    k.mean(au.data(), &r2, n);
    EXPECT_EQ(bits(r1), bits(r2));
    // r1 is the reference for two comparisons, with both inputs unaligned and then with only b
    // unaligned, so it must not be overwritten in between.
    k.dotProduct(a.data(), b.data(), &r1, n);
    k.dotProduct(au.data(), bu.data(), &r2, n);
    EXPECT_EQ(bits(r1), bits(r2));
    // One input aligned, the other not: the unaligned path for both.
    k.dotProduct(a.data(), bu.data(), &r2, n);
    EXPECT_EQ(bits(r1), bits(r2));
    // a is passed as both of the first two arrays, so r1 and r2 are the same product. The second
    // call then mixes aligned and unaligned arrays.
    k.dotProduct2(a.data(), a.data(), b.data(), &r1, &r2, n);
    k.dotProduct2(au.data(), a.data(), bu.data(), &s1, &s2, n);
    EXPECT_EQ(bits(r1), bits(s1));
    EXPECT_EQ(bits(r2), bits(s2));
}

TYPED_TEST(Reductions, EmptyInputStoresPositiveZeroOrNaN)
{
    using T = TypeParam;
    DVNSSE41 k;
    const T x[1] = {T(5)};
    // The outputs start at -1 and are reset between calls, so a kernel that returns early for n =
    // 0 without storing fails. Comparing bits also rejects -0.
    T out = T(-1), out2 = T(-1);
    k.sumSq(x, &out, 0);
    EXPECT_EQ(bits(T(0)), bits(out));
    out = T(-1);
    k.dotProduct(x, x, &out, 0);
    EXPECT_EQ(bits(T(0)), bits(out));
    out = T(-1);
    k.dotProduct2(x, x, x, &out, &out2, 0);
    EXPECT_EQ(bits(T(0)), bits(out));
    EXPECT_EQ(bits(T(0)), bits(out2));
    k.mean(x, &out, 0);
    EXPECT_TRUE(std::isnan(out));
    k.meanSq(x, &out, 0);
    EXPECT_TRUE(std::isnan(out));
}

TYPED_TEST(Reductions, TailSumStartsFromPositiveZero)
{
    using T = TypeParam;
    DVNSSE41 k;
    // n below the block: H = +0 and the result is +0 + tail; a tail of -0
    // terms therefore gives +0.
    const T x[3] = {T(-0.0), T(-0.0), T(-0.0)};
    const T one[3] = {T(1), T(1), T(1)};
    T out = T(5);
    // Each product is -0 * 1 = -0, and +0 + -0 is +0. A comparison by value could not tell the two
    // zeros apart.
    k.dotProduct(x, one, &out, 3);
    EXPECT_EQ(bits(T(0)), bits(out));
}

TYPED_TEST(Reductions, NaNAndInfinityPropagate)
{
    using T = TypeParam;
    DVNSSE41 k;
    // With 20 elements, positions 0 and 5 lie in full blocks. Position 19 is in the tail for sumSq
    // and dotProduct, but in the last full block for mean, whose blocks of 4 or 2 divide 20.
    for (unsigned int pos : {0u, 5u, 19u})
    {
        std::vector<T> x(20, T(1));
        x[pos] = std::numeric_limits<T>::quiet_NaN();
        T out;
        k.sumSq(x.data(), &out, 20);
        EXPECT_TRUE(std::isnan(out)) << pos;
        k.mean(x.data(), &out, 20);
        EXPECT_TRUE(std::isnan(out)) << pos;
        x[pos] = std::numeric_limits<T>::infinity();
        k.dotProduct(x.data(), x.data(), &out, 20);
        EXPECT_EQ(std::numeric_limits<T>::infinity(), out) << pos;
    }
}

TEST(ReductionsFloat, MeanOfSixFoldsLanesBeforeTheTail)
{
    // H = (x2 + x3) + (x0 + x1) = (-1e8 + 1) + (1e8 + 1) = 0 in float; then
    // ((0 + 1) + 1) / 6. A plain left-to-right sum would give 3 / 6.
    DVNSSE41 k;
    // Floats near 1e8 are 8 apart, so adding 1 to 1e8 or -1e8 is lost. Only the two tail ones
    // survive.
    const float x[6] = {1e8f, 1.0f, -1e8f, 1.0f, 1.0f, 1.0f};
    float out = 0;
    k.mean(x, &out, 6);
    EXPECT_EQ(bits(2.0f / 6.0f), bits(out));
}

TEST(ReductionsDouble, MeanOfThreeIsLaneSumThenTail)
{
    DVNSSE41 k;
    // The lanes cancel to 0 before the tail adds 1, giving 1 / 3. If 1.0 were first added to
    // either large value it would be rounded away and the result would be 0.
    const double x[3] = {1e17, -1e17, 1.0};
    double out = 0;
    k.mean(x, &out, 3);
    EXPECT_EQ(((x[0] + x[1]) + x[2]) / 3.0, out);
}

TEST(ReductionsFloat, SumSqOf21UsesFourAccumulatorsAndSeparateTail)
{
    DVNSSE41 k;
    float x[21];
    fillRandom(x, 21, 99, 12);
    float l[4];
    // The order is written out by hand, independently of modelSum: four accumulators per lane over
    // x[0..15], then x[16..20] as a separate tail.
    for (int j = 0; j < 4; ++j)
        l[j] = ((x[j] * x[j] + x[4 + j] * x[4 + j]) + x[8 + j] * x[8 + j]) + x[12 + j] * x[12 + j];
    const float h = (l[2] + l[3]) + (l[0] + l[1]);
    float tail = 0.0f;
    for (int i = 16; i < 21; ++i)
        tail = tail + x[i] * x[i];
    float out = 0;
    k.sumSq(x, &out, 21);
    EXPECT_EQ(bits(h + tail), bits(out));
}

TYPED_TEST(Reductions, DotProduct2EqualsTwoDotProducts)
{
    using T = TypeParam;
    DVNSSE41 k;
    // With blocks of 8, these lengths give tail only (5), one block (8), four blocks and a tail of
    // 5 (37), and blocks only (256).
    for (unsigned int n : {5u, 8u, 37u, 256u})
    {
        std::vector<T> a(n), b(n), c(n);
        fillRandom(a.data(), n, 11, 12);
        fillRandom(b.data(), n, 12, 12);
        fillRandom(c.data(), n, 13, 12);
        T d1, d2, e1, e2;
        k.dotProduct2(a.data(), b.data(), c.data(), &d1, &d2, n);
        k.dotProduct(a.data(), c.data(), &e1, n);
        k.dotProduct(b.data(), c.data(), &e2, n);
        EXPECT_EQ(bits(e1), bits(d1)) << n;
        EXPECT_EQ(bits(e2), bits(d2)) << n;
    }
}

} // namespace
