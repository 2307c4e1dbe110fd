#pragma once
// DVNBiquadM<T>: one DVNBiquad<T> cascade per audio channel, built from one
// audio configuration and reset together.
//
// The block holds no filtering logic: its owner sets coefficients on, and
// runs, each channel's biquad (mChannels[c]) itself. Every per-channel biquad
// is registered in this block's own child registry, so the block's reset
// (inherited) clears every channel's cascade state; the block itself joins the
// configuration's registry when it has one.
//
// Construction allocates; nothing else here does.

#include "dsp/DVNAudioBase.h"
#include "dsp/DVNBiquad.h"

#include <memory>
#include <vector>

template <typename T>
class DVNBiquadM : public DVNAudioBaseM
{
public:
    // maxSections: the most sections each channel's cascade can hold.
    // crossfadeMode non-zero: coefficient changes crossfade from the old
    // cascade to the new one; zero: they take effect at once.
    DVNBiquadM(const DVNAudioConfig& config, unsigned int maxSections, int crossfadeMode);
    // Deletes the channels last first.
    ~DVNBiquadM() override;

    unsigned int mBlockSize;
    double mSampleRate;
    unsigned int mNumChannels;
    std::vector<std::unique_ptr<DVNBiquad<T>>> mChannels;
};

extern template class DVNBiquadM<double>;
