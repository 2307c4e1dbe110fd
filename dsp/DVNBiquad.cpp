/*
 * Turns filter designs into normalised biquad sections and runs blocks of samples through them in
 * place. The control calls (clear, addFilter, copyCoefficientsFrom) only edit mCoefficients and
 * raise mChanged; the running cascades get the new values when beginBlock loads them at the start
 * of a block. A block then either goes through mCurrent alone, or a scratch copy also goes through
 * mNext and endFade mixes the two and hands over. processChannels takes the same steps for two
 * channels at a time, and filterPair shares the arithmetic when their coefficients match.
 */
#include "dsp/DVNBiquad.h"
#include "dsp/DVNBiquadPairFMA.h"

#include "platform/accelerate/Accelerate.h"
#include "vector/DVNDispatch.h"
#include "vector/avx/DVNAVX.h"
#include "vector/avx2fma/DVNAVX2FMA.h"
#include "vector/avxfma/DVNAVXFMA.h"
#include "vector/avx512f/DVNAVX512F.h"
#include "vector/sse41/DVNSSE41.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Room for the largest design the filter types produce with the orders in use
// (order 64 for the Butterworth and Linkwitz-Riley types).
constexpr unsigned int kDesignSections = 64;

// Sections a design would write; used to refuse designs beyond the design array.
unsigned int sectionsNeeded(unsigned int type, double order)
{
    // The order is truncated and every two orders share a section, so 5.7 becomes 5 and needs 3.
    // Orders below 1, and NaN, need none.
    auto butterworth = [](double o) -> double {
        const double t = std::trunc(o);
        return t >= 1.0 ? std::ceil(t / 2.0) : 0.0;
    };
    double needed = 1.0;
    // Types 2 and 3 count two cascades of half the order: order 8 gives 2 * ceil(4 / 2) = 4. Types
    // 4 to 12 keep the single section set above.
    if (type <= 1)
        needed = butterworth(order);
    else if (type <= 3)
        needed = order == 2.0 ? 1.0 : 2.0 * butterworth(order / 2.0);
    else if (type > 12)
        needed = 0.0;
    // Casting a value beyond the range of unsigned int is undefined, so an infinite or huge order
    // returns the largest count, which addFilter refuses.
    if (!(needed <= 1.0e9))
        return 0xffffffffu;
    return static_cast<unsigned int>(needed);
}
} // namespace

// The design array has room for at least kDesignSections sections even when maxSections is
// smaller, because addFilter has a design written whole before cutting it to the room left.
template <typename T>
DVNBiquad<T>::DVNBiquad(const DVNAudioConfig& config, unsigned int maxSections, bool crossfade)
    : DVNAudioBase(config), mBlockSize(config.blockSize), mSampleRate(config.sampleRate), mMaxSections(maxSections),
      mCrossfade(crossfade), mCoefficients(5 * maxSections, true), mScratch(config.blockSize, true),
      mDesign(static_cast<std::size_t>(std::max(maxSections, kDesignSections)) * kDVNIIRSectionSize, 0.0),
      mCurrent(maxSections), mNext(maxSections), mPending(static_cast<std::size_t>(5) * maxSections, 0.0)
{
    for (std::size_t s = 0; s * kDVNIIRSectionSize < mDesign.size(); ++s)
    {
        // Index 0 is b0 and index 3 is a0, the divisor in addFilter, so each section starts as a
        // pass-through with a nonzero divisor.
        mDesign[s * kDVNIIRSectionSize] = 1.0;
        mDesign[s * kDVNIIRSectionSize + 3] = 1.0;
    }
    if (mCrossfade)
    {
        mFade = std::make_unique<DVNEasingFloat<T>>(DVNAudioConfig{mBlockSize, mSampleRate, getChildRegistry(), 1});
        mFade->mRange = T(1);
        // A rate of 20/3 per second crosses the range of 1 in 0.15 s, which is 7200 samples at 48
        // kHz.
        mFade->mRate = static_cast<T>((20.0 / 3.0) / mSampleRate);
        mFade->mJumpNext = true;
    }
    clear();
}

template <typename T>
DVNBiquad<T>::~DVNBiquad() = default;

