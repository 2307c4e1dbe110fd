/*
 * Produces a parameter value block by block, moving to each new target along a cubic curve and
 * then holding it. setTargetValue either jumps or calls startRamp, which sets the length and
 * coefficients; process evaluates the next samples into mBuffer, limits them and runs
 * applyLinksAndMappings. mCurrent keeps the plain value that ramps start from, while mOutput and
 * the finished buffer hold the mapped one. A linked value is read through its own mOutput and
 * mBuffer, so it must be processed for the same block first. equalPowerCrossfade uses the finished
 * buffer as its mix position.
 */
#include "dsp/DVNEasingFloat.h"

#include "platform/accelerate/Accelerate.h"
#include "vector/DVNDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// The platform routines and constants of each precision.
template <typename T>
struct EasingOps;

// Two argument orders are easy to swap: div leaves x / y in x, although vDSP_vdiv takes the
// divisor first, and pow(z, y, x) gives x to the power y.
template <>
struct EasingOps<float>
{
    // ln(10) / 20, so that exp(dB * k) is the gain: 20 dB gives exp(2.3026) = 10.
    static constexpr float kDbToGain = 0.115129255f;
    static constexpr float kLn2 = 0.6931472f;
    static constexpr float kThird = 0.33333334f;
    static constexpr float kQuarter = 0.25f;
    static constexpr float kHalfPi = 1.5707964f;
    static void ramp(float start, float step, float* c, unsigned int n) { vDSP_vramp(&start, &step, c, 1, n); }
    static void clip(float* c, float lo, float hi, unsigned int n) { vDSP_vclip(c, 1, &lo, &hi, c, 1, n); }
    static void thr(float* c, float t, unsigned int n) { vDSP_vthr(c, 1, &t, c, 1, n); }
    static void exp(float* c, unsigned int n) { const int k = static_cast<int>(n); vvexpf(c, c, &k); }
    static void log(float* c, unsigned int n) { const int k = static_cast<int>(n); vvlogf(c, c, &k); }
    static void sqrt(float* c, unsigned int n) { const int k = static_cast<int>(n); vvsqrtf(c, c, &k); }
    static void abs(float* c, unsigned int n) { vDSP_vabs(c, 1, c, 1, n); }
    static void oneMinus(float* c, unsigned int n) { const float m = -1.0f, a = 1.0f; vDSP_vsmsa(c, 1, &m, &a, c, 1, n); }
    static void div(float* x, const float* y, unsigned int n) { vDSP_vdiv(y, 1, x, 1, x, 1, n); }
    static void pow(float* z, const float* y, const float* x, unsigned int n) { const int k = static_cast<int>(n); vvpowf(z, y, x, &k); }
    static void cosTo(float* c, const float* x, unsigned int n) { const int k = static_cast<int>(n); vvcosf(c, x, &k); }
    static void sin(float* c, unsigned int n) { const int k = static_cast<int>(n); vvsinf(c, c, &k); }
    static void cos(float* c, unsigned int n) { const int k = static_cast<int>(n); vvcosf(c, c, &k); }
};

template <>
struct EasingOps<double>
{
    static constexpr double kDbToGain = 0.11512925464970228;
    static constexpr double kLn2 = 0.6931471805599453;
    static constexpr double kThird = 0.3333333333333333;
    static constexpr double kQuarter = 0.25;
    static constexpr double kHalfPi = 1.5707963267948966;
    static void ramp(double start, double step, double* c, unsigned int n) { vDSP_vrampD(&start, &step, c, 1, n); }
    static void clip(double* c, double lo, double hi, unsigned int n) { vDSP_vclipD(c, 1, &lo, &hi, c, 1, n); }
    static void thr(double* c, double t, unsigned int n) { vDSP_vthrD(c, 1, &t, c, 1, n); }
    static void exp(double* c, unsigned int n) { const int k = static_cast<int>(n); vvexp(c, c, &k); }
    static void log(double* c, unsigned int n) { const int k = static_cast<int>(n); vvlog(c, c, &k); }
    static void sqrt(double* c, unsigned int n) { const int k = static_cast<int>(n); vvsqrt(c, c, &k); }
    static void abs(double* c, unsigned int n) { vDSP_vabsD(c, 1, c, 1, n); }
    static void oneMinus(double* c, unsigned int n) { const double m = -1.0, a = 1.0; vDSP_vsmsaD(c, 1, &m, &a, c, 1, n); }
    static void div(double* x, const double* y, unsigned int n) { vDSP_vdivD(y, 1, x, 1, x, 1, n); }
    static void pow(double* z, const double* y, const double* x, unsigned int n) { const int k = static_cast<int>(n); vvpow(z, y, x, &k); }
    static void cosTo(double* c, const double* x, unsigned int n) { const int k = static_cast<int>(n); vvcos(c, x, &k); }
    static void sin(double* c, unsigned int n) { const int k = static_cast<int>(n); vvsin(c, c, &k); }
    static void cos(double* c, unsigned int n) { const int k = static_cast<int>(n); vvcos(c, c, &k); }
};

