#pragma once
// The equaliser's convolution engine: FIR kernels, a direct time-domain
// convolver and a uniformly partitioned overlap-add convolver (128-sample
// partitions, 256-point FFTs) without latency.
//
// The partitioned convolver computes the first two partitions (the head) by
// FFT when a call brings exactly one aligned 128-sample block and with a
// direct convolver otherwise; the remaining partitions (the tail) are computed
// one block ahead in the frequency domain and queued in an output FIFO that
// starts with 256 samples of silence. Its output is the full linear
// convolution of the input with the kernel.
//
// Construction allocates (std::bad_alloc); nothing else allocates or throws.
// Single-threaded.

#include "dsp/DVNAudioBuffer.h"
#include "dsp/DVNRingBuffer.h"
#include "dsp/effect/DVNFAMEQ.h"
#include "vector/DVNArray.h"
#include "vector/DVNFFT.h"

#include <memory>
#include <vector>

// One kernel of L taps; tap q multiplies the input delayed by q samples.
class DVNFAMEQ<float, double>::FIRKernel
{
public:
    // A unit impulse (tap 0 = 1), identity set.
    explicit FIRKernel(unsigned int length);

    unsigned int mLength;
    bool mIdentity;
    unsigned int mCapacity;
    DVNArray<float> mTaps;
};

// Time-domain convolution of up to maxBlock samples per call with L taps.
class DVNFAMEQ<float, double>::DirectConvolver
{
public:
    DirectConvolver(unsigned int numChannels, unsigned int maxBlock, unsigned int length);

    // Convolves n <= maxBlock samples of every channel; input and output may be
    // the same buffer. A mono input feeds every channel.
    void process(const DVNAudioBuffer<float>& input, DVNAudioBuffer<float>& output, unsigned int n,
                 unsigned int offset = 0);
    // Appends n input samples to the history without computing output.
    void pushHistory(const DVNAudioBuffer<float>& input, unsigned int n, unsigned int offset = 0);
    // Zeroes the history.
    void clear();

    FIRKernel mKernel;
    unsigned int mNumChannels;
    unsigned int mMaxBlock;
    DVNAudioBuffer<float> mHistory;

private:
    void appendInput(const DVNAudioBuffer<float>& input, unsigned int n, unsigned int offset);
    void shiftHistory(unsigned int n);
};

// One partition's spectrum (packed layout, plain DFT); inactive ones are zero
// and skipped.
struct DVNFAMEQ<float, double>::PartitionSpectrum
{
    DVNArray<float> mReal;
    DVNArray<float> mImag;
    bool mActive = false;
};

class DVNFAMEQ<float, double>::PartitionedConvolver
{
public:
    static constexpr unsigned int kFFTLength = 256;
    static constexpr unsigned int kBlock = 128;

    // Builds everything for a kernel of `length` taps; starts bypassed with a
    // silent signal state.
    PartitionedConvolver(unsigned int numChannels, unsigned int length);
    ~PartitionedConvolver();

    // Takes length taps (length <= the construction length); partitions whose
    // absolute taps sum to no more than 10^(thresholdDb / 20) times the
    // largest tap are inactive. Clears bypass.
    void loadKernel(const float* taps, unsigned int length, float thresholdDb);
    // Clears the signal state; keeps the kernel and bypass.
    void reset();
    // Filters samples offset ... offset + n - 1 of every channel, n <= 128;
    // input and output may be the same buffer. A call may complete the block
    // being collected and start the next one.
    void process(const DVNAudioBuffer<float>& input, DVNAudioBuffer<float>& output, unsigned int n,
                 unsigned int offset);
    // Samples of the block being collected (0 ... 127 between calls).
    unsigned int getInputFill() const { return mInputFIFO.getFillCount(); }

    unsigned int mNumChannels;
    unsigned int mFFTLength;
    unsigned int mPartitionLength;
    unsigned int mNumPartitions;
    DirectConvolver mHead;
    DVNArray<float> mForwardInput;
    std::vector<PartitionSpectrum> mPartitions;
    DVNAudioBuffer<float> mAccumulatorRe;
    DVNAudioBuffer<float> mAccumulatorIm;
    DVNAudioBuffer<float> mOverlapTail;
    DVNAudioBuffer<float> mOverlapHead;
    bool mPartialSinceFull = false;
    DVNAudioBuffer<float> mOutputBlock;
    bool mTailPending = false;
    unsigned int mTailNext = 0;
    DVNArray<float> mInverseOutput;
    DVNAudioBuffer<float> mSpectrumScratch;
    std::unique_ptr<vDVN_FFT::FFTData<vDVN_FFT::RealData, float>> mForwardFFT;
    std::unique_ptr<vDVN_FFT::FFTData<vDVN_FFT::RealData, float>> mInverseFFT;
    std::vector<std::unique_ptr<DVNRingBuffer<float>>> mDelayLines;
    DVNRingBuffer<float> mInputFIFO;
    DVNRingBuffer<float> mOutputFIFO;
    bool mBypass = true;

private:
    void transformBlock();
    void processTail();
    // accumulators += position(positionOffset + e) x entry e over the active
    // entries e in [first, last).
    void accumulate(unsigned int first, unsigned int last, int positionOffset);
    // Inverse FFT of channel c's accumulators into mInverseOutput (scaled 1/256).
    void inverseAccumulator(unsigned int c);
    void clearAccumulators();
    // Forward FFT of mForwardInput (halved: the plain DFT) into re/im.
    void forward(float* re, float* im);
};
