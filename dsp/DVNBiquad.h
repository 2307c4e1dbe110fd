#pragma once
// DVNBiquad<double>: a DSP block that owns a biquad cascade of up to
// maxSections sections, collects designs (designIIRCascade) into normalised
// coefficients and filters blocks of doubles in place.
//
// Without crossfade mode a coefficient change restarts the filter from silence.
// In crossfade mode the old and the new cascade run side by side while a
// smoothed fade (0.15 s from 0 to 1) crossfades between them; a change that
// arrives during a crossfade waits until it has finished. The design pending
// at the first process after construction or reset() takes effect at once.
//
// Construction allocates; clear, addFilter, copyCoefficientsFrom and process
// do not. Single-threaded (design on the control path, process on the audio
// thread, of the same owner).

#include "dsp/DVNAudioBase.h"
#include "dsp/DVNEasingFloat.h"
#include "dsp/DVNIIRDesign.h"
#include "vector/DVNArray.h"
#include "vector/DVNBiquad.h"

#include <memory>
#include <vector>

template <typename T>
class DVNBiquad : public DVNAudioBase
{
public:
    DVNBiquad(const DVNAudioConfig& config, unsigned int maxSections, bool crossfade);
    ~DVNBiquad() override;

    // All sections pass-through, none in use; flags a change.
    void clear();
    // Appends the sections of one design (in call order after clear). Designs
    // that do not fit the remaining capacity are cut to it.
    void addFilter(unsigned int type, double frequency, double gainDb, double q, double order);
    // clear(), then takes over the other block's sections.
    void copyCoefficientsFrom(const DVNBiquad& other);
    // Filters n <= block size samples in place.
    void process(T* buffer, unsigned int n);
    // channels[c]->process(buffers[c], n) for every c, with the same results
    // and state changes. Neighbouring channels (0 and 1, 2 and 3, ...) whose
    // cascades hold bit-identical coefficients and take the same step (plain
    // or crossfading) run together, one channel per SIMD lane.
    static void processChannels(DVNBiquad* const* channels, T* const* buffers, unsigned int numChannels,
                                unsigned int n);
    void reset() override;

    unsigned int getNumSections() const { return mNumSections; }
    unsigned int getMaxSections() const { return mMaxSections; }
    bool isCrossfade() const { return mCrossfade; }
    bool isChanged() const { return mChanged; }
    bool isCrossfading() const { return mFade && mFade->isRamping(); }
    // Normalised sections b0, b1, b2, a1, a2.
    const T* getCoefficients() const { return mCoefficients.data(); }
    const vDVN_biquad::Vectorized<T>& getCurrent() const { return mCurrent; }

private:
    // What a block needs after the coefficient bookkeeping.
    enum class Step
    {
        Current, // filter through the current cascade only
        Fade     // filter through both cascades and crossfade
    };
    Step beginBlock();
    void endFade(T* buffer, unsigned int n);

    unsigned int mBlockSize;
    double mSampleRate;
    unsigned int mMaxSections;
    bool mCrossfade;
    unsigned int mNumSections = 0;
    DVNArray<T> mCoefficients;
    DVNArray<T> mScratch;
    std::vector<double> mDesign;
    vDVN_biquad::Vectorized<T> mCurrent;
    vDVN_biquad::Vectorized<T> mNext;
    std::unique_ptr<DVNEasingFloat<T>> mFade;
    bool mChanged = true;
    std::vector<double> mPending; // 5 doubles per section for setCoefficients
};

extern template class DVNBiquad<double>;
