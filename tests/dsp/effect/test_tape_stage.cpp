// The analog tape stage on its own: gains, output high-pass, response, noise
// levels, the hiss it prepares, mode switching, determinism and allocation
// freedom. The hum and the mixing of hiss and hum belong to the effect
// (test_tape_effect.cpp).

#include "dsp/effect/DVNTapeNoise.h"
#include "dsp/effect/DVNTapeSaturation.h"
#include "dsp/effect/DVNTapeStage.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// Runs the tape stage without the surrounding effect and compares its output with expected gains,
// filter responses and noise levels. Signal tests build a rig, set its parameters, process a
// signal sub-block by sub-block and measure a late part of the output, after the smoothers and
// filters have settled. Change flags are cleared after each sub-block, so a test that alters a
// parameter in mid-run has to raise the matching flag as well. The helpers for gains, residual,
// noise levels and reordering are called directly, and the filter sets are checked at the end
// against analog prototypes.
constexpr double kPi = 3.14159265358979323846;

// Amplitude ratio to decibels: 0.5 gives about -6.02. An input of 0 gives minus infinity, which is
// why the silence tests compare with 0 directly.
double toDb(double x)
{
    return 20.0 * std::log10(x);
}

// The hum's fundamental amplitude and the gain at which the effect mixes hiss
// and hum into its output (-60 dB).
constexpr double kHumFundamental = 0.2298793709264015;
constexpr double kHissMixGain = 0.0010000000000000009;

// A stage as the effect holds it: built, then reset (smoothers take their
// first targets at once), then driven sub-block by sub-block.
struct StageRig
{
    explicit StageRig(double rate = 48000.0, unsigned int channels = 1, unsigned int block = 256)
        : registry(std::make_shared<DVNResetter>()), config{block, rate, registry, channels},
          stage(std::make_unique<DVNTapeStage>(config, block)), work(channels, block)
    {
        // Has to follow the construction of the stage, because the registry can only reset what
        // has been registered with it by then.
        registry->resetAll();
        stage->resetEqualiser();
    }

    // Processes in (channel 0; copied to every channel) and returns every
    // channel's output, concatenated per channel. With hiss, also colours
    // every sub-block's noise and keeps it in coloured (per channel).
    std::vector<std::vector<double>> run(const std::vector<double>& in, bool hiss = false)
    {
        const unsigned int channels = work.getNumChannels();
        std::vector<std::vector<double>> out(channels, std::vector<double>(in.size()));
        // Without hiss this leaves coloured empty, so results of an earlier run cannot be mistaken
        // for those of this one.
        coloured.assign(hiss ? channels : 0u, std::vector<double>(in.size()));
        for (std::size_t offset = 0; offset < in.size(); offset += config.blockSize)
        {
            // The last sub-block may be shorter: 8000 samples at a block size of 256 are 31 full
            // sub-blocks and one of 64.
            const unsigned int n = static_cast<unsigned int>(std::min<std::size_t>(config.blockSize, in.size() - offset));
            for (unsigned int c = 0; c < channels; ++c)
                std::copy(in.begin() + offset, in.begin() + offset + n, work[c]);
            // The stage works in place: work holds the input before this call and the output after
            // it.
            stage->process(work, n, params);
            if (hiss)
            {
                // Comes after process for the same n samples, and its result is copied out at
                // once, since each sub-block is read from the start of the same noise buffer.
                stage->colourHiss(n);
                for (unsigned int c = 0; c < channels; ++c)
                    std::copy(stage->getNoiseBuffer()[c], stage->getNoiseBuffer()[c] + n,
                              coloured[c].begin() + offset);
            }
            for (unsigned int c = 0; c < channels; ++c)
                std::copy(work[c], work[c] + n, out[c].begin() + offset);
            clearChanged();
        }
        return out;
    }

    // A new change flag has to be added here and in the loop of the zero-drive test, which drives
    // its stage without this rig and clears the flags itself.
    void clearChanged()
    {
        params.onChanged = params.colourChanged = params.saturationChanged = params.modeChanged =
            params.noiseGainChanged = false;
    }

    // Members are initialised in this order: config takes the registry and the stage is built from
    // config, so moving the stage further up would build it from members that do not exist yet.
    std::shared_ptr<DVNResetter> registry;
    DVNAudioConfig config;
    std::unique_ptr<DVNTapeStage> stage;
    DVNAudioBuffer<double> work;
    // Colour and saturation are in percent here, while tapeSaturationGains and tapeNoiseLevels
    // take factors with 1 for 100 %. The on switch and the mode are floats too, and a noiseGain of
    // -96 dB means no noise at all.
    DVNTapeParameters params;
    std::vector<std::vector<double>> coloured;
};

std::vector<double> sine(double amplitude, double frequency, double rate, std::size_t n)
{
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = amplitude * std::sin(2.0 * kPi * frequency * static_cast<double>(i) / rate);
    return x;
}

