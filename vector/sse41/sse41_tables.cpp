// Table lookup (vTabi, vTabiExtrp), three-point quadratic interpolation
// (vInterpQuad) and polynomial evaluation (vPoly) of the baseline kernel.
//
// Table position of element i: p = x[i] * scale + offset (product rounded, then
// the sum). Mx = M - 1 as T.
//
// Full blocks (16 floats / 8 doubles, four registers) and the remainder use
// different interpolation formulas, which may round differently:
//   blocks:    c = min(max(p, 0), Mx); j = trunc(c); f = c - j;
//              vTabi      (hi - lo) * f + lo
//              vTabiExtrp ((below * sLo + above * sHi) + lo) + (hi - lo) * f
//   remainder: (1 - f) * T[j] + f * T[j + 1] inside the table; T[0] / T[M - 1]
//              (vTabi) or p * sLo + T[0] / (p - Mx) * sHi + T[M - 1]
//              (vTabiExtrp) outside it.
// No entry past T[M - 1] is ever read. The processor has no gather: entries are
// fetched with one scalar load per lane.
//
// vInterpQuad: k = max(trunc(x), 1), f = x - k, q = f * f;
//   blocks    0.5 * ((f + q) * A[k+1] + (q - f) * A[k-1]) + (A[k] - q * A[k])
//   remainder 0.5 * ((q - f) * A[k-1] + (f + q) * A[k+1]) + (1 - q) * A[k]
//
// vPoly: coefficients highest power first; evaluated from the constant term up,
// acc = c[P-1], pw = x; for m = P-2 .. 0: acc = acc + pw * c[m], pw = pw * x.
// Every element is computed the same way in blocks and remainder.
//
// Aligned loads and stores are used when the streamed arrays all start on a
// 16-byte boundary; both paths give the same bits. The output may be the input
// array itself.
#include "vector/sse41/DVNSSE41.h"
#include "vector/sse41/SSE41Common.h"

