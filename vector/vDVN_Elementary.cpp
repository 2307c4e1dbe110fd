// vDVN_ free functions: elementary functions and coordinate conversions.
// Composite functions keep their intermediate results in the output array.

#include "vector/vDVN_Elementary.h"

#include "platform/accelerate/Accelerate.h"
#include "vector/DVNDispatch.h"

#include <cmath>
#include <cstring>

namespace
{
// vDSP takes its counts as vDSP_Length, while the vv routines take the address of an int. So the
// wrappers below with an unsigned count convert it here, and those with an int count pass the
// address of their own by-value parameter.
inline vDSP_Length len(unsigned int n) { return static_cast<vDSP_Length>(n); }

// The constants, each the nearest value of its type to the exact one.
template <typename T>
struct K;
template <>
struct K<float>
{
    static constexpr float ln2 = 0.693147182464599609375f;          // 0x3f317218
    // From log10 a = ln a / ln 10, so 20 log10 a is ln a times this factor. For a = 10, 2.302585 *
    // 8.685890 gives 20.
    static constexpr float twentyOverLn10 = 8.68588924407958984375f; // 0x410af967
    static constexpr float ln10Over20 = 0.115129254758358001708984375f; // 0x3debc8e3
    static constexpr float radToDeg = 57.2957801818847656250f;      // 0x42652ee1
    static constexpr float pi = 3.1415927410125732421875f;          // 0x40490fdb
};
template <>
struct K<double>
{
    static constexpr double ln2 = 0.69314718055994529;            // 0x3fe62e42fefa39ef
    static constexpr double twentyOverLn10 = 8.6858896380650368;  // 0x40215f2ced384f29
    static constexpr double ln10Over20 = 0.11512925464970228;     // 0x3fbd791c5f888822
    static constexpr double radToDeg = 57.295779513082323;        // 0x404ca5dc1a63c1f8
    static constexpr double pi = 3.1415926535897931;              // 0x400921fb54442d18
};

// The vv routines take the destination first and the count by address; these overloads put the
// source first, so a template can call one name for either type. Source and destination may be the
// same array, which the composite functions rely on. The count must fit an int.
inline void vexp(const float* a, float* out, int n) { vvexpf(out, a, &n); }
inline void vexp(const double* a, double* out, int n) { vvexp(out, a, &n); }
inline void vlog(const float* a, float* out, int n) { vvlogf(out, a, &n); }
inline void vlog(const double* a, double* out, int n) { vvlog(out, a, &n); }
inline void vsin(const float* a, float* out, int n) { vvsinf(out, a, &n); }
inline void vsin(const double* a, double* out, int n) { vvsin(out, a, &n); }
// The sine array comes before the cosine array. Swapping them would exchange x and y in
// polarToCartImpl without any type error.
inline void vsincos(const float* a, float* s, float* c, int n) { vvsincosf(s, c, a, &n); }
inline void vsincos(const double* a, double* s, double* c, int n) { vvsincos(s, c, a, &n); }
inline void vatan2(const float* y, const float* x, float* out, int n) { vvatan2f(out, y, x, &n); }
inline void vatan2(const double* y, const double* x, double* out, int n) { vvatan2(out, y, x, &n); }
// The scalar is a by-value parameter because vDSP reads it through a pointer; its address stays
// valid for the whole call.
inline void vsdiv(const float* a, float s, float* out, unsigned int n) { vDSP_vsdiv(a, 1, &s, out, 1, len(n)); }
inline void vsdiv(const double* a, double s, double* out, unsigned int n) { vDSP_vsdivD(a, 1, &s, out, 1, len(n)); }
// vDSP_vdiv takes the divisor before the dividend, the reverse of the written order: divisor 4 and
// dividend 12 give 3.
inline void vdiv(const float* divisor, const float* dividend, float* out, unsigned int n) { vDSP_vdiv(divisor, 1, dividend, 1, out, 1, len(n)); }
inline void vdiv(const double* divisor, const double* dividend, double* out, unsigned int n) { vDSP_vdivD(divisor, 1, dividend, 1, out, 1, len(n)); }
// The result is sqrt(a^2 + b^2) for each pair, so 3 and 4 give 5.
inline void vdist(const float* a, const float* b, float* out, unsigned int n) { vDSP_vdist(a, 1, b, 1, out, 1, len(n)); }
inline void vdist(const double* a, const double* b, double* out, unsigned int n) { vDSP_vdistD(a, 1, b, 1, out, 1, len(n)); }
inline float slog(float v) { return std::log(v); }
inline double slog(double v) { return std::log(v); }

// Uses 2^a = e^(a ln 2). For a = 3 the product is 2.079442 and its exponential 8, up to rounding,
// so whole powers need not come out exact.
template <typename T>
inline void exp2Impl(const T* a, T* out, unsigned int n)
{
    vDVN_simd->vsMul(a, K<T>::ln2, out, n);
    vexp(out, out, static_cast<int>(n));
}

// Uses base^a = e^(a ln base). Base 10 with a = 2 gives 2.302585 * 2 = 4.605170, whose exponential
// is 100. The base must be positive: a negative one has a NaN logarithm, which then spreads to the
// results.
template <typename T>
inline void expConstBaseImpl(T base, const T* a, T* out, unsigned int n)
{
    const T l = slog(base); // once per call
    vDVN_simd->vsMul(a, l, out, n);
    vexp(out, out, static_cast<int>(n));
}

// For a = 8 this is 2.079442 / 0.693147 = 3. Zero gives minus infinity and a negative input gives
// NaN, since nothing is clamped before the logarithm.
template <typename T>
inline void log2Impl(const T* a, T* out, unsigned int n)
{
    vlog(a, out, static_cast<int>(n));
    vsdiv(out, K<T>::ln2, out, n);
}

// The general case uses a^p = e^(p ln a): for a = 9 and p = 0.5, ln a is 2.197225, half of it
// 1.098612, and the exponential 3. Exponents 0 and 1 are taken out first because they have exact
// answers that need no logarithm.
template <typename T>
inline void constantPowImpl(const T* a, T p, T* out, unsigned int n)
{
    if (p == T(0))
    {
        // On the logarithm route a zero input would give minus infinity times 0, which is NaN;
        // filling gives 1 for that input too.
        vDVN_simd->vFill(out, T(1), n);
    }
    else if (p == T(1))
    {
        // Copying keeps each value exact and lets negative inputs through unchanged. The pointer
        // test avoids copying an array onto itself, since memcpy does not allow overlap, and the
        // size is in bytes, hence the factor sizeof(T).
        if (out != a && n != 0)
            std::memcpy(out, a, static_cast<std::size_t>(n) * sizeof(T));
    }
    else
    {
        // From here on the base must not be negative, even for a whole p, because its logarithm is
        // NaN. A zero base with positive p still works: minus infinity stays so after scaling, and
        // its exponential is 0.
        vlog(a, out, static_cast<int>(n));
        vDVN_simd->vsMul(out, p, out, n);
        vexp(out, out, static_cast<int>(n));
    }
}

// An amplitude of 0.5 has the logarithm -0.693147, which scales to about -6.02 dB. Silence gives
// minus infinity, as there is no lower limit, and a negative amplitude gives NaN, so signed
// samples need their magnitude taken first.
template <typename T>
inline void ampToDbImpl(const T* a, T* out, unsigned int n)
{
    vlog(a, out, static_cast<int>(n));
    vDVN_simd->vsMul(out, K<T>::twentyOverLn10, out, n);
}

template <typename T>
inline void dbToAmpImpl(const T* a, T* out, unsigned int n)
{
    vDVN_simd->vsMul(a, K<T>::ln10Over20, out, n);
    vexp(out, out, static_cast<int>(n));
}

// For x = 0.5 the scaled value is 1.570796, its sine 1, and the result 0.636620. x and out must be
// separate arrays, because the division needs both the angle and its sine. At other whole x the
// result is close to 0 but not exactly 0, since pi is rounded.
template <typename T>
inline void sincImpl(T* x, T* out, unsigned int n)
{
    vDVN_simd->vsMul(x, K<T>::pi, x, n);
    vsin(x, out, static_cast<int>(n));
    for (unsigned int i = 0; i < n; ++i)
    {
        // A zero here would make the division 0/0, which is NaN. Writing 1 to both arrays turns it
        // into 1/1, so the division can run over the whole array without a branch. Negative zero
        // passes this test as well.
        if (x[i] == T(0))
        {
            out[i] = T(1);
            x[i] = T(1);
        }
    }
    vdiv(x, out, out, n); // out / x
}

// The point (3, 4) gives magnitude 5 and phase atan2(4, 3) = 0.927295 radians. Whole-array passes
// are used when mag is separate from both inputs, and a scalar loop when it is not.
template <typename T>
inline void cartToPolarImpl(const T* x, const T* y, T* mag, T* phase, unsigned int n)
{
    // vdist fills mag before vatan2 reads x and y, so a shared array would hand lengths to the
    // angle step. Only the start addresses are compared, so mag must either be exactly x or y or
    // not overlap them at all.
    if (mag != x && mag != y)
    {
        vdist(x, y, mag, n);
        vatan2(y, x, phase, static_cast<int>(n));
        return;
    }
    // mag overwrites an input: element by element, both inputs read first.
    for (unsigned int i = 0; i < n; ++i)
    {
        const T xi = x[i];
        const T yi = y[i];
        // The zero test also catches negative zeros, for which atan2 can return pi or -pi instead
        // of 0. The array route above has no such test and keeps what atan2 gives.
        phase[i] = (xi == T(0) && yi == T(0)) ? T(0) : std::atan2(yi, xi);
        // Uses the local copies because phase[i] has just been written and may share storage with
        // an input. The squares are formed directly, so in float a coordinate above about 1.8e19
        // overflows to infinity.
        mag[i] = std::sqrt(yi * yi + xi * xi);
    }
}

// vsincos puts the sine in y and the cosine in x, then each is scaled by mag in place. Magnitude 2
// at pi/6 gives x = 1.732051 and y = 1. mag is read again after x and y have been written, so it
// must stay intact until the last pass.
template <typename T>
inline void polarToCartImpl(const T* mag, const T* phase, T* x, T* y, unsigned int n)
{
    vsincos(phase, y, x, static_cast<int>(n));
    vDVN_simd->vMul(mag, x, n);
    vDVN_simd->vMul(mag, y, n);
}
} // namespace