// Least-squares amplitude of a sine of the given frequency in y[first, last).
double amplitudeAt(const std::vector<double>& y, double frequency, double rate, std::size_t first, std::size_t last)
{
    // Sums for the normal equations of y = a sin + b cos. The phase is counted from sample 0 of
    // the signal, not from first, but the result does not depend on it.
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (std::size_t i = first; i < last; ++i)
    {
        const double w = 2.0 * kPi * frequency * static_cast<double>(i) / rate;
        const double s = std::sin(w), c = std::cos(w);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += y[i] * s;
        yc += y[i] * c;
    }
    // Solves the 2 x 2 system by its determinant. Unlike a plain DFT bin this stays exact when the
    // range holds no whole number of periods; an empty range makes det 0 and the result NaN.
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return std::sqrt(a * a + b * b);
}
} // namespace

// ---------------------------------------------------------------------------
// Saturation gains

TEST(TapeSaturation, DriveAndMakeupFollowColourAndSaturation)
{
    struct Case
    {
        double c, s, driveDb, makeup;
    };
    // The drive gains 15 dB as saturation goes from 1 to 2, while the make-up stops rising at 1.
    // Colour 2 lowers the drive by 2.8355 dB and raises the make-up by the same amount, so the {2,
    // 2} case has 15 - 2.8355 = 12.1645 dB of drive.
    const Case cases[] = {
        {1, 0, 0.0, 0.0},
        {1, 0.5, 0.0, 0.5},
        {1, 1, 0.0, 1.0},
        {1, 2, 15.0, 1.0},
        {2, 1, -2.8354669779649964, 1.386032292775283},
        {2, 2, 12.164533022035004, 1.386032292775283},
        {0, 2, 15.0, 1.0},   // colour below 100 % adds no weight
        {0.5, 0.25, 0.0, 0.25},
    };
    for (const Case& k : cases)
    {
        const DVNTapeGains g = tapeSaturationGains(true, k.c, k.s);
        EXPECT_NEAR(toDb(g.drive), k.driveDb, 1e-9) << k.c << "/" << k.s;
        EXPECT_NEAR(g.makeup, k.makeup, 1e-12) << k.c << "/" << k.s;
    }
    const DVNTapeGains off = tapeSaturationGains(false, 2.0, 2.0);
    // Compared exactly, since a stage that is off has to be neutral and not merely close to it,
    // even with colour and saturation at their maximum.
    EXPECT_EQ(off.drive, 1.0);
    EXPECT_EQ(off.makeup, 0.0);
}

TEST(TapeSaturation, ResidualExtrapolatesAlongTheEndSegments)
{
    // The curve covers -2 to 2 with 1024 steps per unit, so x = 0.5 lands on index (0.5 + 2) *
    // 1024 = 2560 without interpolation, and -3 and 3 lie 1024 steps outside.
    const double x[] = {-3.0, -2.0, 0.0, 2.0, 3.0, 0.5};
    double t[6];
    tapeSaturationResidual(x, t, 6, 0);
    const double* curve = kTapeSaturationCurves[0];
    EXPECT_DOUBLE_EQ(t[1], curve[0]);
    EXPECT_EQ(t[2], 0.0);
    EXPECT_DOUBLE_EQ(t[3], curve[4096]);
    // The slope of the first segment is carried on for 1024 steps: 0.791925 + 1024 * 0.000976255
    // is about 1.7916.
    EXPECT_NEAR(t[0], curve[0] - 1024.0 * (curve[1] - curve[0]), 1e-9);
    EXPECT_NEAR(t[4], curve[4096] + 1024.0 * (curve[4096] - curve[4095]), 1e-9);
    EXPECT_DOUBLE_EQ(t[5], curve[2560]);
    // Large inputs flatten without folding back: x + t(x) still rises.
    EXPECT_GT(x[4] + t[4], x[3] + t[3]);
    // At x = 3 the sum is about 1.217851 and at x = 2 it is 1.217523, so a whole unit of input
    // adds only about 0.00033.
    EXPECT_LT(x[4] + t[4] - (x[3] + t[3]), 0.001);
}

TEST(TapeStage, QuietSineGainsThreeDecibelsAtFullSaturationWithoutColour)
{
    StageRig rig;
    rig.params.colour = 0.0f;
    rig.params.saturation = 200.0f;
    rig.params.noiseGain = -96.0f;
    // Bin 171 of an 8192-point grid, so the 8192 samples measured below hold exactly 171 periods.
    const double f = 171 * 48000.0 / 8192.0; // 1001.95 Hz
    const auto y = rig.run(sine(0.001, f, 48000.0, 24576));
    const double gainDb = toDb(amplitudeAt(y[0], f, 48000.0, 16384, 24576) / 0.001);
    // Full saturation drives by 15 dB and the compensation takes back 0.8 of that in dB, which
    // leaves 15 * 0.2 = 3 dB. The input is kept at 0.001 so that the residual stays negligible.
    EXPECT_NEAR(gainDb, 3.0, 0.01);
}

