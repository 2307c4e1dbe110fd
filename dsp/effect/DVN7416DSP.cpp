/*
 * Turns host blocks into the effect's output by cutting them into sub-blocks and running the whole
 * chain on each one in mWorkBuffer. The constructor does the sizing: delay lines, latency, easings
 * and the hum table all follow from the sample rate and the factor. process32 only converts and
 * then goes through process64, which applies the input gain, the analog stage, the modulated
 * delay, the wet/dry mix, hiss and hum, and the output gain, in that order. Easings advance once
 * per sub-block before the stages that read them, and endOfSubBlock moves the random timer on
 * after the last stage.
 */
#include "dsp/effect/DVN7416DSP.h"
#include "dsp/effect/DVN7416DSPShared.h"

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

using DVN7416Shared::kTwoPi;
using DVN7416Shared::setupEasing;

namespace
{
// |1 - 2^(semitones / 12)| of the wow and the flutter.
constexpr double kWowSwing = 0.028383356479855015;
constexpr double kFlutterSwing = 0.004823150369352325;
// Equals multiplierFactor(8), the largest factor that table gives. The delay line is sized with
// it, so a longer multiplier range needs a larger value here too.
constexpr double kMaxMultiplier = 256.0;
// About -60 dB. It scales the sum of noise and hum after mHissLevel has been applied.
constexpr double kHissMix = 0.0010000000000000009;

double checkedRate(double rate)
{
    // Written as a negated range test so that NaN is refused as well: every comparison with NaN is
    // false. The lower limit also keeps the hum table from being empty, since 30 / 60 = 0.5 rounds
    // to 1 sample.
    if (!(rate >= 30.0 && rate <= 768000.0))
        throw std::invalid_argument("DVN7416DSP: unusable sample rate");
    return rate;
}

// The smallest power of two at or above 5 ms, rounded to whole samples.
unsigned int subBlockSizeFor(double rate)
{
    // At 48000 Hz the target is 240 samples and the result 256; at 30 Hz the target rounds to 0
    // and the result is 1. The highest accepted rate gives 3840 and so 4096, far from overflowing
    // the shift.
    const double target = std::round(0.005 * rate);
    unsigned int s = 1;
    while (static_cast<double>(s) < target)
        s <<= 1;
    return s;
}

void setBounds(DVNEasingFloat<double>& e, double lo, double hi)
{
    e.mMinBound = lo;
    e.mMaxBound = hi;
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
        // Skips a channel that already lies in place. The copy is a memmove, so source and
        // destination ranges may overlap.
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
    // Groups of three: a power of two, then 3/4 and 2/3 of it. Index 3 is 0.5, index 4 is 0.375
    // and index 5 is 1/3. An index outside 0 to 15 gives 0, which a caller must not divide by.
    static constexpr float kNotes[16] = {1.0f,        0.75f,  2.0f / 3.0f, 0.5f,        0.375f,    1.0f / 3.0f,
                                         0.25f,       0.1875f, 1.0f / 6.0f, 0.125f,     0.09375f,  1.0f / 12.0f,
                                         0.0625f,     0.046875f, 1.0f / 24.0f, 0.03125f};
    return index >= 0 && index <= 15 ? kNotes[index] : 0.0f;
}

double DVN7416DSP::multiplierFactor(int index)
{
    // Doubles with each index, from 1 at index 0 to 256 at index 8; an index outside that range
    // gives 0.
    return index >= 0 && index <= 8 ? static_cast<double>(1u << index) : 0.0;
}

// Members are initialised in the order of their declaration in the class, not of this list.
// mSubBlockSize and mSubBlockConfig must therefore stay declared before the buffers and easings
// built from them. checkedRate throws from within the list, so an unusable rate never yields a
// constructed object.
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
    // At 48000 Hz this comes to 1743874 samples, against 24000 for the wet delay and 32927 for the
    // flutter, so the wow decides nearly all of the memory. The slowest speed gives the largest
    // swing because the speed is the divisor.
    const double wowMax = std::ceil(kWowSwing * R * 0.5 * kMaxMultiplier / 0.10000000149011612);
    const double wetMax = std::ceil(R * 0.5);
    const double flutterMax = std::ceil(kFlutterSwing * R * 0.5 * 2.0 * kMaxMultiplier / 1.8000000268220901);
    const unsigned int capacity =
        static_cast<unsigned int>(wowMax + wetMax + flutterMax) + S + mModDelay->getInterpolator().getKernelLength();
    // capacity already counts one sub-block; it is taken off again because allocate receives S as
    // an argument of its own.
    mModDelay->allocate(K, S, capacity - S, true);