// Sample counts computed in floating point, limited to what a 32-bit count holds
// (a non-finite or negative value gives 0).
unsigned int toCount(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= 4294967295.0)
        return 0xffffffffu;
    return static_cast<unsigned int>(static_cast<std::uint64_t>(v));
}

DVNAudioConfig configOf(const DVNAudioBase& base, const std::weak_ptr<DVNResetter>& registry)
{
    return DVNAudioConfig{base.getBlockSize(), base.getSampleRate(), registry.lock(), 0};
}
} // namespace

template <typename T>
DVNEasingFloat<T>::DVNEasingFloat(const DVNAudioConfig& config)
    : DVNAudioBase(config), mBuffer(config.blockSize, true)
{
    mRange = 1;
    // A full range of 1 at this rate takes sampleRate / 10 samples, or 100 ms: 4800 samples at 48
    // kHz.
    mRate = static_cast<T>(10.0 / config.sampleRate);
    applyLinksAndMappings(1);
}

// The copy continues the source's ramp from the same position. Its links are the same pointers, so
// the linked values have to outlive the use of both objects.
template <typename T>
DVNEasingFloat<T>::DVNEasingFloat(const DVNEasingFloat& other)
    : DVNAudioBase(configOf(other, other.mRegistry)), mBuffer(other.mBuffer),
      mCachedFillValue(other.mCachedFillValue), mCachedFillLength(other.mCachedFillLength),
      mBufferIsConstant(other.mBufferIsConstant), mCurrent(other.mCurrent), mTarget(other.mTarget),
      mRamping(other.mRamping), mRange(other.mRange), mRate(other.mRate), mRampLength(other.mRampLength),
      mRampPosition(other.mRampPosition), mJumpNext(other.mJumpNext), mMinBound(other.mMinBound),
      mMaxBound(other.mMaxBound), mRampFloor(other.mRampFloor), mRampCeiling(other.mRampCeiling),
      mOutput(other.mOutput), mMappings(other.mMappings), mLinks(other.mLinks), mSteps(other.mSteps)
{
    std::copy(other.mCoefficients, other.mCoefficients + 4, mCoefficients);
}

// The value itself stays; only the next setTargetValue jumps instead of ramping. process clears
// the flag even for n = 0, so the new target has to be set before the next process call.
template <typename T>
void DVNEasingFloat<T>::reset()
{
    mJumpNext = true;
    resetChildren();
}

template <typename T>
void DVNEasingFloat<T>::jump(T x)
{
    // A non-finite value is ignored: the value keeps its course.
    if (!std::isfinite(x))
        return;
    // A jump lands inside the clip bounds like the end of a ramp does.
    if (mMinBound)
        x = std::max(x, *mMinBound);
    if (mMaxBound)
        x = std::min(x, *mMaxBound);
    mCurrent = x;
    mTarget = x;
    // Restarts from the plain value because applyLinksAndMappings maps mOutput in place.
    mOutput = x;
    mRamping = false;
    applyLinksAndMappings(1);
    mRampFloor.reset();
    mRampCeiling.reset();
}

template <typename T>
void DVNEasingFloat<T>::setTargetValue(T x, T k)
{
    // A non-finite target is ignored: the value keeps its course (a NaN or an
    // infinity would otherwise reach every sample of the ramp).
    if (!std::isfinite(x))
        return;
    // A non-finite minimum-time fraction sets no minimum time (an infinite one
    // would hold the ramp for 2^31 samples).
    if (!std::isfinite(k))
        k = 0;
    if (mJumpNext || mRate >= std::numeric_limits<T>::infinity())
    {
        jump(x);
        return;
    }
    mRampFloor.reset();
    mRampCeiling.reset();
    if (mRamping)
    {
        const T c = mCurrent;
        const T g = mTarget;
        // A retargeted curve starts with the old slope and can overshoot. These limits stop it at
        // the further of the old and new targets: falling from 1 to 0 and turned at 0.3 towards
        // 0.5, it may dip below 0.3 but not below 0.
        if (c > g)
            mRampFloor = std::min(g, x);
        if (g > c)
            mRampCeiling = std::max(g, x);
        if (x == c)
        {
            mRamping = false;
            return;
        }
    }
    else if (x == mCurrent)
    {
        mRamping = false;
        return;
    }
    // k sets the shortest ramp as a fraction of the time a full range takes. With a range of 1, a
    // rate of 1/4800 and k = 0.25, a move of 0.01 would need about 48 samples but takes about
    // 1200.
    const double m = std::ceil(static_cast<double>(mRange / mRate * k));
    startRamp(x, m >= 2147483647.0 ? 2147483647u : toCount(m));
}

