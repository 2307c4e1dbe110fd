// Compiled with -mavx: keep this file free of anything with external linkage
// other than its one entry point (no inline functions shared with the rest of
// the program, which could otherwise end up using this file's AVX copies).
#include "dsp/effect/DVNInterpolatedDelayAVX.h"

#if defined(__AVX__)
#include "dsp/effect/DVNInterpolators.h"

#include <immintrin.h>

namespace
{
// Four doubles whose operators round each lane exactly like the scalar
// operation (separate instructions, never fused).
struct Lanes4
{
    __m256d v;
    Lanes4() = default;
    explicit Lanes4(__m256d x) : v(x) {}
    Lanes4(double x) : v(_mm256_set1_pd(x)) {}
};
inline Lanes4 operator+(Lanes4 a, Lanes4 b) { return Lanes4(_mm256_add_pd(a.v, b.v)); }
inline Lanes4 operator-(Lanes4 a, Lanes4 b) { return Lanes4(_mm256_sub_pd(a.v, b.v)); }
inline Lanes4 operator*(Lanes4 a, Lanes4 b) { return Lanes4(_mm256_mul_pd(a.v, b.v)); }
inline Lanes4 operator/(Lanes4 a, Lanes4 b) { return Lanes4(_mm256_div_pd(a.v, b.v)); }
// Negation flips the sign bit, as the scalar negation does.
inline Lanes4 operator-(Lanes4 a) { return Lanes4(_mm256_xor_pd(a.v, _mm256_set1_pd(-0.0))); }

// Columns j .. j+3 of four rows (lane r = row r).
inline void transpose(__m256d a, __m256d b, __m256d c, __m256d d, Lanes4* y)
{
    const __m256d t0 = _mm256_unpacklo_pd(a, b); // a0 b0 a2 b2
    const __m256d t1 = _mm256_unpackhi_pd(a, b); // a1 b1 a3 b3
    const __m256d t2 = _mm256_unpacklo_pd(c, d);
    const __m256d t3 = _mm256_unpackhi_pd(c, d);
    y[0] = Lanes4(_mm256_permute2f128_pd(t0, t2, 0x20));
    y[1] = Lanes4(_mm256_permute2f128_pd(t1, t3, 0x20));
    y[2] = Lanes4(_mm256_permute2f128_pd(t0, t2, 0x31));
    y[3] = Lanes4(_mm256_permute2f128_pd(t1, t3, 0x31));
}

template <unsigned int Length>
inline void loadWindows(const double* const* w, Lanes4* y)
{
    transpose(_mm256_loadu_pd(w[0]), _mm256_loadu_pd(w[1]), _mm256_loadu_pd(w[2]), _mm256_loadu_pd(w[3]), y);
    if constexpr (Length == 8)
    {
        transpose(_mm256_loadu_pd(w[0] + 4), _mm256_loadu_pd(w[1] + 4), _mm256_loadu_pd(w[2] + 4),
                  _mm256_loadu_pd(w[3] + 4), y + 4);
    }
    else
    {
        for (unsigned int j = 4; j < Length; ++j)
            y[j] = Lanes4(_mm256_set_pd(w[3][j], w[2][j], w[1][j], w[0][j]));
    }
}

template <unsigned int Kind>
struct Kernel;
template <>
struct Kernel<0>
{
    static constexpr unsigned int kLength = 8;
    static Lanes4 eval(const Lanes4* y, Lanes4 x) { return interpolate8PointT<Lanes4>(y, x); }
};
template <>
struct Kernel<1>
{
    static constexpr unsigned int kLength = 6;
    static Lanes4 eval(const Lanes4* y, Lanes4 x) { return interpolate6PointOptimal2xT<Lanes4>(y, x); }
};
template <>
struct Kernel<2>
{
    static constexpr unsigned int kLength = 6;
    static Lanes4 eval(const Lanes4* y, Lanes4 x) { return interpolate6Point5thOrderT<Lanes4>(y, x); }
};

template <unsigned int Kind>
unsigned int readQuads(const double* source, const double* delays, double* out, unsigned int n, double base,
                       double lowest, double top, unsigned int anchor)
{
    using K = Kernel<Kind>;
    unsigned int k = 0;
    for (; k + 3 < n; k += 4)
    {
        const double* w[4];
        double x[4];
        for (unsigned int l = 0; l < 4; ++l)
        {
            const unsigned int m = k + l;
            double pos = base - delays[m];
            const double highest = top - static_cast<double>(m);
            if (!(pos >= lowest))
                pos = lowest; // also catches NaN
            else if (pos > highest)
                pos = highest;
            const unsigned int i = static_cast<unsigned int>(pos);
            x[l] = pos - static_cast<double>(i);
            w[l] = source + i + m - anchor;
        }
        Lanes4 y[K::kLength];
        loadWindows<K::kLength>(w, y);
        const Lanes4 r = K::eval(y, Lanes4(_mm256_loadu_pd(x)));
        _mm256_storeu_pd(out + k, r.v);
    }
    return k;
}
} // namespace

unsigned int dvnReadInterpolatedAVX(unsigned int kind, const double* source, const double* delays, double* out,
                                    unsigned int n, double base, double lowest, double top, unsigned int anchor)
{
    switch (kind)
    {
    case 0: return readQuads<0>(source, delays, out, n, base, lowest, top, anchor);
    case 1: return readQuads<1>(source, delays, out, n, base, lowest, top, anchor);
    case 2: return readQuads<2>(source, delays, out, n, base, lowest, top, anchor);
    default: return 0;
    }
}
#endif