// ---- Exponentials, logarithms, powers -------------------------------------------

void vDVN_vExp(const float* a, float* out, unsigned int n) { vexp(a, out, static_cast<int>(n)); }
void vDVN_vExp(const double* a, double* out, unsigned int n) { vexp(a, out, static_cast<int>(n)); }
void vDVN_vExp2(const float* a, float* out, unsigned int n) { exp2Impl(a, out, n); }
void vDVN_vExp2(const double* a, double* out, unsigned int n) { exp2Impl(a, out, n); }
void vDVN_vExpConstBase(float base, const float* a, float* out, unsigned int n) { expConstBaseImpl(base, a, out, n); }
void vDVN_vExpConstBase(double base, const double* a, double* out, unsigned int n) { expConstBaseImpl(base, a, out, n); }
void vDVN_vLog(const float* a, float* out, unsigned int n) { vlog(a, out, static_cast<int>(n)); }
void vDVN_vLog(const double* a, double* out, unsigned int n) { vlog(a, out, static_cast<int>(n)); }
void vDVN_vLog2(const float* a, float* out, unsigned int n) { log2Impl(a, out, n); }
void vDVN_vLog2(const double* a, double* out, unsigned int n) { log2Impl(a, out, n); }

// vvpow (z, y, x) gives x to the power y.
void vDVN_vPow(const float* a, const float* b, float* out, unsigned int n)
{
    const int cnt = static_cast<int>(n);
    // A negative base works here with a whole exponent, so a = -2 and b = 3 give -8, whereas
    // vDVN_vConstantPow goes through the logarithm and gives NaN.
    vvpowf(out, b, a, &cnt);
}
void vDVN_vPow(const double* a, const double* b, double* out, unsigned int n)
{
    const int cnt = static_cast<int>(n);
    vvpow(out, b, a, &cnt);
}
void vDVN_vConstantPow(const float* a, float p, float* out, unsigned int n) { constantPowImpl(a, p, out, n); }
void vDVN_vConstantPow(const double* a, double p, double* out, unsigned int n) { constantPowImpl(a, p, out, n); }
void vDVN_vAmpToDecibels(const float* a, float* out, unsigned int n) { ampToDbImpl(a, out, n); }
void vDVN_vAmpToDecibels(const double* a, double* out, unsigned int n) { ampToDbImpl(a, out, n); }
void vDVN_vDecibelsToAmp(const float* a, float* out, unsigned int n) { dbToAmpImpl(a, out, n); }
void vDVN_vDecibelsToAmp(const double* a, double* out, unsigned int n) { dbToAmpImpl(a, out, n); }

