/*
 * Passes meter values from producers to registered receivers through one queue per meter and slot.
 * The push methods fill a queue payload in place, and deliverToReceivers later drains the queues
 * and calls the receivers. mMutex serialises registration, reset and delivery, while producers are
 * held off by clearing the listening flags and waiting for mInFlight to reach zero. A new object
 * starts closed, so open must be called as well as registerReceiver.
 */
#include "dsp/MeterMessaging.h"

#include <cstring>
#include <thread>

using namespace SharedMeterTypes;

MeterMessaging::MeterMessaging(unsigned int numMeters)
    : mNumMeters(numMeters), mStores(static_cast<std::size_t>(numMeters) * kSlotsPerMeter),
      mReceivers(static_cast<std::size_t>(numMeters) * kSlotsPerMeter),
      mListening(new std::atomic<unsigned char>[static_cast<std::size_t>(numMeters) * kSlotsPerMeter])
{
    // Before C++20 a default-constructed atomic holds no defined value, so each flag needs an
    // explicit store.
    for (std::size_t i = 0; i < mStores.size(); ++i)
        mListening[i].store(0, std::memory_order_relaxed);
    mActive.store(false);
    mClosed.store(true);
}

MeterMessaging::~MeterMessaging()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mActive.exchange(false);
        mClosed.exchange(true);
    }
    // Flags are cleared before the wait, and the wait ends before the stores are destroyed as
    // members.
    for (std::size_t i = 0; i < mStores.size(); ++i)
        mListening[i].store(0);
    waitForProducers();
    // Receivers and stores are released without being called.
}

// Spins without a timeout. A thread whose own publication is still counted in mInFlight would wait
// for itself forever.
void MeterMessaging::waitForProducers() const
{
    while (mInFlight.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

bool MeterMessaging::isListening(unsigned int meter, unsigned int slot) const
{
    if (meter >= mNumMeters || slot >= kSlotsPerMeter)
        return false;
    return mListening[index(meter, slot)].load(std::memory_order_acquire) == 1;
}

bool MeterMessaging::pushAudioBuffer(unsigned int meter, const DVNAudioBuffer<double>& source, unsigned int numSamples)
{
    return publish<DVNAudioBufferMeter<double>>(meter, MeterPayloadShape::audioBuffer,
                                                [&](DVNAudioBufferMeter<double>& p) {
                                                    // Clips to the payload size fixed at registration:
                                                    // pushing 1024 samples into a 512-sample payload
                                                    // keeps the first 512.
                                                    const unsigned int n = std::min(numSamples, p.buffer.getNumSamples());
                                                    p.numSamples = n;
                                                    p.buffer.copyFrom(source, n);
                                                });
}

bool MeterMessaging::pushDataPoint(unsigned int meter, float value)
{
    return publish<DataPoint<float>>(meter, MeterPayloadShape::dataPoint, [&](DataPoint<float>& p) { p.value = value; });
}

bool MeterMessaging::pushDataArray(unsigned int meter, const float* values, unsigned int count)
{
    return publish<DataArray<float>>(meter, MeterPayloadShape::dataArray, [&](DataArray<float>& p) {
        const unsigned int n = std::min(count, static_cast<unsigned int>(p.values.size()));
        // The guard allows a null pointer with count 0. Entries past numValues may be left from an
        // earlier message.
        if (n > 0)
            std::memcpy(p.values.data(), values, n * sizeof(float));
        p.numValues = n;
    });
}

// Registering again adds a receiver but replaces the meter's store, so undelivered payloads are
// lost and the latest shape applies to all its receivers. Unknown meters are ignored.
void MeterMessaging::registerReceiver(unsigned int meter, Receiver receiver, const MeterPayloadShape& shape)
{
    if (meter >= mNumMeters)
        return;
    // The store is built and sized before the lock is taken, so these allocations do not hold up
    // delivery.
    std::unique_ptr<DataStore> store;
    switch (shape.kind)
    {
    case MeterPayloadShape::dataPoint:
        store = std::make_unique<AtomicFIFODataStore<DataPoint<float>>>(shape.kind, kStoreDepth);
        break;
    case MeterPayloadShape::dataArray:
    {
        auto s = std::make_unique<AtomicFIFODataStore<DataArray<float>>>(shape.kind, kStoreDepth);
        for (unsigned int i = 0; i < s->getDepth(); ++i)
            s->payload(i).values.assign(shape.capacity, 0.0f);
        store = std::move(s);
        break;
    }
    case MeterPayloadShape::audioBuffer:
    {
        auto s = std::make_unique<AtomicFIFODataStore<DVNAudioBufferMeter<double>>>(shape.kind, kStoreDepth);
        for (unsigned int i = 0; i < s->getDepth(); ++i)
            s->payload(i).buffer = DVNAudioBuffer<double>(shape.numChannels, shape.numSamples);
        store = std::move(s);
        break;
    }
    }

    std::lock_guard<std::mutex> lock(mMutex);
    const unsigned int i = index(meter, 0);
    mReceivers[i].push_back(std::move(receiver));
    // Keep producers away from the old store before it is destroyed.
    mListening[i].store(0, std::memory_order_seq_cst);
    waitForProducers();
    mStores[i] = std::move(store);
    mListening[i].store(1, std::memory_order_seq_cst);
    mActive.exchange(true);
}

// Stores stay allocated and only the receiver lists are emptied. Since this also closes the
// object, registering again is not enough: open must be called too.
void MeterMessaging::resetReceivers()
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (std::size_t i = 0; i < mStores.size(); ++i)
        mListening[i].store(0, std::memory_order_seq_cst);
    for (auto& list : mReceivers)
        list.clear();
    mActive.exchange(false);
    mClosed.store(true, std::memory_order_seq_cst);
    // After this no publication can still be writing into any store.
    waitForProducers();
}

void MeterMessaging::open()
{
    mClosed.store(false, std::memory_order_seq_cst);
}

// The mutex is held during the callbacks, so a receiver must not call registerReceiver or
// resetReceivers, which lock it again.
void MeterMessaging::deliverToReceivers()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mActive.load())
        return;
    const bool overflow = mOverflow.load();
    for (std::size_t i = 0; i < mStores.size(); ++i)
    {
        DataStore* store = mStores[i].get();
        if (store == nullptr || mReceivers[i].empty())
            continue;
        // The count is taken once, so payloads that arrive during the loop wait for the next call
        // and a busy producer cannot keep it running.
        const unsigned int count = store->available();
        for (unsigned int k = 0; k < count; ++k)
        {
            // After an overflow only the newest counted payload of each store is delivered: with 5
            // waiting, the first 4 are dropped and the fifth is passed on.
            if (!overflow || k + 1 == count)
                for (const auto& receiver : mReceivers[i])
                {
                    // A receiver that throws loses this payload only: the
                    // queue still advances and every other receiver and
                    // store is still served, so one faulty display cannot
                    // freeze the others (nor leave its queue full for good).
                    try
                    {
                        receiver(store->front());
                    }
                    catch (...)
                    {
                    }
                }
            store->advance();
        }
    }
    // Cleared only if it was seen at the start, so an overflow first raised during this pass is
    // kept for the next.
    if (overflow)
        mOverflow.store(false);
}

// The store remains owned by this object, and the pointer dangles once registerReceiver replaces
// that meter's store. It is null before the first registration.
DataStore* MeterMessaging::getStore(unsigned int meter, unsigned int slot) const
{
    if (meter >= mNumMeters || slot >= kSlotsPerMeter)
        return nullptr;
    return mStores[index(meter, slot)].get();
}
