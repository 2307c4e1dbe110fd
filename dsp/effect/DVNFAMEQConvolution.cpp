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

namespace
{
using PartitionSpectrum = DVNFAMEQ<float, double>::PartitionSpectrum;
using DelayLines = std::vector<std::unique_ptr<DVNRingBuffer<float>>>;

// accumulators += delay-line position (e + positionOffset) x entry e over the
// active entries e in [first, last), spectra of `length` packed bins; channels
// in pairs through one pass over the entry.
void multiplyAccumulate(const std::vector<PartitionSpectrum>& entries, const DelayLines& lines,
                        DVNAudioBuffer<float>& re, DVNAudioBuffer<float>& im, unsigned int numChannels,
                        unsigned int first, unsigned int last, int positionOffset, unsigned int length)
{
    for (unsigned int e = first; e < last; ++e)
    {
        const PartitionSpectrum& entry = entries[e];
        if (!entry.mActive)
            continue;
        const unsigned int position = static_cast<unsigned int>(static_cast<int>(e) + positionOffset);
        const std::size_t at = static_cast<std::size_t>(position) * length;
        unsigned int c = 0;
        for (; c + 1 < numChannels; c += 2)
        {
            const DVNRingBuffer<float>& l1 = *lines[c];
            const DVNRingBuffer<float>& l2 = *lines[c + 1];
            vDVN_zvMulAdd2(l1.getReadPointer(0) + at, l1.getReadPointer(1) + at, l2.getReadPointer(0) + at,
                           l2.getReadPointer(1) + at, entry.mReal.data(), entry.mImag.data(), re[c], im[c], re[c + 1],
                           im[c + 1], length, true);
        }
        if (c < numChannels)
        {
            const DVNRingBuffer<float>& l = *lines[c];
            vDVN_zvMulAdd(l.getReadPointer(0) + at, l.getReadPointer(1) + at, entry.mReal.data(), entry.mImag.data(),
                          re[c], im[c], length, true);
        }
    }
}
} // namespace

// Near-tail partitions when the far tail takes over at 2 x longBlock, or all
// of them (uniform) for kernels shorter than 16 long blocks. The far tail's
// own transforms (two of 2 x longBlock points per long block and channel)
// cost about what 128-sample partitions of 8 long blocks cost in products, and
// the 256-point transforms stay: measured, the far tail is slower for the
// equaliser's 8192 taps at 48 kHz and faster for its 16384 at 96 kHz.
static unsigned int nearPartitionCount(unsigned int total, unsigned int longBlock)
{
    if (longBlock == 0 || static_cast<unsigned long long>(total) * PartitionedConvolver::kBlock < 16ull * longBlock)
        return total;
    return 2 * longBlock / PartitionedConvolver::kBlock;
}

PartitionedConvolver::PartitionedConvolver(unsigned int numChannels, unsigned int length, unsigned int longBlock)
    : mNumChannels(numChannels),
      mFFTLength(kFFTLength),
      mPartitionLength(kBlock),
      mNumPartitions(nearPartitionCount(partitionCount(length), longBlock)),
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

    mTotalPartitions = partitionCount(length);
    if (mNumPartitions < mTotalPartitions)
    {
        const unsigned int b = longBlock;
        mLongBlock = b;
        mFarStart = mNumPartitions * kBlock;
        mNumFarPartitions = (mTotalPartitions * kBlock - mFarStart + b - 1) / b;
        mFarPartitions.resize(mNumFarPartitions);
        for (auto& p : mFarPartitions)
        {
            p.mReal = DVNArray<float>(b, true);
            p.mImag = DVNArray<float>(b, true);
            p.mActive = false;
        }
        mFarDelayLines.reserve(numChannels);
        for (unsigned int c = 0; c < numChannels; ++c)
            mFarDelayLines.push_back(std::make_unique<DVNRingBuffer<float>>(2, mNumFarPartitions * b, true));
        mLongInput = DVNAudioBuffer<float>(numChannels, b);
        mLongTransform = DVNArray<float>(2 * b, true);
        mLongSpectrum = DVNAudioBuffer<float>(2, b);
        mFarAccumulatorRe = DVNAudioBuffer<float>(numChannels, b);
        mFarAccumulatorIm = DVNAudioBuffer<float>(numChannels, b);
        mFarOutput = DVNAudioBuffer<float>(numChannels, 4 * b);
        mLongForwardFFT = std::make_unique<vDVN_FFT::FFTData<vDVN_FFT::RealData, float>>(2 * b);
        mLongInverseFFT = std::make_unique<vDVN_FFT::FFTData<vDVN_FFT::RealData, float>>(2 * b);
    }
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
    const unsigned int available = std::min(length, mTotalPartitions * kBlock);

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
            // The inverse transform's 1/256 goes into the stored spectrum: a
            // power of two, so every product and sum is the same value scaled
            // exactly, and the output keeps its bits without a scaling pass.
            vDVN_vsMul(entry.mReal.data(), 1.0f / kFFTLength, entry.mReal.data(), kBlock);
            vDVN_vsMul(entry.mImag.data(), 1.0f / kFFTLength, entry.mImag.data(), kBlock);
        }
        else
        {
            entry.mReal.clear();
            entry.mImag.clear();
        }
    }
    // The far partitions: each gathers the taps of its 128-sample pieces that
    // count as active by the same rule (the others stay zero, as they would be
    // skipped), so the far tail convolves exactly the kernel the uniform form
    // would.
    if (mLongBlock > 0)
    {
        const unsigned int piecesPerPartition = mLongBlock / kBlock;
        float* buffer = mLongTransform.data();
        bool active = false;
        for (unsigned int i = p; i < mTotalPartitions; ++i)
        {
            const unsigned int piece = (i - p) % piecesPerPartition;
            const unsigned int q = (i - p) / piecesPerPartition;
            if (piece == 0)
            {
                std::memset(buffer, 0, 2 * static_cast<std::size_t>(mLongBlock) * sizeof(float));
                active = false;
            }
            const unsigned int start = i * kBlock;
            const unsigned int count = start < available ? std::min(kBlock, available - start) : 0u;
            float sum = 0.0f;
            bool pieceActive = false;
            for (unsigned int j = 0; j < count; ++j)
            {
                sum += std::fabs(taps[start + j]);
                if (sum > threshold)
                    pieceActive = true;
            }
            if (pieceActive)
            {
                std::memcpy(buffer + piece * kBlock, taps + start, count * sizeof(float));
                active = true;
            }
            if (piece + 1 == piecesPerPartition || i + 1 == mTotalPartitions)
            {
                PartitionSpectrum& entry = mFarPartitions[mNumFarPartitions - 1 - q];
                entry.mActive = active;
                if (active)
                {
                    vDVN_FFT::Fwd_RtoC_execute(mLongForwardFFT.get(), buffer, entry.mReal.data(), entry.mImag.data());
                    // With the inverse transform's 1 / (2 x mLongBlock), as above.
                    const float scale = 1.0f / static_cast<float>(2 * mLongBlock);
                    vDVN_vsMul(entry.mReal.data(), scale, entry.mReal.data(), mLongBlock);
                    vDVN_vsMul(entry.mImag.data(), scale, entry.mImag.data(), mLongBlock);
                }
                else
                {
                    entry.mReal.clear();
                    entry.mImag.clear();
                }
            }
        }
        mLongTransform.clear();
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
    mBlocksTransformed = 0;
    if (mLongBlock > 0)
    {
        for (auto& line : mFarDelayLines)
            line->reset();
        mFarOutput.clear(mFarOutput.getNumSamples());
    }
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
    if (mLongBlock > 0)
    {
        const unsigned int piece = mBlocksTransformed % (mLongBlock / kBlock);
        for (unsigned int c = 0; c < mNumChannels; ++c)
            std::memcpy(mLongInput[c] + piece * kBlock, mInputFIFO.getReadPointer(c), kBlock * sizeof(float));
        ++mBlocksTransformed;
        if (piece + 1 == mLongBlock / kBlock)
            processFarTail();
    }
    else
        ++mBlocksTransformed;
    mInputFIFO.consume(kBlock);
}

