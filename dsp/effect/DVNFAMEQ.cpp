/*
 * Turns a dB-per-bin response into FIR taps and convolves float audio with them, fading between
 * two filter banks when the taps change. A response goes from mResponse through designKernel()
 * into mKernel, and updateKernel(), run at the start of each float process() call, loads it into
 * the bank that is not sounding. mResponsePending marks a response not yet designed and
 * mKernelReady a kernel not yet loaded; mCrossfading holds back both steps while both banks are in
 * use. setup() has to come first: until mKernel exists, responses and audio are ignored.
 */
#include "dsp/effect/DVNFAMEQ.h"

#include "dsp/DVNFIRDesigner.h"
#include "dsp/effect/DVNFAMEQConvolution.h"
#include "platform/accelerate/Accelerate.h"
#include "vector/vDVN_Arithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

template class DVNFAMEQBase<double>;

using EQ = DVNFAMEQ<float, double>;

namespace
{
// Full-scale crossfade rate in units per second: 0 to 1 in 75 ms.
constexpr double kDefaultCrossfadeRate = 13.333333333333334;
// Responses are limited to this many dB either way before the design.
constexpr double kResponseLimitDb = 300.0;
// A response whose largest magnitude is below this is flat: the identity kernel.
constexpr double kFlatResponseDb = 1e-6;
} // namespace

// loadKernel() takes this level relative to the largest tap and skips partitions whose summed tap
// magnitudes do not exceed it.
EQ::DVNFAMEQ() : mSilenceThresholdDb(-144.4944f) {}

EQ::~DVNFAMEQ() = default;

void EQ::setup(const DVNAudioConfig& config, unsigned int fftSize, bool linearPhase, double windowFactor)
{
    const unsigned int blockSize = config.blockSize;
    mLinearPhase = linearPhase;
    mFFTSize = fftSize;
    mNumBins = fftSize / 2;
    mNumChannels = config.numChannels;
    mMaxBlockSize = blockSize;
    mSampleRate = config.sampleRate;

    mFadeInGains = DVNArray<float>(blockSize, true);

    DVNAudioConfig rampConfig;
    rampConfig.blockSize = blockSize;
    rampConfig.sampleRate = config.sampleRate;
    mCrossfadeRamp = std::make_unique<DVNEasingFloat<float>>(rampConfig);
    mCrossfadeRamp->mRange = 1.0f;
    mCrossfadeRamp->mRate = static_cast<float>(kDefaultCrossfadeRate / config.sampleRate);
    mCrossfadeRamp->mMinBound = 0.0f;
    mCrossfadeRamp->mMaxBound = 1.0f;

    // Made in direct mode too, since reset() calls both without checking the mode.
    mConvolverA = std::make_unique<PartitionedConvolver>(mNumChannels, fftSize);
    mConvolverB = std::make_unique<PartitionedConvolver>(mNumChannels, fftSize);

    mDirectMode = fftSize <= kDirectModeMaxLength;
    if (mDirectMode)
    {
        mDirectA = std::make_unique<DirectConvolver>(mNumChannels, blockSize, fftSize);
        mDirectB = std::make_unique<DirectConvolver>(mNumChannels, blockSize, fftSize);
    }
    else
    {
        mDirectA.reset();
        mDirectB.reset();
    }

    mKernel = std::make_unique<FIRKernel>(fftSize);
    makeIdentityKernel();

    mFadeOutBuffer = std::make_unique<DVNAudioBuffer<float>>(mNumChannels, blockSize);
    mConversionBuffer = DVNAudioBuffer<float>(mNumChannels, blockSize);

    mDesignBuffer = DVNArray<double>(fftSize, true);
    mResponse = DVNArray<double>(mNumBins, true);
    mFadeOutGains = DVNArray<float>(blockSize, true);
    mWindow = DVNArray<double>(fftSize, true);
    mFloatKernel = DVNArray<float>(fftSize, true);

    if (fftSize >= 2)
    {
        // The window factor is scaled by kernel length: 8192 taps give windowFactor x 7.5, or x
        // 3.75 in linear phase. Shorter kernels get a larger beta and so a stronger taper.
        double beta = windowFactor * 61440.0 / static_cast<double>(fftSize);
        if (linearPhase)
            beta *= 0.5;
        // Minimum phase: the falling half (1 at tap 0); linear phase: symmetric.
        kaiserWindow(mWindow.data(), fftSize, !linearPhase, beta);
    }
    else if (fftSize == 1)
        mWindow[0] = 1.0;

    mDesigner = std::make_unique<DVNFIRDesigner>(&mSampleRate, fftSize, linearPhase);

    if (linearPhase)
    {
        // Prefilled with N/2 zeros, the ring hands each ramp value back N/2 samples after it was
        // written, which is the linear-phase kernel's group delay.
        mGainDelay = std::make_unique<DVNRingBuffer<float>>(1, blockSize + fftSize, false);
        mGainDelay->writeValue(mNumBins, 0.0f);
    }
    else
        mGainDelay.reset();

    mTailCounter = 0;
    mTargetIsIdentity = false;
    mResponsePending = false;
    // The identity kernel counts as ready, so the first updateKernel() loads it, or a design that
    // has replaced it, into idle bank B and makes that bank current.
    mKernelReady = true;
    mCrossfading = false;
    mBankACurrent = true;
    mJustSetUp = true;
}

