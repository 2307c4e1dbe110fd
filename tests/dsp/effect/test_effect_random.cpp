// Random modulation of the effect.
#include "EffectFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include <random>

namespace
{
using P = DVN7416DSP;

// Speed in Hz after every 256-sample block, with Random Mode "Speed".
std::vector<double> speedTrack(double startSeconds, float seed, int blocks = 100)
{
    EffectRig rig(48000.0, 1, 1);
    rig.set(P::kRandomMode, 1.0f);
    rig.set(P::kRandomSpeed, 10.0f);
    rig.set(P::kRandomSeed, seed);
    rig.dsp->setTimeInSeconds(startSeconds);
    std::vector<double> track;
    for (int b = 0; b < blocks; ++b)
    {
        rig.block(256);
        track.push_back(rig.dsp->getSpeedHz());
    }
    return track;
}

TEST(EffectRandom, SeededSequenceRepeatsFromTheRoundedStartTime)
{
    const auto a = speedTrack(12.4, 1234.0f);
    const auto b = speedTrack(11.6, 1234.0f);
    const auto c = speedTrack(12.6, 1234.0f);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Unseeded instances differ.
    EXPECT_NE(speedTrack(12.4, 0.0f), speedTrack(12.4, 0.0f));
}

TEST(EffectRandom, EventsFallOnSubBlockBoundariesOnePeriodApart)
{
    EffectRig rig(48000.0, 1, 1);
    rig.set(P::kRandomMode, 1.0f);
    rig.set(P::kRandomSpeed, 10.0f);
    rig.set(P::kRandomSmoothing, 25.0f);
    std::vector<int> events;
    std::uint64_t previous = 0;
    for (int b = 0; b < 200; ++b)
    {
        rig.block(256);
        const std::uint64_t timer = rig.dsp->getRandomTimer();
        if (b == 0 || timer < previous)
            events.push_back(b);
        previous = timer;
    }
    EXPECT_EQ(rig.dsp->getRandomPeriod(), 4800.0f);
    ASSERT_GE(events.size(), 9u);
    EXPECT_EQ(events[0], 0);
    EXPECT_EQ(events[1], 19);
    for (std::size_t i = 1; i + 4 < events.size(); i += 4)
        EXPECT_EQ(events[i + 4] - events[i], 75); // 18.75 sub-blocks on average
    for (std::size_t i = 1; i < events.size(); ++i)
        EXPECT_TRUE(events[i] - events[i - 1] == 18 || events[i] - events[i - 1] == 19);
}

TEST(EffectRandom, SpeedMovesAndStaysInRange)
{
    const auto track = speedTrack(0.0, 77.0f, 400);
    double lo = 1e9, hi = -1e9;
    for (double s : track)
    {
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    EXPECT_GE(lo, 0.1 - 1e-9);
    EXPECT_LE(hi, 20.0 + 1e-9);
    EXPECT_GT(hi - lo, 0.5);
}

TEST(EffectRandom, ZeroAmountMovesNothing)
{
    struct Case
    {
        float mode;
        double (DVN7416DSP::*get)() const;
        double expected;
    } cases[] = {{1.0f, &DVN7416DSP::getSpeedHz, 0.55},
                 {2.0f, &DVN7416DSP::getWowDepth, 0.15},
                 {3.0f, &DVN7416DSP::getShapeValue, 0.0},
                 {7.0f, &DVN7416DSP::getWetDelaySamples, 0.0}};
    for (const auto& c : cases)
    {
        EffectRig rig(48000.0, 2, 2);
        rig.set(P::kRandomMode, c.mode);
        rig.set(P::kRandomSpeed, 10.0f);
        rig.set(P::kRandomAmount, 0.0f);
        for (int b = 0; b < 200; ++b)
        {
            rig.block(256);
            ASSERT_NEAR(((*rig.dsp).*c.get)(), c.expected, 1e-6) << c.mode << " block " << b;
        }
    }
}

TEST(EffectRandom, IndicatorFollowsTheTarget)
{
    EffectRig rig(48000.0, 2, 2);
    rig.set(P::kRandomMode, 6.0f);
    rig.set(P::kRandomSpeed, 10.0f);
    rig.block(256);
    EXPECT_NEAR(rig.dsp->getRandomIndicator(0), rig.dsp->getWowDepth(), 1e-6);
    EXPECT_NEAR(rig.dsp->getRandomIndicator(1), (rig.dsp->getSpeedHz() - 0.1) / 19.9, 1e-6);
    rig.set(P::kRandomMode, 0.0f);
    rig.block(0);
    EXPECT_EQ(rig.dsp->getRandomIndicator(0), 0.0f);
}

TEST(EffectRandom, MonoStereoPhaseTargetMovesNothing)
{
    EffectRig rig(48000.0, 1, 1);
    rig.set(P::kRandomMode, 4.0f);
    rig.set(P::kRandomSpeed, 10.0f);
    for (int b = 0; b < 50; ++b)
        rig.block(256);
    EXPECT_EQ(rig.dsp->getRandomIndicator(0), 0.0f);
    EXPECT_EQ(rig.dsp->getStereoPhaseValue(), 0.0);
}
} // namespace

namespace
{
TEST(EffectRandom, GeneratorTakesOverTheWholeEngineState)
{
    // The random-modulation generator continues the OS-seeded engine's own
    // sequence (not a re-seed from one of its draws), and re-seeding by one
    // word follows the standard MT19937 seeding.
    std::mt19937 engine = createSeededRandomEngine();
    engine.discard(1000); // mid-block state as well as a fresh one
    for (int round = 0; round < 2; ++round)
    {
        std::mt19937 reference = engine;
        DVNRandom random(engine);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(random.next(), reference()) << i;
        engine = createSeededRandomEngine();
    }
    DVNRandom random(std::mt19937(1234u));
    std::mt19937 reference(77u);
    random.seed(77u);
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(random.next(), reference()) << i;
}
} // namespace