void PartitionedConvolver::processFarTail()
{
    // Long block j (input samples jB ... jB + B - 1) has just completed, at
    // input position T = (j + 1) B. Convolved with the far partitions (taps
    // from 2B on) it contributes to outputs jB + 2B ... jB + 4B - 1, that is
    // from T + B on: a long block ahead, so it is in the ring long before the
    // near tail finishes the first 128-sample block it reaches, and the ring of
    // 4B holds everything written and not yet taken.
    const unsigned int b = mLongBlock;
    float* re = mLongSpectrum[0];
    float* im = mLongSpectrum[1];
    const float* const spectrum[2] = {re, im};
    float* transform = mLongTransform.data();
    for (unsigned int c = 0; c < mNumChannels; ++c)
    {
        std::memcpy(transform, mLongInput[c], b * sizeof(float));
        std::memset(transform + b, 0, b * sizeof(float));
        vDVN_FFT::Fwd_RtoC_execute(mLongForwardFFT.get(), transform, re, im);
        mFarDelayLines[c]->write(spectrum, 0, b);
    }
    mFarAccumulatorRe.clear(b);
    mFarAccumulatorIm.clear(b);
    // Entry e (far partition Q - 1 - e) times delay-line position e, which
    // holds long block j - (Q - 1 - e).
    multiplyAccumulate(mFarPartitions, mFarDelayLines, mFarAccumulatorRe, mFarAccumulatorIm, mNumChannels, 0,
                       mNumFarPartitions, 0, b);
    const unsigned int ring = 4 * b;
    const unsigned int start = (mBlocksTransformed * kBlock + b) & (ring - 1);
    for (unsigned int c = 0; c < mNumChannels; ++c)
    {
        vDVN_FFT::Inv_CtoR_execute(mLongInverseFFT.get(), mFarAccumulatorRe[c], mFarAccumulatorIm[c], transform);
        // Overlap-add in the ring: the upper half meets the next block's lower.
        float* out = mFarOutput[c];
        const unsigned int first = std::min(2 * b, ring - start);
        vDVN_vAdd(transform, out + start, first);
        if (first < 2 * b)
            vDVN_vAdd(transform + first, out, 2 * b - first);
    }
}

void PartitionedConvolver::accumulate(unsigned int first, unsigned int last, int positionOffset)
{
    multiplyAccumulate(mPartitions, mDelayLines, mAccumulatorRe, mAccumulatorIm, mNumChannels, first, last,
                       positionOffset, kBlock);
}

void PartitionedConvolver::inverseAccumulator(unsigned int c)
{
    float* out = mInverseOutput.data();
    vDVN_FFT::Inv_CtoR_execute(mInverseFFT.get(), mAccumulatorRe[c], mAccumulatorIm[c], out);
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
            if (mLongBlock > 0)
            {
                // This is output block (newest transformed + 2).
                const unsigned int at = ((mBlocksTransformed + 1) * kBlock) & (4 * mLongBlock - 1);
                float* far = mFarOutput[c] + at;
                for (unsigned int i = 0; i < kBlock; ++i)
                    block[i] += far[i];
                std::memset(far, 0, kBlock * sizeof(float));
            }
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
