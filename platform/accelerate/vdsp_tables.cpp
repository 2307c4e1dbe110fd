// vDSP table lookup and interpolation, running sums, convolution and windows.

#include "platform/accelerate/AccelerateDetail.h"

#include <cmath>

#include <emmintrin.h>

using namespace dvn_accelerate_detail;

namespace
{

template <typename T>
void vindex(const T* table, const T* pos, vDSP_Stride sp, T* c, vDSP_Stride sc, vDSP_Length n)
{
    map1(pos, sp, c, sc, n, [table](T p) { return table[Index(p)]; });
}

template <typename T>
void vlint(const T* table, const T* pos, vDSP_Stride sp, T* c, vDSP_Stride sc, vDSP_Length n, vDSP_Length m)
{
    if (m == 0)
    {
        map1(pos, sp, c, sc, n, [](T) { return T(0); });
        return;
    }
    const T last = T(m - 1);
    map1(pos, sp, c, sc, n, [table, last, m](T p) {
        if (!(p > T(0))) return table[0];
        if (p >= last) return table[m - 1];
        const Index j = Index(p);
        const T f = p - T(j);
        return table[j] + f * (table[j + 1] - table[j]);
    });
}

template <typename T>
void vqint(const T* table, const T* pos, vDSP_Stride sp, T* c, vDSP_Stride sc, vDSP_Length n, vDSP_Length m)
{
    if (m < 3)
    {
        vlint(table, pos, sp, c, sc, n, m);
        return;
    }
    const Index jMax = Index(m) - 2;
    const T limit = T(m - 1);
    map1(pos, sp, c, sc, n, [table, jMax, limit](T p) {
        Index j;
        if (!(p >= T(1))) j = 1; // below the first centre (or NaN)
        else if (p >= limit) j = jMax;
        else j = Index(p) < jMax ? Index(p) : jMax;
        const T f = p - T(j);
        const T f2 = f * f;
        return table[j - 1] * ((f2 - f) * T(0.5)) + table[j] * (T(1) - f2) + table[j + 1] * ((f2 + f) * T(0.5));
    });
}

template <typename T>
void vtabi(const T* a, vDSP_Stride sa, const T* scale, const T* offset, const T* table, vDSP_Length m, T* d, vDSP_Stride sd, vDSP_Length n)
{
    if (m == 0)
    {
        map1(a, sa, d, sd, n, [](T) { return T(0); });
        return;
    }
    const T s = *scale, o = *offset;
    const T last = T(m - 1);
    map1(a, sa, d, sd, n, [table, s, o, last, m](T x) {
        const T p = s * x + o;
        if (!(p > T(0))) return table[0];
        if (p >= last) return table[m - 1];
        const Index q = Index(p);
        const T r = p - T(q);
        return table[q] + r * (table[q + 1] - table[q]);
    });
}

template <typename T>
void vrsum(const T* a, vDSP_Stride sa, const T* weight, T* c, vDSP_Stride sc, vDSP_Length n)
{
    if (n == 0) return;
    const T w = *weight;
    const Index count = Index(n);
    T acc = T(0);
    c[0] = T(0);
    for (Index i = 1; i < count; ++i)
    {
        acc += w * a[i * sa];
        c[i * sc] = acc;
    }
}

// Sliding window sum kept as a running sum: add the value entering the window,
// subtract the one leaving it. Each leaving value is read before its slot can
// be overwritten, so the output may be the input.
template <typename T>
void vswsum(const T* a, vDSP_Stride sa, T* c, vDSP_Stride sc, vDSP_Length n, vDSP_Length window)
{
    const Index count = Index(n);
    const Index p = Index(window);
    if (p == 0)
    {
        for (Index i = 0; i < count; ++i) c[i * sc] = T(0);
        return;
    }
    if (count == 0) return;
    T acc = T(0);
    for (Index k = 0; k < p; ++k) acc += a[k * sa];
    for (Index i = 0; i < count; ++i)
    {
        const T leaving = a[i * sa];
        c[i * sc] = acc;
        if (i + 1 < count) acc = (acc - leaving) + a[(i + p) * sa];
    }
}

// c[k] = sum over q < taps of a[(k + q) sa] f[q sf], each output summed in
// order of q with every product rounded before it is added. The unit-stride
// path keeps W outputs in SSE2 registers (eight independent accumulators, so
// the additions overlap) and walks the taps once per group; a narrower group
// and a scalar loop take the rest. Every output is the same sum in the same
// order on every path, so the results do not depend on n or the grouping.
// A group writes its outputs only after reading all its inputs, so the output
// may be the input array itself.
template <typename T>
struct SSE2Lanes;

template <>
struct SSE2Lanes<float>
{
    using V = __m128;
    static constexpr Index kLanes = 4;
    static V zero() { return _mm_setzero_ps(); }
    static V splat(float x) { return _mm_set1_ps(x); }
    static V load(const float* p) { return _mm_loadu_ps(p); }
    static V mulAdd(V acc, V x, V f) { return _mm_add_ps(acc, _mm_mul_ps(x, f)); }
    static void store(float* p, V v) { _mm_storeu_ps(p, v); }
};

template <>
struct SSE2Lanes<double>
{
    using V = __m128d;
    static constexpr Index kLanes = 2;
    static V zero() { return _mm_setzero_pd(); }
    static V splat(double x) { return _mm_set1_pd(x); }
    static V load(const double* p) { return _mm_loadu_pd(p); }
    static V mulAdd(V acc, V x, V f) { return _mm_add_pd(acc, _mm_mul_pd(x, f)); }
    static void store(double* p, V v) { _mm_storeu_pd(p, v); }
};

// Outputs k .. k + R * lanes - 1 of a unit-stride input, R registers wide.
template <typename T, int R>
inline void convGroup(const T* a, const T* f, vDSP_Stride sf, T* c, vDSP_Stride sc, Index k, Index p)
{
    using L = SSE2Lanes<T>;
    typename L::V acc[R];
    for (int r = 0; r < R; ++r) acc[r] = L::zero();
    const T* base = a + k;
    const T* fq = f;
    for (Index q = 0; q < p; ++q, fq += sf)
    {
        const typename L::V fv = L::splat(*fq);
        const T* x = base + q;
        for (int r = 0; r < R; ++r) acc[r] = L::mulAdd(acc[r], L::load(x + r * L::kLanes), fv);
    }
    if (sc == 1)
    {
        for (int r = 0; r < R; ++r) L::store(c + k + r * L::kLanes, acc[r]);
        return;
    }
    alignas(16) T lanes[R * L::kLanes];
    for (int r = 0; r < R; ++r) L::store(lanes + r * L::kLanes, acc[r]);
    for (Index j = 0; j < Index(R) * L::kLanes; ++j) c[(k + j) * sc] = lanes[j];
}

template <typename T>
void conv(const T* a, vDSP_Stride sa, const T* f, vDSP_Stride sf, T* c, vDSP_Stride sc, vDSP_Length n, vDSP_Length taps)
{
    using L = SSE2Lanes<T>;
    const Index count = Index(n);
    const Index p = Index(taps);
    Index k = 0;
    if (sa == 1)
    {
        constexpr Index kWide = 8 * L::kLanes;
        constexpr Index kNarrow = 2 * L::kLanes;
        for (; k + kWide <= count; k += kWide) convGroup<T, 8>(a, f, sf, c, sc, k, p);
        for (; k + kNarrow <= count; k += kNarrow) convGroup<T, 2>(a, f, sf, c, sc, k, p);
    }
    for (; k < count; ++k)
    {
        T acc = T(0);
        for (Index q = 0; q < p; ++q) acc += a[(k + q) * sa] * f[q * sf];
        c[k * sc] = acc;
    }
}

template <typename T>
void hann(T* c, vDSP_Length n, int flags)
{
    if (n == 0) return;
    const Index count = Index(n);
    const Index written = (flags & vDSP_HALF_WINDOW) ? (count + 1) / 2 : count;
    const double scale = (flags & vDSP_HANN_NORM) ? std::sqrt(2.0 / 3.0) : 0.5;
    const double w = 2.0 * 3.14159265358979323846 / double(count);
    for (Index i = 0; i < written; ++i) c[i] = T(scale * (1.0 - std::cos(w * double(i))));
}

} // namespace

