/*
 * Tests a hub that carries meter payloads from a producer thread to registered callbacks.
 * Registering a receiver with a payload shape gives its meter a store, open() lets publication
 * start, the push calls queue copies, and deliverToReceivers() later runs the callbacks on the
 * calling thread. The later tests replace stores, reset the hub or destroy it while a producer is
 * writing. They quarantine freed memory to show that no publication outlives its store.
 */
#include "dsp/MeterMessaging.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace SharedMeterTypes;

namespace
{
// A single point needs no sizes. The other fields are the value count for arrays, then the channel
// count and length for audio.
MeterPayloadShape pointShape()
{
    return MeterPayloadShape{MeterPayloadShape::dataPoint, 0, 0, 0};
}
} // namespace

TEST(MeterMessaging, NothingIsPublishedWithoutAListeningReceiver)
{
    MeterMessaging hub(10);
    EXPECT_FALSE(hub.isActive());
    EXPECT_TRUE(hub.isClosed());
    EXPECT_FALSE(hub.pushDataPoint(4, 1.0f));
    // No store exists for a meter before a receiver is registered, so callers must expect null
    // here.
    EXPECT_EQ(hub.getStore(4), nullptr);
    EXPECT_FALSE(hub.getOverflow());
    EXPECT_FALSE(hub.pushDataPoint(99, 1.0f)); // unknown meter
}

TEST(MeterMessaging, ClosedHubIgnoresListeningSlots)
{
    MeterMessaging hub(10);
    std::vector<float> got;
    // The cast in the callback is valid because the receiver was registered with the point shape.
    // Receivers for other shapes must cast to their own payload type.
    hub.registerReceiver(4, [&](const MeterData& d) { got.push_back(static_cast<const DataPoint<float>&>(d).value); },
                         pointShape());
    EXPECT_TRUE(hub.isActive());
    EXPECT_TRUE(hub.isListening(4));
    EXPECT_FALSE(hub.pushDataPoint(4, 1.0f)); // still closed
    hub.open();
    EXPECT_TRUE(hub.pushDataPoint(4, 2.0f));
    EXPECT_FALSE(hub.pushDataPoint(5, 2.0f)); // meter 5 does not listen
    // Callbacks run here and not inside the push. The value refused while the hub was closed was
    // never queued, so it does not turn up now.
    hub.deliverToReceivers();
    EXPECT_EQ(got, std::vector<float>{2.0f});
}

TEST(MeterMessaging, FullQueueDropsAndOverflowDeliversOnlyTheNewest)
{
    MeterMessaging hub(10);
    std::vector<float> got;
    hub.registerReceiver(4, [&](const MeterData& d) { got.push_back(static_cast<const DataPoint<float>&>(d).value); },
                         pointShape());
    hub.open();
    for (int i = 0; i < 45; ++i)
        ASSERT_TRUE(hub.pushDataPoint(4, static_cast<float>(i)));
    EXPECT_EQ(hub.getStore(4)->available(), 45u);
    EXPECT_FALSE(hub.pushDataPoint(4, 100.0f)); // depth 46 holds 45
    EXPECT_TRUE(hub.getOverflow());
    // After an overflow the backlog of 0 to 43 is skipped and 44, the newest queued value, is
    // delivered. The refused 100 is lost. Delivery also clears the flag and empties the queue.
    hub.deliverToReceivers();
    EXPECT_EQ(got, std::vector<float>{44.0f});
    EXPECT_FALSE(hub.getOverflow());
    EXPECT_TRUE(hub.getStore(4)->isEmpty());

    got.clear();
    // With the overflow flag cleared, delivery returns to handing over the whole queue in order.
    hub.pushDataPoint(4, 1.0f);
    hub.pushDataPoint(4, 2.0f);
    hub.deliverToReceivers();
    EXPECT_EQ(got, (std::vector<float>{1.0f, 2.0f}));
}

