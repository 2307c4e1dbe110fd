// Conversions, filling, ramps, tables, running operations, convolution,
// windows, the complex helpers and the BLAS copies.

#include "platform/accelerate/Accelerate.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

TEST(Conversion, TruncateRoundAndSaturate)
{
    // 2.5 and -3.5 are ties and go to the even neighbour when rounded, giving 2 and -4. Values
    // beyond the int range clamp to its ends and NaN becomes 0; a plain C++ cast would be
    // undefined for all three.
    const float f[] = {2.7f, -2.7f, 2.5f, -3.5f, 1e10f, -1e10f, std::numeric_limits<float>::quiet_NaN()};
    int t[7], r[7];
    vDSP_vfix32(f, 1, t, 1, 7);
    vDSP_vfixr32(f, 1, r, 1, 7);
    const int wantT[] = {2, -2, 2, -3, INT_MAX, INT_MIN, 0};
    const int wantR[] = {3, -3, 2, -4, INT_MAX, INT_MIN, 0};
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(t[i], wantT[i]) << f[i];
        EXPECT_EQ(r[i], wantR[i]) << f[i];
    }
    // 32767.9 truncates to a value that fits, but rounds to 32768 and has to clamp back to 32767.
    // -1.5 separates the two modes again: -1 truncated, -2 rounded.
    const double d[] = {32767.9, -32768.9, 40000, -1.5};
    short s[4], sr[4];
    vDSP_vfix16D(d, 1, s, 1, 4);
    vDSP_vfixr16D(d, 1, sr, 1, 4);
    EXPECT_EQ(s[0], 32767);
    EXPECT_EQ(s[1], -32768);
    EXPECT_EQ(s[2], 32767);
    EXPECT_EQ(s[3], -1);
    EXPECT_EQ(sr[0], 32767);
    EXPECT_EQ(sr[3], -2);
    // Strided: every other input, outputs written downwards.
    const double dd[] = {1.9, 99, -1.9, 99, 7.5};
    int o[3];
    // The output pointer names the first element written, so 1.9 lands in o[2], -1.9 in o[1] and
    // 7.5 in o[0]. The 99s are stepped over.
    vDSP_vfix32D(dd, 2, o + 2, -1, 3);
    EXPECT_EQ(o[2], 1);
    EXPECT_EQ(o[1], -1);
    EXPECT_EQ(o[0], 7);
    float fr[3];
    const float ff[] = {1.5f, -2.5f, 3.5f};
    short s16[3];
    vDSP_vfix16(ff, 1, s16, 1, 3);
    vDSP_vfixr16(ff, 1, s16, 1, 3);
    // All three inputs are ties, so each result is the even neighbour: 1.5 gives 2, -2.5 gives -2
    // and 3.5 gives 4.
    EXPECT_EQ(s16[0], 2);
    EXPECT_EQ(s16[1], -2);
    EXPECT_EQ(s16[2], 4);
    // 16777217 is 2^24 + 1, the first positive integer a float cannot hold. It rounds to 16777216,
    // while the double conversion keeps it exactly.
    const int ints[] = {16777217, -5, 3};
    vDSP_vflt32(ints, 1, fr, 1, 3);
    EXPECT_EQ(fr[0], 16777216.0f);
    EXPECT_EQ(fr[1], -5.0f);
    double fd[3];
    vDSP_vflt32D(ints, 1, fd, 1, 3);
    EXPECT_EQ(fd[0], 16777217.0);
}