// The loaded cascades are not touched, so audio keeps its old filter until beginBlock takes the
// change. A clear and several addFilter calls between two blocks therefore act as one change.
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
    // designIIRCascade writes into mDesign, so the size is checked before the call. A refused
    // design adds no sections, yet mChanged is already set.
    if (sectionsNeeded(type, order) > designCapacity)
        return;
    const unsigned int n = designIIRCascade(mDesign.data(), type, false, mSampleRate, frequency, gainDb, q, order);
    // The inner min keeps the unsigned subtraction from wrapping. With 4 sections allowed, 3 in
    // use and a design of 2, room is 1 and only the first section is kept.
    const unsigned int room = mMaxSections - std::min(mNumSections, mMaxSections);
    const unsigned int count = std::min(n, room);
    for (unsigned int s = 0; s < count; ++s)
    {
        const double* d = mDesign.data() + static_cast<std::size_t>(s) * kDVNIIRSectionSize;
        T* c = mCoefficients.data() + static_cast<std::size_t>(mNumSections + s) * 5;
        // Dividing by a0 makes it 1, so it need not be stored: b0 = 2 with a0 = 4 becomes 0.5.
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
    // Limited by this block's own capacity, so a larger source contributes only its first
    // mMaxSections sections.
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
        // With the filter memory gone there is nothing to fade from, so a design pending at the
        // next block is applied without a ramp.
        mFade->mJumpNext = true;
    }
    resetChildren();
}

namespace
{
// Widens the values in a buffer the owner sized at construction, five per section, so numSections
// must not exceed its maxSections. addFilter and copyCoefficientsFrom keep to that limit.
template <typename T>
void loadCascade(vDVN_biquad::Vectorized<T>& cascade, unsigned int numSections, const T* coefficients, std::vector<double>& pending)
{
    for (std::size_t i = 0; i < static_cast<std::size_t>(numSections) * 5; ++i)
        pending[i] = static_cast<double>(coefficients[i]);
    cascade.setCoefficients(numSections, pending.data());
}
} // namespace

namespace
{
// Two channels through one cascade's coefficients, channel 0 in the low lane
// and channel 1 in the high lane of each SSE2 register. Every lane computes
// the transposed direct form II of the block kernel in its order: y = b0*x +
// s1, s1 = (b1*x + s2) - a1*y, s2 = b2*x - a2*y, each product rounded on its
// own. Coefficients: 6 per section (b0, b1, b2, a0, a1, a2); states: 2 per
// section and channel.
#if defined(__SSE2__)
template <unsigned int N>
void biquadPairFixed(double* x0, double* x1, unsigned int n, const double* c, double* d0, double* d1)
{
    // N is known at compile time, so coefficients and states can stay in registers for the whole
    // block. Index 3 (a0) is not read below; the coefficients must be normalised.
    __m128d b0[N], b1[N], b2[N], a1[N], a2[N], s1[N], s2[N];
    for (unsigned int k = 0; k < N; ++k)
    {
        b0[k] = _mm_set1_pd(c[6 * k]);
        b1[k] = _mm_set1_pd(c[6 * k + 1]);
        b2[k] = _mm_set1_pd(c[6 * k + 2]);
        a1[k] = _mm_set1_pd(c[6 * k + 4]);
        a2[k] = _mm_set1_pd(c[6 * k + 5]);
        s1[k] = _mm_set_pd(d1[2 * k], d0[2 * k]);
        s2[k] = _mm_set_pd(d1[2 * k + 1], d0[2 * k + 1]);
    }
    for (unsigned int i = 0; i < n; ++i)
    {
        __m128d x = _mm_loadh_pd(_mm_load_sd(x0 + i), x1 + i);
        for (unsigned int k = 0; k < N; ++k)
        {
            // The order matters: y needs the old s1, and s1 needs the old s2. With b0 = b1 = 0.5
            // and the rest 0, the input 1, 0 gives y = 0.5 and s1 = 0.5, then y = 0.5 and s1 = 0.
            const __m128d y = _mm_add_pd(_mm_mul_pd(b0[k], x), s1[k]);
            s1[k] = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(b1[k], x), s2[k]), _mm_mul_pd(a1[k], y));
            s2[k] = _mm_sub_pd(_mm_mul_pd(b2[k], x), _mm_mul_pd(a2[k], y));
            x = y;
        }
        _mm_storel_pd(x0 + i, x);
        _mm_storeh_pd(x1 + i, x);
    }
    // Only here do the states return to the cascades, so that the next block continues from them
    // whether it runs paired or not.
    for (unsigned int k = 0; k < N; ++k)
    {
        _mm_storel_pd(d0 + 2 * k, s1[k]);
        _mm_storeh_pd(d1 + 2 * k, s1[k]);
        _mm_storel_pd(d0 + 2 * k + 1, s2[k]);
        _mm_storeh_pd(d1 + 2 * k + 1, s2[k]);
    }
}