// ---------------------------------------------------------------------------
// Output high-pass

TEST(TapeStage, OutputHighPassIsThreeDecibelsDownAtItsCutOffInEveryMode)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        for (bool on : {true, false})
        {
            StageRig rig;
            rig.params.mode = static_cast<float>(mode);
            rig.params.colour = 0.0f;     // flat response: only the high-pass acts
            rig.params.saturation = 0.0f; // no residual
            rig.params.noiseGain = -96.0f;
            rig.params.on = on ? 1.0f : 0.0f;
            const double fc = kTapeOutputHighPassHz[mode];
            // Two seconds of signal, of which only the second one is measured: a cut-off this low
            // needs a long time for its transient to die away.
            const auto y = rig.run(sine(0.5, fc, 48000.0, 96000));
            const double gainDb = toDb(amplitudeAt(y[0], fc, 48000.0, 48000, 96000) / 0.5);
            // -3.0103 dB is half the power, 10 * log10(0.5), which is the gain of a Butterworth
            // filter at its cut-off. With the stage off the same tone has to pass unchanged.
            if (on)
                EXPECT_NEAR(gainDb, -3.0103, 0.01) << "mode " << mode;
            else
                EXPECT_NEAR(gainDb, 0.0, 1e-5) << "mode " << mode << " off";
        }
    }
}

// ---------------------------------------------------------------------------
// Response

TEST(TapeStage, ResponseFollowsTheCurveScaledByColour)
{
    struct Point
    {
        unsigned int bin;
        double db[3];
    };
    // The bins and values are anchors of the response curves, so no interpolation between curve
    // points enters the expectation.
    const Point points[] = {{171, {-0.1028, 1.3621, 0.7073}},
                            {1707, {-1.9429, -2.4540, -3.6395}},
                            {3413, {-5.2642, -11.7245, -41.9756}}};
    // Colour: the factor on the curve's dB, and the level change of the
    // direct signal at Saturation 0 (drive^0.2 with drive = -wU dB).
    struct Colour
    {
        float percent;
        double scale, driveDb;
    };
    // The last driveDb is the drive cut of full colour after compensation: -2.8355 * 0.2 = -0.5671
    // dB.
    const Colour colours[] = {{0.0f, 0.0, 0.0}, {100.0f, 1.0, 0.0}, {200.0f, 2.70346093494, -0.5670933955929993}};
    for (int mode = 0; mode < 3; ++mode)
    {
        for (const Colour& col : colours)
        {
            const float colour = col.percent;
            StageRig rig;
            rig.params.mode = static_cast<float>(mode);
            rig.params.colour = colour;
            rig.params.noiseGain = -96.0f;
            // Makes the make-up gain 0, so the residual drops out and the path is linear; only
            // then can three tones be sent through together and measured one by one.
            rig.params.saturation = 0.0f;
            std::vector<double> in(24576, 0.0);
            for (const Point& p : points)
            {
                // All three tones lie on bins of 8192 samples, the length of the measured range,
                // so they are orthogonal there and none leaks into the fit of another.
                const auto s = sine(0.01, p.bin * 48000.0 / 8192.0, 48000.0, in.size());
                for (std::size_t i = 0; i < in.size(); ++i)
                    in[i] += s[i];
            }
            const auto y = rig.run(in);
            const double scale = col.scale;
            const double driveDb = col.driveDb;
            for (const Point& p : points)
            {
                const double measured = toDb(amplitudeAt(y[0], p.bin * 48000.0 / 8192.0, 48000.0, 16384, 24576) / 0.01);
                const double expected = p.db[mode] * scale + driveDb;
                // The tolerance grows with the attenuation: mode 2, bin 3413 at 200 % colour
                // expects -41.9756 * 2.70346 - 0.5671, about -114.05 dB, and allows about 0.36 dB.
                const double tolerance = 0.02 + 0.003 * std::fabs(expected);
                EXPECT_NEAR(measured, expected, tolerance) << "mode " << mode << " colour " << colour << " bin " << p.bin;
            }
        }
    }
}

TEST(TapeStage, OffIsFlatAndNeutral)
{
    StageRig rig;
    // Saturation and colour are set to their maximum to show that the switch overrides them.
    rig.params.on = 0.0f;
    rig.params.saturation = 200.0f;
    rig.params.colour = 200.0f;
    const auto in = sine(0.25, 1001.953125, 48000.0, 16384);
    const auto y = rig.run(in);
    // Drive 1, no residual, no high-pass, no noise: only the float rounding of
    // the equaliser's path remains once the ramps have settled.
    for (std::size_t i = 8192; i < in.size(); ++i)
        ASSERT_NEAR(y[0][i], static_cast<double>(static_cast<float>(in[i])), 1e-12) << i;
    // While the stage is off the high-pass has no sections at all, so it passes the signal through
    // instead of filtering it with neutral coefficients.
    EXPECT_EQ(rig.stage->getFilterSet(kTapeOutputHighPass).blocks[0]->getNumSections(), 0u);
}

