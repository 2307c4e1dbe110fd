// Biquad cascade kernel: transposed direct form II sections, run in place.
//
// For each sample (ascending) and each section in cascade order, with the
// section's coefficients b0, b1, b2, a1, a2 (the a0 slot is never read) and
// states s1, s2:
//     y  = b0*x + s1
//     s1 = (b1*x + s2) - a1*y
//     s2 = b2*x - a2*y
// Every product is rounded on its own (scalar SSE, no fused multiply-add) and
// the sums run in exactly that order; y is stored back into the sample and is
// the next section's input. No alignment requirement on any array.
//
// Short cascades keep their states in registers for the whole block; that is
// only a storage choice, the arithmetic and its order are the same as in the
// generic loop.
#include "vector/sse41/DVNSSE41.h"

namespace
{

template <typename T>
struct Section
{
    T b0, b1, b2, a1, a2;
    T s1, s2;

    inline void load(const T* c, const T* d)
    {
        b0 = c[0];
        b1 = c[1];
        b2 = c[2];
        a1 = c[4];
        a2 = c[5];
        s1 = d[0];
        s2 = d[1];
    }

    inline void store(T* d) const
    {
        d[0] = s1;
        d[1] = s2;
    }

    inline T tick(T x)
    {
        const T y = b0 * x + s1;
        s1 = (b1 * x + s2) - a1 * y;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

// N sections known at compile time: states and coefficients live in locals.
template <typename T, unsigned int N>
void processFixed(T* data, unsigned int numSamples, const T* coefficients, T* delays)
{
    Section<T> s[N];
    for (unsigned int k = 0; k < N; ++k)
        s[k].load(coefficients + 6 * k, delays + 2 * k);

    for (unsigned int i = 0; i < numSamples; ++i)
    {
        T x = data[i];
        for (unsigned int k = 0; k < N; ++k)
            x = s[k].tick(x);
        data[i] = x;
    }

    for (unsigned int k = 0; k < N; ++k)
        s[k].store(delays + 2 * k);
}

// Any number of sections: states read and written through the state array.
template <typename T>
void processGeneric(T* data, unsigned int numSamples, const T* coefficients, T* delays, unsigned int numSections)
{
    for (unsigned int i = 0; i < numSamples; ++i)
    {
        T x = data[i];
        const T* c = coefficients;
        T* d = delays;
        for (unsigned int k = 0; k < numSections; ++k, c += 6, d += 2)
        {
            const T y = c[0] * x + d[0];
            d[0] = (c[1] * x + d[1]) - c[4] * y;
            d[1] = c[2] * x - c[5] * y;
            x = y;
        }
        data[i] = x;
    }
}

template <typename T>
void biquadProcess(T* data, unsigned int numSamples, const T* coefficients, T* delays, unsigned int numSections)
{
    if (numSamples == 0 || numSections == 0)
        return;

    switch (numSections)
    {
        case 1: processFixed<T, 1>(data, numSamples, coefficients, delays); break;
        case 2: processFixed<T, 2>(data, numSamples, coefficients, delays); break;
        case 3: processFixed<T, 3>(data, numSamples, coefficients, delays); break;
        case 4: processFixed<T, 4>(data, numSamples, coefficients, delays); break;
        case 5: processFixed<T, 5>(data, numSamples, coefficients, delays); break;
        case 6: processFixed<T, 6>(data, numSamples, coefficients, delays); break;
        case 7: processFixed<T, 7>(data, numSamples, coefficients, delays); break;
        case 8: processFixed<T, 8>(data, numSamples, coefficients, delays); break;
        default: processGeneric(data, numSamples, coefficients, delays, numSections); break;
    }
}

} // namespace

void DVNSSE41::vBiquadProcess(double* data, unsigned int numSamples, const double* coefficients, double* delays, unsigned int numSections) const
{
    biquadProcess(data, numSamples, coefficients, delays, numSections);
}

void DVNSSE41::vBiquadProcess(float* data, unsigned int numSamples, const float* coefficients, float* delays, unsigned int numSections) const
{
    biquadProcess(data, numSamples, coefficients, delays, numSections);
}
