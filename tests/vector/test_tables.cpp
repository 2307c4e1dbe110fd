// vTabi, vTabiExtrp, vInterpQuad and vPoly of DVNSSE41: checked bit for bit
// against scalar models of the block formula and of the remainder formula, on
// lengths around the block size, aligned and unaligned, in place.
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

// Gives 16 for float and 8 for double. The tests use it to split an array: elements below n / B *
// B are compared with the block formula, the rest with the remainder formula.
template <class T>
constexpr int blockLen()
{
    return 4 * 16 / static_cast<int>(sizeof(T)); // four registers
}

// The draws are made in double and then narrowed, so one seed gives the same table for float and
// double up to rounding, and a failure can be reproduced.
template <class T>
std::vector<T> randomTable(unsigned int m, unsigned int seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    std::vector<T> t(m); // exact size: a read past the end shows under a sanitizer
    for (auto& v : t)
        v = static_cast<T>(u(rng));
    return t;
}

// Positions (after scale/offset) below, inside, at and above the table.
template <class T>
void fillPositions(T* x, unsigned int n, unsigned int m, unsigned int seed, bool withNaN)
{
    // m must be at least 1, since m - 1 is the upper bound of the entry draw and would wrap for an
    // empty table.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-2.0, static_cast<double>(m) + 1.0);
    std::uniform_int_distribution<int> pick(0, 5);
    std::uniform_int_distribution<unsigned int> entry(0, m - 1);
    for (unsigned int i = 0; i < n; ++i)
    {
        // Cases 0 to 2 take one draw in six apiece and the default takes the other half. Random
        // reals alone would hardly ever land exactly on an entry or on m - 1, where the fraction
        // is zero and the upper neighbour would lie past the table.
        switch (pick(rng))
        {
        case 0: x[i] = static_cast<T>(entry(rng)); break;
        case 1: x[i] = static_cast<T>(m - 1); break;
        case 2: x[i] = withNaN && (i % 3 == 0) ? std::numeric_limits<T>::quiet_NaN() : T(-0.0); break;
        default: x[i] = static_cast<T>(u(rng)); break;
        }
    }
}

// Any false comparison returns b, so the operand order decides the result for NaN and for zeros:
// maxLane(NaN, 0) is 0 but maxLane(0, NaN) is NaN, and maxLane(-0.0, 0) is +0. Swapping the
// arguments would change the modelled bits.
template <class T>
T maxLane(T a, T b) // the processor's max: a if a > b, else b
{
    return a > b ? a : b;
}

// As with maxLane, b wins when the comparison is false, so equal or unordered operands give the
// second one.
template <class T>
T minLane(T a, T b) // the processor's min: a if a < b, else b
{
    return a < b ? a : b;
}

// Scalar model of one element; block selects the block formula.
template <class T>
T modelTab(T x, T scale, T offset, const std::vector<T>& t, bool extrapolate, bool block)
{
    // The table needs at least one entry, and at least two when extrapolating, because the end
    // slopes read t[1] and t[last - 1].
    const unsigned int last = static_cast<unsigned int>(t.size()) - 1;
    const T mx = static_cast<T>(last);
    const T sLo = extrapolate ? t[1] - t[0] : T(0);
    const T sHi = extrapolate ? t[last] - t[last - 1] : T(0);
    const T p = x * scale + offset;
    if (block)
    {
        // Clamping comes before truncation. A NaN position becomes 0 here, so the conversion to an
        // index further down stays defined and a plain lookup returns t[0].
        const T a = maxLane(p, T(0));
        const T c = minLane(a, mx);
        const T j = std::trunc(c);
        const T f = c - j;
        const unsigned int ji = static_cast<unsigned int>(j);
        const T lo = t[ji];
        // At c == mx the index is already last, so the upper neighbour is held at last as well.
        // Then hi equals lo, the fraction is 0 and nothing past the table is read.
        const T hi = t[ji < last ? ji + 1 : last];
        if (!extrapolate)
            return (hi - lo) * f + lo;
        // Distance outside the table on either side, zero inside it. With five entries and p =
        // 5.5, mx is 4, below is 0, above is 1.5 and lo is t[4], which gives t[4] + 1.5 * sHi.
        const T below = p - a;
        const T above = p - minLane(p, mx);
        // The order of the additions is part of the model: another grouping rounds differently and
        // would fail the bit comparison.
        return ((below * sLo + above * sHi) + lo) + (hi - lo) * f;
    }
    // The remainder branches on p instead of clamping it. -0.0 is not below zero, so it goes on to
    // the interpolation and yields t[0].
    if (p < T(0))
        return extrapolate ? p * sLo + t[0] : t[0];
    // The strict comparison keeps ji + 1 within the table. NaN fails both comparisons and ends at
    // t[last] in a plain lookup, whereas the block formula gives t[0]; this is one reason the
    // model must know which part an element falls in.
    if (p < mx)
    {
        const T j = std::trunc(p);
        const T f = p - j;
        const unsigned int ji = static_cast<unsigned int>(j);
        // Mathematically equal to lo + (hi - lo) * f in the block, but rounded differently.
        return (T(1) - f) * t[ji] + f * t[ji + 1];
    }
    return extrapolate ? (p - mx) * sHi + t[last] : t[last];
}

