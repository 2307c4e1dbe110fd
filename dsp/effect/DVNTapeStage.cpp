/*
 * Runs each sub-block through a fixed chain of equaliser, modulation noise, drive, saturation
 * residual, high-pass and compensation, and leaves the result in the caller's buffer. Changed
 * flags only move smoother targets, filter coefficients, the equaliser response or the mode
 * request; the smoothers used here then advance once per sub-block before their gain is applied. A
 * new mode stays pending until the fader reports the switch as due, so the requested and the
 * active mode can differ for a while. The noise generated on the way remains in its buffer for
 * colourHiss().
 */
#include "dsp/effect/DVNTapeStage.h"

#include "dsp/effect/DVNTapeNoise.h"
#include "dsp/effect/DVNTapeSaturation.h"
#include "platform/accelerate/Accelerate.h"
#include "vector/DVNDispatch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
// Gains and levels: span +24 dB as a factor, one span per 0.15 s.
constexpr double kGainSpan = 15.848931924611133;
constexpr double kGainRatePerSecond = 105.65954616407423;

// At 48 kHz the rate is about 0.0022 per sample, so the span of 15.85 takes 7200 samples, which is
// 0.15 s.
void setupGain(DVNEasingFloat<double>& gain, double sampleRate)
{
    gain.mRange = kGainSpan;
    gain.mRate = kGainRatePerSecond / sampleRate;
}

void buildSet(DVNTapeStage::FilterSet& set, const DVNAudioConfig& config, unsigned int sections)
{
    set.blocks.reserve(config.numChannels);
    for (unsigned int c = 0; c < config.numChannels; ++c)
    {
        // The filters live on the heap behind unique_ptr, so the raw pointers collected beside
        // them stay valid when the vectors grow.
        set.blocks.push_back(std::make_unique<DVNBiquad<double>>(config, sections, true));
        set.pointers.push_back(set.blocks.back().get());
    }
}

// channel *= gain: per sample while it ramps, by the constant unless it is 1.
void applyGain(const DVNEasingFloat<double>& gain, double* channel, unsigned int n)
{
    // Expects process(n) to have run on this gain for the same sub-block. The ramp is not advanced
    // here, so one ramp can serve several channels.
    if (gain.isRamping())
        vDVN_simd->vMul(gain.getBuffer(), channel, n);
    else if (gain.mOutput != 1.0)
        vDVN_simd->vsMul(channel, gain.mOutput, channel, n);
}
} // namespace

unsigned int DVNTapeStage::eqFFTSizeFor(double sampleRate)
{
    // Doubling the size with the rate keeps the bins no wider than 48000 / 8192, about 5.9 Hz,
    // until the cap: 96 kHz gives 16384, and 88.2 kHz rounds up to the same. The cap of 2^24 also
    // ends the loop for extreme rates.
    unsigned int size = 8192;
    double r = 48000.0;
    while (r < sampleRate && size < (1u << 24))
    {
        r *= 2.0;
        size *= 2;
    }
    return size;
}

// The arguments are used only when nothing is shared. The constructor calls this from its
// initialiser list, so each mOwn member must be declared before the pointer it feeds; otherwise
// its own initialisation would run after the assignment and lose the object.
template <typename T, typename... Args>
T* sharedOrOwn(T* shared, std::unique_ptr<T>& own, Args&&... args)
{
    if (shared)
        return shared;
    own = std::make_unique<T>(std::forward<Args>(args)...);
    return own.get();
}