void EQ::makeIdentityKernel()
{
    FIRKernel& k = *mKernel;
    k.mTaps.clear();
    // The linear-phase impulse sits at the centre, so a flat response has the same delay as a
    // designed one: 1024 taps put it at tap 512.
    if (k.mLength > 0)
        k.mTaps[mLinearPhase ? k.mLength / 2 : 0] = 1.0f;
    k.mIdentity = true;
}

void EQ::reset()
{
    if (!mKernel)
        return;
    updateKernel(false);
    if (mDirectMode)
        (mBankACurrent ? mDirectA : mDirectB)->clear();
    mConvolverA->reset();
    mConvolverB->reset();
}

void EQ::setSmoothingMs(double milliseconds)
{
    if (!mCrossfadeRamp)
        return;
    // The rate is per sample: 75 ms at 48 kHz gives 1000 / 75 / 48000, about 0.000278, so the ramp
    // takes 3600 samples. The test below is negated so that NaN also counts as immediate.
    const float ms = static_cast<float>(milliseconds);
    // Zero (or a nonsensical negative time) makes the next crossfade immediate.
    if (!(ms > 0.0f))
        mCrossfadeRamp->mRate = std::numeric_limits<float>::infinity();
    else
        mCrossfadeRamp->mRate = static_cast<float>(1000.0 / static_cast<double>(ms) / mSampleRate);
    mCrossfadeRamp->mRange = 1.0f;
}

unsigned int EQ::getNumBins() const
{
    return mNumBins;
}

void EQ::getBinFrequencies(double* out) const
{
    if (mFFTSize == 0 || out == nullptr)
        return;
    for (unsigned int k = 0; k < mNumBins; ++k)
        out[k] = static_cast<double>(k) * mSampleRate / static_cast<double>(mFFTSize);
}

void EQ::setResponse(const double* decibels)
{
    if (!mKernel)
        return;
    if (decibels)
        std::memcpy(mResponse.data(), decibels, static_cast<std::size_t>(mNumBins) * sizeof(double));
    else
        mResponse.clear();
    if (!mCrossfading)
        designKernel();
    else
        mResponsePending = true;
}

void EQ::setResponseFromCurve(double* frequencies, const double* gainsDb, unsigned int count)
{
    if (!mKernel || count == 0 || frequencies == nullptr || gainsDb == nullptr)
        return;
    const double nyquist = mSampleRate * 0.5;
    for (unsigned int i = 0; i < count; ++i)
        frequencies[i] = std::min(std::max(frequencies[i], 1.0), nyquist);

    // Borrowed as scratch: it has room for twice mNumBins, and setResponse() copies the values out
    // before designKernel() overwrites it.
    double* values = mDesignBuffer.data();
    const double last = static_cast<double>(mNumBins > 1 ? mNumBins - 1 : 1);
    // j is kept from bin to bin because x never falls, so the points are walked once in all.
    unsigned int j = 1;
    for (unsigned int i = 0; i < mNumBins; ++i)
    {
        const double x = std::max(1.0, static_cast<double>(i) / last * nyquist);
        double v;
        if (frequencies[0] >= x)
            v = gainsDb[0];
        else if (x > frequencies[count - 1])
            v = gainsDb[count - 1];
        else
        {
            // f[j - 1] < x <= f[j]: the first frequency at or above x.
            while (j < count && frequencies[j] < x)
                ++j;
            // Reaching this branch needs at least two points, and f[j - 1] < x <= f[j] keeps the
            // divisor above zero even when clipping has made neighbours equal. With 0 dB at 100 Hz
            // and 12 dB at 10 kHz, x = 1000 Hz gives t = 0.5 and so 6 dB.
            const double l0 = std::log(frequencies[j - 1]);
            const double t = (std::log(x) - l0) / (std::log(frequencies[j]) - l0);
            v = t * gainsDb[j] + (1.0 - t) * gainsDb[j - 1];
        }
        values[i] = v;
    }
    this->setResponse(values);
}

