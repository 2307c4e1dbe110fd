// vDVN_ free functions: copying, conversion, filling, ramps, range mapping,
// table lookup and running operations.

#include "free_test_support.h"

#include <stdexcept>
#include <string>

namespace
{
// Runs the callable and returns the message of a std::runtime_error it throws, so a test can
// compare the exact text. An exception of another type is not caught here and makes the test fail
// in GoogleTest itself. The fixed text returned when nothing is thrown shows up in the failed
// comparison.
template <typename F>
std::string runtimeErrorText(F&& f)
{
    try
    {
        f();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "(nothing thrown)";
}

// N is deduced from the array argument, so the copy length always matches the source. The
// destination has one element more than is copied, and that extra element shows whether the copy
// stopped at N.
template <typename E, std::size_t N>
void expectSameTypeCopy(const E (&src)[N])
{
    E dst[N + 1] = {};
    const E sentinel = dst[N];
    vDVN_vCopy(src, dst, static_cast<unsigned int>(N));
    EXPECT_TRUE(std::equal(src, src + N, dst));
    EXPECT_EQ(dst[N], sentinel);
}

// The value must differ from zero: the clear check tells a cleared element from an untouched one
// only by that difference, and so does the fill check, which starts from zeros. Both work on 4 of
// 5 elements.
template <typename E>
void expectClearAndFill(E value)
{
    std::vector<E> v(5, value);
    vDVN_vClr(v.data(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v[i], E(0));
    EXPECT_EQ(v[4], value);
    std::vector<E> f(5, E(0));
    vDVN_vFill(f.data(), value, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f[i], value);
    EXPECT_EQ(f[4], E(0)); // exactly n elements
    // A count of zero must write nothing, so f[0] still holds the value of the fill before.
    vDVN_vFill(f.data(), E(0), 0);
    EXPECT_EQ(f[0], value);
}
} // namespace

TYPED_TEST_SUITE(BaselineKernelTyped, RealTypes);

TEST_F(BaselineKernel, SameTypeCopies)
{
    const float f[] = {1.5f, -2.f, 3.f};
    const double d[] = {1.5, -2., 3.};
    // These values break if a copy passes through a narrower or different type: 2147483647 has no
    // exact float, 4000000000 does not fit a signed int, and the unsigned long below needs 48
    // bits, which also means the test needs a 64-bit unsigned long.
    const int i[] = {1, -2, 2147483647};
    const unsigned int u[] = {1u, 4000000000u};
    const unsigned long ul[] = {1ul, 0xFFFFFFFFFFFFul};
    const short sh[] = {-32768, 32767, 5};
    // The zero in the middle would end a string-style copy early and lose the 'c' after it.
    const char c[] = {'a', 'b', '\0', 'c'};
    const bool b[] = {true, false, true};
    expectSameTypeCopy(f);
    expectSameTypeCopy(d);
    expectSameTypeCopy(i);
    expectSameTypeCopy(u);
    expectSameTypeCopy(ul);
    expectSameTypeCopy(sh);
    expectSameTypeCopy(c);
    expectSameTypeCopy(b);
}

TEST_F(BaselineKernel, ClearAndFillEveryType)
{
    // The element type is spelled out because deduction would pick the literal's type: -300 alone
    // would test int, not short.
    expectClearAndFill<float>(2.5f);
    expectClearAndFill<double>(-2.5);
    expectClearAndFill<int>(-7);
    expectClearAndFill<unsigned int>(4000000000u);
    expectClearAndFill<short>(-300);
    expectClearAndFill<char>('x');
}

TYPED_TEST(BaselineKernelTyped, StridedCopiesAndClears)
{
    using T = TypeParam;
    const T src[] = {T(1), T(-1), T(2), T(-1), T(3)};
    T dst[3] = {};
    // Stride 2 reads elements 0, 2 and 4, so the -1 entries must not appear. The strides are
    // unsigned here, as in the same-type strided overloads; the converting ones take signed
    // strides.
    vDVN_vCopy(src, 2u, dst, 1u, 3);
    EXPECT_TRUE(arraysNear({T(1), T(2), T(3)}, dst));

    // int to real, strided, walking the source backwards.
    const int isrc[] = {10, 20, 30};
    T rdst[6] = {};
    // With a negative stride the pointer passed is the first element visited, here the last of the
    // array. The reads give 30, 20, 10 and the writes go to slots 0, 2 and 4, leaving zeros
    // between.
    vDVN_vCopy(isrc + 2, -1, rdst, 2, 3);
    EXPECT_TRUE(arraysNear({T(30), T(0), T(20), T(0), T(10), T(0)}, rdst));

    // real to int, strided, truncating.
    const T r[] = {T(2.7), T(9), T(-2.7)};
    int idst[2] = {};
    // Elements 0 and 2 are read and the 9 is skipped. -2.7 must become -2; rounding down would
    // give -3.
    vDVN_vCopy(r, 2, idst, 1, 2);
    EXPECT_EQ(idst[0], 2);
    EXPECT_EQ(idst[1], -2);

    T c[5] = {T(1), T(1), T(1), T(1), T(1)};
    vDVN_vClr(c + 4, -2, 3); // c[4], c[2], c[0]
    EXPECT_TRUE(arraysNear({T(0), T(1), T(0), T(1), T(0)}, c));
}

TYPED_TEST(BaselineKernelTyped, Conversions)
{
    using T = TypeParam;
    // 16777216 is 2 to the 24th, up to which float holds every integer exactly, so the comparison
    // is fair for float too.
    const int ints[] = {-5, 0, 16777216, 7};
    T reals[4] = {};
    vDVN_vCopy(ints, reals, 4);
    EXPECT_TRUE(arraysNear({T(-5), T(0), T(16777216), T(7)}, reals));

    const short shorts[] = {-32768, 32767, -1, 0};
    vDVN_vCopy(shorts, reals, 4);
    EXPECT_TRUE(arraysNear({T(-32768), T(32767), T(-1), T(0)}, reals));

    struct ModeCase
    {
        int mode;
        int pos, neg;
    };
    const T src[] = {T(2.7), T(-2.7)};
    // Mode 0 drops the fraction (2.7 to 2, -2.7 to -2), while modes 1 and 4 both give 3 and -3 for
    // these inputs. The int and short overloads must agree on each.
    for (const ModeCase& m : {ModeCase{0, 2, -2}, ModeCase{1, 3, -3}, ModeCase{4, 3, -3}})
    {
        SCOPED_TRACE(m.mode);
        int i[2] = {};
        vDVN_vCopy(src, i, 2, static_cast<vDVN_RoundingMode>(m.mode));
        EXPECT_EQ(i[0], m.pos);
        EXPECT_EQ(i[1], m.neg);
        short s[2] = {};
        vDVN_vCopy(src, s, 2, static_cast<vDVN_RoundingMode>(m.mode));
        EXPECT_EQ(s[0], m.pos);
        EXPECT_EQ(s[1], m.neg);
    }
}

TEST_F(BaselineKernel, PrecisionChanges)
{
    const double d[] = {0.1, 1.0 / 3.0};
    float f[2] = {};
    vDVN_vCopy(d, f, 2);
    // Narrowing has to give the nearest float, the same value the literal 0.1f has.
    EXPECT_EQ(f[0], 0.1f);
    EXPECT_EQ(f[1], static_cast<float>(1.0 / 3.0));
    double back[2] = {};
    vDVN_vCopy(f, back, 2);
    // Widening is exact, so the digits lost on the way to float do not come back: the result is
    // the double value of 0.1f, not 0.1.
    EXPECT_EQ(back[0], static_cast<double>(0.1f));
    EXPECT_EQ(back[1], static_cast<double>(f[1]));
}

TYPED_TEST(BaselineKernelTyped, MoveSwapReverse)
{
    using T = TypeParam;
    T v[] = {T(1), T(2), T(3), T(4), T(5)};
    // Source and destination share four elements. A plain ascending loop would read values it had
    // just written and spread the first 1 over the whole array.
    vDVN_vMove(v, v + 1, 4); // overlapping
    EXPECT_TRUE(arraysNear({T(1), T(1), T(2), T(3), T(4)}, v));

    std::vector<T> a{T(1), T(2), T(3), T(4), T(5), T(6)}, b{T(-1), T(-2), T(-3), T(-4), T(-5), T(-6)};
    // Only 5 of 6 elements are exchanged; the last of each vector keeps its sign and so shows
    // where the swap ended.
    vDVN_vSwap(a.data(), b.data(), 5);
    EXPECT_TRUE(arraysNear({T(-1), T(-2), T(-3), T(-4), T(-5), T(6)}, a.data()));
    EXPECT_TRUE(arraysNear({T(1), T(2), T(3), T(4), T(5), T(-6)}, b.data()));

    T r[] = {T(1), T(2), T(3), T(4), T(5)};
    vDVN_vReverse(r, 5);
    EXPECT_TRUE(arraysNear({T(5), T(4), T(3), T(2), T(1)}, r));
}

TYPED_TEST(BaselineKernelTyped, CircShift)
{
    using T = TypeParam;
    const T src[] = {T(1), T(2), T(3), T(4)};
    struct ShiftCase
    {
        unsigned int shift;
        std::vector<T> expected;
    };
    const T u = T(-9); // untouched marker
    // Element i moves to (i + shift) modulo 4. With shift 1 the last value wraps to the front, and
    // with shift 3 the 1 lands in the last slot.
    const ShiftCase cases[] = {
        {1, {T(4), T(1), T(2), T(3)}},
        {3, {T(2), T(3), T(4), T(1)}},
        {0, {T(1), T(2), T(3), T(4)}},
        {4, {u, u, u, u}}, // shift of n or more leaves the destination as it was
        {9, {u, u, u, u}},
    };
    for (const ShiftCase& c : cases)
    {
        SCOPED_TRACE(c.shift);
        T dst[4] = {u, u, u, u};
        vDVN_vCircShift(src, c.shift, dst, 4);
        EXPECT_TRUE(arraysNear(c.expected, dst));
    }

    T same[] = {T(1), T(2), T(3)};
    // Using one array as source and destination is refused with this exact message, before a
    // single element is changed, as the next check confirms.
    EXPECT_EQ(runtimeErrorText([&] { vDVN_vCircShift(same, 1, same, 3); }), "Overlapping arrays in vDVN_vCircShift");
    EXPECT_TRUE(arraysNear({T(1), T(2), T(3)}, same));
}

TYPED_TEST(BaselineKernelTyped, RampsAndRanges)
{
    using T = TypeParam;
    T out[6];
    std::fill(out, out + 6, T(-9));
    // Element i is 1 + 0.5 * i. Five values are compared although four are written, so the marker
    // after the ramp is checked too.
    vDVN_vRamp(T(1), T(0.5), out, 4);
    EXPECT_TRUE(arraysNear({T(1), T(1.5), T(2), T(2.5), T(-9)}, out));

    // Both ends are included, so the step is (1 - 0) / (5 - 1) = 0.25.
    vDVN_vLinSpace(out, DVNRange<T>{T(0), T(1)}, 5);
    EXPECT_TRUE(arraysNear({T(0), T(0.25), T(0.5), T(0.75), T(1), T(-9)}, out));
    vDVN_vLinSpace(out, DVNRange<T>{T(1), T(0)}, 3);
    EXPECT_TRUE(arraysNear({T(1), T(0.5), T(0)}, out));

    // One element: the start of the range (the step would be a division by zero).
    std::fill(out, out + 6, T(-9));
    vDVN_vLinSpace(out, DVNRange<T>{T(2), T(2)}, 1);
    EXPECT_EQ(out[0], T(2));
    vDVN_vLinSpace(out, DVNRange<T>{T(3), T(7)}, 1);
    EXPECT_EQ(out[0], T(3));
    EXPECT_EQ(out[1], T(-9));
    vDVN_vLinSpace(out + 2, DVNRange<T>{T(3), T(7)}, 0);
    EXPECT_EQ(out[2], T(-9));

    const T a[] = {T(0), T(5), T(10)};
    // The middle input 5 lies halfway through 0..10 and so maps to 0, halfway through -1..1.
    vDVN_vScale(a, DVNRange<T>{T(0), T(10)}, out, DVNRange<T>{T(-1), T(1)}, 3);
    EXPECT_TRUE(arraysNear({T(-1), T(0), T(1)}, out));
    // An inverted output range.
    vDVN_vScale(a, DVNRange<T>{T(0), T(10)}, out, DVNRange<T>{T(1), T(-1)}, 3);
    EXPECT_TRUE(arraysNear({T(1), T(0), T(-1)}, out));
}

TYPED_TEST(BaselineKernelTyped, TableLookups)
{
    using T = TypeParam;
    const T table[] = {T(0), T(10), T(20), T(40), T(80)};
    T out[4] = {};

    const T idx[] = {T(0.9), T(3), T(4.5)};
    // Positions are cut to whole indices without interpolation: 0.9 reads entry 0, and 4.5 reads
    // entry 4, the last one.
    vDVN_vIndex(table, idx, out, 3);
    EXPECT_TRUE(arraysNear({T(0), T(40), T(80)}, out));

    const T lin[] = {T(0), T(0.5), T(2.25), T(3.5)};
    // Type 0 interpolates linearly: position 2.25 gives 20 + 0.25 * (40 - 20) = 25, and 3.5 gives
    // 40 + 0.5 * (80 - 40) = 60.
    vDVN_vInterp(table, lin, out, 4, 0);
    EXPECT_TRUE(arraysNear({T(0), T(5), T(25), T(60)}, out, relTol<T>()));

    // Quadratic interpolation passes through the table entries.
    const T quad[] = {T(1), T(2), T(3)};
    vDVN_vInterp(table, quad, out, 3, 1);
    EXPECT_TRUE(arraysNear({T(10), T(20), T(40)}, out, relTol<T>()));

    for (int type : {2, -1})
    {
        SCOPED_TRACE(type);
        T untouched[1] = {T(-9)};
        EXPECT_EQ(runtimeErrorText([&] { vDVN_vInterp(table, lin, untouched, 1, type); }), "vDVN_vInterp: Unsupported Type");
        EXPECT_EQ(untouched[0], T(-9));
    }
}

TYPED_TEST(BaselineKernelTyped, TabiAndExtrapolation)
{
    using T = TypeParam;
    const T table[] = {T(0), T(10), T(20)};
    const T a[] = {T(0.25), T(-1), T(3), T(0.5)};
    T out[4] = {};

    // The ranges turn an input into position 2 * a, then positions are held inside the table: 0.25
    // gives position 0.5 and value 5, -1 stops at entry 0, and 3 stops at entry 2.
    vDVN_vTabi(a, DVNRange<T>{T(0), T(1)}, DVNRange<T>{T(0), T(2)}, table, 3, out, 4);
    EXPECT_TRUE(arraysNear({T(5), T(0), T(20), T(10)}, out, relTol<T>()));

    vDVN_vTabi(a, T(2), T(0), table, 3, out, 4);
    EXPECT_TRUE(arraysNear({T(5), T(0), T(20), T(10)}, out, relTol<T>()));

    // Beyond the table the end segments continue: position -2 and 6.
    vDVN_vTabiExtrp(a, DVNRange<T>{T(0), T(1)}, DVNRange<T>{T(0), T(2)}, table, 3, out, 4);
    EXPECT_TRUE(arraysNear({T(5), T(-20), T(60), T(10)}, out, relTol<T>()));

    // A descending input range maps onto the table backwards.
    vDVN_vTabi(a, DVNRange<T>{T(1), T(0)}, DVNRange<T>{T(0), T(2)}, table, 3, out, 4);
    EXPECT_TRUE(arraysNear({T(15), T(20), T(0), T(10)}, out, relTol<T>()));
}

TYPED_TEST(BaselineKernelTyped, RunningSums)
{
    using T = TypeParam;
    const T a[] = {T(1), T(2), T(3)};
    T out[3] = {T(-9), T(-9), T(-9)};
    // The first input is not added: the output starts at 0 and each later element adds weight *
    // a[i], giving 0, 0 + 2, 2 + 3. vDVN_vrsumMod below does include its first element.
    vDVN_vRunningSum(a, T(1), out, 3);
    EXPECT_TRUE(arraysNear({T(0), T(2), T(5)}, out));
    vDVN_vRunningSum(a, T(2), out, 3);
    EXPECT_TRUE(arraysNear({T(0), T(4), T(10)}, out));

    T io[] = {T(1), T(2), T(3), T(4)};
    vDVN_vrsumMod(io, 4);
    EXPECT_TRUE(arraysNear({T(1), T(3), T(6), T(10)}, io));

    // Fewer than two elements: nothing beyond them is read or written.
    T one[] = {T(5), T(-9)};
    vDVN_vrsumMod(one, 1);
    EXPECT_TRUE(arraysNear({T(5), T(-9)}, one));
    T none[] = {T(-9), T(-9)};
    vDVN_vrsumMod(none, 0);
    EXPECT_TRUE(arraysNear({T(-9), T(-9)}, none));

    const T w[] = {T(1), T(2), T(3), T(4)};
    // The count 2 is the number of outputs. Each sums 3 neighbours, so n + window - 1 = 4 inputs
    // are read: 1+2+3 = 6 and 2+3+4 = 9.
    vDVN_vSlideWinSum(w, out, 2, 3);
    EXPECT_TRUE(arraysNear({T(6), T(9)}, out));
}

TYPED_TEST(BaselineKernelTyped, RunningMaxima)
{
    using T = TypeParam;
    const T nan = qnan<T>();
    struct MaxCase
    {
        const char* name;
        bool magnitude;
        bool reverse;
        std::vector<T> a, expected;
    };
    // The NaN rows fix the comparison order: the running value is replaced only when the new
    // element compares greater. A later NaN never does, and a NaN that came first is never beaten.
    // Reversed cases run from the last element to the first.
    const MaxCase cases[] = {
        {"forward", false, false, {T(1), T(3), T(2), T(5), T(4)}, {T(1), T(3), T(3), T(5), T(5)}},
        {"reversed", false, true, {T(1), T(3), T(2), T(5), T(4)}, {T(5), T(5), T(5), T(5), T(4)}},
        {"NaN later is passed over", false, false, {T(1), nan, T(2)}, {T(1), T(1), T(2)}},
        {"NaN first is carried", false, false, {nan, T(1), T(2)}, {nan, nan, nan}},
        {"NaN last carried when reversed", false, true, {T(1), T(2), nan}, {nan, nan, nan}},
        {"single", false, true, {T(-3)}, {T(-3)}},
        {"magnitude forward", true, false, {T(-2), T(1), T(-3)}, {T(2), T(2), T(3)}},
        {"magnitude reversed", true, true, {T(-2), T(1), T(-3)}, {T(3), T(3), T(3)}},
    };
    for (const MaxCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const unsigned int n = static_cast<unsigned int>(c.a.size());
        std::vector<T> out(n, T(-9));
        if (c.magnitude)
            vDVN_vRunningMaxMag(c.a.data(), out.data(), n, c.reverse);
        else
            vDVN_vRunningMax(c.a.data(), out.data(), n, c.reverse);
        EXPECT_TRUE(arraysNear(c.expected, out.data()));

        // In place gives the same values.
        std::vector<T> io = c.a;
        if (c.magnitude)
            vDVN_vRunningMaxMag(io.data(), io.data(), n, c.reverse);
        else
            vDVN_vRunningMax(io.data(), io.data(), n, c.reverse);
        EXPECT_TRUE(arraysNear(c.expected, io.data()));
    }

    // No elements: nothing is written (neither out[0] nor out[n-1]).
    T guard[2] = {T(-9), T(-9)};
    const T src[2] = {T(1), T(2)};
    for (bool reverse : {false, true})
    {
        // Passing guard + 1 leaves a checked element on both sides of the output start, one just
        // before it and one at it.
        vDVN_vRunningMax(src, guard + 1, 0, reverse);
        vDVN_vRunningMaxMag(src, guard + 1, 0, reverse);
    }
    EXPECT_TRUE(arraysNear({T(-9), T(-9)}, guard));
}
