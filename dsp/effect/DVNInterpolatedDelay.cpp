/*
 * Delays audio by a fractional amount that may change with every sample, by reading a stored
 * signal through a short polynomial window. The kernel chosen at construction fixes the window's
 * length, anchor and look-ahead, and the later steps rely on these agreeing. A block is first
 * stored by write, which at factor 2 filters a copy of it, and is then read by readVariable with
 * one delay per sample or by readSegment with one whole delay. Both reads limit the window
 * position to the line's capacity before they load samples.
 */
#include "dsp/effect/DVNInterpolatedDelay.h"

#include "dsp/DVNIIRDesign.h"
#include "dsp/effect/DVNInterpolatedDelayAVX.h"
#include "vector/DVNDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The fields are set together because the reads combine them: window length = anchor + 1 +
// look-ahead. Order code 4 gives 3 + 1 + 4 = 8 and order code 2 gives 2 + 1 + 3 = 6. Changing one
// value alone would shift the output or move the window limits.
template <typename T>
void DVNInterpolatorOS<T>::configure(unsigned int f)
{
    factor = f;
    if (f <= 1)
    {
        kind = kEightPoint;
        kernelFunction = &interpolate8Point;
        orderCode = 4;
        oversampled = false;
    }
    else if (f == 2)
    {
        kind = kSixPointOptimal;
        kernelFunction = &interpolate6PointOptimal2x;
        orderCode = 2;
        oversampled = true;
    }
    else
    {
        kind = kSixPointFifth;
        kernelFunction = &interpolate6Point5thOrder;
        orderCode = 2;
        oversampled = false;
    }
    anchor = orderCode == 2 ? 2u : 3u;
}

template <typename T>
DVNInterpolatedDelay<T>::DVNInterpolatedDelay(unsigned int factor, unsigned int numChannels, unsigned int blockSize,
                                              double sampleRate)
{
    mInterpolator.configure(factor);
    // The look-ahead follows from the order code, so it is read after configure; earlier it would
    // be the default 4 even for a 6-point kernel.
    mLookAhead = mInterpolator.getLookAhead();
#if defined(__x86_64__) || defined(__i386__)
    mUseAVX = DVNCPUDetect::instrset_detect() >= 7;
#endif
    if (mInterpolator.oversampled)
    {
        // Two peaking sections at the host's Nyquist frequency (a quarter of
        // the rate at factor 2): +6.41 dB there together, offsetting the
        // kernel's high-frequency loss.
        const DVNAudioConfig config{blockSize, sampleRate, nullptr, 0};
        // At a sample rate of 96000 and factor 2 this gives 24000 Hz.
        const double frequency = sampleRate * 0.5 / static_cast<double>(factor);
        mFilters.reserve(numChannels);
        mFilterPointers.reserve(numChannels);
        for (unsigned int c = 0; c < numChannels; ++c)
        {
            auto filter = std::make_unique<DVNBiquad<T>>(config, 2u, false);
            filter->clear();
            filter->addFilter(kDVNIIRPeaking, frequency, 2.34791100035342, 1.664017406337155, 2.0);
            filter->addFilter(kDVNIIRPeaking, frequency, 4.060574776062683, 0.637700187985685, 2.0);
            // The raw pointer is taken before the move, which leaves filter empty. It stays valid
            // because only ownership moves, not the biquad.
            mFilterPointers.push_back(filter.get());
            mFilters.push_back(std::move(filter));
        }
        mFiltered = DVNAudioBuffer<T>(numChannels, blockSize);
    }
}

template <typename T>
DVNInterpolatedDelay<T>::~DVNInterpolatedDelay() = default;

template <typename T>
unsigned int DVNInterpolatedDelay<T>::capacityFor(double maxDelay, unsigned int blockSize) const
{
    // The delay is rounded up so that a fractional maximum still fits: 100.5 with blocks of 64 and
    // the 8-point kernel needs 101 + 64 + 8 = 173.
    return static_cast<unsigned int>(std::ceil(maxDelay)) + blockSize + mInterpolator.getKernelLength();
}

template <typename T>
void DVNInterpolatedDelay<T>::clear()
{
    // The filters remember past input; without the reset, their old tail would be written into the
    // emptied ring with the next block.
    for (auto& f : mFilters)
        f->reset();
    DVNDelay<T>::clear();
}

