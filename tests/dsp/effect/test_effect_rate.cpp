// Rate crossfades and tempo-sync switches of the effect.
#include "EffectFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using P = DVN7416DSP;

// Sub-blocks run until the current crossfade ends (-1 when it does not).
int subBlocksUntilCrossfadeEnds(EffectRig& rig, unsigned int s, int limit = 200)
{
    for (int i = 1; i <= limit; ++i)
    {
        rig.block(s);
        if (!rig.dsp->isRateCrossfading())
            return i;
    }
    return -1;
}

// The crossfade ramps 0 -> 1 in 75 ms, rounded up to whole sub-blocks.
int expectedSubBlocks(double rate, unsigned int s)
{
    const double samples = std::ceil(0.075 * rate - 1e-9);
    return static_cast<int>(std::ceil(samples / s));
}

struct RateCase
{
    double rate;
    unsigned int subBlock;
};

class EffectRateCrossfade : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(EffectRateCrossfade, LastsSeventyFiveMillisecondsAfterConstructionAndAfterAModeChange)
{
    const RateCase c = GetParam();
    EffectRig rig(c.rate, 1, 1, 0, 1024);
    ASSERT_EQ(rig.dsp->getSubBlockSize(), c.subBlock);
    // Every parameter starts changed: one crossfade runs at the start.
    rig.block(c.subBlock);
    EXPECT_TRUE(rig.dsp->isRateCrossfading());
    EXPECT_EQ(subBlocksUntilCrossfadeEnds(rig, c.subBlock) + 1, expectedSubBlocks(c.rate, c.subBlock));

    rig.set(P::kRateMode, 1.0f);
    EXPECT_EQ(subBlocksUntilCrossfadeEnds(rig, c.subBlock), expectedSubBlocks(c.rate, c.subBlock));
    EXPECT_EQ(rig.dsp->getRateCurrent().rateMode, 1.0f);
    // No further crossfade without a change.
    rig.block(c.subBlock);
    EXPECT_FALSE(rig.dsp->isRateCrossfading());
}

INSTANTIATE_TEST_SUITE_P(Rates, EffectRateCrossfade,
                         ::testing::Values(RateCase{44100.0, 256}, RateCase{48000.0, 256}, RateCase{96000.0, 512}));

TEST(EffectRate, SecondModeChangeStartsASecondCrossfadeRightAfterTheFirst)
{
    EffectRig rig(48000.0, 1, 1);
    rig.run(std::vector<float>(9600, 0.0f), 256);
    ASSERT_FALSE(rig.dsp->isRateCrossfading());
    const int length = expectedSubBlocks(48000.0, 256); // 15

    rig.set(P::kRateMode, 1.0f);
    for (int i = 0; i < 5; ++i)
        rig.block(256);
    rig.set(P::kRateMode, 0.0f); // within 75 ms: waits for the first to end
    for (int i = 5; i < length; ++i)
    {
        EXPECT_TRUE(rig.dsp->isRateCrossfading()) << i;
        rig.block(256);
    }
    EXPECT_FALSE(rig.dsp->isRateCrossfading());
    EXPECT_EQ(rig.dsp->getRateCurrent().rateMode, 1.0f);
    EXPECT_EQ(rig.dsp->getRateIncoming().rateMode, 0.0f);
    rig.block(256); // the pending request starts the next sub-block
    EXPECT_TRUE(rig.dsp->isRateCrossfading());
    EXPECT_EQ(subBlocksUntilCrossfadeEnds(rig, 256) + 1, length);
    EXPECT_EQ(rig.dsp->getRateCurrent().rateMode, 0.0f);
}

TEST(EffectRate, OldPathKeepsItsRateWhileTheNewOneTakesOver)
{
    // Hz (0.5 Hz) to BPM (120 BPM, 1/4 = 2 Hz): during the crossfade the
    // current phase advances at 0.5 Hz; after it, the new path's phase (2 Hz)
    // takes over from the same starting phase.
    EffectRig rig(48000.0, 1, 1);
    rig.set(P::kSpeed, 0.5f);
    rig.set(P::kNote, 6.0f);
    rig.set(P::kBPM, 120.0f);
    rig.set(P::kTempoSync, 0.0f);
    rig.run(std::vector<float>(9600, 0.0f), 256);
    ASSERT_FALSE(rig.dsp->isRateCrossfading());
    ASSERT_NEAR(rig.dsp->getSpeedHz(), 0.5, 1e-9);
    // Note changes in Hz mode update the incoming settings only.
    EXPECT_EQ(rig.dsp->getRateIncoming().syncHz, 2.0f);

    rig.set(P::kRateMode, 1.0f);
    const double start = rig.dsp->getWowPhase();
    const int length = expectedSubBlocks(48000.0, 256);
    for (int i = 1; i < length; ++i)
    {
        rig.block(256);
        ASSERT_TRUE(rig.dsp->isRateCrossfading());
        const double expected = std::fmod(start + i * 256 * 0.5 / 48000.0, 1.0);
        EXPECT_NEAR(rig.dsp->getWowPhase(), expected, 1e-9) << i;
    }
    rig.block(256);
    EXPECT_FALSE(rig.dsp->isRateCrossfading());
    const double expected = std::fmod(start + length * 256 * 2.0 / 48000.0, 1.0);
    EXPECT_NEAR(rig.dsp->getWowPhase(), expected, 1e-9);
}

