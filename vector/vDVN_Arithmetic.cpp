// vDVN_ free functions: control and query, real element-wise arithmetic.
// Each overload reaches one fixed back end: the kernel (vDVN_simd), the
// platform's vector routines, or a short loop of its own.

#include "vector/vDVN_Arithmetic.h"

#include "platform/accelerate/Accelerate.h"
#include "vector/DVNDispatch.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <immintrin.h>
// Set just for x86 targets, where immintrin.h supplies _mm_pause; vDVN_pause tests this macro so
// that other processors still compile.
#define DVN_HAVE_PAUSE 1
#endif

namespace
{
// Widens the count to the unsigned length type that the vDSP routines take, so no value of n is
// altered.
inline vDSP_Length len(unsigned int n) { return static_cast<vDSP_Length>(n); }
// The stride type is signed, so a negative stride keeps its sign and walks the array backwards
// from the pointer given.
inline vDSP_Stride str(int s) { return static_cast<vDSP_Stride>(s); }

// The comparison decides the special cases: with a NaN element v < s is false, so s is stored, and
// with a NaN s each output becomes NaN. Equal values also take s, which matters for signed zeros:
// v = -0 with s = +0 stores +0.
template <typename T>
inline void vsMinLoop(const T* a, T s, T* out, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
    {
        // The element is read before out[i] is written, so out may be the same array as a.
        const T v = a[i];
        out[i] = (v < s) ? v : s;
    }
}
} // namespace

// ---- Control and query -------------------------------------------------------

unsigned int vDVN_getNumParallel(const float* p)
{
    // The pointer only selects the float or double overload here; its value is passed on to the
    // kernel, and nothing in this function reads through it.
    unsigned int k = vDVN_simd->getNumParallel(p);
    if (k == 0)
        k = 1;
    // 16 is a floor and not a cap: a kernel count of 4 returns 16, while a count of 32 would
    // return 32. A count of 0 ends up at 16 as well. Buffers sized with this must therefore not
    // assume that the result is the number of lanes the kernel really processes at once.
    return k > 16 ? k : 16;
}

// Same scheme as the float overload with a floor of 8, since a double takes twice the space of a
// float: a kernel count of 2 returns 8.
unsigned int vDVN_getNumParallel(const double* p)
{
    unsigned int k = vDVN_simd->getNumParallel(p);
    if (k == 0)
        k = 1;
    return k > 8 ? k : 8;
}

bool vDVN_isAligned(const void* p)
{
    // The mask test below works only if the kernel's alignment is a power of two, because a - 1
    // must then have all the low bits set. With an alignment of 32 the mask is 31: address 0x1020
    // gives 0 and is aligned, while 0x1010 leaves 16 and is not.
    const std::uintptr_t a = vDVN_simd->getAlignment();
    return (reinterpret_cast<std::uintptr_t>(p) & (a - 1)) == 0;
}

// The mode stays in force after the call and affects later floating-point work on the same thread,
// so a caller that needs the former behaviour has to set it back itself.
void vDVN_setDAZFTZ(bool on) { vDVN_simd->setDAZFTZ(on); }

// On targets without the macro the body is empty, so a spin loop that calls this still works but
// gets no hint. It does not yield the thread to the scheduler.
void vDVN_pause()
{
#ifdef DVN_HAVE_PAUSE
    _mm_pause();
#endif
}

// Shares its name with the arithmetic overloads further down but takes no arguments, so it is
// reached only by naming the type, as in vDVN_vsMulsMulAdd<float>().
template <typename T>
bool vDVN_vsMulsMulAdd()
{
    return true;
}
// The template body lives in this source file, so other files can link only against the types
// instantiated here. A further element type needs its own line.
template bool vDVN_vsMulsMulAdd<float>();
template bool vDVN_vsMulsMulAdd<double>();

// ---- Two operands ------------------------------------------------------------

