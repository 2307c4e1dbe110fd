#pragma once
// DVNRingBuffer<T>: a multichannel FIFO of fixed capacity K with mirrored
// storage. Each channel holds 2K elements; the sample at logical position p is
// kept at p and p + K, so the queued samples (getFillCount() of them, starting
// at getChannel(k) + getReadPos()) are always contiguous.
//
// Prefilled mode starts full of zeros and keeps its fill constant: every write
// first drops as many of the oldest samples as it brings (a fixed-length delay
// memory). Plain mode is a FIFO between producers and consumers of different
// block sizes. Writes, fills and consume never allocate.
//
// Large storage comes as fresh zero pages (DVNArray). With untouchedPages
// those pages stay untouched until written or prefault() runs (a ring built
// for an instance that may never run costs no memory until then). A prefilled
// ring remembers whether anything was written since it was last zeroed, and
// its reset skips zeroing storage that still is.

#include "vector/DVNArray.h"
#include "vector/DVNDispatch.h"

#include <algorithm>
#include <cstring>
#include <vector>

template <typename T>
class DVNRingBuffer
{
public:
    DVNRingBuffer(unsigned int numChannels, unsigned int capacity, bool prefilled, bool untouchedPages = false)
        : mNumChannels(numChannels), mCapacity(capacity), mPrefilled(prefilled)
    {
        mChannels.reserve(numChannels);
        for (unsigned int k = 0; k < numChannels; ++k)
        {
            if (untouchedPages)
                mChannels.emplace_back(2u * capacity, kDVNUntouchedZeros);
            else
                mChannels.emplace_back(2u * capacity, true);
        }
        if (mPrefilled)
            mFillCount = mCapacity;
    }

    // Queues n samples per channel from channelPointers[k] + offset. Returns
    // false and changes nothing when there is no room (in prefilled mode the
    // room counts the oldest samples the write would drop).
    bool write(const T* const* channelPointers, unsigned int offset, unsigned int n)
    {
        if (!makeRoom(n))
            return false;
        store(n, [&](unsigned int k, T* dst, unsigned int from, unsigned int count) {
            std::memcpy(dst, channelPointers[k] + offset + from, static_cast<std::size_t>(count) * sizeof(T));
        });
        return true;
    }

    // As write, with every queued sample equal to value.
    bool writeValue(unsigned int n, T value)
    {
        if (!makeRoom(n))
            return false;
        store(n, [&](unsigned int, T* dst, unsigned int, unsigned int count) { vDVN_simd->vFill(dst, value, count); });
        return true;
    }

    // Drops up to n of the oldest queued samples.
    void consume(unsigned int n)
    {
        const unsigned int m = std::min(mFillCount, n);
        mReadPos = advance(mReadPos, m);
        mFillCount -= m;
    }

    // The state right after construction.
    void reset()
    {
        mReadPos = 0;
        mLastWritePos = 0;
        mWritePos = 0;
        mFillCount = 0;
        if (mPrefilled)
        {
            if (mWritten)
                for (auto& channel : mChannels)
                    channel.clear();
            mWritten = false;
            mFillCount = mCapacity;
        }
    }

    // Faults every storage page in (contents kept), off the audio thread.
    void prefault() noexcept
    {
        for (auto& channel : mChannels)
            channel.prefault();
    }

    // Something was stored since construction or the last reset (of a
    // prefilled ring: until then its storage is all zeros).
    bool isWritten() const { return mWritten; }

    unsigned int getNumChannels() const { return mNumChannels; }
    unsigned int getCapacity() const { return mCapacity; }
    bool isPrefilled() const { return mPrefilled; }
    unsigned int getReadPos() const { return mReadPos; }
    unsigned int getLastWritePos() const { return mLastWritePos; }
    unsigned int getWritePos() const { return mWritePos; }
    unsigned int getFillCount() const { return mFillCount; }
    unsigned int getFreeSpace() const { return mCapacity - mFillCount; }
    // The whole mirrored storage of channel k (2K elements). Writing through
    // it counts as a write.
    T* getChannel(unsigned int k)
    {
        mWritten = true;
        return mChannels[k].data();
    }
    const T* getChannel(unsigned int k) const { return mChannels[k].data(); }
    // The oldest queued sample of channel k; getFillCount() samples follow contiguously.
    const T* getReadPointer(unsigned int k) const { return mChannels[k].data() + mReadPos; }
    // Stored samples before the first sample of the most recent write, counted
    // from the oldest (the distance used by delay reads).
    unsigned int getHistory() const
    {
        return mLastWritePos > mReadPos ? mLastWritePos - mReadPos : mLastWritePos + mCapacity - mReadPos;
    }

private:
    unsigned int advance(unsigned int pos, unsigned int m) const
    {
        if (mCapacity == 0)
            return 0;
        unsigned long long p = static_cast<unsigned long long>(pos) + m;
        while (p >= mCapacity)
            p -= mCapacity;
        return static_cast<unsigned int>(p);
    }

    // Tests the room first; only then drops the oldest samples of a prefilled ring.
    bool makeRoom(unsigned int n)
    {
        unsigned int fill = mFillCount;
        if (mPrefilled)
            fill -= std::min(fill, n);
        if (n > mCapacity - fill)
            return false;
        if (mPrefilled)
            consume(n);
        return true;
    }

    template <typename Store>
    void store(unsigned int n, Store&& storeRun)
    {
        const unsigned int k = mCapacity;
        if (k == 0)
            return;
        mWritten = true;
        unsigned int p = mWritePos >= k ? 0 : mWritePos;
        {
            if (p + n < k)
            {
                for (unsigned int c = 0; c < mNumChannels; ++c)
                {
                    T* base = mChannels[c].data();
                    storeRun(c, base + p, 0, n);
                    storeRun(c, base + p + k, 0, n);
                }
                mLastWritePos = p;
                mWritePos = p + n;
            }
            else
            {
                // The write reaches or crosses the end: the part past K lands in
                // the mirror half; the mirror of P ... K - 1 and the start of the
                // first half are filled separately.
                const unsigned int tail = p + n - k;
                for (unsigned int c = 0; c < mNumChannels; ++c)
                {
                    T* base = mChannels[c].data();
                    storeRun(c, base + p, 0, n);
                    storeRun(c, base + p + k, 0, k - p);
                    if (tail > 0)
                        storeRun(c, base, n - tail, tail);
                }
                mLastWritePos = p;
                mWritePos = tail;
            }
        }
        mFillCount += n;
    }

    unsigned int mNumChannels;
    unsigned int mCapacity;
    bool mPrefilled;
    unsigned int mReadPos = 0;
    unsigned int mLastWritePos = 0;
    unsigned int mWritePos = 0;
    unsigned int mFillCount = 0;
    bool mWritten = false;
    std::vector<DVNArray<T>> mChannels;
};
