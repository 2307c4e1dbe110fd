// The effect's random modulation: the timer, new targets for the chosen
// parameters, their glide and the smoothing restored after it.
#include "dsp/effect/DVN7416DSP.h"
#include "dsp/effect/DVN7416DSPShared.h"
#include "product/DVNParamDescriptor.h"
#include "product/DVNParamValues.h"

#include <algorithm>
#include <cmath>
#include <limits>

using DVN7416Shared::setupEasing;

namespace
{
// As a smoothing rate this leaves the step size unlimited, which glideTo uses when the glide time
// is zero.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

float clamp01(float v)
{
    // Both comparisons are false for NaN, so a NaN passes through unchanged.
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
} // namespace

// Amount, smoothing, mode and speed are taken over before the re-seed, because the re-seed loads
// the timer from mRandomPeriod.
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
        // Clearing first drops the previous mode's targets. Mode 6 is the one mode that sets two.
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
        // Period in samples: 2 Hz at a rate of 48000 gives 24000.
        mRandomPeriod = mSampleRateF / mRandomSpeed;
    }
    if (mReseedRandom)
    {
        mRandomGlideEnabled = false;
        // Rounding up puts the timer at or past the period, so the first draw is due at once. With
        // the glide disabled above, that draw gets an unlimited rate.
        mRandomTimer = static_cast<std::uint64_t>(std::ceil(mRandomPeriod));
        std::fill(std::begin(mRandomHeld), std::end(mRandomHeld), false);
        const float seed = param(kRandomSeed);
        // A seed of 0 leaves the generator's state as it is. With seed 5, a start at 10.4 s and a
        // rate of 48000, the time rounds to 10 s and the generator is seeded with 480005.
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
            // Equal parameter settings give an equal noise seed. A position of 1.0 adds 2^32,
            // which vanishes in the low 32 bits. The bounds below keep NaN, negative and oversized
            // values out of the integer conversion.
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
    // Glide time in seconds: a period of 24000 at 48000 with smoothing 0.5 gives 0.25 s. Going
    // from 0.2 to 0.8 then takes 0.6 / 12000 = 0.00005 per sample.
    const float g = mRandomGlideEnabled ? mRandomPeriod / mSampleRateF * mRandomSmoothing : 0.0f;
    if (control.mCurrent != target)
    {
        const double span = std::fabs(target - control.mCurrent);
        control.mRange = span;
        control.mRate = g > 0.0f ? span / (static_cast<double>(g) * mSampleRate) : kInfinity;
    }
    control.setTargetValue(target, 0.25);
}

// Undoes the range and rate that glideTo wrote into a control, which would otherwise outlast its
// time as a random target. Amount has two controls to restore, since it drives both depths.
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
    // A mode change counts as a change of every parameter, so one that stops being a target
    // returns to its set value and normal smoothing. Flutter Amount counts for Amount because it
    // scales the flutter depth.
    const bool paramChanged =
        changed(p) || changed(kRandomMode) || (p == kAmount && changed(kFlutterAmount));
    const bool isTarget = mRandomActive && mRandomTarget[p];
    // A held parameter ignores the expired timer and keeps the value that was set.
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
        // The exponents 0.43067655 and 2.321928 are reciprocals, so position 0.5 stands for 100 ms
        // of 500.
        case kWetDelay: n = std::pow(v / 500.0f, 0.43067655f); break;
        case kStereoPhase:
        case kPhaseOffset: n = v / 360.0f; break;
        default: n = v / 100.0f; break;
        }
        // Amount 50 with Random Amount 0.4 and u = 0.9 gives 0.5 + 0.4 x 0.4 = 0.66, hence 66. The
        // clamp also keeps a negative base out of the pow below.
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
    // Speed is smoothed as a logarithm, so v must be above 0; glideTo measures its span in the
    // same units.
    case kSpeed: target(mSpeed, std::log(static_cast<double>(v))); break;
    case kAmount:
    {
        const float amount = v * 0.01f;
        // Flutter Amount 100 doubles the depth: with Amount 50, wow gets 0.5 and flutter 1.0.
        const float f = param(kFlutterAmount) * 0.01f * 2.0f;
        target(mWowDepth, amount);
        target(mFlutterDepth, f * amount);
        break;
    }
    case kShape: target(mShape, v * 0.01f); break;
    case kWetDelay: target(mWetDelay[0], static_cast<double>(v) * 0.001 * mSampleRate); break;
    case kStereoPhase:
        // 90 degrees becomes 0.75 of a cycle. 0 degrees becomes 1.0, a whole cycle, which
        // generateModulation treats as no shift.
        if (mStereoPhase)
            target(*mStereoPhase, 1.0 - static_cast<double>(v) / 360.0);
        break;
    case kPhaseOffset: target(mPhaseOffset, 1.0 - static_cast<double>(v) / 360.0); break;
    default: break;
    }
    // A set value that reaches a target without a draw is held, so the next expiry does not
    // overwrite it.
    if (isTarget && !event)
        mRandomHeld[p] = true;
}

// The indicators come from the controls' current outputs, so they follow a glide rather than jump
// to its target. They are stored even when no meter is active and are 0 while random modulation is
// off.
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
            // Back from samples to milliseconds and then to the 0 ... 1 position: 4800 samples at
            // 48000 are 100 ms, shown as 0.5.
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