TEST(MeterMessaging, AThrowingReceiverStallsNeitherItsQueueNorTheOthers)
{
    MeterMessaging hub(10);
    std::vector<float> mine, later;
    int throws = 0;
    hub.registerReceiver(2, [&](const MeterData&) { ++throws; throw std::runtime_error("faulty receiver"); },
                         pointShape());
    hub.registerReceiver(4, [&](const MeterData& d) { later.push_back(static_cast<const DataPoint<float>&>(d).value); },
                         pointShape());
    hub.registerReceiver(2, [&](const MeterData& d) { mine.push_back(static_cast<const DataPoint<float>&>(d).value); },
                         pointShape());
    hub.open();
    ASSERT_TRUE(hub.pushDataPoint(2, 1.0f));
    ASSERT_TRUE(hub.pushDataPoint(2, 2.0f));
    ASSERT_TRUE(hub.pushDataPoint(4, 3.0f));
    EXPECT_NO_THROW(hub.deliverToReceivers());
    // Two throws for two payloads show that the second was still attempted after the first failed.
    // The exception must stay inside deliverToReceivers().
    EXPECT_EQ(throws, 2);
    EXPECT_EQ(hub.getStore(2)->available(), 0u);
    EXPECT_EQ(later, std::vector<float>{3.0f});
    // A later delivery starts where the last one ended.
    ASSERT_TRUE(hub.pushDataPoint(2, 5.0f));
    EXPECT_NO_THROW(hub.deliverToReceivers());
    EXPECT_EQ(throws, 3);
    // The payload for meter 4 was consumed by the first delivery and must not be handed out again.
    EXPECT_EQ(later, std::vector<float>{3.0f});
}

TEST(MeterMessaging, AudioAndArrayPayloadsAreCutToTheirSize)
{
    MeterMessaging hub(10);
    unsigned int samples = 0, values = 0;
    double lastSample = 0;
    hub.registerReceiver(5,
                         [&](const MeterData& d) {
                             const auto& a = static_cast<const DVNAudioBufferMeter<double>&>(d);
                             samples = a.numSamples;
                             lastSample = a.buffer.getChannel(1)[a.numSamples - 1];
                         },
                         MeterPayloadShape{MeterPayloadShape::audioBuffer, 0, 2, 64});
    hub.registerReceiver(2, [&](const MeterData& d) { values = static_cast<const DataArray<float>&>(d).numValues; },
                         MeterPayloadShape{MeterPayloadShape::dataArray, 2, 0, 0});
    hub.open();

    DVNAudioBuffer<double> source(1, 128); // mono: spread to both channels
    for (unsigned int i = 0; i < 128; ++i)
        source.getChannel(0)[i] = i;
    // Sample i holds the value i, so a last sample of 63 proves that the first 64 of 128 samples
    // were kept. Reading it from channel 1 also proves the mono spread.
    EXPECT_TRUE(hub.pushAudioBuffer(5, source, 128)); // longer than the payload
    const float arr[5] = {1, 2, 3, 4, 5};
    EXPECT_TRUE(hub.pushDataArray(2, arr, 5));
    // The store for meter 5 holds audio payloads, so a point is refused instead of being written
    // into the wrong type.
    EXPECT_FALSE(hub.pushDataPoint(5, 1.0f)); // wrong payload kind
    hub.deliverToReceivers();
    EXPECT_EQ(samples, 64u);
    EXPECT_EQ(lastSample, 63.0);
    EXPECT_EQ(values, 2u);
}

TEST(MeterMessaging, ResetStopsPublicationAndDestructionCallsNoReceiver)
{
    int calls = 0;
    {
        MeterMessaging hub(10);
        hub.registerReceiver(6, [&](const MeterData&) { ++calls; }, pointShape());
        hub.open();
        hub.pushDataPoint(6, 1.0f);
        // Resetting drops the receivers, closes the hub and discards the point already queued, so
        // the delivery below has nothing to call.
        hub.resetReceivers();
        EXPECT_FALSE(hub.isActive());
        EXPECT_TRUE(hub.isClosed());
        EXPECT_FALSE(hub.isListening(6));
        EXPECT_FALSE(hub.pushDataPoint(6, 1.0f));
        hub.deliverToReceivers();
        EXPECT_EQ(calls, 0);

        // After a reset the meter needs both a new registration and another open(). This time the
        // queued point is left for the destructor, which must discard it silently.
        hub.registerReceiver(6, [&](const MeterData&) { ++calls; }, pointShape());
        hub.open();
        hub.pushDataPoint(6, 1.0f);
    }
    EXPECT_EQ(calls, 0);
}

