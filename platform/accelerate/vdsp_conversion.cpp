// vDSP conversions, clearing, filling, reversing, ramps and the complex helpers.

#include "platform/accelerate/AccelerateDetail.h"

#include <cmath>
#include <cstdint>
#include <limits>

using namespace dvn_accelerate_detail;

namespace
{

// Real to integer with truncation toward zero; saturates outside the integer
// range, NaN gives 0.
template <typename I, typename T>
inline I truncToInt(T x)
{
    constexpr I lo = std::numeric_limits<I>::min();
    constexpr I hi = std::numeric_limits<I>::max();
    // NaN is the only value unequal to itself. It must be caught first: it would fail both range
    // tests below and reach the cast, where its conversion is undefined.
    if (!(x == x)) return 0;
    // The bound is one past hi, so that values which still truncate into range are kept: for
    // short, 32767.9 gives 32767 by the cast and 32768 saturates. For int from float, T(hi)
    // already rounds up to 2147483648 and adding 1 leaves it there, which is still the right
    // limit.
    if (x >= T(hi) + T(1)) return hi;
    // Mirrors the upper test: for short the limit is -32769, so -32768.5 still goes through the
    // cast and gives -32768.
    if (x <= T(lo) - T(1)) return lo;
    return I(x);
}

// Real to integer rounding to nearest, halves to even; saturating.
template <typename I, typename T>
inline I roundToInt(T x)
{
    // nearbyint follows the current rounding mode, so halves go to even only under the default
    // one: 2.5 gives 2 and 3.5 gives 4. Rounding comes before the range checks, so for short
    // 32767.5 becomes 32768 and then saturates to 32767.
    return truncToInt<I>(std::nearbyint(x));
}

template <typename T>
void vflt32(const int* a, vDSP_Stride sa, T* c, vDSP_Stride sc, vDSP_Length n)
{
    // A float holds integers exactly only up to 2^24, so 16777217 becomes 16777216.
    map1(a, sa, c, sc, n, [](int x) { return T(x); });
}

template <typename T, typename I>
void vfix(const T* a, vDSP_Stride sa, I* c, vDSP_Stride sc, vDSP_Length n)
{
    map1(a, sa, c, sc, n, [](T x) { return truncToInt<I>(x); });
}

template <typename T, typename I>
void vfixr(const T* a, vDSP_Stride sa, I* c, vDSP_Stride sc, vDSP_Length n)
{
    map1(a, sa, c, sc, n, [](T x) { return roundToInt<I>(x); });
}

// Conversion between element sizes. When the output overlaps the input (a
// buffer converted in place), the walk goes in the direction that reads every
// element before it is overwritten.
template <typename A, typename C>
void convert(const A* a, vDSP_Stride sa, C* c, vDSP_Stride sc, vDSP_Length n)
{
    const Index count = Index(n);
    // Overlap is examined only for contiguous data; other strides go straight to the map at the
    // end.
    if (sa == 1 && sc == 1 && count > 0)
    {
        // The addresses are compared as integers because ordering pointers into unrelated arrays
        // is not specified by the language.
        const auto aBegin = reinterpret_cast<std::uintptr_t>(a);
        const auto aEnd = reinterpret_cast<std::uintptr_t>(a + count);
        const auto cBegin = reinterpret_cast<std::uintptr_t>(c);
        const auto cEnd = reinterpret_cast<std::uintptr_t>(c + count);
        // The ranges are half open, so buffers that merely touch do not count as overlapping:
        // bytes 0 to 16 and 16 to 48 are separate.
        const bool overlap = cBegin < aEnd && aBegin < cEnd;
        // Widening in place must run backwards. From float to double at the same start, c[1]
        // covers bytes 8 to 15, where a[2] and a[3] lie, so going forwards would destroy them
        // before they are read.
        if (overlap && sizeof(C) > sizeof(A))
        {
            // Index has to be signed: the loop ends when i reaches -1.
            for (Index i = count - 1; i >= 0; --i) c[i] = C(a[i]);
            return;
        }
        // Narrowing in place runs forwards. From double to float at the same start, c[i] begins at
        // byte 4i, at or before a[i] at byte 8i, so only elements already read are overwritten.
        if (overlap)
        {
            for (Index i = 0; i < count; ++i) c[i] = C(a[i]);
            return;
        }
    }
    map1(a, sa, c, sc, n, [](A x) { return C(x); });
}

template <typename T>
void vclr(T* c, vDSP_Stride sc, vDSP_Length n)
{
    const Index count = Index(n);
    // Both branches write the same zeros; the first gives the compiler a loop with a fixed step of
    // one element.
    if (sc == 1)
    {
        for (Index i = 0; i < count; ++i) c[i] = T(0);
    }
    else
    {
        for (Index i = 0; i < count; ++i) c[i * sc] = T(0);
    }
}

template <typename T>
void vrvrs(T* c, vDSP_Stride sc, vDSP_Length n)
{
    const Index count = Index(n);
    // The indices close in from both ends and stop when they meet: five elements swap 0 with 4 and
    // 1 with 3, and the middle stays. For n = 0, j starts at -1 and nothing is touched, which
    // again needs a signed Index.
    for (Index i = 0, j = count - 1; i < j; ++i, --j)
    {
        const T t = c[i * sc];
        c[i * sc] = c[j * sc];
        c[j * sc] = t;
    }
}

template <typename T>
void vramp(const T* start, const T* step, T* c, vDSP_Stride sc, vDSP_Length n)
{
    const T a = *start, b = *step;
    const Index count = Index(n);
    if (sc == 1)
    {
        // Each value is computed from its index instead of by repeated addition, so rounding
        // errors do not build up along the ramp. Start 1 and step 0.5 give 1, 1.5, 2.
        for (Index i = 0; i < count; ++i) c[i] = a + T(i) * b;
    }
    else
    {
        for (Index i = 0; i < count; ++i) c[i * sc] = a + T(i) * b;
    }
}

// The interleaved stride counts scalars: complex element i is at scalar i * stride.
template <typename T, typename Cx, typename Split>
void ctoz(const Cx* c, vDSP_Stride sc, const Split* z, vDSP_Stride sz, vDSP_Length n)
{
    // Treats the complex array as plain scalars, which relies on each element being two adjacent T
    // values, real part first.
    const T* in = reinterpret_cast<const T*>(c);
    T* re = z->realp;
    T* im = z->imagp;
    const Index count = Index(n);
    // A stride of 2 scalars means complex elements packed without gaps.
    if (sc == 2 && sz == 1)
    {
        for (Index i = 0; i < count; ++i)
        {
            re[i] = in[2 * i];
            im[i] = in[2 * i + 1];
        }
    }
    else
    {
        for (Index i = 0; i < count; ++i)
        {
            // With sc = 4, element 1 is read from scalars 4 and 5, skipping every other complex
            // value.
            re[i * sz] = in[i * sc];
            im[i * sz] = in[i * sc + 1];
        }
    }
}

// Inverse of ctoz, with the same stride rule: sc counts scalars on the interleaved side, sz counts
// elements of each split array.
template <typename T, typename Cx, typename Split>
void ztoc(const Split* z, vDSP_Stride sz, Cx* c, vDSP_Stride sc, vDSP_Length n)
{
    T* out = reinterpret_cast<T*>(c);
    const T* re = z->realp;
    const T* im = z->imagp;
    const Index count = Index(n);
    if (sc == 2 && sz == 1)
    {
        for (Index i = 0; i < count; ++i)
        {
            out[2 * i] = re[i];
            out[2 * i + 1] = im[i];
        }
    }
    else
    {
        for (Index i = 0; i < count; ++i)
        {
            out[i * sc] = re[i * sz];
            out[i * sc + 1] = im[i * sz];
        }
    }
}

template <typename T, typename Split>
void zvabs(const Split* a, vDSP_Stride sa, T* c, vDSP_Stride sc, vDSP_Length n)
{
    // The real and imaginary arrays share one stride, and 3 + 4i gives 5.
    map2(a->realp, sa, a->imagp, sa, c, sc, n, [](T x, T y) { return std::sqrt(x * x + y * y); });
}

template <typename T, typename Split>
void zvmul(const Split* a, vDSP_Stride sa, const Split* b, vDSP_Stride sb, const Split* c, vDSP_Stride sc, vDSP_Length n, int conjugate)
{
    const T* ar = a->realp;
    const T* ai = a->imagp;
    const T* br = b->realp;
    const T* bi = b->imagp;
    T* cr = c->realp;
    T* ci = c->imagp;
    // Only -1 asks for the conjugate; any other value, 0 included, gives the plain product.
    const T sign = conjugate == -1 ? T(-1) : T(1);
    const Index count = Index(n);
    for (Index i = 0; i < count; ++i)
    {
        // The sign is applied to a alone, so the conjugate form is conj(a) * b. For a = 1 + 2i and
        // b = 3 + 4i the plain product is -5 + 10i and the conjugate one 11 - 2i.
        const T xr = ar[i * sa], xi = sign * ai[i * sa];
        const T yr = br[i * sb], yi = bi[i * sb];
        const T re = xr * yr - xi * yi;
        const T im = xr * yi + xi * yr;
        // Written only after both parts are computed from local copies, so c may be a or b with
        // the same stride; storing the real part earlier would spoil the imaginary one.
        cr[i * sc] = re;
        ci[i * sc] = im;
    }
}

} // namespace

