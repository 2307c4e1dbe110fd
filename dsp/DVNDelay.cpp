/*
 * Turns each whole-sample delay into a start index counted from the oldest stored sample. The read
 * overloads take getHistory as the span before the newest block and hand each channel to
 * readSegment, which copies from the clamped start that segmentStart returns. Writes, clear and
 * fill keep mWroteWholeCapacity in step with the ring, because that span depends on it. allocate
 * has to run first: without a ring, writes return false and the read overloads leave the output as
 * it was.
 */
#include "dsp/DVNDelay.h"

#include "platform/accelerate/Accelerate.h"
#include "vector/DVNDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Writes the index i into c[i]; readVariable subtracts its delays from this time axis.
void ramp(float* c, unsigned int n)
{
    const float start = 0.0f, step = 1.0f;
    vDSP_vramp(&start, &step, c, 1, n);
}
void ramp(double* c, unsigned int n)
{
    const double start = 0.0, step = 1.0;
    vDSP_vrampD(&start, &step, c, 1, n);
}
} // namespace

template <typename T>
bool DVNDelay<T>::allocate(unsigned int numChannels, unsigned int blockSize, unsigned int maxDelay,
                           bool untouchedPages)
{
    // Both buffers are built as locals first, so a bad_alloc from either constructor leaves the
    // previous line in use.
    DVNArray<T> work(blockSize, true);
    auto ring = std::make_unique<DVNRingBuffer<T>>(numChannels, maxDelay + blockSize, true, untouchedPages);
    mWork = work;
    mRing = std::move(ring);
    mAllocated = true;
    mWroteWholeCapacity = false;
    return true;
}

template <typename T>
void DVNDelay<T>::prefault() noexcept
{
    if (mRing)
        mRing->prefault();
    mWork.prefault();
}

template <typename T>
void DVNDelay<T>::clear()
{
    if (mRing)
        mRing->reset();
    mWroteWholeCapacity = false;
}

template <typename T>
void DVNDelay<T>::fill(T value)
{
    // Every stored sample is the value, so where reads start makes no difference.
    if (mRing)
        mRing->writeValue(mRing->getCapacity(), value);
    mWroteWholeCapacity = false;
}

template <typename T>
bool DVNDelay<T>::write(const DVNAudioBuffer<T>& in, unsigned int n)
{
    if (!mRing || in.getNumChannels() < mRing->getNumChannels())
        return false;
    const bool ok = mRing->write(in.getChannels(), 0, n);
    if (ok)
        mWroteWholeCapacity = n > 0 && n == mRing->getCapacity();
    return ok;
}

template <typename T>
bool DVNDelay<T>::write(const DVNArray<T>& in, unsigned int n)
{
    if (!mRing || mRing->getNumChannels() != 1 || n > in.size())
        return false;
    const T* channels[1] = {in.data()};
    const bool ok = mRing->write(channels, 0, n);
    if (ok)
        mWroteWholeCapacity = n > 0 && n == mRing->getCapacity();
    return ok;
}

template <typename T>
void DVNDelay<T>::read(unsigned int delay, DVNAudioBuffer<T>& out, unsigned int n)
{
    if (!mRing)
        return;
    const unsigned int channels = std::min(out.getNumChannels(), mRing->getNumChannels());
    const unsigned int span = getHistory();
    for (unsigned int c = 0; c < channels; ++c)
        readSegment(getChannelStart(c), span, delay, out.getChannel(c), n);
}

template <typename T>
void DVNDelay<T>::read(const std::vector<unsigned int>& delays, DVNAudioBuffer<T>& out, unsigned int n)
{
    if (!mRing)
        return;
    // Channels without an entry in delays are not read, and their output stays as it was.
    const unsigned int channels = std::min({out.getNumChannels(), mRing->getNumChannels(),
                                            static_cast<unsigned int>(delays.size())});
    const unsigned int span = getHistory();
    for (unsigned int c = 0; c < channels; ++c)
        readSegment(getChannelStart(c), span, delays[c], out.getChannel(c), n);
}

template <typename T>
void DVNDelay<T>::read(unsigned int delay, DVNArray<T>& out, unsigned int n)
{
    read(delay, out.data(), std::min(n, out.size()));
}

template <typename T>
void DVNDelay<T>::read(unsigned int delay, T* out, unsigned int n)
{
    if (!mRing || mRing->getNumChannels() == 0)
        return;
    readSegment(getChannelStart(0), getHistory(), delay, out, n);
}

// With a capacity of 164 and a last write of 64, span is 100: a delay of 30 starts at 70, one of
// 100 or more at 0. A read of 100 samples starts no later than 164 - 100 = 64, whatever the delay.
template <typename T>
unsigned int DVNDelay<T>::segmentStart(unsigned int span, unsigned int totalDelay, unsigned int n) const
{
    // Never before the oldest stored sample ...
    unsigned int start = totalDelay >= span ? 0u : span - totalDelay;
    // ... and never past the newest one.
    if (mRing)
    {
        const unsigned int capacity = mRing->getCapacity();
        const unsigned int last = capacity >= n ? capacity - n : 0u;
        start = std::min(start, last);
    }
    return start;
}

template <typename T>
void DVNDelay<T>::readSegment(const T* source, unsigned int span, unsigned int delay, T* out, unsigned int n)
{
    if (n == 0)
        return;
    // Added in 64 bits and then capped, because a 32-bit sum could wrap: a delay of 4294967295
    // with an offset of 10 would become 9 and read recent samples instead of the oldest.
    const unsigned long long total = static_cast<unsigned long long>(delay) + mReadOffset;
    const unsigned int totalDelay = total > 0xffffffffull ? 0xffffffffu : static_cast<unsigned int>(total);
    std::memcpy(out, source + segmentStart(span, totalDelay, n), static_cast<std::size_t>(n) * sizeof(T));
}

template <typename T>
void DVNDelay<T>::readVariable(const T* source, const T* delays, T* out, unsigned int n, T base)
{
    n = std::min(n, mWork.size());
    if (n == 0)
        return;
    T* work = mWork.data();
    ramp(work, n);
    vDVN_simd->vSub(work, delays, work, n);
    // With base 100, no offset and a delay of 10.5, sample 5 gets position 94.5 and reads index
    // 94.
    vDVN_simd->vsAdd(work, base - static_cast<T>(mReadOffset), work, n);
    // Gather with the positions limited to the stored samples (NaN reads the oldest).
    const T last = static_cast<T>(mRing ? (mRing->getCapacity() > 0 ? mRing->getCapacity() - 1 : 0) : 0);
    for (unsigned int i = 0; i < n; ++i)
    {
        T p = work[i];
        // The limits come before the cast, since converting a NaN, negative or too large value to
        // an integer is undefined.
        p = (p >= T(0)) ? (p <= last ? p : last) : T(0);
        out[i] = source[static_cast<std::size_t>(p)];
    }
}

template class DVNDelay<float>;
template class DVNDelay<double>;
