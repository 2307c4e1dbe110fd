// Random modulation of the effect.
#include "EffectFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{
using P = DVN7416DSP;

// Speed in Hz after every 256-sample block, with Random Mode "Speed".
std::vector<double> speedTrack(double startSeconds, float seed, int blocks = 100, double rate = 48000.0)
{
    EffectRig rig(rate, 1, 1);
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

// The seed is Random Seed + (rounded time x rate) mod (2^32 - 10000), summed
// in 64 bits and kept to its low 32 bits. At 65536 Hz, time -1 s gives
// seed - 2^16 mod 2^32, the same word as time 65535 s (65535 x 65536 =
// 2^32 - 2^16, below the modulus).
TEST(EffectRandom, SeedBeforeTimeZeroWrapsInThirtyTwoBits)
{
    const double rate = 65536.0;
    const auto before = speedTrack(-1.0, 321.0f, 40, rate);
    EXPECT_EQ(before, speedTrack(65535.0, 321.0f, 40, rate));
    EXPECT_NE(before, speedTrack(65534.0, 321.0f, 40, rate));
    EXPECT_EQ(speedTrack(-1.4, 321.0f, 40, rate), before); // rounded to -1 s
}

// Random Amount spreads each draw around the parameter's own position,
// n' = clamp(n + (U - 0.5) x amount), U = draw x 2^-32 from MT19937 seeded
// with Random Seed (time 0); the first event jumps there, later ones glide
// over Random Smoothing x 0.01 periods, that is ceil(g x rate)
// samples with g = period / rate x smoothing in single precision (its shape
// is the smoother's ease). Shape 30 % as the target, one-sample blocks so
// every sample's value is seen.
TEST(EffectRandom, SpreadAndGlideFollowTheirFormulas)
{
    const float shape = 30.0f;
    for (float amount : {0.0f, 50.0f, 200.0f})
        for (float smoothing : {25.0f, 100.0f, 170.0f})
        {
            SCOPED_TRACE(std::to_string(amount) + " " + std::to_string(smoothing));
            EffectRig rig(48000.0, 1, 1, 0, 256);
            rig.set(P::kAnalogOn, 0.0f);
            rig.set(P::kShape, shape);
            rig.set(P::kRandomMode, 3.0f);
            rig.set(P::kRandomSpeed, 10.0f);
            rig.set(P::kRandomAmount, amount);
            rig.set(P::kRandomSmoothing, smoothing);
            rig.set(P::kRandomSeed, 4321.0f);
            rig.dsp->setTimeInSeconds(0.0);
            std::mt19937 engine(4321u);
            auto nextTarget = [&] {
                const float u = static_cast<float>(engine()) * 2.3283064365386963e-10f;
                const float n = std::min(std::max(shape / 100.0f + (u - 0.5f) * (amount * 0.01f), 0.0f), 1.0f);
                return static_cast<double>(n * 100.0f * 0.01f);
            };
            const float g = 4800.0f / 48000.0f * (smoothing * 0.01f);
            const double samplesPerGlide = static_cast<double>(g) * 48000.0;
            const unsigned int glideLength = static_cast<unsigned int>(std::ceil(samplesPerGlide));

            // First event at the first sample: a jump.
            const double first = nextTarget();
            rig.block(1);
            ASSERT_NEAR(rig.dsp->getShapeValue(), first, 1e-7);
            for (unsigned int i = 1; i < 4800; ++i)
                rig.block(1);
            ASSERT_NEAR(rig.dsp->getShapeValue(), first, 1e-7); // held until the next event

            // Second event 4800 samples later: a glide that arrives after
            // ceil(g x rate) samples (cut short by the third event when it
            // lasts longer than a period).
            const double second = nextTarget();
            const double span = std::fabs(second - first);
            const unsigned int last = std::min(glideLength, 4800u);
            for (unsigned int j = 1; j <= last; ++j)
            {
                rig.block(1);
                const double v = rig.dsp->getShapeValue();
                ASSERT_LE(std::fabs(v - second), span + 1e-7) << j; // on the way, no overshoot
                if (j == last / 2 && span > 1e-3)
                {
                    ASSERT_GT(std::fabs(v - first), 0.05 * span) << "not moving at " << j;
                }
                if (j == last * 9 / 10 && span > 1e-3)
                {
                    ASSERT_GT(std::fabs(v - second), 1e-6 * span) << "arrived early at " << j;
                }
                if (j == glideLength)
                {
                    ASSERT_NEAR(v, second, 1e-7) << "not arrived at " << j;
                }
            }
            if (amount == 0.0f)
                EXPECT_NEAR(second, shape / 100.0f, 1e-7);
            else
                EXPECT_GT(std::fabs(second - first) + std::fabs(first - shape / 100.0), 1e-3);
        }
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