TEST(Conversion, FloatDoubleBothWaysAndInPlace)
{
    // 1e-40 is subnormal as a float, so the comparison fails if widening flushes it to zero.
    const float f[] = {0.1f, -3.0f, 1e-40f};
    double d[3];
    vDSP_vspdp(f, 1, d, 1, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d[i], double(f[i]));
    // 1e300 is beyond the float range and must become infinity.
    const double dd[] = {0.1, 1e300, -2.5};
    float back[3];
    vDSP_vdpsp(dd, 1, back, 1, 3);
    EXPECT_EQ(back[0], 0.1f);
    EXPECT_TRUE(std::isinf(back[1]));
    EXPECT_EQ(back[2], -2.5f);

    // Widening in place: the floats at the front of a buffer become doubles.
    std::vector<double> buf(8);
    // The 8 floats fill the first 32 bytes of a 64-byte buffer, which leaves room for the 8
    // doubles that replace them.
    float* asFloat = reinterpret_cast<float*>(buf.data());
    for (int i = 0; i < 8; ++i) asFloat[i] = float(i) + 0.5f;
    // Double i covers the bytes of floats 2i and 2i + 1, so a plain front-to-back loop would
    // destroy float 1 by writing double 0. The values survive only if each float is read before a
    // double lands on it.
    vDSP_vspdp(asFloat, 1, buf.data(), 1, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(buf[std::size_t(i)], double(i) + 0.5);
    // Narrowing in place.
    vDSP_vdpsp(buf.data(), 1, asFloat, 1, 8);
    // Narrowing has no such conflict from front to back: float i ends at byte 4i + 4, before the
    // next unread double at 8i + 8.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(asFloat[i], float(i) + 0.5f);
}

TEST(Filling, ClearFillReverseRamp)
{
    float a[7] = {1, 2, 3, 4, 5, 6, 7};
    vDSP_vclr(a + 6, -3, 3); // elements 6, 3, 0
    EXPECT_EQ(a[0], 0.0f);
    // A neighbour between the cleared elements has to keep its value.
    EXPECT_EQ(a[1], 2.0f);
    EXPECT_EQ(a[3], 0.0f);
    EXPECT_EQ(a[6], 0.0f);
    double d[4] = {1, 2, 3, 4};
    vDSP_vclrD(d, 1, 4);
    for (double v : d) EXPECT_EQ(v, 0.0);

    int i5[5] = {};
    const int v = -9;
    // The fill value is passed by pointer; stride 2 writes elements 0, 2 and 4 and leaves the
    // zeros between them.
    vDSP_vfilli(&v, i5, 2, 3);
    EXPECT_EQ(i5[0], -9);
    EXPECT_EQ(i5[1], 0);
    EXPECT_EQ(i5[4], -9);

    double r[5] = {1, 2, 3, 4, 5};
    // With an odd count the middle element stays where it is.
    vDSP_vrvrsD(r, 1, 5);
    EXPECT_EQ(r[0], 5.0);
    EXPECT_EQ(r[2], 3.0);
    EXPECT_EQ(r[4], 1.0);
    float rs[6] = {1, 0, 2, 0, 3, 0};
    // The stride applies to both ends of the swap, so elements 0 and 4 change places and the zeros
    // in the gaps stay.
    vDSP_vrvrs(rs, 2, 3);
    EXPECT_EQ(rs[0], 3.0f);
    EXPECT_EQ(rs[2], 2.0f);
    EXPECT_EQ(rs[4], 1.0f);
    EXPECT_EQ(rs[1], 0.0f);

    // The ramp is start + i * step, not an accumulated sum.
    const float start = 0.1f, step = 0.1f;
    std::vector<float> ramp(1000);
    vDSP_vramp(&start, &step, ramp.data(), 1, 1000);
    // The comparison is exact. Repeated addition of 0.1f would round at each step and drift away
    // from the single multiply and add used here.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(ramp[std::size_t(i)], 0.1f + float(i) * 0.1f);
    const double ds = 1.0, dstep = -0.5;
    double dr[3];
    // Written downwards from dr[2]: 1.0, 0.5, 0.0.
    vDSP_vrampD(&ds, &dstep, dr + 2, -1, 3);
    EXPECT_EQ(dr[2], 1.0);
    EXPECT_EQ(dr[0], 0.0);
}

TEST(Tables, IndexLinearQuadraticAndClampedLookup)
{
    const double table[] = {0, 10, 20, 40, 80};
    const double pos[] = {0.0, 1.9, 3.999, 2.0};
    double out[4];
    // The position is truncated, not rounded: 1.9 reads entry 1 and 3.999 reads entry 3.
    vDSP_vindexD(table, pos, 1, out, 1, 4);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 10.0);
    EXPECT_EQ(out[2], 40.0);
    EXPECT_EQ(out[3], 20.0);

    const double lp[] = {0.5, 2.25, 3.0};
    // The fraction weights the two neighbours: 2.25 gives 20 + 0.25 * (40 - 20) = 25. A whole
    // position such as 3.0 returns the entry itself.
    vDSP_vlintD(table, lp, 1, out, 1, 3, 2147483647);
    EXPECT_EQ(out[0], 5.0);
    EXPECT_EQ(out[1], 25.0);
    EXPECT_EQ(out[2], 40.0);
    const float ft[] = {0, 1, 4, 9, 16};
    const float fp[] = {1.5f, 2.0f, 3.25f};
    float fo[3];
    // Three points of x^2 are interpolated exactly by the parabola.
    vDSP_vqint(ft, fp, 1, fo, 1, 3, 2147483647);
    // The table holds squares, so 1.5 must give 2.25. The comparison allows a few units in the
    // last place because the weights are themselves rounded.
    EXPECT_FLOAT_EQ(fo[0], 2.25f);
    EXPECT_FLOAT_EQ(fo[1], 4.0f);
    EXPECT_FLOAT_EQ(fo[2], 3.25f * 3.25f);
    double dq[1];
    const double dp[] = {2.5};
    const double sq[] = {0, 1, 4, 9, 16};
    vDSP_vqintD(sq, dp, 1, dq, 1, 1, 5);
    EXPECT_DOUBLE_EQ(dq[0], 6.25);

    // vtabi: table {0, 10, 20}, position = 2 x: held at the ends.
    const float tab[] = {0, 10, 20};
    const float in[] = {0.25f, -1.0f, 3.0f, 0.5f, 1.0f};
    const float scale = 2, offset = 0;
    float t[5];
    // 0.25 maps to position 0.5, halfway between 0 and 10. -1 maps to -2 and 3 maps to 6, both
    // outside the table, so they return the first and last entry. 1.0 maps to position 2, exactly
    // the last entry.
    vDSP_vtabi(in, 1, &scale, &offset, tab, 3, t, 1, 5);
    EXPECT_EQ(t[0], 5.0f);
    EXPECT_EQ(t[1], 0.0f);
    EXPECT_EQ(t[2], 20.0f);
    EXPECT_EQ(t[3], 10.0f);
    EXPECT_EQ(t[4], 20.0f);
    double td[2];
    const double tabD[] = {1, 3};
    const double inD[] = {0.5, 7};
    const double one = 1, zero = 0;
    // The smallest table that can interpolate: 0.5 gives 1 + 0.5 * 2 = 2, and 7 is held at 3.
    vDSP_vtabiD(inD, 1, &one, &zero, tabD, 2, td, 1, 2);
    EXPECT_EQ(td[0], 2.0);
    EXPECT_EQ(td[1], 3.0);
}