// ---- Trigonometry, rounding, angles -----------------------------------------------

void vDVN_vSin(const float* a, float* out, unsigned int n) { vsin(a, out, static_cast<int>(n)); }
void vDVN_vSin(const double* a, double* out, unsigned int n) { vsin(a, out, static_cast<int>(n)); }
void vDVN_vCos(const float* a, float* out, unsigned int n)
{
    const int cnt = static_cast<int>(n);
    vvcosf(out, a, &cnt);
}
void vDVN_vCos(const double* a, double* out, unsigned int n)
{
    const int cnt = static_cast<int>(n);
    vvcos(out, a, &cnt);
}
void vDVN_vSinCos(const float* a, float* sinOut, float* cosOut, unsigned int n) { vsincos(a, sinOut, cosOut, static_cast<int>(n)); }
void vDVN_vSinCos(const double* a, double* sinOut, double* cosOut, unsigned int n) { vsincos(a, sinOut, cosOut, static_cast<int>(n)); }
void vDVN_vAtan(const float* a, float* out, unsigned int n)
{
    const int cnt = static_cast<int>(n);
    vvatanf(out, a, &cnt);
}
void vDVN_vAtan(const double* a, double* out, unsigned int n)
{
    const int cnt = static_cast<int>(n);
    vvatan(out, a, &cnt);
}
void vDVN_vAtan2(const float* a, const float* b, float* out, unsigned int n) { vatan2(a, b, out, static_cast<int>(n)); }
void vDVN_vAtan2(const double* a, const double* b, double* out, unsigned int n) { vatan2(a, b, out, static_cast<int>(n)); }
// Rounds toward minus infinity, so -1.25 becomes -2. vDVN_vFrac truncates toward zero instead, so
// for negative values that are not whole the two results do not add up to the input.
void vDVN_vFloor(const float* a, float* out, unsigned int n)
{
    const int cnt = static_cast<int>(n);
    vvfloorf(out, a, &cnt);
}
void vDVN_vFloor(const double* a, double* out, unsigned int n)
{
    const int cnt = static_cast<int>(n);
    vvfloor(out, a, &cnt);
}
// The fraction keeps the sign of the input: 1.25 gives 0.25 and -1.25 gives -0.25.
void vDVN_vFrac(const float* a, float* out, unsigned int n) { vDSP_vfrac(a, 1, out, 1, len(n)); }
void vDVN_vFrac(const double* a, double* out, unsigned int n) { vDSP_vfracD(a, 1, out, 1, len(n)); }
void vDVN_vRound(const float* a, float* out, unsigned int n)
{
    const int cnt = static_cast<int>(n);
    vvnintf(out, a, &cnt);
}
void vDVN_vRound(const double* a, double* out, unsigned int n)
{
    const int cnt = static_cast<int>(n);
    vvnint(out, a, &cnt);
}
// An input of 1.570796 gives 90. The angle is not reduced to one turn first, so 4 pi gives 720.
void vDVN_vRad2Deg(const float* a, float* out, unsigned int n) { vDVN_simd->vsMul(a, K<float>::radToDeg, out, n); }
void vDVN_vRad2Deg(const double* a, double* out, unsigned int n) { vDVN_simd->vsMul(a, K<double>::radToDeg, out, n); }
void vDVN_vSincD(float* x, float* out, unsigned int n) { sincImpl(x, out, n); }
void vDVN_vSincD(double* x, double* out, unsigned int n) { sincImpl(x, out, n); }

