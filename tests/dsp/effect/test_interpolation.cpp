// Interpolation kernels and the modulated delay line.
#include "dsp/effect/DVNInterpolatedDelay.h"
#include "dsp/effect/DVNInterpolators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// The fraction counts from index 3 of the 8-point window and from index 2 of the 6-point one.
// Fraction 1 lands on the next sample, y[3] = 7.25, but only up to rounding, as the polynomial is
// evaluated in full.
TEST(InterpolationKernels, PassThroughSamplesAtFractionZero)
{
    const double y[8] = {0.3, -1.2, 2.5, 7.25, -3.0, 0.5, 1.5, -0.75};
    EXPECT_EQ(interpolate8Point(y, 0.0), 7.25);
    EXPECT_EQ(interpolate6Point5thOrder(y, 0.0), 2.5);
    EXPECT_NEAR(interpolate6Point5thOrder(y, 1.0), 7.25, 1e-12);
}

TEST(InterpolationKernels, ConstantWindow)
{
    const double ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    for (double x : {0.0, 0.1, 0.25, 0.5, 0.75, 0.99})
    {
        EXPECT_NEAR(interpolate8Point(ones, x), 1.0, 1e-14) << x;
        EXPECT_NEAR(interpolate6Point5thOrder(ones, x), 1.0, 1e-14) << x;
        EXPECT_NEAR(interpolate6PointOptimal2x(ones, x), 1.0, 1e-7) << x;
    }
    // The optimal kernel's weights sum to slightly less than 1, about 5.9e-8 short at x = 0.5.
    // Hence the wider tolerance of 1e-7 above and this check that pins the value itself.
    EXPECT_NEAR(interpolate6PointOptimal2x(ones, 0.5), 0.9999999409828155, 1e-15);
}

TEST(InterpolationKernels, OptimalStepVectors)
{
    // With ones at the two centre samples the result is the sum of the two centre weights, which
    // is the same for x and 1 - x. The 0.719406 at x = 0 shows that this kernel, unlike the other
    // two, does not return the sample itself at fraction 0.
    const double w[6] = {0, 0, 1, 1, 0, 0};
    struct Case
    {
        double x, expected;
    } cases[] = {{0.0, 0.719406}, {1.0, 0.719406}, {0.25, 0.786651}, {0.75, 0.786651}, {0.5, 0.810268}};
    for (const auto& c : cases)
        EXPECT_NEAR(interpolate6PointOptimal2x(w, c.x), c.expected, 5e-7) << c.x;
}

TEST(InterpolationKernels, ReproduceRampsAndPolynomials)
{
    double ramp[8], cubic[8];
    for (int i = 0; i < 8; ++i)
    {
        ramp[i] = i;
        // Shifting by 3 puts t = 0 at the sample that fraction 0 returns, so the result at
        // fraction x is the polynomial at t = x. The last term raises the degree to 7, the highest
        // that eight points determine.
        const double t = i - 3.0;
        cubic[i] = 0.5 * t * t * t - 2.0 * t * t + t - 1.0 + 0.01 * std::pow(t, 7);
    }
    for (double x : {0.0, 0.125, 0.5, 0.8})
    {
        EXPECT_NEAR(interpolate8Point(ramp, x), 3.0 + x, 1e-12);
        EXPECT_NEAR(interpolate6Point5thOrder(ramp, x), 2.0 + x, 1e-12);
        EXPECT_NEAR(interpolate6PointOptimal2x(ramp, x), 2.0 + x, 4e-5);
        // The 8-point kernel reproduces every polynomial up to degree 7.
        const double expected = 0.5 * x * x * x - 2.0 * x * x + x - 1.0 + 0.01 * std::pow(x, 7);
        EXPECT_NEAR(interpolate8Point(cubic, x), expected, 1e-10);
    }
}

// A one-channel line with a counting ramp written in blocks of 16.
struct LineFixture
{
    LineFixture(unsigned int factor, unsigned int capacity = 200)
        : line(factor, 1, 16, 96000.0), in(1, 16), out(1, 16)
    {
        line.allocate(1, 16, capacity - 16);
    }
    // The counter runs on across calls, so the b-th block ends with the value 16 * b and a
    // sample's value tells its place in the stream.
    void writeBlock()
    {
        for (unsigned int i = 0; i < 16; ++i)
            in[0][i] = static_cast<double>(++counter);
        line.write(in, 16);
    }
    void readConstant(double delay)
    {
        std::vector<double> delays(16, delay);
        line.readVariable(line.getChannelStart(0), delays.data(), out[0], 16, static_cast<double>(line.getHistory()));
    }
    DVNInterpolatedDelay<double> line;
    DVNAudioBuffer<double> in, out;
    int counter = 0;
};