extern "C" {

void vDSP_vindex(const float* t, const float* p, vDSP_Stride sp, float* c, vDSP_Stride sc, vDSP_Length n) { vindex(t, p, sp, c, sc, n); }
void vDSP_vindexD(const double* t, const double* p, vDSP_Stride sp, double* c, vDSP_Stride sc, vDSP_Length n) { vindex(t, p, sp, c, sc, n); }
void vDSP_vlint(const float* t, const float* p, vDSP_Stride sp, float* c, vDSP_Stride sc, vDSP_Length n, vDSP_Length m) { vlint(t, p, sp, c, sc, n, m); }
void vDSP_vlintD(const double* t, const double* p, vDSP_Stride sp, double* c, vDSP_Stride sc, vDSP_Length n, vDSP_Length m) { vlint(t, p, sp, c, sc, n, m); }
void vDSP_vqint(const float* t, const float* p, vDSP_Stride sp, float* c, vDSP_Stride sc, vDSP_Length n, vDSP_Length m) { vqint(t, p, sp, c, sc, n, m); }
void vDSP_vqintD(const double* t, const double* p, vDSP_Stride sp, double* c, vDSP_Stride sc, vDSP_Length n, vDSP_Length m) { vqint(t, p, sp, c, sc, n, m); }
void vDSP_vtabi(const float* a, vDSP_Stride sa, const float* s, const float* o, const float* t, vDSP_Length m, float* d, vDSP_Stride sd, vDSP_Length n)
{
    vtabi(a, sa, s, o, t, m, d, sd, n);
}
void vDSP_vtabiD(const double* a, vDSP_Stride sa, const double* s, const double* o, const double* t, vDSP_Length m, double* d, vDSP_Stride sd,
                 vDSP_Length n)
{
    vtabi(a, sa, s, o, t, m, d, sd, n);
}
void vDSP_vrsum(const float* a, vDSP_Stride sa, const float* w, float* c, vDSP_Stride sc, vDSP_Length n) { vrsum(a, sa, w, c, sc, n); }
void vDSP_vrsumD(const double* a, vDSP_Stride sa, const double* w, double* c, vDSP_Stride sc, vDSP_Length n) { vrsum(a, sa, w, c, sc, n); }
void vDSP_vswsum(const float* a, vDSP_Stride sa, float* c, vDSP_Stride sc, vDSP_Length n, vDSP_Length p) { vswsum(a, sa, c, sc, n, p); }
void vDSP_vswsumD(const double* a, vDSP_Stride sa, double* c, vDSP_Stride sc, vDSP_Length n, vDSP_Length p) { vswsum(a, sa, c, sc, n, p); }
void vDSP_conv(const float* a, vDSP_Stride sa, const float* f, vDSP_Stride sf, float* c, vDSP_Stride sc, vDSP_Length n, vDSP_Length p)
{
    conv(a, sa, f, sf, c, sc, n, p);
}
void vDSP_convD(const double* a, vDSP_Stride sa, const double* f, vDSP_Stride sf, double* c, vDSP_Stride sc, vDSP_Length n, vDSP_Length p)
{
    conv(a, sa, f, sf, c, sc, n, p);
}
void vDSP_hann_window(float* c, vDSP_Length n, int flags) { hann(c, n, flags); }
void vDSP_hann_windowD(double* c, vDSP_Length n, int flags) { hann(c, n, flags); }

} // extern "C"