    // Latency: the kernel's look-ahead, padded to a multiple of the factor.
    const unsigned int lookAhead = mModDelay->getLookAhead();
    mDryDelaySamples = lookAhead;
    // The integer division rounds up to the next multiple: with factor 4 and a look-ahead of 10, 4
    // * (13 / 4) - 10 gives a pre-delay of 2 and a total of 12. Below factor 2 there is nothing to
    // align and the pre-delay is 0.
    mPreDelaySamples = factor >= 2 ? factor * ((lookAhead + factor - 1) / factor) - lookAhead : 0;
    int latency = static_cast<int>(mDryDelaySamples + mPreDelaySamples);
    if (factor >= 2)
    {
        // padFor is given the latency already reported plus this effect's own, since it is their
        // sum that has to fit the factor. A pad that is needed is also added to latency, so that
        // the reported figure includes it.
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

    // Sized for the longest read process64 makes from it, the dry signal at look-ahead plus
    // pre-delay.
    mDryDelay->allocate(K, S, mDryDelaySamples + mPreDelaySamples, true);

    setupEasing(mMultiplier, mMultiplierSpan, mMultiplierSpan, R);
    setupEasing(mShape, 1.0, 1.0, R);
    setBounds(mShape, 0.0, 1.0);
    setupEasing(mWetDelay[0], 0.5 * R, 0.5 * R, R);
    // The same limit as wetMax above. This bound, the depth bounds of 1 and 2 and the lowest speed
    // are the figures behind capacity; raising any of them, or lowering the speed, needs a longer
    // delay line.
    setBounds(mWetDelay[0], 0.0, std::ceil(0.5 * R));
    setupEasing(mSpeed, mSpeedSpan, mSpeedSpan, R);
    // The speed is eased as a logarithm: the bounds are about ln(0.1) and ln(20), and the
    // exponential mapping turns them back into 0.1 to 20. mSpeedSpan is their distance, ln(200).
    setBounds(mSpeed, -2.3025851249694824, 2.995732307434082);
    mSpeed.addMapping(kDVNMapExp);
    setupEasing(mWowDepth, 1.0, 2.0, R);
    setBounds(mWowDepth, 0.0, 1.0);
    setupEasing(mFlutterDepth, 1.0, 2.0, R);
    setBounds(mFlutterDepth, 0.0, 2.0);
    // mStereoPhase is created for two or more output channels only, so it must not be dereferenced
    // unless mIsStereo is set.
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

    // 24 dB as a linear gain, 10^(24 / 20). These four easings work on linear levels, while the
    // input and output gains below ease in decibels and use 24 directly.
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
        // The frequency follows the rounded length, so one table holds whole cycles and wraps
        // without a step. At 22050 Hz, 367.5 rounds to 368 samples and the hum runs at about 59.9
        // Hz.
        const double f = R / static_cast<double>(mHumLength);
        DVNArray<double> ramp(mHumLength, true);
        DVNArray<double> t(mHumLength, true);
        const double start = 0.0, step = kTwoPi / R;
        // The ramp holds the phase of a 1 Hz tone in radians; multiplying it by a harmonic's
        // frequency gives that harmonic's phase.
        vDSP_vrampD(&start, &step, ramp.data(), 1, mHumLength);
        const double amplitudes[3] = {0.2298793709264015, 0.02264644307593059, 0.013867558288718891};
        const int count = static_cast<int>(mHumLength);
        for (int h = 0; h < 3; ++h)
        {
            vDVN_simd->vsMul(ramp.data(), static_cast<double>(2 * h + 1) * f, t.data(), mHumLength);
            vvsin(t.data(), t.data(), &count);
            // mHumTable is both addend and result, so the three harmonics add up in it.
            vDVN_simd->vsMulAdd(t.data(), amplitudes[h], mHumTable.data(), mHumTable.data(), mHumLength);
        }
    }