namespace
{

// The shared lanes plus table reads by index (the processor has no gather).
struct LanesF : dvn_sse41_detail::LanesF
{
    // Truncated lanes as signed 32-bit integers (out-of-range lanes give 0x80000000).
    static __m128i toIndex(V a) { return _mm_cvttps_epi32(a); }
    static V gather(const T* t, __m128i i)
    {
        return _mm_setr_ps(t[_mm_cvtsi128_si32(i)], t[_mm_extract_epi32(i, 1)], t[_mm_extract_epi32(i, 2)],
                           t[_mm_extract_epi32(i, 3)]);
    }
    // t[i + d] per lane, d = -1, 0, 1.
    template <int D>
    static V gatherAt(const T* t, __m128i i)
    {
        return _mm_setr_ps(t[_mm_cvtsi128_si32(i) + D], t[_mm_extract_epi32(i, 1) + D],
                           t[_mm_extract_epi32(i, 2) + D], t[_mm_extract_epi32(i, 3) + D]);
    }
};

struct LanesD : dvn_sse41_detail::LanesD
{
    static __m128i toIndex(V a) { return _mm_cvttpd_epi32(a); }
    static V gather(const T* t, __m128i i) { return _mm_setr_pd(t[_mm_cvtsi128_si32(i)], t[_mm_extract_epi32(i, 1)]); }
    template <int D>
    static V gatherAt(const T* t, __m128i i)
    {
        return _mm_setr_pd(t[_mm_cvtsi128_si32(i) + D], t[_mm_extract_epi32(i, 1) + D]);
    }
};

using dvn_sse41_detail::aligned16;

constexpr int kRegs = 4; // registers per block of the lookups and vInterpQuad

// One block of vTabi or vTabiExtrp. The entry indices are the truncated,
// clamped positions; they are limited to `last` as unsigned values, so no entry
// past T[M - 1] is read even where M - 1 is not exact in T. At the upper clamp
// lo = hi = T[M - 1] and f = 0.
template <class K, bool Al, bool Extrapolate>
void tableBlock(const typename K::T* x, typename K::T* out, const typename K::T* table, __m128i last,
                typename K::V scale, typename K::V offset, typename K::V mx, typename K::V sLo,
                typename K::V sHi)
{
    using V = typename K::V;
    constexpr int L = K::L;
    const __m128i one = _mm_set1_epi32(1);
    for (int r = 0; r < kRegs; ++r)
    {
        const V p = K::add(K::mul(K::template load<Al>(x + r * L), scale), offset);
        const V a = K::max(p, K::zero());
        const V c = K::min(a, mx);
        const V f = K::sub(c, K::trunc(c));
        const __m128i j = K::toIndex(c);
        const V lo = K::gather(table, _mm_min_epu32(j, last));
        const V hi = K::gather(table, _mm_min_epu32(_mm_add_epi32(j, one), last));
        const V interp = K::mul(K::sub(hi, lo), f);
        V result;
        if (Extrapolate)
        {
            const V below = K::sub(p, a);
            const V above = K::sub(p, K::min(p, mx));
            result = K::add(K::add(K::add(K::mul(below, sLo), K::mul(above, sHi)), lo), interp);
        }
        else
        {
            result = K::add(interp, lo);
        }
        K::template store<Al>(out + r * L, result);
    }
}

// Linear interpolation inside the table for one remainder element, 0 <= p < Mx.
template <class K>
typename K::T interpolateScalar(const typename K::T* table, unsigned int last, typename K::T p)
{
    using T = typename K::T;
    const T jf = K::truncScalar(p);
    const T f = p - jf;
    unsigned int j = static_cast<unsigned int>(static_cast<int>(jf));
    j = j < last ? j : last;
    const unsigned int j1 = j < last ? j + 1 : last;
    return (T(1) - f) * table[j] + f * table[j1];
}

template <class K, bool Extrapolate>
void tableImpl(const typename K::T* x, typename K::T scale, typename K::T offset, const typename K::T* table,
               unsigned int size, typename K::T* out, unsigned int n)
{
    using T = typename K::T;
    using V = typename K::V;
    const unsigned int last = size - 1;
    const T mx = static_cast<T>(last);
    // The end slopes are read once per call, whatever n is.
    const T sLo = Extrapolate ? table[1] - table[0] : T(0);
    const T sHi = Extrapolate ? table[last] - table[last - 1] : T(0);

    constexpr int B = kRegs * K::L;
    const int count = static_cast<int>(n);
    const int nb = (count / B) * B;
    const V vs = K::set1(scale), vo = K::set1(offset), vmx = K::set1(mx), vsLo = K::set1(sLo),
            vsHi = K::set1(sHi);
    const __m128i vlast = _mm_set1_epi32(static_cast<int>(last));
    if (aligned16(x) && aligned16(out))
        for (int i = 0; i < nb; i += B)
            tableBlock<K, true, Extrapolate>(x + i, out + i, table, vlast, vs, vo, vmx, vsLo, vsHi);
    else
        for (int i = 0; i < nb; i += B)
            tableBlock<K, false, Extrapolate>(x + i, out + i, table, vlast, vs, vo, vmx, vsLo, vsHi);

    for (int i = nb; i < count; ++i)
    {
        const T p = x[i] * scale + offset;
        T result;
        if (p < T(0))
            result = Extrapolate ? p * sLo + table[0] : table[0];
        else if (p < mx)
            result = interpolateScalar<K>(table, last, p);
        else
            result = Extrapolate ? (p - mx) * sHi + table[last] : table[last];
        out[i] = result;
    }
}

template <class K, bool Al>
void interpQuadBlocks(const typename K::T* data, const typename K::T* pos, typename K::T* out, int nb)
{
    using T = typename K::T;
    using V = typename K::V;
    constexpr int L = K::L, N = kRegs * L;
    const V one = K::set1(T(1)), half = K::set1(T(0.5));
    for (int i = 0; i < nb; i += N)
    {
        for (int r = 0; r < kRegs; ++r)
        {
            const V x = K::template load<Al>(pos + i + r * L);
            const V kr = K::max(K::trunc(x), one); // a NaN position takes k = 1
            const V f = K::sub(x, kr);
            const V q = K::mul(f, f);
            const __m128i k = K::toIndex(kr);
            const V vm = K::template gatherAt<-1>(data, k);
            const V v0 = K::template gatherAt<0>(data, k);
            const V vp = K::template gatherAt<1>(data, k);
            const V outer = K::add(K::mul(K::add(f, q), vp), K::mul(K::sub(q, f), vm));
            K::template store<Al>(out + i + r * L, K::add(K::mul(half, outer), K::sub(v0, K::mul(q, v0))));
        }
    }
}

template <class K>
void interpQuadImpl(const typename K::T* data, const typename K::T* pos, typename K::T* out, unsigned int n)
{
    using T = typename K::T;
    constexpr int B = kRegs * K::L;
    const int count = static_cast<int>(n);
    const int nb = (count / B) * B;
    if (aligned16(data) && aligned16(pos) && aligned16(out))
        interpQuadBlocks<K, true>(data, pos, out, nb);
    else
        interpQuadBlocks<K, false>(data, pos, out, nb);
    for (int i = nb; i < count; ++i)
    {
        const T x = pos[i];
        T kf = K::truncScalar(x);
        kf = kf > T(1) ? kf : T(1); // a NaN position takes k = 1, like the blocks
        const int k = static_cast<int>(kf);
        const T f = x - kf;
        const T q = f * f;
        out[i] = T(0.5) * ((q - f) * data[k - 1] + (f + q) * data[k + 1]) + (T(1) - q) * data[k];
    }
}

constexpr unsigned int kMaxPolyCoefficients = 64;

template <class K>
void polyImpl(const typename K::T* x, const typename K::T* coeffs, unsigned int numCoeffs, typename K::T* out,
              unsigned int n)
{
    using T = typename K::T;
    using V = typename K::V;
    // The coefficients are broadcast into a fixed local array; a count outside
    // 1 .. 64 is refused and leaves the output untouched.
    if (numCoeffs == 0 || numCoeffs > kMaxPolyCoefficients)
        return;
    const int P = static_cast<int>(numCoeffs);
    V c[kMaxPolyCoefficients];
    for (int m = 0; m < P; ++m)
        c[m] = K::set1(coeffs[m]);

    constexpr int L = K::L, G = 4; // G registers in flight; each element's order is unchanged
    const int count = static_cast<int>(n);
    const int nb = (count / L) * L;
    const int ng = (count / (G * L)) * (G * L);
    auto blocks = [&](auto al) {
        constexpr bool Al = decltype(al)::value;
        int i = 0;
        if (P == 1) // the input is not read
        {
            for (; i < nb; i += L)
                K::template store<Al>(out + i, c[0]);
            return;
        }
        for (; i < ng; i += G * L)
        {
            V v[G], acc[G], pw[G];
            for (int r = 0; r < G; ++r)
            {
                v[r] = K::template load<Al>(x + i + r * L);
                acc[r] = c[P - 1];
                pw[r] = v[r];
            }
            for (int m = P - 2; m >= 0; --m)
            {
                for (int r = 0; r < G; ++r)
                {
                    acc[r] = K::add(acc[r], K::mul(pw[r], c[m]));
                    pw[r] = K::mul(pw[r], v[r]);
                }
            }
            for (int r = 0; r < G; ++r)
                K::template store<Al>(out + i + r * L, acc[r]);
        }
        for (; i < nb; i += L)
        {
            const V v = K::template load<Al>(x + i);
            V acc = c[P - 1];
            V pw = v;
            for (int m = P - 2; m >= 0; --m)
            {
                acc = K::add(acc, K::mul(pw, c[m]));
                pw = K::mul(pw, v);
            }
            K::template store<Al>(out + i, acc);
        }
    };
    if (aligned16(x) && aligned16(out))
        blocks(std::true_type());
    else
        blocks(std::false_type());
    for (int i = nb; i < count; ++i)
    {
        T acc = coeffs[P - 1];
        if (P > 1)
        {
            const T v = x[i];
            T pw = v;
            for (int m = P - 2; m >= 0; --m)
            {
                acc = acc + pw * coeffs[m];
                pw = pw * v;
            }
        }
        out[i] = acc;
    }
}

} // namespace

