#include "dsp/DVNBiquad.h"

#include "platform/accelerate/Accelerate.h"
#include "vector/DVNDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Room for the largest design the filter types produce with the orders in use
// (order 64 for the Butterworth and Linkwitz-Riley types).
constexpr unsigned int kDesignSections = 64;

// Sections a design would write; used to refuse designs beyond the design array.
unsigned int sectionsNeeded(unsigned int type, double order)
{
    auto butterworth = [](double o) -> double {
        const double t = std::trunc(o);
        return t >= 1.0 ? std::ceil(t / 2.0) : 0.0;
    };
    double needed = 1.0;
    if (type <= 1)
        needed = butterworth(order);
    else if (type <= 3)
        needed = order == 2.0 ? 1.0 : 2.0 * butterworth(order / 2.0);
    else if (type > 12)
        needed = 0.0;
    if (!(needed <= 1.0e9))
        return 0xffffffffu;
    return static_cast<unsigned int>(needed);
}
} // namespace

template <typename T>
DVNBiquad<T>::DVNBiquad(const DVNAudioConfig& config, unsigned int maxSections, bool crossfade)
    : DVNAudioBase(config), mBlockSize(config.blockSize), mSampleRate(config.sampleRate), mMaxSections(maxSections),
      mCrossfade(crossfade), mCoefficients(5 * maxSections, true), mScratch(config.blockSize, true),
      mDesign(static_cast<std::size_t>(std::max(maxSections, kDesignSections)) * kDVNIIRSectionSize, 0.0),
      mCurrent(maxSections), mNext(maxSections), mPending(static_cast<std::size_t>(5) * maxSections, 0.0)
{
    for (std::size_t s = 0; s * kDVNIIRSectionSize < mDesign.size(); ++s)
    {
        mDesign[s * kDVNIIRSectionSize] = 1.0;
        mDesign[s * kDVNIIRSectionSize + 3] = 1.0;
    }
    if (mCrossfade)
    {
        mFade = std::make_unique<DVNEasingFloat<T>>(DVNAudioConfig{mBlockSize, mSampleRate, getChildRegistry(), 1});
        mFade->mRange = T(1);
        mFade->mRate = static_cast<T>((20.0 / 3.0) / mSampleRate);
        mFade->mJumpNext = true;
    }
    clear();
}

template <typename T>
DVNBiquad<T>::~DVNBiquad() = default;

template <typename T>
void DVNBiquad<T>::clear()
{
    mCoefficients.clear();
    for (unsigned int s = 0; s < mMaxSections; ++s)
        mCoefficients[5 * s] = T(1);
    mNumSections = 0;
    mChanged = true;
}

template <typename T>
void DVNBiquad<T>::addFilter(unsigned int type, double frequency, double gainDb, double q, double order)
{
    mChanged = true;
    const std::size_t designCapacity = mDesign.size() / kDVNIIRSectionSize;
    if (sectionsNeeded(type, order) > designCapacity)
        return;
    const unsigned int n = designIIRCascade(mDesign.data(), type, false, mSampleRate, frequency, gainDb, q, order);
    const unsigned int room = mMaxSections - std::min(mNumSections, mMaxSections);
    const unsigned int count = std::min(n, room);
    for (unsigned int s = 0; s < count; ++s)
    {
        const double* d = mDesign.data() + static_cast<std::size_t>(s) * kDVNIIRSectionSize;
        T* c = mCoefficients.data() + static_cast<std::size_t>(mNumSections + s) * 5;
        c[0] = static_cast<T>(d[0] / d[3]);
        c[1] = static_cast<T>(d[1] / d[3]);
        c[2] = static_cast<T>(d[2] / d[3]);
        c[3] = static_cast<T>(d[4] / d[3]);
        c[4] = static_cast<T>(d[5] / d[3]);
    }
    mNumSections += count;
}

template <typename T>
void DVNBiquad<T>::copyCoefficientsFrom(const DVNBiquad& other)
{
    clear();
    mNumSections = std::min(other.mNumSections, mMaxSections);
    if (mNumSections > 0)
        std::memcpy(mCoefficients.data(), other.mCoefficients.data(), static_cast<std::size_t>(mNumSections) * 5 * sizeof(T));
    mChanged = true;
}

template <typename T>
void DVNBiquad<T>::reset()
{
    mCurrent.clear();
    if (mCrossfade)
    {
        mNext.clear();
        mFade->mJumpNext = true;
    }
    resetChildren();
}

namespace
{
template <typename T>
void loadCascade(vDVN_biquad::Vectorized<T>& cascade, unsigned int numSections, const T* coefficients, std::vector<double>& pending)
{
    for (std::size_t i = 0; i < static_cast<std::size_t>(numSections) * 5; ++i)
        pending[i] = static_cast<double>(coefficients[i]);
    cascade.setCoefficients(numSections, pending.data());
}
} // namespace

template <typename T>
void DVNBiquad<T>::process(T* buffer, unsigned int n)
{
    n = std::min(n, mBlockSize);
    if (!mCrossfade)
    {
        if (mChanged)
        {
            reset();
            loadCascade(mCurrent, mNumSections, mCoefficients.data(), mPending);
            mChanged = false;
        }
        if (mCurrent.getNumSections() > 0)
            mCurrent.process(buffer, n);
        return;
    }

    DVNEasingFloat<T>& fade = *mFade;
    if (!fade.isRamping() && mChanged)
    {
        loadCascade(mNext, mNumSections, mCoefficients.data(), mPending);
        mNext.clear();
        fade.jump(T(0));
        fade.setTargetValue(T(1), T(0.25));
        mChanged = false;
    }
    else if (!fade.isRamping())
    {
        if (mCurrent.getNumSections() > 0)
            mCurrent.process(buffer, n);
        fade.mOutput = fade.mCurrent;
        fade.mJumpNext = false;
        return;
    }

    T* scratch = mScratch.data();
    std::memcpy(scratch, buffer, static_cast<std::size_t>(n) * sizeof(T));
    if (mCurrent.getNumSections() > 0)
        mCurrent.process(buffer, n);
    if (mNext.getNumSections() > 0)
        mNext.process(scratch, n);
    fade.process(n);

    if (fade.isRamping())
    {
        vDVN_simd->vCrossfade(scratch, buffer, fade.getBuffer(), buffer, n);
        return;
    }
    const T v = fade.getBuffer()[0];
    if (v == T(1))
        std::memcpy(buffer, scratch, static_cast<std::size_t>(n) * sizeof(T));
    else if (v != T(0))
        vDSP_vintbD(buffer, 1, scratch, 1, &v, buffer, 1, n);
    mCurrent = mNext;
}

template class DVNBiquad<double>;
