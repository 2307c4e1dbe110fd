// vDSP element-wise arithmetic, clipping and thresholds.

#include "platform/accelerate/AccelerateDetail.h"

#include <cmath>
#include <cstdint>

using namespace dvn_accelerate_detail;

namespace
{

// std::fabs clears the sign, so -0.0 becomes 0.0 and a NaN stays NaN. The maps below use it only
// for float and double.
template <typename T>
inline T absOf(T x) { return std::fabs(x); }

// T is deduced from the pointers, so the float and double entry points share one body. The int
// version, vDSP_vaddi, has its own lambda because plain signed addition would be undefined on
// overflow.
template <typename T>
void vadd(const T* a, vDSP_Stride sa, const T* b, vDSP_Stride sb, T* c, vDSP_Stride sc, vDSP_Length n)
{
    map2(a, sa, b, sb, c, sc, n, [](T x, T y) { return x + y; });
}

// c = a / b, b the divisor.
template <typename T>
void vdiv(const T* b, vDSP_Stride sb, const T* a, vDSP_Stride sa, T* c, vDSP_Stride sc, vDSP_Length n)
{
    // The parameter list puts the divisor first, but the map is given a first, so x is the
    // dividend and y the divisor: b = 2 and a = 6 give 3. A zero divisor follows IEEE rules and
    // gives an infinity or NaN.
    map2(a, sa, b, sb, c, sc, n, [](T x, T y) { return x / y; });
}

template <typename T>
void vmax(const T* a, vDSP_Stride sa, const T* b, vDSP_Stride sb, T* c, vDSP_Stride sc, vDSP_Length n)
{
    // A comparison that fails picks y, which settles the NaN case by position: (NaN, 1) gives 1
    // while (1, NaN) gives NaN. Swapping the operands would change that.
    map2(a, sa, b, sb, c, sc, n, [](T x, T y) { return x > y ? x : y; });
}

template <typename T>
void vmin(const T* a, vDSP_Stride sa, const T* b, vDSP_Stride sb, T* c, vDSP_Stride sc, vDSP_Length n)
{
    // As in vmax, a failed comparison picks the element of b, so a NaN in a is dropped and a NaN
    // in b is passed on.
    map2(a, sa, b, sb, c, sc, n, [](T x, T y) { return x < y ? x : y; });
}

// Keeps the larger magnitude and loses its sign: -5 and 3 give 5, not -5.
template <typename T>
void vmaxmg(const T* a, vDSP_Stride sa, const T* b, vDSP_Stride sb, T* c, vDSP_Stride sc, vDSP_Length n)
{
    map2(a, sa, b, sb, c, sc, n, [](T x, T y) {
        // Both magnitudes are taken before the comparison; comparing the signed values would let 3
        // beat -5.
        const T ax = absOf(x), ay = absOf(y);
        return ax > ay ? ax : ay;
    });
}

template <typename T>
void vdist(const T* a, vDSP_Stride sa, const T* b, vDSP_Stride sb, T* c, vDSP_Stride sc, vDSP_Length n)
{
    // The squares are formed in T without rescaling, so 3 and 4 give 5, but inputs whose squares
    // exceed the range of T give infinity.
    map2(a, sa, b, sb, c, sc, n, [](T x, T y) { return std::sqrt(x * x + y * y); });
}

template <typename T>
void vsdiv(const T* a, vDSP_Stride sa, const T* s, T* c, vDSP_Stride sc, vDSP_Length n)
{
    // The scalar is copied before the map runs, so the divisor stays the same for the whole run
    // even if the output covers the place s points to.
    const T d = *s;
    // Divides each element instead of multiplying by 1 / d, which would round twice and could
    // change the last bit.
    map1(a, sa, c, sc, n, [d](T x) { return x / d; });
}

template <typename T>
void vsmsa(const T* a, vDSP_Stride sa, const T* mul, const T* add, T* d, vDSP_Stride sd, vDSP_Length n)
{
    // Both scalars are read up front; m is the factor and k the term added afterwards.
    const T m = *mul, k = *add;
    // With m = 2 and k = 1, an input of 3 gives 7. Adding before multiplying would give 8.
    map1(a, sa, d, sd, n, [m, k](T x) { return x * m + k; });
}

template <typename T>
void vasm(const T* a, vDSP_Stride sa, const T* b, vDSP_Stride sb, const T* s, T* d, vDSP_Stride sd, vDSP_Length n)
{
    const T m = *s;
    // The sum is formed first and then scaled: 1 and 2 with a factor of 4 give 12.
    map2(a, sa, b, sb, d, sd, n, [m](T x, T y) { return (x + y) * m; });
}

// Here c is a third input with its own stride and d is the output, unlike the two-input routines
// above, where c is written.
template <typename T>
void vmsb(const T* a, vDSP_Stride sa, const T* b, vDSP_Stride sb, const T* c, vDSP_Stride sc, T* d, vDSP_Stride sd, vDSP_Length n)
{
    // Subtracts the third input from the product: 2, 3 and 4 give 2.
    map3(a, sa, b, sb, c, sc, d, sd, n, [](T x, T y, T z) { return x * y - z; });
}

template <typename T>
void vintb(const T* a, vDSP_Stride sa, const T* b, vDSP_Stride sb, const T* t, T* d, vDSP_Stride sd, vDSP_Length n)
{
    const T m = *t;
    // Linear blend from x at m = 0 to y at m = 1: x = 10, y = 20 and m = 0.25 give 12.5. The
    // factor is not clamped, so m = 2 extrapolates to 30.
    map2(a, sa, b, sb, d, sd, n, [m](T x, T y) { return x + m * (y - x); });
}

template <typename T>
void vneg(const T* a, vDSP_Stride sa, T* c, vDSP_Stride sc, vDSP_Length n)
{
    // Unary minus flips the sign of zero as well, so 0.0 becomes -0.0; writing 0 - x would give
    // 0.0.
    map1(a, sa, c, sc, n, [](T x) { return -x; });
}

template <typename T>
void vabs(const T* a, vDSP_Stride sa, T* c, vDSP_Stride sc, vDSP_Length n)
{
    map1(a, sa, c, sc, n, [](T x) { return absOf(x); });
}

template <typename T>
void vfrac(const T* a, vDSP_Stride sa, T* c, vDSP_Stride sc, vDSP_Length n)
{
    // Truncation goes toward zero, so the fraction keeps the sign of the input: 2.75 gives 0.75
    // and -2.75 gives -0.75. Using floor would give 0.25 for the latter. An infinite input gives
    // NaN, from infinity minus infinity.
    map1(a, sa, c, sc, n, [](T x) { return x - std::trunc(x); });
}

// The contiguous double form, chosen at run time: with SSE4.1 the truncation
// is one rounding instruction for two elements; both variants compute
// x - trunc(x) exactly, so they give the same bits.
#define DVN_VFRAC_CLONES DVN_TARGET_CLONES("sse4.1", "default")

// Takes no strides and steps both arrays by one element, so the caller must have checked that both
// strides are 1, as vDSP_vfracD does.
DVN_VFRAC_CLONES void vfracDContiguous(const double* a, double* c, vDSP_Length n)
{
    // Each element is read before the same slot is written, so c may be the same array as a. With
    // n = 0 nothing is touched.
    for (vDSP_Length i = 0; i < n; ++i)
        c[i] = a[i] - std::trunc(a[i]);
}

template <typename T>
void vclip(const T* a, vDSP_Stride sa, const T* lo, const T* hi, T* d, vDSP_Stride sd, vDSP_Length n)
{
    const T l = *lo, h = *hi;
    // The lower bound is tested first, so if lo is above hi, an input below lo still gives lo. A
    // NaN fails both tests and passes through unchanged. With bounds 0 and 3, 5 gives 3 and -1
    // gives 0.
    map1(a, sa, d, sd, n, [l, h](T x) { return x < l ? l : (x > h ? h : x); });
}

template <typename T>
void vthr(const T* a, vDSP_Stride sa, const T* t, T* c, vDSP_Stride sc, vDSP_Length n)
{
    const T th = *t;
    // Raises small values to the threshold: with th = 0.5, 0.2 gives 0.5 and 0.7 stays. A NaN
    // fails the comparison and also becomes th.
    map1(a, sa, c, sc, n, [th](T x) { return x >= th ? x : th; });
}

template <typename T>
void vthres(const T* a, vDSP_Stride sa, const T* t, T* c, vDSP_Stride sc, vDSP_Length n)
{
    const T th = *t;
    // Differs from vthr only in what replaces a small value: with th = 0.5, 0.2 gives 0, while 0.5
    // itself is kept. A NaN gives 0.
    map1(a, sa, c, sc, n, [th](T x) { return x >= th ? x : T(0); });
}

template <typename T>
void vthrsc(const T* a, vDSP_Stride sa, const T* t, const T* s, T* d, vDSP_Stride sd, vDSP_Length n)
{
    const T th = *t, k = *s;
    // The input only chooses the sign of k; its size is lost. With th = 0 and k = 1, -3 gives -1
    // and 0 gives 1, because equality counts as reaching the threshold. A NaN gives -k.
    map1(a, sa, d, sd, n, [th, k](T x) { return x >= th ? k : -k; });
}

} // namespace

