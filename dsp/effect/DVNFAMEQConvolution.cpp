#include "dsp/effect/DVNFAMEQConvolution.h"

#include "platform/accelerate/Accelerate.h"
#include "vector/vDVN_Arithmetic.h"
#include "vector/vDVN_Complex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using FIRKernel = DVNFAMEQ<float, double>::FIRKernel;
using DirectConvolver = DVNFAMEQ<float, double>::DirectConvolver;
using PartitionedConvolver = DVNFAMEQ<float, double>::PartitionedConvolver;

// ---------------------------------------------------------------------------
// FIRKernel

FIRKernel::FIRKernel(unsigned int length)
    : mLength(length), mIdentity(true), mCapacity(length), mTaps(length, true)
{
    if (length > 0)
        mTaps[0] = 1.0f;
}

// ---------------------------------------------------------------------------
// DirectConvolver

DirectConvolver::DirectConvolver(unsigned int numChannels, unsigned int maxBlock, unsigned int length)
    : mKernel(length), mNumChannels(numChannels), mMaxBlock(maxBlock), mHistory(numChannels, length + maxBlock)
{
}

void DirectConvolver::appendInput(const DVNAudioBuffer<float>& input, unsigned int n, unsigned int offset)
{
    const unsigned int length = mKernel.mLength;
    const unsigned int inChannels = input.getNumChannels();
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(float);
    if (inChannels == mNumChannels)
    {
        for (unsigned int c = 0; c < mNumChannels; ++c)
            std::memcpy(mHistory[c] + length, input[c] + offset, bytes);
    }
    else if (inChannels == 1)
    {
        for (unsigned int c = 0; c < mNumChannels; ++c)
            std::memcpy(mHistory[c] + length, input[0] + offset, bytes);
    }
    else
    {
        const unsigned int count = std::min(inChannels, mNumChannels);
        for (unsigned int c = 0; c < count; ++c)
            std::memcpy(mHistory[c] + length, input[c] + offset, bytes);
    }
}

void DirectConvolver::shiftHistory(unsigned int n)
{
    const unsigned int length = mKernel.mLength;
    for (unsigned int c = 0; c < mNumChannels; ++c)
        std::memmove(mHistory[c], mHistory[c] + n, static_cast<std::size_t>(length) * sizeof(float));
}

void DirectConvolver::process(const DVNAudioBuffer<float>& input, DVNAudioBuffer<float>& output, unsigned int n,
                              unsigned int offset)
{
    if (n == 0)
        return;
    n = std::min(n, mMaxBlock);
    const unsigned int length = mKernel.mLength;
    appendInput(input, n, offset);
    const unsigned int count = std::min(mNumChannels, output.getNumChannels());
    if (length == 0)
    {
        for (unsigned int c = 0; c < count; ++c)
            std::memset(output[c] + offset, 0, static_cast<std::size_t>(n) * sizeof(float));
        return;
    }
    // out[t] = sum_q taps[q] x[t - q]: x[t] sits at history position L + t, so
    // the correlation starts at position 1 with the taps read backwards.
    const float* lastTap = mKernel.mTaps.data() + (length - 1);
    for (unsigned int c = 0; c < count; ++c)
        vDSP_conv(mHistory[c] + 1, 1, lastTap, -1, output[c] + offset, 1, n, length);
    shiftHistory(n);
}

void DirectConvolver::pushHistory(const DVNAudioBuffer<float>& input, unsigned int n, unsigned int offset)
{
    if (n == 0)
        return;
    n = std::min(n, mMaxBlock);
    appendInput(input, n, offset);
    shiftHistory(n);
}

void DirectConvolver::clear()
{
    mHistory.clear(mHistory.getNumSamples());
}

// ---------------------------------------------------------------------------
// PartitionedConvolver

namespace
{
unsigned int partitionCount(unsigned int length)
{
    // ceil(L / 128), evaluated in single precision; at least the two head
    // partitions exist so that the FFT head always has its two entries.
    const unsigned int p = static_cast<unsigned int>(std::ceil(static_cast<float>(length) * 0.0078125f));
    return std::max(p, 2u);
}
} // namespace

PartitionedConvolver::PartitionedConvolver(unsigned int numChannels, unsigned int length)
    : mNumChannels(numChannels),
      mFFTLength(kFFTLength),
      mPartitionLength(kBlock),
      mNumPartitions(partitionCount(length)),
      mHead(numChannels, kBlock, 2 * kBlock),
      mForwardInput(kFFTLength, true),
      mAccumulatorRe(numChannels, kBlock),
      mAccumulatorIm(numChannels, kBlock),
      mOverlapTail(numChannels, kBlock),
      mOverlapHead(numChannels, kBlock),
      mOutputBlock(numChannels, kFFTLength),
      mInverseOutput(kFFTLength, true),
      mSpectrumScratch(2, kFFTLength),
      mInputFIFO(numChannels, kFFTLength, false),
      mOutputFIFO(numChannels, kFFTLength, false)
{
    mPartitions.resize(mNumPartitions);
    for (auto& p : mPartitions)
    {
        p.mReal = DVNArray<float>(kBlock, true);
        p.mImag = DVNArray<float>(kBlock, true);
        p.mActive = false;
    }
    mForwardFFT = std::make_unique<vDVN_FFT::FFTData<vDVN_FFT::RealData, float>>(kFFTLength);
    mInverseFFT = std::make_unique<vDVN_FFT::FFTData<vDVN_FFT::RealData, float>>(kFFTLength);
    mDelayLines.reserve(numChannels);
    for (unsigned int c = 0; c < numChannels; ++c)
        mDelayLines.push_back(std::make_unique<DVNRingBuffer<float>>(2, (mNumPartitions + 1) * kBlock, true));
    mOutputFIFO.writeValue(kFFTLength, 0.0f);
    mBypass = true;
}

