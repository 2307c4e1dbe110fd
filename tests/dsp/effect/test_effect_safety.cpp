// Real-time safety and numeric safety of the effect.
#include "EffectFixture.h"

#include "product/DVNParamDescriptor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
using P = DVN7416DSP;

// Passes only zero and normal floats, so NaN, infinity and also subnormals fail; std::isfinite
// alone would let subnormals through.
bool isClean(float v)
{
    const int c = std::fpclassify(v);
    return c == FP_ZERO || c == FP_NORMAL;
}

// Random legal values for every parameter, snapped to the grid.
void randomise(EffectRig& rig, std::mt19937& gen, bool extremes)
{
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (unsigned int i = 0; i < kNumParameters; ++i)
    {
        const DVNParamDescriptor& d = kDSPParamDescriptors[i];
        float v = d.minValue + u(gen) * (d.maxValue - d.minValue);
        // The draw above is consumed even when it is overwritten here, then a second one picks
        // either end of the range with equal chance. Non-extreme calls take one draw per
        // parameter, so the flag also shifts every later value from the generator.
        if (extremes)
            v = u(gen) < 0.5f ? d.minValue : d.maxValue;
        rig.dsp->setParameter(i, true, v);
    }
}

TEST(EffectSafety, NoAllocationInProcessAcrossChanges)
{
    for (unsigned int factor : {0u, 2u})
    {
        EffectRig rig(48000.0, 2, 2, factor, 1024);
        std::mt19937 gen(3);
        std::normal_distribution<float> noise(0.0f, 0.3f);
        for (unsigned int c = 0; c < 2; ++c)
            for (unsigned int i = 0; i < rig.in.getNumSamples(); ++i)
                rig.in[c][i] = noise(gen);
        rig.block(512); // first block outside the count
        const unsigned int sizes[] = {0, 1, 17, 256, 1000, 2048};
        std::size_t allocations = 0;
        for (int b = 0; b < 120; ++b)
        {
            // Parameter and transport changes come before the counter exists, so only the block
            // calls and the occasional reset are measured.
            randomise(rig, gen, b % 3 == 0);
            rig.dsp->setTempoAndPosition(b * 0.5, 60.0 + b);
            rig.dsp->setPlaying(b % 7 < 4);
            lumeris::test::AllocationCounter counter;
            rig.dsp->beginBlock();
            // Integer scaling fits the sizes to the rig: factor 0 gives 0, 0, 8, 128, 500 and 1024
            // samples, factor 2 gives the table as written, up to 2048, which is twice the rig's
            // 1024.
            rig.dsp->process32(rig.in, rig.out, nullptr, sizes[b % 6] * std::max(1u, factor) / 2, false);
            rig.dsp->endBlock();
            // Blocks 39, 79 and 119 also reset inside the counted window, so reset must not
            // allocate either.
            if (b % 40 == 39)
                rig.dsp->reset();
            allocations += counter.stop();
        }
        EXPECT_EQ(allocations, 0u) << "factor " << factor;
    }
}

TEST(EffectSafety, CleanOutputForLegalExtremesAndFastAutomation)
{
    for (unsigned int channels : {1u, 2u})
    {
        EffectRig rig(44100.0, static_cast<int>(channels), static_cast<int>(channels), 0, 512);
        std::mt19937 gen(11 + channels);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        rig.dsp->setPlaying(true);
        double position = -2.0; // pre-roll
        for (int b = 0; b < 400; ++b)
        {
            if (b % 2 == 0)
                randomise(rig, gen, b % 8 == 0);
            rig.dsp->setTempoAndPosition(position, 140.0);
            // Beats per block: 300 / 44100 s x 140 / 60 = 1/63, so the position climbs from -2 to
            // 0 after about 126 of the 400 blocks and both signs are covered.
            position += 300.0 / 44100.0 * 140.0 / 60.0;
            // Alternates 25 blocks of full-scale noise with 25 near 1e-30. Those inputs are nearly
            // all normal floats, but scaling them by a further 1e-8 or so would land in the
            // subnormal range that isClean rejects.
            for (unsigned int c = 0; c < channels; ++c)
                for (unsigned int i = 0; i < 300; ++i)
                    rig.in[c][i] = (b % 50 < 25) ? u(gen) : 1e-30f * u(gen);
            rig.block(300);
            for (unsigned int c = 0; c < channels; ++c)
                for (unsigned int i = 0; i < 300; ++i)
                    ASSERT_TRUE(isClean(rig.out[c][i])) << rig.out[c][i] << " block " << b;
        }
    }
}

TEST(EffectSafety, LargestSwingStaysInsideTheLine)
{
    for (double rate : {44100.0, 96000.0})
    {
        EffectRig rig(rate, 1, 1, 0, 512);
        rig.set(P::kAmount, 100.0f);
        rig.set(P::kFlutterAmount, 100.0f);
        rig.set(P::kMultiplier, 8.0f);
        rig.set(P::kSpeed, 0.1f);
        rig.set(P::kShape, 100.0f);
        rig.set(P::kWetDelay, 500.0f);
        rig.set(P::kAnalogOn, 0.0f);
        const double cap = rig.dsp->getModDelayCapacity();
        double largest = 0.0;
        // Half a wow cycle at 0.1 Hz reaches the peak swing.
        const unsigned int blocks = static_cast<unsigned int>(5.0 * rate / 512.0) + 2;
        // At 44100 Hz this is 430 + 2 blocks, or 221184 samples, just past the 220500 of half a
        // cycle.
        for (unsigned int b = 0; b < blocks; ++b)
        {
            rig.block(512);
            // The delay times of the block's last sub-block.
            const double* d = rig.dsp->getDelayTimes()[0];
            for (unsigned int k = 0; k < rig.dsp->getSubBlockSize(); ++k)
                largest = std::max(largest, d[k]);
        }
        // Without this lower bound the limit below would also pass for a swing that barely moved.
        EXPECT_GT(largest, 0.9 * (cap - rig.dsp->getSubBlockSize() - 8));
        EXPECT_LE(largest, cap - rig.dsp->getSubBlockSize() - 8);
    }
}
// A non-finite input sample enters the effect as silence: the output equals
// that of a run with 0 in its place, for the plain delay and the tape stage,
// mono and stereo.
TEST(EffectSafety, NonFiniteInputActsAsSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf})
        for (bool analog : {true, false})
            for (int channels : {1, 2})
            {
                SCOPED_TRACE(std::to_string(bad) + (analog ? " analog " : " plain ") + std::to_string(channels));
                auto render = [&](float value) {
                    EffectRig rig(48000.0, channels, channels, 0, 512);
                    rig.set(P::kAnalogOn, analog ? 1.0f : 0.0f);
                    rig.set(P::kAmount, 60.0f);
                    std::vector<float> x = sine(440.0, 48000.0, 48000);
                    // Samples 5000 to 5002 fall inside the tenth 512-sample block, so good samples
                    // surround the bad ones within one call.
                    for (std::size_t i = 5000; i < 5003; ++i)
                        x[i] = value;
                    return rig.run(x, 512);
                };
                const auto y = render(bad);
                const auto silenced = render(0.0f);
                for (const auto& channel : y)
                    for (float v : channel)
                        ASSERT_TRUE(std::isfinite(v));
                // The comparison is exact and each render builds its own rig, so the setup must
                // stay free of anything that differs between instances, such as unseeded random
                // modulation.
                EXPECT_EQ(y, silenced);
            }
}
} // namespace