template <typename T>
bool DVNInterpolatedDelay<T>::write(const DVNAudioBuffer<T>& in, unsigned int n)
{
    if (!mInterpolator.oversampled)
        return DVNDelay<T>::write(in, n);
    if (!this->mRing)
        return false;
    // At most one working buffer of samples is filtered and stored per call, even if n is larger.
    n = std::min(n, mFiltered.getNumSamples());
    // Filtering happens in place on this copy, so the caller's input keeps its unfiltered samples.
    mFiltered.copyFrom(in, n);
    const unsigned int channels =
        std::min(mFiltered.getNumChannels(), static_cast<unsigned int>(mFilterPointers.size()));
    DVNBiquad<T>::processChannels(mFilterPointers.data(), mFiltered.getChannels(), channels, n);
    return this->mRing->write(mFiltered.getChannels(), 0, n);
}

namespace
{
#if defined(__SSE2__)
// Two doubles whose operators round each lane exactly like the scalar
// operation (no contraction into fused operations: separate instructions).
struct Lanes2
{
    __m128d v;
    Lanes2() = default;
    explicit Lanes2(__m128d x) : v(x) {}
    // Deliberately not explicit: the kernel templates mix plain constants with lanes, as in 4.0 *
    // y[0], and rely on this conversion to fill both lanes.
    Lanes2(double x) : v(_mm_set1_pd(x)) {}
};
inline Lanes2 operator+(Lanes2 a, Lanes2 b) { return Lanes2(_mm_add_pd(a.v, b.v)); }
inline Lanes2 operator-(Lanes2 a, Lanes2 b) { return Lanes2(_mm_sub_pd(a.v, b.v)); }
inline Lanes2 operator*(Lanes2 a, Lanes2 b) { return Lanes2(_mm_mul_pd(a.v, b.v)); }
inline Lanes2 operator/(Lanes2 a, Lanes2 b) { return Lanes2(_mm_div_pd(a.v, b.v)); }
// Negation flips the sign bit, as the scalar negation does.
inline Lanes2 operator-(Lanes2 a) { return Lanes2(_mm_xor_pd(a.v, _mm_set1_pd(-0.0))); }
#endif

// The kernels by kind, with their lane forms.
template <unsigned int Kind>
struct Kernel;
// The numbers 0, 1 and 2 must mean the same kernels here, in readVariable's switch and in the AVX
// entry point, and each kLength must match getKernelLength for that kind.
template <>
struct Kernel<0>
{
    static constexpr unsigned int kLength = 8;
    template <typename V>
    static V eval(const V* y, V x) { return interpolate8PointT<V>(y, x); }
};
template <>
struct Kernel<1>
{
    static constexpr unsigned int kLength = 6;
    template <typename V>
    static V eval(const V* y, V x) { return interpolate6PointOptimal2xT<V>(y, x); }
};
template <>
struct Kernel<2>
{
    static constexpr unsigned int kLength = 6;
    template <typename V>
    static V eval(const V* y, V x) { return interpolate6Point5thOrderT<V>(y, x); }
};
} // namespace