    // With this mapping targets are set in decibels, while mOutput and the ramp buffer carry
    // linear gain, as applyGain expects.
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
    // mConvertBuffer holds mBlockSize samples, so a longer request is cut to what the conversion
    // can store.
    n = std::min(n, mConvertBuffer.getNumSamples());
    const unsigned int cc = mConvertBuffer.getNumChannels();
    if (n > 0)
    {
        const unsigned int ic = in.getNumChannels();
        // A single input channel is spread over all channels of the conversion buffer; otherwise
        // channels are paired up to the smaller count.
        if (ic == 1)
            for (unsigned int c = 0; c < cc; ++c)
                vDSP_vspdp(in.getChannel(0), 1, mConvertBuffer.getChannel(c), 1, n);
        else
            for (unsigned int c = 0; c < std::min(ic, cc); ++c)
                vDSP_vspdp(in.getChannel(c), 1, mConvertBuffer.getChannel(c), 1, n);
    }
    // Input and output are the same buffer. That works because process64 copies each range into
    // mWorkBuffer before it writes the same range back. The call is made for n = 0 too, so that
    // blockPrologue and blockEpilogue still run.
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
    // volatile obliges the compiler to perform the reads, whose sum is otherwise unused.
    volatile double sink = 0.0;
    for (unsigned int m = 0; m < kTapeModeCount; ++m)
    {
        for (unsigned int i = 0; i < kTapeResponsePoints; i += kDoublesPerPage)
            sink = sink + kTapeResponseCurves[m][i];
        // The curves need not start on a page boundary, so steps of one page from the first value
        // can miss the page that holds the end; the last value is read separately.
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
    // Reseeding is only requested here, through flags; no generator is touched in this method.
    mReseedRandom = true;
    mReseedNoise = true;
}

// A parameter's value limited to its range (NaN gives the default).
float DVN7416DSP::param(unsigned int index) const
{
    const DVNParamDescriptor& d = kDSPParamDescriptors[index];
    const float v = mParams[index].value;
    // NaN is the only value unequal to itself. It has to be caught before the limits, because
    // std::max and std::min in this argument order would hand it through.
    if (!(v == v))
        return d.defaultValue;
    return std::min(std::max(v, d.minValue), d.maxValue);
}

void DVN7416DSP::applyGain(DVNEasingFloat<double>& gain, DVNAudioBuffer<double>& work, unsigned int n)
{
    // The easing advances even when the gain turns out to be 1, so it keeps pace with the audio. A
    // ramp is multiplied sample by sample, a settled gain as one factor, and a settled gain of
    // exactly 1 (0 dB) leaves the samples untouched.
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
        // The last piece may be shorter: 600 samples with a sub-block of 256 run as 256, 256 and
        // 88.
        const unsigned int len = std::min(mSubBlockSize, n - offset);

        // The host gives one position per block, so the time already processed is added in beats:
        // at 48000 Hz and 120 beats per minute, offset 4800 is 0.1 s and adds 0.2. While the
        // transport stands still the position is held.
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

        // The meter takes the signal after the input gain and before the analog stage. The result
        // of the push is ignored: a full queue costs a meter value and does not hold up the audio.
        if (mMeters && mMeters->isActive())
            mMeters->pushAudioBuffer(kMeterInput, mWorkBuffer, len);

        processAnalogStage(mWorkBuffer, len);

        // Read before the modulation update and kept, because an expired timer forces an update
        // even when no parameter changed. The timer itself is wrapped only in endOfSubBlock.
        const bool expired = randomTimerExpired();
        bool update = expired;
        for (int p : mModulationParams)
            update = update || changed(static_cast<unsigned int>(p));
        if (update)
            updateModulation(expired);

        // A new rate requested during a crossfade waits until that one has finished, as there is
        // only one pair of old and new phases.
        if (mRateCrossfadeRequested && !mRateCrossfading)
            startRateCrossfade();

        // All easings advance here, once, and not inside wetPass: during a rate crossfade wetPass
        // runs twice over the same sub-block and both passes must see the same values.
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
        // Delays the wet path's input only. With a look-ahead of 10 and a pre-delay of 2, the
        // delay line is fed 2 samples late and the dry signal is read 12 samples late.
        if (mPreDelaySamples != 0)
            mDryDelay->read(mPreDelaySamples, mWorkBuffer, len);
        mModDelay->write(mWorkBuffer, len);
        // Overwrites mWorkBuffer with the dry signal, so it must come after mModDelay has taken
        // its input from there.
        mDryDelay->read(mDryDelaySamples + mPreDelaySamples, mWorkBuffer, len);

        if (!mRateCrossfading)
        {
            wetPass(mRateCurrent, mWowPhase, mFlutterPhase, mWetBuffer, len);
        }
        else
        {
            mRateCrossfade.process(len);
            // The old and the new rate each run with their own phases, so neither pass disturbs
            // the other's movement.
            wetPass(mRateCurrent, mWowPhase, mFlutterPhase, mWetBuffer, len);
            wetPass(mRateNew, mWowPhaseNew, mFlutterPhaseNew, mWetBufferNew, len);
            const bool ramping = mRateCrossfade.isRamping();
            const double x = mRateCrossfade.mOutput;
            for (unsigned int c = 0; c < channels; ++c)
            {
                double* oldWet = mWetBuffer.getChannel(c);
                const double* newWet = mWetBufferNew.getChannel(c);
                // The mix lands in mWetBuffer in every case, so the wet/dry stage needs no
                // knowledge of the crossfade. At a settled 0 the old signal is already the result
                // and nothing is done.
                if (ramping)
                    vDVN_simd->vCrossfade(newWet, oldWet, mRateCrossfade.getBuffer(), oldWet, len);
                else if (x == 1.0)
                    std::memcpy(oldWet, newWet, static_cast<std::size_t>(len) * sizeof(double));
                else if (x != 0.0)
                    vDSP_vintbD(oldWet, 1, newWet, 1, &x, oldWet, 1, len);
            }
            // Once fully faded, the new rate becomes the current one together with its phases.
            // Without the phases the next sub-block would continue from the old position and jump.
            if (mRateCrossfade.mOutput == 1.0)
            {
                mRateCrossfading = false;
                mRateCurrent = mRateNew;
                mWowPhase = mWowPhaseNew;
                mFlutterPhase = mFlutterPhaseNew;
            }
        }

        // mWorkBuffer holds the dry signal at this point and receives the mix in place; the
        // scratch channel is reused for each output channel.
        double* scratch = mModScratch.getChannel(0);
        for (unsigned int c = 0; c < channels; ++c)
            mWetDry.equalPowerCrossfade(scratch, mWetBuffer.getChannel(c), mWorkBuffer.getChannel(c),
                                        mWorkBuffer.getChannel(c), len);

        // One value per sub-block. During a rate crossfade it is the old rate's phase, and from
        // the handover on the adopted one.
        if (mMeters && mMeters->isActive())
            mMeters->pushDataPoint(kMeterSidebar, static_cast<float>(mWowPhase));

        // Added after the wet/dry mix, so its level does not depend on the mix, and before the
        // output gain, which scales it with the signal.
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
        // At least 1, since the next line takes a remainder by it. The remainder keeps the
        // overshoot and the average period stays right: with a period of 48000, a timer at 48128
        // goes on from 128 instead of 0.
        const float period = std::max(1.0f, std::trunc(mRandomPeriod));
        mRandomTimer %= static_cast<std::uint64_t>(period);
    }
    mRandomTimer += n;
    mRandomGlideEnabled = true;
    clearBlockFlags();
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
        // Splits the addition where the table wraps: with 800 samples, position 700 and n = 256,
        // the pieces are 100 and 156 and the position ends at 156. mHumPosition stays below
        // mHumLength, so each piece has at least one sample and the loop ends.
        const unsigned int piece = std::min(mHumLength - mHumPosition, n - done);
        for (unsigned int c = 0; c < channels; ++c)
            vDVN_simd->vAdd(mHumTable.data() + mHumPosition, mNoiseBuffer.getChannel(c) + done, piece);
        mHumPosition = (mHumPosition + piece) % mHumLength;
        done += piece;
    }
    for (unsigned int c = 0; c < channels; ++c)
    {
        // The noise buffer now holds noise plus hum and is scaled in place, so one level governs
        // both. After this it no longer holds the plain coloured noise.
        double* noise = mNoiseBuffer.getChannel(c);
        if (ramping)
            vDVN_simd->vMul(mHissLevel.getBuffer(), noise, n);
        else if (mHissLevel.mOutput != 1.0)
            vDVN_simd->vsMul(noise, mHissLevel.mOutput, noise, n);
        vDVN_simd->vsMulAdd(noise, kHissMix, mWorkBuffer.getChannel(c), mWorkBuffer.getChannel(c), n);
    }
}