// Covers no elements, less than a block, and one below, at and above the block sizes 8 and 16. For
// example 33 is two float blocks or four double blocks plus one remaining element.
const unsigned int kLengths[] = {0, 1, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 50};

template <class T>
class Tables : public ::testing::Test
{
};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Tables, Types);

TYPED_TEST(Tables, LookupsMatchModelBitForBit)
{
    using T = TypeParam;
    DVNSSE41 k;
    const int B = blockLen<T>();
    for (bool extrapolate : {false, true})
    {
        for (unsigned int m : {1u, 2u, 5u, 64u})
        {
            // A single entry has no slope to continue.
            if (extrapolate && m < 2)
                continue;
            const std::vector<T> table = randomTable<T>(m, m);
            for (auto [scale, offset] : {std::pair<T, T>{T(1), T(0)}, {T(0.75), T(0.5)}})
            {
                for (bool aligned : {true, false})
                {
                    for (unsigned int n : kLengths)
                    {
                        SCOPED_TRACE(::testing::Message() << "extrp=" << extrapolate << " M=" << m << " n=" << n
                                                          << " aligned=" << aligned << " scale=" << scale);
                        // One slot more than n holds the sentinel that shows a write past the end.
                        Buffer<T> x(n + 1, aligned), out(n + 1, aligned);
                        fillPositions(x.data(), n, m, n * 13 + m, !extrapolate);
                        out[n] = T(-999);
                        auto call = [&](const T* in, T* o) {
                            if (extrapolate)
                                k.vTabiExtrp(in, scale, offset, table.data(), m, o, n);
                            else
                                k.vTabi(in, scale, offset, table.data(), m, o, n);
                        };
                        call(x.data(), out.data());
                        // For n = 17 this is 16 for both types, so only element 16 is checked
                        // against the remainder formula.
                        const unsigned int nb = n / B * B;
                        for (unsigned int i = 0; i < n; ++i)
                            ASSERT_TRUE(sameValue(modelTab(x[i], scale, offset, table, extrapolate, i < nb), out[i]))
                                << "i=" << i << " x=" << x[i];
                        EXPECT_EQ(T(-999), out[n]) << "wrote past n";
                        // Must follow the model comparison, because it overwrites the positions
                        // that the model reads. The verified out array then serves as the expected
                        // result.
                        call(x.data(), x.data()); // in place
                        for (unsigned int i = 0; i < n; ++i)
                            ASSERT_TRUE(sameValue(out[i], x[i])) << "in place i=" << i;
                    }
                }
            }
        }
    }
}

// Worked values, each in every slot of an array with full blocks and a remainder.
template <class T>
void expectEverywhere(const std::function<void(const T*, T*, unsigned int)>& op, T in, T expected)
{
    // Gives 35 floats or 19 doubles: two full blocks and three remaining elements, so one call
    // exercises both formulas. A failed ASSERT below leaves just this helper, and the calling test
    // goes on with its next value.
    const unsigned int n = 2 * blockLen<T>() + 3;
    std::vector<T> x(n, in), out(n);
    op(x.data(), out.data(), n);
    for (unsigned int i = 0; i < n; ++i)
        ASSERT_EQ(bits(expected), bits(out[i])) << "in=" << in << " i=" << i;
}

