#pragma once
// MeterMessaging: the meter hub between the DSP (audio thread, producer) and
// the editor's visuals (render thread, consumer).
//
// Every (meter, slot) pair can hold one single-producer, single-consumer queue
// (AtomicFIFODataStore) of preallocated payloads. The audio side publishes into
// a meter's slot-0 queue only while the hub is open and that slot listens; a
// full queue drops the value and raises the overflow flag, after which the
// next delivery hands over only the newest entry of each queue. Publishing
// takes no lock and never allocates.
//
// Store lifetime: a producer announces itself in an in-flight count before it
// looks at the flags and leaves it after its publication. Every operation that
// replaces or frees a store first stops the producers from reaching it
// (listening byte 0 or closed set) and then waits until no publication is in
// flight, so a store is never freed while the audio thread may write into it.
//
// Threads: publish* on the audio thread; registerReceiver, resetReceivers,
// open and deliverToReceivers on the render thread (delivery and destruction
// under the hub's mutex); publications() on any thread.

#include "dsp/DVNAudioBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Base of every payload.
struct MeterData
{
    virtual ~MeterData() = default;
};

namespace SharedMeterTypes
{
template <typename T>
struct DataPoint : MeterData
{
    T value = 0;
};

template <typename T>
struct DataArray : MeterData
{
    std::vector<T> values;      // capacity chosen at registration
    unsigned int numValues = 0; // values in use
};

template <typename T>
struct DVNAudioBufferMeter : MeterData
{
    DVNAudioBuffer<T> buffer;    // channels x samples chosen at registration
    unsigned int numSamples = 0; // samples in use
};
} // namespace SharedMeterTypes

// The payload a receiver expects: its kind and its preallocated size.
struct MeterPayloadShape
{
    enum Kind
    {
        dataPoint,   // SharedMeterTypes::DataPoint<float>
        dataArray,   // SharedMeterTypes::DataArray<float> with `capacity` values
        audioBuffer  // SharedMeterTypes::DVNAudioBufferMeter<double>, channels x samples
    };
    Kind kind = dataPoint;
    unsigned int capacity = 0;
    unsigned int numChannels = 0;
    unsigned int numSamples = 0;
};

// The queue of one (meter, slot) pair.
class DataStore
{
public:
    virtual ~DataStore() = default;
    MeterPayloadShape::Kind getKind() const { return mKind; }
    unsigned int getDepth() const { return mDepth; }

    bool isEmpty() const { return mReadIndex.load(std::memory_order_acquire) == mWriteIndex.load(std::memory_order_acquire); }
    unsigned int available() const
    {
        const unsigned int w = mWriteIndex.load(std::memory_order_acquire);
        const unsigned int r = mReadIndex.load(std::memory_order_relaxed);
        return w >= r ? w - r : w + mDepth - r;
    }
    virtual const MeterData& front() const = 0;
    void advance()
    {
        const unsigned int r = mReadIndex.load(std::memory_order_relaxed);
        mReadIndex.store(r + 1 == mDepth ? 0 : r + 1, std::memory_order_release);
    }

protected:
    DataStore(MeterPayloadShape::Kind kind, unsigned int depth) : mKind(kind), mDepth(depth) {}

    MeterPayloadShape::Kind mKind;
    unsigned int mDepth;
    std::atomic<unsigned int> mReadIndex{0};
    std::atomic<unsigned int> mWriteIndex{0};

    friend class MeterMessaging;
};

template <typename Payload>
class AtomicFIFODataStore : public DataStore
{
public:
    AtomicFIFODataStore(MeterPayloadShape::Kind kind, unsigned int depth)
        : DataStore(kind, std::max(2u, depth)), mPayloads(mDepth)
    {
    }
    const MeterData& front() const override { return mPayloads[mReadIndex.load(std::memory_order_relaxed)]; }
    Payload& payload(unsigned int i) { return mPayloads[i]; }

    // Producer: fills the payload at the write index in place and publishes it.
    // Returns false (nothing written) when the queue is full.
    template <typename Fill>
    bool push(Fill&& fill)
    {
        const unsigned int w = mWriteIndex.load(std::memory_order_relaxed);
        const unsigned int next = w + 1 == mDepth ? 0 : w + 1;
        if (next == mReadIndex.load(std::memory_order_acquire))
            return false;
        fill(mPayloads[w]);
        mWriteIndex.store(next, std::memory_order_release);
        return true;
    }

private:
    std::vector<Payload> mPayloads;
};