void vDVN_vAdd(const float* a, const float* b, float* out, unsigned int n) { vDVN_simd->vAdd(a, b, out, n); }
void vDVN_vAdd(const double* a, const double* b, double* out, unsigned int n) { vDVN_simd->vAdd(a, b, out, n); }
// The two-array forms use the second array as both operand and destination, so its old contents
// are lost.
void vDVN_vAdd(const float* a, float* io, unsigned int n) { vDVN_simd->vAdd(a, io, n); }
void vDVN_vAdd(const double* a, double* io, unsigned int n) { vDVN_simd->vAdd(a, io, n); }
// The integer form goes to the platform and not to the kernel; the three 1s are the strides of
// contiguous arrays.
void vDVN_vAdd(const int* a, const int* b, int* out, unsigned int n) { vDSP_vaddi(a, 1, b, 1, out, 1, len(n)); }
// Strides count elements, not bytes, and n counts results, not the span of the arrays. With
// strideA = 2 and n = 3 the elements read from a are a[0], a[2] and a[4], so a must reach at least
// index 4.
void vDVN_vAdd(const float* a, int strideA, const float* b, int strideB, float* out, int strideOut, unsigned int n)
{
    vDSP_vadd(a, str(strideA), b, str(strideB), out, str(strideOut), len(n));
}
void vDVN_vAdd(const double* a, int strideA, const double* b, int strideB, double* out, int strideOut, unsigned int n)
{
    vDSP_vaddD(a, str(strideA), b, str(strideB), out, str(strideOut), len(n));
}

void vDVN_vSub(const float* a, const float* b, float* out, unsigned int n) { vDVN_simd->vSub(a, b, out, n); }
// Operand order matters here, unlike in vDVN_vAdd: the second array is subtracted from the first.
void vDVN_vSub(const double* a, const double* b, double* out, unsigned int n) { vDVN_simd->vSub(a, b, out, n); }

void vDVN_vMul(const float* a, const float* b, float* out, unsigned int n) { vDVN_simd->vMul(a, b, out, n); }
void vDVN_vMul(const double* a, const double* b, double* out, unsigned int n) { vDVN_simd->vMul(a, b, out, n); }
void vDVN_vMul(const float* a, float* io, unsigned int n) { vDVN_simd->vMul(a, io, n); }
void vDVN_vMul(const double* a, double* io, unsigned int n) { vDVN_simd->vMul(a, io, n); }
// Truncation drops the fraction on both sides of zero: 3 * 0.5 stores 1 and -3 * 0.5 stores -1. A
// float holds integers exactly only up to 2^24, so larger values of a may be rounded before the
// multiplication; the double overload converts every 32-bit int exactly.
void vDVN_vMul(const int* a, const float* b, int* out, unsigned int n) { vDVN_simd->vMul(a, b, out, n); }
void vDVN_vMul(const int* a, const double* b, int* out, unsigned int n) { vDVN_simd->vMul(a, b, out, n); }

// The platform's division takes the divisor first.
void vDVN_vDiv(const float* a, const float* b, float* out, unsigned int n) { vDSP_vdiv(b, 1, a, 1, out, 1, len(n)); }
// The arrays are swapped on purpose, as in the float form: a = 6 and b = 3 must give 2, and
// passing a first would give 0.5.
void vDVN_vDiv(const double* a, const double* b, double* out, unsigned int n) { vDSP_vdivD(b, 1, a, 1, out, 1, len(n)); }
void vDVN_vMax(const float* a, const float* b, float* out, unsigned int n) { vDSP_vmax(a, 1, b, 1, out, 1, len(n)); }
void vDVN_vMax(const double* a, const double* b, double* out, unsigned int n) { vDSP_vmaxD(a, 1, b, 1, out, 1, len(n)); }
void vDVN_vMin(const float* a, const float* b, float* out, unsigned int n) { vDSP_vmin(a, 1, b, 1, out, 1, len(n)); }
void vDVN_vMin(const double* a, const double* b, double* out, unsigned int n) { vDSP_vminD(a, 1, b, 1, out, 1, len(n)); }
// The result is a magnitude, so the sign of the winning element is lost: -5 and 3 give 5, not -5.
void vDVN_vMaxMag(const float* a, const float* b, float* out, unsigned int n) { vDSP_vmaxmg(a, 1, b, 1, out, 1, len(n)); }
void vDVN_vMaxMag(const double* a, const double* b, double* out, unsigned int n) { vDSP_vmaxmgD(a, 1, b, 1, out, 1, len(n)); }
// Each pair is treated as the two legs of a right triangle, so 3 and 4 give 5.
void vDVN_vDist(const float* a, const float* b, float* out, unsigned int n) { vDSP_vdist(a, 1, b, 1, out, 1, len(n)); }
void vDVN_vDist(const double* a, const double* b, double* out, unsigned int n) { vDSP_vdistD(a, 1, b, 1, out, 1, len(n)); }

