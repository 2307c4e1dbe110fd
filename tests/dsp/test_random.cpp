/*
 * Tests the random generator against the standard library's Mersenne Twister, then the noise
 * source and the seeded engine factory built around random draws. Exact comparison is possible
 * because equal seeds must give equal sequences. Both classes carry state forward between calls,
 * so the tests pair objects that share a seed or reseed them before comparing.
 */
#include "dsp/DVNRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

TEST(DVNRandom, MatchesTheStandardMersenneTwister)
{
    DVNRandom r(5489u);
    std::mt19937 reference(5489u);
    // The twister refreshes its 624-word state in blocks, so 2000 draws cross that boundary three
    // times. Reseeding below then happens partway through a block.
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(r.next(), reference()) << i;

    r.seed(12345u);
    reference.seed(12345u);
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(r.next(), reference()) << i;
}

TEST(DVNRandom, UniformCombinesTwoDraws)
{
    DVNRandom r(5489u);
    EXPECT_NEAR(r.uniform(0.0, 1.0), 0.1354770042967805, 1e-15);

    DVNRandom s(5489u);
    std::mt19937 reference(5489u);
    // The first draw supplies the low 32 bits and the second the high 32 bits. Swapping them would
    // change the sequence for a given seed.
    const double y1 = reference(), y2 = reference();
    EXPECT_EQ(s.uniform(-2.0, 6.0), -2.0 + ((y2 * 4294967296.0 + y1) * std::ldexp(1.0, -64)) * 8.0);

    std::vector<double> out(4, 7.0);
    // A count of zero must leave the buffer as it was.
    s.fill(out.data(), 0, 0.0, 1.0);
    EXPECT_EQ(out, std::vector<double>(4, 7.0));
    s.fill(out.data(), 4, 10.0, 20.0);
    for (double v : out)
    {
        EXPECT_GE(v, 10.0);
        // The upper end is inclusive because the 64-bit sum can round up to 2^64 as a double,
        // making the fraction exactly 1.
        EXPECT_LE(v, 20.0);
    }
}

TEST(DVNNoiseSource, DeterministicPerSeedAndBounded)
{
    const unsigned int n = 256;
    DVNNoiseSource a(n, 1), b(n, 1);
    DVNAudioBuffer<double> outA(2, n), outB(2, n);
    a.fillNoise(outA, n, false);
    b.fillNoise(outB, n, false);
    double sum = 0, maxAbs = 0;
    for (unsigned int c = 0; c < 2; ++c)
        for (unsigned int i = 0; i < n; ++i)
        {
            ASSERT_EQ(outA.getChannel(c)[i], outB.getChannel(c)[i]);
            sum += outA.getChannel(c)[i];
            maxAbs = std::max(maxAbs, std::abs(outA.getChannel(c)[i]));
        }
    EXPECT_LE(maxAbs, 1.0 + 1e-9);
    EXPECT_GT(maxAbs, 0.1);
    EXPECT_LT(std::abs(sum / (2 * n)), 0.1);
    // Channels differ: the table advances once per channel.
    EXPECT_NE(outA.getChannel(0)[10], outA.getChannel(1)[10]);

    a.fillNoise(outA, n, false);
    // outB still holds the first block, which equalled a's first block, so this shows that a
    // second fill moves on.
    EXPECT_NE(outA.getChannel(0)[10], outB.getChannel(0)[10]);
    // At this point a has produced two blocks and b one. Reseeding must erase that difference.
    a.setSeed(99);
    b.setSeed(99);
    a.fillNoise(outA, n, false);
    b.fillNoise(outB, n, false);
    EXPECT_EQ(outA.getChannel(1)[100], outB.getChannel(1)[100]);

    // add = true adds to what the buffer holds (noise times level plus the
    // buffer, which kernels with fused multiply-adds round once).
    DVNAudioBuffer<double> ones(1, n), plain(1, n);
    for (unsigned int i = 0; i < n; ++i)
        ones.getChannel(0)[i] = 1.0;
    DVNNoiseSource c(n, 0), d(n, 0);
    c.fillNoise(ones, n, true);
    d.fillNoise(plain, n, false);
    for (unsigned int i = 0; i < n; ++i)
        ASSERT_NEAR(ones.getChannel(0)[i], 1.0 + plain.getChannel(0)[i],
                    4 * std::numeric_limits<double>::epsilon() * (1.0 + std::abs(plain.getChannel(0)[i])));
}

TEST(CreateSeededRandomEngine, EnginesAreIndependent)
{
    auto a = createSeededRandomEngine();
    auto b = createSeededRandomEngine();
    int equal = 0;
    // A chance match on one draw is tolerated; the test fails if all eight agree.
    for (int i = 0; i < 8; ++i)
        equal += a() == b() ? 1 : 0;
    EXPECT_LT(equal, 8);
}
