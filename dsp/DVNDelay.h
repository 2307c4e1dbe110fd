#pragma once
// DVNDelay<T>: a multichannel delay line with whole-sample delays.
//
// Each block is written into a prefilled ring (DVNRingBuffer) and read back
// from a position a given number of samples before the start of the block
// just written: a delay of 0 returns the block just written. Reads may use one
// delay for all channels, one per channel, or one per sample (readVariable).
// The read steps are virtual so that a subclass can read fractional positions.
//
// Delay plus read offset is limited to what the line holds (the maximum delay
// given to allocate, for blocks of the allocated size): larger requests are
// clamped to the oldest stored sample rather than read out of bounds.
//
// allocate allocates; write, read, clear and fill do not. Single-threaded.

#include "dsp/DVNAudioBuffer.h"
#include "dsp/DVNRingBuffer.h"
#include "vector/DVNArray.h"

#include <memory>
#include <vector>

template <typename T>
class DVNDelay
{
public:
    DVNDelay() = default;
    DVNDelay(const DVNDelay&) = delete;
    DVNDelay& operator=(const DVNDelay&) = delete;

    // Empties the line: every later read returns zeros until writes replace them.
    virtual void clear();
    // The whole memory holds value.
    virtual void fill(T value);
    virtual ~DVNDelay() = default;

    // Appends n samples of every channel (in needs at least the line's channel
    // count; returns false and writes nothing otherwise).
    virtual bool write(const DVNAudioBuffer<T>& in, unsigned int n);
    // Appends n samples of one channel; for one-channel lines only (returns
    // false and writes nothing otherwise).
    virtual bool write(const DVNArray<T>& in, unsigned int n);

    // Reads n samples delayed by delay into every channel of out (at most the
    // line's channel count are read).
    virtual void read(unsigned int delay, DVNAudioBuffer<T>& out, unsigned int n);
    // As above with delays[c] for channel c.
    virtual void read(const std::vector<unsigned int>& delays, DVNAudioBuffer<T>& out, unsigned int n);
    // Channel 0 only.
    virtual void read(unsigned int delay, DVNArray<T>& out, unsigned int n);
    virtual void read(unsigned int delay, T* out, unsigned int n);

    // One channel, per-sample whole delays: out[i] = source[trunc(i - delays[i]
    // + base - offset)], positions limited to the stored samples. Uses the work
    // array: n <= block size.
    virtual void readVariable(const T* source, const T* delays, T* out, unsigned int n, T base);
    // One channel, whole delay: copies n samples from source + span - (delay + offset).
    virtual void readSegment(const T* source, unsigned int span, unsigned int delay, T* out, unsigned int n);

    // Sizes the line: capacity = maxDelay + blockSize per channel, zeroed.
    // With untouchedPages large storage stays untouched (no memory used) until
    // written or prefault() runs. Throws std::bad_alloc. Returns true.
    bool allocate(unsigned int numChannels, unsigned int blockSize, unsigned int maxDelay,
                  bool untouchedPages = false);
    // Faults the line's storage in, keeping its contents, so that the audio
    // thread's writes take no page faults. Not for the audio thread.
    void prefault() noexcept;

    bool isAllocated() const { return mAllocated; }
    unsigned int getNumChannels() const { return mRing ? mRing->getNumChannels() : 0; }
    unsigned int getCapacity() const { return mRing ? mRing->getCapacity() : 0; }
    unsigned int getReadOffset() const { return mReadOffset; }
    void setReadOffset(unsigned int offset) { mReadOffset = offset; }

    // Channel c's oldest stored sample; the stored samples follow contiguously.
    const T* getChannelStart(unsigned int c) const { return mRing->getReadPointer(c); }
    // Stored samples before the first sample of the most recent write: capacity
    // minus that write's length, the whole capacity after clear. The ring's
    // indices are the same after clear and after a write of the whole capacity
    // (which leaves no history); the line remembers which of the two it was.
    // The ring's own writes (as a derived line may make) move its indices
    // apart again, so the remembered write never outlives them.
    unsigned int getHistory() const
    {
        if (mWroteWholeCapacity && mRing->getLastWritePos() == mRing->getReadPos())
            return 0;
        return mRing->getHistory();
    }
    DVNRingBuffer<T>* getRing() { return mRing.get(); }

protected:
    // Start of a whole-sample read of n samples, limited to the stored samples.
    unsigned int segmentStart(unsigned int span, unsigned int totalDelay, unsigned int n) const;

    unsigned int mReadOffset = 0;
    std::unique_ptr<DVNRingBuffer<T>> mRing;
    DVNArray<T> mWork;
    bool mAllocated = false;
    // The most recent write through this line filled its whole capacity.
    bool mWroteWholeCapacity = false;
};

extern template class DVNDelay<float>;
extern template class DVNDelay<double>;