// vvcopysign (z, y, x): the magnitude of y with the sign of x.
void vDVN_vCopySign(const float* a, const float* b, float* out, unsigned int n)
{
    // The vForce routines take the count through a pointer to int, hence the local copy. The
    // conversion keeps the value only while n is below 2^31, the limit the header sets; the same
    // holds for the square root functions below.
    const int cnt = static_cast<int>(n);
    vvcopysignf(out, a, b, &cnt);
}
void vDVN_vCopySign(const double* a, const double* b, double* out, unsigned int n)
{
    // a = 3 with b = -0.5 gives -3: only the sign of b is used, never its size.
    const int cnt = static_cast<int>(n);
    vvcopysign(out, a, b, &cnt);
}

// ---- With scalars ------------------------------------------------------------

void vDVN_vsAdd(const float* a, float s, float* out, unsigned int n) { vDVN_simd->vsAdd(a, s, out, n); }
void vDVN_vsAdd(const double* a, double s, double* out, unsigned int n) { vDVN_simd->vsAdd(a, s, out, n); }
void vDVN_vsAdd(const int* a, int s, int* out, unsigned int n) { vDVN_simd->vsAdd(a, s, out, n); }
void vDVN_vsMul(const float* a, float s, float* out, unsigned int n) { vDVN_simd->vsMul(a, s, out, n); }
void vDVN_vsMul(const double* a, double s, double* out, unsigned int n) { vDVN_simd->vsMul(a, s, out, n); }
void vDVN_vsMul(const int* a, int s, int* out, unsigned int n) { vDVN_simd->vsMul(a, s, out, n); }
// vDSP reads scalars through a pointer, so the address of the by-value parameter is passed. It
// needs to live only until the call returns.
void vDVN_vsDiv(const float* a, float s, float* out, unsigned int n) { vDSP_vsdiv(a, 1, &s, out, 1, len(n)); }
void vDVN_vsDiv(const double* a, double s, double* out, unsigned int n) { vDSP_vsdivD(a, 1, &s, out, 1, len(n)); }
// The scalar is the dividend here, the reverse of vDVN_vsDiv: s = 1 and a = 4 give 0.25. The
// argument order follows the name.
void vDVN_svDiv(float s, const float* a, float* out, unsigned int n) { vDVN_simd->svDiv(s, a, out, n); }
void vDVN_svDiv(double s, const double* a, double* out, unsigned int n) { vDVN_simd->svDiv(s, a, out, n); }
// vDSP_vthr keeps an element that is at or above the threshold and otherwise stores the threshold
// itself, which makes it a maximum against s. With s = 0, the inputs -2 and 3 give 0 and 3.
void vDVN_vsMax(const float* a, float s, float* out, unsigned int n) { vDSP_vthr(a, 1, &s, out, 1, len(n)); }
void vDVN_vsMax(const double* a, double s, double* out, unsigned int n) { vDSP_vthrD(a, 1, &s, out, 1, len(n)); }
// Uses the local loop, so the handling of NaN and of equal values is fixed by the comparison there
// and not by a platform routine.
void vDVN_vsMin(const float* a, float s, float* out, unsigned int n) { vsMinLoop(a, s, out, n); }
void vDVN_vsMin(const double* a, double s, double* out, unsigned int n) { vsMinLoop(a, s, out, n); }
void vDVN_vsMulsAdd(const float* a, float s1, float s2, float* out, unsigned int n)
{
    // The multiplier must come before the addend: a = 2, s1 = 3, s2 = 1 gives 7, while swapping
    // the two scalars would give 5.
    vDSP_vsmsa(a, 1, &s1, &s2, out, 1, len(n));
}
void vDVN_vsMulsAdd(const double* a, double s1, double s2, double* out, unsigned int n)
{
    vDSP_vsmsaD(a, 1, &s1, &s2, out, 1, len(n));
}
void vDVN_vOneMinus(const float* a, float* out, unsigned int n)
{
    // Expresses 1 - a as a scale and offset in one pass, so a = 0.25 gives -0.25 + 1 = 0.75. Both
    // constants are named locals because the routine needs their addresses.
    const float m = -1.0f, one = 1.0f;
    vDSP_vsmsa(a, 1, &m, &one, out, 1, len(n));
}
void vDVN_vOneMinus(const double* a, double* out, unsigned int n)
{
    const double m = -1.0, one = 1.0;
    vDSP_vsmsaD(a, 1, &m, &one, out, 1, len(n));
}

