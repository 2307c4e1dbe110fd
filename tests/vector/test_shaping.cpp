// Shaping kernels of DVNSSE41: clip, thresholds, triangle waves, sign split,
// mid/side and crossfade. Checked bit for bit against scalar models, on block
// and remainder elements, aligned and unaligned, in place and out of place.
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

// Random values with special ones (zeros, ties, infinities, NaN) mixed in so
// that they land in blocks and in the remainder.
template <class T>
void fillMixed(T* x, unsigned int n, unsigned int seed)
{
    // The halves are rounding ties for the triangle waves, and 0.25 becomes one when scaled by 2.
    // The zeros, infinities and NaN reach the comparison edge cases of the other kernels.
    const T inf = std::numeric_limits<T>::infinity();
    const T specials[] = {T(0), T(-0.0), T(0.5), T(-0.5), T(1.5), T(2.5), T(-2.5), T(0.25), inf, -inf,
                          std::numeric_limits<T>::quiet_NaN(), T(3), T(-3)};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-4.0, 4.0);
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_int_distribution<int> which(0, sizeof(specials) / sizeof(specials[0]) - 1);
    // About one element in four is special. The same seed and n repeat the same data, and the
    // tests read the values back from the array to compute what they expect.
    for (unsigned int i = 0; i < n; ++i)
        x[i] = pick(rng) == 0 ? specials[which(rng)] : static_cast<T>(u(rng));
}

// Lengths on and around multiples of 4, 8 and 16, so that a kernel sees remainder only, blocks
// only and both. For n = 0 the element loops check nothing, but checkUnary still checks its
// sentinel.
const unsigned int kLengths[] = {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 19, 31, 32, 33, 100};

// Elements of T in a 16-byte register: 4 floats or 2 doubles. The crossfade tests derive their
// block size from it.
template <class T>
constexpr int lanes()
{
    return 16 / sizeof(T);
}

// Ties go away from zero: 2.5 gives 3 and -0.5 gives -1. The triangle models take the absolute
// distance, and at a tie both neighbours are 0.5 away, so the direction does not show in their
// result.
template <class T>
T roundHalfAway(T v)
{
    return std::round(v);
}

// out = f(x) element by element, aligned and unaligned, separate and in place.
template <class T>
void checkUnary(const std::function<void(const T*, T*, unsigned int)>& op, const std::function<T(T)>& model)
{
    for (bool aligned : {true, false})
    {
        for (unsigned int n : kLengths)
        {
            SCOPED_TRACE(::testing::Message() << "n=" << n << " aligned=" << aligned);
            // One extra element makes room for the sentinel at out[n], which reveals a kernel that
            // rounds its count up to a full register.
            Buffer<T> x(n + 1, aligned), out(n + 1, aligned);
            fillMixed(x.data(), n, 17 + n);
            const T sentinel = T(-12345);
            out[n] = sentinel;
            op(x.data(), out.data(), n);
            // The out-of-place result is checked against the model first, while x still holds the
            // input. A failing ASSERT_EQ returns from this helper only, so the calling test goes
            // on to its next case.
            for (unsigned int i = 0; i < n; ++i)
                ASSERT_EQ(bits(model(x[i])), bits(out[i])) << "i=" << i << " x=" << x[i];
            EXPECT_EQ(bits(sentinel), bits(out[n])) << "wrote past n";
            // In place.
            op(x.data(), x.data(), n);
            // x now holds the result and the input is gone, so the reference is out, which has
            // already been compared with the model.
            for (unsigned int i = 0; i < n; ++i)
                ASSERT_EQ(bits(out[i]), bits(x[i])) << "in place, i=" << i;
        }
    }
}

template <class T>
class Shaping : public ::testing::Test
{
};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Shaping, Types);

