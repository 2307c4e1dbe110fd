/*
 * Tests a window function and a kernel designer against closed-form values and against the
 * response of the kernels they yield. A design test writes one magnitude per bin into the
 * designer's own input array, calls design() to fill a caller-owned kernel, then inspects that
 * kernel in the time domain or through magnitudeAt(). The flag passed to design() must match the
 * unit written to the input: true for decibels, false for linear gains.
 */
#include "dsp/DVNFIRDesigner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double kPi = 3.141592653589793;

// Evaluates the kernel's Fourier sum at one frequency in cycles per sample, so bin k of an n-point
// design sits at k / n and 0.5 is Nyquist.
double magnitudeAt(const std::vector<double>& h, double normalisedFrequency)
{
    std::complex<double> sum = 0.0;
    for (std::size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar(1.0, -2.0 * kPi * normalisedFrequency * static_cast<double>(n));
    return std::abs(sum);
}
} // namespace

TEST(KaiserWindow, ShapesAndEnds)
{
    std::vector<double> w(5);
    // With beta 0 the Bessel terms are all I0(0) = 1, so the window is rectangular.
    kaiserWindow(w.data(), 5, false, 0.0);
    for (double v : w)
        EXPECT_DOUBLE_EQ(v, 1.0);

    const double beta = 8.0;
    kaiserWindow(w.data(), 5, false, beta);
    EXPECT_DOUBLE_EQ(w[2], 1.0);
    EXPECT_DOUBLE_EQ(w[0], w[4]);
    EXPECT_DOUBLE_EQ(w[1], w[3]);
    EXPECT_NEAR(w[0], 1.0 / kaiserBesselI0(beta), 1e-15);
    EXPECT_LT(w[0], w[1]);

    // The half window starts at its peak and falls to the same 1 / I0(beta) edge that the full
    // window has at both ends.
    std::vector<double> half(9);
    kaiserWindow(half.data(), 9, true, beta);
    EXPECT_DOUBLE_EQ(half[0], 1.0);
    for (int i = 1; i < 9; ++i)
        EXPECT_LT(half[i], half[i - 1]);
    EXPECT_NEAR(half[8], 1.0 / kaiserBesselI0(beta), 1e-15);

    EXPECT_NEAR(kaiserBesselI0(1.0), 1.2660658777520082, 1e-15);
}

TEST(DVNFIRDesigner, LengthIsRaisedToAPowerOfTwo)
{
    DVNFIRDesigner a(nullptr, 1000, true);
    EXPECT_EQ(a.getLength(), 1024u);
    EXPECT_EQ(a.getNumBins(), 512u);
    const double rate = 48000.0;
    DVNFIRDesigner b(&rate, 1024, false);
    EXPECT_EQ(b.getLength(), 1024u);
}

TEST(DVNFIRDesigner, FlatResponsesGiveImpulses)
{
    for (bool linear : {true, false})
    {
        DVNFIRDesigner d(nullptr, 64, linear);
        std::vector<double> kernel(64);
        for (int pass = 0; pass < 2; ++pass) // repeated designs give the same kernel
        {
            for (unsigned int k = 0; k < 32; ++k)
                d.getMagnitudeInput()[k] = 0.0; // 0 dB
            d.design(kernel.data(), true);
            // A linear-phase impulse is delayed by half the length, 64 / 2 = 32, while a
            // minimum-phase one has no delay.
            const unsigned int peak = linear ? 32u : 0u;
            for (unsigned int i = 0; i < 64; ++i)
                ASSERT_NEAR(kernel[i], i == peak ? 1.0 : 0.0, 1e-12) << linear << " " << i;
        }
    }
}

TEST(DVNFIRDesigner, ResponsesAreMatched)
{
    const unsigned int n = 256;
    auto target = [](unsigned int k) { return 1.0 / (1.0 + 0.05 * k); }; // a smooth low-pass
    for (bool linear : {true, false})
    {
        DVNFIRDesigner d(nullptr, n, linear);
        for (unsigned int k = 0; k < n / 2; ++k)
            d.getMagnitudeInput()[k] = target(k); // linear gains
        std::vector<double> kernel(n);
        d.design(kernel.data(), false);
        // Bin 20, for example, must give 1 / (1 + 0.05 * 20) = 0.5.
        for (unsigned int k : {0u, 5u, 20u, 60u, 120u})
            EXPECT_NEAR(magnitudeAt(kernel, static_cast<double>(k) / n), target(k), 2e-3) << linear << " bin " << k;
        // Symmetry is about index n / 2, which leaves index 0 without a partner.
        if (linear)
            for (unsigned int i = 1; i < n / 2; ++i)
                ASSERT_NEAR(kernel[n / 2 - i], kernel[n / 2 + i], 1e-12);
        else
        {
            // Minimum phase: the energy sits at the start.
            double early = 0, total = 0;
            for (unsigned int i = 0; i < n; ++i)
            {
                total += kernel[i] * kernel[i];
                if (i < n / 8)
                    early += kernel[i] * kernel[i];
            }
            EXPECT_GT(early / total, 0.95);
        }
    }
}
