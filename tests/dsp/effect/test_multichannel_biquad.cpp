/*
 * Tests a filter block that keeps one biquad cascade per channel and can be reset by an owner. The
 * block registers itself with the registry in its config, if there is one, and holds a child
 * registry for its cascades, so one resetAll by the owner reaches all channels. The tests feed in
 * an impulse to give the cascades state and then look for silence.
 */
#include "dsp/effect/DVNBiquadM.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
DVNAudioConfig makeConfig(unsigned int channels, std::shared_ptr<DVNResetter> registry)
{
    DVNAudioConfig config;
    config.blockSize = 64;
    config.sampleRate = 48000.0;
    config.registry = std::move(registry);
    config.numChannels = channels;
    return config;
}

// Loads a resonant low-pass into every channel and feeds it an impulse, so
// that every cascade holds state.
void excite(DVNBiquadM<double>& block)
{
    for (auto& biquad : block.mChannels)
    {
        biquad->clear();
        biquad->addFilter(6, 1000.0, 12.0, 4.0, 2.0);
        std::vector<double> x(64, 0.0);
        x[0] = 1.0;
        biquad->process(x.data(), 64);
    }
}

// True when a block of silence comes out silent on every channel.
bool channelsAreSilent(DVNBiquadM<double>& block)
{
    // Processing silence moves the cascades' state on, so the tests call excite again before they
    // need a ringing filter. One non-zero sample on one channel is enough for false.
    bool silent = true;
    for (auto& biquad : block.mChannels)
    {
        std::vector<double> x(64, 0.0);
        biquad->process(x.data(), 64);
        for (double v : x)
            silent = silent && v == 0.0;
    }
    return silent;
}
} // namespace

TEST(DVNBiquadM, BuildsOneCascadePerChannel)
{
    DVNBiquadM<double> block(makeConfig(3, nullptr), 4, 1);
    EXPECT_EQ(block.mNumChannels, 3u);
    EXPECT_EQ(block.mBlockSize, 64u);
    EXPECT_EQ(block.mSampleRate, 48000.0);
    ASSERT_EQ(block.mChannels.size(), 3u);
    for (auto& biquad : block.mChannels)
    {
        EXPECT_EQ(biquad->getMaxSections(), 4u);
        EXPECT_TRUE(biquad->isCrossfade());
        EXPECT_EQ(biquad->getSampleRate(), 48000.0);
    }
    ASSERT_TRUE(block.hasChildRegistry());
    EXPECT_EQ(block.getChildRegistry()->size(), 3u);

    // The last constructor argument turns the cascades' crossfade on or off: 1 above, 0 here.
    DVNBiquadM<double> plain(makeConfig(1, nullptr), 2, 0);
    EXPECT_FALSE(plain.mChannels[0]->isCrossfade());

    DVNBiquadM<double> empty(makeConfig(0, nullptr), 2, 0);
    EXPECT_TRUE(empty.mChannels.empty());
    empty.reset();
}

TEST(DVNBiquadM, OwnerResetReachesEveryChannel)
{
    auto registry = std::make_shared<DVNResetter>();
    {
        DVNBiquadM<double> registered(makeConfig(2, registry), 2, 0);
        DVNBiquadM<double> alone(makeConfig(2, nullptr), 2, 0);
        // The block counts as one entry, not one per channel, and the block without a registry
        // adds none.
        EXPECT_EQ(registry->size(), 1u);
        excite(registered);
        excite(alone);
        registry->resetAll();
        EXPECT_TRUE(channelsAreSilent(registered));

        excite(alone);
        registry->resetAll(); // does not reach a block built without a registry
        EXPECT_FALSE(channelsAreSilent(alone));
        excite(alone);
        alone.reset();
        EXPECT_TRUE(channelsAreSilent(alone));
    }
    // Destruction unregisters the block.
    EXPECT_EQ(registry->size(), 0u);
}
