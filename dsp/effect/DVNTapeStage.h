#pragma once
// DVNTapeStage: the analog tape stage of the tape-modulation effect.
//
// Per sub-block, in place on the work buffer: the tape's frequency response
// (FFT equaliser, in float precision), modulation noise, drive, a saturation
// residual computed from a pre-emphasised copy through the mode's curve and
// scaled by the make-up gain, the output high-pass and the drive
// compensation (1 / drive^0.8). Three modes, 0 "15 IPS", 1 "7.5 IPS",
// 2 "Cassette". A mode change fades the saturation residual out (at most
// 100 ms), switches the per-mode filter sets and the curve while it is
// silent, and fades it back in; the response, the output high-pass and the
// noise levels follow the parameter at once. The stage also generates each
// sub-block's white noise and keeps the hiss colour and level; its owner
// colours the noise (colourHiss()), adds the hum and mixes both in after the
// wet/dry mix.
//
// The stage runs whether Analog On/Off is on or not: off moves the response to
// flat, the output high-pass to pass-through, drive to 1, make-up and noise
// levels to 0, while the signal keeps passing every step.
//
// Construction allocates everything for the maximum sub-block; process(),
// colourHiss(), seedNoise() and resetEqualiser() allocate, lock and throw
// nothing. One thread at a time (the audio thread after construction).

#include "dsp/DVNAudioBase.h"
#include "dsp/DVNAudioBuffer.h"
#include "dsp/DVNBiquad.h"
#include "dsp/DVNEasingFloat.h"
#include "dsp/DVNRandom.h"
#include "dsp/effect/DVNFAMEQ.h"
#include "dsp/effect/DVNFadeInFadeOut.h"
#include "dsp/effect/DVNTapeFilters.h"
#include "vector/DVNArray.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// The stage's parameters for one sub-block: plain values and changed flags.
struct DVNTapeParameters
{
    float on = 1.0f;          // Analog On/Off, 1 on
    float colour = 100.0f;    // Analog Color, percent 0 ... 200
    float saturation = 100.0f; // Analog Saturation, percent 0 ... 200
    float mode = 0.0f;        // Analog Mode 0 ... 2 (truncated)
    float noiseGain = -6.0f;  // Analog Noise Gain, dB -96 ... 24
    bool onChanged = true;
    bool colourChanged = true;
    bool saturationChanged = true;
    bool modeChanged = true;
    bool noiseGainChanged = true;
};

// Objects an owner may keep itself and share with the stage (they must
// outlive it); for every null entry the stage builds its own.
struct DVNTapeStageShared
{
    DVNFadeInFadeOut<double>* fader = nullptr;
    DVNEasingFloat<double>* drive = nullptr;
    DVNEasingFloat<double>* makeup = nullptr;
    DVNEasingFloat<double>* modNoiseLevel = nullptr;
    DVNEasingFloat<double>* hissLevel = nullptr;
    DVNNoiseSource* noiseSource = nullptr;
    DVNAudioBuffer<double>* noiseBuffer = nullptr; // channels x sub-block length
};

class DVNTapeStage
{
public:
    // One DVNBiquad<double> per channel, all with the same coefficients.
    struct FilterSet
    {
        std::vector<std::unique_ptr<DVNBiquad<double>>> blocks;
        std::vector<DVNBiquad<double>*> pointers;
        DVNBiquad<double>* const* channels() const { return pointers.data(); }
    };

    using Shared = DVNTapeStageShared;

    // config: sub-block length, sample rate, the owner's reset registry (the
    // stage's smoothers, fader and filters register there) and channel count.
    // maxBlockSize: the owner's largest block (the fader's buffer length).
    // The stage sets the spans and rates of the gains and levels it uses.
    // Throws std::bad_alloc.
    DVNTapeStage(const DVNAudioConfig& config, unsigned int maxBlockSize, const Shared& shared = Shared());
    ~DVNTapeStage();
    DVNTapeStage(const DVNTapeStage&) = delete;
    DVNTapeStage& operator=(const DVNTapeStage&) = delete;

