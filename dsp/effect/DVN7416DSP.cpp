#include "dsp/effect/DVN7416DSP.h"

#include "dsp/DVNFiniteInput.h"
#include "dsp/effect/DVN7416AnalogStage.h"
#include "dsp/effect/DVNLatencySanitizer.h"
#include "dsp/effect/DVNTapeCurves.h"
#include "platform/accelerate/Accelerate.h"
#include "product/DVNParamDescriptor.h"
#include "product/DVNParamValues.h"
#include "vector/DVNDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constexpr double kTwoPi = 6.283185307179586;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// |1 - 2^(semitones / 12)| of the wow and the flutter.
constexpr double kWowSwing = 0.028383356479855015;
constexpr double kFlutterSwing = 0.004823150369352325;
constexpr double kMaxMultiplier = 256.0;
constexpr double kHissMix = 0.0010000000000000009;

double checkedRate(double rate)
{
    if (!(rate >= 30.0 && rate <= 768000.0))
        throw std::invalid_argument("DVN7416DSP: unusable sample rate");
    return rate;
}

// The smallest power of two at or above 5 ms, rounded to whole samples.
unsigned int subBlockSizeFor(double rate)
{
    const double target = std::round(0.005 * rate);
    unsigned int s = 1;
    while (static_cast<double>(s) < target)
        s <<= 1;
    return s;
}

void setupEasing(DVNEasingFloat<double>& e, double span, double perSecond, double rate)
{
    e.mRange = span;
    e.mRate = perSecond / rate;
}

void setBounds(DVNEasingFloat<double>& e, double lo, double hi)
{
    e.mMinBound = lo;
    e.mMaxBound = hi;
}

float clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// x - trunc(x). The conversion truncates toward zero exactly like trunc for
// every |x| below 2^52 and needs no library call.
inline double fracTowardZero(double x)
{
    if (std::fabs(x) < 4503599627370496.0)
        return x - static_cast<double>(static_cast<long long>(x));
    return x - std::trunc(x);
}

// Distance from x to the nearest integer; exact (1 - |x| is exact for |x| in
// [0.5, 1]), with the general form for the rare |x| >= 1.
inline double distanceToInteger(double x)
{
    const double a = std::fabs(x);
    if (a < 1.0)
        return a > 0.5 ? 1.0 - a : a;
    return std::fabs(x - std::nearbyint(x));
}

// Copies n samples of channels with the usual rule (equal counts channel by
// channel, one source channel to all, otherwise the smaller count).
void copyWithOffsets(const DVNAudioBuffer<double>& src, unsigned int srcOffset, DVNAudioBuffer<double>& dst,
                     unsigned int dstOffset, unsigned int n)
{
    const unsigned int sc = src.getNumChannels();
    const unsigned int dc = dst.getNumChannels();
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(double);
    if (sc == 1)
    {
        for (unsigned int c = 0; c < dc; ++c)
            if (dst.getChannel(c) + dstOffset != src.getChannel(0) + srcOffset)
                std::memmove(dst.getChannel(c) + dstOffset, src.getChannel(0) + srcOffset, bytes);
        return;
    }
    const unsigned int count = std::min(sc, dc);
    for (unsigned int c = 0; c < count; ++c)
        if (dst.getChannel(c) + dstOffset != src.getChannel(c) + srcOffset)
            std::memmove(dst.getChannel(c) + dstOffset, src.getChannel(c) + srcOffset, bytes);
}
} // namespace

float DVN7416DSP::noteFraction(int index)
{
    static constexpr float kNotes[16] = {1.0f,        0.75f,  2.0f / 3.0f, 0.5f,        0.375f,    1.0f / 3.0f,
                                         0.25f,       0.1875f, 1.0f / 6.0f, 0.125f,     0.09375f,  1.0f / 12.0f,
                                         0.0625f,     0.046875f, 1.0f / 24.0f, 0.03125f};
    return index >= 0 && index <= 15 ? kNotes[index] : 0.0f;
}

double DVN7416DSP::multiplierFactor(int index)
{
    return index >= 0 && index <= 8 ? static_cast<double>(1u << index) : 0.0;
}