TYPED_TEST(Tables, TabiClampsAndHitsEntries)
{
    using T = TypeParam;
    DVNSSE41 k;
    const std::vector<T> t = {T(5), T(-1), T(2.5), T(8)};
    auto tabi = [&](const T* x, T* o, unsigned int n) { k.vTabi(x, T(1), T(0), t.data(), 4, o, n); };
    // Shows that clamping precedes truncation. If -0.5 were truncated first, entry 0 with fraction
    // -0.5 would give 5 + (-1 - 5) * -0.5 = 8 instead of 5.
    expectEverywhere<T>(tabi, T(-0.5), t[0]);
    expectEverywhere<T>(tabi, T(-100), t[0]);
    expectEverywhere<T>(tabi, T(3), t[3]);
    expectEverywhere<T>(tabi, T(100), t[3]);
    expectEverywhere<T>(tabi, T(1), t[1]);
    expectEverywhere<T>(tabi, T(2), t[2]);
    // A single entry: every element is T[0].
    const T single[1] = {T(4.25)};
    auto one = [&](const T* x, T* o, unsigned int n) { k.vTabi(x, T(1), T(0), single, 1, o, n); };
    // With one entry the first and last positions are both 0, so positions below, at and above it
    // all collapse to that entry.
    for (T v : {T(-1), T(0), T(0.5), T(7)})
        expectEverywhere<T>(one, v, single[0]);
}

TYPED_TEST(Tables, ExtrapolationContinuesTheEndSlopes)
{
    using T = TypeParam;
    DVNSSE41 k;
    // Two entries: a straight line T0 + p * (T1 - T0), exact for these values.
    const T two[2] = {T(1), T(3)};
    auto line = [&](const T* x, T* o, unsigned int n) { k.vTabiExtrp(x, T(1), T(0), two, 2, o, n); };
    // The line is 1 + 2p: p = -4 gives -7 through the lower slope and p = 5.5 gives 3 + 2 * 4.5 =
    // 12 through the upper one. All terms are small binary fractions, so bit equality holds in
    // both formulas.
    for (T p : {T(-4), T(-1), T(0), T(0.25), T(0.5), T(1), T(2), T(5.5)})
        expectEverywhere<T>(line, p, T(1) + p * T(2));

    const std::vector<T> t = {T(2), T(2.5), T(-1), T(4), T(7)};
    auto ext = [&](const T* x, T* o, unsigned int n) { k.vTabiExtrp(x, T(1), T(0), t.data(), 5, o, n); };
    // The end slopes differ, 0.5 below and 3 above, so the results are 1.5 here and 10 at position
    // 5. Exchanged slopes would give -1 and 7.5.
    expectEverywhere<T>(ext, T(-1), t[0] - (t[1] - t[0]));
    expectEverywhere<T>(ext, T(5), t[4] + (t[4] - t[3]));
    expectEverywhere<T>(ext, T(4), t[4]);
    expectEverywhere<T>(ext, T(0), t[0]);
}

TYPED_TEST(Tables, ScaleAndOffsetAddressTheTable)
{
    using T = TypeParam;
    DVNSSE41 k;
    const unsigned int m = 4097;
    const std::vector<T> t = randomTable<T>(m, 3);
    // Maps x in [-2, 2] onto positions 0 to 4096. x = 3 becomes 5120, which is 1024 steps beyond
    // the last entry.
    auto ext = [&](const T* x, T* o, unsigned int n) { k.vTabiExtrp(x, T(1024), T(2048), t.data(), m, o, n); };
    expectEverywhere<T>(ext, T(0), t[2048]);
    expectEverywhere<T>(ext, T(-2), t[0]);
    expectEverywhere<T>(ext, T(2), t[4096]);
    expectEverywhere<T>(ext, T(3), T(1024) * (t[4096] - t[4095]) + t[4096]);
}

