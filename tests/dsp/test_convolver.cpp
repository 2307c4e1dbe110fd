/*
 * Checks a convolver that computes the same sums directly or by FFT and picks one by block length.
 * A kernel is set first, either flipped for convolution or taken as it stands for correlation, and
 * n outputs then consume n + p - 1 input samples for a kernel of length p. The tests pin the sizes
 * and thresholds, small sums worked out by hand, and the agreement of both paths around the
 * switch.
 */
#include "dsp/DVNConvolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
template <typename T>
std::vector<T> signal(unsigned int n, unsigned int seed)
{
    std::vector<T> x(n);
    unsigned int s = seed;
    for (auto& v : x)
    {
        // Unsigned overflow wraps modulo 2^32, so the sequence is the same on every run. The top
        // 24 bits divided by 2^23, minus 1, give values in [-1, 1).
        s = s * 1664525u + 1013904223u;
        v = static_cast<T>(static_cast<double>(s >> 8) / 8388608.0 - 1.0);
    }
    return x;
}
} // namespace

TEST(DVNConvolver, SizesAndThresholds)
{
    struct Case
    {
        unsigned int p, fftSize;
        int32_t thresholdDouble, thresholdFloat;
    };
    // Each FFT size listed is the smallest power of two not below 2p: 2 * 261 = 522 gives 1024,
    // and 2 * 32 = 64 stays 64. A 0 in the last column skips the float check.
    const Case cases[] = {{169, 512, 623, 414}, {261, 1024, 779, 518}, {1000, 2048, 356, 0}, {32, 64, -630, 0}};
    for (const auto& c : cases)
    {
        DVNConvolver<double> d(c.p);
        std::vector<double> k(c.p, 0.5);
        d.setKernel(k.data(), c.p, true);
        EXPECT_EQ(d.getFFTSize(), c.fftSize) << c.p;
        EXPECT_EQ(d.getBlockSize(), c.fftSize / 2);
        EXPECT_EQ(d.getDirectThreshold(), c.thresholdDouble) << c.p;
        if (c.thresholdFloat != 0)
        {
            DVNConvolver<float> f(c.p);
            std::vector<float> kf(c.p, 0.5f);
            f.setKernel(kf.data(), c.p, true);
            EXPECT_EQ(f.getDirectThreshold(), c.thresholdFloat) << c.p;
        }
    }
}

TEST(DVNConvolver, ConvolutionAndCorrelation)
{
    const double kernel[3] = {1, 2, 3};
    const double in[4] = {1, 10, 100, 1000};
    double out[2];
    DVNConvolver<double> conv(3);
    conv.setKernel(kernel, 3, false);
    // Two outputs from three coefficients read 2 + 3 - 1 = 4 inputs. Unreversed, the last
    // coefficient meets the oldest sample: 3 + 20 + 100 = 123.
    conv.process(in, out, 2);
    EXPECT_DOUBLE_EQ(out[0], 3 * 1 + 2 * 10 + 100);
    EXPECT_DOUBLE_EQ(out[1], 3 * 10 + 2 * 100 + 1000);
    conv.processFFT(in, out, 2);
    EXPECT_NEAR(out[0], 3 * 1 + 2 * 10 + 100, 1e-9);
    EXPECT_NEAR(out[1], 3 * 10 + 2 * 100 + 1000, 1e-9);

    // Reversed, the first coefficient meets the oldest sample: 1 + 20 + 300 = 321.
    conv.setKernel(kernel, 3, true);
    conv.process(in, out, 2);
    EXPECT_DOUBLE_EQ(out[0], 1 + 2 * 10 + 3 * 100);
    EXPECT_DOUBLE_EQ(out[1], 10 + 2 * 100 + 3 * 1000);
}

template <typename T>
class ConvolverPaths : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ConvolverPaths, SampleTypes);

TYPED_TEST(ConvolverPaths, DirectAndFFTAgreeAroundTheThreshold)
{
    using T = TypeParam;
    const unsigned int p = 169;
    DVNConvolver<T> conv(p);
    const auto kernel = signal<T>(p, 7);
    for (bool reversed : {false, true})
    {
        conv.setKernel(kernel.data(), p, reversed);
        const unsigned int t = static_cast<unsigned int>(conv.getDirectThreshold());
        // The lengths surround one block (256 for this kernel), pass two blocks, and surround the
        // switch between the paths.
        for (unsigned int n : {1u, 2u, 255u, 256u, 257u, 513u, t - 1, t, t + 1, 2000u})
        {
            const auto in = signal<T>(n + p - 1, n);
            std::vector<T> direct(n), fft(n), chosen(n);
            conv.processDirect(in.data(), direct.data(), n);
            conv.processFFT(in.data(), fft.data(), n);
            conv.process(in.data(), chosen.data(), n);
            const double tol = sizeof(T) == 4 ? 2e-5 : 1e-12;
            for (unsigned int i = 0; i < n; ++i)
            {
                ASSERT_NEAR(direct[i], fft[i], tol * 20) << n << " " << i;
                // Exact equality shows which path ran: below t the direct one, from t on the FFT.
                ASSERT_EQ(chosen[i], n < t ? direct[i] : fft[i]);
            }
            // The reference sum for a few outputs.
            for (unsigned int m : {0u, n / 2, n - 1})
            {
                double ref = 0;
                for (unsigned int q = 0; q < p; ++q)
                    ref += static_cast<double>(in[m + q]) * kernel[reversed ? q : p - 1 - q];
                ASSERT_NEAR(direct[m], ref, tol * 20);
            }
        }
    }
}