DVN7416DSP::DVN7416DSP(const HostConfig& config, unsigned int factor)
    : DVNAbstractDSP(
          config, factor, kDSPParamDescriptors, kNumParameters, 0, 10,
          [](unsigned int i, float v) { return snapParamValue(i, v); },
          [](unsigned int i, float v) { return paramValueTo0to1(i, v); }),
      mSubBlockSize(subBlockSizeFor(checkedRate(mSampleRate))),
      mSubBlockConfig{mSubBlockSize, mSampleRate, mResetter, mNumOutputChannels},
      mWorkBuffer(mNumOutputChannels, mSubBlockSize),
      mConvertBuffer(std::max(mNumInputChannels, mNumOutputChannels), mBlockSize),
      mModulationParams{16, 2, 6, 9, 25, 7, 18, 8, 1, 4, 3, 5, 17, 21},
      mIsStereo(mNumOutputChannels >= 2),
      mSpeedSpan(5.2983174324035645),
      mSpeed(mSubBlockConfig),
      mPhaseOffset(mSubBlockConfig),
      mWowDepth(mSubBlockConfig),
      mFlutterDepth(mSubBlockConfig),
      mWetDry(mSubBlockConfig),
      mMultiplier(mSubBlockConfig),
      mShape(mSubBlockConfig),
      mRateCrossfade(mSubBlockConfig),
      mWetBuffer(mNumOutputChannels, mSubBlockSize),
      mWetBufferNew(mNumOutputChannels, mSubBlockSize),
      mDelayTimes(mNumOutputChannels, mSubBlockSize),
      mFlutterTimes(mNumOutputChannels, mSubBlockSize),
      mDryDelay(std::make_unique<DVNDelay<double>>()),
      mModPhase(mNumOutputChannels, mSubBlockSize),
      mModCosine(mNumOutputChannels, mSubBlockSize),
      mModTriangle(mNumOutputChannels, mSubBlockSize),
      mModScratch(2, mSubBlockSize),
      // The fader's gain buffer covers a whole block and at least a sub-block.
      mAnalogFade(DVNAudioConfig{std::max(mBlockSize, mSubBlockSize), mSampleRate, mResetter, mNumOutputChannels}),
      mDrive(mSubBlockConfig),
      mMakeup(mSubBlockConfig),
      mNoiseBuffer(mNumOutputChannels, mSubBlockSize),
      mModNoiseLevel(mSubBlockConfig),
      mHissLevel(mSubBlockConfig),
      mNoiseSource(mSubBlockSize, 1),
      mRandom(createSeededRandomEngine()),
      mSampleRateF(static_cast<float>(mSampleRate)),
      mRandomSpeed(kDSPParamDescriptors[kRandomSpeed].defaultValue),
      mRandomPeriod(mSampleRateF / mRandomSpeed),
      mInputGain(mSubBlockConfig),
      mOutputGain(mSubBlockConfig)
{
    const double R = mSampleRate;
    const unsigned int S = mSubBlockSize;
    const unsigned int K = mNumOutputChannels;
    mWetDelay.reserve(1);
    mWetDelay.emplace_back(mSubBlockConfig);

    // The modulated delay line, sized for the largest wow swing (depth 1,
    // multiplier 256, 0.1 Hz), the largest wet delay (500 ms) and the largest
    // flutter swing (depth 2, multiplier 256, 1.8 Hz), plus a sub-block and a
    // kernel window.
    mModDelay = std::make_unique<DVNInterpolatedDelay<double>>(factor, K, S, R);
    const double wowMax = std::ceil(kWowSwing * R * 0.5 * kMaxMultiplier / 0.10000000149011612);
    const double wetMax = std::ceil(R * 0.5);
    const double flutterMax = std::ceil(kFlutterSwing * R * 0.5 * 2.0 * kMaxMultiplier / 1.8000000268220901);
    const unsigned int capacity =
        static_cast<unsigned int>(wowMax + wetMax + flutterMax) + S + mModDelay->getInterpolator().getKernelLength();
    mModDelay->allocate(K, S, capacity - S, true);

    // Latency: the kernel's look-ahead, padded to a multiple of the factor.
    const unsigned int lookAhead = mModDelay->getLookAhead();
    mDryDelaySamples = lookAhead;
    mPreDelaySamples = factor >= 2 ? factor * ((lookAhead + factor - 1) / factor) - lookAhead : 0;
    int latency = static_cast<int>(mDryDelaySamples + mPreDelaySamples);
    if (factor >= 2)
    {
        const unsigned int pad = DVNLatencySanitizer<float>::padFor(getLatencySamples() + latency, factor);
        if (pad != 0)
        {
            auto sanitizer = std::make_unique<DVNLatencySanitizer<float>>(mMainConfig, factor, pad);
            sanitizer->reset();
            mLatencySanitizer = std::move(sanitizer);
            latency += static_cast<int>(pad);
        }
    }
    setLatencySamples(latency);

    mDryDelay->allocate(K, S, mDryDelaySamples + mPreDelaySamples, true);

    setupEasing(mMultiplier, mMultiplierSpan, mMultiplierSpan, R);
    setupEasing(mShape, 1.0, 1.0, R);
    setBounds(mShape, 0.0, 1.0);
    setupEasing(mWetDelay[0], 0.5 * R, 0.5 * R, R);
    setBounds(mWetDelay[0], 0.0, std::ceil(0.5 * R));
    setupEasing(mSpeed, mSpeedSpan, mSpeedSpan, R);
    setBounds(mSpeed, -2.3025851249694824, 2.995732307434082);
    mSpeed.addMapping(kDVNMapExp);
    setupEasing(mWowDepth, 1.0, 2.0, R);
    setBounds(mWowDepth, 0.0, 1.0);
    setupEasing(mFlutterDepth, 1.0, 2.0, R);
    setBounds(mFlutterDepth, 0.0, 2.0);
    if (mIsStereo)
    {
        mStereoPhase = std::make_unique<DVNEasingFloat<double>>(mSubBlockConfig);
        setupEasing(*mStereoPhase, 1.0, 2.0, R);
        setBounds(*mStereoPhase, 0.0, 1.0);
    }
    setupEasing(mPhaseOffset, 1.0, 2.0, R);
    setBounds(mPhaseOffset, 0.0, 1.0);
    setupEasing(mWetDry, 1.0, 6.666666666666667, R);
    setupEasing(mRateCrossfade, 1.0, 13.333333333333334, R);

    buildAnalogStage();

    const double levelSpan = 15.848931924611133;
    for (DVNEasingFloat<double>* e : {&mDrive, &mMakeup, &mModNoiseLevel, &mHissLevel})
        setupEasing(*e, levelSpan, levelSpan / 0.15, R);

    // One period of a 60 Hz hum with its 3rd and 5th harmonics; the table
    // length is the nearest whole number of samples (at least 1 at every
    // accepted rate), its frequency R / length.
    mHumPosition = 0;
    mHumLength = static_cast<unsigned int>(std::round(R / 60.0));
    mHumTable = DVNArray<double>(mHumLength, true);
    {
        const double f = R / static_cast<double>(mHumLength);
        DVNArray<double> ramp(mHumLength, true);
        DVNArray<double> t(mHumLength, true);
        const double start = 0.0, step = kTwoPi / R;
        vDSP_vrampD(&start, &step, ramp.data(), 1, mHumLength);
        const double amplitudes[3] = {0.2298793709264015, 0.02264644307593059, 0.013867558288718891};
        const int count = static_cast<int>(mHumLength);
        for (int h = 0; h < 3; ++h)
        {
            vDVN_simd->vsMul(ramp.data(), static_cast<double>(2 * h + 1) * f, t.data(), mHumLength);
            vvsin(t.data(), t.data(), &count);
            vDVN_simd->vsMulAdd(t.data(), amplitudes[h], mHumTable.data(), mHumTable.data(), mHumLength);
        }
    }

    mInputGain.addMapping(kDVNMapDecibelsToGain);
    mOutputGain.addMapping(kDVNMapDecibelsToGain);
    setupEasing(mInputGain, 24.0, 160.0, R);
    setupEasing(mOutputGain, 24.0, 160.0, R);
}