PartitionedConvolver::~PartitionedConvolver() = default;

void PartitionedConvolver::forward(float* re, float* im)
{
    vDVN_FFT::Fwd_RtoC_execute(mForwardFFT.get(), mForwardInput.data(), re, im);
}

void PartitionedConvolver::loadKernel(const float* taps, unsigned int length, float thresholdDb)
{
    mBypass = false;
    mInverseOutput.clear();
    const unsigned int p = mNumPartitions;
    const unsigned int available = std::min(length, p * kBlock);

    float largest = 0.0f;
    if (available > 0)
    {
        largest = taps[0];
        for (unsigned int i = 1; i < available; ++i)
            largest = std::max(largest, taps[i]);
    }
    const float threshold = std::exp(thresholdDb * 0.115129254758358f) * largest;

    // The head's own kernel: the first 256 taps.
    FIRKernel& head = mHead.mKernel;
    head.mTaps.clear();
    std::memcpy(head.mTaps.data(), taps, static_cast<std::size_t>(std::min(available, head.mLength)) * sizeof(float));
    head.mIdentity = false;

    for (unsigned int i = 0; i < p; ++i)
    {
        PartitionSpectrum& entry = mPartitions[p - 1 - i];
        const unsigned int start = i * kBlock;
        const unsigned int count = start < available ? std::min(kBlock, available - start) : 0u;
        float* buffer = mInverseOutput.data();
        std::memset(buffer, 0, kFFTLength * sizeof(float));
        float sum = 0.0f;
        bool active = false;
        for (unsigned int j = 0; j < count; ++j)
        {
            buffer[j] = taps[start + j];
            sum += std::fabs(taps[start + j]);
            if (sum > threshold)
                active = true;
        }
        entry.mActive = active;
        if (active)
        {
            std::memcpy(mForwardInput.data(), buffer, kFFTLength * sizeof(float));
            forward(entry.mReal.data(), entry.mImag.data());
        }
        else
        {
            entry.mReal.clear();
            entry.mImag.clear();
        }
    }
    // forwardInput keeps its upper half zero for the block transforms.
    mForwardInput.clear();
    mInverseOutput.clear();
}

void PartitionedConvolver::reset()
{
    for (auto& line : mDelayLines)
        line->reset();
    mHead.clear();
    mOverlapTail.clear(kBlock);
    mOverlapHead.clear(kBlock);
    mInputFIFO.reset();
    mOutputFIFO.reset();
    mOutputFIFO.writeValue(kFFTLength, 0.0f);
    clearAccumulators();
    mTailPending = false;
    mTailNext = 0;
    mPartialSinceFull = false;
}

void PartitionedConvolver::clearAccumulators()
{
    mAccumulatorRe.clear(kBlock);
    mAccumulatorIm.clear(kBlock);
}

void PartitionedConvolver::transformBlock()
{
    float* re = mSpectrumScratch[0];
    float* im = mSpectrumScratch[1];
    const float* const scratch[2] = {re, im};
    float* input = mForwardInput.data();
    for (unsigned int c = 0; c < mNumChannels; ++c)
    {
        std::memcpy(input, mInputFIFO.getReadPointer(c), kBlock * sizeof(float));
        forward(re, im);
        mDelayLines[c]->write(scratch, 0, kBlock);
    }
    std::memset(input, 0, kBlock * sizeof(float));
    mInputFIFO.consume(kBlock);
}

void PartitionedConvolver::accumulate(unsigned int first, unsigned int last, int positionOffset)
{
    for (unsigned int e = first; e < last; ++e)
    {
        const PartitionSpectrum& entry = mPartitions[e];
        if (!entry.mActive)
            continue;
        const unsigned int position = static_cast<unsigned int>(static_cast<int>(e) + positionOffset);
        const std::size_t at = static_cast<std::size_t>(position) * kBlock;
        unsigned int c = 0;
        for (; c + 1 < mNumChannels; c += 2)
        {
            const DVNRingBuffer<float>& l1 = *mDelayLines[c];
            const DVNRingBuffer<float>& l2 = *mDelayLines[c + 1];
            vDVN_zvMulAdd2(l1.getReadPointer(0) + at, l1.getReadPointer(1) + at, l2.getReadPointer(0) + at,
                           l2.getReadPointer(1) + at, entry.mReal.data(), entry.mImag.data(), mAccumulatorRe[c],
                           mAccumulatorIm[c], mAccumulatorRe[c + 1], mAccumulatorIm[c + 1], kBlock, true);
        }
        if (c < mNumChannels)
        {
            const DVNRingBuffer<float>& l = *mDelayLines[c];
            vDVN_zvMulAdd(l.getReadPointer(0) + at, l.getReadPointer(1) + at, entry.mReal.data(),
                          entry.mImag.data(), mAccumulatorRe[c], mAccumulatorIm[c], kBlock, true);
        }
    }
}

