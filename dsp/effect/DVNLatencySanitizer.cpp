/*
 * Stores each block in a delay line and reads it back a fixed number of samples later, while
 * padFor works out the delay that rounds a latency up.
 */
#include "dsp/effect/DVNLatencySanitizer.h"

#include <algorithm>

template <typename T>
DVNLatencySanitizer<T>::DVNLatencySanitizer(const DVNAudioConfig& config, unsigned int factor,
                                            unsigned int delaySamples)
    : DVNAudioBaseM(config), mFactor(factor), mDelaySamples(delaySamples), mDelay(std::make_unique<DVNDelay<T>>())
{
    // The largest pad is factor - 1; the test keeps factor 0 from wrapping.
    mDelay->allocate(config.numChannels, config.blockSize, factor > 1 ? factor - 1 : 1);
}

template <typename T>
DVNLatencySanitizer<T>::~DVNLatencySanitizer() = default;

template <typename T>
void DVNLatencySanitizer<T>::reset()
{
    mDelay->clear();
    resetChildren();
}

template <typename T>
void DVNLatencySanitizer<T>::process(DVNAudioBuffer<T>& buffer, unsigned int n)
{
    n = std::min(n, getBlockSize());
    if (n == 0)
        return;
    // The input must be stored first, because read overwrites the same buffer.
    mDelay->write(buffer, n);
    mDelay->read(mDelaySamples, buffer, n);
}

template <typename T>
unsigned int DVNLatencySanitizer<T>::padFor(int latency, unsigned int factor)
{
    if (factor < 2 || latency < 0)
        return 0;
    // Latency 10 at factor 4 leaves 2, so the pad is 2.
    const unsigned int r = static_cast<unsigned int>(latency) % factor;
    return r == 0 ? 0 : factor - r;
}

template class DVNLatencySanitizer<float>;
