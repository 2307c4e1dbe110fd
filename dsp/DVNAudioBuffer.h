#pragma once
// DVNAudioBuffer<T>: several channels of audio in one aligned allocation, one
// start pointer per channel. Every channel starts on the active kernel's
// alignment and the distance between channel starts (the stride) is a whole
// number of alignment units, so each channel can go straight to the kernels.
// A buffer can also be a view onto channels of another buffer (getChannelRange);
// a view owns only its pointer list and must not outlive the buffer it views.
//
// setSize and assignment allocate; copyFrom and element access do not.

#include "vector/DVNArray.h"
#include "vector/DVNDispatch.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

template <typename T>
class DVNAudioBuffer
{
public:
    DVNAudioBuffer() = default;

    DVNAudioBuffer(unsigned int numChannels, unsigned int numSamples)
        : mNumChannels(numChannels), mChannels(numChannels, nullptr)
    {
        setSize(numSamples);
    }

    DVNAudioBuffer(const DVNAudioBuffer& other) { *this = other; }

    DVNAudioBuffer& operator=(const DVNAudioBuffer& other)
    {
        if (this == &other)
            return *this;
        if (!other.mStorage.empty())
        {
            // Check every channel start against the copied storage before the
            // old storage is replaced.
            const unsigned int count = other.mStorage.size();
            for (unsigned int i = 0; i < other.mNumChannels; ++i)
                if (static_cast<unsigned long long>(i) * other.mStride >= count)
                    throw std::out_of_range("DVNArray::at() : index is out of range");
            mStorage = other.mStorage;
            mNumSamples = other.mNumSamples;
            mStride = other.mStride;
            mNumChannels = other.mNumChannels;
            mChannels.assign(mNumChannels, nullptr);
            for (unsigned int i = 0; i < mNumChannels; ++i)
                mChannels[i] = mStorage.data() + static_cast<std::size_t>(i) * mStride;
        }
        else
        {
            // The source is a view (or holds no samples): this becomes a view
            // of the same channels.
            mStorage.freeArray();
            mNumSamples = other.mNumSamples;
            mStride = other.mStride;
            mNumChannels = other.mNumChannels;
            mChannels = other.mChannels;
        }
        return *this;
    }

    // Re-sizes every channel to numSamples; the buffer then holds zeros. A
    // size of 0 leaves every channel without samples (null start pointers).
    void setSize(unsigned int numSamples)
    {
        const unsigned int stride = strideFor(numSamples);
        const unsigned long long total = static_cast<unsigned long long>(mNumChannels) * stride;
        if (total > 0xffffffffull)
            throw std::bad_alloc();
        // Build and validate the new storage before the old one is released.
        DVNArray<T> storage(static_cast<unsigned int>(total), true);
        std::vector<T*> channels(mNumChannels, nullptr);

        mStorage = storage;
        mStride = stride;
        mNumSamples = numSamples;
        if (total > 0)
            for (unsigned int i = 0; i < mNumChannels; ++i)
                channels[i] = mStorage.data() + static_cast<std::size_t>(i) * stride;
        mChannels.swap(channels);
    }

    // A view of channels first ... last - 1 of source (last <= source's count).
    static DVNAudioBuffer getChannelRange(const DVNAudioBuffer& source, unsigned int first, unsigned int last)
    {
        DVNAudioBuffer view;
        view.mNumSamples = 0;
        view.mStride = source.mStride;
        view.mNumChannels = last > first ? last - first : 0;
        view.mChannels.assign(source.mChannels.begin() + first, source.mChannels.begin() + first + view.mNumChannels);
        return view;
    }

    // Copies the first n samples per channel: equal channel counts channel by
    // channel, a one-channel source to every channel, otherwise the smaller
    // number of channels. n must not exceed either buffer's length.
    void copyFrom(const DVNAudioBuffer& source, unsigned int n)
    {
        copyChannels(source.mChannels.data(), source.mNumChannels, mChannels.data(), mNumChannels, n);
    }

    // The same copy rule for any pair of channel-pointer lists.
    static void copyChannels(const T* const* src, unsigned int srcChannels, T* const* dst, unsigned int dstChannels,
                             unsigned int n)
    {
        if (n == 0)
            return;
        const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(T);
        if (srcChannels == dstChannels)
        {
            for (unsigned int i = 0; i < dstChannels; ++i)
                if (dst[i] != src[i])
                    std::memcpy(dst[i], src[i], bytes);
        }
        else if (srcChannels == 1)
        {
            for (unsigned int i = 0; i < dstChannels; ++i)
                if (dst[i] != src[0])
                    std::memcpy(dst[i], src[0], bytes);
        }
        else
        {
            const unsigned int count = std::min(srcChannels, dstChannels);
            for (unsigned int i = 0; i < count; ++i)
                if (dst[i] != src[i])
                    std::memcpy(dst[i], src[i], bytes);
        }
    }

    // Zeroes the first n samples of every channel (n <= length).
    void clear(unsigned int n)
    {
        for (unsigned int i = 0; i < mNumChannels; ++i)
            if (mChannels[i])
                std::memset(mChannels[i], 0, static_cast<std::size_t>(n) * sizeof(T));
    }

    T* getChannel(unsigned int i) { return mChannels[i]; }
    const T* getChannel(unsigned int i) const { return mChannels[i]; }
    T* operator[](unsigned int i) { return mChannels[i]; }
    const T* operator[](unsigned int i) const { return mChannels[i]; }
    T* const* getChannels() { return mChannels.data(); }
    const T* const* getChannels() const { return mChannels.data(); }

    unsigned int getNumChannels() const { return mNumChannels; }
    unsigned int getNumSamples() const { return mNumSamples; }
    unsigned int getStride() const { return mStride; }
    const DVNArray<T>& getStorage() const { return mStorage; }

    // The alignment unit in elements for the active kernel: lcm(A, sizeof(T)) / sizeof(T).
    static unsigned int alignmentUnit()
    {
        const unsigned int a = vDVN_alignment();
        const unsigned int s = static_cast<unsigned int>(sizeof(T));
        unsigned int x = a, y = s;
        while (y != 0)
        {
            const unsigned int r = x % y;
            x = y;
            y = r;
        }
        return a * (s / x) / s;
    }

    static unsigned int strideFor(unsigned int n)
    {
        const unsigned int u = alignmentUnit();
        const unsigned int v = n + u - 1;
        return v - (v % u);
    }

private:
    unsigned int mNumSamples = 0;
    unsigned int mStride = 0;
    unsigned int mNumChannels = 0;
    std::vector<T*> mChannels;
    DVNArray<T> mStorage;
};