TYPED_TEST(Shaping, ClipMatchesModel)
{
    using T = TypeParam;
    DVNSSE41 k;
    // The second pair has lo above hi. The lower bound is applied first, so the upper one wins and
    // each result is hi = -1.
    for (auto [lo, hi] : {std::pair<T, T>{T(-1), T(1)}, {T(1), T(-1)}, {T(-0.5), T(2.5)}})
    {
        // T is given explicitly because a lambda is not a std::function, so the compiler could not
        // deduce T from these arguments.
        checkUnary<T>([&](const T* x, T* o, unsigned int n) { k.vClip(x, lo, hi, o, n); },
                      [&](T x) {
                          // The operand order decides NaN: x > lo is false, so t becomes lo and
                          // the result is lo when lo < hi. Swapping the operands or the comparison
                          // would let NaN through.
                          const T t = x > lo ? x : lo;
                          return t < hi ? t : hi;
                      });
    }
}

TYPED_TEST(Shaping, ThresholdsMatchModel)
{
    using T = TypeParam;
    DVNSSE41 k;
    for (T thr : {T(0), T(0.5), T(-1)})
    {
        // NaN fails thr <= x and yields thr. With thr = 0 an input of -0 passes the test and keeps
        // its sign bit, which the bit comparison checks.
        checkUnary<T>([&](const T* x, T* o, unsigned int n) { k.vThreshold(x, thr, o, n); },
                      [&](T x) { return thr <= x ? x : thr; });
        // An input equal to the threshold takes the positive constant; NaN takes the negative one.
        checkUnary<T>([&](const T* x, T* o, unsigned int n) { k.vThreshSignedConst(x, thr, T(0.5), o, n); },
                      [&](T x) { return thr <= x ? T(0.5) : T(-0.5); });
    }
    // The threshold applies to the magnitude, so only values of zero or above are used here.
    for (T thr : {T(0), T(0.5), T(2.5)})
    {
        checkUnary<T>([&](const T* x, T* o, unsigned int n) { k.vSignedThreshold(x, thr, o, n); },
                      [&](T x) {
                          // The magnitude is raised to at least thr and the sign of x is put back.
                          // Because copysign reads the sign bit, -0 with thr = 0.5 gives -0.5, not
                          // 0.5. NaN gives thr with the sign of the NaN.
                          const T ax = std::fabs(x);
                          const T m = std::isnan(ax) ? thr : (ax > thr ? ax : thr);
                          return std::copysign(m, x);
                      });
    }
}

TYPED_TEST(Shaping, TrianglesMatchModel)
{
    using T = TypeParam;
    DVNSSE41 k;
    for (auto [a, b] : {std::pair<T, T>{T(0.5), T(1)}, {T(0.25), T(2)}, {T(1.5), T(-0.75)}})
    {
        checkUnary<T>([&](const T* x, T* o, unsigned int n) { k.vTri(x, a, b, o, n); },
                      [&](T x) {
                          // The wave is the distance from t to the nearest integer, at most 0.5,
                          // times 2a, so it peaks at a. For a = 1.5, b = -0.75, x = 2: t = -1.5,
                          // which rounds to -2, and 0.5 * 3 = 1.5. An infinite x gives inf - inf,
                          // which is NaN.
                          const T t = x * b;
                          return std::fabs(roundHalfAway(t) - t) * (a + a);
                      });
    }
    checkUnary<T>([&](const T* x, T* o, unsigned int n) { k.vTriNorm(x, o, n); },
                  [&](T x) {
                      // Same wave with peak 1 and period 1. For x = 0.75 the distance is 1 - 0.75
                      // = 0.25, doubled to 0.5.
                      const T d = roundHalfAway(x) - x;
                      return std::fabs(d + d);
                  });
}

// Worked values, each placed in every slot of an array long enough for full
// blocks and a remainder, so both code paths are exercised.
template <class T>
void expectEverywhere(const std::function<void(const T*, T*, unsigned int)>& op, T in, T expected)
{
    // 19 is 16 + 3, so blocks of 2, 4, 8 or 16 elements all leave a remainder.
    const unsigned int n = 19;
    std::vector<T> x(n, in), out(n);
    op(x.data(), out.data(), n);
    for (unsigned int i = 0; i < n; ++i)
        ASSERT_EQ(bits(expected), bits(out[i])) << "in=" << in << " i=" << i;
}