// The arithmetic of biquadPairFixed for a section count known only at run time; states are loaded
// and stored again around every section.
void biquadPairGeneric(double* x0, double* x1, unsigned int n, const double* c, double* d0, double* d1,
                       unsigned int numSections)
{
    for (unsigned int i = 0; i < n; ++i)
    {
        __m128d x = _mm_loadh_pd(_mm_load_sd(x0 + i), x1 + i);
        for (unsigned int k = 0; k < numSections; ++k)
        {
            const double* ck = c + 6 * k;
            __m128d s1 = _mm_set_pd(d1[2 * k], d0[2 * k]);
            __m128d s2 = _mm_set_pd(d1[2 * k + 1], d0[2 * k + 1]);
            const __m128d y = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(ck[0]), x), s1);
            s1 = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(ck[1]), x), s2), _mm_mul_pd(_mm_set1_pd(ck[4]), y));
            s2 = _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(ck[2]), x), _mm_mul_pd(_mm_set1_pd(ck[5]), y));
            _mm_storel_pd(d0 + 2 * k, s1);
            _mm_storeh_pd(d1 + 2 * k, s1);
            _mm_storel_pd(d0 + 2 * k + 1, s2);
            _mm_storeh_pd(d1 + 2 * k + 1, s2);
            x = y;
        }
        _mm_storel_pd(x0 + i, x);
        _mm_storeh_pd(x1 + i, x);
    }
}

void biquadPair(double* x0, double* x1, unsigned int n, const double* c, double* d0, double* d1,
                unsigned int numSections)
{
    switch (numSections)
    {
    case 1: biquadPairFixed<1>(x0, x1, n, c, d0, d1); break;
    case 2: biquadPairFixed<2>(x0, x1, n, c, d0, d1); break;
    case 3: biquadPairFixed<3>(x0, x1, n, c, d0, d1); break;
    case 4: biquadPairFixed<4>(x0, x1, n, c, d0, d1); break;
    case 5: biquadPairFixed<5>(x0, x1, n, c, d0, d1); break;
    case 6: biquadPairFixed<6>(x0, x1, n, c, d0, d1); break;
    default: biquadPairGeneric(x0, x1, n, c, d0, d1, numSections); break;
    }
}
#endif

// a.process(xa, n) and b.process(xb, n); in two lanes when both cascades run
// bit-identical coefficients and the active kernel's order is known here: the
// baseline's unfused order (also DVNAVX's), or the fused order of DVNAVX2FMA,
// DVNAVX512F and DVNAVXFMA.
// Any other class runs each channel through its own loop.
template <typename T>
void filterPair(vDVN_biquad::Vectorized<T>& a, T* xa, vDVN_biquad::Vectorized<T>& b, T* xb, unsigned int n)
{
#if defined(__SSE2__)
    if constexpr (std::is_same_v<T, double>)
    {
        // A fused multiply-add rounds once where a product and a sum round twice, so the loop must
        // follow the active kernel's order for paired and single channels to give the same bits.
        const unsigned int sections = a.getNumSections();
        const DVNSIMD* kernel = vDVN_simd.get();
        const bool unfused =
            dynamic_cast<const DVNSSE41*>(kernel) != nullptr || dynamic_cast<const DVNAVX*>(kernel) != nullptr;
        const bool fused = dynamic_cast<const DVNAVX2FMA*>(kernel) != nullptr ||
                           dynamic_cast<const DVNAVX512F*>(kernel) != nullptr ||
                           dynamic_cast<const DVNAVXFMA*>(kernel) != nullptr;
        // Bytes are compared, not values: 0.0 against -0.0 counts as different and just leads to
        // the separate loops below.
        if (sections > 0 && sections == b.getNumSections() && (unfused || fused) &&
            std::memcmp(a.getCoefficientData(), b.getCoefficientData(), sizeof(T) * 6 * sections) == 0)
        {
            // The states are the cascades' own (non-const) storage.
            T* da = const_cast<T*>(a.getDelayData());
            T* db = const_cast<T*>(b.getDelayData());
            if (unfused)
                biquadPair(xa, xb, n, a.getCoefficientData(), da, db, sections);
            else
                dvnBiquadPairFused(xa, xb, n, a.getCoefficientData(), da, db, sections);
            return;
        }
    }
#endif
    if (a.getNumSections() > 0)
        a.process(xa, n);
    if (b.getNumSections() > 0)
        b.process(xb, n);
}
} // namespace

// Takes over a pending change if the block allows it and tells the caller how to filter. It alters
// fade and cascades, so it must run once per block, before any filtering. After Fade the caller
// must copy the input to mScratch, run both cascades and call endFade.
template <typename T>
typename DVNBiquad<T>::Step DVNBiquad<T>::beginBlock()
{
    if (!mCrossfade)
    {
        if (mChanged)
        {
            reset();
            loadCascade(mCurrent, mNumSections, mCoefficients.data(), mPending);
            mChanged = false;
        }
        return Step::Current;
    }

    DVNEasingFloat<T>& fade = *mFade;
    // A change that arrives during a ramp fails this test and leaves mChanged set. The first block
    // that finds the fade at rest loads the coefficients as they are by then, so several edits
    // during one ramp lead to a single further fade.
    if (!fade.isRamping() && mChanged)
    {
        // Only mNext is replaced; mCurrent goes on with the old coefficients and memory so the
        // outgoing sound is not interrupted.
        loadCascade(mNext, mNumSections, mCoefficients.data(), mPending);
        mNext.clear();
        fade.jump(T(0));
        fade.setTargetValue(T(1), T(0.25));
        mChanged = false;
        return Step::Fade;
    }
    if (!fade.isRamping())
    {
        fade.mOutput = fade.mCurrent;
        // A block without a pending change uses up the jump left by construction or reset, so
        // later changes fade in.
        fade.mJumpNext = false;
        return Step::Current;
    }
    return Step::Fade;
}

