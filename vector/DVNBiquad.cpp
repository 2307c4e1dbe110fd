/*
 * Filters data in place through chains of second-order sections, either a block at a time in the
 * active kernel or one value at a time in runSample. Both paths read the same six-value
 * coefficient groups and advance the same two states per section, so blocks and single samples can
 * be mixed and the filter carries on where it stopped. A cascade built from a capacity passes data
 * through unchanged until setCoefficients puts sections in use. Scalar and Vectorized rely on
 * Biquad for storage and state handling.
 */
#include "vector/DVNBiquad.h"

#include "vector/DVNDispatch.h"

#include <algorithm>
#include <cstring>

void vDVN_vBiquadProcess(float* data, unsigned int numSamples, const float* coefficients, float* delays, unsigned int numSections)
{
    // Returning before the kernel is looked up means that an empty cascade works even where
    // vDVN_simd would throw for lack of SSE4.1.
    if (numSections == 0)
        return;
    vDVN_simd->vBiquadProcess(data, numSamples, coefficients, delays, numSections);
}

void vDVN_vBiquadProcess(double* data, unsigned int numSamples, const double* coefficients, double* delays, unsigned int numSections)
{
    if (numSections == 0)
        return;
    vDVN_simd->vBiquadProcess(data, numSamples, coefficients, delays, numSections);
}