// Reads one channel in up to three passes that share the counter k. The kernel is a template
// argument, so the sample loops hold no test for the kind.
template <typename T>
template <unsigned int Kind>
void DVNInterpolatedDelay<T>::readWith(const T* source, const T* delays, T* out, unsigned int n, T history)
{
    using K = Kernel<Kind>;
    const unsigned int anchor = mInterpolator.anchor;
    const unsigned int length = K::kLength;
    const unsigned int capacity = this->getCapacity();
    // pos[k] = history - offset - lookAhead - delays[k]; the window of sample k
    // starts at pos[k] + k - anchor and must stay inside [0, capacity).
    const T base = history - static_cast<T>(this->mReadOffset) - static_cast<T>(mLookAhead);
    const T lowest = static_cast<T>(anchor);
    // The newest sample of a window lies length - anchor - 1 past its anchor. With capacity 100,
    // length 8 and anchor 3, top is 95: the window of sample 0 then covers 92 to 99, the last
    // stored index.
    const T top = static_cast<T>(capacity) - static_cast<T>(length - anchor);
    auto locate = [&](unsigned int k, const T*& window, T& x) {
        T pos = base - delays[k];
        // The window also moves on by k, so the upper limit shrinks by k to keep its end at the
        // same last index.
        const T highest = top - static_cast<T>(k);
        if (!(pos >= lowest))
            pos = lowest; // also catches NaN
        else if (pos > highest)
            pos = highest;
        // pos is not negative here, so the cast rounds down and x lies in [0, 1). For pos 86.25, i
        // is 86 and x is 0.25; with anchor 3 the window of sample 0 starts at 83.
        const unsigned int i = static_cast<unsigned int>(pos);
        x = pos - static_cast<T>(i);
        window = source + i + k - anchor;
    };
    // Each pass carries on where the last one stopped. For n = 7 with AVX, four samples are done
    // there, two in the SSE2 loop and one in the scalar loop.
    unsigned int k = 0;
#if defined(__x86_64__) || defined(__i386__)
    // Four output samples per step where the processor has AVX.
    if constexpr (std::is_same_v<T, double>)
        if (mUseAVX)
            k = dvnReadInterpolatedAVX(Kind, source, delays, out, n, base, lowest, top, anchor);
#endif
#if defined(__SSE2__)
    // Two output samples per step, one in each lane.
    for (; k + 1 < n; k += 2)
    {
        const T* w0;
        const T* w1;
        T x0, x1;
        locate(k, w0, x0);
        locate(k + 1, w1, x1);
        // Lane 0 holds the window of sample k and lane 1 that of k + 1. _mm_set_pd takes the high
        // lane first, hence x1 before x0.
        Lanes2 y[K::kLength];
        for (unsigned int j = 0; j < K::kLength; ++j)
            y[j] = Lanes2(_mm_loadh_pd(_mm_load_sd(w0 + j), w1 + j));
        const Lanes2 r = K::eval(y, Lanes2(_mm_set_pd(x1, x0)));
        _mm_storeu_pd(out + k, r.v);
    }
#endif
    for (; k < n; ++k)
    {
        const T* w;
        T x;
        locate(k, w, x);
        out[k] = K::template eval<T>(w, x);
    }
}

// Turns the run-time kind into a template argument once per call, outside the sample loops.
template <typename T>
void DVNInterpolatedDelay<T>::readVariable(const T* source, const T* delays, T* out, unsigned int n, T history)
{
    if (n == 0 || !this->mRing)
        return;
    switch (mInterpolator.kind)
    {
    case DVNInterpolatorOS<T>::kEightPoint: readWith<0>(source, delays, out, n, history); break;
    case DVNInterpolatorOS<T>::kSixPointOptimal:
        readWith<1>(source, delays, out, n, history);
        break;
    case DVNInterpolatorOS<T>::kSixPointFifth:
        readWith<2>(source, delays, out, n, history);
        break;
    }
}

template <typename T>
void DVNInterpolatedDelay<T>::readSegment(const T* source, unsigned int history, unsigned int delay, T* out,
                                          unsigned int n)
{
    if (n == 0 || !this->mRing)
        return;
    const unsigned int anchor = mInterpolator.anchor;
    const unsigned int length = mInterpolator.getKernelLength();
    const unsigned int capacity = this->getCapacity();
    // start = history - delay - offset - lookAhead, limited so that every
    // window of the segment lies inside the stored samples.
    const long long total = static_cast<long long>(delay) + this->mReadOffset + mLookAhead;
    // Signed 64-bit arithmetic lets a delay longer than the history go negative, to be limited
    // below, where unsigned values would wrap. History 100, delay 10, offset 0 and look-ahead 4
    // give 86.
    long long start = static_cast<long long>(history) - total;
    const long long highest = static_cast<long long>(capacity) - static_cast<long long>(length - anchor) -
                              static_cast<long long>(n - 1);
    start = std::min(start, highest);
    // The lower limit comes last, so it wins if the two limits conflict.
    start = std::max(start, static_cast<long long>(anchor));
    if (!mInterpolator.oversampled)
    {
        // The 8-point and 5th-order kernels return their anchor sample exactly at fraction 0, so a
        // plain copy gives the same result as running them.
        std::memcpy(out, source + start, static_cast<std::size_t>(n) * sizeof(T));
        return;
    }
    const DVNInterpolationKernel kernel = mInterpolator.kernelFunction;
    // The optimal kernel does not return its anchor sample at fraction 0, so a copy here would
    // differ from readVariable at the same whole delay.
    for (unsigned int k = 0; k < n; ++k)
        out[k] = kernel(source + start + k - anchor, 0.0);
}

// The member definitions are visible only here, so a line of another sample type would need its
// own instantiation.
template class DVNInterpolatorOS<double>;
template class DVNInterpolatedDelay<double>;