void EQ::designKernel()
{
    const double* response = mResponse.data();
    double peak = 0.0;
    for (unsigned int k = 0; k < mNumBins; ++k)
    {
        const double m = std::fabs(response[k]);
        if (m > peak) // NaN never counts
            peak = m;
    }
    // A response made only of NaN leaves peak at 0 and so ends up here as flat.
    if (peak < kFlatResponseDb)
        makeIdentityKernel();
    else
    {
        double* magnitude = mDesigner->getMagnitudeInput();
        for (unsigned int k = 0; k < mNumBins; ++k)
        {
            const double v = response[k];
            // A NaN value would poison the whole kernel: it counts as 0 dB.
            magnitude[k] = std::isnan(v) ? 0.0 : std::min(std::max(v, -kResponseLimitDb), kResponseLimitDb);
        }
        mDesigner->design(mDesignBuffer.data(), true);
        vDVN_vMul(mWindow.data(), mDesignBuffer.data(), mFFTSize);
        vDSP_vdpsp(mDesignBuffer.data(), 1, mFloatKernel.data(), 1, mFFTSize);
        std::memcpy(mKernel->mTaps.data(), mFloatKernel.data(), static_cast<std::size_t>(mFFTSize) * sizeof(float));
        mKernel->mIdentity = false;
    }
    mResponsePending = false;
    mKernelReady = true;
}

void EQ::updateKernel(bool crossfade)
{
    mJustSetUp = false;
    if (mResponsePending && !mCrossfading)
        designKernel();
    if (!mKernelReady || mCrossfading)
        return;

    mTargetIsIdentity = mKernel->mIdentity;
    const bool loadA = !mBankACurrent;
    if (mDirectMode)
    {
        DirectConvolver& bank = loadA ? *mDirectA : *mDirectB;
        bank.clear();
        std::memcpy(bank.mKernel.mTaps.data(), mKernel->mTaps.data(),
                    static_cast<std::size_t>(std::min(bank.mKernel.mLength, mKernel->mLength)) * sizeof(float));
        bank.mKernel.mIdentity = false;
    }
    else
    {
        PartitionedConvolver& bank = loadA ? *mConvolverA : *mConvolverB;
        bank.reset();
        // A minimum-phase identity leaves the samples as they are, so filterBank() can skip the
        // convolution. The linear-phase identity is a delay of N/2 samples and has to be
        // convolved.
        if (mKernel->mIdentity && !mLinearPhase)
            bank.mBypass = true;
        else
            bank.loadKernel(mKernel->mTaps.data(), mKernel->mLength, mSilenceThresholdDb);
    }

    DVNEasingFloat<float>& ramp = *mCrossfadeRamp;
    if (crossfade)
    {
        ramp.jump(0.0f);
        ramp.mJumpNext = false;
        ramp.setTargetValue(1.0f, 0.25f);
        mCrossfading = true;
    }
    else
    {
        ramp.jump(1.0f);
        mBankACurrent = !mBankACurrent;
        mCrossfading = false;
    }
    if (mLinearPhase)
    {
        // Each kernel change starts the gain delay afresh with N/2 zeros; values left from an
        // earlier fade would otherwise be applied to this one's output.
        mGainDelay->reset();
        mGainDelay->writeValue(mNumBins, 0.0f);
        mTailCounter = 0;
    }
    mKernelReady = false;
}

void EQ::filterBank(bool bankA, DVNAudioBuffer<float>& buffer, unsigned int n)
{
    if (mDirectMode)
    {
        (bankA ? mDirectA : mDirectB)->process(buffer, buffer, n, 0);
        return;
    }
    PartitionedConvolver& bank = bankA ? *mConvolverA : *mConvolverB;
    if (bank.mBypass)
        return;
    constexpr unsigned int block = PartitionedConvolver::kBlock;
    if (n <= block)
    {
        bank.process(buffer, buffer, n, 0);
        return;
    }
    // Cut at partition boundaries so that aligned blocks take the FFT head.
    unsigned int offset = 0;
    unsigned int remaining = n;
    while (remaining > 0)
    {
        // With 100 samples already waiting and n = 300, the pieces are 28, 128, 128 and 16.
        const unsigned int fill = bank.getInputFill();
        const unsigned int piece = fill + remaining < block ? remaining : block - fill;
        bank.process(buffer, buffer, piece, offset);
        offset += piece;
        remaining -= piece;
    }
}

void EQ::computeGains(const float* ramp, unsigned int n)
{
    const int count = static_cast<int>(n);
    vvsqrtf(mFadeInGains.data(), ramp, &count);
    float* out = mFadeOutGains.data();
    // The clamp keeps the square root real should the ramp slightly exceed 1.
    for (unsigned int i = 0; i < n; ++i)
        out[i] = std::max(0.0f, 1.0f - ramp[i]);
    vvsqrtf(out, out, &count);
}