DVNTapeStage::DVNTapeStage(const DVNAudioConfig& config, unsigned int maxBlockSize, const Shared& shared)
    : mNumChannels(config.numChannels), mBlockSize(config.blockSize), mSampleRate(config.sampleRate),
      mAnalogFade(sharedOrOwn(shared.fader, mOwnFade,
                              DVNAudioConfig{std::max(maxBlockSize, config.blockSize), config.sampleRate,
                                             config.registry, config.numChannels})),
      mEqFFTSize(eqFFTSizeFor(config.sampleRate)), mEqBinCount(mEqFFTSize / 2),
      mEqBinFrequencies(mEqBinCount, true), mEqResponse(mEqBinCount, true),
      mDriveCompensation(config.blockSize, true), mDrive(sharedOrOwn(shared.drive, mOwnDrive, config)),
      mMakeup(sharedOrOwn(shared.makeup, mOwnMakeup, config)), mShaperScratch(config.blockSize, true),
      mEqFloatBuffer(config.numChannels, config.blockSize), mShaperBuffer(config.numChannels, config.blockSize),
      mNoiseBuffer(sharedOrOwn(shared.noiseBuffer, mOwnNoiseBuffer, config.numChannels, config.blockSize)),
      mModNoiseLevel(sharedOrOwn(shared.modNoiseLevel, mOwnModNoiseLevel, config)),
      mHissLevel(sharedOrOwn(shared.hissLevel, mOwnHissLevel, config)),
      mNoiseSource(sharedOrOwn(shared.noiseSource, mOwnNoiseSource, config.blockSize, 1u)),
      mSideChainBuffer(config.numChannels, config.blockSize),
      mModNoiseBuffer(config.numChannels, config.blockSize)
{
    buildSet(mPreEmphasis, config, kTapeFilterSetSections[kTapePreEmphasis]);
    buildSet(mOutputHighPass, config, kTapeFilterSetSections[kTapeOutputHighPass]);
    buildSet(mHissColour, config, kTapeFilterSetSections[kTapeHissColour]);
    buildSet(mSideChainShelf, config, kTapeFilterSetSections[kTapeSideChainShelf]);
    buildSet(mModNoiseBandPass, config, kTapeFilterSetSections[kTapeModNoiseBandPass]);

    mTapeEQ.setup(config, mEqFFTSize, false, 1.0);
    mTapeEQ.getBinFrequencies(mEqBinFrequencies.data());

    // Smoothers passed in by an owner get these settings too, replacing whatever span and rate
    // they had.
    setupGain(*mDrive, mSampleRate);
    setupGain(*mMakeup, mSampleRate);
    setupGain(*mModNoiseLevel, mSampleRate);
    setupGain(*mHissLevel, mSampleRate);
}

DVNTapeStage::~DVNTapeStage() = default;

const DVNTapeStage::FilterSet& DVNTapeStage::getFilterSet(int set) const
{
    switch (set)
    {
    case kTapePreEmphasis:
        return mPreEmphasis;
    case kTapeSideChainShelf:
        return mSideChainShelf;
    case kTapeModNoiseBandPass:
        return mModNoiseBandPass;
    case kTapeHissColour:
        return mHissColour;
    default:
        return mOutputHighPass;
    }
}

void DVNTapeStage::loadSwitchSets()
{
    // Reads mAnalogMode, so the caller must update that first. The output high-pass is left out
    // because process() loads it directly from the requested mode.
    loadTapeFilterSet(mPreEmphasis.channels(), mNumChannels, kTapePreEmphasis, mAnalogMode);
    loadTapeFilterSet(mSideChainShelf.channels(), mNumChannels, kTapeSideChainShelf, mAnalogMode);
    loadTapeFilterSet(mModNoiseBandPass.channels(), mNumChannels, kTapeModNoiseBandPass, mAnalogMode);
    loadTapeFilterSet(mHissColour.channels(), mNumChannels, kTapeHissColour, mAnalogMode);
}