// ---- Coordinate conversions --------------------------------------------------------

void vDVN_vCartToPolar(const float* x, const float* y, float* mag, float* phase, unsigned int n) { cartToPolarImpl(x, y, mag, phase, n); }
void vDVN_vCartToPolar(const double* x, const double* y, double* mag, double* phase, unsigned int n) { cartToPolarImpl(x, y, mag, phase, n); }
// Runs the same code as vDVN_vCartToPolar and so gives the same results, with the same rules on
// sharing arrays.
void vDVN_vCartToPolarFast(const float* x, const float* y, float* mag, float* phase, unsigned int n) { cartToPolarImpl(x, y, mag, phase, n); }
void vDVN_vPolarToCart(const float* mag, const float* phase, float* x, float* y, unsigned int n) { polarToCartImpl(mag, phase, x, y, n); }
void vDVN_vPolarToCart(const double* mag, const double* phase, double* x, double* y, unsigned int n) { polarToCartImpl(mag, phase, x, y, n); }
// vDVN_vRect and vDVN_vRectFast share polarToCartImpl with vDVN_vPolarToCart, so a change there
// alters all three.
void vDVN_vRect(const float* mag, const float* phase, float* x, float* y, unsigned int n) { polarToCartImpl(mag, phase, x, y, n); }
void vDVN_vRect(const double* mag, const double* phase, double* x, double* y, unsigned int n) { polarToCartImpl(mag, phase, x, y, n); }
void vDVN_vRectFast(const float* mag, const float* phase, float* x, float* y, unsigned int n) { polarToCartImpl(mag, phase, x, y, n); }