// The old ramp's progress and slope come from mRampPosition, mRampLength, mCoefficients and
// mRamping, so they have to be read before these are overwritten.
template <typename T>
void DVNEasingFloat<T>::startRamp(T x, unsigned int minLength)
{
    const T s0 = mCurrent;
    const T r = mRate;
    mTarget = x;

    const bool wasRamping = mRamping && mRampLength != 0 && mRampPosition < mRampLength;
    T p = 1;
    if (wasRamping)
        p = static_cast<T>(mRampPosition) / static_cast<T>(mRampLength);

    const T distance = x - s0;
    // Limiting the step to the rate makes the quotient a sample count: a distance of -0.5 at rate
    // 0.001 gives -0.5 / -0.001 = 500, and one smaller than the rate gives 1.
    const T step = std::min(std::max(distance, -r), r);
    const unsigned int distanceLength = toCount(std::ceil(static_cast<double>(distance / step)));
    // At least one sample: a negative rate gives no length at all, and a ramp
    // of length 0 would stop without ever reaching its target.
    mRampLength = std::max({1u, minLength, distanceLength});
    mRampPosition = 0;

    T slope = 0;
    // Derivative of the old cubic at progress p, with the highest power stored first. After a
    // finished ramp or from rest the slope stays 0.
    if (mRamping && p != 1)
        slope = (mCoefficients[0] * 3 * p + mCoefficients[1] * 2) * p + mCoefficients[2];

    // The cubic has value S and the carried slope at p = 0, and value X with slope 0 at p = 1.
    // From 0 to 1 at rest, L is 1 and the coefficients are -2, 3, 0, 0: the curve 3p^2 - 2p^3,
    // which passes 0.5 halfway.
    const double S = static_cast<double>(s0);
    const double X = static_cast<double>(x);
    const double L = X - 2.0 * static_cast<double>(slope);
    mCoefficients[0] = static_cast<T>(((S - X) * 3.0 - L + S) * 0.5);
    mCoefficients[1] = static_cast<T>(2.0 * X + L - 3.0 * S);
    mCoefficients[2] = static_cast<T>((X - L) * 0.5);
    mCoefficients[3] = s0;
    mRamping = true;
}

template <typename T>
T DVNEasingFloat<T>::process(unsigned int n)
{
    using Ops = EasingOps<T>;
    if (n > mBuffer.size())
        n = mBuffer.size();
    if (n == 0)
    {
        mJumpNext = false;
        return mOutput;
    }
    T* buffer = mBuffer.data();
    bool produced = false;
    bool reachedEnd = false;
    if (mRamping && mRampPosition < mRampLength)
    {
        produced = true;
        mBufferIsConstant = false;
        const double d = static_cast<double>(mRampLength);
        // Progress is counted one sample ahead so that the ramp's last sample has p = 1. For a
        // length of 100 in blocks of 64, the first block covers 0.01 to 0.64; the second ramps 36
        // samples from 0.65 to 1 and holds 1 for the other 28.
        const T start = static_cast<T>((static_cast<double>(mRampPosition) + 1.0) / d);
        const T step = static_cast<T>(1.0 / d);
        if (d > static_cast<double>(n) + static_cast<double>(mRampPosition))
        {
            Ops::ramp(start, step, buffer, n);
            mRampPosition += n;
        }
        else
        {
            const unsigned int remaining = mRampLength - mRampPosition;
            Ops::ramp(start, step, buffer, remaining);
            vDVN_simd->vFill(buffer + remaining, T(1), n - remaining);
            mRampPosition = mRampLength;
            reachedEnd = true;
        }
        vDVN_simd->vPoly(buffer, mCoefficients, 4, buffer, n);

        if (mMinBound && mMaxBound)
        {
            Ops::clip(buffer, *mMinBound, *mMaxBound, n);
        }
        else
        {
            const std::optional<T> lower = mMinBound ? mMinBound : mRampFloor;
            const std::optional<T> upper = mMaxBound ? mMaxBound : mRampCeiling;
            if (lower)
                Ops::thr(buffer, *lower, n);
            if (upper)
            {
                const T hi = *upper;
                for (unsigned int i = 0; i < n; ++i)
                    buffer[i] = std::min(buffer[i], hi);
            }
        }
    }
    else if (mRamping)
    {
        // The ramp ended in an earlier block. mRamping stayed set for that block because its
        // buffer still varied, and isRamping tells later steps whether they may treat the buffer
        // as constant.
        mRamping = false;
    }

    if (reachedEnd)
    {
        // The target is stored directly, under the same limits as the samples, since the
        // polynomial at p = 1 may miss it by rounding.
        T v = mTarget;
        if (mMinBound)
            v = std::max(v, *mMinBound);
        else if (mRampFloor)
            v = std::max(v, *mRampFloor);
        if (mMaxBound)
            v = std::min(v, *mMaxBound);
        else if (mRampCeiling)
            v = std::min(v, *mRampCeiling);
        mCurrent = v;
        buffer[n - 1] = v;
    }
    else if (produced)
    {
        // Taken before applyLinksAndMappings rewrites the buffer, as the next ramp has to start
        // from the plain value.
        mCurrent = buffer[n - 1];
    }

    mOutput = mCurrent;
    applyLinksAndMappings(n);
    mJumpNext = false;
    return mOutput;
}