TEST(Running, RunningSumStartsAtZeroAndSkipsTheFirstInput)
{
    const double a[] = {100, 2, 3, 4};
    const double w = 0.5;
    double c[4];
    // Each output is the previous one plus w * a[i], starting from 0 at i = 0. The steps are 0.5 *
    // 2, 0.5 * 3 and 0.5 * 4, so the 100 never shows up.
    vDSP_vrsumD(a, 1, &w, c, 1, 4);
    EXPECT_EQ(c[0], 0.0);
    EXPECT_EQ(c[1], 1.0);
    EXPECT_EQ(c[2], 2.5);
    EXPECT_EQ(c[3], 4.5);
    // In place with weight 1 after folding io[0] into io[1]: an inclusive sum.
    float io[] = {1, 2, 3, 4};
    // Saved first because the running sum overwrites io[0] with 0.
    const float x0 = io[0], one = 1;
    // Folding makes the buffer {1, 3, 3, 4}, the call turns it into {0, 3, 6, 10}, and restoring
    // x0 gives {1, 3, 6, 10}. The fold has to come before the call and the restore after it.
    io[1] += io[0];
    vDSP_vrsum(io, 1, &one, io, 1, 4);
    io[0] = x0;
    EXPECT_EQ(io[1], 3.0f);
    EXPECT_EQ(io[2], 6.0f);
    EXPECT_EQ(io[3], 10.0f);
}

TEST(Running, SlidingWindowSumAlsoInPlace)
{
    const float a[] = {1, 2, 3, 4};
    float c[2];
    // Two outputs with a window of 3 read 2 + 3 - 1 = 4 inputs: 1 + 2 + 3 and 2 + 3 + 4.
    vDSP_vswsum(a, 1, c, 1, 2, 3);
    EXPECT_EQ(c[0], 6.0f);
    EXPECT_EQ(c[1], 9.0f);
    std::vector<double> v = {1, 2, 3, 4, 5, 6, 7};
    // Worked out beforehand, since the call below overwrites its own input.
    std::vector<double> want(5);
    for (int i = 0; i < 5; ++i) want[std::size_t(i)] = v[std::size_t(i)] + v[std::size_t(i) + 1] + v[std::size_t(i) + 2];
    // A sliding update subtracts the element leaving the window, and in place that slot already
    // holds an output. The old value has to be kept before the store, or sums after the first go
    // wrong.
    vDSP_vswsumD(v.data(), 1, v.data(), 1, 5, 3);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(v[std::size_t(i)], want[std::size_t(i)]);
}

