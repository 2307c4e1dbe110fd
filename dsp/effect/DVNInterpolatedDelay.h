#pragma once
// DVNInterpolatedDelay<double>: the modulated delay line. Every output sample
// is read at its own fractional delay through a polynomial kernel
// (DVNInterpolators.h). Every read adds the kernel's look-ahead to the
// requested delay, so no kernel window reaches past the newest stored sample:
// the look-ahead is the line's latency.
//
// An oversampled line (factor 2) stores a high-frequency-emphasised copy of
// its input (two peaking sections at a quarter of the rate) that offsets the
// smoothing of the optimal 2x kernel; its whole-sample reads go through the
// kernel at fraction 0 as well, so integer and fractional reads match.
//
// configure and allocate allocate; write, reads and clear do not. Delays are
// limited to the stored samples (a non-finite delay reads the oldest window),
// so a read never leaves the line. Single-threaded (audio thread).

#include "dsp/DVNAudioBuffer.h"
#include "dsp/DVNBiquad.h"
#include "dsp/DVNDelay.h"
#include "dsp/effect/DVNInterpolators.h"

#include <memory>
#include <vector>

// The kernel choice of one line, fixed by the oversampling factor.
template <typename T>
class DVNInterpolatorOS
{
public:
    enum Kind
    {
        kEightPoint,      // interpolate8Point
        kSixPointOptimal, // interpolate6PointOptimal2x
        kSixPointFifth    // interpolate6Point5thOrder
    };

    // factor 0 or 1: 8-point Lagrange; 2: optimal 2x with compensation;
    // above 2: 6-point 5th order.
    void configure(unsigned int oversamplingFactor);

    unsigned int anchor = 3;
    unsigned int orderCode = 4;
    DVNInterpolationKernel kernelFunction = &interpolate8Point;
    unsigned int factor = 0;
    bool oversampled = false;
    Kind kind = kEightPoint;

    unsigned int getKernelLength() const { return orderCode == 2 ? 6u : 8u; }
    unsigned int getLookAhead() const { return orderCode == 2 ? 3u : 4u; }
};

template <typename T>
class DVNInterpolatedDelay : public DVNDelay<T>
{
public:
    // Chooses the kernel for the factor. An oversampled line also builds its
    // per-channel compensation filter (not registered anywhere: clear() resets
    // it) and its filtered input buffer for numChannels x blockSize.
    DVNInterpolatedDelay(unsigned int oversamplingFactor, unsigned int numChannels, unsigned int blockSize,
                         double sampleRate);
    ~DVNInterpolatedDelay() override;

    // Clears the compensation filters, then the ring.
    void clear() override;
    // Oversampled: filters a copy of the input (channel rule of
    // DVNAudioBuffer::copyFrom), then appends it. Otherwise as DVNDelay.
    bool write(const DVNAudioBuffer<T>& in, unsigned int n) override;
    // One channel: out[k] = kernel at position h - offset - lookAhead - delays[k] + k.
    void readVariable(const T* source, const T* delays, T* out, unsigned int n, T history) override;
    // One channel, whole delay (through the kernel at fraction 0 when oversampled).
    void readSegment(const T* source, unsigned int history, unsigned int delay, T* out, unsigned int n) override;

    unsigned int getLookAhead() const { return mLookAhead; }
    const DVNInterpolatorOS<T>& getInterpolator() const { return mInterpolator; }
    // The compensation filter of channel c (oversampled lines only).
    DVNBiquad<T>* getFilter(unsigned int c) { return c < mFilters.size() ? mFilters[c].get() : nullptr; }

    // The stored samples needed for a capacity covering delays up to maxDelay
    // with blocks of blockSize: maxDelay + blockSize + kernel length.
    unsigned int capacityFor(double maxDelay, unsigned int blockSize) const;

private:
    // Kind: 0 8-point, 1 optimal 2x, 2 6-point 5th order.
    template <unsigned int Kind>
    void readWith(const T* source, const T* delays, T* out, unsigned int n, T history);

    unsigned int mLookAhead = 4;
    bool mUseAVX = false; // the processor runs the four-lane read
    DVNAudioBuffer<T> mFiltered;
    DVNInterpolatorOS<T> mInterpolator;
    std::vector<std::unique_ptr<DVNBiquad<T>>> mFilters;
    std::vector<DVNBiquad<T>*> mFilterPointers; // mFilters' blocks, for processChannels
};

extern template class DVNInterpolatorOS<double>;
extern template class DVNInterpolatedDelay<double>;