TYPED_TEST(Shaping, WorkedValues)
{
    using T = TypeParam;
    DVNSSE41 k;
    const T nan = std::numeric_limits<T>::quiet_NaN();
    // One row of the table: a kernel with its parameters already bound, one input and the exact
    // result. std::function lets kernels with different parameter lists share the array.
    struct Case
    {
        const char* what;
        std::function<void(const T*, T*, unsigned int)> op;
        T in, expected;
    };
    // These factories copy the parameters into the returned lambda, because their own arguments
    // are gone once they return. Only k is held by reference, and it outlives the cases.
    auto clip = [&](T lo, T hi) { return [&k, lo, hi](const T* x, T* o, unsigned int n) { k.vClip(x, lo, hi, o, n); }; };
    auto thr = [&](T t) { return [&k, t](const T* x, T* o, unsigned int n) { k.vThreshold(x, t, o, n); }; };
    auto tsc = [&](T t, T c) {
        return [&k, t, c](const T* x, T* o, unsigned int n) { k.vThreshSignedConst(x, t, c, o, n); };
    };
    auto sth = [&](T t) { return [&k, t](const T* x, T* o, unsigned int n) { k.vSignedThreshold(x, t, o, n); }; };
    auto tri = [&](T a, T b) { return [&k, a, b](const T* x, T* o, unsigned int n) { k.vTri(x, a, b, o, n); }; };
    auto triNorm = [&](const T* x, T* o, unsigned int n) { k.vTriNorm(x, o, n); };
    const Case cases[] = {
        {"clip 2", clip(-1, 1), T(2), T(1)},
        {"clip -3", clip(-1, 1), T(-3), T(-1)},
        {"clip NaN", clip(-1, 1), nan, T(-1)},
        {"clip lo>hi", clip(1, -1), T(0.3), T(-1)},
        {"threshold -0.5", thr(0), T(-0.5), T(0)},
        {"threshold 0.25", thr(0), T(0.25), T(0.25)},
        {"threshold NaN", thr(0), nan, T(0)},
        {"signed const at thr", tsc(T(0.25), T(0.5)), T(0.25), T(0.5)},
        {"signed const below", tsc(T(0.25), T(0.5)), T(0.1), T(-0.5)},
        {"signed const NaN", tsc(T(0.25), T(0.5)), nan, T(-0.5)},
        {"signed thr 0.1", sth(T(0.5)), T(0.1), T(0.5)},
        {"signed thr -0.1", sth(T(0.5)), T(-0.1), T(-0.5)},
        {"signed thr +0", sth(T(0.5)), T(0), T(0.5)},
        {"signed thr -0", sth(T(0.5)), T(-0.0), T(-0.5)},
        {"signed thr big", sth(T(0.5)), T(-3), T(-3)},
        {"tri 0.25", tri(T(0.5), T(1)), T(0.25), T(0.25)},
        {"tri 0.5", tri(T(0.5), T(1)), T(0.5), T(0.5)},
        {"tri 1.75", tri(T(0.5), T(1)), T(1.75), T(0.25)},
        {"tri -0.25", tri(T(0.5), T(1)), T(-0.25), T(0.25)},
        {"triNorm 0", triNorm, T(0), T(0)},
        {"triNorm 0.25", triNorm, T(0.25), T(0.5)},
        {"triNorm 0.5", triNorm, T(0.5), T(1)},
        {"triNorm 0.75", triNorm, T(0.75), T(0.5)},
        {"triNorm 1", triNorm, T(1), T(0)},
        {"triNorm -0.25", triNorm, T(-0.25), T(0.5)},
        {"triNorm 2.5", triNorm, T(2.5), T(1)},
    };
    for (const Case& c : cases)
    {
        // The assertion fires inside expectEverywhere, so the trace is what names the failing row.
        SCOPED_TRACE(c.what);
        expectEverywhere<T>(c.op, c.in, c.expected);
    }
}