DVN7416DSP::~DVN7416DSP() = default;

// ---------------------------------------------------------------------------
// Entry points

void DVN7416DSP::process32(DVNAudioBuffer<float>& in, DVNAudioBuffer<float>& out, DVNAudioBuffer<float>*,
                           unsigned int n, bool flag)
{
    n = std::min(n, mConvertBuffer.getNumSamples());
    const unsigned int cc = mConvertBuffer.getNumChannels();
    if (n > 0)
    {
        const unsigned int ic = in.getNumChannels();
        if (ic == 1)
            for (unsigned int c = 0; c < cc; ++c)
                vDSP_vspdp(in.getChannel(0), 1, mConvertBuffer.getChannel(c), 1, n);
        else
            for (unsigned int c = 0; c < std::min(ic, cc); ++c)
                vDSP_vspdp(in.getChannel(c), 1, mConvertBuffer.getChannel(c), 1, n);
    }
    process64(mConvertBuffer, mConvertBuffer, nullptr, n, flag);
    if (n > 0)
    {
        const unsigned int oc = out.getNumChannels();
        if (cc == 1)
            for (unsigned int c = 0; c < oc; ++c)
                vDSP_vdpsp(mConvertBuffer.getChannel(0), 1, out.getChannel(c), 1, n);
        else
            for (unsigned int c = 0; c < std::min(oc, cc); ++c)
                vDSP_vdpsp(mConvertBuffer.getChannel(c), 1, out.getChannel(c), 1, n);
    }
}

void DVN7416DSP::reset()
{
    mModDelay->clear();
    mDryDelay->clear();
    resetAnalogStage();
    DVNAbstractDSP::reset();
}

void DVN7416DSP::prefault()
{
    mModDelay->prefault();
    mDryDelay->prefault();
    // The tape curves are constant data of the program, first read by the
    // tape stage on the audio thread: read one value of each page here.
    constexpr unsigned int kDoublesPerPage = 4096 / sizeof(double);
    volatile double sink = 0.0;
    for (unsigned int m = 0; m < kTapeModeCount; ++m)
    {
        for (unsigned int i = 0; i < kTapeResponsePoints; i += kDoublesPerPage)
            sink = sink + kTapeResponseCurves[m][i];
        sink = sink + kTapeResponseCurves[m][kTapeResponsePoints - 1];
        for (unsigned int i = 0; i < kTapeSaturationPoints; i += kDoublesPerPage)
            sink = sink + kTapeSaturationCurves[m][i];
        sink = sink + kTapeSaturationCurves[m][kTapeSaturationPoints - 1];
    }
    DVNAbstractDSP::prefault();
}

void DVN7416DSP::onReset()
{
    mWowPhase = mWowPhaseNew = mFlutterPhase = mFlutterPhaseNew = 0.0;
    mReseedRandom = true;
    mReseedNoise = true;
}

// A parameter's value limited to its range (NaN gives the default).
float DVN7416DSP::param(unsigned int index) const
{
    const DVNParamDescriptor& d = kDSPParamDescriptors[index];
    const float v = mParams[index].value;
    if (!(v == v))
        return d.defaultValue;
    return std::min(std::max(v, d.minValue), d.maxValue);
}

void DVN7416DSP::applyGain(DVNEasingFloat<double>& gain, DVNAudioBuffer<double>& work, unsigned int n)
{
    gain.process(n);
    const unsigned int channels = work.getNumChannels();
    if (gain.isRamping())
    {
        for (unsigned int c = 0; c < channels; ++c)
            vDVN_simd->vMul(gain.getBuffer(), work.getChannel(c), n);
    }
    else if (gain.mOutput != 1.0)
    {
        for (unsigned int c = 0; c < channels; ++c)
            vDVN_simd->vsMul(work.getChannel(c), gain.mOutput, work.getChannel(c), n);
    }
}

// ---------------------------------------------------------------------------
// Block processing