namespace vDVN_biquad
{

namespace
{

// One value through a cascade; the same arithmetic, in the same order, as the
// kernel's biquad operation.
template <typename T>
inline void runSample(T* sample, const T* c, T* d, unsigned int numSections)
{
    T x = *sample;
    for (unsigned int k = 0; k < numSections; ++k, c += 6, d += 2)
    {
        // d[0] already holds all past terms, so y needs just one product. d[0] must be rewritten
        // before d[1], because it reads the old d[1]. With b0 = b1 = 0.5 and the rest 0, the
        // inputs 1, 0 give y = 0.5 leaving d[0] = 0.5, then y = 0.5 leaving d[0] = 0.
        const T y = c[0] * x + d[0];
        d[0] = (c[1] * x + d[1]) - c[4] * y;
        d[1] = c[2] * x - c[5] * y;
        // The output of this section is the input of the next one.
        x = y;
    }
    *sample = x;
}

} // namespace

// ---------------------------------------------------------------- Biquad

template <typename T>
Biquad<T>::Biquad() = default;

template <typename T>
Biquad<T>::Biquad(unsigned int maxSections)
    : mMaxSections(maxSections),
      mNumSections(0),
      mCoefficients(6u * maxSections, true),
      mDelays(2u * maxSections, true)
{
    for (unsigned int k = 0; k < maxSections; ++k)
    {
        // b0 and a0 sit at offsets 0 and 3 of each group of six, so section 1 sets elements 6 and
        // 9.
        mCoefficients[6u * k] = T(1);
        mCoefficients[6u * k + 3u] = T(1);
    }
}

// The state storage is created zeroed instead of copied, so values left in the source beyond its
// sections in use do not pass over.
template <typename T>
Biquad<T>::Biquad(const Biquad& other)
    : mMaxSections(other.mMaxSections),
      mNumSections(other.mNumSections),
      mCoefficients(other.mCoefficients),
      mDelays(2u * other.mMaxSections, true)
{
    takeDelaysFrom(other);
}

template <typename T>
Biquad<T>& Biquad<T>::operator=(const Biquad& other)
{
    if (this == &other)
        return *this;

    if (mMaxSections != other.mMaxSections)
    {
        // The new capacity must be in place before takeDelaysFrom runs, which limits its copy by
        // getMaxDelayLength().
        mMaxSections = other.mMaxSections;
        mDelays = DVNArray<T>(2u * mMaxSections, true);
    }
    mNumSections = other.mNumSections;
    mCoefficients = other.mCoefficients;
    takeDelaysFrom(other);
    return *this;
}

template <typename T>
Biquad<T>::~Biquad() = default;

template <typename T>
void Biquad<T>::takeDelaysFrom(const Biquad<T>& other)
{
    // A source without sections in use contributes zeros; the own storage
    // already holds them after construction or clear(), and after assignment
    // between equal capacities the states beyond the source's count are kept.
    if (other.mNumSections == 0)
    {
        const unsigned int n = std::min(other.getMaxDelayLength(), getMaxDelayLength());
        if (n > 0)
            std::memset(mDelays.data(), 0, n * sizeof(T));
        return;
    }
    // A source with 3 sections in use offers 6 states; a capacity of 2 sections holds 4, so the
    // states of the third are dropped.
    const unsigned int n = std::min(other.getDelayLength(), getMaxDelayLength());
    if (n > 0)
        std::memmove(mDelays.data(), other.mDelays.data(), n * sizeof(T));
}

template <typename T>
void Biquad<T>::clear()
{
    if (!mDelays.empty())
        std::memset(mDelays.data(), 0, mDelays.size() * sizeof(T));
}

template <typename T>
void Biquad<T>::copyDelays(const Biquad<T>& other)
{
    // Onto itself this is clear(): the states are cleared before they are read.
    clear();
    if (this != &other)
        takeDelaysFrom(other);
}

// The length written depends on the section count: with capacity 4, one section in use writes 2
// values, but none in use writes 8 zeros. A destination with room for getMaxDelayLength() values
// fits both cases.
template <typename T>
void Biquad<T>::getDelays(T* destination) const
{
    if (mNumSections > 0)
        std::memcpy(destination, mDelays.data(), getDelayLength() * sizeof(T));
    else if (mMaxSections > 0)
        std::memset(destination, 0, getMaxDelayLength() * sizeof(T));
}

template <typename T>
void Biquad<T>::process(T* data, unsigned int numSamples)
{
    if (mNumSections > 0)
        vDVN_simd->vBiquadProcess(data, numSamples, mCoefficients.data(), mDelays.data(), mNumSections);
}

template <typename T>
void Biquad<T>::setCoefficients(unsigned int numSections, const double* coefficients)
{
    // The storage holds mMaxSections sections; a larger count is cut to it.
    numSections = std::min(numSections, mMaxSections);

    if (numSections != mNumSections)
    {
        mNumSections = numSections;
        // Going from 3 sections to 1 with capacity 4 gives from = 2 and to = 8, so the six states
        // above the first section are zeroed.
        const unsigned int from = 2u * numSections;
        const unsigned int to = getMaxDelayLength();
        if (to > from)
            std::memset(mDelays.data() + from, 0, (to - from) * sizeof(T));
    }

    T* c = mCoefficients.data();
    for (unsigned int k = 0; k < numSections; ++k, c += 6, coefficients += 5)
    {
        // Input groups have five values and no a0, so a1 and a2 move from offsets 3 and 4 to 5 and
        // 4 counted from the end, that is to slots 4 and 5. For float cascades the doubles are
        // rounded here.
        c[0] = static_cast<T>(coefficients[0]);
        c[1] = static_cast<T>(coefficients[1]);
        c[2] = static_cast<T>(coefficients[2]);
        c[3] = T(1);
        c[4] = static_cast<T>(coefficients[3]);
        c[5] = static_cast<T>(coefficients[4]);
    }
}

template <typename T>
void Biquad<T>::processSample(T* sample)
{
    // With no sections in use the loop does not run and the value is written back as it was.
    runSample(sample, mCoefficients.data(), mDelays.data(), mNumSections);
}

// ---------------------------------------------------------------- Scalar

template <typename T>
Scalar<T>::~Scalar() = default;

template <typename T>
void Scalar<T>::processSample(T* sample)
{
    runSample(sample, this->mCoefficients.data(), this->mDelays.data(), this->mNumSections);
}

// ---------------------------------------------------------------- Vectorized

// The block path of a Vectorized cascade: holds no data, hands blocks to the
// active kernel.
template <typename T>
struct Vectorized<T>::Impl
{
    // The overload of vDVN_vBiquadProcess is picked by T.
    static void process(T* data, unsigned int numSamples, const T* coefficients, T* delays, unsigned int numSections)
    {
        vDVN_vBiquadProcess(data, numSamples, coefficients, delays, numSections);
    }
};

template <typename T>
Vectorized<T>::Vectorized() : mImpl(new Impl)
{
}

template <typename T>
Vectorized<T>::Vectorized(unsigned int maxSections) : Biquad<T>(maxSections), mImpl(new Impl)
{
}

// A unique_ptr cannot be copied, so the copy gets an Impl of its own; nothing is lost, as Impl has
// no data.
template <typename T>
Vectorized<T>::Vectorized(const Vectorized& other) : Biquad<T>(other), mImpl(new Impl)
{
}

template <typename T>
Vectorized<T>& Vectorized<T>::operator=(const Vectorized& other)
{
    Biquad<T>::operator=(other);
    return *this;
}

// Defaulted here, where Impl is a complete type, because destroying the unique_ptr needs its
// definition.
template <typename T>
Vectorized<T>::~Vectorized() = default;

template <typename T>
void Vectorized<T>::clear()
{
    Biquad<T>::clear();
}

template <typename T>
void Vectorized<T>::copyDelays(const Biquad<T>& other)
{
    Biquad<T>::copyDelays(other);
}

template <typename T>
void Vectorized<T>::getDelays(T* destination) const
{
    Biquad<T>::getDelays(destination);
}

template <typename T>
void Vectorized<T>::process(T* data, unsigned int numSamples)
{
    if (this->mNumSections > 0)
        Impl::process(data, numSamples, this->mCoefficients.data(), this->mDelays.data(), this->mNumSections);
}

template <typename T>
void Vectorized<T>::setCoefficients(unsigned int numSections, const double* coefficients)
{
    Biquad<T>::setCoefficients(numSections, coefficients);
}

// The member definitions live in this source file, so another element type would need its own
// instantiation here to link.
template class Biquad<float>;
template class Biquad<double>;
template class Scalar<float>;
template class Scalar<double>;
template class Vectorized<float>;
template class Vectorized<double>;

} // namespace vDVN_biquad
