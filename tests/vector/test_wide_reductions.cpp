// Differential tests of the reductions of every kernel class beyond the
// baseline: each sum is the scalar model of the class's grouping (partial sums
// per lane and accumulator, the fold, the halving of 512-bit registers, the
// horizontal sum, the remainder's own fused sum) bit for bit, and close to the
// baseline's sum within the error bound of a sum of n terms.
#include "tests/vector/wide_test_support.h"

namespace
{

// Adjacent pairs are added first, then pairs of pairs. Any count other than 8 takes the four-value
// form, so lanes has to be 8 or 4.
template <class T>
T horizontal(const T* h, int lanes)
{
    if (lanes == 8)
        return ((h[0] + h[1]) + (h[2] + h[3])) + ((h[4] + h[5]) + (h[6] + h[7]));
    return (h[0] + h[1]) + (h[2] + h[3]);
}

// Sum of x(i) * y(i) in the grouping of U accumulators of L lanes.
template <class T, class X, class Y>
T modelSum(X x, Y y, unsigned int n, int U, int L, bool halve)
{
    // The body consumes S elements per round. With U=4, L=8 and n=100, S is 32 and m is 96;
    // element 41 goes to slot 9, which is lane 1 of the second accumulator, and the last four
    // elements are left to the remainder.
    const unsigned int S = static_cast<unsigned int>(U * L);
    const unsigned int m = (n / S) * S;
    std::vector<T> acc(static_cast<std::size_t>(S), T(0));
    for (unsigned int i = 0; i < m; ++i)
        acc[i % S] = mac(x(i), y(i), acc[i % S]);
    // The accumulators are folded into the first one in ascending order, lane by lane, before any
    // lanes are combined. Another order could round differently and break the bit comparison.
    std::vector<T> f(acc.begin(), acc.begin() + L);
    for (int k = 1; k < U; ++k)
        for (int l = 0; l < L; ++l)
            f[static_cast<std::size_t>(l)] = f[static_cast<std::size_t>(l)] + acc[static_cast<std::size_t>(k * L + l)];
    int lanes = L;
    if (halve)
    {
        lanes = L / 2;
        for (int l = 0; l < lanes; ++l)
            f[static_cast<std::size_t>(l)] = f[static_cast<std::size_t>(l)] + f[static_cast<std::size_t>(l + lanes)];
    }
    const T h = horizontal(f.data(), lanes);
    // The remainder starts from zero and joins the body's sum in a single addition. Where n is a
    // multiple of S that addition is left out.
    T r = T(0);
    for (unsigned int i = m; i < n; ++i)
        r = mac(x(i), y(i), r);
    return m == n ? h : r + h;
}

template <class T>
bool withinSumBound(T a, T b, T absSum, unsigned int n)
{
    // This comes first because equal infinities would give a NaN difference and fail the
    // comparison below.
    if (sameOrBothNaN(a, b))
        return true;
    // Sums near the overflow threshold overflow in one grouping and not another.
    if (!(absSum < std::numeric_limits<T>::max() / 4))
        return true;
    // The tolerance scales with the sum of absolute terms, as the sum itself may cancel. For n=8
    // it is 32 epsilon times absSum. The negated comparison above also lets a NaN absSum through,
    // which special values can produce.
    return std::fabs(a - b) <= T(2 * (n + 8)) * std::numeric_limits<T>::epsilon() * absSum;
}

class WideReductions : public WideKernelTest
{
protected:
    template <class T>
    void runAll()
    {
        const bool isD = sizeof(T) == 8;
        const auto dot = row().reductions.at("dotProduct");
        const auto sq = row().reductions.at("sumSq");
        // In each pair, first is the number of accumulators and second the lanes per accumulator,
        // both chosen by precision.
        const int uDot = dot.first.template of<T>(), lDot = dot.second.template of<T>();
        const int uSq = sq.first.template of<T>(), lSq = sq.second.template of<T>();
        const int lMean = row().step("mean", isD);
        for (unsigned int n : testLengths())
            for (unsigned int offset : testOffsets<T>())
                for (bool specials : {false, true})
                    underBothDenormalModes([&](bool daz) {
                        // Only the class under test reads the offset buffers; the baseline and the
                        // model read plain vectors with the same values.
                        WideBuffer<T> a(n, offset), b(n, offset), c(n, offset);
                        const auto va = specialMix<T>(n, n + 11, specials), vb = specialMix<T>(n, n + 12, specials),
                                   vc = specialMix<T>(n, n + 13, specials);
                        std::copy(va.begin(), va.end(), a.data());
                        std::copy(vb.begin(), vb.end(), b.data());
                        std::copy(vc.begin(), vc.end(), c.data());
                        T absAB = 0, absAA = 0, absCA = 0, absCB = 0, absA = 0;
                        for (unsigned int i = 0; i < n; ++i)
                        {
                            absAB += std::fabs(va[i] * vb[i]);
                            absAA += va[i] * va[i];
                            absCA += std::fabs(vc[i] * va[i]);
                            absCB += std::fabs(vc[i] * vb[i]);
                            absA += std::fabs(va[i]);
                        }
                        auto at = [](const std::vector<T>& v) { return [&v](unsigned int i) { return v[i]; }; };
                        T got = 0, got2 = 0, want = 0, want2 = 0;

                        k().dotProduct(a.data(), b.data(), &got, n);
                        base().dotProduct(va.data(), vb.data(), &want, n);
                        ASSERT_TRUE(sameOrBothNaN(modelSum<T>(at(va), at(vb), n, uDot, lDot, row().halvesDot), got))
                            << "dotProduct n=" << n << " offset=" << offset;
                        ASSERT_TRUE(withinSumBound(want, got, absAB, n)) << "dotProduct n=" << n;

                        k().dotProduct2(a.data(), b.data(), c.data(), &got, &got2, n);
                        base().dotProduct2(va.data(), vb.data(), vc.data(), &want, &want2, n);
                        // c is the shared factor: the first result pairs it with a, the second
                        // with b, and both must follow dotProduct's grouping.
                        ASSERT_TRUE(sameOrBothNaN(modelSum<T>(at(vc), at(va), n, uDot, lDot, row().halvesDot), got))
                            << "dotProduct2 first n=" << n;
                        ASSERT_TRUE(sameOrBothNaN(modelSum<T>(at(vc), at(vb), n, uDot, lDot, row().halvesDot), got2))
                            << "dotProduct2 second n=" << n;
                        ASSERT_TRUE(withinSumBound(want, got, absCA, n) && withinSumBound(want2, got2, absCB, n));

                        k().sumSq(a.data(), &got, n);
                        base().sumSq(va.data(), &want, n);
                        const T sq = modelSum<T>(at(va), at(va), n, uSq, lSq, false);
                        ASSERT_TRUE(sameOrBothNaN(sq, got)) << "sumSq n=" << n;
                        ASSERT_TRUE(withinSumBound(want, got, absAA, n)) << "sumSq n=" << n;

                        k().meanSq(a.data(), &got, n);
                        // The model of sumSq is reused: meanSq must be exactly that sum divided by
                        // n. For n=0 this is 0/0, so a NaN is expected.
                        ASSERT_TRUE(sameOrBothNaN(sq / static_cast<T>(n), got)) << "meanSq n=" << n;

                        // mean: one register of plain sums, then the remainder one by one.
                        const unsigned int m = (n / static_cast<unsigned int>(lMean)) * static_cast<unsigned int>(lMean);
                        std::vector<T> lanes(static_cast<std::size_t>(lMean), T(0));
                        for (unsigned int i = 0; i < m; ++i)
                            lanes[i % static_cast<unsigned int>(lMean)] += va[i];
                        T sum = horizontal(lanes.data(), lMean);
                        // Unlike in modelSum, the remainder here continues from the horizontal
                        // sum. With lMean=8 and n=10, elements 8 and 9 are added one after the
                        // other to the folded eight.
                        for (unsigned int i = m; i < n; ++i)
                            sum = sum + va[i];
                        k().mean(a.data(), &got, n);
                        base().mean(va.data(), &want, n);
                        ASSERT_TRUE(sameOrBothNaN(sum / static_cast<T>(n), got)) << "mean n=" << n;
                        ASSERT_TRUE(n == 0 || withinSumBound(want, got, absA / static_cast<T>(n), n))
                            << "mean n=" << n << " daz=" << daz;
                    });
    }
};

TEST_P(WideReductions, FloatSumsFollowTheClassGrouping) { runAll<float>(); }
TEST_P(WideReductions, DoubleSumsFollowTheClassGrouping) { runAll<double>(); }

// The ones meet in one lane before they reach 2^24 where the body takes all
// sixteen elements; one at a time through the remainder they round away.
TEST_P(WideReductions, GroupingDecidesWhetherSmallTermsSurvive)
{
    // Floats from 2^24 to 2^25 are 2 apart. Added one at a time, each 1 ties back to 2^24. In a
    // body of two accumulators of eight lanes, elements 1 and 9 share lane 1 and fold to 2, and
    // 2^24+2 is exact.
    std::vector<float> a(16, 0.0f), b(16, 1.0f);
    a[0] = 0x1p24f;
    a[1] = a[9] = 1.0f;
    float r = 0;
    k().dotProduct(a.data(), b.data(), &r, 16);
    const bool bodyTakesSixteen = row().reductions.at("dotProduct").first.f * row().reductions.at("dotProduct").second.f <= 16;
    EXPECT_EQ(r, bodyTakesSixteen ? 0x1p24f + 2.0f : 0x1p24f);
    // z starts nonzero so that a result left unwritten shows. Comparing bits demands +0, since ==
    // would also accept -0.
    float z = -1;
    k().sumSq(a.data(), &z, 0);
    EXPECT_EQ(bits(z), 0u);
    k().mean(a.data(), &z, 0);
    EXPECT_TRUE(std::isnan(z));
}

DVN_INSTANTIATE_WIDE(WideReductions);

} // namespace
