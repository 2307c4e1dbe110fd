/*
 * Builds the per-channel biquads against this block's own child registry and takes them down
 * again; the double version is instantiated here.
 */
#include "dsp/effect/DVNBiquadM.h"

template <typename T>
DVNBiquadM<T>::DVNBiquadM(const DVNAudioConfig& config, unsigned int maxSections, int crossfadeMode)
    : DVNAudioBaseM(config), mBlockSize(config.blockSize), mSampleRate(config.sampleRate),
      mNumChannels(config.numChannels)
{
    mChannels.resize(mNumChannels);
    for (unsigned int c = 0; c < mNumChannels; ++c)
    {
        DVNAudioConfig channelConfig;
        channelConfig.blockSize = mBlockSize;
        channelConfig.sampleRate = mSampleRate;
        channelConfig.registry = getChildRegistry();
        mChannels[c] = std::make_unique<DVNBiquad<T>>(channelConfig, maxSections, crossfadeMode != 0);
    }
}

template <typename T>
DVNBiquadM<T>::~DVNBiquadM()
{
    // A vector's own destructor promises no order, so popping from the back is what makes it last
    // first.
    while (!mChannels.empty())
        mChannels.pop_back();
}

template class DVNBiquadM<double>;
