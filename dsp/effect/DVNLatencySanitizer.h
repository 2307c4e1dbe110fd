#pragma once
// DVNLatencySanitizer<float>: a short delay that brings the latency of an
// oversampled effect up to a whole multiple of the oversampling factor, so
// that it is a whole number of host samples after down-conversion. The DSP
// host runs the effect's float output through it (process) before the
// down-converter.
//
// Construction allocates; process and reset do not. Audio thread only.

#include "dsp/DVNAudioBase.h"
#include "dsp/DVNAudioBuffer.h"
#include "dsp/DVNDelay.h"

#include <memory>

template <typename T>
class DVNLatencySanitizer : public DVNAudioBaseM
{
public:
    // delaySamples in 1 ... factor - 1.
    DVNLatencySanitizer(const DVNAudioConfig& config, unsigned int factor, unsigned int delaySamples);
    ~DVNLatencySanitizer() override;

    // Clears the delay line (zeros), then the block's own children.
    void reset() override;
    // Delays n <= block length samples of every channel in place.
    void process(DVNAudioBuffer<T>& buffer, unsigned int n);

    unsigned int getFactor() const { return mFactor; }
    unsigned int getDelaySamples() const { return mDelaySamples; }

    // The pad that brings latency up to the next multiple of factor (0 when it
    // already is one, or for factors below 2).
    static unsigned int padFor(int latency, unsigned int factor);

private:
    unsigned int mFactor;
    unsigned int mDelaySamples;
    std::unique_ptr<DVNDelay<T>> mDelay;
};

extern template class DVNLatencySanitizer<float>;