void PartitionedConvolver::inverseAccumulator(unsigned int c)
{
    float* out = mInverseOutput.data();
    vDVN_FFT::Inv_CtoR_execute(mInverseFFT.get(), mAccumulatorRe[c], mAccumulatorIm[c], out);
    const float scale = 1.0f / static_cast<float>(kFFTLength);
    vDVN_vsMul(out, scale, out, kFFTLength);
}

void PartitionedConvolver::processTail()
{
    if (!mTailPending)
        return;
    const unsigned int fill = mInputFIFO.getFillCount();
    const unsigned int p = mNumPartitions;
    // Partitions 2 ... P - 1 of the output block two blocks after the newest
    // transformed one: entry s (partition P - 1 - s) times position s + 3.
    if (p >= 3 && mTailNext + 2 < p)
        accumulate(mTailNext, p - 2, 3);
    mTailNext = p >= 2 ? p - 2 : 0;

    // The inverse transform waits until more than half of the next block is in.
    if (fill * 2 > kBlock)
    {
        mTailPending = false;
        for (unsigned int c = 0; c < mNumChannels; ++c)
        {
            inverseAccumulator(c);
            const float* inv = mInverseOutput.data();
            float* block = mOutputBlock[c];
            float* overlap = mOverlapTail[c];
            for (unsigned int i = 0; i < kBlock; ++i)
                block[i] = inv[i] + overlap[i];
            std::memcpy(overlap, inv + kBlock, kBlock * sizeof(float));
        }
        mOutputFIFO.write(mOutputBlock.getChannels(), 0, kBlock);
        clearAccumulators();
    }
}

void PartitionedConvolver::process(const DVNAudioBuffer<float>& input, DVNAudioBuffer<float>& output, unsigned int n,
                                   unsigned int offset)
{
    if (n == 0)
        return;
    n = std::min(n, kBlock);
    mInputFIFO.write(input.getChannels(), offset, n);
    const unsigned int inputFill = mInputFIFO.getFillCount();
    processTail();
    const unsigned int p = mNumPartitions;
    const unsigned int outChannels = std::min(mNumChannels, output.getNumChannels());

    if (inputFill == kBlock && n == kBlock)
    {
        // One complete, aligned block: the head by FFT.
        transformBlock();
        mTailPending = true;
        mTailNext = 0;
        if (mPartialSinceFull)
        {
            // The previous block went through the direct head: rebuild the head
            // overlap from the delay line first.
            accumulate(p - 2, p, 0);
            for (unsigned int c = 0; c < mNumChannels; ++c)
            {
                inverseAccumulator(c);
                std::memcpy(mOverlapHead[c], mInverseOutput.data() + kBlock, kBlock * sizeof(float));
            }
            clearAccumulators();
        }
        accumulate(p - 2, p, 1);
        for (unsigned int c = 0; c < mNumChannels; ++c)
        {
            inverseAccumulator(c);
            const float* inv = mInverseOutput.data();
            float* block = mOutputBlock[c];
            float* overlap = mOverlapHead[c];
            for (unsigned int i = 0; i < kBlock; ++i)
                block[i] = inv[i] + overlap[i];
            std::memcpy(overlap, inv + kBlock, kBlock * sizeof(float));
        }
        clearAccumulators();
        mPartialSinceFull = false;

        mHead.pushHistory(input, kBlock, offset);
        const unsigned int available = std::min(kBlock, mOutputFIFO.getFillCount());
        for (unsigned int c = 0; c < outChannels; ++c)
        {
            const float* block = mOutputBlock[c];
            const float* tail = mOutputFIFO.getReadPointer(c);
            float* out = output[c] + offset;
            for (unsigned int i = 0; i < available; ++i)
                out[i] = block[i] + tail[i];
            for (unsigned int i = available; i < kBlock; ++i)
                out[i] = block[i];
        }
        mOutputFIFO.consume(kBlock);
        return;
    }

    // Any other call: the head in the time domain.
    if (inputFill >= kBlock)
    {
        transformBlock();
        mTailPending = true;
        mTailNext = 0;
    }
    mPartialSinceFull = true;
    mHead.process(input, output, n, offset);
    const unsigned int available = std::min(n, mOutputFIFO.getFillCount());
    for (unsigned int c = 0; c < outChannels; ++c)
    {
        const float* tail = mOutputFIFO.getReadPointer(c);
        float* out = output[c] + offset;
        for (unsigned int i = 0; i < available; ++i)
            out[i] += tail[i];
    }
    mOutputFIFO.consume(available);
}
