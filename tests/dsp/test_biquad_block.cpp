#include "dsp/DVNBiquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr unsigned int kBlock = 480;

struct BiquadFixture : ::testing::Test
{
    std::shared_ptr<DVNResetter> registry = std::make_shared<DVNResetter>();
    DVNAudioConfig config{kBlock, 48000.0, registry, 1};

    static std::vector<double> noise(unsigned int n, unsigned int seed)
    {
        std::vector<double> x(n);
        unsigned int s = seed;
        for (auto& v : x)
        {
            s = s * 1664525u + 1013904223u;
            v = static_cast<double>(s >> 8) / 8388608.0 - 1.0;
        }
        return x;
    }

    // The reference: a plain cascade loaded with the block's coefficients.
    static vDVN_biquad::Vectorized<double> referenceFor(const DVNBiquad<double>& b)
    {
        vDVN_biquad::Vectorized<double> ref(b.getMaxSections());
        std::vector<double> c(b.getCoefficients(), b.getCoefficients() + 5 * b.getNumSections());
        ref.setCoefficients(b.getNumSections(), c.data());
        return ref;
    }
};
} // namespace

TEST_F(BiquadFixture, PlainModeFiltersLikeTheCascadeAndRestartsOnChange)
{
    DVNBiquad<double> block(config, 4, false);
    auto x = noise(kBlock, 1);
    auto y = x;
    block.process(y.data(), kBlock); // no sections: unchanged
    EXPECT_EQ(y, x);

    block.clear();
    block.addFilter(kDVNIIRButterworthLowPass, 1000.0, 0.0, 0.7, 4.0);
    block.addFilter(kDVNIIRPeaking, 3000.0, 6.0, 1.0, 0.0);
    EXPECT_EQ(block.getNumSections(), 3u);
    auto ref = referenceFor(block);
    for (int b = 0; b < 3; ++b)
    {
        auto in = noise(kBlock, 10 + b);
        auto expected = in;
        ref.process(expected.data(), kBlock);
        block.process(in.data(), kBlock);
        for (unsigned int i = 0; i < kBlock; ++i)
            ASSERT_EQ(in[i], expected[i]);
    }

    // A design that does not fit is cut to the capacity.
    block.addFilter(kDVNIIRButterworthLowPass, 500.0, 0.0, 0.7, 6.0);
    EXPECT_EQ(block.getNumSections(), 4u);
    // Designs beyond any section count are refused rather than overrunning.
    block.clear();
    block.addFilter(kDVNIIRButterworthLowPass, 500.0, 0.0, 0.7, 1.0e6);
    EXPECT_EQ(block.getNumSections(), 0u);
}

TEST_F(BiquadFixture, CrossfadeFirstDesignAtOnceThenFadesOver150ms)
{
    DVNBiquad<double> block(config, 2, true);
    block.clear();
    block.addFilter(kDVNIIRLowPass2, 500.0, 0.0, 0.7, 0.0);
    auto ref = referenceFor(block);
    auto in = noise(kBlock, 3);
    auto expected = in;
    ref.process(expected.data(), kBlock);
    block.process(in.data(), kBlock);
    for (unsigned int i = 0; i < kBlock; ++i)
        ASSERT_EQ(in[i], expected[i]);
    EXPECT_FALSE(block.isCrossfading());

    // Second design: a crossfade of 7200 samples (15 blocks of 480).
    block.clear();
    block.addFilter(kDVNIIRHighPass2, 5000.0, 0.0, 0.7, 0.0);
    unsigned int blocks = 0;
    do
    {
        auto z = noise(kBlock, 100 + blocks);
        block.process(z.data(), kBlock);
        ++blocks;
        if (blocks == 1)
        {
            // A third design during the fade waits.
            block.clear();
            block.addFilter(kDVNIIRNotch, 2000.0, 0.0, 2.0, 0.0);
        }
        ASSERT_LT(blocks, 40u);
    } while (block.isCrossfading());
    EXPECT_EQ(blocks, 16u); // 15 blocks of ramp, the fade stops in the 16th
    EXPECT_TRUE(block.isChanged()); // the third design is still pending

    auto z = noise(kBlock, 999);
    block.process(z.data(), kBlock);
    EXPECT_TRUE(block.isCrossfading()); // now it starts
    EXPECT_FALSE(block.isChanged());
}

TEST_F(BiquadFixture, CrossfadeContinuesTheNewCascadeSeamlessly)
{
    DVNBiquad<double> block(config, 2, true);
    block.clear();
    block.addFilter(kDVNIIRLowPass2, 500.0, 0.0, 0.7, 0.0);
    auto warm = noise(kBlock, 5);
    block.process(warm.data(), kBlock);

    block.clear();
    block.addFilter(kDVNIIRLowPass2, 8000.0, 0.0, 0.7, 0.0);
    vDVN_biquad::Vectorized<double> ref = referenceFor(block); // the new cascade from silence
    for (unsigned int b = 0; b < 20; ++b)
    {
        auto in = noise(kBlock, 200 + b);
        auto expected = in;
        ref.process(expected.data(), kBlock);
        block.process(in.data(), kBlock);
        if (b >= 16) // after the fade only the new cascade is heard, state carried over
        {
            for (unsigned int i = 0; i < kBlock; ++i)
            {
                ASSERT_EQ(in[i], expected[i]) << b << " " << i;
            }
        }
    }
}

TEST_F(BiquadFixture, ResetMakesThePendingDesignImmediate)
{
    DVNBiquad<double> block(config, 2, true);
    block.clear();
    block.addFilter(kDVNIIRLowPass2, 500.0, 0.0, 0.7, 0.0);
    auto a = noise(kBlock, 1);
    block.process(a.data(), kBlock);

    registry->resetAll(); // resets the inner fade through the block's child registry
    block.clear();
    block.addFilter(kDVNIIRLowPass2, 3000.0, 0.0, 0.7, 0.0);
    auto ref = referenceFor(block);
    auto in = noise(kBlock, 2);
    auto expected = in;
    ref.process(expected.data(), kBlock);
    block.process(in.data(), kBlock);
    EXPECT_FALSE(block.isCrossfading());
    for (unsigned int i = 0; i < kBlock; ++i)
        ASSERT_EQ(in[i], expected[i]);

    // With nothing pending at the process after a reset, later designs crossfade.
    block.reset();
    auto b = noise(kBlock, 3);
    block.process(b.data(), kBlock);
    block.clear();
    block.addFilter(kDVNIIRLowPass2, 6000.0, 0.0, 0.7, 0.0);
    block.process(b.data(), kBlock);
    EXPECT_TRUE(block.isCrossfading());
}

TEST_F(BiquadFixture, CopyCoefficientsFromAnotherBlock)
{
    DVNBiquad<double> a(config, 3, false), b(config, 3, false);
    a.clear();
    a.addFilter(kDVNIIRButterworthHighPass, 200.0, 0.0, 0.7, 3.0);
    b.copyCoefficientsFrom(a);
    EXPECT_EQ(b.getNumSections(), 2u);
    auto x = noise(kBlock, 4), y = x;
    a.process(x.data(), kBlock);
    b.process(y.data(), kBlock);
    EXPECT_EQ(x, y);
}
