// vForce element-wise functions: (out, in..., const int* count), in place allowed.

#include "platform/accelerate/AccelerateDetail.h"

#include <cmath>

using namespace dvn_accelerate_detail;

namespace
{

// Each y[i] depends on x[i] alone, so y may be the same array as x. Arrays that overlap at a shift
// do not work: with y == x + 1, writing y[0] changes x[1] before it is read.
template <typename T, typename F>
inline void apply1(T* y, const T* x, const int* n, F f)
{
    const Index count = forceCount(n);
    for (Index i = 0; i < count; ++i) y[i] = f(x[i]);
}

// f receives the element of y first and that of x second. The lambdas below for atan2, pow and
// copysign rely on this order, so swapping it here changes all of them.
template <typename T, typename F>
inline void apply2(T* z, const T* y, const T* x, const int* n, F f)
{
    const Index count = forceCount(n);
    for (Index i = 0; i < count; ++i) z[i] = f(y[i], x[i]);
}

// If s and c are the same array, the cosine is what remains, because it is stored last.
template <typename T>
inline void sincos(T* s, T* c, const T* x, const int* n)
{
    const Index count = forceCount(n);
    for (Index i = 0; i < count; ++i)
    {
        const T v = x[i]; // read first: either output may be the input
        s[i] = std::sin(v);
        c[i] = std::cos(v);
    }
}

} // namespace

extern "C" {

// The float lambda parameter selects the float overload of std::sin, so the single-precision entry
// points do not pass through double.
void vvsinf(float* y, const float* x, const int* n) { apply1(y, x, n, [](float v) { return std::sin(v); }); }
void vvsin(double* y, const double* x, const int* n) { apply1(y, x, n, [](double v) { return std::sin(v); }); }
void vvcosf(float* y, const float* x, const int* n) { apply1(y, x, n, [](float v) { return std::cos(v); }); }
void vvcos(double* y, const double* x, const int* n) { apply1(y, x, n, [](double v) { return std::cos(v); }); }
void vvsincosf(float* s, float* c, const float* x, const int* n) { sincos(s, c, x, n); }
void vvsincos(double* s, double* c, const double* x, const int* n) { sincos(s, c, x, n); }
void vvatanf(float* y, const float* x, const int* n) { apply1(y, x, n, [](float v) { return std::atan(v); }); }
void vvatan(double* y, const double* x, const int* n) { apply1(y, x, n, [](double v) { return std::atan(v); }); }
// Both signs count, so the full circle is covered: y = 1, x = -1 gives 3π/4, where atan(y / x)
// would give -π/4.
void vvatan2f(float* z, const float* y, const float* x, const int* n) { apply2(z, y, x, n, [](float a, float b) { return std::atan2(a, b); }); }
void vvatan2(double* z, const double* y, const double* x, const int* n) { apply2(z, y, x, n, [](double a, double b) { return std::atan2(a, b); }); }
void vvexpf(float* y, const float* x, const int* n) { apply1(y, x, n, [](float v) { return std::exp(v); }); }
void vvexp(double* y, const double* x, const int* n) { apply1(y, x, n, [](double v) { return std::exp(v); }); }
// Zero gives minus infinity and a negative input gives NaN; the loop carries on with the next
// element.
void vvlogf(float* y, const float* x, const int* n) { apply1(y, x, n, [](float v) { return std::log(v); }); }
void vvlog(double* y, const double* x, const int* n) { apply1(y, x, n, [](double v) { return std::log(v); }); }
// z = x ^ y: the exponent array comes first.
void vvpowf(float* z, const float* y, const float* x, const int* n) { apply2(z, y, x, n, [](float e, float b) { return std::pow(b, e); }); }
// The lambda swaps its arguments for std::pow: y[i] = 3 and x[i] = 2 give pow(2, 3) = 8.
void vvpow(double* z, const double* y, const double* x, const int* n) { apply2(z, y, x, n, [](double e, double b) { return std::pow(b, e); }); }
// z = |y| with the sign of x.
void vvcopysignf(float* z, const float* y, const float* x, const int* n) { apply2(z, y, x, n, [](float m, float s) { return std::copysign(m, s); }); }
// The sign of a zero counts too: y = 3 and x = -0.0 give -3.
void vvcopysign(double* z, const double* y, const double* x, const int* n) { apply2(z, y, x, n, [](double m, double s) { return std::copysign(m, s); }); }
void vvsqrtf(float* y, const float* x, const int* n) { apply1(y, x, n, [](float v) { return std::sqrt(v); }); }
void vvsqrt(double* y, const double* x, const int* n) { apply1(y, x, n, [](double v) { return std::sqrt(v); }); }
// 4 gives 0.5, 0 gives infinity and a negative input NaN. The 1.0f keeps the division in float.
void vvrsqrtf(float* y, const float* x, const int* n) { apply1(y, x, n, [](float v) { return 1.0f / std::sqrt(v); }); }
void vvrsqrt(double* y, const double* x, const int* n) { apply1(y, x, n, [](double v) { return 1.0 / std::sqrt(v); }); }
// Rounds towards minus infinity, not towards zero: -1.5 gives -2.
void vvfloorf(float* y, const float* x, const int* n) { apply1(y, x, n, [](float v) { return std::floor(v); }); }
void vvfloor(double* y, const double* x, const int* n) { apply1(y, x, n, [](double v) { return std::floor(v); }); }
// Follows the current rounding mode. In the default mode ties go to the even neighbour: 2.5 gives
// 2 and 3.5 gives 4.
void vvnintf(float* y, const float* x, const int* n) { apply1(y, x, n, [](float v) { return std::nearbyint(v); }); }
void vvnint(double* y, const double* x, const int* n) { apply1(y, x, n, [](double v) { return std::nearbyint(v); }); }

} // extern "C"