    // Processes the first n (<= sub-block length) samples of every channel of
    // work (which has the configuration's channel count) in place.
    void process(DVNAudioBuffer<double>& work, unsigned int n, const DVNTapeParameters& params);
    // The hiss colour filters this sub-block's noise in place (channel c
    // through the colour filter of channel c). Call after process() of the
    // same sub-block.
    void colourHiss(unsigned int n);

    // Re-seeds the white-noise source.
    void seedNoise(std::uint32_t seed) { mNoiseSource->setSeed(seed); }
    // Resets the equaliser (it is not in the reset registry).
    void resetEqualiser() { mTapeEQ.reset(); }

    // ---- Read access ----
    int getAnalogMode() const { return mAnalogMode; }
    int getPendingAnalogMode() const { return mPendingAnalogMode; }
    const DVNFadeInFadeOut<double>& getFader() const { return *mAnalogFade; }
    const DVNEasingFloat<double>& getDrive() const { return *mDrive; }
    const DVNEasingFloat<double>& getMakeup() const { return *mMakeup; }
    const DVNEasingFloat<double>& getHissLevel() const { return *mHissLevel; }
    const DVNEasingFloat<double>& getModNoiseLevel() const { return *mModNoiseLevel; }
    // The saturation residual of the last sub-block after make-up and
    // compensation: what the drive meter shows.
    const DVNAudioBuffer<double>& getShaperBuffer() const { return mShaperBuffer; }
    const DVNAudioBuffer<double>& getNoiseBuffer() const { return *mNoiseBuffer; }
    const DVNArray<double>& getEqResponse() const { return mEqResponse; }
    const DVNArray<double>& getEqBinFrequencies() const { return mEqBinFrequencies; }
    unsigned int getEqFFTSize() const { return mEqFFTSize; }
    const FilterSet& getFilterSet(int set) const;
    unsigned int getNumChannels() const { return mNumChannels; }

    // The equaliser's FFT size for a rate: 8192 * 2^ceil(max(0, log2(rate / 48000))).
    static unsigned int eqFFTSizeFor(double sampleRate);

private:
    void loadSwitchSets();

    unsigned int mNumChannels;
    unsigned int mBlockSize;
    double mSampleRate;
    int mAnalogMode = 0;
    int mPendingAnalogMode = 0;
    std::unique_ptr<DVNFadeInFadeOut<double>> mOwnFade;
    DVNFadeInFadeOut<double>* mAnalogFade;
    unsigned int mEqFFTSize;
    unsigned int mEqBinCount;
    DVNArray<double> mEqBinFrequencies;
    DVNArray<double> mEqResponse;
    DVNArray<double> mDriveCompensation;
    // The last constant drive (floored) and its drive^0.8, reused while the
    // drive holds still (NaN: none yet).
    double mConstantDrive = std::numeric_limits<double>::quiet_NaN();
    double mConstantCompensation = 1.0;
    DVNFAMEQ<float, double> mTapeEQ;
    bool mFirstCall = true;
    bool mEqIsFlat = true; // the equaliser holds (or fades to) a flat response
    std::unique_ptr<DVNEasingFloat<double>> mOwnDrive, mOwnMakeup;
    DVNEasingFloat<double>* mDrive;
    DVNEasingFloat<double>* mMakeup;
    DVNArray<double> mShaperScratch;
    DVNAudioBuffer<float> mEqFloatBuffer;
    DVNAudioBuffer<double> mShaperBuffer;
    FilterSet mPreEmphasis;
    FilterSet mOutputHighPass;
    std::unique_ptr<DVNAudioBuffer<double>> mOwnNoiseBuffer;
    DVNAudioBuffer<double>* mNoiseBuffer;
    std::unique_ptr<DVNEasingFloat<double>> mOwnModNoiseLevel, mOwnHissLevel;
    DVNEasingFloat<double>* mModNoiseLevel;
    DVNEasingFloat<double>* mHissLevel;
    std::unique_ptr<DVNNoiseSource> mOwnNoiseSource;
    DVNNoiseSource* mNoiseSource;
    FilterSet mHissColour;
    DVNAudioBuffer<double> mSideChainBuffer;
    DVNAudioBuffer<double> mModNoiseBuffer;
    FilterSet mSideChainShelf;
    FilterSet mModNoiseBandPass;
};
