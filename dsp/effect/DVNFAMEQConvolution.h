#pragma once
// The equaliser's convolution engine: FIR kernels, a direct time-domain
// convolver and a partitioned overlap-add convolver without latency.
//
// The partitioned convolver computes the first two 128-sample partitions (the
// head) by FFT when a call brings exactly one aligned 128-sample block and with
// a direct convolver otherwise; the next partitions (the near tail, 128-sample
// partitions, 256-point FFTs) are computed one block ahead in the frequency
// domain and queued in an output FIFO that starts with 256 samples of silence.
// Its output is the full linear convolution of the input with the kernel.
//
// Long kernels (at least 16 long blocks) leave the taps from 2 x kLongBlock
// on to a far tail of kLongBlock-sample partitions (2 x kLongBlock-point FFTs):
// each long input block, once complete, is convolved with every far partition
// at once, and the result lands in a ring of output sums one long block before
// it is needed, where the near tail picks it up. Same result (other rounding),
// far fewer products than 128-sample partitions throughout: the equaliser's
// kernel doubles with the sample rate.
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

// One partition's spectrum (packed layout, the plain DFT divided by the FFT
// length, which the inverse transform then needs no more); inactive ones are
// zero and skipped.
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
    // Far-tail partition length (a power of two, a multiple of kBlock).
    static constexpr unsigned int kLongBlock = 1024;

    // Builds everything for a kernel of `length` taps; starts bypassed with a
    // silent signal state. longBlock 0 keeps every partition at 128 samples
    // (the uniform form, for comparisons); otherwise a power of two from 256 on.
    PartitionedConvolver(unsigned int numChannels, unsigned int length, unsigned int longBlock = kLongBlock);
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
    // 128-sample partitions: the head's two and the near tail's.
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

    // The far tail (all empty when mLongBlock is 0): partitions of mLongBlock
    // taps from tap mFarStart = 2 x mLongBlock on, in reverse order like
    // mPartitions, with their own frequency-domain delay lines.
    unsigned int mLongBlock = 0;
    unsigned int mTotalPartitions = 0; // 128-sample partitions of the whole kernel
    unsigned int mFarStart = 0;
    unsigned int mNumFarPartitions = 0;
    std::vector<PartitionSpectrum> mFarPartitions;
    std::vector<std::unique_ptr<DVNRingBuffer<float>>> mFarDelayLines;
    DVNAudioBuffer<float> mLongInput;      // the long block being collected
    DVNArray<float> mLongTransform;        // 2 x mLongBlock: FFT input, then inverse output
    DVNAudioBuffer<float> mLongSpectrum;   // re, im of the newest long block
    DVNAudioBuffer<float> mFarAccumulatorRe;
    DVNAudioBuffer<float> mFarAccumulatorIm;
    // Far-tail output sums by absolute output position modulo 4 x mLongBlock;
    // the near tail adds and clears each 128-sample slice as it finishes it.
    DVNAudioBuffer<float> mFarOutput;
    std::unique_ptr<vDVN_FFT::FFTData<vDVN_FFT::RealData, float>> mLongForwardFFT;
    std::unique_ptr<vDVN_FFT::FFTData<vDVN_FFT::RealData, float>> mLongInverseFFT;
    // Blocks transformed since the last reset (wraps; only taken modulo the ring).
    unsigned int mBlocksTransformed = 0;

private:
    void transformBlock();
    void processTail();
    // accumulators += position(positionOffset + e) x entry e over the active
    // entries e in [first, last).
    void accumulate(unsigned int first, unsigned int last, int positionOffset);
    // Inverse FFT of channel c's accumulators into mInverseOutput (the spectra carry the 1/256).
    void inverseAccumulator(unsigned int c);
    void clearAccumulators();
    // Forward FFT of mForwardInput (halved: the plain DFT) into re/im.
    void forward(float* re, float* im);
    // Appends the block just transformed to the long block; a completed long
    // block goes through the far tail into mFarOutput.
    void collectLongBlock(unsigned int c, const float* block);
    void processFarTail();
};