// A moving linked value counts too, because it makes this output vary even at rest. The search is
// recursive, so links must not form a cycle.
template <typename T>
bool DVNEasingFloat<T>::isRamping() const
{
    if (mRamping)
        return true;
    for (const auto& link : mLinks)
        if (link.second->isRamping())
            return true;
    return false;
}

template <typename T>
void DVNEasingFloat<T>::addMapping(int kind)
{
    mMappings.push_back(kind);
    // mSteps keeps the order of adding across mappings and links, which changes the result:
    // squaring before a multiply link differs from squaring after it.
    mSteps.emplace_back(false, static_cast<int>(mMappings.size() - 1));
}

// Keeps only a pointer, so other has to stay alive at the same address, with a buffer at least as
// long as the blocks processed here.
template <typename T>
void DVNEasingFloat<T>::addLink(int kind, DVNEasingFloat& other)
{
    mLinks.emplace_back(kind, &other);
    mSteps.emplace_back(true, static_cast<int>(mLinks.size() - 1));
}

template <typename T>
T DVNEasingFloat<T>::applyMappingScalar(int kind, T x) const
{
    using Ops = EasingOps<T>;
    switch (kind)
    {
    case kDVNMapDecibelsToGain: return std::exp(x * Ops::kDbToGain);
    case kDVNMapExp: return std::exp(x);
    case kDVNMapExp2: return std::exp2(x);
    case kDVNMapAbs: return std::fabs(x);
    case kDVNMapSquare: return x * x;
    case kDVNMapSqrt: return std::sqrt(x);
    case kDVNMapCubeRoot: return std::pow(x, Ops::kThird);
    case kDVNMapFourthRoot: return std::pow(x, Ops::kQuarter);
    case kDVNMapOneMinus: return T(1) - x;
    case kDVNMapLog: return std::log(x);
    default: return x;
    }
}

template <typename T>
void DVNEasingFloat<T>::applyMappingBlock(int kind, unsigned int n)
{
    using Ops = EasingOps<T>;
    T* b = mBuffer.data();
    switch (kind)
    {
    case kDVNMapDecibelsToGain: vDVN_simd->vsMul(b, Ops::kDbToGain, b, n); Ops::exp(b, n); break;
    case kDVNMapExp: Ops::exp(b, n); break;
    case kDVNMapExp2: vDVN_simd->vsMul(b, Ops::kLn2, b, n); Ops::exp(b, n); break;
    case kDVNMapAbs: Ops::abs(b, n); break;
    case kDVNMapSquare: vDVN_simd->vSq(b, n); break;
    case kDVNMapSqrt: Ops::sqrt(b, n); break;
    // The root is taken as exp(log(x) / 3): 27 gives exp(3.2958 / 3) = 3. Zero goes through minus
    // infinity back to 0; negative input gives NaN, as pow does in the scalar version.
    case kDVNMapCubeRoot: Ops::log(b, n); vDVN_simd->vsMul(b, Ops::kThird, b, n); Ops::exp(b, n); break;
    case kDVNMapFourthRoot: Ops::log(b, n); vDVN_simd->vsMul(b, Ops::kQuarter, b, n); Ops::exp(b, n); break;
    case kDVNMapOneMinus: Ops::oneMinus(b, n); break;
    case kDVNMapLog: Ops::log(b, n); break;
    default: break;
    }
}