// A publication that is in flight while its store is replaced (or the hub is
// destroyed) must finish before the store is freed. The producer holds its
// publication open inside the fill until the render thread's call has
// returned, or 200 ms have passed; freed blocks are poisoned and kept, so a
// write after the release shows in a normal build.
TEST(MeterMessaging, StoresOutliveAPublicationInFlight)
{
    for (bool destroy : {false, true})
    {
        SCOPED_TRACE(destroy ? "destruction" : "replacement");
        auto hub = std::make_unique<MeterMessaging>(10);
        hub->registerReceiver(6, [](const MeterData&) {}, pointShape());
        hub->open();
        std::atomic<bool> inFill{false}, returned{false}, wroteAfterReturn{false};
        std::thread producer([&] {
            hub->publish<DataPoint<float>>(6, MeterPayloadShape::dataPoint, [&](DataPoint<float>& p) {
                // Tells the main thread that the publication has begun, so the release below is
                // sure to overlap it.
                inFill = true;
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
                // In the expected case the releasing call is blocked on this publication, so the
                // wait ends by timeout with returned still false. If that call came back early,
                // the loop ends at once and the write below lands in a freed block.
                while (!returned.load() && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
                wroteAfterReturn = returned.load();
                p.value = 42.0f;
            });
        });
        while (!inFill.load())
            std::this_thread::yield();

        // Quarantine has to start before the release and end after the join, otherwise a late
        // write could go uncounted.
        lumeris::test::beginFreeQuarantine();
        if (destroy)
            hub.reset();
        else
            hub->registerReceiver(6, [](const MeterData&) {}, pointShape());
        returned = true;
        producer.join();
        const std::size_t written = lumeris::test::endFreeQuarantine();
        EXPECT_FALSE(wroteAfterReturn.load()) << "the call returned while a publication was in flight";
        EXPECT_EQ(written, 0u) << "a publication wrote into a freed store";
    }
}

// Stores are replaced and the hub reset while a producer publishes
// continuously; the render thread drains the queue right before each
// replacement, so the producer is writing into the store being replaced.
// Freed blocks stay poisoned: no publication may write into one.
TEST(MeterMessaging, RegistrationWhileProducingIsSafe)
{
    MeterMessaging hub(10);
    std::atomic<bool> stop{false};
    std::atomic<long> published{0};
    DVNAudioBuffer<double> source(2, 256);
    hub.registerReceiver(5, [](const MeterData&) {}, MeterPayloadShape{MeterPayloadShape::audioBuffer, 0, 2, 256});
    hub.open();
    std::thread producer([&] {
        while (!stop.load())
            if (hub.pushAudioBuffer(5, source, 256))
                ++published;
    });
    lumeris::test::beginFreeQuarantine();
    for (int i = 0; i < 100; ++i)
    {
        hub.deliverToReceivers();
        hub.registerReceiver(5, [](const MeterData&) {}, MeterPayloadShape{MeterPayloadShape::audioBuffer, 0, 2, 256});
        // Happens at i = 0 and i = 50. The reset removes the receiver, so pushes are refused until
        // the next pass registers one again.
        if (i % 50 == 0)
        {
            hub.resetReceivers();
            hub.open();
        }
    }
    // The producer uses the hub and the source buffer by reference, so it must be joined before
    // the count is read and before either goes out of scope.
    stop = true;
    producer.join();
    const std::size_t written = lumeris::test::endFreeQuarantine();
    EXPECT_EQ(written, 0u);
    // Guards against a vacuous pass in which every push was refused.
    EXPECT_GT(published.load(), 0); // the producer did write (into live stores)
}