void DVNTapeStage::process(DVNAudioBuffer<double>& work, unsigned int n, const DVNTapeParameters& params)
{
    // The first call takes every parameter as changed, whatever the flags say
    // (an owner may have cleared them before any audio reached the stage).
    DVNTapeParameters p = params;
    if (mFirstCall)
    {
        // Forcing modeChanged also requests the switch that loads the per-mode filter sets, which
        // the constructor builds but does not load.
        p.onChanged = p.colourChanged = p.saturationChanged = p.modeChanged = p.noiseGainChanged = true;
        mFirstCall = false;
    }
    n = std::min(n, mBlockSize);
    const unsigned int channels = std::min(mNumChannels, work.getNumChannels());
    const bool on = p.on >= 0.5f;
    const double c = static_cast<double>(p.colour) * 0.01;
    const double s = static_cast<double>(p.saturation) * 0.01;
    const int mode = tapeModeIndex(p.mode);

    // Mode request and switch: the switch-time sets and the curve change only
    // while the saturation path is silent.
    if (p.modeChanged)
    {
        // Another request before the switch overwrites the pending mode, so the latest one wins.
        mPendingAnalogMode = mode;
        mAnalogFade->requestFadeOut(0);
    }
    if (mAnalogFade->isSwitchDue(0))
    {
        // The mode is stored before loadSwitchSets() reads it, and the switch is completed only
        // once the filters match the curve that mAnalogMode selects further down.
        mAnalogMode = mPendingAnalogMode;
        loadSwitchSets();
        mAnalogFade->completeSwitch(0);
    }
    mAnalogFade->advance(n);

    // Response and output high-pass follow the parameter at once.
    if (p.onChanged || p.colourChanged || p.modeChanged)
    {
        // A flat response handed to an equaliser that is already flat would
        // only crossfade from the identity to the identity: skipped.
        const bool flat = !on || tapeResponseScale(c) == 0.0;
        // Going from a shaped response to a flat one still enters here, so the equaliser gets its
        // flat target; only flat to flat is skipped, and mEqResponse then keeps its previous
        // contents.
        if (!(flat && mEqIsFlat))
        {
            computeTapeResponse(mEqBinFrequencies.data(), mEqResponse.data(), mEqBinCount, on, mode, c);
            mTapeEQ.setResponse(mEqResponse.data());
            mEqIsFlat = flat;
        }
        loadTapeFilterSet(mOutputHighPass.channels(), mNumChannels, kTapeOutputHighPass, mode, on);
    }

    if (p.saturationChanged || p.colourChanged || p.onChanged)
    {
        // These targets do not depend on the mode, so a mode change alone leaves drive and make-up
        // where they are.
        const DVNTapeGains g = tapeSaturationGains(on, c, s);
        mDrive->setTargetValue(g.drive, 0.25);
        mMakeup->setTargetValue(g.makeup, 0.25);
    }

    // Equaliser, in float precision.
    for (unsigned int ch = 0; ch < channels; ++ch)
        vDSP_vdpsp(work[ch], 1, mEqFloatBuffer[ch], 1, n);
    mTapeEQ.process(mEqFloatBuffer, n);
    for (unsigned int ch = 0; ch < channels; ++ch)
        vDSP_vspdp(mEqFloatBuffer[ch], 1, work[ch], 1, n);

    if (p.colourChanged || p.noiseGainChanged || p.onChanged || p.modeChanged)
    {
        const DVNTapeNoiseLevels levels = tapeNoiseLevels(on, p.noiseGain, c, mode, mSampleRate);
        // Only the target is set for the hiss: unlike the modulation level, its ramp is neither
        // advanced nor applied in this class.
        mHissLevel->setTargetValue(levels.hiss, 0.25);
        mModNoiseLevel->setTargetValue(levels.modulation, 0.25);
    }

    // Modulation noise: shelved side chain times band-passed, reordered noise.
    DVNAudioBuffer<double>::copyChannels(work.getChannels(), work.getNumChannels(), mSideChainBuffer.getChannels(),
                                         mNumChannels, n);
    // The side chain is copied after the equaliser and before the drive, so the modulation noise
    // follows the level of the equalised signal.
    DVNBiquad<double>::processChannels(mSideChainShelf.channels(), mSideChainBuffer.getChannels(), mNumChannels, n);
    // The raw noise stays untouched in mNoiseBuffer, since the reordered copy and its band-pass
    // work in mModNoiseBuffer; colourHiss() relies on that.
    mNoiseSource->fillNoise(*mNoiseBuffer, n, false);
    for (unsigned int ch = 0; ch < mNumChannels; ++ch)
        tapeReorderNoise((*mNoiseBuffer)[ch], mModNoiseBuffer[ch], n, mNoiseBuffer->getNumSamples());
    DVNBiquad<double>::processChannels(mModNoiseBandPass.channels(), mModNoiseBuffer.getChannels(), mNumChannels, n);
    mModNoiseLevel->process(n);
    for (unsigned int ch = 0; ch < mNumChannels; ++ch)
        applyGain(*mModNoiseLevel, mModNoiseBuffer[ch], n);
    for (unsigned int ch = 0; ch < channels; ++ch)
        vDVN_simd->vMulAdd(mSideChainBuffer[ch], mModNoiseBuffer[ch], work[ch], work[ch], n);

    // Drive and make-up.
    mDrive->process(n);
    // The modulation noise is already mixed in, so it is driven and saturated together with the
    // signal.
    for (unsigned int ch = 0; ch < channels; ++ch)
        applyGain(*mDrive, work[ch], n);
    mMakeup->process(n);

    // Saturation path: pre-emphasised copy, fader, residual.
    DVNAudioBuffer<double>::copyChannels(work.getChannels(), work.getNumChannels(), mShaperBuffer.getChannels(),
                                         mNumChannels, n);
    DVNBiquad<double>::processChannels(mPreEmphasis.channels(), mShaperBuffer.getChannels(), mNumChannels, n);

    // drive^0.8; a drive of 0 (a ramp starting from silence) is floored so
    // that the compensation never divides by zero.
    double* comp = mDriveCompensation.data();
    const double* drive = mDrive->getBuffer();
    // This is the smallest normal double, not a negative limit; its logarithm is finite, about
    // -708.4, so the power below stays above zero.
    const double floor = std::numeric_limits<double>::min();
    for (unsigned int i = 0; i < n; ++i)
        comp[i] = drive[i] > floor ? drive[i] : floor;
    // A drive that holds one value through the sub-block (the usual case)
    // needs one power, computed the same way, and only when the value moves.
    bool constant = n > 0;
    for (unsigned int i = 1; i < n && constant; ++i)
        constant = comp[i] == comp[0];
    if (constant)
    {
        // Written as a negated equality so that the initial NaN, which equals nothing, forces the
        // first computation.
        if (!(comp[0] == mConstantDrive))
        {
            double value = comp[0];
            const int one = 1;
            // The power is taken as exp(0.8 ln drive): a drive of 2 gives 0.693, then 0.555, then
            // 1.741. Dividing by that leaves a net gain of 2^0.2, about 1.15. Using the same steps
            // as the ramping branch avoids a jump when the drive comes to rest.
            vvlog(&value, &value, &one);
            vDVN_simd->vsMul(&value, 0.8, &value, 1);
            vvexp(&value, &value, &one);
            mConstantDrive = comp[0];
            mConstantCompensation = value;
        }
        std::fill(comp, comp + n, mConstantCompensation);
    }
    else
    {
        const int count = static_cast<int>(n);
        vvlog(comp, comp, &count);
        vDVN_simd->vsMul(comp, 0.8, comp, n);
        vvexp(comp, comp, &count);
    }

    // The fade scales the input of the curve, not its output, so it has to come before the table
    // lookup.
    for (unsigned int ch = 0; ch < mNumChannels; ++ch)
        mAnalogFade->apply(mShaperBuffer[ch], n);

    // Checked after mMakeup has advanced, so a ramp down to 0 is played to its end before the
    // lookup is skipped. The buffer is then cleared so that getShaperBuffer() does not show an old
    // residual.
    const bool residual = mMakeup->isRamping() || mMakeup->mOutput != 0.0;
    for (unsigned int ch = 0; ch < mNumChannels; ++ch)
    {
        double* copy = mShaperBuffer[ch];
        if (residual)
        {
            tapeSaturationResidual(copy, mShaperScratch.data(), n, mAnalogMode);
            std::copy(mShaperScratch.data(), mShaperScratch.data() + n, copy);
            applyGain(*mMakeup, copy, n);
            if (ch < channels)
                vDVN_simd->vAdd(copy, work[ch], n);
        }
        else
        {
            std::fill(copy, copy + n, 0.0);
        }
    }
    // Runs after the residual has been added, so signal and residual are filtered together;
    // mShaperBuffer itself does not pass this filter.
    DVNBiquad<double>::processChannels(mOutputHighPass.channels(), work.getChannels(), channels, n);
    for (unsigned int ch = 0; ch < mNumChannels; ++ch)
    {
        if (ch < channels)
            vDSP_vdivD(comp, 1, work[ch], 1, work[ch], 1, n);
        // vDSP_vdivD takes the divisor first, so this is the residual divided by comp. It gets the
        // same compensation as the output because getShaperBuffer() exposes it.
        vDSP_vdivD(comp, 1, mShaperBuffer[ch], 1, mShaperBuffer[ch], 1, n);
    }
}

void DVNTapeStage::colourHiss(unsigned int n)
{
    // The filtering is in place, so a second call for the same sub-block would colour the noise
    // twice, and a call before process() would work on samples that fillNoise() then replaces.
    n = std::min(n, mBlockSize);
    const unsigned int channels = std::min(mNumChannels, mNoiseBuffer->getNumChannels());
    DVNBiquad<double>::processChannels(mHissColour.channels(), mNoiseBuffer->getChannels(), channels, n);
}