TEST(EffectRate, TempoSyncSwitchesWithTheHostPlayingAndStopped)
{
    EffectRig rig(48000.0, 1, 1);
    rig.set(P::kRateMode, 1.0f);
    rig.set(P::kTempoSync, 1.0f);
    rig.set(P::kNote, 6.0f); // 1/4 at 120 BPM: 2 Hz
    rig.set(P::kBPM, 120.0f);
    rig.run(std::vector<float>(9600, 0.0f), 256);
    ASSERT_FALSE(rig.dsp->isRateCrossfading());
    const double inc = 256.0 * 2.0 / 48000.0;

    // Stopped: free-running from the stored phase at the note rate, whatever
    // the host position says.
    double phase = rig.dsp->getWowPhase();
    rig.dsp->setTempoAndPosition(3.3, 120.0);
    rig.block(256);
    EXPECT_NEAR(rig.dsp->getWowPhase(), std::fmod(phase + inc, 1.0), 1e-12);

    // Playing: locked to the beat (quarter note: one cycle per beat).
    rig.dsp->setPlaying(true);
    rig.dsp->setTempoAndPosition(10.25, 120.0);
    rig.block(256);
    // Sample 0 sits on the beat's phase; the last of 256 is 255 increments on.
    const double lockedInc = 255.0 * 2.0 / 48000.0;
    EXPECT_NEAR(rig.dsp->getWowPhase(), 0.25 + lockedInc, 1e-9);

    // Tempo Sync off while playing: at once, no crossfade, running on from
    // the current phase although the position jumps.
    phase = rig.dsp->getWowPhase();
    rig.set(P::kTempoSync, 0.0f);
    rig.dsp->setTempoAndPosition(50.6, 120.0);
    rig.block(256);
    EXPECT_FALSE(rig.dsp->isRateCrossfading());
    EXPECT_EQ(rig.dsp->getRateCurrent().tempoSync, 0.0f);
    EXPECT_NEAR(rig.dsp->getWowPhase(), std::fmod(phase + inc, 1.0), 1e-12);

    // Tempo Sync on again in note mode: a crossfade to the locked path; once
    // it is over the phase follows the beat again.
    rig.set(P::kTempoSync, 1.0f);
    rig.block(256);
    EXPECT_TRUE(rig.dsp->isRateCrossfading());
    double position = 60.0;
    for (int i = 0; i < 20; ++i)
    {
        rig.dsp->setTempoAndPosition(position, 120.0);
        rig.block(256);
        position += 256.0 / 48000.0 * 2.0;
    }
    EXPECT_FALSE(rig.dsp->isRateCrossfading());
    EXPECT_EQ(rig.dsp->getRateCurrent().tempoSync, 1.0f);
    rig.dsp->setTempoAndPosition(70.5, 120.0);
    rig.block(256);
    EXPECT_NEAR(rig.dsp->getWowPhase(), 0.5 + lockedInc, 1e-9);
}
} // namespace

namespace
{
TEST(EffectRate, ACrossfadeAfterAResetStillRamps)
{
    // The reset arms the smoothers to jump; a later rate change must still
    // crossfade over 75 ms rather than step.
    EffectRig rig(48000.0, 1, 1);
    rig.run(std::vector<float>(9600, 0.0f), 256);
    rig.dsp->reset();
    rig.run(std::vector<float>(2560, 0.0f), 256);
    ASSERT_FALSE(rig.dsp->isRateCrossfading());
    rig.set(DVN7416DSP::kRateMode, 1.0f);
    EXPECT_EQ(subBlocksUntilCrossfadeEnds(rig, 256), expectedSubBlocks(48000.0, 256));
}
} // namespace