// Compares conv with a plain loop for both filter directions, then checks an impulse and strided
// data. T cannot be deduced from the function argument, so callers name it.
template <typename T, typename Fn>
void checkConv(Fn conv)
{
    const std::size_t taps = 5, n = 21; // covers the blocked path and the tail
    // The last output starts at n - 1 and reads taps elements, so the input needs n + taps - 1 =
    // 25 values.
    std::vector<T> a(n + taps - 1), f(taps);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = T(std::sin(double(i) * 1.3));
    // The taps rise from 0.25 to 1.25, so a filter applied in the wrong direction gives different
    // sums.
    for (std::size_t p = 0; p < taps; ++p) f[p] = T(p + 1) / T(4);
    for (vDSP_Stride sf : {1l, -1l})
    {
        // With stride -1 the pointer has to name the last tap, from which the filter is read
        // backwards.
        const T* fp = sf > 0 ? f.data() : f.data() + taps - 1;
        std::vector<T> c(n);
        conv(a.data(), 1, fp, sf, c.data(), 1, n, taps);
        for (std::size_t k = 0; k < n; ++k)
        {
            T acc = 0;
            for (std::size_t p = 0; p < taps; ++p) acc += a[k + p] * (sf > 0 ? f[p] : f[taps - 1 - p]);
            ASSERT_EQ(c[k], acc) << "k " << k << " filter stride " << sf;
        }
    }
    // Convolution (reversed filter) of an impulse gives the filter forwards.
    std::vector<T> imp(n + taps - 1, T(0));
    imp[taps - 1] = T(1);
    std::vector<T> c(n);
    // Output k multiplies a[k + p] by f[4 - p]. Only a[4] is nonzero, which picks p = 4 - k and
    // therefore f[k].
    conv(imp.data(), 1, f.data() + taps - 1, -1, c.data(), 1, n, taps);
    for (std::size_t p = 0; p < taps; ++p) EXPECT_EQ(c[p], f[p]);
    // Strided input and output.
    std::vector<T> a2(2 * (n + taps)), c3(3 * n, T(7));
    // Small integers times quarters add up without rounding, so these sums are exact in both
    // precisions.
    for (std::size_t i = 0; i < a2.size(); ++i) a2[i] = T(int(i % 5) - 2);
    conv(a2.data(), 2, f.data(), 1, c3.data(), 3, n, taps);
    for (std::size_t k = 0; k < n; ++k)
    {
        T acc = 0;
        for (std::size_t p = 0; p < taps; ++p) acc += a2[2 * (k + p)] * f[p];
        EXPECT_EQ(c3[3 * k], acc);
        // The slots between strided outputs must keep their fill value.
        EXPECT_EQ(c3[3 * k + 1], T(7));
    }
}

TEST(Convolution, CorrelatesForwardConvolvesBackward)
{
    checkConv<float>(vDSP_conv);
    checkConv<double>(vDSP_convD);
}