// ---- Compound ----------------------------------------------------------------

void vDVN_vMulAdd(const float* a, const float* b, const float* c, float* out, unsigned int n) { vDVN_simd->vMulAdd(a, b, c, out, n); }
void vDVN_vMulAdd(const double* a, const double* b, const double* c, double* out, unsigned int n) { vDVN_simd->vMulAdd(a, b, c, out, n); }
void vDVN_vMulSub(const float* a, const float* b, const float* c, float* out, unsigned int n) { vDVN_simd->vMulSub(a, b, c, out, n); }
void vDVN_vMulSub(const double* a, const double* b, const double* c, double* out, unsigned int n) { vDVN_simd->vMulSub(a, b, c, out, n); }
// The sum is formed before the product: a = 1, b = 2, c = 4 gives 12, where vDVN_vMulAdd would
// give 6 from the same inputs.
void vDVN_vAddMul(const float* a, const float* b, const float* c, float* out, unsigned int n) { vDVN_simd->vAddMul(a, b, c, out, n); }
void vDVN_vAddMul(const double* a, const double* b, const double* c, double* out, unsigned int n) { vDVN_simd->vAddMul(a, b, c, out, n); }
void vDVN_vSubMul(const float* a, const float* b, const float* c, float* out, unsigned int n) { vDVN_simd->vSubMul(a, b, c, out, n); }
void vDVN_vSubMul(const double* a, const double* b, const double* c, double* out, unsigned int n) { vDVN_simd->vSubMul(a, b, c, out, n); }
void vDVN_vMulMul(const float* a, const float* b, const float* c, float* out, unsigned int n) { vDVN_simd->vMulMul(a, b, c, out, n); }
void vDVN_vMulMul(const double* a, const double* b, const double* c, double* out, unsigned int n) { vDVN_simd->vMulMul(a, b, c, out, n); }
void vDVN_vMulMulAdd(const float* a, const float* b, const float* c, const float* d, float* out, unsigned int n)
{
    vDVN_simd->vMulMulAdd(a, b, c, d, out, n);
}
void vDVN_vMulMulAdd(const double* a, const double* b, const double* c, const double* d, double* out, unsigned int n)
{
    vDVN_simd->vMulMulAdd(a, b, c, d, out, n);
}
void vDVN_vMulMulSub(const float* a, const float* b, const float* c, const float* d, float* out, unsigned int n)
{
    // Products are formed first and then subtracted, c*d from a*b: 5*4 - 3*2 gives 14. This is the
    // shape of the real part of a complex product.
    vDVN_simd->vMulMulSub(a, b, c, d, out, n);
}
void vDVN_vMulMulSub(const double* a, const double* b, const double* c, const double* d, double* out, unsigned int n)
{
    vDVN_simd->vMulMulSub(a, b, c, d, out, n);
}
// The sum form runs on the platform while the matching difference, vDVN_vSubsMul, runs on the
// kernel, so the two need not agree in rounding.
void vDVN_vAddsMul(const float* a, const float* b, float s, float* out, unsigned int n) { vDSP_vasm(a, 1, b, 1, &s, out, 1, len(n)); }
void vDVN_vAddsMul(const double* a, const double* b, double s, double* out, unsigned int n) { vDSP_vasmD(a, 1, b, 1, &s, out, 1, len(n)); }
void vDVN_vSubsMul(const float* a, const float* b, float s, float* out, unsigned int n) { vDVN_simd->vSubsMul(a, b, s, out, n); }
void vDVN_vSubsMul(const double* a, const double* b, double s, double* out, unsigned int n) { vDVN_simd->vSubsMul(a, b, s, out, n); }
void vDVN_vsMulAdd(const float* a, float s, const float* b, float* out, unsigned int n) { vDVN_simd->vsMulAdd(a, s, b, out, n); }
void vDVN_vsMulAdd(const double* a, double s, const double* b, double* out, unsigned int n) { vDVN_simd->vsMulAdd(a, s, b, out, n); }
void vDVN_vsMulsMulAdd(const float* a, float s1, const float* b, float s2, float* out, unsigned int n)
{
    // Each scalar belongs to the array just before it: a = 2, s1 = 0.5, b = 4, s2 = 0.25 gives 1 +
    // 1 = 2.
    vDVN_simd->vsMulsMulAdd(a, s1, b, s2, out, n);
}
void vDVN_vsMulsMulAdd(const double* a, double s1, const double* b, double s2, double* out, unsigned int n)
{
    vDVN_simd->vsMulsMulAdd(a, s1, b, s2, out, n);
}