TYPED_TEST(Tables, NoElementsWritesNothing)
{
    using T = TypeParam;
    DVNSSE41 k;
    const T t[3] = {1, 2, 3};
    const T x[1] = {T(0.5)};
    T out[1] = {T(-7)};
    k.vTabi(x, T(1), T(0), t, 3, out, 0);
    k.vTabiExtrp(x, T(1), T(0), t, 3, out, 0);
    k.vInterpQuad(t, x, out, 0);
    k.vPoly(x, t, 3, out, 0);
    EXPECT_EQ(T(-7), out[0]);
}

template <class T>
T modelInterpQuad(const std::vector<T>& a, T x, bool block)
{
    // The centre index is at least 1, so a[k - 1] exists. There is no upper clamp: the caller must
    // keep trunc(x) + 1 inside the data.
    T kf = std::trunc(x);
    kf = kf > T(1) ? kf : T(1);
    const int k = static_cast<int>(kf);
    // Measured from the centre k, so it is negative for x below 1; x = 0 gives k = 1 and f = -1.
    const T f = x - kf;
    const T q = f * f;
    // Both forms weight the three neighbours by (q - f) / 2, 1 - q and (q + f) / 2, but the block
    // computes a[k] - q * a[k] and adds the outer products in the other order, which changes the
    // rounding.
    if (block)
        return T(0.5) * ((f + q) * a[k + 1] + (q - f) * a[k - 1]) + (a[k] - q * a[k]);
    return T(0.5) * ((q - f) * a[k - 1] + (f + q) * a[k + 1]) + (T(1) - q) * a[k];
}

TYPED_TEST(Tables, InterpQuadMatchesModelBitForBit)
{
    using T = TypeParam;
    DVNSSE41 k;
    const int B = blockLen<T>();
    const unsigned int len = 40;
    const std::vector<T> data = randomTable<T>(len, 77);
    std::mt19937 rng(9);
    // Positions stay below 38.99, so k is at most 38 and a[k + 1] is at most the last of the 40
    // entries. The negative end exercises the lower clamp.
    std::uniform_real_distribution<double> u(-0.9, static_cast<double>(len) - 1.01);
    for (bool aligned : {true, false})
    {
        for (unsigned int n : kLengths)
        {
            SCOPED_TRACE(::testing::Message() << "n=" << n << " aligned=" << aligned);
            Buffer<T> x(n, aligned), out(n, aligned);
            for (unsigned int i = 0; i < n; ++i)
                x[i] = (i % 4 == 0) ? static_cast<T>(i % (len - 1)) : static_cast<T>(u(rng));
            k.vInterpQuad(data.data(), x.data(), out.data(), n);
            const unsigned int nb = n / B * B;
            for (unsigned int i = 0; i < n; ++i)
                ASSERT_EQ(bits(modelInterpQuad(data, x[i], i < nb)), bits(out[i])) << "i=" << i << " x=" << x[i];
            k.vInterpQuad(data.data(), x.data(), x.data(), n); // positions replaced in place
            for (unsigned int i = 0; i < n; ++i)
                ASSERT_EQ(bits(out[i]), bits(x[i])) << "in place i=" << i;
        }
    }
}

TYPED_TEST(Tables, InterpQuadWorkedValues)
{
    using T = TypeParam;
    DVNSSE41 k;
    const std::vector<T> a = {T(1.5), T(-2), T(4), T(0.25), T(9)};
    auto iq = [&](const T* x, T* o, unsigned int n) { k.vInterpQuad(a.data(), x, o, n); };
    expectEverywhere<T>(iq, T(1), a[1]);
    expectEverywhere<T>(iq, T(3), a[3]);
    // k is held at 1, so f = -1 and q = 1: the weights of a[1] and a[2] vanish and a[0] gets
    // weight 1.
    expectEverywhere<T>(iq, T(0), a[0]);
    const unsigned int n = 2 * blockLen<T>() + 3;
    std::vector<T> x(n, T(0.5)), out(n);
    k.vInterpQuad(a.data(), x.data(), out.data(), n);
    // At x = 0.5, f is -0.5 and q is 0.25, which gives these three weights and a value of -1.4375.
    const double expected = 0.375 * a[0] + 0.75 * a[1] - 0.125 * a[2];
    for (unsigned int i = 0; i < n; ++i)
        EXPECT_NEAR(expected, out[i], 1e-6) << i;
}