// Every output is the sum over the taps in tap order, whatever the block
// length: the wide, narrow and scalar groups must agree bit for bit with a
// plain loop, for both filter directions and in place.
template <typename T, typename Fn>
void checkConvLengths(Fn conv)
{
    struct Case { std::size_t n, taps; };
    // Lengths such as 31, 32, 33 and 63, 64 fall on and beside powers of two, so the remainder
    // left after full blocks varies. Tap counts run from a single one to more than the number of
    // outputs, as in {8, 169}.
    const Case cases[] = {{1, 1}, {7, 3}, {8, 169}, {31, 2}, {32, 1}, {33, 17}, {63, 64}, {64, 169}, {95, 5}, {414, 169}, {623, 169}};
    for (const Case& cs : cases)
    {
        std::vector<T> a(cs.n + cs.taps - 1), f(cs.taps);
        for (std::size_t i = 0; i < a.size(); ++i) a[i] = T(std::sin(double(i) * 0.37) * 3.0);
        // These coefficients do not fit the type exactly, so adding the products in another order
        // would usually change the last bits.
        for (std::size_t q = 0; q < cs.taps; ++q) f[q] = T(std::cos(double(q) * 0.91) / double(q + 1));
        for (vDSP_Stride sf : {1l, -1l})
        {
            const T* fp = sf > 0 ? f.data() : f.data() + cs.taps - 1;
            // Taken from the untouched input and used for both the separate and the in-place run.
            std::vector<T> want(cs.n);
            for (std::size_t k = 0; k < cs.n; ++k)
            {
                T acc = 0;
                for (std::size_t q = 0; q < cs.taps; ++q) acc += a[k + q] * (sf > 0 ? f[q] : f[cs.taps - 1 - q]);
                want[k] = acc;
            }
            std::vector<T> c(cs.n);
            conv(a.data(), 1, fp, sf, c.data(), 1, cs.n, cs.taps);
            for (std::size_t k = 0; k < cs.n; ++k)
                ASSERT_EQ(c[k], want[k]) << "n " << cs.n << " taps " << cs.taps << " k " << k << " stride " << sf;
            // A copy, because the pass with the other filter direction still needs the original
            // input.
            std::vector<T> inPlace = a;
            // Output k replaces input k, which no later output reads, but output k itself and
            // earlier ones do. A block must therefore finish all its taps before it stores any
            // result.
            conv(inPlace.data(), 1, fp, sf, inPlace.data(), 1, cs.n, cs.taps);
            for (std::size_t k = 0; k < cs.n; ++k)
                ASSERT_EQ(inPlace[k], want[k]) << "in place, n " << cs.n << " taps " << cs.taps << " k " << k;
        }
    }
}

TEST(Convolution, EveryBlockLengthMatchesThePlainLoopExactly)
{
    checkConvLengths<float>(vDSP_conv);
    checkConvLengths<double>(vDSP_convD);
}

TEST(Windows, PeriodicHann)
{
    double w[4];
    // The period is N, not N - 1: 0.5 * (1 - cos(2 * pi * i / 4)) gives 0, 0.5, 1, 0.5. The zero
    // that would close the curve belongs to index 4 and is not stored.
    vDSP_hann_windowD(w, 4, vDSP_HANN_DENORM);
    EXPECT_NEAR(w[0], 0.0, 1e-15);
    EXPECT_NEAR(w[1], 0.5, 1e-15);
    EXPECT_NEAR(w[2], 1.0, 1e-15);
    EXPECT_NEAR(w[3], 0.5, 1e-15);
    float f[8];
    vDSP_hann_window(f, 8, vDSP_HANN_DENORM);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(f[i], 0.5 * (1 - std::cos(2 * M_PI * i / 8)), 1e-7);
    // Filled with -1, which the window never produces, to show where writing stops. For N = 4 only
    // elements 0 and 1 are set.
    float half[5] = {-1, -1, -1, -1, -1};
    vDSP_hann_window(half, 4, vDSP_HALF_WINDOW);
    EXPECT_NEAR(half[1], 0.5f, 1e-7);
    EXPECT_EQ(half[2], -1.0f); // only (N + 1) / 2 values
}

TEST(Complex, SplitInterleavedRoundTripWithStrides)
{
    const float inter[] = {1, 2, 3, 4, 5, 6};
    float re[3], im[3];
    // The split form holds pointers, so what is written through z appears in re and im.
    DSPSplitComplex z{re, im};
    // The interleaved stride counts scalars, not complex values, so 2 means adjacent pairs.
    vDSP_ctoz(reinterpret_cast<const DSPComplex*>(inter), 2, &z, 1, 3);
    EXPECT_EQ(re[0], 1.0f);
    EXPECT_EQ(im[0], 2.0f);
    EXPECT_EQ(re[2], 5.0f);
    EXPECT_EQ(im[2], 6.0f);
    float back[6];
    vDSP_ztoc(&z, 1, reinterpret_cast<DSPComplex*>(back), 2, 3);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back[i], inter[i]);
    // Every other complex value (interleaved stride 4).
    double dre[2], dim[2];
    const double dint[] = {1, 2, 9, 9, 3, 4};
    DSPDoubleSplitComplex dz{dre, dim};
    // A stride of 4 scalars skips the pair {9, 9} and takes 3 + 4i as the second value.
    vDSP_ctozD(reinterpret_cast<const DSPDoubleComplex*>(dint), 4, &dz, 1, 2);
    EXPECT_EQ(dre[1], 3.0);
    EXPECT_EQ(dim[1], 4.0);
    double dout[4];
    vDSP_ztocD(&dz, 1, reinterpret_cast<DSPDoubleComplex*>(dout), 2, 2);
    EXPECT_EQ(dout[2], 3.0);
    EXPECT_EQ(dout[3], 4.0);
}