void DVN7416DSP::process64(DVNAudioBuffer<double>& in, DVNAudioBuffer<double>& out, DVNAudioBuffer<double>*,
                           unsigned int n, bool)
{
    blockPrologue();
    const unsigned int channels = mWorkBuffer.getNumChannels();
    const double rate = mSampleRate;
    unsigned int offset = 0;
    while (offset < n)
    {
        const unsigned int len = std::min(mSubBlockSize, n - offset);

        mBeatPosition = mTransport.position;
        if (mTransport.playing)
            mBeatPosition += static_cast<double>(offset) / rate * mTransport.tempo / 60.0;

        copyWithOffsets(in, offset, mWorkBuffer, 0, len);
        // A non-finite sample would stay in the delay lines and the tape
        // stage's states for good: it enters as silence.
        for (unsigned int c = 0; c < channels; ++c)
            DVNClearNonFinite(mWorkBuffer.getChannel(c), len);

        if (changed(kInputGain))
            mInputGain.setTargetValue(param(kInputGain), 0.25);
        if (changed(kOutputGain))
            mOutputGain.setTargetValue(param(kOutputGain), 0.25);
        applyGain(mInputGain, mWorkBuffer, len);

        if (mMeters && mMeters->isActive())
            mMeters->pushAudioBuffer(kMeterInput, mWorkBuffer, len);

        processAnalogStage(mWorkBuffer, len);

        const bool expired = randomTimerExpired();
        bool update = expired;
        for (int p : mModulationParams)
            update = update || changed(static_cast<unsigned int>(p));
        if (update)
            updateModulation(expired);

        if (mRateCrossfadeRequested && !mRateCrossfading)
            startRateCrossfade();

        mMultiplier.process(len);
        mSpeed.process(len);
        if (mIsStereo)
            mStereoPhase->process(len);
        mPhaseOffset.process(len);
        mWowDepth.process(len);
        mFlutterDepth.process(len);
        mWetDry.process(len);
        mShape.process(len);
        for (auto& w : mWetDelay)
            w.process(len);

        // Dry path and delay input. The dry signal is read at the wet path's
        // whole latency (look-ahead plus pre-delay), so both stay aligned.
        mDryDelay->write(mWorkBuffer, len);
        if (mPreDelaySamples != 0)
            mDryDelay->read(mPreDelaySamples, mWorkBuffer, len);
        mModDelay->write(mWorkBuffer, len);
        mDryDelay->read(mDryDelaySamples + mPreDelaySamples, mWorkBuffer, len);

        if (!mRateCrossfading)
        {
            wetPass(mRateCurrent, mWowPhase, mFlutterPhase, mWetBuffer, len);
        }
        else
        {
            mRateCrossfade.process(len);
            wetPass(mRateCurrent, mWowPhase, mFlutterPhase, mWetBuffer, len);
            wetPass(mRateNew, mWowPhaseNew, mFlutterPhaseNew, mWetBufferNew, len);
            const bool ramping = mRateCrossfade.isRamping();
            const double x = mRateCrossfade.mOutput;
            for (unsigned int c = 0; c < channels; ++c)
            {
                double* oldWet = mWetBuffer.getChannel(c);
                const double* newWet = mWetBufferNew.getChannel(c);
                if (ramping)
                    vDVN_simd->vCrossfade(newWet, oldWet, mRateCrossfade.getBuffer(), oldWet, len);
                else if (x == 1.0)
                    std::memcpy(oldWet, newWet, static_cast<std::size_t>(len) * sizeof(double));
                else if (x != 0.0)
                    vDSP_vintbD(oldWet, 1, newWet, 1, &x, oldWet, 1, len);
            }
            if (mRateCrossfade.mOutput == 1.0)
            {
                mRateCrossfading = false;
                mRateCurrent = mRateNew;
                mWowPhase = mWowPhaseNew;
                mFlutterPhase = mFlutterPhaseNew;
            }
        }

        double* scratch = mModScratch.getChannel(0);
        for (unsigned int c = 0; c < channels; ++c)
            mWetDry.equalPowerCrossfade(scratch, mWetBuffer.getChannel(c), mWorkBuffer.getChannel(c),
                                        mWorkBuffer.getChannel(c), len);

        if (mMeters && mMeters->isActive())
            mMeters->pushDataPoint(kMeterSidebar, static_cast<float>(mWowPhase));

        processHissAndHum(len);

        applyGain(mOutputGain, mWorkBuffer, len);

        if (mMeters && mMeters->isActive())
            mMeters->pushAudioBuffer(kMeterOutput, mWorkBuffer, len);

        copyWithOffsets(mWorkBuffer, 0, out, offset, len);

        endOfSubBlock(len);
        offset += len;
    }
    blockEpilogue();
}

void DVN7416DSP::endOfSubBlock(unsigned int n)
{
    if (randomTimerExpired())
    {
        std::fill(std::begin(mRandomHeld), std::end(mRandomHeld), false);
        const float period = std::max(1.0f, std::trunc(mRandomPeriod));
        mRandomTimer %= static_cast<std::uint64_t>(period);
    }
    mRandomTimer += n;
    mRandomGlideEnabled = true;
    clearBlockFlags();
}

// ---------------------------------------------------------------------------
// Random modulation

void DVN7416DSP::blockPrologue()
{
    if (changed(kRandomAmount))
        mRandomAmount = param(kRandomAmount) * 0.01f;
    if (changed(kRandomSmoothing))
        mRandomSmoothing = param(kRandomSmoothing) * 0.01f;
    if (changed(kRandomMode))
    {
        const float v = param(kRandomMode);
        mRandomActive = v != 0.0f;
        std::fill(std::begin(mRandomTarget), std::end(mRandomTarget), false);
        switch (static_cast<int>(v))
        {
        case 1: mRandomTarget[kSpeed] = true; break;
        case 2: mRandomTarget[kAmount] = true; break;
        case 3: mRandomTarget[kShape] = true; break;
        case 4: mRandomTarget[kStereoPhase] = true; break;
        case 5: mRandomTarget[kPhaseOffset] = true; break;
        case 6: mRandomTarget[kAmount] = mRandomTarget[kSpeed] = true; break;
        case 7: mRandomTarget[kWetDelay] = true; break;
        default: break;
        }
    }
    if (changed(kRandomSpeed))
    {
        // The range keeps the period finite and at least one sample.
        mRandomSpeed = param(kRandomSpeed);
        mRandomPeriod = mSampleRateF / mRandomSpeed;
    }
    if (mReseedRandom)
    {
        mRandomGlideEnabled = false;
        mRandomTimer = static_cast<std::uint64_t>(std::ceil(mRandomPeriod));
        std::fill(std::begin(mRandomHeld), std::end(mRandomHeld), false);
        const float seed = param(kRandomSeed);
        if (seed != 0.0f)
        {
            // Seed + (rounded start time x rate) mod (2^32 - 10000), summed in
            // 64-bit integers, low 32 bits. Before time 0 the remainder is
            // negative (fmod keeps the dividend's sign) and the sum wraps.
            const double t = std::round(mTransport.timeInSeconds) * mSampleRate;
            const double m = std::isfinite(t) ? std::trunc(std::fmod(t, 4294957296.0)) : 0.0;
            const std::int64_t sum = static_cast<std::int64_t>(seed) + static_cast<std::int64_t>(m);
            mRandom.seed(static_cast<std::uint32_t>(static_cast<std::uint64_t>(sum) & 0xffffffffu));
        }
        mReseedRandom = false;
    }
    if (mReseedNoise)
    {
        std::uint64_t sum = 0;
        for (unsigned int i = 0; i < kNumParameters; ++i)
        {
            const float x = paramValueTo0to1(i, mParams[i].value) * 4294967296.0f;
            if (x > 0.0f && x < 1.8446744e19f)
                sum += static_cast<std::uint64_t>(x);
        }
        mNoiseSource.setSeed(static_cast<std::uint32_t>(sum & 0xffffffffu));
        mReseedNoise = false;
    }
}

