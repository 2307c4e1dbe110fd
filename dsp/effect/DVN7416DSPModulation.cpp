// The effect's modulation: rate, depth and tempo sync per sub-block, and the
// generator of the wow and flutter delay curves.
#include "dsp/effect/DVN7416DSP.h"
#include "dsp/effect/DVN7416DSPShared.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using DVN7416Shared::kTwoPi;

namespace
{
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
} // namespace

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