bool EQ::process(DVNAudioBuffer<float>& buffer, unsigned int numSamples)
{
    if (!mKernel || buffer.getNumChannels() < mNumChannels)
        return false;
    // mJustSetUp is read before the call clears it, so the first block after setup() starts on its
    // kernel without a fade.
    updateKernel(!mJustSetUp);
    const bool result = mTargetIsIdentity ? mLinearPhase : true;
    // The work buffers hold mMaxBlockSize samples; anything past that in the caller's buffer is
    // left as it was.
    const unsigned int n = std::min(numSamples, mMaxBlockSize);
    if (n == 0)
        return result;

    if (!mCrossfading)
    {
        filterBank(mBankACurrent, buffer, n);
        return result;
    }

    DVNEasingFloat<float>& ramp = *mCrossfadeRamp;
    ramp.process(n);
    const float* r = ramp.getBuffer();
    if (mLinearPhase)
    {
        const float* const channels[1] = {r};
        mGainDelay->write(channels, 0, n);
    }
    computeGains(r, n);
    DVNAudioBuffer<float>& fadeOut = *mFadeOutBuffer;
    // Gains are applied before and after each bank, so they multiply: at r = 0.25 the products are
    // 0.866 x 0.866 = 0.75 and 0.5 x 0.5 = 0.25, which add up to 1. The faded-out copy must come
    // first, since the fade-in overwrites buffer.
    for (unsigned int c = 0; c < mNumChannels; ++c)
    {
        vDVN_vMul(buffer[c], mFadeOutGains.data(), fadeOut[c], n);
        vDVN_vMul(mFadeInGains.data(), buffer[c], n);
    }
    filterBank(mBankACurrent, fadeOut, n);
    filterBank(!mBankACurrent, buffer, n);
    // Overwrites both gain arrays with those from N/2 samples ago, so the output meets the gains
    // its input had; in minimum phase the input gains are used again.
    if (mLinearPhase)
        computeGains(mGainDelay->getReadPointer(0), n);
    for (unsigned int c = 0; c < mNumChannels; ++c)
    {
        vDVN_vMul(mFadeOutGains.data(), fadeOut[c], n);
        vDVN_vMul(mFadeInGains.data(), buffer[c], n);
        vDVN_vAdd(fadeOut[c], buffer[c], n);
    }

    // The smoothed value reports its ramp until the call after the one that
    // reached the target; a ramp that has arrived at 1 has ended here.
    if (!ramp.isRamping() || ramp.mCurrent >= 1.0f)
    {
        // Linear phase: the output gains lag the ramp by the kernel's group
        // delay, so the crossfade runs N/2 samples longer.
        if (mLinearPhase && mTailCounter < mNumBins)
            mTailCounter += n;
        else
        {
            // The new bank becomes current and the old one idle. In linear phase with mNumBins 512
            // and n = 256, the block where the ramp arrives counts 256, the next 512, and the
            // third swaps the banks.
            mBankACurrent = !mBankACurrent;
            mCrossfading = false;
        }
    }
    if (mLinearPhase)
        mGainDelay->consume(n);
    return true;
}

void EQ::process(DVNAudioBuffer<double>& buffer, unsigned int numSamples)
{
    if (!mKernel)
        return;
    const unsigned int n = std::min(numSamples, mMaxBlockSize);
    const unsigned int b = buffer.getNumChannels();
    const unsigned int f = mNumChannels;
    if (b == f)
    {
        for (unsigned int i = 0; i < f; ++i)
            vDSP_vdpsp(buffer[i], 1, mConversionBuffer[i], 1, n);
    }
    else if (b == 1)
    {
        for (unsigned int i = 0; i < f; ++i)
            vDSP_vdpsp(buffer[0], 1, mConversionBuffer[i], 1, n);
    }
    else
    {
        const unsigned int count = std::min(b, f);
        for (unsigned int i = 0; i < count; ++i)
            vDSP_vdpsp(buffer[i], 1, mConversionBuffer[i], 1, n);
        for (unsigned int i = count; i < f; ++i)
            std::memset(mConversionBuffer[i], 0, static_cast<std::size_t>(n) * sizeof(float));
    }

    // False means the audio is unchanged, so the doubles keep their full precision instead of
    // being overwritten by their float copies.
    if (!process(mConversionBuffer, n))
        return;

    if (f == b)
    {
        for (unsigned int i = 0; i < b; ++i)
            vDSP_vspdp(mConversionBuffer[i], 1, buffer[i], 1, n);
    }
    else if (f == 1)
    {
        for (unsigned int i = 0; i < b; ++i)
            vDSP_vspdp(mConversionBuffer[0], 1, buffer[i], 1, n);
    }
    else
    {
        // Channels beyond the filter's count keep their unfiltered input.
        const unsigned int count = std::min(b, f);
        for (unsigned int i = 0; i < count; ++i)
            vDSP_vspdp(mConversionBuffer[i], 1, buffer[i], 1, n);
    }
}