bool DVN7416DSP::randomTimerExpired() const
{
    return mRandomPeriod <= static_cast<float>(mRandomTimer);
}

void DVN7416DSP::glideTo(DVNEasingFloat<double>& control, double target)
{
    const float g = mRandomGlideEnabled ? mRandomPeriod / mSampleRateF * mRandomSmoothing : 0.0f;
    if (control.mCurrent != target)
    {
        const double span = std::fabs(target - control.mCurrent);
        control.mRange = span;
        control.mRate = g > 0.0f ? span / (static_cast<double>(g) * mSampleRate) : kInfinity;
    }
    control.setTargetValue(target, 0.25);
}

void DVN7416DSP::restoreSmoothing(unsigned int index)
{
    const double R = mSampleRate;
    switch (index)
    {
    case kSpeed: setupEasing(mSpeed, mSpeedSpan, mSpeedSpan, R); break;
    case kAmount:
        setupEasing(mWowDepth, 1.0, 2.0, R);
        setupEasing(mFlutterDepth, 1.0, 2.0, R);
        break;
    case kShape: setupEasing(mShape, 1.0, 1.0, R); break;
    case kWetDelay: setupEasing(mWetDelay[0], 0.5 * R, 0.5 * R, R); break;
    case kStereoPhase:
        if (mStereoPhase)
            setupEasing(*mStereoPhase, 1.0, 2.0, R);
        break;
    case kPhaseOffset: setupEasing(mPhaseOffset, 1.0, 2.0, R); break;
    default: break;
    }
}

void DVN7416DSP::applyRandomTarget(unsigned int p, bool expired)
{
    const bool paramChanged =
        changed(p) || changed(kRandomMode) || (p == kAmount && changed(kFlutterAmount));
    const bool isTarget = mRandomActive && mRandomTarget[p];
    const bool event = isTarget && !mRandomHeld[p] && expired;
    if (!paramChanged && !event)
        return;

    float v = param(p);
    if (event)
    {
        // One draw per event, spread by Random Amount around the parameter's
        // own position.
        const float u = static_cast<float>(mRandom.next()) * 2.3283064365386963e-10f;
        float n = 0.0f;
        switch (p)
        {
        case kSpeed: n = (v - 0.1f) / 19.9f; break;
        case kWetDelay: n = std::pow(v / 500.0f, 0.43067655f); break;
        case kStereoPhase:
        case kPhaseOffset: n = v / 360.0f; break;
        default: n = v / 100.0f; break;
        }
        n = clamp01(n + (u - 0.5f) * mRandomAmount);
        switch (p)
        {
        case kSpeed: v = n * 19.9f + 0.1f; break;
        case kWetDelay: v = 500.0f * std::pow(n, 2.321928f); break;
        case kStereoPhase:
        case kPhaseOffset: v = n * 360.0f; break;
        default: v = n * 100.0f; break;
        }
    }
    else if (!isTarget)
    {
        restoreSmoothing(p);
    }

    const bool glide = event || isTarget;
    auto target = [&](DVNEasingFloat<double>& control, double value) {
        if (glide)
            glideTo(control, value);
        else
            control.setTargetValue(value, 0.25);
    };
    switch (p)
    {
    case kSpeed: target(mSpeed, std::log(static_cast<double>(v))); break;
    case kAmount:
    {
        const float amount = v * 0.01f;
        const float f = param(kFlutterAmount) * 0.01f * 2.0f;
        target(mWowDepth, amount);
        target(mFlutterDepth, f * amount);
        break;
    }
    case kShape: target(mShape, v * 0.01f); break;
    case kWetDelay: target(mWetDelay[0], static_cast<double>(v) * 0.001 * mSampleRate); break;
    case kStereoPhase:
        if (mStereoPhase)
            target(*mStereoPhase, 1.0 - static_cast<double>(v) / 360.0);
        break;
    case kPhaseOffset: target(mPhaseOffset, 1.0 - static_cast<double>(v) / 360.0); break;
    default: break;
    }
    if (isTarget && !event)
        mRandomHeld[p] = true;
}

void DVN7416DSP::blockEpilogue()
{
    float a = 0.0f, b = 0.0f;
    if (mRandomActive)
    {
        const float speed = clamp01(static_cast<float>((mSpeed.mOutput - 0.1) / 19.9));
        switch (static_cast<int>(param(kRandomMode)))
        {
        case 1: a = b = speed; break;
        case 2: a = b = clamp01(static_cast<float>(mWowDepth.mOutput)); break;
        case 3: a = b = clamp01(static_cast<float>(mShape.mOutput)); break;
        case 4: a = b = mStereoPhase ? clamp01(static_cast<float>(1.0 - mStereoPhase->mOutput)) : 0.0f; break;
        case 5: a = b = clamp01(static_cast<float>(1.0 - mPhaseOffset.mOutput)); break;
        case 6:
            a = clamp01(static_cast<float>(mWowDepth.mOutput));
            b = speed;
            break;
        case 7:
        {
            const double ms = mWetDelay[0].mOutput / mSampleRate * 1000.0;
            a = b = clamp01(std::pow(static_cast<float>(std::max(0.0, ms) / 500.0), 0.43067655f));
            break;
        }
        default: break;
        }
    }
    mRandomIndicator[0] = a;
    mRandomIndicator[1] = b;
    if (mMeters && mMeters->isActive())
        mMeters->pushDataArray(kMeterRandom, mRandomIndicator, 2);
}