TEST(Complex, MultiplyConjugateAndMagnitude)
{
    float ar[] = {1, 3}, ai[] = {2, -1}, br[] = {5, 0.5f}, bi[] = {-1, 2};
    float cr[2], ci[2];
    DSPSplitComplex a{ar, ai}, b{br, bi}, c{cr, ci};
    // Flags 0 and 1 must both give the plain product: (1 + 2i)(5 - i) = 7 + 9i for the first pair.
    for (int flag : {0, 1})
    {
        vDSP_zvmul(&a, 1, &b, 1, &c, 1, 2, flag);
        EXPECT_EQ(cr[0], 1 * 5 - 2 * -1.0f);
        EXPECT_EQ(ci[0], 1 * -1.0f + 2 * 5);
        EXPECT_EQ(cr[1], 3 * 0.5f - (-1) * 2.0f);
        EXPECT_EQ(ci[1], 3 * 2.0f + (-1) * 0.5f);
    }
    // Conjugating a first gives (1 - 2i)(5 - i) = 3 - 11i.
    vDSP_zvmul(&a, 1, &b, 1, &c, 1, 2, -1); // conj(a) * b
    EXPECT_EQ(cr[0], 1 * 5 + 2 * -1.0f);
    EXPECT_EQ(ci[0], 1 * -1.0f - 2 * 5);
    // In place on a.
    vDSP_zvmul(&a, 1, &b, 1, &a, 1, 2, 0);
    // Real and imaginary results each need both parts of a, so neither may be stored before the
    // other has been computed.
    EXPECT_EQ(ar[0], 7.0f);
    EXPECT_EQ(ai[0], 9.0f);

    double dr[] = {3, 0}, di[] = {4, -2}, mag[2];
    DSPDoubleSplitComplex d{dr, di};
    // A 3-4-5 triangle and a purely imaginary value have whole magnitudes, which permits exact
    // comparison.
    vDSP_zvabsD(&d, 1, mag, 1, 2);
    EXPECT_EQ(mag[0], 5.0);
    EXPECT_EQ(mag[1], 2.0);
    double er[2], ei[2];
    DSPDoubleSplitComplex e{er, ei};
    // The same operand on both sides squares it: (3 + 4i)^2 = -7 + 24i.
    vDSP_zvmulD(&d, 1, &d, 1, &e, 1, 2, 0);
    EXPECT_EQ(er[0], -7.0);
    EXPECT_EQ(ei[0], 24.0);
    float m[1];
    vDSP_zvabs(&b, 1, m, 1, 1);
    EXPECT_FLOAT_EQ(m[0], std::sqrt(26.0f));
}

TEST(Blas, CopiesWithIncrements)
{
    const double x[] = {1, 2, 3, 4};
    double y[8] = {};
    cblas_dcopy(4, x, 1, y, 2); // spread: positions 0, 2, 4, 6
    EXPECT_EQ(y[0], 1.0);
    EXPECT_EQ(y[2], 2.0);
    EXPECT_EQ(y[6], 4.0);
    EXPECT_EQ(y[1], 0.0);
    float g[2];
    const float src[] = {1, 2, 3, 4, 5};
    cblas_scopy(2, src, 3, g, 1); // gather: 1, 4
    EXPECT_EQ(g[0], 1.0f);
    EXPECT_EQ(g[1], 4.0f);
    float rev[3];
    // BLAS takes the base of the array even when the increment is negative and finds the far end
    // itself. The vDSP calls above instead need a pointer to the first element visited, as in dr +
    // 2.
    cblas_scopy(3, src, 1, rev, -1); // negative increment: from the far end
    EXPECT_EQ(rev[2], 1.0f);
    EXPECT_EQ(rev[0], 3.0f);
    float none[1] = {9};
    // A zero or negative count copies nothing, so the 9 stays.
    cblas_scopy(0, src, 1, none, 1);
    cblas_scopy(-2, src, 1, none, 1);
    EXPECT_EQ(none[0], 9.0f);
}

} // namespace
