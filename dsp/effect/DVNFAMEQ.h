#pragma once
// DVNFAMEQ<float, double>: an equaliser that imposes an arbitrary magnitude
// response (one dB value per FFT bin) on float audio.
//
// The response is turned into an FIR kernel of fftSize taps (minimum or linear
// phase, Kaiser-windowed) and every channel is convolved with it by a
// zero-latency partitioned convolver (or, for kernels of 256 taps or fewer, a
// direct one). Two banks exist: a new kernel is loaded into the idle bank and
// the output crossfades (equal power, 75 ms by default) from the sounding bank
// to it.
//
// Threads: everything runs on one thread at a time. setup() allocates; reset(),
// setResponse(), setResponseFromCurve() and process() never allocate, lock or
// throw. The kernel design runs inside setResponse() on the caller's thread,
// or is deferred to the first process() after a running crossfade (only the
// latest response is designed).
//
// Latency: none in minimum phase; fftSize / 2 samples in linear phase (not
// reported; the owner accounts for it).

#include "dsp/DVNAudioBase.h"
#include "dsp/DVNAudioBuffer.h"
#include "dsp/DVNEasingFloat.h"
#include "dsp/DVNRingBuffer.h"
#include "vector/DVNArray.h"

#include <memory>

class DVNFIRDesigner;

// The equaliser's interface, independent of the audio sample type.
template <typename ResponseType>
class DVNFAMEQBase
{
public:
    // Builds every member for the configuration (channel count, maximum block
    // size, sample rate; its reset registry is not used). fftSize must be a
    // power of two. Discards all previous state. Throws std::bad_alloc.
    virtual void setup(const DVNAudioConfig& config, unsigned int fftSize, bool linearPhase,
                       double windowFactor) = 0;
    virtual ~DVNFAMEQBase() = default;
    // Switches a ready kernel in at once and clears the filter histories.
    virtual void reset() = 0;
    // Crossfade time for a full 0-to-1 change; 0 makes kernel changes immediate.
    virtual void setSmoothingMs(double milliseconds) = 0;
    // fftSize / 2.
    virtual unsigned int getNumBins() const = 0;
    // getNumBins() values k * sampleRate / fftSize.
    virtual void getBinFrequencies(ResponseType* out) const = 0;
    // getNumBins() dB values (null: flat). Designs at once unless a crossfade
    // runs; then the design waits for the first process() after it.
    virtual void setResponse(const ResponseType* decibels) = 0;
    // A curve at ascending, distinct frequencies (count >= 1), interpolated in
    // dB over log frequency onto the bins. Clips frequencies in place to
    // [1, sampleRate / 2].
    virtual void setResponseFromCurve(ResponseType* frequencies, const ResponseType* gainsDb,
                                      unsigned int count) = 0;
    // Filters n samples of every channel in place; false when the audio was
    // left unchanged (flat minimum-phase response, no crossfade).
    virtual bool process(DVNAudioBuffer<float>& buffer, unsigned int numSamples) = 0;
    // The same on double audio (converted to float and back).
    virtual void process(DVNAudioBuffer<double>& buffer, unsigned int numSamples) = 0;
};

extern template class DVNFAMEQBase<double>;

template <typename SampleType, typename ResponseType>
class DVNFAMEQ;

template <>
class DVNFAMEQ<float, double> : public DVNFAMEQBase<double>
{
public:
    // The convolution engine (DVNFAMEQConvolution.h).
    class FIRKernel;
    class DirectConvolver;
    struct PartitionSpectrum;
    class PartitionedConvolver;

    // Partition length of the partitioned convolver; larger kernels are a
    // multiple of it.
    static constexpr unsigned int kPartitionLength = 128;
    // Kernels up to this length use the direct banks.
    static constexpr unsigned int kDirectModeMaxLength = 256;

    DVNFAMEQ();
    ~DVNFAMEQ() override;
    DVNFAMEQ(const DVNFAMEQ&) = delete;
    DVNFAMEQ& operator=(const DVNFAMEQ&) = delete;

    void setup(const DVNAudioConfig& config, unsigned int fftSize, bool linearPhase, double windowFactor) override;
    void reset() override;
    void setSmoothingMs(double milliseconds) override;
    unsigned int getNumBins() const override;
    void getBinFrequencies(double* out) const override;
    void setResponse(const double* decibels) override;
    void setResponseFromCurve(double* frequencies, const double* gainsDb, unsigned int count) override;
    bool process(DVNAudioBuffer<float>& buffer, unsigned int numSamples) override;
    void process(DVNAudioBuffer<double>& buffer, unsigned int numSamples) override;

    // Designs `mKernel` from `mResponse` (identity for a flat response).
    void designKernel();
    // Loads a ready kernel into the idle bank, with or without a crossfade.
    void updateKernel(bool crossfade);

    unsigned int mNumChannels = 0;
    double mSampleRate = 0.0;
    DVNArray<float> mFadeInGains;
    std::unique_ptr<DVNEasingFloat<float>> mCrossfadeRamp;
    std::unique_ptr<DVNAudioBuffer<float>> mFadeOutBuffer;
    DVNAudioBuffer<float> mConversionBuffer;
    std::unique_ptr<PartitionedConvolver> mConvolverA;
    std::unique_ptr<PartitionedConvolver> mConvolverB;
    std::unique_ptr<DirectConvolver> mDirectA;
    std::unique_ptr<DirectConvolver> mDirectB;
    std::unique_ptr<FIRKernel> mKernel;
    bool mResponsePending = false;
    bool mKernelReady = false;
    bool mCrossfading = false;
    bool mBankACurrent = true;
    bool mLinearPhase = false;
    bool mJustSetUp = false;
    bool mDirectMode = false;
    bool mTargetIsIdentity = false;
    unsigned int mTailCounter = 0;
    DVNArray<double> mDesignBuffer;
    DVNArray<double> mResponse;
    DVNArray<double> mWindow;
    DVNArray<float> mFloatKernel;
    unsigned int mFFTSize = 0;
    unsigned int mNumBins = 0;
    std::unique_ptr<DVNFIRDesigner> mDesigner;
    DVNArray<float> mFadeOutGains;
    std::unique_ptr<DVNRingBuffer<float>> mGainDelay;
    float mSilenceThresholdDb;
    unsigned int mMaxBlockSize = 0;

private:
    // One bank filters the first n samples of buffer in place.
    void filterBank(bool bankA, DVNAudioBuffer<float>& buffer, unsigned int n);
    // fadeOut = sqrt(1 - r), fadeIn = sqrt(r).
    void computeGains(const float* ramp, unsigned int n);
    void makeIdentityKernel();
};