// ---------------------------------------------------------------------------
// Noise levels, hiss and hum

TEST(TapeNoise, LevelsByModeGainColourAndRate)
{
    struct Case
    {
        bool on;
        double noiseDb, c;
        int mode;
        double rate, hissDb, modDb;
    };
    // Noise levels scale with the square root of rate / 96000, which is -3.01 dB at 48 kHz. This
    // keeps the noise density per hertz the same at each rate, and is why the 96 kHz cases carry
    // no such term.
    const double r48 = toDb(std::sqrt(0.5));
    // In mode 0 the hiss lies 1.5 dB below the noise gain, so -6 gives -7.5, and each 50 % of
    // colour above 100 % adds 3 dB. The modulation level is a mode constant plus the noise gain,
    // capped at 0 dB: 24 + min(12, 0) = 24.
    const Case cases[] = {
        {true, -6, 1, 0, 48000, -7.5 + r48, 24 - 6 + r48},
        {true, -6, 1, 1, 48000, -7.5 + r48, 18 - 6 + r48},
        {true, -6, 1, 2, 48000, 0.5 + r48, 23.5 - 6 + r48},
        {true, 12, 1, 0, 96000, 10.5, 24},  // modulation noise stops rising at 0 dB
        {true, 0, 2, 0, 96000, 4.5, 24},    // +6 dB hiss at 200 % colour
        {true, 0, 1.5, 1, 96000, 1.5, 18},
        {true, -95.9, 1, 0, 96000, -97.4, -71.9},
    };
    for (const Case& k : cases)
    {
        const DVNTapeNoiseLevels l = tapeNoiseLevels(k.on, k.noiseDb, k.c, k.mode, k.rate);
        EXPECT_NEAR(toDb(l.hiss), k.hissDb, 1e-9);
        EXPECT_NEAR(toDb(l.modulation), k.modDb, 1e-9);
    }
    // -96 dB is the bottom of the range and counts as off, giving exact zeros; -95.9 in the table
    // above still yields a level.
    for (const auto& off : {tapeNoiseLevels(false, 0, 1, 0, 48000), tapeNoiseLevels(true, -96, 1, 0, 48000)})
    {
        EXPECT_EQ(off.hiss, 0.0);
        EXPECT_EQ(off.modulation, 0.0);
    }
}

TEST(TapeNoise, ReorderPutsEvenSamplesFirstAndTheOddExtraLast)
{
    double noise[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    double out[8] = {};
    // The arguments after the two buffers are the sample count and the size of the noise buffer.
    // The size matters only for odd counts.
    tapeReorderNoise(noise, out, 6, 8);
    const double even[6] = {0, 2, 4, 1, 3, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], even[i]);
    tapeReorderNoise(noise, out, 5, 8);
    // Of five samples, two come from the even positions 0 and 2 and two from 1 and 3. The fifth is
    // noise[5], beyond the count but still inside the buffer of 8.
    const double odd[5] = {0, 2, 1, 3, 5};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(out[i], odd[i]);
    // Never past the buffer: the extra sample of a full odd block is the last one.
    tapeReorderNoise(noise, out, 5, 5);
    EXPECT_EQ(out[4], 4.0);
}

TEST(TapeStage, HumAndHissLevelsOfTheDefaultsPerMode)
{
    // The hiss level scales both hiss and hum in the effect's output: with the
    // defaults the 60 Hz hum sits at -83.28 dBFS (peak) at 48 kHz, 8 dB higher
    // in "Cassette".
    const double expectedDb[3] = {-83.28, -83.28, -75.28};
    for (int mode = 0; mode < 3; ++mode)
    {
        StageRig rig;
        rig.params.mode = static_cast<float>(mode);
        rig.run(std::vector<double>(2048, 0.0), true);
        const double level = rig.stage->getHissLevel().mOutput;
        // In mode 0 the three factors are -12.77 dB, -7.5 - 3.01 = -10.51 dB and -60 dB, together
        // -83.28 dB.
        EXPECT_NEAR(toDb(kHumFundamental * level * kHissMixGain), expectedDb[mode], 0.005)
            << "mode " << mode;
    }
}