extern "C" {

// The C entry points fix the element type: names ending in D take double, and overload deduction
// selects the matching template above.
void vDSP_vadd(const float* a, vDSP_Stride sa, const float* b, vDSP_Stride sb, float* c, vDSP_Stride sc, vDSP_Length n) { vadd(a, sa, b, sb, c, sc, n); }
void vDSP_vaddD(const double* a, vDSP_Stride sa, const double* b, vDSP_Stride sb, double* c, vDSP_Stride sc, vDSP_Length n) { vadd(a, sa, b, sb, c, sc, n); }

// Unsigned addition is defined modulo 2^32, so 2147483647 + 1 comes out as -2147483648.
void vDSP_vaddi(const int* a, vDSP_Stride sa, const int* b, vDSP_Stride sb, int* c, vDSP_Stride sc, vDSP_Length n)
{
    // Two's-complement wrap-around, computed without signed overflow.
    map2(a, sa, b, sb, c, sc, n, [](int x, int y) { return int(std::uint32_t(x) + std::uint32_t(y)); });
}

// The divisor-first order is kept all the way down to vdiv; exchanging the pointers here would
// silently invert each quotient.
void vDSP_vdiv(const float* b, vDSP_Stride sb, const float* a, vDSP_Stride sa, float* c, vDSP_Stride sc, vDSP_Length n) { vdiv(b, sb, a, sa, c, sc, n); }
void vDSP_vdivD(const double* b, vDSP_Stride sb, const double* a, vDSP_Stride sa, double* c, vDSP_Stride sc, vDSP_Length n) { vdiv(b, sb, a, sa, c, sc, n); }
void vDSP_vmax(const float* a, vDSP_Stride sa, const float* b, vDSP_Stride sb, float* c, vDSP_Stride sc, vDSP_Length n) { vmax(a, sa, b, sb, c, sc, n); }
void vDSP_vmaxD(const double* a, vDSP_Stride sa, const double* b, vDSP_Stride sb, double* c, vDSP_Stride sc, vDSP_Length n) { vmax(a, sa, b, sb, c, sc, n); }
void vDSP_vmin(const float* a, vDSP_Stride sa, const float* b, vDSP_Stride sb, float* c, vDSP_Stride sc, vDSP_Length n) { vmin(a, sa, b, sb, c, sc, n); }
void vDSP_vminD(const double* a, vDSP_Stride sa, const double* b, vDSP_Stride sb, double* c, vDSP_Stride sc, vDSP_Length n) { vmin(a, sa, b, sb, c, sc, n); }
void vDSP_vmaxmg(const float* a, vDSP_Stride sa, const float* b, vDSP_Stride sb, float* c, vDSP_Stride sc, vDSP_Length n) { vmaxmg(a, sa, b, sb, c, sc, n); }
void vDSP_vmaxmgD(const double* a, vDSP_Stride sa, const double* b, vDSP_Stride sb, double* c, vDSP_Stride sc, vDSP_Length n) { vmaxmg(a, sa, b, sb, c, sc, n); }
void vDSP_vdist(const float* a, vDSP_Stride sa, const float* b, vDSP_Stride sb, float* c, vDSP_Stride sc, vDSP_Length n) { vdist(a, sa, b, sb, c, sc, n); }
void vDSP_vdistD(const double* a, vDSP_Stride sa, const double* b, vDSP_Stride sb, double* c, vDSP_Stride sc, vDSP_Length n) { vdist(a, sa, b, sb, c, sc, n); }
void vDSP_vsdiv(const float* a, vDSP_Stride sa, const float* s, float* c, vDSP_Stride sc, vDSP_Length n) { vsdiv(a, sa, s, c, sc, n); }
void vDSP_vsdivD(const double* a, vDSP_Stride sa, const double* s, double* c, vDSP_Stride sc, vDSP_Length n) { vsdiv(a, sa, s, c, sc, n); }
// The factor m comes before the addend k, and both are passed by pointer.
void vDSP_vsmsa(const float* a, vDSP_Stride sa, const float* m, const float* k, float* d, vDSP_Stride sd, vDSP_Length n) { vsmsa(a, sa, m, k, d, sd, n); }
void vDSP_vsmsaD(const double* a, vDSP_Stride sa, const double* m, const double* k, double* d, vDSP_Stride sd, vDSP_Length n) { vsmsa(a, sa, m, k, d, sd, n); }
void vDSP_vasm(const float* a, vDSP_Stride sa, const float* b, vDSP_Stride sb, const float* s, float* d, vDSP_Stride sd, vDSP_Length n) { vasm(a, sa, b, sb, s, d, sd, n); }
void vDSP_vasmD(const double* a, vDSP_Stride sa, const double* b, vDSP_Stride sb, const double* s, double* d, vDSP_Stride sd, vDSP_Length n) { vasm(a, sa, b, sb, s, d, sd, n); }
void vDSP_vmsb(const float* a, vDSP_Stride sa, const float* b, vDSP_Stride sb, const float* c, vDSP_Stride sc, float* d, vDSP_Stride sd, vDSP_Length n) { vmsb(a, sa, b, sb, c, sc, d, sd, n); }
void vDSP_vmsbD(const double* a, vDSP_Stride sa, const double* b, vDSP_Stride sb, const double* c, vDSP_Stride sc, double* d, vDSP_Stride sd, vDSP_Length n) { vmsb(a, sa, b, sb, c, sc, d, sd, n); }
void vDSP_vintb(const float* a, vDSP_Stride sa, const float* b, vDSP_Stride sb, const float* t, float* d, vDSP_Stride sd, vDSP_Length n) { vintb(a, sa, b, sb, t, d, sd, n); }
void vDSP_vintbD(const double* a, vDSP_Stride sa, const double* b, vDSP_Stride sb, const double* t, double* d, vDSP_Stride sd, vDSP_Length n) { vintb(a, sa, b, sb, t, d, sd, n); }
void vDSP_vneg(const float* a, vDSP_Stride sa, float* c, vDSP_Stride sc, vDSP_Length n) { vneg(a, sa, c, sc, n); }
void vDSP_vnegD(const double* a, vDSP_Stride sa, double* c, vDSP_Stride sc, vDSP_Length n) { vneg(a, sa, c, sc, n); }
void vDSP_vabs(const float* a, vDSP_Stride sa, float* c, vDSP_Stride sc, vDSP_Length n) { vabs(a, sa, c, sc, n); }
void vDSP_vabsD(const double* a, vDSP_Stride sa, double* c, vDSP_Stride sc, vDSP_Length n) { vabs(a, sa, c, sc, n); }
void vDSP_vfrac(const float* a, vDSP_Stride sa, float* c, vDSP_Stride sc, vDSP_Length n) { vfrac(a, sa, c, sc, n); }
// Has the same result on both paths; the split exists only to reach the faster contiguous loop.
void vDSP_vfracD(const double* a, vDSP_Stride sa, double* c, vDSP_Stride sc, vDSP_Length n)
{
    // Both strides must be 1, since vfracDContiguous cannot skip elements. A call with sa = 1 and
    // sc = 2 has to take the general map.
    if (sa == 1 && sc == 1)
        vfracDContiguous(a, c, n);
    else
        vfrac(a, sa, c, sc, n);
}
void vDSP_vclip(const float* a, vDSP_Stride sa, const float* lo, const float* hi, float* d, vDSP_Stride sd, vDSP_Length n) { vclip(a, sa, lo, hi, d, sd, n); }
void vDSP_vclipD(const double* a, vDSP_Stride sa, const double* lo, const double* hi, double* d, vDSP_Stride sd, vDSP_Length n) { vclip(a, sa, lo, hi, d, sd, n); }
void vDSP_vthr(const float* a, vDSP_Stride sa, const float* t, float* c, vDSP_Stride sc, vDSP_Length n) { vthr(a, sa, t, c, sc, n); }
void vDSP_vthrD(const double* a, vDSP_Stride sa, const double* t, double* c, vDSP_Stride sc, vDSP_Length n) { vthr(a, sa, t, c, sc, n); }
void vDSP_vthres(const float* a, vDSP_Stride sa, const float* t, float* c, vDSP_Stride sc, vDSP_Length n) { vthres(a, sa, t, c, sc, n); }
void vDSP_vthresD(const double* a, vDSP_Stride sa, const double* t, double* c, vDSP_Stride sc, vDSP_Length n) { vthres(a, sa, t, c, sc, n); }
// The threshold pointer comes before the output constant; both have the same type, so the compiler
// would not notice a swap.
void vDSP_vthrsc(const float* a, vDSP_Stride sa, const float* t, const float* s, float* d, vDSP_Stride sd, vDSP_Length n) { vthrsc(a, sa, t, s, d, sd, n); }
void vDSP_vthrscD(const double* a, vDSP_Stride sa, const double* t, const double* s, double* d, vDSP_Stride sd, vDSP_Length n) { vthrsc(a, sa, t, s, d, sd, n); }

} // extern "C"
