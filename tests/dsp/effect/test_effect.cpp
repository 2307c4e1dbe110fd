// The effect class and its block processing, driven offline.
#include "EffectFixture.h"

#include "product/DVNParamValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace
{
using P = DVN7416DSP;

// The table ties each size to the processing rate, which is the host rate times the oversampling
// factor (0 counts as 1 here). Hum length is that rate over 60: 48000 / 60 = 800, 96000 / 60 =
// 1600, 44100 / 60 = 735. The dry line holds one sub-block plus the four latency samples, 256 + 4
// = 260 and 512 + 4 = 516. Latency stays at 4 in every row, so it does not grow with the factor.
TEST(Effect7416, ConstructionTable)
{
    struct Case
    {
        double rate;
        unsigned int factor;
        unsigned int subBlock, capacity, dryCapacity, hum;
    } cases[] = {
        {48000.0, 0, 256, 1801065, 260, 800},
        {48000.0, 2, 512, 3602118, 516, 1600},
        {44100.0, 0, 256, 1654749, 260, 735},
    };
    for (const auto& c : cases)
    {
        EffectRig rig(c.rate, 1, 1, c.factor, 512);
        EXPECT_EQ(rig.dsp->getSubBlockSize(), c.subBlock) << c.rate;
        EXPECT_EQ(rig.dsp->getLatencySamples(), 4) << c.rate;
        EXPECT_EQ(rig.dsp->getModDelayCapacity(), c.capacity) << c.rate;
        EXPECT_EQ(rig.dsp->getDryDelayCapacity(), c.dryCapacity) << c.rate;
        EXPECT_EQ(rig.dsp->getHumLength(), c.hum) << c.rate;
        EXPECT_EQ(rig.dsp->getLatencySanitizer(), nullptr);
        EXPECT_FALSE(rig.dsp->isStereo());
    }
}

TEST(Effect7416, SubBlockSizes)
{
    // Each doubling of the rate family doubles the sub-block, so a sub-block lasts about 5.3 to
    // 5.8 ms at every rate listed. A 64-sample host block is smaller than all the expected sizes,
    // which shows that the size does not come from the host.
    const std::pair<double, unsigned int> cases[] = {{44100.0, 256}, {48000.0, 256}, {88200.0, 512},
                                                     {96000.0, 512}, {176400.0, 1024}, {192000.0, 1024}};
    for (const auto& c : cases)
    {
        EffectRig rig(c.first, 1, 1, 0, 64);
        EXPECT_EQ(rig.dsp->getSubBlockSize(), c.second) << c.first;
    }
}

TEST(Effect7416, RefusesUnusableRates)
{
    // 20 Hz is positive but gives 20 / 60 = 0.33 of a hum sample, too short for a table. NaN needs
    // its own case because every ordered comparison with it is false, so a plain "rate below the
    // limit" test would let it through.
    for (double rate : {0.0, 20.0, -48000.0, std::nan(""), 1e9})
    {
        DVNAbstractDSP::HostConfig config;
        config.blockSize = 256;
        config.sampleRate = rate;
        config.numInputChannels = 2;
        config.numOutputChannels = 2;
        EXPECT_THROW(DVN7416DSP(config, 0), std::invalid_argument) << rate;
    }
    // The lowest accepted rate still has a one-sample hum table and works.
    EffectRig low(30.0, 1, 1, 0, 16);
    EXPECT_EQ(low.dsp->getHumLength(), 1u);
    low.run(std::vector<float>(100, 0.5f), 16);
    EXPECT_TRUE(std::isfinite(low.out[0][0]));
}

TEST(Effect7416, SnapFunctionIgnoresIndicesPastTheTable)
{
    EffectRig rig(48000.0, 1, 1);
    EXPECT_EQ(snapParamValue(29, 5.0f), 0.0f);
    EXPECT_EQ(snapParamValue(1000, 5.0f), 0.0f);
    rig.dsp->setParameter(40, true, 1.0f); // ignored, no read past the table
    // An index inside the table still snaps: 0.555 goes to the nearest step of 0.01, so the zeros
    // above come from the index check and not from a function that returns 0 for everything.
    EXPECT_EQ(snapParamValue(2, 0.555f), 0.56f);
}

TEST(Effect7416, NeutralSettingsArePureFourSampleDelay)
{
    // The sizes lie below, at and above the 256-sample sub-block. 1000 splits into three full
    // sub-blocks and a rest of 232, so both the carry between host blocks and the short last piece
    // are exercised.
    for (unsigned int blockSize : {1u, 100u, 256u, 1000u})
    {
        EffectRig rig(48000.0, 2, 2, 0, 1024);
        rig.neutral();
        std::mt19937 gen(7);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        std::vector<float> x(3000);
        for (auto& v : x)
            v = u(gen);
        const auto y = rig.run(x, blockSize);
        for (unsigned int c = 0; c < 2; ++c)
        {
            for (std::size_t i = 0; i < 4; ++i)
                ASSERT_EQ(y[c][i], 0.0f);
            // Exact equality is intended: with neutral settings no gain, filter or interpolation
            // may touch even the last bit, and the result may not depend on how the host cuts the
            // signal.
            for (std::size_t i = 4; i < x.size(); ++i)
                ASSERT_EQ(y[c][i], x[i - 4]) << "block " << blockSize << " sample " << i;
        }
    }
}

TEST(Effect7416, WetDelayHundredMsIs4804Samples)
{
    EffectRig rig(48000.0, 1, 1);
    rig.neutral();
    // 100 ms is 4800 samples at 48 kHz, and the fixed latency of 4 is added on top. The impulse at
    // 10 therefore lands at 4814, well inside the 6000 samples, and every other sample has to stay
    // silent.
    rig.set(P::kWetDelay, 100.0f);
    std::vector<float> x(6000, 0.0f);
    x[10] = 1.0f;
    const auto y = rig.run(x);
    EXPECT_NEAR(y[0][10 + 4804], 1.0f, 1e-6f);
    for (std::size_t i = 0; i < y[0].size(); ++i)
    {
        if (i == 10 + 4804)
            continue;
        EXPECT_NEAR(y[0][i], 0.0f, 1e-6f) << i;
    }
}

TEST(Effect7416, WetDryIsEqualPower)
{
    EffectRig rig(48000.0, 1, 1);
    rig.neutral();
    rig.set(P::kWetDelay, 10.0f);
    // At the middle position both paths carry a gain of 0.7071, so their powers add up to 1. The
    // 10 ms wet delay moves the wet impulse 480 samples behind the dry one, so that each can be
    // read on its own.
    rig.set(P::kWetDry, 50.0f);
    std::vector<float> x(2000, 0.0f);
    x[0] = 1.0f;
    const auto y = rig.run(x);
    const double dryDb = 20.0 * std::log10(y[0][4]);
    const double wetDb = 20.0 * std::log10(y[0][4 + 480]);
    EXPECT_NEAR(dryDb, -3.0103, 1e-3);
    EXPECT_NEAR(wetDb, -3.0103, 1e-3);
}

TEST(Effect7416, HQDryPathIsAlignedWithTheWetPath)
{
    // At factor 2 the wet path is 1 pre-delay + 3 look-ahead samples late; the
    // dry signal must be read at the same total, the reported latency.
    EffectRig rig(48000.0, 1, 1, 2, 256);
    EXPECT_EQ(rig.dsp->getLatencySamples(), 4);
    EXPECT_EQ(rig.dsp->getPreDelaySamples(), 1u);
    rig.neutral();
    rig.set(P::kWetDry, 0.0f);
    std::vector<float> x(1000, 0.0f);
    x[100] = 1.0f;
    const auto y = rig.run(x);
    EXPECT_EQ(y[0][104], 1.0f);
    EXPECT_EQ(y[0][103], 0.0f);
    // The wet impulse response is centred on the same sample.
    EffectRig wet(48000.0, 1, 1, 2, 256);
    wet.neutral();
    const auto w = wet.run(x);
    std::size_t peak = 0;
    // The oversampled wet path spreads the impulse over several samples, so only the position of
    // its largest magnitude is compared, not its value. The strict comparison keeps the earliest
    // sample on a tie.
    for (std::size_t i = 0; i < w[0].size(); ++i)
        if (std::fabs(w[0][i]) > std::fabs(w[0][peak]))
            peak = i;
    EXPECT_EQ(peak, 104u);
}

TEST(Effect7416, MonoInputFeedsBothChannelsAndZeroLengthBlocks)
{
    EffectRig rig(48000.0, 1, 2);
    rig.neutral();
    // An empty block comes before any audio, so it must neither fail nor disturb the state that
    // the following run starts from.
    rig.block(0);
    const auto y = rig.run(sine(440.0, 48000.0, 1000));
    for (std::size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(y[0][i], y[1][i]);
    // Two silent channels would also be equal, so one sample is checked to be non-zero.
    EXPECT_NE(y[0][500], 0.0f);
}

TEST(Effect7416, ParameterChangeActsInTheFirstSubBlock)
{
    EffectRig rig(48000.0, 1, 1);
    rig.neutral();
    // Constant ones fill the delay and let the output settle at 1 first. Any later drop can then
    // only come from the gain change.
    rig.run(std::vector<float>(2048, 1.0f));
    rig.set(P::kInputGain, -24.0f);
    const auto y = rig.run(std::vector<float>(1000, 1.0f), 1000);
    // Sample 255 ends the first 256-sample sub-block. It must already be lower, although the whole
    // 1000-sample block was handed over at once, and sample 999 must be lower still because the
    // gain ramps instead of jumping. After another second it rests at 10^(-24/20), about 0.0631.
    EXPECT_LT(y[0][255], 1.0f);
    EXPECT_LT(y[0][999], y[0][255]);
    const auto settled = rig.run(std::vector<float>(48000, 1.0f), 1000);
    EXPECT_NEAR(settled[0].back(), std::pow(10.0, -24.0 / 20.0), 1e-6);
}

struct PitchCase
{
    double rate;
    float speed;
};

class EffectPitch : public ::testing::TestWithParam<PitchCase>
{
};

// With the triangle shape the delay changes at a constant slope, so each half-cycle has one steady
// pitch. At 48 kHz the swing is 681.2 / speed samples over a half-cycle of 24000 / speed samples:
// the speed cancels, the slope is 0.0283834, and the ratios are 1 minus and 1 plus that value.
// This is why one pair of numbers serves all rates and speeds.
TEST_P(EffectPitch, TriangleWowGivesTheSwingRatios)
{
    const PitchCase c = GetParam();
    EffectRig rig(c.rate, 1, 1);
    rig.neutral();
    rig.set(P::kAmount, 100.0f);
    rig.set(P::kFlutterAmount, 0.0f);
    rig.set(P::kShape, 100.0f);
    rig.set(P::kMultiplier, 0.0f);
    rig.set(P::kSpeed, c.speed);
    // Length of a half-cycle in samples: 48000 / (2 x 0.5) = 48000 at the slowest case.
    const double half = c.rate / (2.0 * c.speed);
    const std::size_t n = static_cast<std::size_t>(2.0 * half) + 64;
    const auto y = rig.run(sine(1000.0, c.rate, n));
    // Turns a position counted in half-cycles into a sample index. The windows leave out 15 % at
    // each end, which keeps the start-up latency and the turning points of the triangle out of the
    // frequency measurement.
    const auto at = [&](double a) { return static_cast<std::size_t>(a * half); };
    // The delay grows in the first half-cycle (lower pitch), shrinks in the second.
    const double down = measureFrequency(y[0], at(0.15), at(0.85), c.rate) / 1000.0;
    const double up = measureFrequency(y[0], at(1.15), at(1.85), c.rate) / 1000.0;
    EXPECT_NEAR(down, 0.9716166, 2e-6) << c.rate << " " << c.speed;
    EXPECT_NEAR(up, 1.0283834, 2e-6) << c.rate << " " << c.speed;
}

INSTANTIATE_TEST_SUITE_P(RatesAndSpeeds, EffectPitch,
                         ::testing::Values(PitchCase{48000.0, 0.5f}, PitchCase{48000.0, 2.0f},
                                           PitchCase{48000.0, 7.5f}, PitchCase{44100.0, 1.0f},
                                           PitchCase{96000.0, 1.0f}));

TEST(Effect7416, FlutterRunsAtEighteenTimesTheWowRate)
{
    EffectRig rig(48000.0, 1, 1);
    rig.set(P::kSpeed, 0.55f);
    rig.run(std::vector<float>(1000, 0.0f), 1000);
    const double wow = rig.dsp->getWowPhase();
    const double flutter = rig.dsp->getFlutterPhase();
    // The literal is a float on purpose: the parameter is stored in single precision, and a double
    // 0.55 would miss the 1e-12 tolerance. The phase is 1000 x 0.55 / 48000, about 0.01146 cycles,
    // and the flutter phase 18 times that, about 0.206.
    EXPECT_NEAR(wow, 1000.0 * 0.55f / 48000.0, 1e-12);
    const double expected = 18.0 * wow - std::floor(18.0 * wow);
    EXPECT_NEAR(flutter, expected, 1e-9);
}

TEST(Effect7416, StereoPhase)
{
    const auto delays = [](float degrees) {
        EffectRig rig(48000.0, 2, 2);
        rig.set(P::kAmount, 100.0f);
        rig.set(P::kFlutterAmount, 0.0f);
        rig.set(P::kShape, 100.0f);
        rig.set(P::kStereoPhase, degrees);
        rig.run(std::vector<float>(5000, 0.0f), 256);
        const auto& d = rig.dsp->getDelayTimes();
        // The delay times belong to the rig, which is destroyed when the lambda returns, so they
        // are copied out.
        return std::make_pair(std::vector<double>(d[0], d[0] + 256), std::vector<double>(d[1], d[1] + 256));
    };
    for (float deg : {0.0f, 360.0f})
    {
        const auto d = delays(deg);
        EXPECT_EQ(d.first, d.second) << deg;
    }
    // 180 degrees: opposite deviations around the mid swing.
    const auto d = delays(180.0f);
    const double sum0 = d.first[0] + d.second[0];
    // Half a cycle apart, one triangle rises by exactly what the other falls, so the sum is the
    // same at every sample. The product of the two slopes below is negative, which rules out two
    // flat curves that would also give a constant sum.
    for (unsigned int k = 0; k < 256; ++k)
        EXPECT_NEAR(d.first[k] + d.second[k], sum0, 1e-6);
    EXPECT_LT((d.first[255] - d.first[0]) * (d.second[255] - d.second[0]), 0.0);
}

TEST(Effect7416, TempoSyncQuarterAt120BpmIsTwoHzLockedToTheBeat)
{
    EffectRig rig(48000.0, 1, 1);
    rig.set(P::kRateMode, 1.0f);
    rig.set(P::kTempoSync, 1.0f);
    rig.set(P::kNote, 6.0f);
    rig.set(P::kBPM, 120.0f);
    rig.dsp->setTempoAndPosition(0.0, 120.0);
    rig.run(std::vector<float>(9600, 0.0f), 256); // crossfade over
    EXPECT_FALSE(rig.dsp->isRateCrossfading());
    EXPECT_EQ(rig.dsp->getRateCurrent().syncHz, 2.0f);
    EXPECT_EQ(rig.dsp->getRateCurrent().rateMode, 1.0f);
    rig.dsp->setPlaying(true);
    // A quarter note makes one cycle per beat, so whole beats give phase 0 and beat 1.5 gives 0.5.
    // The jumps, including the one back from 7 to 1.5, show that the phase is taken from the song
    // position and not accumulated from the samples played.
    for (double beat : {1.0, 2.0, 7.0, 1.5})
    {
        rig.dsp->setTempoAndPosition(beat, 120.0);
        rig.block(1);
        EXPECT_NEAR(rig.dsp->getWowPhase(), beat == 1.5 ? 0.5 : 0.0, 1e-12) << beat;
    }
}

TEST(Effect7416, FastNoteRateHasNoDelaySteps)
{
    // 1/32 at 300 BPM is 40 Hz, limited to 20 Hz; phase and increments must
    // follow the same rate, so the delay moves smoothly across sub-blocks.
    EffectRig rig(48000.0, 1, 1);
    rig.set(P::kRateMode, 1.0f);
    rig.set(P::kTempoSync, 1.0f);
    rig.set(P::kNote, 15.0f);
    rig.set(P::kBPM, 300.0f);
    rig.set(P::kShape, 100.0f);
    rig.set(P::kAmount, 100.0f);
    rig.set(P::kFlutterAmount, 0.0f);
    rig.dsp->setPlaying(true);
    double position = 0.0;
    double last = 0.0, maxInside = 0.0, maxBoundary = 0.0;
    for (int b = 0; b < 200; ++b)
    {
        rig.dsp->setTempoAndPosition(position, 300.0);
        rig.block(256);
        // 300 BPM is 5 beats per second, so a 256-sample block moves the song position by about
        // 0.0267 beats.
        position += 256.0 / 48000.0 * 5.0;
        const double* d = rig.dsp->getDelayTimes()[0];
        // The first blocks are skipped because the change of rate mode is still crossfading there.
        if (b > 20)
        {
            // Compares the first delay of this block with the last one of the block before. If the
            // phase ran at 40 Hz and the increments at 20 Hz, each boundary would show a jump much
            // larger than the steps inside a block.
            maxBoundary = std::max(maxBoundary, std::fabs(d[0] - last));
            for (int k = 1; k < 256; ++k)
                maxInside = std::max(maxInside, std::fabs(d[k] - d[k - 1]));
        }
        last = d[255];
    }
    EXPECT_EQ(rig.dsp->getRateCurrent().syncHz, 20.0f);
    EXPECT_GT(maxInside, 0.0);
    EXPECT_LE(maxBoundary, maxInside * 1.01);
}

TEST(Effect7416, TwoFreshInstancesAgree)
{
    EffectRig a(48000.0, 2, 2), b(48000.0, 2, 2);
    const auto x = sine(330.0, 48000.0, 20000);
    const auto ya = a.run(x, 480);
    const auto yb = b.run(x, 480);
    // Bit-exact agreement fails if an instance draws on an unseeded random source, uninitialised
    // memory or state shared with the other.
    EXPECT_EQ(ya, yb);
}

TEST(Effect7416, ResetClearsTheLinesOnResetKeepsThem)
{
    EffectRig rig(48000.0, 1, 1);
    rig.neutral();
    rig.run(std::vector<float>(1000, 1.0f));
    // The order matters. After onReset the four-sample delay still holds ones, so a zero input
    // gives 1. That block uses up only one of the four, so the next output would be 1 again if
    // reset did not clear the line.
    rig.dsp->onReset();
    rig.in[0][0] = 0.0f;
    rig.block(1);
    EXPECT_EQ(rig.out[0][0], 1.0f);
    rig.dsp->reset();
    rig.block(1);
    EXPECT_EQ(rig.out[0][0], 0.0f);
}
} // namespace

namespace
{
// The bump of the modulation generator at phase p for shape s.
double bump(double p, double s)
{
    // Distance to the nearest whole cycle, 0 to 0.5, so any real phase is accepted without
    // wrapping. Twice this value is the triangle, 0 at whole cycles and 1 halfway.
    const double d = std::fabs(p - std::nearbyint(p));
    const double u = std::min(d, 0.5 - d);
    // Two parabola pieces that meet at d = 0.25, where both give 8 x 0.0625 = 0.5.
    const double parabolic = d > 0.25 ? 1.0 - 8.0 * u * u : 8.0 * u * u;
    const double cosine = 0.5 - 0.5 * std::cos(6.283185307179586 * p);
    // The weights add up to 1 for s from 0 to 1. Shape 0 is all parabola, 0.5 all cosine and 1 all
    // triangle; at 0.25 the parabola and the cosine have 0.5 each.
    const double wP = std::clamp(1.0 - 2.0 * s, 0.0, 1.0), wT = std::clamp(2.0 * s - 1.0, 0.0, 1.0);
    const double wH = 2.0 * std::fabs(s - std::nearbyint(s));
    return wP * parabolic + wH * cosine + wT * 2.0 * d;
}

TEST(Effect7416, WowDelayTimesFollowTheShapedBump)
{
    for (float shape : {0.0f, 25.0f, 50.0f, 75.0f, 100.0f})
    {
        EffectRig rig(48000.0, 2, 2);
        rig.set(DVN7416DSP::kAmount, 100.0f);
        rig.set(DVN7416DSP::kFlutterAmount, 0.0f);
        rig.set(DVN7416DSP::kShape, shape);
        rig.set(DVN7416DSP::kSpeed, 1.0f);
        rig.set(DVN7416DSP::kPhaseOffset, 90.0f);
        rig.set(DVN7416DSP::kStereoPhase, 45.0f);
        rig.run(std::vector<float>(2560, 0.0f), 256);
        const auto& d = rig.dsp->getDelayTimes();
        for (unsigned int k = 0; k < 256; k += 15)
        {
            // 2560 samples are ten sub-blocks, and the delay times are those of the last one,
            // hence 9 x 256 samples before it. The extra 1 is there because the phase advances
            // before a sample's delay is formed.
            const double free = (9.0 * 256.0 + k + 1.0) / 48000.0;
            // Both offsets are subtracted: 90 degrees is a quarter cycle, written as +0.75, and 45
            // degrees is an eighth, written as +0.875. The whole cycles this adds do not matter to
            // the bump.
            const double p0 = free + 0.75, p1 = p0 + 0.875;
            EXPECT_NEAR(d[0][k], 681.2005555165204 * bump(p0, shape / 100.0), 1e-8) << shape << " " << k;
            EXPECT_NEAR(d[1][k], 681.2005555165204 * bump(p1, shape / 100.0), 1e-8) << shape << " " << k;
        }
    }
}
// Flutter adds its own swing: the bump at 18 times the wow phase (with the
// same offsets), scaled by |1 - 2^(0.0832993 / 12)| x R x 0.5 / 18 samples,
// by its depth Flutter Amount x 0.01 x 2 x Amount / 100, and divided by the
// speed like wow.
TEST(Effect7416, FlutterDelayTimesFollowTheSwingFormula)
{
    // The wow swing at speed 1 in samples: 0.0283834 x 48000 x 0.5, the same form as the flutter
    // swing below but without the division by 18.
    const double wowA = 681.2005555165204;
    const double flutterA = 0.004823150369352325 * 48000.0 * 0.5 / 18.0; // 6.4308671591...
    EXPECT_NEAR(flutterA, 6.430867159136433, 1e-12);
    struct Case
    {
        float amount, flutter, shape, speed;
    } cases[] = {{100.0f, 100.0f, 50.0f, 1.0f}, {60.0f, 25.0f, 0.0f, 2.0f}, {30.0f, 50.0f, 100.0f, 0.5f}};
    for (const auto& c : cases)
    {
        EffectRig rig(48000.0, 2, 2);
        rig.set(DVN7416DSP::kAmount, c.amount);
        rig.set(DVN7416DSP::kFlutterAmount, c.flutter);
        rig.set(DVN7416DSP::kShape, c.shape);
        rig.set(DVN7416DSP::kSpeed, c.speed);
        rig.set(DVN7416DSP::kPhaseOffset, 90.0f);
        rig.set(DVN7416DSP::kStereoPhase, 45.0f);
        rig.run(std::vector<float>(2560, 0.0f), 256);
        const auto& d = rig.dsp->getDelayTimes();
        // The depths are formed in single precision, as the parameters are.
        const float amount = c.amount * 0.01f;
        const double speed = c.speed, depth = amount, s = c.shape / 100.0;
        const double flutterDepth = c.flutter * 0.01f * 2.0f * amount;
        double largestFlutter = 0.0;
        for (unsigned int k = 0; k < 256; ++k)
        {
            const double free = (9.0 * 256.0 + k + 1.0) * speed / 48000.0;
            const double w0 = free + 0.75, w1 = w0 + 0.875;
            // Only the running phase is multiplied by 18; the offsets are added afterwards.
            // Multiplying the offset too would turn 0.75 into 13.5, a half-cycle instead of three
            // quarters.
            const double f0 = 18.0 * free + 0.75, f1 = f0 + 0.875;
            const double flutter0 = flutterA * flutterDepth * bump(f0, s) / speed;
            largestFlutter = std::max(largestFlutter, flutter0);
            EXPECT_NEAR(d[0][k], wowA * depth * bump(w0, s) / speed + flutter0, 1e-7) << c.flutter << " " << k;
            EXPECT_NEAR(d[1][k], wowA * depth * bump(w1, s) / speed + flutterA * flutterDepth * bump(f1, s) / speed,
                        1e-7)
                << c.flutter << " " << k;
        }
        // Without this check a tiny flutter term could hide in the comparison with the much larger
        // wow term.
        EXPECT_GT(largestFlutter, 0.2 * flutterA * flutterDepth / speed); // the flutter term is really there
    }
}
} // namespace