// a*(1-b) as -(a*b - a): multiply-subtract with a as factor and subtrahend, then negate in place.
void vDVN_vMulOneMinus(const float* a, const float* b, float* out, unsigned int n)
{
    // With a = 4 and b = 0.25 this stores 4*0.25 - 4 = -3, and the negation turns it into 3. The
    // output holds the wrong sign until the second call has run.
    vDSP_vmsb(a, 1, b, 1, a, 1, out, 1, len(n));
    // Works purely on out, so it no longer depends on a or b, even if out was one of them. One
    // visible effect of the route is that b = 1 with a finite a gives +0 here, which is negated to
    // -0.
    vDSP_vneg(out, 1, out, 1, len(n));
}
void vDVN_vMulOneMinus(const double* a, const double* b, double* out, unsigned int n)
{
    vDSP_vmsbD(a, 1, b, 1, a, 1, out, 1, len(n));
    vDSP_vnegD(out, 1, out, 1, len(n));
}

// ---- One operand -------------------------------------------------------------

void vDVN_vNeg(const float* a, float* out, unsigned int n) { vDSP_vneg(a, 1, out, 1, len(n)); }
void vDVN_vNeg(const double* a, double* out, unsigned int n) { vDSP_vnegD(a, 1, out, 1, len(n)); }
void vDVN_vAbs(const float* a, float* out, unsigned int n) { vDSP_vabs(a, 1, out, 1, len(n)); }
void vDVN_vAbs(const double* a, double* out, unsigned int n) { vDSP_vabsD(a, 1, out, 1, len(n)); }
void vDVN_vRec(const float* a, float* out, unsigned int n) { vDVN_simd->vRec(a, out, n); }
void vDVN_vRec(const double* a, double* out, unsigned int n) { vDVN_simd->vRec(a, out, n); }
// The form without a separate output overwrites its input; the overload is chosen by the number of
// arguments alone.
void vDVN_vSq(float* io, unsigned int n) { vDVN_simd->vSq(io, n); }
void vDVN_vSq(double* io, unsigned int n) { vDVN_simd->vSq(io, n); }
void vDVN_vSq(const float* a, float* out, unsigned int n) { vDVN_simd->vSq(a, out, n); }
void vDVN_vSq(const double* a, double* out, unsigned int n) { vDVN_simd->vSq(a, out, n); }
void vDVN_vSqrt(const float* a, float* out, unsigned int n)
{
    const int cnt = static_cast<int>(n);
    // vForce puts the destination first, the reverse of this interface. A negative element yields
    // NaN and does not stop the rest.
    vvsqrtf(out, a, &cnt);
}
void vDVN_vSqrt(const double* a, double* out, unsigned int n)
{
    const int cnt = static_cast<int>(n);
    vvsqrt(out, a, &cnt);
}
void vDVN_vInvSqrt(const float* a, float* out, unsigned int n)
{
    const int cnt = static_cast<int>(n);
    // Computes 1 / sqrt(a) in a single call: 4 gives 0.5, and +0 gives infinity.
    vvrsqrtf(out, a, &cnt);
}
void vDVN_vInvSqrt(const double* a, double* out, unsigned int n)
{
    const int cnt = static_cast<int>(n);
    vvrsqrt(out, a, &cnt);
}