TEST(TapeStage, NoiseOffOrStageOffSilencesHissHumAndModulationNoise)
{
    // The modulation noise leaves the signal untouched and the hiss level (which
    // scales hiss and hum) holds exactly 0.
    for (int variant = 0; variant < 2; ++variant)
    {
        StageRig a, b;
        for (StageRig* r : {&a, &b})
        {
            if (variant == 0)
                r->params.noiseGain = -96.0f;
            else
                r->params.on = 0.0f;
        }
        b.stage->seedNoise(777); // different noise: must not matter
        const auto in = sine(0.5, 440.0, 48000.0, 4096);
        const auto ya = a.run(in, true);
        const auto yb = b.run(in, true);
        // Exact equality is the point: with different seeds the outputs can only match bit for bit
        // if the noise contributes nothing.
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(ya[0][i], yb[0][i]) << "variant " << variant << " sample " << i;
        for (StageRig* r : {&a, &b})
        {
            EXPECT_EQ(r->stage->getHissLevel().mOutput, 0.0) << "variant " << variant;
            // An output of 0 alone could be a passing value of a ramp; not ramping shows that the
            // level rests there.
            EXPECT_FALSE(r->stage->getHissLevel().isRamping()) << "variant " << variant;
        }
        StageRig silent;
        silent.params = a.params;
        const auto z = silent.run(std::vector<double>(4096, 0.0), true);
        for (double v : z[0])
            ASSERT_EQ(v, 0.0);
    }
}

// ---------------------------------------------------------------------------
// Mode switching

TEST(TapeStage, ModeSwitchFadesTheResidualOutAndInWithoutAStep)
{
    StageRig rig;
    rig.params.saturation = 200.0f;
    rig.params.noiseGain = -96.0f;
    const double rate = 48000.0;
    const auto in = sine(0.5, 100.0, rate, 256 * 200);
    std::vector<double> out(in.size());
    std::vector<int> states, modes;
    unsigned int requestBlock = 40;
    double maxStepSteady = 0.0, maxStepSwitch = 0.0;
    for (unsigned int b = 0; b < 200; ++b)
    {
        if (b == requestBlock)
        {
            // Value and flag are set together, since the flags have been cleared after each
            // earlier sub-block.
            rig.params.mode = 2.0f;
            rig.params.modeChanged = true;
        }
        std::copy(in.begin() + b * 256, in.begin() + (b + 1) * 256, rig.work[0]);
        rig.stage->process(rig.work, 256, rig.params);
        rig.clearChanged();
        std::copy(rig.work[0], rig.work[0] + 256, out.begin() + b * 256);
        states.push_back(rig.stage->getFader().getState());
        modes.push_back(rig.stage->getAnalogMode());
        if (b == requestBlock)
        {
            // Response, high-pass and levels follow at once; the curve waits.
            EXPECT_EQ(rig.stage->getAnalogMode(), 0);
            EXPECT_EQ(rig.stage->getPendingAnalogMode(), 2);
            EXPECT_EQ(rig.stage->getFader().getState(), DVNFadeInFadeOut<double>::kFadingOut);
            // Exact equality holds because the colour is left at its default, which applies the
            // curve unscaled.
            for (unsigned int bin : {9u, 171u, 1707u, 3413u})
                EXPECT_EQ(rig.stage->getEqResponse()[bin], kTapeResponseCurves[2][bin]) << bin;
            DVNBiquad<double> cassette(rig.config, 2, true);
            // The loader takes an array of filter pointers, one per channel, so the address of a
            // single pointer serves as an array of length 1.
            DVNBiquad<double>* one = &cassette;
            loadTapeFilterSet(&one, 1, kTapeOutputHighPass, 2);
            const DVNBiquad<double>& hp = *rig.stage->getFilterSet(kTapeOutputHighPass).blocks[0];
            ASSERT_EQ(hp.getNumSections(), 2u);
            // Two sections of five coefficients each. The reference goes through the same loader,
            // so the values must agree bit for bit.
            for (unsigned int k = 0; k < 10; ++k)
                EXPECT_EQ(hp.getCoefficients()[k], cassette.getCoefficients()[k]) << k;
        }
    }
    // Fade out ends within 100 ms; the switch happens in the next sub-block;
    // the fade in ends within 100 ms of it.
    const unsigned int maxBlocks = static_cast<unsigned int>(std::ceil(0.1 * rate / 256)) + 1;
    // Zero means not found, which is unambiguous because the search starts at sub-block 40.
    unsigned int silentAt = 0, openAt = 0;
    for (unsigned int b = requestBlock; b < states.size(); ++b)
    {
        if (!silentAt && states[b] == DVNFadeInFadeOut<double>::kSilent)
            silentAt = b;
        if (silentAt && !openAt && states[b] == DVNFadeInFadeOut<double>::kOpen)
            openAt = b;
    }
    ASSERT_GT(silentAt, 0u);
    ASSERT_GT(openAt, 0u);
    EXPECT_LE(silentAt - requestBlock, maxBlocks);
    EXPECT_EQ(modes[silentAt], 0);
    // The curve is exchanged only in the sub-block after the fade has reached silence, so no
    // residual of the old mode is audible when the new one takes over.
    EXPECT_EQ(modes[silentAt + 1], 2);
    EXPECT_LE(openAt - (silentAt + 1), maxBlocks);

    // The first 20 sub-blocks are left out so that the start-up transient does not raise the
    // reference.
    for (std::size_t i = 20 * 256; i < 40 * 256; ++i)
        maxStepSteady = std::max(maxStepSteady, std::fabs(out[i] - out[i - 1]));
    // Begins with the difference to the last sample before the request, so a click right at the
    // switch is counted. The factor 1.5 leaves room for the steeper or flatter waveform of the new
    // mode.
    for (std::size_t i = 40 * 256; i < 200 * 256; ++i)
        maxStepSwitch = std::max(maxStepSwitch, std::fabs(out[i] - out[i - 1]));
    EXPECT_LT(maxStepSwitch, 1.5 * maxStepSteady);
}

