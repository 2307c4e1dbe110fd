// The tape stage inside DVN7416DSP, driven the way the DSP host drives it.

#include "EffectFixture.h"
#include "dsp/MeterMessaging.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using P = DVN7416DSP;
constexpr double kPi = 3.14159265358979323846;

double amplitudeAt(const std::vector<float>& y, double frequency, double rate, std::size_t first, std::size_t last)
{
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
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return std::sqrt(a * a + b * b);
}

// Everything but the tape stage neutral (no modulation, no wet delay).
void dryOnly(EffectRig& rig)
{
    rig.set(P::kAmount, 0.0f);
    rig.set(P::kWetDelay, 0.0f);
}
} // namespace

TEST(TapeEffect, QuietSineComesOutThreeDecibelsLouderAtFullSaturation)
{
    EffectRig rig(48000.0, 1, 1);
    dryOnly(rig);
    rig.set(P::kAnalogColor, 0.0f);
    rig.set(P::kAnalogSaturation, 200.0f);
    rig.set(P::kAnalogNoiseGain, -96.0f);
    const double f = 1001.953125;
    const auto y = rig.run(sine(f, 48000.0, 24000, 0.001));
    EXPECT_NEAR(20.0 * std::log10(amplitudeAt(y[0], f, 48000.0, 12000, 24000) / 0.001), 3.0, 0.02);
}

TEST(TapeEffect, HumSitsAtItsLevelPerMode)
{
    // Silent input, default settings: the 60 Hz hum at -83.28 dBFS (peak) in
    // "15 IPS" and -75.28 dBFS in "Cassette"; 6 dB more Analog Noise Gain
    // raises it by 6 dB. The hiss disturbs the estimate a little over 4 s.
    struct Case
    {
        int mode;
        float noiseGain;
        double db;
    };
    for (const Case& k : {Case{0, -6.0f, -83.28}, Case{2, -6.0f, -75.28}, Case{0, 0.0f, -77.28}})
    {
        EffectRig rig(48000.0, 1, 1);
        dryOnly(rig);
        rig.set(P::kAnalogMode, static_cast<float>(k.mode));
        rig.set(P::kAnalogNoiseGain, k.noiseGain);
        const auto y = rig.run(std::vector<float>(4 * 48000, 0.0f), 1024);
        const double db = 20.0 * std::log10(amplitudeAt(y[0], 60.0, 48000.0, 9600, y[0].size()));
        EXPECT_NEAR(db, k.db, 0.5) << "mode " << k.mode << ", noise gain " << k.noiseGain;
    }
}

TEST(TapeEffect, HumTableHoldsOnePeriodOfThreeOddHarmonics)
{
    // round(rate / 60) samples: exactly 60 Hz wherever the rate is a multiple
    // of 60, the nearest whole period elsewhere.
    struct Case
    {
        double rate;
        unsigned int length;
    };
    const double amplitude[7] = {0, 0.2298793709264015, 0, 0.02264644307593059, 0, 0.013867558288718891, 0};
    for (const Case& k : {Case{44100, 735}, Case{48000, 800}, Case{96000, 1600}, Case{192000, 3200}, Case{22050, 368}})
    {
        EffectRig rig(k.rate, 1, 1, 0, 64);
        ASSERT_EQ(rig.dsp->getHumLength(), k.length) << k.rate;
        ASSERT_EQ(rig.dsp->getHumTable().size(), k.length) << k.rate;
        const double* t = rig.dsp->getHumTable().data();
        EXPECT_EQ(t[0], 0.0);
        // DFT over the table: the harmonics 1, 3, 5 with their amplitudes.
        for (unsigned int h = 1; h <= 6; ++h)
        {
            double re = 0, im = 0;
            for (unsigned int i = 0; i < k.length; ++i)
            {
                re += t[i] * std::cos(2 * kPi * h * i / k.length);
                im += t[i] * std::sin(2 * kPi * h * i / k.length);
            }
            const double a = 2.0 * std::sqrt(re * re + im * im) / k.length;
            EXPECT_NEAR(a, amplitude[h], 1e-9) << k.rate << " harmonic " << h;
        }
    }
}

TEST(TapeEffect, HumPositionRunsOnAcrossSubBlocksBlocksAndResets)
{
    // 48 kHz: 800-sample table, 256-sample sub-blocks. The read position
    // advances by every processed sample, wraps inside a sub-block (768 + 256
    // ends at 224), keeps running while the hiss is silent and survives reset.
    struct Case
    {
        unsigned int block;
        bool analogOn;
    };
    for (const Case& k : {Case{256, true}, Case{1024, true}, Case{100, true}, Case{256, false}, Case{1024, false}})
    {
        EffectRig rig(48000.0, 1, 1);
        if (!k.analogOn)
            rig.set(P::kAnalogOn, 0.0f);
        EXPECT_EQ(rig.dsp->getHumPosition(), 0u);
        unsigned long long total = 0;
        for (int b = 0; b < 12; ++b)
        {
            if (b == 6)
                rig.dsp->reset();
            rig.block(k.block);
            total += k.block;
            ASSERT_EQ(rig.dsp->getHumPosition(), total % 800u)
                << "block " << k.block << (k.analogOn ? "" : " analog off") << ", call " << b;
        }
    }
}

TEST(TapeEffect, AnalogOffOrNoiseOffIsSilentOnSilentInput)
{
    for (int variant = 0; variant < 2; ++variant)
    {
        EffectRig rig(48000.0, 2, 2);
        dryOnly(rig);
        rig.set(variant == 0 ? P::kAnalogOn : P::kAnalogNoiseGain, variant == 0 ? 0.0f : -96.0f);
        const auto y = rig.run(std::vector<float>(9600, 0.0f), 512);
        for (const auto& ch : y)
            for (float v : ch)
                ASSERT_EQ(v, 0.0f) << "variant " << variant;
    }
}

