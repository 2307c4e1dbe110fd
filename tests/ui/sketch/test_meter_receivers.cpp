// Meter receivers: the product sketch's layers fed through the hub, rebuilds that keep the
// hub, and the payloads' sizes. (A producer racing rebuilds: test_threads.cpp.)

#include "MeterHubSupport.h"
#include "SketchTestSupport.h"

#include <cmath>

using namespace sketchtest;

namespace
{
constexpr unsigned kChannels = kHubChannels, kSamples = kHubSamples;
} // namespace

TEST (MeterReceivers, PayloadsReachTheirLayers)
{
    MeterMessaging hub (10);
    auto sketch = rebuild (nullptr, hub);
    sketch->activeIndicators = { 1, 0 };

    EXPECT_TRUE (hub.pushAudioBuffer (5, constantBlock (0.5), kSamples));
    EXPECT_TRUE (hub.pushAudioBuffer (6, constantBlock (-1.0), kSamples));
    EXPECT_TRUE (hub.pushAudioBuffer (3, constantBlock (0.1), kSamples));
    EXPECT_TRUE (hub.pushDataPoint (4, 0.375f));
    const float random[2] = { 0.25f, 0.75f };
    EXPECT_TRUE (hub.pushDataArray (2, random, 2));
    hub.deliverToReceivers();

    EXPECT_NEAR (sketch->inputMeter->targetLevel, 20.0 * std::log10 (0.5), 1e-4);
    EXPECT_NEAR (sketch->outputMeter->targetLevel, 0.0f, 1e-5);
    EXPECT_NEAR (sketch->driveMeter->targetLevel, -20.0f, 1e-4);
    EXPECT_EQ (sketch->sidebar->phase, 0.375f);
    EXPECT_EQ (sketch->indicators.at (1)->randomValue, 0.25f);
    EXPECT_EQ (sketch->indicators.at (0)->randomValue, 0.75f);
}

TEST (MeterReceivers, WithoutAHubNothingIsRegistered)
{
    DVN7416KVLSketch sketch ({ 876, 398, false }, hubConfig(), nullptr);
    EXPECT_EQ (sketch.layers.size(), 10u);
    EXPECT_EQ (sketch.inputMeter.use_count(), 2); // the sketch's member and its layer list
}

TEST (MeterReceivers, RebuildKeepsTheHubAndFeedsOnlyTheNewSketch)
{
    MeterMessaging hub (10);
    auto sketch = rebuild (nullptr, hub);
    std::weak_ptr<DVNLevelMeter> oldMeter = sketch->inputMeter;
    sketch = rebuild (std::move (sketch), hub);
    EXPECT_TRUE (oldMeter.expired()); // the hub let go of the old receivers
    EXPECT_TRUE (hub.pushAudioBuffer (5, constantBlock (0.25), kSamples));
    hub.deliverToReceivers();
    EXPECT_NEAR (sketch->inputMeter->targetLevel, 20.0 * std::log10 (0.25), 1e-4);

    // After a reset the producer is refused until the host opens the hub again.
    hub.resetReceivers();
    EXPECT_FALSE (hub.pushDataPoint (4, 0.5f));
}

TEST (MeterReceivers, ConfigurationSizesThePayloads)
{
    MeterMessaging hub (10);
    auto c = hubConfig();
    c.outputChannels = 1;
    c.dspBlockSize = 512; // HQ: twice the host block
    DVN7416KVLSketch sketch ({ 876, 398, false }, c, &hub);
    auto* store = dynamic_cast<AtomicFIFODataStore<SharedMeterTypes::DVNAudioBufferMeter<double>>*> (hub.getStore (5));
    ASSERT_NE (store, nullptr);
    EXPECT_EQ (store->payload (0).buffer.getNumChannels(), 1u);
    EXPECT_EQ (store->payload (0).buffer.getNumSamples(), 512u);
    EXPECT_EQ (store->getDepth(), 46u);
}