// ---- Blending, mid/side, polynomials -------------------------------------------

void vDVN_vCrossfade(const float* a, const float* b, const float* g, float* out, unsigned int n) { vDVN_simd->vCrossfade(a, b, g, out, n); }
void vDVN_vCrossfade(const double* a, const double* b, const double* g, double* out, unsigned int n) { vDVN_simd->vCrossfade(a, b, g, out, n); }

// vintb gives A + x*(B - A): b goes first so that x = 0 gives b and x = 1 gives a.
void vDVN_vsCrossfade(const float* a, const float* b, float x, float* out, unsigned int n) { vDSP_vintb(b, 1, a, 1, &x, out, 1, len(n)); }
// For a = 10, b = 2 and x = 0.25 the result is 2 + 0.25 * 8 = 4. One x serves the whole block; a
// gain that changes per element needs vDVN_vCrossfade.
void vDVN_vsCrossfade(const double* a, const double* b, double x, double* out, unsigned int n) { vDSP_vintbD(b, 1, a, 1, &x, out, 1, len(n)); }

void vDVN_vMidSide(const float* a, const float* b, float* sum, float* diff, unsigned int n, vDVN_vMidSide_Mode mode)
{
    // The kernel takes a flag that is true for encoding, so the mode is reduced to a comparison
    // with 0. Encoding 1 and 0.5 gives sum 0.75 and diff 0.25; decoding those gives back 1 and
    // 0.5. The halving belongs to one direction only, otherwise a round trip would change the
    // level.
    vDVN_simd->vMidSide(a, b, sum, diff, n, mode == 0);
}
void vDVN_vMidSide(const double* a, const double* b, double* sum, double* diff, unsigned int n, vDVN_vMidSide_Mode mode)
{
    vDVN_simd->vMidSide(a, b, sum, diff, n, mode == 0);
}

void vDVN_vPoly(const float* x, const float* coefficients, unsigned int P, float* out, unsigned int n)
{
    // P is the number of coefficients, not the degree: {2, 3, 4} with P = 3 at x = 2 gives 2*4 +
    // 3*2 + 4 = 18. The range of P is left to the caller, since nothing here checks it.
    vDVN_simd->vPoly(x, coefficients, P, out, n);
}
void vDVN_vPoly(const double* x, const double* coefficients, unsigned int P, double* out, unsigned int n)
{
    vDVN_simd->vPoly(x, coefficients, P, out, n);
}