// c[0] belongs to the highest power and the last coefficient is the constant. Terms are added from
// the constant upwards with a running power, not by Horner's scheme, whose rounding differs. For c
// = {3, -2, 0.5} and x = 2: 0.5 - 4 + 12 = 8.5.
template <class T>
T modelPoly(T x, const std::vector<T>& c)
{
    const int P = static_cast<int>(c.size());
    T acc = c[P - 1];
    T pw = x;
    for (int m = P - 2; m >= 0; --m)
    {
        acc = acc + pw * c[m];
        pw = pw * x;
    }
    return acc;
}

TYPED_TEST(Tables, PolyMatchesModelBitForBit)
{
    using T = TypeParam;
    DVNSSE41 k;
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> u(-1.2, 1.2);
    // 1 and 64 are the ends of the accepted range; PolyRefusesCoefficientCountsOutsideOneTo64
    // tests beyond it.
    for (unsigned int P : {1u, 2u, 4u, 7u, 64u})
    {
        std::vector<T> c(P);
        for (auto& v : c)
            v = static_cast<T>(u(rng));
        for (bool aligned : {true, false})
        {
            // Groups of four registers (16 floats, 8 doubles), then single
            // registers, then the remainder.
            for (unsigned int n : {0u, 1u, 3u, 4u, 5u, 8u, 11u, 16u, 17u, 23u, 36u, 67u})
            {
                SCOPED_TRACE(::testing::Message() << "P=" << P << " n=" << n << " aligned=" << aligned);
                Buffer<T> x(n + 1, aligned), out(n + 1, aligned);
                for (unsigned int i = 0; i < n; ++i)
                    x[i] = static_cast<T>(u(rng));
                out[n] = T(-5);
                k.vPoly(x.data(), c.data(), P, out.data(), n);
                for (unsigned int i = 0; i < n; ++i)
                    ASSERT_EQ(bits(modelPoly(x[i], c)), bits(out[i])) << "i=" << i;
                EXPECT_EQ(T(-5), out[n]);
                k.vPoly(x.data(), c.data(), P, x.data(), n); // in place
                for (unsigned int i = 0; i < n; ++i)
                    ASSERT_EQ(bits(out[i]), bits(x[i])) << "in place i=" << i;
            }
        }
    }
}

TYPED_TEST(Tables, PolyEdgeValues)
{
    using T = TypeParam;
    DVNSSE41 k;
    // Eleven floats are two single registers and three remaining elements; eleven doubles are one
    // group, one register and one element.
    const unsigned int n = 11;
    // One coefficient: c[0] everywhere, the input is not read (NaN stays out).
    std::vector<T> x(n, std::numeric_limits<T>::quiet_NaN()), out(n);
    const T c1[1] = {T(2.75)};
    k.vPoly(x.data(), c1, 1, out.data(), n);
    for (unsigned int i = 0; i < n; ++i)
        EXPECT_EQ(T(2.75), out[i]);
    // x = 0 gives the constant term.
    const T c3[3] = {T(3), T(-2), T(0.5)};
    std::vector<T> zeros(n, T(0));
    k.vPoly(zeros.data(), c3, 3, out.data(), n);
    for (unsigned int i = 0; i < n; ++i)
        EXPECT_EQ(T(0.5), out[i]);
}

TYPED_TEST(Tables, PolyRefusesCoefficientCountsOutsideOneTo64)
{
    using T = TypeParam;
    DVNSSE41 k;
    const unsigned int n = 9;
    // The array holds 200 coefficients, so even the largest refused count describes readable
    // memory. With all ones and x = 0.5 an evaluated polynomial would approach 2, clearly apart
    // from the -3 that must survive.
    std::vector<T> c(200, T(1)), x(n, T(0.5)), out(n, T(-3));
    for (unsigned int P : {0u, 65u, 200u})
    {
        k.vPoly(x.data(), c.data(), P, out.data(), n);
        for (unsigned int i = 0; i < n; ++i)
            EXPECT_EQ(T(-3), out[i]) << "P=" << P;
    }
}

} // namespace