// ---------------------------------------------------------------------------
// Modulation rate, depth and tempo sync

void DVN7416DSP::updateModulation(bool expired)
{
    if (changed(kRateMode))
    {
        mRateIncoming.rateMode = std::trunc(param(kRateMode));
        mRateCrossfadeRequested = true;
    }
    applyRandomTarget(kSpeed, expired);
    if (changed(kNote) || changed(kBPM))
    {
        const float nf = noteFraction(static_cast<int>(param(kNote)));
        const float bpm = param(kBPM);
        mRateIncoming.noteFraction = nf;
        mRateIncoming.bpm = bpm;
        const float hz = nf > 0.0f ? bpm / (nf * 240.0f) : 20.0f;
        mRateIncoming.syncHz = std::min(std::max(hz, 0.1f), 20.0f);
        if (mRateCurrent.rateMode == 1.0f || mRateNew.rateMode == 1.0f)
            mRateCrossfadeRequested = true;
    }
    if (changed(kTempoSync))
    {
        if (param(kTempoSync) == 0.0f)
        {
            mRateCurrent.tempoSync = mRateNew.tempoSync = mRateIncoming.tempoSync = 0.0f;
        }
        else
        {
            mRateIncoming.tempoSync = 1.0f;
            if (mRateCurrent.rateMode == 1.0f || mRateNew.rateMode == 1.0f)
                mRateCrossfadeRequested = true;
        }
    }
    if (changed(kMultiplier))
        mMultiplier.setTargetValue(multiplierFactor(static_cast<int>(param(kMultiplier))), 0.25);
    applyRandomTarget(kAmount, expired);
    applyRandomTarget(kShape, expired);
    applyRandomTarget(kWetDelay, expired);
    if (mIsStereo)
        applyRandomTarget(kStereoPhase, expired);
    applyRandomTarget(kPhaseOffset, expired);
    if (changed(kWetDry))
        mWetDry.setTargetValue(static_cast<double>(param(kWetDry)) * 0.01, 0.25);
}

void DVN7416DSP::startRateCrossfade()
{
    mRateCrossfadeRequested = false;
    mRateCrossfading = true;
    mRateCrossfade.jump(0.0);
    // A reset arms every smoother to jump to its next target; the crossfade
    // only processes while it runs, so that flag would otherwise survive until
    // the next rate change and turn its crossfade into a step.
    mRateCrossfade.mJumpNext = false;
    mRateCrossfade.setTargetValue(1.0, 0.25);
    mWowPhaseNew = mWowPhase;
    mFlutterPhaseNew = mFlutterPhase;
    mRateNew = mRateIncoming;
}

void DVN7416DSP::wetPass(const RateSettings& rate, double& wowPhase, double& flutterPhase,
                         DVNAudioBuffer<double>& wet, unsigned int n)
{
    const unsigned int channels = mDelayTimes.getNumChannels();
    generateModulation(mWowSpec, wowPhase, rate, mWowDepth, n);

    DVNEasingFloat<double>& wetDelay = mWetDelay[0];
    if (wetDelay.isRamping())
        for (unsigned int c = 0; c < channels; ++c)
            vDVN_simd->vAdd(wetDelay.getBuffer(), mDelayTimes.getChannel(c), n);
    else if (wetDelay.mOutput != 0.0)
        for (unsigned int c = 0; c < channels; ++c)
            vDVN_simd->vsAdd(mDelayTimes.getChannel(c), wetDelay.mOutput, mDelayTimes.getChannel(c), n);

    mFlutterTimes.copyFrom(mDelayTimes, n);
    generateModulation(mFlutterSpec, flutterPhase, rate, mFlutterDepth, n);
    for (unsigned int c = 0; c < channels; ++c)
        vDVN_simd->vAdd(mFlutterTimes.getChannel(c), mDelayTimes.getChannel(c), n);

    const double history = static_cast<double>(mModDelay->getHistory());
    for (unsigned int c = 0; c < channels; ++c)
        mModDelay->readVariable(mModDelay->getChannelStart(c), mDelayTimes.getChannel(c), wet.getChannel(c), n,
                                history);
}

// ---------------------------------------------------------------------------
// Modulation generator
//
// Per sample: a phase advances at the modulation rate (free in Hz, from the
// note rate, or locked to the host's beat), is offset per channel, drives a
// bump that Shape morphs from parabolic (0) through raised cosine (0.5) to
// triangle (1), and is scaled into samples of delay. The swing is inversely
// proportional to the rate, so the pitch deviation does not depend on it.

