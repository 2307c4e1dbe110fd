// The only file of dvn_dsp compiled with -mfma: everything here has internal
// linkage, so no other file can end up with code built for FMA3.
#include "dsp/DVNBiquadPairFMA.h"

#include <cstddef>
#include <immintrin.h>

namespace
{
// N sections sample by sample, both channels in the lanes of one register,
// coefficients and states in registers; groups of sections run one after the
// other, which gives the values of the whole cascade sample by sample.
template <unsigned int N>
void pairGroup(double* x0, double* x1, unsigned int n, const double* c, double* d0, double* d1)
{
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
            const __m128d y = _mm_fmadd_pd(b0[k], x, s1[k]);
            s1[k] = _mm_fnmadd_pd(a1[k], y, _mm_fmadd_pd(b1[k], x, s2[k]));
            s2[k] = _mm_fmsub_pd(b2[k], x, _mm_mul_pd(a2[k], y));
            x = y;
        }
        _mm_storel_pd(x0 + i, x);
        _mm_storeh_pd(x1 + i, x);
    }
    for (unsigned int k = 0; k < N; ++k)
    {
        _mm_storel_pd(d0 + 2 * k, s1[k]);
        _mm_storeh_pd(d1 + 2 * k, s1[k]);
        _mm_storel_pd(d0 + 2 * k + 1, s2[k]);
        _mm_storeh_pd(d1 + 2 * k + 1, s2[k]);
    }
}
} // namespace

void dvnBiquadPairFused(double* x0, double* x1, unsigned int n, const double* c, double* d0, double* d1,
                        unsigned int numSections)
{
    if (n == 0)
        return;
    for (unsigned int m = 0; m < numSections; m += 4)
    {
        const double* q = c + 6 * static_cast<std::size_t>(m);
        double* s0 = d0 + 2 * static_cast<std::size_t>(m);
        double* s1 = d1 + 2 * static_cast<std::size_t>(m);
        switch (numSections - m)
        {
        case 1: pairGroup<1>(x0, x1, n, q, s0, s1); break;
        case 2: pairGroup<2>(x0, x1, n, q, s0, s1); break;
        case 3: pairGroup<3>(x0, x1, n, q, s0, s1); break;
        default: pairGroup<4>(x0, x1, n, q, s0, s1); break;
        }
    }
}