// ---------------------------------------------------------------------------
// Determinism and real-time safety

TEST(TapeStage, TwoFreshStagesGiveIdenticalOutputHissIncluded)
{
    StageRig a(48000.0, 2), b(48000.0, 2);
    for (StageRig* r : {&a, &b})
    {
        r->params.noiseGain = 12.0f;
        r->params.mode = 2.0f;
    }
    const auto in = sine(0.3, 300.0, 48000.0, 8000);
    const auto ya = a.run(in, true);
    const auto yb = b.run(in, true);
    ASSERT_EQ(ya, yb);
    ASSERT_EQ(a.coloured, b.coloured);
    // The channels get different noise.
    EXPECT_NE(ya[0], ya[1]);
    EXPECT_NE(a.coloured[0], a.coloured[1]);
}

TEST(TapeStage, ProcessingAllocatesNothingAcrossParameterChanges)
{
    StageRig rig(48000.0, 2);
    const auto in = sine(0.3, 300.0, 48000.0, 256);
    auto block = [&] {
        std::copy(in.begin(), in.end(), rig.work[0]);
        std::copy(in.begin(), in.end(), rig.work[1]);
        rig.stage->process(rig.work, 256, rig.params);
        rig.stage->colourHiss(256);
        rig.clearChanged();
    };
    // One block runs before counting starts, so only the steady operation and the parameter
    // changes are held to zero allocations.
    block();
    lumeris::test::AllocationCounter counter;
    for (int step = 0; step < 60; ++step)
    {
        if (step % 10 == 3)
        {
            // Steps 3, 13, 23 and so on request the modes 0, 1, 2, 0, 1, 2. The first request
            // names the mode already active, which covers a raised flag without a real change.
            rig.params.mode = static_cast<float>((step / 10) % 3);
            rig.params.modeChanged = true;
        }
        if (step % 10 == 5)
        {
            rig.params.colour = static_cast<float>((step * 37) % 200);
            rig.params.colourChanged = true;
        }
        if (step % 20 == 7)
        {
            rig.params.on = rig.params.on > 0.5f ? 0.0f : 1.0f;
            rig.params.onChanged = true;
        }
        block();
    }
    // Still inside the counted range: a reset must not allocate either.
    rig.registry->resetAll();
    rig.stage->resetEqualiser();
    block();
    EXPECT_EQ(counter.stop(), 0u);
}

TEST(TapeStage, FirstCallAppliesEveryParameterEvenWithClearedFlags)
{
    // An owner whose first block had no samples has cleared the flags before
    // the stage ran: the stage must still set its gains, or it would mute.
    StageRig rig;
    rig.clearChanged();
    const auto y = rig.run(sine(0.25, 1001.953125, 48000.0, 4096));
    EXPECT_EQ(rig.stage->getDrive().mOutput, 1.0);
    EXPECT_EQ(rig.stage->getMakeup().mOutput, 1.0);
    EXPECT_GT(rig.stage->getHissLevel().mOutput, 0.0);
    // The expected value is the mode 0 curve at this frequency. The tolerance is wide because the
    // noise is on and the measured range is short.
    EXPECT_NEAR(toDb(amplitudeAt(y[0], 1001.953125, 48000.0, 2048, 4096) / 0.25), -0.1028, 0.1);
}

// Analog Mode values outside 0 ... 2 (and NaN) select the nearest mode
// instead of reading past the mode tables: the output is that mode's.
TEST(TapeStage, ModeOutsideItsRangeActsAsTheNearestMode)
{
    const auto in = sine(0.3, 997.0, 48000.0, 4096);
    auto render = [&](float mode) {
        // A new rig per call starts with the same noise, so two renderings of the same mode can be
        // compared exactly.
        StageRig rig;
        rig.params.mode = mode;
        rig.params.saturation = 180.0f;
        return rig.run(in, true);
    };
    const auto low = render(0.0f), high = render(2.0f);
    for (float mode : {-1.0f, -1e30f, std::nanf("")})
        EXPECT_EQ(render(mode), low) << mode;
    for (float mode : {2.5f, 3.0f, 7.0f, 1e30f, INFINITY})
        EXPECT_EQ(render(mode), high) << mode;
    // Guards the comparisons above: if the two end modes sounded alike, a wrong choice of mode
    // would go unnoticed.
    EXPECT_NE(low, high);
}