#if defined(__SSE2__)
namespace
{
// The waveform loop of generateModulation for a constant Shape, two samples
// per step in two lanes. Every lane rounds exactly like the scalar loop:
// std::min(a, b) is _mm_min_pd(b, a) and std::max(a, b) is _mm_max_pd(b, a)
// (equal operands and NaN pick the same one), and the selections are masks.
// Pairs with a phase outside (-1, 1) are left to the scalar loop (returns the
// first sample not written).
unsigned int waveformPairs(const double* ph, const double* cosTable, const double* dep,
                           const double* mult, const double* speed, double wP, double wH, double wT,
                           double swing, double invSync, double* out, unsigned int n)
{
    const __m128d signMask = _mm_set1_pd(-0.0);
    const __m128d one = _mm_set1_pd(1.0), half = _mm_set1_pd(0.5), quarter = _mm_set1_pd(0.25);
    const __m128d two = _mm_set1_pd(2.0), eight = _mm_set1_pd(8.0), floorSpeed = _mm_set1_pd(0.001);
    const __m128d vwP = _mm_set1_pd(wP), vwH = _mm_set1_pd(wH), vwT = _mm_set1_pd(wT);
    const __m128d vSwing = _mm_set1_pd(swing), vInvSync = _mm_set1_pd(invSync);
    auto select = [](__m128d mask, __m128d a, __m128d b) {
        return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
    };
    unsigned int k = 0;
    for (; k + 1 < n; k += 2)
    {
        const __m128d p = _mm_loadu_pd(ph + k);
        const __m128d a = _mm_andnot_pd(signMask, p);
        if (_mm_movemask_pd(_mm_cmplt_pd(a, one)) != 3)
            break;
        const __m128d d = select(_mm_cmpgt_pd(a, half), _mm_sub_pd(one, a), a);
        const __m128d tri = _mm_mul_pd(two, d);
        const __m128d u = _mm_min_pd(_mm_sub_pd(half, d), d);
        const __m128d pp = _mm_mul_pd(_mm_mul_pd(eight, u), u);
        const __m128d parabolic = select(_mm_cmpgt_pd(d, quarter), _mm_sub_pd(one, pp), pp);
        const __m128d cosine =
            cosTable ? _mm_sub_pd(half, _mm_mul_pd(half, _mm_loadu_pd(cosTable + k))) : _mm_setzero_pd();
        const __m128d w =
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(vwP, parabolic), _mm_mul_pd(vwH, cosine)), _mm_mul_pd(vwT, tri));
        __m128d v = _mm_mul_pd(w, _mm_loadu_pd(dep + k));
        v = _mm_mul_pd(v, vSwing);
        v = _mm_mul_pd(v, _mm_loadu_pd(mult + k));
        if (speed)
            v = _mm_div_pd(v, _mm_max_pd(floorSpeed, _mm_loadu_pd(speed + k)));
        else
            v = _mm_mul_pd(v, vInvSync);
        _mm_storeu_pd(out + k, v);
    }
    return k;
}
} // namespace
#endif

void DVN7416DSP::generateModulation(const ModulatorSettings& mod, double& phase, const RateSettings& rate,
                                    const DVNEasingFloat<double>& depth, unsigned int n)
{
    const unsigned int channels = mDelayTimes.getNumChannels();
    if (channels == 0 || n == 0)
        return;
    n = std::min(n, mSubBlockSize);
    const double R = mSampleRate;
    const double rm = mod.rateMultiplier;
    const bool freeRate = rate.rateMode == 0.0f;
    const double* speed = mSpeed.getBuffer();

    // The running phase of channel 0: in tempo sync while the transport plays it restarts
    // from the song position each block; otherwise it goes on from the last block's phase.
    double* phi = mModPhase.getChannel(0);
    const bool locked = !freeRate && rate.tempoSync != 0.0f && mTransport.playing;
    const double syncInc = static_cast<double>(rate.syncHz) * rm / R;
    double acc;
    unsigned int k0 = 0;
    if (locked)
    {
        // Cycles since beat 0 at the rate the increments use: the note rate,
        // or the limited rate when the note rate lies outside 0.1 ... 20 Hz.
        double cycles = 0.0;
        if (rate.noteFraction > 0.0f)
        {
            cycles = rm * mBeatPosition / (static_cast<double>(rate.noteFraction) * 4.0);
            const float noteHz = rate.bpm / (rate.noteFraction * 240.0f);
            if (noteHz != rate.syncHz && noteHz > 0.0f && std::isfinite(noteHz))
                cycles *= static_cast<double>(rate.syncHz) / static_cast<double>(noteHz);
        }
        acc = fracTowardZero(cycles);
        phi[0] = acc;
        k0 = 1;
    }
    else
    {
        acc = phase;
    }
    if (freeRate)
    {
        const double scale = rm / R;
        for (unsigned int k = k0; k < n; ++k)
        {
            acc += speed[k] * scale;
            phi[k] = acc;
        }
    }
    else
    {
        for (unsigned int k = k0; k < n; ++k)
        {
            acc += syncInc;
            phi[k] = acc;
        }
    }
    for (unsigned int k = 0; k < n; ++k)
        phi[k] = fracTowardZero(phi[k]);
    phase = phi[n - 1];

    // Each channel's phase: the phase offset for all, the stereo phase on top for the second;
    // further channels follow the first.
    auto addPhase = [n](const double* src, const DVNEasingFloat<double>& offset, double* dst) {
        if (offset.isRamping())
        {
            const double* o = offset.getBuffer();
            for (unsigned int k = 0; k < n; ++k)
                dst[k] = fracTowardZero(src[k] + o[k]);
        }
        else
        {
            const double o = offset.mOutput;
            if (o == 0.0 || o == std::floor(o))
            {
                if (dst != src)
                    std::memcpy(dst, src, static_cast<std::size_t>(n) * sizeof(double));
                return;
            }
            for (unsigned int k = 0; k < n; ++k)
                dst[k] = fracTowardZero(src[k] + o);
        }
    };
    addPhase(phi, mPhaseOffset, phi);
    if (channels >= 2)
    {
        if (mStereoPhase)
            addPhase(phi, *mStereoPhase, mModPhase.getChannel(1));
        else
            std::memcpy(mModPhase.getChannel(1), phi, static_cast<std::size_t>(n) * sizeof(double));
        for (unsigned int c = 2; c < channels; ++c)
            std::memcpy(mModPhase.getChannel(c), phi, static_cast<std::size_t>(n) * sizeof(double));
    }

    // The waveform (the raised cosine as Shape blends it) scaled by depth and multiplier to
    // the delay swing the pitch range asks for.
    const double swing = std::fabs((1.0 - std::pow(2.0, mod.semitones / 12.0)) * R * 0.5) / rm;
    const double* shape = mShape.getBuffer();
    const double* dep = depth.getBuffer();
    const double* mult = mMultiplier.getBuffer();
    const double invSync = 1.0 / static_cast<double>(rate.syncHz);
    // The raised cosine is needed unless Shape rests at 0 or 1. While the
    // increment and the offsets are constant, the phase of every channel is an
    // arithmetic progression, and the cosine follows by rotation.
    const bool needCosine = mShape.isRamping() || (mShape.mOutput != 0.0 && mShape.mOutput != 1.0);
    const bool uniform = (freeRate ? !mSpeed.isRamping() : true) && !mPhaseOffset.isRamping() &&
                         !(mStereoPhase && mStereoPhase->isRamping());
    const double step = kTwoPi * (freeRate ? speed[0] * rm / R : syncInc);
    const double cosStep = std::cos(step), sinStep = std::sin(step);
    if (needCosine)
    {
        unsigned int c = 0;
        if (uniform)
        {
            // Two channels' rotations in one loop: two independent chains.
            for (; c + 1 < channels; c += 2)
            {
                const double* ph0 = mModPhase.getChannel(c);
                const double* ph1 = mModPhase.getChannel(c + 1);
                double* table0 = mModCosine.getChannel(c);
                double* table1 = mModCosine.getChannel(c + 1);
                double cs0 = std::cos(kTwoPi * ph0[0]), sn0 = std::sin(kTwoPi * ph0[0]);
                double cs1 = std::cos(kTwoPi * ph1[0]), sn1 = std::sin(kTwoPi * ph1[0]);
                for (unsigned int k = 0; k < n; ++k)
                {
                    table0[k] = cs0;
                    table1[k] = cs1;
                    const double next0 = cs0 * cosStep - sn0 * sinStep;
                    sn0 = sn0 * cosStep + cs0 * sinStep;
                    cs0 = next0;
                    const double next1 = cs1 * cosStep - sn1 * sinStep;
                    sn1 = sn1 * cosStep + cs1 * sinStep;
                    cs1 = next1;
                }
            }
        }
        for (; c < channels; ++c)
        {
            const double* ph = mModPhase.getChannel(c);
            double* cosTable = mModCosine.getChannel(c);
            if (uniform)
            {
                double cs = std::cos(kTwoPi * ph[0]), sn = std::sin(kTwoPi * ph[0]);
                for (unsigned int k = 0; k < n; ++k)
                {
                    cosTable[k] = cs;
                    const double next = cs * cosStep - sn * sinStep;
                    sn = sn * cosStep + cs * sinStep;
                    cs = next;
                }
            }
            else
            {
                for (unsigned int k = 0; k < n; ++k)
                    cosTable[k] = std::cos(kTwoPi * ph[k]);
            }
        }
    }

    // The shape weights are one set for the sub-block unless Shape ramps.
    const bool shapeRamping = mShape.isRamping();
    const double s0 = shape[0];
    const double wP0 = std::min(std::max(1.0 - 2.0 * s0, 0.0), 1.0);
    const double wH0 = 2.0 * distanceToInteger(s0);
    const double wT0 = std::min(std::max(2.0 * s0 - 1.0, 0.0), 1.0);
    for (unsigned int c = 0; c < channels; ++c)
    {
        const double* ph = mModPhase.getChannel(c);
        double* out = mDelayTimes.getChannel(c);
        const double* cosTable = mModCosine.getChannel(c);
        auto sample = [&](unsigned int k) {
            const double p = ph[k];
            const double d = distanceToInteger(p);
            const double tri = 2.0 * d;
            double wP = wP0, wH = wH0, wT = wT0;
            if (shapeRamping)
            {
                const double s = shape[k];
                wP = std::min(std::max(1.0 - 2.0 * s, 0.0), 1.0);
                wH = 2.0 * distanceToInteger(s);
                wT = std::min(std::max(2.0 * s - 1.0, 0.0), 1.0);
            }
            const double u = std::min(d, 0.5 - d);
            const double pp = 8.0 * u * u;
            const double parabolic = d > 0.25 ? 1.0 - pp : pp;
            const double cosine = wH != 0.0 ? 0.5 - 0.5 * cosTable[k] : 0.0;
            const double w = (wP * parabolic + wH * cosine) + wT * tri;
            double v = w * dep[k];
            v *= swing;
            v *= mult[k];
            if (freeRate)
                v /= std::max(speed[k], 0.001);
            else
                v *= invSync;
            out[k] = v;
        };
        unsigned int k = 0;
#if defined(__SSE2__)
        if (!shapeRamping)
            k = waveformPairs(ph, wH0 != 0.0 ? cosTable : nullptr, dep, mult, freeRate ? speed : nullptr, wP0, wH0,
                              wT0, swing, invSync, out, n);
#endif
        for (; k < n; ++k)
            sample(k);
    }
}