void DVNSSE41::vInterpQuad(const float* a, const float* b, float* out, unsigned int n) const
{
    interpQuadImpl<LanesF>(a, b, out, n);
}

void DVNSSE41::vInterpQuad(const double* a, const double* b, double* out, unsigned int n) const
{
    interpQuadImpl<LanesD>(a, b, out, n);
}

void DVNSSE41::vPoly(const float* a, const float* b, unsigned int numCoeffs, float* out, unsigned int n) const
{
    polyImpl<LanesF>(a, b, numCoeffs, out, n);
}

void DVNSSE41::vPoly(const double* a, const double* b, unsigned int numCoeffs, double* out, unsigned int n) const
{
    polyImpl<LanesD>(a, b, numCoeffs, out, n);
}

void DVNSSE41::vTabi(const float* a, float scale, float offset, const float* table, unsigned int size, float* out,
                     unsigned int n) const
{
    tableImpl<LanesF, false>(a, scale, offset, table, size, out, n);
}

void DVNSSE41::vTabi(const double* a, double scale, double offset, const double* table, unsigned int size,
                     double* out, unsigned int n) const
{
    tableImpl<LanesD, false>(a, scale, offset, table, size, out, n);
}

void DVNSSE41::vTabiExtrp(const float* a, float scale, float offset, const float* table, unsigned int size,
                          float* out, unsigned int n) const
{
    tableImpl<LanesF, true>(a, scale, offset, table, size, out, n);
}

void DVNSSE41::vTabiExtrp(const double* a, double scale, double offset, const double* table, unsigned int size,
                          double* out, unsigned int n) const
{
    tableImpl<LanesD, true>(a, scale, offset, table, size, out, n);
}