TYPED_TEST(Shaping, SignSplitMatchesModelAndWorkedExample)
{
    using T = TypeParam;
    DVNSSE41 k;
    {
        // Zero of either sign counts as non-negative: -0 goes to pos with its sign bit kept, and
        // neg gets +0. With negate set, -3 is stored in neg as 3.
        const T x[4] = {T(2), T(-3), T(0), T(-0.0)};
        T pos[4], neg[4];
        k.vSignSplit(x, pos, neg, 4, true);
        const T ePos[4] = {T(2), T(0), T(0), T(-0.0)};
        const T eNeg[4] = {T(0), T(3), T(0), T(0)};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(bits(ePos[i]), bits(pos[i])) << i;
            EXPECT_EQ(bits(eNeg[i]), bits(neg[i])) << i;
        }
    }
    for (bool negate : {false, true})
    {
        for (bool aligned : {true, false})
        {
            for (unsigned int n : kLengths)
            {
                SCOPED_TRACE(::testing::Message() << "n=" << n << " aligned=" << aligned << " negate=" << negate);
                // neg is requested aligned in both passes, so the unaligned pass runs with mixed
                // alignment across the three arrays.
                Buffer<T> x(n, aligned), pos(n, aligned), neg(n, true);
                fillMixed(x.data(), n, 5 + n);
                k.vSignSplit(x.data(), pos.data(), neg.data(), n, negate);
                for (unsigned int i = 0; i < n; ++i)
                {
                    const T v = x[i];
                    // NaN fails this test and is routed to neg, leaving +0 in pos. With negate
                    // set, its sign is flipped like that of any negative value.
                    const bool nonNeg = T(0) <= v;
                    const T ePos = nonNeg ? v : T(0);
                    const T eNeg = nonNeg ? T(0) : (negate ? -v : v);
                    ASSERT_EQ(bits(ePos), bits(pos[i])) << i;
                    ASSERT_EQ(bits(eNeg), bits(neg[i])) << i;
                }
                // neg may be the input array itself.
                k.vSignSplit(x.data(), pos.data(), x.data(), n, negate);
                // The second call has overwritten x, so neg from the first call, already checked
                // against the model, is the reference.
                for (unsigned int i = 0; i < n; ++i)
                    ASSERT_EQ(bits(neg[i]), bits(x[i])) << "in place " << i;
            }
        }
    }
}

TYPED_TEST(Shaping, MidSideMatchesModelInAndOutOfPlace)
{
    using T = TypeParam;
    DVNSSE41 k;
    {
        // Worked by hand: (1 + 3) * 0.5 = 2 and (1 - 3) * 0.5 = -1; without halving the results
        // are 4 and -2. The side output is a minus b, so swapping the inputs flips its sign.
        const T a[1] = {T(1)}, b[1] = {T(3)};
        T s[1], d[1];
        k.vMidSide(a, b, s, d, 1, true);
        EXPECT_EQ(T(2), s[0]);
        EXPECT_EQ(T(-1), d[0]);
        k.vMidSide(a, b, s, d, 1, false);
        EXPECT_EQ(T(4), s[0]);
        EXPECT_EQ(T(-2), d[0]);
    }
    for (bool halve : {false, true})
    {
        for (bool aligned : {true, false})
        {
            for (unsigned int n : kLengths)
            {
                SCOPED_TRACE(::testing::Message() << "n=" << n << " aligned=" << aligned << " halve=" << halve);
                Buffer<T> a(n, aligned), b(n, aligned), s(n, aligned), d(n, aligned);
                fillMixed(a.data(), n, 3 + n);
                fillMixed(b.data(), n, 300 + n);
                // The expected values are stored before the kernel runs, because the in-place call
                // below destroys both inputs.
                std::vector<T> es(n), ed(n);
                for (unsigned int i = 0; i < n; ++i)
                {
                    es[i] = a[i] + b[i];
                    ed[i] = a[i] - b[i];
                    if (halve)
                    {
                        es[i] = es[i] * T(0.5);
                        ed[i] = ed[i] * T(0.5);
                    }
                }
                k.vMidSide(a.data(), b.data(), s.data(), d.data(), n, halve);
                for (unsigned int i = 0; i < n; ++i)
                {
                    ASSERT_EQ(bits(es[i]), bits(s[i])) << i;
                    ASSERT_EQ(bits(ed[i]), bits(d[i])) << i;
                }
                // In place, the reverse assignment: sum into b, diff into a.
                k.vMidSide(a.data(), b.data(), b.data(), a.data(), n, halve);
                // The outputs are crossed over the inputs, so this holds only if the kernel reads
                // both a and b before it stores either result for those elements.
                for (unsigned int i = 0; i < n; ++i)
                {
                    ASSERT_EQ(bits(es[i]), bits(b[i])) << "in place " << i;
                    ASSERT_EQ(bits(ed[i]), bits(a[i])) << "in place " << i;
                }
            }
        }
    }
}

