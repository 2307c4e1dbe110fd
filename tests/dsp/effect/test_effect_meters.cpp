// Meter publishing of the effect through the meter hub, with receivers
// registered the way the editor's visuals do it.
#include "EffectFixture.h"
#include "dsp/MeterMessaging.h"
#include "product/ProductLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using P = DVN7416DSP;
using Audio = SharedMeterTypes::DVNAudioBufferMeter<double>;
using Point = SharedMeterTypes::DataPoint<float>;
using Array = SharedMeterTypes::DataArray<float>;

struct Received
{
    std::vector<std::vector<double>> input, output; // channel 0 of each payload
    std::vector<float> sidebar;
    std::vector<std::vector<float>> random;
};

void registerAll(MeterMessaging& hub, Received& r, unsigned int channels, unsigned int samples)
{
    const MeterPayloadShape audio{MeterPayloadShape::audioBuffer, 0, channels, samples};
    hub.registerReceiver(P::kMeterInput, [&r](const MeterData& d) {
        const auto& a = static_cast<const Audio&>(d);
        r.input.emplace_back(a.buffer[0], a.buffer[0] + a.numSamples);
    }, audio);
    hub.registerReceiver(P::kMeterOutput, [&r](const MeterData& d) {
        const auto& a = static_cast<const Audio&>(d);
        r.output.emplace_back(a.buffer[0], a.buffer[0] + a.numSamples);
    }, audio);
    hub.registerReceiver(P::kMeterSidebar, [&r](const MeterData& d) {
        r.sidebar.push_back(static_cast<const Point&>(d).value);
    }, MeterPayloadShape{MeterPayloadShape::dataPoint, 0, 0, 0});
    hub.registerReceiver(P::kMeterRandom, [&r](const MeterData& d) {
        const auto& a = static_cast<const Array&>(d);
        r.random.emplace_back(a.values.begin(), a.values.begin() + a.numValues);
    }, MeterPayloadShape{MeterPayloadShape::dataArray, 2, 0, 0});
}

TEST(EffectMeters, MeterNumbersAreThoseOfTheProductTable)
{
    const struct
    {
        unsigned int id;
        const char* name;
    } meters[] = {{P::kMeterRandom, "Random Shape"},
                  {P::kMeterAnalogDrive, "Analog Drive Meter"},
                  {P::kMeterSidebar, "Sidebar"},
                  {P::kMeterInput, "Input Meter"},
                  {P::kMeterOutput, "Output Meter"}};
    for (const auto& m : meters)
        EXPECT_EQ(std::string(kMeterSpecs.at(static_cast<int32_t>(m.id)).name), m.name) << m.id;
    EffectRig rig(48000.0, 2, 2);
    ASSERT_NE(rig.dsp->getMeterMessaging(), nullptr);
    EXPECT_EQ(rig.dsp->getMeterMessaging()->getNumMeters(), kMeterSpecs.size());
}

TEST(EffectMeters, EverySubBlockPublishesInputOutputAndPhaseAndEveryBlockTheIndicator)
{
    EffectRig rig(48000.0, 2, 2, 0, 512);
    MeterMessaging& hub = *rig.dsp->getMeterMessaging();
    Received r;
    registerAll(hub, r, 2, 256);
    hub.open();
    rig.set(P::kInputGain, 6.0f);
    rig.set(P::kAnalogOn, 0.0f);
    rig.set(P::kRandomMode, 6.0f); // Amount + Speed
    rig.set(P::kRandomSpeed, 10.0f);

    const std::vector<float> signal = sine(440.0, 48000.0, 2048);
    std::vector<float> outSignal;
    std::vector<double> phases;
    std::vector<std::vector<float>> indicators;
    for (std::size_t pos = 0; pos < signal.size(); pos += 512)
    {
        for (unsigned int c = 0; c < 2; ++c)
            for (unsigned int i = 0; i < 512; ++i)
                rig.in[c][i] = signal[pos + i];
        rig.block(512);
        outSignal.insert(outSignal.end(), rig.out[0], rig.out[0] + 512);
        indicators.push_back({rig.dsp->getRandomIndicator(0), rig.dsp->getRandomIndicator(1)});
    }
    hub.deliverToReceivers();
    EXPECT_FALSE(hub.getOverflow());

    // Meter 5: the input after the input gain (+6 dB, taken at once after the
    // reset), a payload per 256-sample sub-block.
    ASSERT_EQ(r.input.size(), 8u);
    const double gain = std::exp(6.0 * 0.11512925464970228);
    for (std::size_t p = 0; p < r.input.size(); ++p)
    {
        ASSERT_EQ(r.input[p].size(), 256u);
        for (unsigned int k = 0; k < 256; k += 37)
            EXPECT_DOUBLE_EQ(r.input[p][k], static_cast<double>(signal[p * 256 + k]) * gain);
    }
    // Meter 6: the output as it leaves the effect (before the float copy).
    ASSERT_EQ(r.output.size(), 8u);
    for (std::size_t p = 0; p < r.output.size(); ++p)
        for (unsigned int k = 0; k < 256; ++k)
            ASSERT_EQ(static_cast<float>(r.output[p][k]), outSignal[p * 256 + k]) << p << " " << k;
    // Meter 4: the wow phase of every sub-block, in [0, 1) and advancing.
    ASSERT_EQ(r.sidebar.size(), 8u);
    EXPECT_EQ(r.sidebar.back(), static_cast<float>(rig.dsp->getWowPhase()));
    for (float v : r.sidebar)
    {
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
    }
    EXPECT_NE(r.sidebar[0], r.sidebar[1]);
    // Meter 2: the two indicator values once per block: Amount, then Speed.
    ASSERT_EQ(r.random.size(), indicators.size());
    for (std::size_t b = 0; b < indicators.size(); ++b)
        EXPECT_EQ(r.random[b], indicators[b]) << b;
    EXPECT_FLOAT_EQ(r.random.back()[0], static_cast<float>(rig.dsp->getWowDepth()));
    EXPECT_FLOAT_EQ(r.random.back()[1], static_cast<float>((rig.dsp->getSpeedHz() - 0.1) / 19.9));
}

TEST(EffectMeters, ClosedHubOrSilentMeterGetsNothingAndAFullStoreOverflows)
{
    EffectRig rig(48000.0, 2, 2, 0, 256);
    MeterMessaging& hub = *rig.dsp->getMeterMessaging();
    Received r;
    registerAll(hub, r, 2, 256);
    // Registered but not opened: closed, nothing is queued.
    rig.block(256);
    hub.deliverToReceivers();
    EXPECT_TRUE(r.input.empty());
    EXPECT_TRUE(r.random.empty());

    hub.open();
    // More sub-blocks than a store holds, without delivery: overflow, and the
    // next delivery hands over only the newest payload.
    for (unsigned int b = 0; b < MeterMessaging::kStoreDepth + 5; ++b)
        rig.block(256);
    EXPECT_TRUE(hub.getOverflow());
    hub.deliverToReceivers();
    EXPECT_EQ(r.input.size(), 1u);
    EXPECT_EQ(r.sidebar.size(), 1u);
    // A full store drops the newer values: the last queued one is older than
    // the effect's current phase.
    EXPECT_NE(r.sidebar.back(), static_cast<float>(rig.dsp->getWowPhase()));
    EXPECT_FALSE(hub.getOverflow());

    // After the receivers are let go, the effect publishes nothing.
    hub.resetReceivers();
    r = Received{};
    rig.block(256);
    hub.deliverToReceivers();
    EXPECT_TRUE(r.input.empty());
    EXPECT_TRUE(r.sidebar.empty());
}
} // namespace
