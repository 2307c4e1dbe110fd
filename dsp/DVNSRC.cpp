/*
 * Converts blocks of float audio from one sample rate to another through a single low-pass filter.
 * setup picks a mode from the two rates, sizes and designs the filter, and allocates buffers and a
 * ring queue primed with zeros. Unless the rates are equal, process copies the input to a private
 * buffer and passes it to one of three paths, which queue it, work out how many outputs the queue
 * allows, filter, and consume inputs no longer needed. What stays queued is the filter history for
 * the next block, so blocks must arrive in order and one object serves one stream.
 */
#include "dsp/DVNSRC.h"

#include "dsp/DVNFIRDesigner.h"
#include "platform/accelerate/Accelerate.h"
#include "vector/DVNDispatch.h"
#include "vector/DVNFFT.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace
{
constexpr double kPi = 3.141592653589793;

[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

// Euclid's algorithm: for 48000 and 44100 the remainders run 3900, 1200, 300, 0, so the result is
// 300.
unsigned int gcd(unsigned int a, unsigned int b)
{
    while (b != 0)
    {
        const unsigned int r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// Saturates because casting an out-of-range double to an integer is undefined. The negated first
// test also sends NaN to 0.
unsigned int toUnsigned(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= 4294967295.0)
        return 0xffffffffu;
    return static_cast<unsigned int>(v);
}

// The overloads select the BLAS routine for T. A source stride above 1 gathers spaced samples; a
// destination stride above 1 scatters them and leaves the entries between untouched.
void strideCopy(int n, const float* x, int incX, float* y, int incY) { cblas_scopy(n, x, incX, y, incY); }
void strideCopy(int n, const double* x, int incX, double* y, int incY) { cblas_dcopy(n, x, incX, y, incY); }
} // namespace

template <typename T>
DVNSRC<T>::~DVNSRC() = default;

// chooseFilterSpec reads these values during setup, so a later call does not alter a filter
// already designed. They replace the whole quality row, but phase type 1 still adds its 12 dB on
// top.
template <typename T>
void DVNSRC<T>::setFilterSpec(double attenuationDb, double passband, double stopband)
{
    mSpecAttenuation = attenuationDb;
    mSpecPassband = passband;
    mSpecStopband = stopband;
    mUseSpec = true;
}

template <typename T>
unsigned int DVNSRC<T>::getLatency() const
{
    if (!mSetupSuccess || mMode == 0 || mFractional)
        return 0;
    // With N = 481 and a ratio of 2 this gives 240 + 2 = 242 output samples up, and 240 - 2 + 1 =
    // 239 input samples down. The extra factor when up-sampling comes from the newest input
    // sample, which processUp leaves unused until the next block.
    const unsigned int factor = static_cast<unsigned int>(mRatio);
    if (mMode == 1)
        return (mFilterLength - 1) / 2 + factor;
    return (mFilterLength - 1) / 2 - factor + 1;
}

// mSetupSuccess is set last, so if the filter design or an allocation throws, process still
// refuses to run and setup can be called again.
template <typename T>
int16_t DVNSRC<T>::setup(const unsigned int* sourceLength, const unsigned int* destLength, unsigned int numChannels,
                         unsigned int quality, unsigned int phaseType, double sourceRate, double destRate)
{
    // A working converter is never touched by a second call.
    if (mSetupSuccess)
        fail("DVNSRC: can't call setup twice");
    if (!(sourceRate >= 8000.0))
        fail("DVNSRC: source Sr is out of bounds");
    if (!(destRate >= 8000.0))
        fail("DVNSRC: dest Sr is out of bounds");
    // Exactly one length must be given.
    if ((sourceLength == nullptr) == (destLength == nullptr))
        return 1;

    mNumChannels = numChannels;
    mInPos = 0;
    mOutPos = 0;
    // The gcd below works on whole numbers, so fractions of a hertz are dropped first: 44100.7
    // becomes 44100.
    mSourceRate = std::floor(sourceRate);
    mDestRate = std::floor(destRate);
    const double r = mDestRate / mSourceRate;

    // Mode 0 has no filter, queue or work buffers, so process and reset must return before they
    // touch any of those pointers.
    if (r == 1.0)
    {
        mMode = 0;
        mFractional = false;
        const unsigned int length = destLength ? *destLength : *sourceLength;
        mMaxSourceLength = length;
        mMaxDestLength = length;
        mSetupSuccess = true;
        return 0;
    }
    mMode = r > 1.0 ? 1u : 2u;
    mRatio = r > 1.0 ? r : 1.0 / r;
    mFractional = mRatio != std::floor(mRatio);
    if (mFractional)
    {
        // Reduces the rates to the smallest L/M. 44100 to 48000 has gcd 300, which gives up factor
        // 160 and down factor 147.
        const unsigned int g = gcd(static_cast<unsigned int>(mSourceRate), static_cast<unsigned int>(mDestRate));
        mUpFactor = static_cast<unsigned int>(std::round(mDestRate / g));
        mDownFactor = static_cast<unsigned int>(std::round(mSourceRate / g));
    }
    mPhaseType = phaseType;
    chooseFilterSpec(quality);
    designFilter();

    const unsigned int n = mFilterLength;
    const unsigned int q = static_cast<unsigned int>(std::ceil(mRatio));
    // Fractional ratios produce a varying number of samples per block, so f adds q samples of
    // slack to the length limits. 512 inputs from 44100 to 48000 allow 2 + floor(557.28) = 559
    // outputs.
    const unsigned int f = mFractional ? 1u : 0u;
    if (mMode == 1)
    {
        if (destLength)
        {
            mMaxDestLength = *destLength;
            mMaxSourceLength = toUnsigned(std::ceil((static_cast<double>(*destLength) + f * q) / mRatio));
        }
        else
        {
            mMaxSourceLength = *sourceLength;
            mMaxDestLength = f * q + toUnsigned(std::floor(static_cast<double>(*sourceLength) * mRatio));
        }
        // The history is the run of zeros queued ahead of the first block so that it can produce
        // output straight away. 481 taps at ratio 2 need ceil(240.5) = 241 input samples, since
        // the taps between them meet stuffed zeros.
        mHistory = mFractional ? n / mUpFactor : toUnsigned(std::ceil(static_cast<double>(n) / mRatio));
    }
    else
    {
        if (destLength)
        {
            mMaxDestLength = *destLength;
            mMaxSourceLength = f * q + toUnsigned(std::floor(static_cast<double>(*destLength) * mRatio));
        }
        else
        {
            mMaxSourceLength = *sourceLength;
            mMaxDestLength = toUnsigned(std::ceil((static_cast<double>(f * q) + *sourceLength) / mRatio));
        }
        // Integer down-sampling filters at the input rate, so its history is the full filter
        // length.
        mHistory = mFractional ? n / mUpFactor : n;
    }

    mInput = std::make_unique<DVNAudioBuffer<T>>(mNumChannels, mMaxSourceLength);
    // Holds the history, one largest block, and q samples of slack for inputs the previous block
    // could not use yet.
    mSourceCirc = std::make_unique<DVNRingBuffer<T>>(mNumChannels, mHistory + mMaxSourceLength + q, false);
    mSourceCirc->writeValue(mHistory, T(0));
    mDestCapacity = q + mMaxDestLength;
    mOutput = std::make_unique<DVNAudioBuffer<T>>(mNumChannels, mDestCapacity);
    mPhaseTaps = DVNArray<T>(n, true);
    if (mMode == 1 && !mFractional)
    {
        mConvolver = std::make_unique<DVNConvolver<T>>(n);
        mConvolver->setKernel(mFilter.data(), n, true);
        // The convolver needs count + n - 1 inputs for count outputs. processUp writes one entry
        // in L and relies on the entries between them staying zero.
        mUpsampleWork = DVNArray<T>(mDestCapacity + n - 1, true);
    }
    if constexpr (std::is_same_v<T, float>)
    {
        // The primed zeros count as silence already received, so a stream that begins with zeros
        // is silent from its first block.
        mSilentCount = mHistory;
        mSilenceDetection = true;
        mSilent = false;
    }
    mSetupSuccess = true;
    return 0;
}

// Takes attenuation a in dB and band edges p and s as fractions of half the lower rate, from the
// table or the explicit spec, and derives the cutoff, filter length and Kaiser beta from them.
template <typename T>
void DVNSRC<T>::chooseFilterSpec(unsigned int quality)
{
    const double fmin = std::min(mSourceRate, mDestRate);
    double a = 162.0, p = 0.93, s = 1.02;
    switch (quality)
    {
    // The passband edge follows the lower rate but stays within 0.75 and 0.9: 44100 gives about
    // 0.886, 48000 about 0.814, and 96000 would give 0.407 and is raised to 0.75.
    case 0: a = 132.0; p = std::min(std::max(40000.0 / fmin * 0.9771, 0.75), 0.9); s = 1.02; break;
    case 1: a = 120.0; p = std::min(std::max(38000.0 / fmin * 0.9771, 0.75), 0.9); s = 1.02; break;
    case 2: a = 162.0; p = 0.93; s = 1.02; break;
    case 3: a = 168.0; p = 0.93; s = 1.01; break;
    case 4: a = 186.0; p = 0.93; s = 1.01; break;
    case 5: a = 192.0; p = 0.93; s = 0.997; break;
    case 6: a = 120.0; p = 0.9070294784580499; s = 1.09297052154195; break;
    case 7: a = 100.0; p = 0.4985; s = 1.02; break;
    // Keeps the passband edge at 10 kHz for any rate: at 48000 it is 10000 / 24000, about 0.417.
    case 8: a = 100.0; p = 10000.0 / (fmin * 0.5); s = 1.02; break;
    // An unknown quality keeps the initial values, which equal those of quality 2.
    default: break;
    }
    if (mUseSpec)
    {
        a = mSpecAttenuation;
        p = mSpecPassband;
        s = mSpecStopband;
    }
    if (mPhaseType == 1)
        a += 12.0;
    mPassband = p;
    mStopband = s;

    // Dividing by g rescales the edges to half the rate the filter runs at, which is L times the
    // source rate for fractional ratios and the higher of the two rates for integer ones.
    const double g = mFractional ? static_cast<double>(std::max(mUpFactor, mDownFactor)) : mRatio;
    const double d = mFractional ? static_cast<double>(mDownFactor) : std::floor(mRatio);
    mCutoff = (p + s) / 2.0 / g;
    const double halfTransition = s / g - mCutoff;
    // Kaiser's length estimate, rounded up so that N - 1 is a multiple of 2d. That makes N odd and
    // lets processUp divide by L without remainder. Quality 2 at ratio 2: cutoff 0.4875, half
    // transition 0.0225, 476.9 / 4 rounds up to 120, so N = 120 * 4 + 1 = 481.
    const double taps = std::ceil(((a - 7.95) / 14.357078426905355) / halfTransition / (2.0 * d));
    const double length = taps * 2.0 * d + 1.0;
    // The tests are written so that NaN fails them too. Equal band edges divide by zero and give
    // an infinite length, which must not reach the integer cast.
    if (!(taps >= 0.0) || !(length < 16777216.0))
        throw std::bad_alloc();
    mFilterLength = static_cast<unsigned int>(length);
    mBeta = (a - 8.7) * 0.1102;
    mAttenuation = a;
}

// Works in double whatever T is and rounds to T only in the last loop, after all scaling.
template <typename T>
void DVNSRC<T>::designFilter()
{
    const unsigned int n = mFilterLength;
    const double c = mCutoff;
    std::vector<double> t(n), h(n), window(n);
    // N is odd, so the ramp covers whole numbers from -(n / 2) to n / 2 and is exactly 0 at the
    // middle tap.
    const double start = -static_cast<double>(n / 2), step = 1.0;
    vDSP_vrampD(&start, &step, t.data(), 1, n);
    vDVN_simd->vsMul(t.data(), c, t.data(), n);
    vDVN_simd->vsMul(t.data(), kPi, t.data(), n);
    const int count = static_cast<int>(n);
    vvsin(h.data(), t.data(), &count);
    // The middle tap would be 0 / 0. Setting both parts to 1 gives the limit of sin(t) / t.
    for (unsigned int i = 0; i < n; ++i)
        if (t[i] == 0.0)
        {
            h[i] = 1.0;
            t[i] = 1.0;
        }
    // vDSP_vdivD takes the divisor first, so this is sin(t) / t.
    vDSP_vdivD(t.data(), 1, h.data(), 1, h.data(), 1, n);
    vDVN_simd->vsMul(h.data(), c, h.data(), n);
    kaiserWindow(window.data(), n, false, mBeta);
    vDVN_simd->vMul(window.data(), h.data(), n);

    if (mPhaseType == 1)
    {
        // Phase type 1 keeps only the magnitude response and lets the designer build a new kernel
        // from it. f is the first power of two not below n, so 481 taps give f = 512, a 4096-point
        // transform and 2048 magnitude bins.
        unsigned int f = 1;
        while (f < n)
            f <<= 1;
        const unsigned int size = 8 * f;
        std::vector<double> re(size, 0.0), im(size, 0.0), outRe(size), outIm(size), magnitude(4 * f);
        std::copy(h.begin(), h.end(), re.begin());
        vDVN_FFT::Fwd_CtoC<double> forward(size);
        forward.execute(re.data(), im.data(), outRe.data(), outIm.data());
        vDSP_vdistD(outRe.data(), 1, outIm.data(), 1, magnitude.data(), 1, 4 * f);
        DVNFIRDesigner designer(nullptr, size, false);
        double* bins = designer.getMagnitudeInput();
        for (unsigned int k = 0; k < 4 * f; ++k)
            bins[k] = std::min(std::max(magnitude[k], 1.0000000000000013e-15), 999999999999998.9);
        std::vector<double> kernel(size);
        designer.design(kernel.data(), false);
        // Truncating to n keeps the filter length already chosen, on which the history and buffer
        // sizes depend.
        std::copy(kernel.begin(), kernel.begin() + n, h.begin());
    }

    // With the kernel reversed, a plain dot product over samples in time order performs the
    // convolution.
    vDSP_vrvrsD(h.data(), 1, n);
    double sum = 0.0;
    vDSP_sveD(h.data(), 1, &sum, n);
    // Scales to unit gain at DC. Where zeros are stuffed between inputs, only one sample in L
    // carries signal, so the gain is multiplied by L to restore the level.
    double k = 1.0 / sum;
    if (mFractional)
        k *= mUpFactor;
    else if (mMode == 1)
        k *= mRatio;
    if (k != 1.0)
        vDVN_simd->vsMul(h.data(), k, h.data(), n);
    mFilter = DVNArray<T>(n, true);
    for (unsigned int i = 0; i < n; ++i)
        mFilter[i] = static_cast<T>(h[i]);
}

// Maps channels one to one when the counts match and copies mono to every channel. Otherwise
// surplus input channels are dropped, and converter channels without a source are not written
// here.
template <typename T>
void DVNSRC<T>::bringInput(const DVNAudioBuffer<float>& input, unsigned int n)
{
    const unsigned int inChannels = input.getNumChannels();
    const unsigned int own = mNumChannels;
    for (unsigned int j = 0; j < own; ++j)
    {
        const float* src = nullptr;
        if (inChannels == own)
            src = input.getChannel(j);
        else if (inChannels == 1)
            src = input.getChannel(0);
        else if (j < inChannels)
            src = input.getChannel(j);
        if (src == nullptr)
            continue;
        if constexpr (std::is_same_v<T, double>)
            vDSP_vspdp(src, 1, mInput->getChannel(j), 1, n);
        else
            std::memcpy(mInput->getChannel(j), src, static_cast<std::size_t>(n) * sizeof(float));
    }
}

// Mirrors bringInput: a mono converter feeds every output channel, and output channels without a
// source keep their contents.
template <typename T>
void DVNSRC<T>::bringOutput(DVNAudioBuffer<float>& output, unsigned int n)
{
    const unsigned int outChannels = output.getNumChannels();
    const unsigned int own = mNumChannels;
    for (unsigned int j = 0; j < outChannels; ++j)
    {
        const T* src = nullptr;
        if (own == outChannels)
            src = mOutput->getChannel(j);
        else if (own == 1)
            src = mOutput->getChannel(0);
        else if (j < own)
            src = mOutput->getChannel(j);
        if (src == nullptr)
            continue;
        if constexpr (std::is_same_v<T, double>)
            vDSP_vdpsp(src, 1, output.getChannel(j), 1, n);
        else
            std::memcpy(output.getChannel(j), src, static_cast<std::size_t>(n) * sizeof(float));
    }
}

template <typename T>
void DVNSRC<T>::writeZeros(DVNAudioBuffer<float>& output, unsigned int n)
{
    for (unsigned int j = 0; j < output.getNumChannels(); ++j)
        std::memset(output.getChannel(j), 0, static_cast<std::size_t>(n) * sizeof(float));
}

// Must run after the block is queued, because it compares the run of zeros with everything the
// queue holds. Output can be skipped only when old signal has left the history too.
template <typename T>
bool DVNSRC<T>::detectSilence(unsigned int n)
{
    if constexpr (std::is_same_v<T, float>)
    {
        if (!mSilenceDetection)
            return false;
        bool allZero = true;
        for (unsigned int j = 0; j < mNumChannels && allZero; ++j)
        {
            const float* x = mInput->getChannel(j);
            // Negative zero compares equal to zero and counts as silence, while NaN fails the
            // comparison and counts as signal.
            for (unsigned int i = 0; i < n; ++i)
                if (!(x[i] == 0.0f))
                {
                    allZero = false;
                    break;
                }
        }
        if (!allZero)
        {
            mSilentCount = 0;
            mSilent = false;
            return false;
        }
        mSilentCount += n;
        mSilent = mSilentCount >= mSourceCirc->getFillCount();
        // Capping at the queue capacity stops the counter from wrapping in long silences and still
        // leaves it at or above any fill count.
        if (mSilent)
            mSilentCount = std::min(mSilentCount, mSourceCirc->getCapacity());
        return mSilent;
    }
    else
    {
        (void)n;
        return false;
    }
}

template <typename T>
int DVNSRC<T>::process(const DVNAudioBuffer<float>& input, unsigned int sourceLength, DVNAudioBuffer<float>& output,
                       unsigned int& destLength)
{
    if (!mSetupSuccess)
        fail("DVNSRC: mSetupSuccess != true");
    if (sourceLength > mMaxSourceLength)
        fail("DVNSRC: sourceLength is too big");
    const unsigned int n = sourceLength;

    if (mMode == 0)
    {
        destLength = n;
        if (&input != &output)
            output.copyFrom(input, n);
        return 0;
    }
    if (mMode != 1 && mMode != 2)
        fail("DVNSRC: Fractional conversion but not up/down.");

    bringInput(input, n);
    if (mFractional)
        processFractional(n, output, destLength);
    else if (mMode == 1)
        processUp(n, output, destLength);
    else
        processDown(n, output, destLength);
    return 0;
}

template <typename T>
void DVNSRC<T>::reset()
{
    if (!mSetupSuccess || mMode == 0)
        return;
    mInPos = 0;
    mOutPos = 0;
    // The queue as setup left it: the history as zeros, nothing else queued.
    mSourceCirc->reset();
    mSourceCirc->writeValue(mHistory, T(0));
    mUpsampleWork.clear();
    if constexpr (std::is_same_v<T, float>)
    {
        mSilentCount = mHistory;
        mSilent = false;
    }
}

template <typename T>
void DVNSRC<T>::processUp(unsigned int n, DVNAudioBuffer<float>& output, unsigned int& destLength)
{
    mSourceCirc->write(mInput->getChannels(), 0, n);
    const bool silent = detectSilence(n);
    const unsigned int l = static_cast<unsigned int>(mRatio);
    // Inputs beyond the history each yield L outputs. Consuming count / l at the end brings the
    // queue back to exactly the history length.
    const long long c = (static_cast<long long>(mSourceCirc->getFillCount()) - mHistory) * l;
    if (c < 1)
    {
        destLength = 0;
        return;
    }
    if (c > static_cast<long long>(mDestCapacity))
        fail("DVNSRC: processSrc(), destLength too big");
    const unsigned int count = static_cast<unsigned int>(c);
    destLength = count;
    const unsigned int taps = mFilterLength;
    // Number of real samples among the count + taps - 1 convolver inputs. For 481 taps, L = 2 and
    // 512 inputs it is (1024 + 480) / 2 = 752, one less than the 753 queued.
    const unsigned int k = (count + taps - 1) / l;
    const unsigned int channels = std::min(mNumChannels, output.getNumChannels());
    for (unsigned int j = 0; j < channels; ++j)
    {
        float* out = output.getChannel(j);
        if (silent)
        {
            std::memset(out, 0, static_cast<std::size_t>(count) * sizeof(float));
            continue;
        }
        strideCopy(static_cast<int>(k), mSourceCirc->getReadPointer(j), 1, mUpsampleWork.data(), static_cast<int>(l));
        if constexpr (std::is_same_v<T, double>)
        {
            double* tmp = mOutput->getChannel(j);
            mConvolver->process(mUpsampleWork.data(), tmp, count);
            vDSP_vdpsp(tmp, 1, out, 1, count);
        }
        else
        {
            mConvolver->process(mUpsampleWork.data(), out, count);
        }
    }
    mSourceCirc->consume(count / l);
}

template <typename T>
void DVNSRC<T>::processDown(unsigned int n, DVNAudioBuffer<float>& output, unsigned int& destLength)
{
    if (mSourceCirc->getFreeSpace() < n)
        fail("DVNSRC: processSrc(), mSourceCirc not enough free space");
    mSourceCirc->write(mInput->getChannels(), 0, n);
    const bool silent = detectSilence(n);
    const unsigned int m = static_cast<unsigned int>(mRatio);
    const unsigned int fill = mSourceCirc->getFillCount();
    // Counts only complete steps of m. With M = 3 and 256 new samples after an exact history, 85
    // outputs use 255 samples and one waits for the next block.
    const long long c = (static_cast<long long>(fill) - mFilterLength) / m;
    if (c < 1)
    {
        destLength = 0;
        return;
    }
    const unsigned int count = static_cast<unsigned int>(std::min<long long>(c, mDestCapacity));
    destLength = count;
    if (silent)
    {
        writeZeros(output, count);
    }
    else
    {
        const T* filter = mFilter.data();
        unsigned int j = 0;
        // Channels are filtered in pairs, and an odd last one goes through the single-channel
        // call. Starting at + m makes the last output end at m * count + N, which never exceeds
        // the fill.
        for (; j + 1 < mNumChannels; j += 2)
            vDVN_simd->vDownsample2(mSourceCirc->getReadPointer(j) + m, mSourceCirc->getReadPointer(j + 1) + m,
                                    static_cast<int>(m), filter, mFilterLength, mOutput->getChannel(j),
                                    mOutput->getChannel(j + 1), count);
        if (j < mNumChannels)
            vDVN_simd->vDownsample(mSourceCirc->getReadPointer(j) + m, static_cast<int>(m), filter, mFilterLength,
                                   mOutput->getChannel(j), count);
        bringOutput(output, count);
    }
    mSourceCirc->consume(std::min(fill, m * count));
}

// Output number k sits at k * M on a grid L times finer than the input. mInPos is the input index
// of the oldest queued sample and mOutPos the index of the next output, so phases carry on across
// blocks.
template <typename T>
void DVNSRC<T>::processFractional(unsigned int n, DVNAudioBuffer<float>& output, unsigned int& destLength)
{
    mSourceCirc->write(mInput->getChannels(), 0, n);
    const unsigned int l = mUpFactor, m = mDownFactor, taps = mFilterLength;
    const unsigned int fill = mSourceCirc->getFillCount();
    // Counts the outputs whose filter span ends before the last queued input on the fine grid.
    // 44100 to 48000 at quality 2 has 38221 taps and 238 history samples; 512 more give (160 * 750
    // - 38221) / 147 = 556.3, so 557 outputs.
    const double available = (static_cast<double>(l) * mInPos + static_cast<double>(l) * fill - taps -
                              static_cast<double>(m) * mOutPos) / m;
    const double dd = std::ceil(available);
    if (!(dd >= 1.0))
    {
        destLength = 0;
        return;
    }
    if (dd > static_cast<double>(mDestCapacity))
        fail("DVNSRC: processSrc(), destLength too big");
    const unsigned int d = static_cast<unsigned int>(dd);
    destLength = d;
    const unsigned long long e = mOutPos;
    const T* filter = mFilter.data();
    T* phaseTaps = mPhaseTaps.data();

    // Outputs that lie L apart share a filter phase, so the outer loop gathers the taps of one
    // phase once and reuses them for all channels.
    for (unsigned int i = 0; i < l && i < d; ++i)
    {
        const unsigned long long first = e + i;
        // v0 is the first input at or after the output's grid position and u the distance to it,
        // which is also the first tap used. With 160/147, output 1 is at 147, so v0 = 1 and u =
        // 13; output 160 is back at u = 0.
        const unsigned long long v0 = (first * m + l - 1) / l;
        const unsigned int u = static_cast<unsigned int>(v0 * l - first * m);
        const unsigned int h = u < taps ? (taps - u) / l : 0u;
        if (h > 0)
            strideCopy(static_cast<int>(h), filter + u, static_cast<int>(l), phaseTaps, 1);
        for (unsigned int j = 0; j < mNumChannels; ++j)
        {
            const T* src = mSourceCirc->getReadPointer(j);
            T* out = mOutput->getChannel(j);
            for (unsigned long long mm = first; mm < e + d; mm += l)
            {
                const unsigned long long v = (mm * m + l - 1) / l;
                T value = 0;
                vDVN_simd->dotProduct(src + (v - mInPos), phaseTaps, &value, h);
                out[mm - e] = value;
            }
        }
    }

    mOutPos = static_cast<unsigned int>(e + d);
    // First input the next output will read; older ones can go. After 557 outputs this is ceil(557
    // * 147 / 160) = 512.
    const unsigned long long needed = (static_cast<unsigned long long>(mOutPos) * m + l - 1) / l;
    const unsigned int diff = static_cast<unsigned int>(needed - mInPos);
    mSourceCirc->consume(std::min(fill, diff));
    bringOutput(output, d);
    mInPos += diff;

    if (mOutPos > mDestRate)
    {
        mInPos %= static_cast<unsigned int>(mSourceRate);
        mOutPos %= static_cast<unsigned int>(mDestRate);
    }
}

// The member definitions are in this source file, so only these two types link. The code also
// treats any T other than double as float when it copies raw bytes.
template class DVNSRC<float>;
template class DVNSRC<double>;