TEST(TapeEffect, TwoFreshInstancesGiveIdenticalOutputHissIncluded)
{
    EffectRig a(48000.0, 2, 2), b(48000.0, 2, 2);
    for (EffectRig* r : {&a, &b})
    {
        r->set(P::kAnalogNoiseGain, 12.0f);
        r->set(P::kAnalogMode, 1.0f);
    }
    const auto x = sine(220.0, 48000.0, 9600, 0.25);
    EXPECT_EQ(a.run(x, 480), b.run(x, 480));
}

TEST(TapeEffect, NoAllocationAcrossModeColourAndOnOffChanges)
{
    EffectRig rig(48000.0, 2, 2);
    const auto x = sine(220.0, 48000.0, 512, 0.25);
    for (unsigned int c = 0; c < 2; ++c)
        for (unsigned int i = 0; i < 512; ++i)
            rig.in[c][i] = x[i];
    rig.block(512);
    lumeris::test::AllocationCounter counter;
    for (int step = 0; step < 40; ++step)
    {
        if (step % 8 == 1)
            rig.set(P::kAnalogMode, static_cast<float>(step % 3));
        if (step % 8 == 3)
            rig.set(P::kAnalogColor, static_cast<float>((step * 29) % 200));
        if (step % 16 == 5)
            rig.set(P::kAnalogOn, step % 32 == 5 ? 0.0f : 1.0f);
        rig.block(512);
    }
    rig.dsp->reset();
    rig.block(512);
    EXPECT_EQ(counter.stop(), 0u);
}

TEST(TapeEffect, HissColourRunsWhileTheHissIsSilent)
{
    // The colour filter follows the white noise in every sub-block, heard or
    // not, and so completes the change to a new mode's colour while the hiss
    // is off: once the hiss returns and its level has settled, an instance
    // that silenced it for a while sounds exactly like one that never did.
    EffectRig a(48000.0, 2, 2), b(48000.0, 2, 2);
    for (EffectRig* r : {&a, &b})
        dryOnly(*r);
    const std::vector<float> silence(256, 0.0f);
    for (int blk = 0; blk < 100; ++blk)
    {
        if (blk == 10)
            a.set(P::kAnalogNoiseGain, -96.0f);
        if (blk == 20)
            for (EffectRig* r : {&a, &b})
                r->set(P::kAnalogMode, 2.0f);
        if (blk == 60)
            a.set(P::kAnalogNoiseGain, -6.0f);
        const auto ya = a.run(silence);
        const auto yb = b.run(silence);
        if (blk >= 70)
        {
            ASSERT_EQ(ya, yb) << "block " << blk;
        }
        else if (blk >= 30 && blk < 60)
        {
            for (float v : ya[0])
                ASSERT_EQ(v, 0.0f) << "block " << blk;
        }
    }
}

TEST(TapeEffect, DriveMeterReceivesTheResidualOfEverySubBlockAndZerosWhenOff)
{
    EffectRig rig(48000.0, 2, 2, 0, 512);
    dryOnly(rig);
    rig.set(P::kAnalogSaturation, 200.0f);
    rig.set(P::kAnalogNoiseGain, -96.0f);
    MeterMessaging& hub = *rig.dsp->getMeterMessaging();
    std::vector<std::vector<std::vector<double>>> payloads; // payload, channel, sample
    hub.registerReceiver(P::kMeterAnalogDrive, [&payloads](const MeterData& d) {
        const auto& a = static_cast<const SharedMeterTypes::DVNAudioBufferMeter<double>&>(d);
        std::vector<std::vector<double>> p;
        for (unsigned int c = 0; c < a.buffer.getNumChannels(); ++c)
            p.emplace_back(a.buffer[c], a.buffer[c] + a.numSamples);
        payloads.push_back(std::move(p));
    }, MeterPayloadShape{MeterPayloadShape::audioBuffer, 0, 2, 256});
    hub.open();

    const auto x = sine(200.0, 48000.0, 512 * 40, 0.25);
    std::size_t pos = 0;
    auto blocks = [&](int count) {
        payloads.clear();
        for (int b = 0; b < count; ++b, pos += 512)
        {
            for (unsigned int c = 0; c < 2; ++c)
                for (unsigned int i = 0; i < 512; ++i)
                    rig.in[c][i] = x[pos + i];
            rig.block(512);
            hub.deliverToReceivers();
        }
        EXPECT_FALSE(hub.getOverflow());
        ASSERT_EQ(payloads.size(), 2u * count);
    };

    // Saturation 200 %: one payload per 256-sample sub-block, both channels,
    // the bounded residual the curve adds.
    blocks(8);
    double peak = 0.0;
    for (const auto& p : payloads)
    {
        ASSERT_EQ(p.size(), 2u);
        ASSERT_EQ(p[0].size(), 256u);
        EXPECT_EQ(p[0], p[1]);
        for (double v : p[0])
            peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 1e-3);
    EXPECT_LT(peak, 1.0);

    // Analog Off: once the make-up gain has settled at 0 the meter gets zeros.
    rig.set(P::kAnalogOn, 0.0f);
    blocks(20);
    blocks(4);
    for (const auto& p : payloads)
        for (const auto& ch : p)
            for (double v : ch)
                ASSERT_EQ(v, 0.0);
}