// Expects the plain value in mOutput and, during this value's own ramp, the plain curve in
// mBuffer. Both are changed in place, so a second call without restoring them would map twice.
template <typename T>
void DVNEasingFloat<T>::applyLinksAndMappings(unsigned int n)
{
    using Ops = EasingOps<T>;
    if (n > mBuffer.size())
        n = mBuffer.size();
    if (n == 0)
        return;
    T* b = mBuffer.data();
    if (!isRamping())
    {
        for (const auto& step : mSteps)
        {
            if (!step.first)
            {
                mOutput = applyMappingScalar(mMappings[step.second], mOutput);
                continue;
            }
            const auto& link = mLinks[step.second];
            const T y = link.second->mOutput;
            switch (link.first)
            {
            case kDVNLinkMultiply: mOutput = mOutput * y; break;
            case kDVNLinkDivide: mOutput = mOutput / y; break;
            case kDVNLinkPower: mOutput = std::pow(mOutput, y); break;
            case kDVNLinkReversePower: mOutput = std::pow(y, mOutput); break;
            default: break;
            }
        }
        // After a fill of 64 samples a block of 32 with the same value needs no new one, while the
        // single sample left by jump does not serve a block of 64.
        if (!(mBufferIsConstant && mCachedFillValue == mOutput && mCachedFillLength >= n))
        {
            vDVN_simd->vFill(b, mOutput, n);
            mCachedFillValue = mOutput;
            mCachedFillLength = n;
            mBufferIsConstant = true;
        }
        return;
    }

    // Only a linked value is moving here, so the buffer has no curve yet and starts as a constant.
    if (!mRamping)
        vDVN_simd->vFill(b, mOutput, n);
    for (const auto& step : mSteps)
    {
        if (!step.first)
        {
            applyMappingBlock(mMappings[step.second], n);
            continue;
        }
        const auto& link = mLinks[step.second];
        const T* y = link.second->mBuffer.data();
        switch (link.first)
        {
        case kDVNLinkMultiply: vDVN_simd->vMul(y, b, n); break;
        case kDVNLinkDivide: Ops::div(b, y, n); break;
        case kDVNLinkPower: Ops::pow(b, y, b, n); break;
        case kDVNLinkReversePower: Ops::pow(b, b, y, n); break;
        default: break;
        }
    }
    mBufferIsConstant = false;
    mOutput = b[n - 1];
}

template <typename T>
void DVNEasingFloat<T>::equalPowerCrossfade(T* scratch, const T* x, const T* y, T* out, unsigned int n)
{
    using Ops = EasingOps<T>;
    if (n == 0)
        return;
    const T* v = mBuffer.data();
    if (isRamping())
    {
        if (out != x && out != y)
        {
            // Angles in scratch; cosine into out, then sine in place.
            vDVN_simd->vsMul(v, Ops::kHalfPi, scratch, n);
            Ops::cosTo(out, scratch, n);
            Ops::sin(scratch, n);
            vDVN_simd->vMulMulAdd(scratch, x, out, y, out, n);
        }
        else if (out == y)
        {
            // out holds y, so y is scaled in place before x is added. The angles are computed
            // twice because the cosines overwrite scratch.
            vDVN_simd->vsMul(v, Ops::kHalfPi, scratch, n);
            Ops::cos(scratch, n);
            vDVN_simd->vMul(scratch, out, n);
            vDVN_simd->vsMul(v, Ops::kHalfPi, scratch, n);
            Ops::sin(scratch, n);
            vDVN_simd->vMulAdd(x, scratch, out, out, n);
        }
        else
        {
            vDVN_simd->vsMul(v, Ops::kHalfPi, scratch, n);
            Ops::sin(scratch, n);
            vDVN_simd->vMul(scratch, out, n);
            vDVN_simd->vsMul(v, Ops::kHalfPi, scratch, n);
            Ops::cos(scratch, n);
            vDVN_simd->vMulAdd(y, scratch, out, out, n);
        }
        return;
    }
    const T first = v[0];
    // The pointer tests keep memcpy from getting one block as both source and destination. If out
    // already is the wanted input, the last branch runs with weights of 0 and 1 within rounding.
    if (first == T(0) && out != y)
        std::memcpy(out, y, static_cast<std::size_t>(n) * sizeof(T));
    else if (first == T(1) && out != x)
        std::memcpy(out, x, static_cast<std::size_t>(n) * sizeof(T));
    else
    {
        const T angle = first * Ops::kHalfPi;
        vDVN_simd->vsMulsMulAdd(x, std::sin(angle), y, std::cos(angle), out, n);
    }
}

template class DVNEasingFloat<float>;
template class DVNEasingFloat<double>;
