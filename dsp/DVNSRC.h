#pragma once
// DVNSRC<T>: sample-rate converter for blocks of multichannel float audio,
// filtering in precision T (double or float) with a Kaiser-windowed sinc
// low-pass designed once at setup.
//
// Equal rates copy; integer ratios up-sample by L (zero stuffing and block
// convolution) or down-sample by M (decimating filter); other ratios run a
// polyphase filter for L/M. The float form adds silence detection: once
// everything it holds is exact zeros it outputs zeros without filtering.
//
// setup (once) allocates and designs; process and reset allocate nothing. Errors are
// std::runtime_error with texts beginning "DVNSRC: ". Output sample counts vary
// from block to block (fractional ratios) and are 0 until enough input has
// arrived: use the count that process returns in destLength.
//
// Latency with linear phase and N filter taps: up by L, (N - 1)/2 + L output
// samples; down by M, (N - 1)/2 - M + 1 input samples.

#include "dsp/DVNAudioBuffer.h"
#include "dsp/DVNConvolver.h"
#include "dsp/DVNRingBuffer.h"
#include "vector/DVNArray.h"

#include <cstdint>
#include <memory>

template <typename T>
class DVNSRC
{
public:
    DVNSRC() = default;
    ~DVNSRC();
    DVNSRC(const DVNSRC&) = delete;
    DVNSRC& operator=(const DVNSRC&) = delete;

    // Exactly one of sourceLength and destLength is given (the other null): it
    // fixes the largest block on its side. Returns 0 on success, 1 (nothing set
    // up) when both or neither are given. Throws "DVNSRC: can't call setup
    // twice" (before changing anything), "DVNSRC: source Sr is out of bounds",
    // "DVNSRC: dest Sr is out of bounds" (rates below 8000 Hz).
    int16_t setup(const unsigned int* sourceLength, const unsigned int* destLength, unsigned int numChannels,
                  unsigned int quality, unsigned int phaseType, double sourceRate, double destRate);

    // Explicit filter design used instead of the quality table (call before setup).
    void setFilterSpec(double attenuationDb, double passband, double stopband);

    // Converts sourceLength samples per channel of input into output; the number
    // produced per channel goes to destLength. Returns 0.
    int process(const DVNAudioBuffer<float>& input, unsigned int sourceLength, DVNAudioBuffer<float>& output,
                unsigned int& destLength);

    // Clears the history in place: the converter continues as if it had just
    // been set up (same outputs for the same input). Allocates, frees and
    // locks nothing; does nothing before setup.
    void reset();

    bool isSetUp() const { return mSetupSuccess; }
    unsigned int getMode() const { return mMode; }
    bool isFractional() const { return mFractional; }
    double getRatio() const { return mRatio; }
    unsigned int getUpFactor() const { return mUpFactor; }
    unsigned int getDownFactor() const { return mDownFactor; }
    unsigned int getFilterLength() const { return mFilterLength; }
    double getCutoff() const { return mCutoff; }
    double getBeta() const { return mBeta; }
    double getAttenuation() const { return mAttenuation; }
    unsigned int getHistory() const { return mHistory; }
    unsigned int getMaxSourceLength() const { return mMaxSourceLength; }
    unsigned int getMaxDestLength() const { return mMaxDestLength; }
    unsigned int getNumChannels() const { return mNumChannels; }
    bool isSilent() const { return mSilent; }
    // The filter, time-reversed and scaled.
    const T* getFilter() const { return mFilter.data(); }
    // Latency in output samples (up-sampling) or input samples (down-sampling)
    // of a linear-phase integer converter; 0 for equal rates.
    unsigned int getLatency() const;

private:
    void chooseFilterSpec(unsigned int quality);
    void designFilter();
    void bringInput(const DVNAudioBuffer<float>& input, unsigned int n);
    void bringOutput(DVNAudioBuffer<float>& output, unsigned int n);
    void writeZeros(DVNAudioBuffer<float>& output, unsigned int n);
    bool detectSilence(unsigned int n);
    void processUp(unsigned int n, DVNAudioBuffer<float>& output, unsigned int& destLength);
    void processDown(unsigned int n, DVNAudioBuffer<float>& output, unsigned int& destLength);
    void processFractional(unsigned int n, DVNAudioBuffer<float>& output, unsigned int& destLength);

    double mSpecAttenuation = 0.0, mSpecPassband = 0.0, mSpecStopband = 0.0;
    bool mUseSpec = false;
    bool mSilent = false;
    bool mSilenceDetection = false;
    unsigned int mSilentCount = 0;
    unsigned int mNumChannels = 0;
    bool mSetupSuccess = false;
    std::unique_ptr<DVNRingBuffer<T>> mSourceCirc;
    unsigned int mMaxSourceLength = 0;
    unsigned int mMaxDestLength = 0;
    unsigned int mDestCapacity = 0;
    double mSourceRate = 0.0, mDestRate = 0.0;
    unsigned int mMode = 0;
    double mRatio = 0.0;
    bool mFractional = false;
    unsigned int mUpFactor = 0, mDownFactor = 0;
    double mAttenuation = 0.0;
    double mCutoff = 0.0;
    double mBeta = 0.0;
    unsigned int mPhaseType = 0;
    double mPassband = 0.0, mStopband = 0.0;
    DVNArray<T> mFilter;
    unsigned int mFilterLength = 0;
    unsigned int mHistory = 0;
    unsigned int mInPos = 0;
    unsigned int mOutPos = 0;
    DVNArray<T> mPhaseTaps;
    std::unique_ptr<DVNAudioBuffer<T>> mInput;
    std::unique_ptr<DVNAudioBuffer<T>> mOutput;
    std::unique_ptr<DVNConvolver<T>> mConvolver;
    DVNArray<T> mUpsampleWork;
};

extern template class DVNSRC<float>;
extern template class DVNSRC<double>;