class MeterMessaging
{
public:
    using Receiver = std::function<void(const MeterData&)>;
    static constexpr unsigned int kSlotsPerMeter = 20;
    static constexpr unsigned int kStoreDepth = 46;

    explicit MeterMessaging(unsigned int numMeters);
    ~MeterMessaging();
    MeterMessaging(const MeterMessaging&) = delete;
    MeterMessaging& operator=(const MeterMessaging&) = delete;

    // ---- DSP side (audio thread) ----
    // Each returns true when the value was queued; false when the hub is
    // closed, the meter's slot 0 does not listen, the payload kind differs or
    // the queue is full (then overflow is set). Longer publications are cut to
    // the payload's size.
    bool pushAudioBuffer(unsigned int meter, const DVNAudioBuffer<double>& source, unsigned int numSamples);
    bool pushDataPoint(unsigned int meter, float value);
    bool pushDataArray(unsigned int meter, const float* values, unsigned int count);
    // The general form: fill(Payload&) writes the payload in place.
    template <typename Payload, typename Fill>
    bool publish(unsigned int meter, MeterPayloadShape::Kind kind, Fill&& fill);

    bool isActive() const { return mActive.load(std::memory_order_acquire); }
    bool isClosed() const { return mClosed.load(std::memory_order_acquire); }
    bool getOverflow() const { return mOverflow.load(std::memory_order_acquire); }
    unsigned int getNumMeters() const { return mNumMeters; }
    bool isListening(unsigned int meter, unsigned int slot = 0) const;
    // How many values reached a listening queue so far (queued or dropped
    // because it was full): an editor that draws only when something moves
    // compares it between its ticks to see whether meter data came in.
    uint64_t publications() const { return mPublications.load(std::memory_order_relaxed); }

    // ---- Interface side (render thread) ----
    // Adds the receiver under (meter, 0), installs a new queue of the given
    // shape there (the earlier one is destroyed once no publication can reach
    // it), then makes slot 0 listen and the hub active.
    void registerReceiver(unsigned int meter, Receiver receiver, const MeterPayloadShape& shape);
    // Every listening byte 0, all receivers removed, inactive, closed.
    void resetReceivers();
    // Clears closed (after the visuals are rebuilt).
    void open();
    // Hands the queued payloads to the receivers (see the class comment); an
    // exception a receiver throws is contained (that payload is lost to it).
    void deliverToReceivers();
    DataStore* getStore(unsigned int meter, unsigned int slot = 0) const;

private:
    unsigned int index(unsigned int meter, unsigned int slot) const { return meter * kSlotsPerMeter + slot; }
    // Waits until no publication is in flight.
    void waitForProducers() const;

    // Marks a publication in flight for its whole duration.
    class InFlight
    {
    public:
        explicit InFlight(std::atomic<unsigned int>& count) : mCount(count) { mCount.fetch_add(1, std::memory_order_seq_cst); }
        ~InFlight() { mCount.fetch_sub(1, std::memory_order_release); }
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;

    private:
        std::atomic<unsigned int>& mCount;
    };

    unsigned int mNumMeters;
    std::vector<std::unique_ptr<DataStore>> mStores;     // meter count x 20, never resized
    std::vector<std::vector<Receiver>> mReceivers;       // per (meter, slot)
    std::unique_ptr<std::atomic<unsigned char>[]> mListening; // per (meter, slot)
    std::atomic<bool> mOverflow{false};
    std::atomic<uint64_t> mPublications{0};
    std::atomic<bool> mActive{false};
    std::atomic<bool> mClosed{true};
    mutable std::atomic<unsigned int> mInFlight{0};
    std::mutex mMutex;
};

template <typename Payload, typename Fill>
bool MeterMessaging::publish(unsigned int meter, MeterPayloadShape::Kind kind, Fill&& fill)
{
    if (meter >= mNumMeters)
        return false;
    InFlight guard(mInFlight);
    if (mClosed.load(std::memory_order_seq_cst))
        return false;
    if (mListening[index(meter, 0)].load(std::memory_order_seq_cst) != 1)
        return false;
    DataStore* store = mStores[index(meter, 0)].get();
    if (store == nullptr || store->getKind() != kind)
        return false;
    mPublications.fetch_add(1, std::memory_order_relaxed);
    if (!static_cast<AtomicFIFODataStore<Payload>*>(store)->push(fill))
    {
        mOverflow.exchange(true, std::memory_order_acq_rel);
        return false;
    }
    return true;
}