extern "C" {

void vDSP_vflt32(const int* a, vDSP_Stride sa, float* c, vDSP_Stride sc, vDSP_Length n) { vflt32(a, sa, c, sc, n); }
// Goes through convert, unlike the float version, because the output elements are wider than the
// input and an in-place call needs the backward walk.
void vDSP_vflt32D(const int* a, vDSP_Stride sa, double* c, vDSP_Stride sc, vDSP_Length n) { convert(a, sa, c, sc, n); }
void vDSP_vfix32(const float* a, vDSP_Stride sa, int* c, vDSP_Stride sc, vDSP_Length n) { vfix(a, sa, c, sc, n); }
void vDSP_vfix32D(const double* a, vDSP_Stride sa, int* c, vDSP_Stride sc, vDSP_Length n) { vfix(a, sa, c, sc, n); }
void vDSP_vfixr32(const float* a, vDSP_Stride sa, int* c, vDSP_Stride sc, vDSP_Length n) { vfixr(a, sa, c, sc, n); }
void vDSP_vfixr32D(const double* a, vDSP_Stride sa, int* c, vDSP_Stride sc, vDSP_Length n) { vfixr(a, sa, c, sc, n); }
void vDSP_vfix16(const float* a, vDSP_Stride sa, short* c, vDSP_Stride sc, vDSP_Length n) { vfix(a, sa, c, sc, n); }
void vDSP_vfix16D(const double* a, vDSP_Stride sa, short* c, vDSP_Stride sc, vDSP_Length n) { vfix(a, sa, c, sc, n); }
void vDSP_vfixr16(const float* a, vDSP_Stride sa, short* c, vDSP_Stride sc, vDSP_Length n) { vfixr(a, sa, c, sc, n); }
void vDSP_vfixr16D(const double* a, vDSP_Stride sa, short* c, vDSP_Stride sc, vDSP_Length n) { vfixr(a, sa, c, sc, n); }
void vDSP_vspdp(const float* a, vDSP_Stride sa, double* c, vDSP_Stride sc, vDSP_Length n) { convert(a, sa, c, sc, n); }
void vDSP_vdpsp(const double* a, vDSP_Stride sa, float* c, vDSP_Stride sc, vDSP_Length n) { convert(a, sa, c, sc, n); }

void vDSP_vclr(float* c, vDSP_Stride sc, vDSP_Length n) { vclr(c, sc, n); }
void vDSP_vclrD(double* c, vDSP_Stride sc, vDSP_Length n) { vclr(c, sc, n); }

void vDSP_vfilli(const int* value, int* c, vDSP_Stride sc, vDSP_Length n)
{
    // Copied first, so the fill value stays fixed even if it lies inside the filled range.
    const int v = *value;
    const Index count = Index(n);
    for (Index i = 0; i < count; ++i) c[i * sc] = v;
}

void vDSP_vrvrs(float* c, vDSP_Stride sc, vDSP_Length n) { vrvrs(c, sc, n); }
void vDSP_vrvrsD(double* c, vDSP_Stride sc, vDSP_Length n) { vrvrs(c, sc, n); }
void vDSP_vramp(const float* start, const float* step, float* c, vDSP_Stride sc, vDSP_Length n) { vramp(start, step, c, sc, n); }
void vDSP_vrampD(const double* start, const double* step, double* c, vDSP_Stride sc, vDSP_Length n) { vramp(start, step, c, sc, n); }

// The scalar type is named explicitly because ctoz uses it only in its body, where it cannot be
// deduced from the arguments.
void vDSP_ctoz(const DSPComplex* c, vDSP_Stride sc, const DSPSplitComplex* z, vDSP_Stride sz, vDSP_Length n) { ctoz<float>(c, sc, z, sz, n); }
void vDSP_ctozD(const DSPDoubleComplex* c, vDSP_Stride sc, const DSPDoubleSplitComplex* z, vDSP_Stride sz, vDSP_Length n) { ctoz<double>(c, sc, z, sz, n); }
void vDSP_ztoc(const DSPSplitComplex* z, vDSP_Stride sz, DSPComplex* c, vDSP_Stride sc, vDSP_Length n) { ztoc<float>(z, sz, c, sc, n); }
void vDSP_ztocD(const DSPDoubleSplitComplex* z, vDSP_Stride sz, DSPDoubleComplex* c, vDSP_Stride sc, vDSP_Length n) { ztoc<double>(z, sz, c, sc, n); }

void vDSP_zvabs(const DSPSplitComplex* a, vDSP_Stride sa, float* c, vDSP_Stride sc, vDSP_Length n) { zvabs<float>(a, sa, c, sc, n); }
void vDSP_zvabsD(const DSPDoubleSplitComplex* a, vDSP_Stride sa, double* c, vDSP_Stride sc, vDSP_Length n) { zvabs<double>(a, sa, c, sc, n); }
void vDSP_zvmul(const DSPSplitComplex* a, vDSP_Stride sa, const DSPSplitComplex* b, vDSP_Stride sb, const DSPSplitComplex* c, vDSP_Stride sc,
                vDSP_Length n, int conjugate)
{
    zvmul<float>(a, sa, b, sb, c, sc, n, conjugate);
}
void vDSP_zvmulD(const DSPDoubleSplitComplex* a, vDSP_Stride sa, const DSPDoubleSplitComplex* b, vDSP_Stride sb,
                 const DSPDoubleSplitComplex* c, vDSP_Stride sc, vDSP_Length n, int conjugate)
{
    zvmul<double>(a, sa, b, sb, c, sc, n, conjugate);
}

} // extern "C"