TEST(InterpolatedDelay, EightPointDelaysByLookAheadPlusDelay)
{
    LineFixture f(0);
    EXPECT_EQ(f.line.getLookAhead(), 4u);
    for (int b = 0; b < 4; ++b)
        f.writeBlock();
    // The newest block holds 49 to 64. With delay 0 the first output is 45, not 49: the 8-point
    // window needs four samples to the right of the read position, so reads are held back by the
    // look-ahead of 4.
    f.readConstant(0.0);
    for (unsigned int k = 0; k < 16; ++k)
        EXPECT_EQ(f.out[0][k], static_cast<double>(48 + k + 1 - 4)) << k;
    // A ramp is reproduced exactly: delay 2.5 gives the sample 6.5 back.
    f.readConstant(2.5);
    for (unsigned int k = 0; k < 16; ++k)
        EXPECT_NEAR(f.out[0][k], 48.0 + k + 1 - 6.5, 1e-9) << k;
    // Whole-sample reads through the base interface use the same convention.
    f.line.read(3u, f.out, 16);
    for (unsigned int k = 0; k < 16; ++k)
        EXPECT_EQ(f.out[0][k], static_cast<double>(48 + k + 1 - 7)) << k;
}

TEST(InterpolatedDelay, ReadsStayInsideTheLine)
{
    LineFixture f(0);
    f.writeBlock();
    // Converting a NaN, an infinity or a huge double to an integer index is undefined in C++, so
    // the position has to be limited before the conversion. A delay of -5.0 asks for samples newer
    // than the look-ahead allows.
    const double bad[] = {-5.0, 1e12, std::nan(""), std::numeric_limits<double>::infinity()};
    for (double d : bad)
    {
        f.readConstant(d);
        for (unsigned int k = 0; k < 16; ++k)
            EXPECT_TRUE(std::isfinite(f.out[0][k])) << d;
    }
    f.line.read(100000u, f.out, 16);
    EXPECT_TRUE(std::isfinite(f.out[0][0]));
}

TEST(InterpolatedDelay, ClearAndFill)
{
    LineFixture f(0);
    for (int b = 0; b < 3; ++b)
        f.writeBlock();
    f.line.clear();
    f.readConstant(10.0);
    for (unsigned int k = 0; k < 16; ++k)
        EXPECT_EQ(f.out[0][k], 0.0);
    f.line.fill(0.25);
    f.readConstant(17.75);
    for (unsigned int k = 0; k < 16; ++k)
        EXPECT_NEAR(f.out[0][k], 0.25, 1e-14);
}

TEST(InterpolatedDelay, OversampledLineFiltersAndUsesLookAheadThree)
{
    LineFixture f(2);
    EXPECT_EQ(f.line.getLookAhead(), 3u);
    EXPECT_TRUE(f.line.getInterpolator().oversampled);
    ASSERT_NE(f.line.getFilter(0), nullptr);
    EXPECT_EQ(f.line.getFilter(0)->getNumSections(), 2u);
    // A constant input settles to the constant (the emphasis has unit DC gain
    // and the kernel about 1): integer and fractional reads agree.
    for (int b = 0; b < 20; ++b)
    {
        // 320 samples of the constant let the filter's transient die away; for the same reason
        // only the last sample of a block is checked.
        for (unsigned int i = 0; i < 16; ++i)
            f.in[0][i] = 1.0;
        f.line.write(f.in, 16);
    }
    f.readConstant(0.0);
    EXPECT_NEAR(f.out[0][15], 1.0, 1e-6);
    f.line.read(0u, f.out, 16);
    EXPECT_NEAR(f.out[0][15], 1.0, 1e-6);
    // Mono input into a two-channel oversampled line lands in both channels.
    DVNInterpolatedDelay<double> two(2, 2, 16, 96000.0);
    two.allocate(2, 16, 64);
    DVNAudioBuffer<double> mono(1, 16);
    mono[0][0] = 1.0;
    EXPECT_TRUE(two.write(mono, 16));
    DVNAudioBuffer<double> o(2, 16);
    two.read(0u, o, 16);
    for (unsigned int k = 0; k < 16; ++k)
        EXPECT_EQ(o[0][k], o[1][k]);
}