TYPED_TEST(Shaping, CrossfadeUsesBlockAndRemainderOrders)
{
    using T = TypeParam;
    DVNSSE41 k;
    // A crossfade block is two registers: 8 floats or 4 doubles. Which formula an element gets
    // depends on this size, so the model must use the same one as the kernel.
    const int B = 2 * lanes<T>();
    for (bool aligned : {true, false})
    {
        for (unsigned int n : kLengths)
        {
            SCOPED_TRACE(::testing::Message() << "n=" << n << " aligned=" << aligned);
            Buffer<T> a(n, aligned), b(n, aligned), g(n, aligned), out(n, aligned);
            std::mt19937 rng(n);
            std::uniform_real_distribution<double> u(-3.0, 3.0), ug(0.0, 1.0);
            for (unsigned int i = 0; i < n; ++i)
            {
                a[i] = static_cast<T>(u(rng));
                // b is up to 1000 times larger than a, so the order of the additions shows in the
                // rounded result.
                b[i] = static_cast<T>(u(rng) * 1000);
                g[i] = static_cast<T>(ug(rng));
            }
            // Both formulas equal a * g + b * (1 - g) in exact arithmetic but round differently.
            // For n = 19, nb is 16 for both types, so elements 16 to 18 use the remainder order.
            const unsigned int nb = n / B * B;
            std::vector<T> expected(n);
            for (unsigned int i = 0; i < n; ++i)
                expected[i] = i < nb ? ((a[i] * g[i]) + b[i]) - (b[i] * g[i])
                                     : ((a[i] * g[i]) - (b[i] * g[i])) + b[i];
            k.vCrossfade(a.data(), b.data(), g.data(), out.data(), n);
            for (unsigned int i = 0; i < n; ++i)
                ASSERT_EQ(bits(expected[i]), bits(out[i])) << i;
            // The output may be any of the inputs.
            k.vCrossfade(a.data(), b.data(), g.data(), g.data(), n);
            // g is the input overwritten here. The expected values were computed beforehand from
            // the original gains.
            for (unsigned int i = 0; i < n; ++i)
                ASSERT_EQ(bits(expected[i]), bits(g[i])) << "in place " << i;
        }
    }
}

TYPED_TEST(Shaping, CrossfadeEndGains)
{
    using T = TypeParam;
    DVNSSE41 k;
    const unsigned int n = 19;
    std::vector<T> a(n), b(n), g0(n, T(0)), g1(n, T(1)), out(n);
    for (unsigned int i = 0; i < n; ++i)
    {
        a[i] = T(0.1) * T(i + 1);
        b[i] = T(-7.3) * T(i + 1);
    }
    // With gain 0 both products are zeros, and adding or subtracting them leaves b unchanged in
    // either order, so the output must equal b bit for bit.
    k.vCrossfade(a.data(), b.data(), g0.data(), out.data(), n);
    for (unsigned int i = 0; i < n; ++i)
        EXPECT_EQ(bits(b[i]), bits(out[i])) << i;
    k.vCrossfade(a.data(), b.data(), g1.data(), out.data(), n);
    // With gain 1 the output need not be exactly a: b is added and taken away again, or the
    // reverse, and the rounding in between can lose low bits of a. The expected value therefore
    // repeats those two steps in the order used for blocks or for the remainder.
    const unsigned int nb = n / (2 * lanes<T>()) * (2 * lanes<T>());
    for (unsigned int i = 0; i < n; ++i)
        EXPECT_EQ(bits(i < nb ? (a[i] + b[i]) - b[i] : (a[i] - b[i]) + b[i]), bits(out[i])) << i;
}

} // namespace