// A drive of exactly 0 (an owner's shared drive smoother brought to 0) makes
// the signal and the saturation residual 0, and the compensation would then
// divide 0 by 0^0.8: the floor keeps the output finite (silent).
TEST(TapeStage, DriveOfZeroGivesFiniteOutput)
{
    auto registry = std::make_shared<DVNResetter>();
    DVNAudioConfig config{256, 48000.0, registry, 2};
    // The stage only gets a pointer to this smoother through shared, so it is declared first and
    // outlives the stage.
    DVNEasingFloat<double> drive(config);
    DVNTapeStage::Shared shared;
    shared.drive = &drive;
    DVNTapeStage stage(config, 256, shared);
    registry->resetAll();
    stage.resetEqualiser();
    DVNAudioBuffer<double> work(2, 256);
    DVNTapeParameters params;
    params.noiseGain = -96.0f;
    const auto in = sine(0.5, 440.0, 48000.0, 256);
    for (int b = 0; b < 8; ++b)
    {
        // Four ordinary sub-blocks come first, so the drive falls to 0 in a running stage with
        // signal in its filters.
        if (b == 4)
            drive.jump(0.0);
        for (unsigned int c = 0; c < 2; ++c)
            std::copy(in.begin(), in.end(), work[c]);
        stage.process(work, 256, params);
        if (b >= 4)
        {
            ASSERT_EQ(stage.getDrive().getBuffer()[0], 0.0); // the case under test
        }
        for (unsigned int c = 0; c < 2; ++c)
            for (unsigned int i = 0; i < 256; ++i)
                ASSERT_TRUE(std::isfinite(work[c][i])) << b << " " << c << " " << i;
        // With the flags cleared the stage has no parameter change to act on that could give the
        // shared drive a new target; the assertion above confirms that it is still 0.
        params.onChanged = params.colourChanged = params.saturationChanged = params.modeChanged =
            params.noiseGainChanged = false;
    }
}

// ---------------------------------------------------------------------------
// Filter sets