TEST(InterpolatedDelay, HigherFactorUsesFifthOrderKernel)
{
    LineFixture f(4);
    EXPECT_EQ(f.line.getLookAhead(), 3u);
    EXPECT_FALSE(f.line.getInterpolator().oversampled);
    for (int b = 0; b < 3; ++b)
        f.writeBlock();
    // Delay 1.5 plus look-ahead 3 reaches 4.5 samples back from 33, so the first output is 28.5.
    f.readConstant(1.5);
    for (unsigned int k = 0; k < 16; ++k)
        EXPECT_NEAR(f.out[0][k], 32.0 + k + 1 - 4.5, 1e-9);
}
} // namespace

// Variable reads of every length (several samples per step in SIMD lanes,
// the rest one by one) give, for every sample, the bits of the scalar kernel
// on the sample's own window: pos = history - offset - lookAhead - delay,
// limited to [anchor, capacity - (length - anchor) - k] (NaN to the lowest).
TEST(InterpolatedDelay, VariableReadsMatchTheScalarKernelBitForBit)
{
    // Each factor selects a different kernel: 0 the 8-point one, 2 the optimal one for oversampled
    // input, 4 the fifth-order one.
    for (unsigned int factor : {0u, 2u, 4u})
    {
        LineFixture f(factor);
        unsigned int s = 7;
        for (int b = 0; b < 9; ++b)
        {
            for (unsigned int i = 0; i < 16; ++i)
            {
                s = s * 1664525u + 1013904223u;
                // The upper 24 bits of the generator divided by 2^23, less 1, give a value from -1
                // up to but not including 1.
                f.in[0][i] = static_cast<double>(s >> 8) / 8388608.0 - 1.0;
            }
            f.line.write(f.in, 16);
        }
        const DVNInterpolatorOS<double>& interp = f.line.getInterpolator();
        const double history = static_cast<double>(f.line.getHistory());
        const double* source = f.line.getChannelStart(0);
        std::vector<double> delays(16);
        for (unsigned int i = 0; i < 16; ++i)
        {
            s = s * 1664525u + 1013904223u;
            delays[i] = 3.0 + 90.0 * static_cast<double>(s >> 8) / 16777216.0;
        }
        delays[5] = std::nan("");
        delays[9] = -1.0e6; // beyond the newest sample
        delays[10] = 1.0e9; // beyond the oldest
        delays[14] = 0.0;
        // The lengths cover whole groups of lanes as well as leftovers, and 16 brings in all four
        // special delays set above.
        for (unsigned int n : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 11u, 16u})
        {
            // -7 lies well outside the signal range, so a write past sample n is noticed.
            std::vector<double> out(16, -7.0);
            f.line.readVariable(source, delays.data(), out.data(), n, history);
            const double lowest = static_cast<double>(interp.anchor);
            const double top = static_cast<double>(f.line.getCapacity()) -
                               static_cast<double>(interp.getKernelLength() - interp.anchor);
            for (unsigned int k = 0; k < n; ++k)
            {
                double pos = history - static_cast<double>(f.line.getReadOffset()) -
                             static_cast<double>(f.line.getLookAhead()) - delays[k];
                // Written as a negated comparison because comparisons with NaN are false: pos <
                // lowest would let it through. The upper limit falls by k since the window pointer
                // advances by k, which keeps the last read inside the capacity.
                if (!(pos >= lowest))
                    pos = lowest;
                else if (pos > top - static_cast<double>(k))
                    pos = top - static_cast<double>(k);
                const unsigned int i = static_cast<unsigned int>(pos);
                const double expected = interp.kernelFunction(source + i + k - interp.anchor, pos - i);
                // Compares bytes, since == would take 0.0 and -0.0 as equal.
                EXPECT_EQ(0, std::memcmp(&expected, &out[k], sizeof(double)))
                    << "factor " << factor << ", n " << n << ", sample " << k << ": " << expected << " vs " << out[k];
            }
            for (unsigned int k = n; k < 16; ++k)
                EXPECT_EQ(out[k], -7.0);
        }
    }
}