// After both cascades have run (the current one on buffer, the next one on
// the scratch copy): crossfade, and take over the next cascade once the fade
// has ended.
template <typename T>
void DVNBiquad<T>::endFade(T* buffer, unsigned int n)
{
    DVNEasingFloat<T>& fade = *mFade;
    T* scratch = mScratch.data();
    // The fade advances first, because the test below needs its state at the end of this block.
    fade.process(n);

    if (fade.isRamping())
    {
        vDVN_simd->vCrossfade(scratch, buffer, fade.getBuffer(), buffer, n);
        return;
    }
    // The ramp is over, so its first value serves as one gain for the whole block. At 1 the new
    // output replaces the old, at 0 the old stays; v = 0.25 with old 2 and new 6 gives 2 + 0.25 *
    // 4 = 3.
    const T v = fade.getBuffer()[0];
    if (v == T(1))
        std::memcpy(buffer, scratch, static_cast<std::size_t>(n) * sizeof(T));
    else if (v != T(0))
        vDSP_vintbD(buffer, 1, scratch, 1, &v, buffer, 1, n);
    mCurrent = mNext;
}

template <typename T>
void DVNBiquad<T>::process(T* buffer, unsigned int n)
{
    // mScratch holds mBlockSize samples; samples past that limit stay untouched.
    n = std::min(n, mBlockSize);
    if (beginBlock() == Step::Current)
    {
        if (mCurrent.getNumSections() > 0)
            mCurrent.process(buffer, n);
        return;
    }
    T* scratch = mScratch.data();
    // Copied before mCurrent overwrites buffer, since both cascades need the same unfiltered
    // input.
    std::memcpy(scratch, buffer, static_cast<std::size_t>(n) * sizeof(T));
    if (mCurrent.getNumSections() > 0)
        mCurrent.process(buffer, n);
    if (mNext.getNumSections() > 0)
        mNext.process(scratch, n);
    endFade(buffer, n);
}

template <typename T>
void DVNBiquad<T>::processChannels(DVNBiquad* const* channels, T* const* buffers, unsigned int numChannels,
                                   unsigned int n)
{
    unsigned int c = 0;
    // Five channels form the pairs 0 and 1, 2 and 3; channel 4 is left for the single call at the
    // end.
    for (; c + 1 < numChannels; c += 2)
    {
        DVNBiquad& a = *channels[c];
        DVNBiquad& b = *channels[c + 1];
        const unsigned int na = std::min(n, a.mBlockSize);
        // process calls beginBlock itself, so this branch must come before the calls below, or the
        // change handling would run twice for one block.
        if (na != std::min(n, b.mBlockSize))
        {
            a.process(buffers[c], n);
            b.process(buffers[c + 1], n);
            continue;
        }
        const Step sa = a.beginBlock();
        const Step sb = b.beginBlock();
        T* xa = buffers[c];
        T* xb = buffers[c + 1];
        if (sa == Step::Current && sb == Step::Current)
        {
            filterPair(a.mCurrent, xa, b.mCurrent, xb, na);
            continue;
        }
        if (sa == Step::Fade)
            std::memcpy(a.mScratch.data(), xa, static_cast<std::size_t>(na) * sizeof(T));
        if (sb == Step::Fade)
            std::memcpy(b.mScratch.data(), xb, static_cast<std::size_t>(na) * sizeof(T));
        // Both steps run mCurrent on the buffer, so the current cascades can be paired even when
        // only one channel is fading.
        filterPair(a.mCurrent, xa, b.mCurrent, xb, na);
        if (sa == Step::Fade && sb == Step::Fade)
            filterPair(a.mNext, a.mScratch.data(), b.mNext, b.mScratch.data(), na);
        else if (sa == Step::Fade && a.mNext.getNumSections() > 0)
            a.mNext.process(a.mScratch.data(), na);
        else if (sb == Step::Fade && b.mNext.getNumSections() > 0)
            b.mNext.process(b.mScratch.data(), na);
        if (sa == Step::Fade)
            a.endFade(xa, na);
        if (sb == Step::Fade)
            b.endFade(xb, na);
    }
    if (c < numChannels)
        channels[c]->process(buffers[c], n);
}

// endFade calls vDSP_vintbD, which takes doubles, so another element type would need its own
// variant there.
template class DVNBiquad<double>;
