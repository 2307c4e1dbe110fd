// Meter receivers: the product sketch's layers fed through the hub, rebuilds that keep the
// hub, and a producer thread publishing while the sketch is rebuilt over and over. Freed
// memory is poisoned in this executable, so a store freed under a producer shows up as a
// crash or as garbage payloads.

#include "SketchTestSupport.h"

#include "ui/sketch/DVN7416KVLSketch.h"

#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#if ! LUMERIS_SANITIZER_BUILD
// (Sanitizer builds find a write into freed memory themselves.) The standard
// library's operator new allocates with malloc, so free is its match; GCC
// cannot see that where it inlines this into a container's release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete (void* p) noexcept
{
    if (p != nullptr)
    {
        std::memset (p, 0xDB, malloc_usable_size (p));
        std::free (p);
    }
}
void operator delete[] (void* p) noexcept { operator delete (p); }
void operator delete (void* p, std::size_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::size_t) noexcept { operator delete (p); }
#pragma GCC diagnostic pop
#endif

namespace
{
constexpr unsigned kChannels = 2, kSamples = 256;

KVLSketchHostConfig config()
{
    KVLSketchHostConfig c;
    c.dspBlockSize = c.hostBlockSize = int (kSamples);
    c.dspSampleRate = c.hostSampleRate = 48000.0;
    c.inputChannels = c.outputChannels = int (kChannels);
    c.inputLayout = c.outputLayout = 1;
    return c;
}

DVNAudioBuffer<double> constantBlock (double value)
{
    DVNAudioBuffer<double> b (kChannels, kSamples);
    for (unsigned c = 0; c < kChannels; ++c)
        for (unsigned i = 0; i < kSamples; ++i)
            b[c][i] = value;
    return b;
}

// What the host does around a (re)build: receivers of the hub reset, the sketch built (it
// registers), the hub opened again.
std::unique_ptr<DVN7416KVLSketch> rebuild (std::unique_ptr<DVN7416KVLSketch> old, MeterMessaging& hub)
{
    hub.resetReceivers();
    old.reset();
    auto sketch = std::make_unique<DVN7416KVLSketch> (KVLSketchAbstract::Settings { 876, 398, false }, config(), &hub);
    hub.open();
    return sketch;
}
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
    DVN7416KVLSketch sketch ({ 876, 398, false }, config(), nullptr);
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
    auto c = config();
    c.outputChannels = 1;
    c.dspBlockSize = 512; // HQ: twice the host block
    DVN7416KVLSketch sketch ({ 876, 398, false }, c, &hub);
    auto* store = dynamic_cast<AtomicFIFODataStore<SharedMeterTypes::DVNAudioBufferMeter<double>>*> (hub.getStore (5));
    ASSERT_NE (store, nullptr);
    EXPECT_EQ (store->payload (0).buffer.getNumChannels(), 1u);
    EXPECT_EQ (store->payload (0).buffer.getNumSamples(), 512u);
    EXPECT_EQ (store->getDepth(), 46u);
}

TEST (MeterReceivers, ProducerRacingRebuildsNeverWritesIntoAFreedStore)
{
    MeterMessaging hub (10);
    auto sketch = rebuild (nullptr, hub);
    std::atomic<bool> stop { false };
    std::atomic<long> accepted { 0 };
    std::thread producer ([&] {
        const auto block = constantBlock (0.5);
        const float random[2] = { 0.5f, 0.5f };
        float phase = 0.0f;
        while (! stop.load())
        {
            long n = 0;
            n += hub.pushAudioBuffer (5, block, kSamples);
            n += hub.pushAudioBuffer (6, block, kSamples);
            n += hub.pushAudioBuffer (3, block, kSamples);
            n += hub.pushDataPoint (4, phase);
            n += hub.pushDataArray (2, random, 2);
            phase = phase > 0.99f ? 0.0f : phase + 0.01f;
            accepted += n;
        }
    });

    for (int round = 0; round < 150; ++round)
    {
        sketch = rebuild (std::move (sketch), hub);
        sketch->activeIndicators = { 0 };
        for (int frame = 0; frame < 3; ++frame)
        {
            hub.deliverToReceivers();
            std::this_thread::yield();
        }
        // Whatever was delivered is a payload the producer wrote whole, never poison.
        ASSERT_TRUE (sketch->inputMeter->targetLevel == -24.0f
                     || std::fabs (sketch->inputMeter->targetLevel - 20.0f * std::log10 (0.5f)) < 1e-3f)
            << sketch->inputMeter->targetLevel;
        ASSERT_GE (sketch->sidebar->phase, 0.0f);
        ASSERT_LE (sketch->sidebar->phase, 1.0f);
        const float r = sketch->indicators.at (0)->randomValue;
        ASSERT_TRUE (r == 0.0f || r == 0.5f) << r;
    }
    stop = true;
    producer.join();
    EXPECT_GT (accepted.load(), 0);
    hub.resetReceivers();
}

TEST (MeterReceivers, RegistrationOnAnOpenHubKeepsTheProducerOutOfReplacedStores)
{
    // A sketch built without resetting the hub first (the hub stays open): each registration
    // replaces a store the producer may be writing into at that moment.
    MeterMessaging hub (10);
    std::vector<std::unique_ptr<DVN7416KVLSketch>> sketches;
    sketches.push_back (std::make_unique<DVN7416KVLSketch> (KVLSketchAbstract::Settings { 876, 398, false }, config(), &hub));
    hub.open();
    std::atomic<bool> stop { false };
    std::atomic<long> accepted { 0 };
    std::thread producer ([&] {
        const auto block = constantBlock (0.5);
        while (! stop.load())
            accepted += long (hub.pushAudioBuffer (5, block, kSamples)) + long (hub.pushAudioBuffer (6, block, kSamples))
                        + long (hub.pushAudioBuffer (3, block, kSamples)) + long (hub.pushDataPoint (4, 0.5f));
    });
    for (int round = 0; round < 400; ++round)
    {
        if (sketches.size() > 8)
            sketches.erase (sketches.begin() + 1); // its layers stay alive in the hub's receivers
        sketches.push_back (std::make_unique<DVN7416KVLSketch> (KVLSketchAbstract::Settings { 876, 398, false }, config(), &hub));
        hub.deliverToReceivers();
        const float level = sketches.back()->inputMeter->targetLevel;
        ASSERT_TRUE (level == -24.0f || std::fabs (level - 20.0f * std::log10 (0.5f)) < 1e-3f) << level;
    }
    stop = true;
    producer.join();
    EXPECT_GT (accepted.load(), 0);
    hub.resetReceivers();
}