namespace
{
using Cx = std::complex<double>;

// The cascade's response at f from its normalised sections (b0 b1 b2 a1 a2).
Cx cascadeAt(const DVNBiquad<double>& block, double f, double rate)
{
    // One sample of delay at frequency f, a point on the unit circle.
    const Cx z1 = std::polar(1.0, -2.0 * kPi * f / rate);
    const Cx z2 = z1 * z1;
    // Sections multiply, so a filter without sections gives 1. The leading coefficient of each
    // denominator is normalised to 1 and a1 and a2 are added, not subtracted.
    Cx h = 1.0;
    const double* c = block.getCoefficients();
    for (unsigned int s = 0; s < block.getNumSections(); ++s, c += 5)
        h *= (c[0] + c[1] * z1 + c[2] * z2) / (1.0 + c[3] * z1 + c[4] * z2);
    return h;
}

// Reference designs from their analog prototypes, mapped by the bilinear
// transform: shelves and band-pass warped at their frequency, the all-pass
// unwarped. Shelf and high-pass frequencies are limited to 0.99 of Nyquist.
struct Reference
{
    double rate;
    // At 48 kHz the limit is 23760 Hz, so the 28000 Hz shelf is designed there. Above Nyquist the
    // tangent in warped would turn negative.
    double limited(double f) const { return std::min(f, 0.99 * rate / 2.0); }
    // Ratio of the two frequencies on the bilinear transform's warped axis; it is 1 at f = f0, so
    // the prototype is hit exactly there.
    double warped(double f, double f0) const { return std::tan(kPi * f / rate) / std::tan(kPi * f0 / rate); }
    Cx shelf(bool high, double f0, double db, double slope, double f) const
    {
        f0 = limited(f0);
        // The square root of the shelf's linear gain: at s = 0 the low shelf gives a * a, so 12 dB
        // makes a about 1.995 and the gain about 3.98.
        const double a = std::pow(10.0, db / 40.0);
        // A slope of 1 cancels the first term and leaves sqrt(2), whatever the gain.
        const double invQ = std::sqrt((a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0);
        const Cx s(0.0, warped(f, f0));
        const Cx lowNum = s * s + std::sqrt(a) * invQ * s + a, lowDen = a * s * s + std::sqrt(a) * invQ * s + 1.0;
        return high ? a * (a * s * s + std::sqrt(a) * invQ * s + 1.0) / (s * s + std::sqrt(a) * invQ * s + a)
                    : a * lowNum / lowDen;
    }
    Cx bandPass(double f0, double q, double f) const
    {
        // At the centre s is j and the s * s + 1 part vanishes, which leaves a gain of exactly 1.
        const Cx s(0.0, warped(f, f0));
        return (s / q) / (s * s + s / q + 1.0);
    }
    Cx allPass(double f0, double f) const
    {
        // Here s is in radians per second and f0 enters without warping. The gain is 1 at each
        // frequency, so this filter shows only in the phase.
        const Cx s(0.0, 2.0 * rate * std::tan(kPi * f / rate));
        return (s - 2.0 * kPi * f0) / (s + 2.0 * kPi * f0);
    }
    static double gain(double db) { return std::pow(10.0, db / 20.0); }
    double highPass4(double fc, double f) const
    {
        const double w = warped(limited(fc), f); // cut-off over frequency
        // Magnitude of a fourth-order Butterworth high-pass, hence the exponent 2 * 4 = 8. It
        // carries no phase, so this set is compared by magnitude only.
        return 1.0 / std::sqrt(1.0 + std::pow(w, 8.0));
    }
};
} // namespace

TEST(TapeFilters, EverySetMatchesItsModeDesignAtEveryRate)
{
    for (double rate : {48000.0, 96000.0})
    {
        const Reference r{rate};
        const std::vector<std::function<Cx(double)>> expected[3] = {
            {[&](double f) { return r.shelf(false, 45, 7.5, 0.5, f) * r.shelf(true, 8000, 3.5, 0.5, f) *
                                    r.allPass(33.27501233294305, f) * r.gain(-1.0); },
             [&](double f) { return r.shelf(false, 1000, -29, 0.2, f); },
             [&](double f) { return r.bandPass(32, 2, f); },
             [&](double f) { return r.shelf(false, 220, 17, 0.7071067811865476, f) * r.shelf(true, 8000, 4.5, 0.5, f) *
                                    r.shelf(true, 28000, -12, 0.7071067811865476, f); },
             [&](double f) { return Cx(r.highPass4(18.0, f)); }},
            {[&](double f) { return r.shelf(false, 65, 10, 0.5, f) * r.shelf(true, 1000, 5, 0.5, f) *
                                    r.allPass(34.162378932673576, f) * r.gain(-4.5); },
             [&](double f) { return r.shelf(false, 1000, -36, 0.5, f); },
             [&](double f) { return r.bandPass(75, 1.8, f); },
             [&](double f) { return r.shelf(false, 330, 22, 0.43, f) * r.shelf(true, 8000, 3, 0.5, f) *
                                    r.shelf(true, 28000, -12, 0.7071067811865476, f); },
             [&](double f) { return Cx(r.highPass4(13.5, f)); }},
            {[&](double f) { return r.shelf(false, 54, 12, 1, f) * r.shelf(true, 1250, 1, 1, f) *
                                    r.allPass(57.043559951405136, f) * r.gain(-1.75); },
             [&](double f) { return r.shelf(false, 2400, -42.5, 0.9, f); },
             [&](double f) { return r.bandPass(40, 0.5, f); },
             [&](double f) { return r.shelf(false, 370, 18.25, 0.6, f) * r.shelf(true, 19500, 8.25, 2, f) *
                                    r.shelf(true, 30000, -13, 1, f); },
             [&](double f) { return Cx(r.highPass4(16.25, f)); }},
        };
        // Has to keep the order of the five lambdas per mode above, because k indexes both.
        const int sets[5] = {kTapePreEmphasis, kTapeSideChainShelf, kTapeModNoiseBandPass, kTapeHissColour,
                             kTapeOutputHighPass};
        for (int mode = 0; mode < 3; ++mode)
        {
            for (int k = 0; k < 5; ++k)
            {
                auto registry = std::make_shared<DVNResetter>();
                DVNAudioConfig config{256, rate, registry, 2};
                DVNBiquad<double> c0(config, kTapeFilterSetSections[sets[k]], true);
                DVNBiquad<double> c1(config, kTapeFilterSetSections[sets[k]], true);
                DVNBiquad<double>* channels[2] = {&c0, &c1};
                loadTapeFilterSet(channels, 2, sets[k], mode);
                ASSERT_EQ(c1.getNumSections(), c0.getNumSections());
                // The highest frequency stays below 24000 Hz, the Nyquist limit of the lower rate.
                for (double f : {5.0, 20.0, 33.0, 60.0, 150.0, 400.0, 1000.0, 3000.0, 8000.0, 15000.0, 21000.0, 23500.0})
                {
                    const Cx got = cascadeAt(c0, f, rate);
                    const Cx want = expected[mode][k](f);
                    if (sets[k] == kTapeOutputHighPass)
                        EXPECT_NEAR(std::abs(got), want.real(), 1e-7 * want.real())
                            << rate << " mode " << mode << " set " << sets[k] << " f " << f;
                    else
                        EXPECT_NEAR(std::abs(got - want), 0.0, 1e-7 * std::abs(want))
                            << rate << " mode " << mode << " set " << sets[k] << " f " << f;
                    // Both channels are loaded in one call and have to receive identical
                    // coefficients.
                    EXPECT_EQ(cascadeAt(c1, f, rate), got);
                }
            }
        }
    }
}