// ---------------------------------------------------------------------------
// Hiss and hum

void DVN7416DSP::processHissAndHum(unsigned int n)
{
    // The colour filter runs in every sub-block, so that its state and its
    // coefficient crossfades stay in step with the noise while the hiss is off.
    colourHiss(n);
    mHissLevel.process(n);
    const bool ramping = mHissLevel.isRamping();
    if (!ramping && mHissLevel.mOutput == 0.0)
    {
        // Silent: only the hum position runs on.
        mHumPosition = static_cast<unsigned int>((static_cast<unsigned long long>(mHumPosition) + n) % mHumLength);
        return;
    }
    const unsigned int channels = mNoiseBuffer.getNumChannels();
    unsigned int done = 0;
    while (done < n)
    {
        const unsigned int piece = std::min(mHumLength - mHumPosition, n - done);
        for (unsigned int c = 0; c < channels; ++c)
            vDVN_simd->vAdd(mHumTable.data() + mHumPosition, mNoiseBuffer.getChannel(c) + done, piece);
        mHumPosition = (mHumPosition + piece) % mHumLength;
        done += piece;
    }
    for (unsigned int c = 0; c < channels; ++c)
    {
        double* noise = mNoiseBuffer.getChannel(c);
        if (ramping)
            vDVN_simd->vMul(mHissLevel.getBuffer(), noise, n);
        else if (mHissLevel.mOutput != 1.0)
            vDVN_simd->vsMul(noise, mHissLevel.mOutput, noise, n);
        vDVN_simd->vsMulAdd(noise, kHissMix, mWorkBuffer.getChannel(c), mWorkBuffer.getChannel(c), n);
    }
}
