// vDVN_ free functions: waveshaping, wrapping, windows, convolution,
// decimation and filter magnitude responses. The composite functions are short
// sequences of whole-array passes whose intermediate results live in the
// output array.

#include "vector/vDVN_Shaping.h"

#include "platform/accelerate/Accelerate.h"
#include "vector/DVNDispatch.h"

#include <cmath>
#include <limits>

namespace
{
inline vDSP_Length len(unsigned int n) { return static_cast<vDSP_Length>(n); }
// Strides stay signed on the way to vDSP, so a negative one, which walks an array backwards,
// survives the conversion.
inline vDSP_Stride str(int s) { return static_cast<vDSP_Stride>(s); }

// Platform routines by element type.
inline void vround(const float* a, float* out, unsigned int n) { const int c = static_cast<int>(n); vvnintf(out, a, &c); }
inline void vround(const double* a, double* out, unsigned int n) { const int c = static_cast<int>(n); vvnint(out, a, &c); }
// The fraction is taken toward zero and keeps the sign of its input, so -1.3 gives -0.3. The
// wrapping functions built on it inherit this for negative inputs.
inline void vfrac(const float* a, float* out, unsigned int n) { vDSP_vfrac(a, 1, out, 1, len(n)); }
inline void vfrac(const double* a, double* out, unsigned int n) { vDSP_vfracD(a, 1, out, 1, len(n)); }
inline void vabs(const float* a, float* out, unsigned int n) { vDSP_vabs(a, 1, out, 1, len(n)); }
inline void vabs(const double* a, double* out, unsigned int n) { vDSP_vabsD(a, 1, out, 1, len(n)); }
inline void vneg(const float* a, float* out, unsigned int n) { vDSP_vneg(a, 1, out, 1, len(n)); }
inline void vneg(const double* a, double* out, unsigned int n) { vDSP_vnegD(a, 1, out, 1, len(n)); }
// Gives the larger of a and the single value at t, so t acts as a lower limit.
inline void vthr(const float* a, const float* t, float* out, unsigned int n) { vDSP_vthr(a, 1, t, out, 1, len(n)); }
inline void vthr(const double* a, const double* t, double* out, unsigned int n) { vDSP_vthrD(a, 1, t, out, 1, len(n)); }
// Computes a * s1 + s2 in one pass. The scalars are by-value parameters so that their addresses
// can be passed on.
inline void vsmsa(const float* a, float s1, float s2, float* out, unsigned int n) { vDSP_vsmsa(a, 1, &s1, &s2, out, 1, len(n)); }
inline void vsmsa(const double* a, double s1, double s2, double* out, unsigned int n) { vDSP_vsmsaD(a, 1, &s1, &s2, out, 1, len(n)); }
// magnitude of mag with the sign of sign
inline void vcopysign(const float* mag, const float* sign, float* out, unsigned int n) { const int c = static_cast<int>(n); vvcopysignf(out, mag, sign, &c); }
inline void vcopysign(const double* mag, const double* sign, double* out, unsigned int n) { const int c = static_cast<int>(n); vvcopysign(out, mag, sign, &c); }
// base^exponent
inline void vpow(const float* base, const float* exponent, float* out, unsigned int n) { const int c = static_cast<int>(n); vvpowf(out, exponent, base, &c); }
// The platform routine takes the exponent before the base; this wrapper restores the usual order.
inline void vpow(const double* base, const double* exponent, double* out, unsigned int n) { const int c = static_cast<int>(n); vvpow(out, exponent, base, &c); }
inline void vcos(const float* a, float* out, unsigned int n) { const int c = static_cast<int>(n); vvcosf(out, a, &c); }
inline void vcos(const double* a, double* out, unsigned int n) { const int c = static_cast<int>(n); vvcos(out, a, &c); }
inline void vlog(const float* a, float* out, unsigned int n) { const int c = static_cast<int>(n); vvlogf(out, a, &c); }
inline void vlog(const double* a, double* out, unsigned int n) { const int c = static_cast<int>(n); vvlog(out, a, &c); }
inline void vexp(const float* a, float* out, unsigned int n) { const int c = static_cast<int>(n); vvexpf(out, a, &c); }
inline void vexp(const double* a, double* out, unsigned int n) { const int c = static_cast<int>(n); vvexp(out, a, &c); }
// Gives 1 / sqrt(a), so 4 becomes 0.5 and 0 becomes infinity.
inline void vrsqrt(const float* a, float* out, unsigned int n) { const int c = static_cast<int>(n); vvrsqrtf(out, a, &c); }
inline void vrsqrt(const double* a, double* out, unsigned int n) { const int c = static_cast<int>(n); vvrsqrt(out, a, &c); }
// Flag 0 asks for the full window with a peak of 1, 0.5 - 0.5 cos(2 pi i / n). It is periodic,
// dividing by n and not n - 1: for n = 4 the values are 0, 0.5, 1, 0.5.
inline void hann(float* w, unsigned int n) { vDSP_hann_window(w, len(n), 0); }
inline void hann(double* w, unsigned int n) { vDSP_hann_windowD(w, len(n), 0); }

template <typename T>
struct TwoPi;
template <>
struct TwoPi<float>
{
    static constexpr float value = 6.28318548202514648438f; // 0x40c90fdb
};
template <>
struct TwoPi<double>
{
    static constexpr double value = 6.2831853071795862; // 0x401921fb54442d18
};

// Zeros and subnormals become +0; NaN, infinities and normal numbers pass.
template <typename T>
inline void undenormalize(const T* a, T* out, unsigned int n)
{
    // For floating types min() is the smallest positive normal number, about 1.18e-38 for float,
    // and not the most negative value.
    const T smallest = std::numeric_limits<T>::min();
    for (unsigned int i = 0; i < n; ++i)
    {
        // The element is copied before anything is written, so out may be the same array as a.
        const T v = a[i];
        if (v == T(0))
            out[i] = T(0);
        else if (std::isnan(v) || std::isinf(v))
            out[i] = v;
        else if (std::fabs(v) >= smallest)
            out[i] = v;
        else
            out[i] = T(0);
    }
}

// Computes a - 2 round(a / 2), which wraps into -1 to 1 with period 2. For a = 1.3 the steps are
// 0.65, 1, -2 and finally -0.7. Values already inside the range round to 0 and come back
// unchanged. a is read again in the last pass, so out must be a separate array.
template <typename T>
inline void clipWrapII(const T* a, T* out, unsigned int n)
{
    vDVN_simd->vsMul(a, T(0.5), out, n);
    vround(out, out, n);
    vDVN_simd->vsMul(out, T(-2), out, n);
    vDVN_simd->vAdd(out, a, out, n);
}

// Takes the distance from a to the nearest even number and gives it the sign of a. For a = 1.3 the
// steps are 0.65, 1, 2, then a distance of 0.7; -1.3 gives -0.7 and 2.4 gives 0.4. a is still
// needed by the last step, so out must not be the same array.
template <typename T>
inline void clipMirror(const T* a, T* out, unsigned int n)
{
    vDVN_simd->vsMul(a, T(0.5), out, n);
    vround(out, out, n);
    vDVN_simd->vsMul(out, T(2), out, n);
    vDVN_simd->vSub(out, a, out, n);
    // Taking the magnitude makes the order of the subtraction irrelevant; the sign is set afresh
    // by the next line.
    vabs(out, out, n);
    vcopysign(out, a, out, n);
}

// Scales so that one period has length 1, keeps the fraction and scales back. For a = 7 and m = 3
// the steps are 2.333333, 0.333333 and 1. A negative a gives a negative result, -7 giving -1, so
// the range is -m to m and not 0 to m. m must not be 0, and results carry the rounding of 1/m.
template <typename T>
inline void phaseWrap(const T* a, T m, T* out, unsigned int n)
{
    const T r = T(1) / m;
    vDVN_simd->vsMul(a, r, out, n);
    vfrac(out, out, n);
    vDVN_simd->vsMul(out, m, out, n);
}

// t and w each point to one value, while x and s are arrays of n elements. x, *w and s are all
// written: s serves as work space first and holds its final value only after the last pass.
template <typename T>
inline void wrapGreaterThan(T* x, T* t, T* w, T* s, unsigned int n)
{
    vthr(x, t, s, n);           // s = max(x, t)
    vneg(s, s, n);              // s = -max(x, t)
    vDVN_simd->vsAdd(s, *w, s, n); // s = w - max(x, t)
    vDVN_simd->vAdd(x, s, x, n);   // x = x + w - max(x, t)
    *w = -*w;
    // Adding the negated *w takes out the w that came into x through s two steps earlier.
    vDVN_simd->vsAdd(x, *w, x, n); // x = x - max(x, t)
    vDVN_simd->vAdd(x, s, s, n);   // s = x + w - 2 max(x, t)
}

// A pulse of period 1 that is high in the middle half of each period: a = 0 gives 0.25 and rounds
// to 0, a = 0.5 gives 0.75 and rounds to 1, and a = 0.8 wraps to 0.05 and rounds to 0. The 0 and 1
// levels hold for inputs of at least -0.25; below that the fraction is negative and can round to
// -1.
template <typename T>
inline void squareNorm(const T* a, T* out, unsigned int n)
{
    vDVN_simd->vsAdd(a, T(0.25), out, n);
    vfrac(out, out, n);
    vround(out, out, n);
}

// Raising the triangle to a power before rounding moves the switching point, and with it the pulse
// width. A triangle value of 0.6 rounds to 1 with bias 1, but with bias 2 it becomes 0.36 and
// rounds to 0. bias holds one exponent per element and must not share storage with out, which
// already holds the triangle.
template <typename T>
inline void squareNormBiased(const T* a, T* out, const T* bias, unsigned int n)
{
    vDVN_simd->vTriNorm(a, out, n);
    vpow(out, bias, out, n);
    vround(out, out, n);
}

template <typename T>
inline void sineNorm(const T* a, T* out, unsigned int n)
{
    vDVN_simd->vsMul(a, TwoPi<T>::value, out, n);
    vcos(out, out, n);
    vsmsa(out, T(-0.5), T(0.5), out, n);
}

// Type 0 doubles the window so that its mean is 1 and a constant signal keeps its level on
// average. For n = 4 the values become 0, 1, 2, 1, which add up to 4. Any other type leaves the
// peak at 1.
template <typename T>
inline void hannWindow(T* w, unsigned int n, vDVN_vHann_Type type)
{
    hann(w, n);
    if (type == 0)
        vDVN_simd->vsMul(w, T(2), w, n);
}

// The magnitude is 1 / sqrt(1 + r^(2 order)), where r is f / fc for the lowpass and its reciprocal
// for the highpass. A lowpass of order 2 at twice the cutoff gives r^4 = 16 and 1 / sqrt(17) =
// 0.242536. At the cutoff r is 1, so the result is 0.707107 whatever the order. fc must not be 0.
template <typename T>
inline void butterworth(T fc, T order, bool highpass, const T* f, T* out, unsigned int n)
{
    if (highpass)
        vDVN_simd->svDiv(fc, f, out, n);
    else
        vDVN_simd->vsMul(f, T(1) / fc, out, n);
    // The doubled order is the exponent of r. Exponent 1, from order 0.5, needs no power step
    // because out already holds r.
    const T e = order + order;
    if (e == T(0))
    {
        // Any r to the power 0 counts as 1. The logarithm route would turn r = 0 into NaN here.
        vDVN_simd->vFill(out, T(1), n);
    }
    else if (e != T(1))
    {
        // r is raised to e as the exponential of e ln r. At r = 0 the logarithm is minus infinity,
        // and for a positive order the power is then 0, so the response ends at exactly 1.
        vlog(out, out, n);
        vDVN_simd->vsMul(out, e, out, n);
        vexp(out, out, n);
    }
    // Adding 1 keeps the argument of the reciprocal root at 1 or more for frequencies that are not
    // negative, so the root never divides by 0.
    vDVN_simd->vsAdd(out, T(1), out, n);
    vrsqrt(out, out, n);
}

// Squaring a Butterworth response of half the order gives 1 / (1 + r^order). At the cutoff that is
// 0.5, and order 4 at twice the cutoff gives 1/17 = 0.058824 for the lowpass. Lowpass and highpass
// values at the same frequency add up to 1.
template <typename T>
inline void linkwitzRiley(T fc, T order, bool highpass, const T* f, T* out, unsigned int n)
{
    butterworth(fc, order * T(0.5), highpass, f, out, n);
    vDVN_simd->vSq(out, n);
}
} // namespace

// ---- Clipping, thresholds, sign --------------------------------------------------------

void vDVN_vClip(const float* a, float* out, unsigned int n)
{
    // The limits are named variables because vDSP reads them through pointers.
    const float lo = -1.0f, hi = 1.0f;
    vDSP_vclip(a, 1, &lo, &hi, out, 1, len(n));
}
void vDVN_vClip(const double* a, double* out, unsigned int n)
{
    const double lo = -1.0, hi = 1.0;
    vDSP_vclipD(a, 1, &lo, &hi, out, 1, len(n));
}
void vDVN_vClip(const float* a, float lo, float hi, float* out, unsigned int n) { vDSP_vclip(a, 1, &lo, &hi, out, 1, len(n)); }
void vDVN_vClip(const double* a, double lo, double hi, double* out, unsigned int n) { vDSP_vclipD(a, 1, &lo, &hi, out, 1, len(n)); }

// The two modes differ only below t. With t = 0.5 an input of 0.2 becomes 0 when zeroBelow is set
// and 0.5 otherwise, while 0.8 passes unchanged in both.
void vDVN_vThreshold(const float* a, float t, float* out, unsigned int n, bool zeroBelow)
{
    if (zeroBelow)
        vDSP_vthres(a, 1, &t, out, 1, len(n));
    else
        vDSP_vthr(a, 1, &t, out, 1, len(n));
}
void vDVN_vThreshold(const double* a, double t, double* out, unsigned int n, bool zeroBelow)
{
    if (zeroBelow)
        vDSP_vthresD(a, 1, &t, out, 1, len(n));
    else
        vDSP_vthrD(a, 1, &t, out, 1, len(n));
}

// The output has two levels: c where a is at least t, and -c elsewhere. Float calls vDSP directly
// while double goes through vDVN_simd, so a change to one path does not reach the other.
void vDVN_vThreshSignedConst(const float* a, float t, float c, float* out, unsigned int n)
{
    vDSP_vthrsc(a, 1, &t, &c, out, 1, len(n));
}
void vDVN_vThreshSignedConst(const double* a, double t, double c, double* out, unsigned int n)
{
    vDVN_simd->vThreshSignedConst(a, t, c, out, n);
}
void vDVN_vSignedThreshold(const float* a, float t, float* out, unsigned int n) { vDVN_simd->vSignedThreshold(a, t, out, n); }
void vDVN_vSignedThreshold(const double* a, double t, double* out, unsigned int n) { vDVN_simd->vSignedThreshold(a, t, out, n); }
void vDVN_vSignSplit(const float* a, float* pos, float* neg, unsigned int n, bool negate) { vDVN_simd->vSignSplit(a, pos, neg, n, negate); }
void vDVN_vSignSplit(const double* a, double* pos, double* neg, unsigned int n, bool negate) { vDVN_simd->vSignSplit(a, pos, neg, n, negate); }
void vDVN_vUndenormalize(const float* a, float* out, unsigned int n) { undenormalize(a, out, n); }
void vDVN_vUndenormalize(const double* a, double* out, unsigned int n) { undenormalize(a, out, n); }

// ---- Folding and wrapping ---------------------------------------------------------------

void vDVN_vClipWrapI(const float* a, float* out, unsigned int n) { vfrac(a, out, n); }
// The plain fraction falls to 0 at each whole number, so 1.3 gives 0.3. vDVN_vClipWrapII instead
// jumps between 1 and -1 and gives -0.7 for the same input.
void vDVN_vClipWrapI(const double* a, double* out, unsigned int n) { vfrac(a, out, n); }
void vDVN_vClipWrapII(const float* a, float* out, unsigned int n) { clipWrapII(a, out, n); }
void vDVN_vClipWrapII(const double* a, double* out, unsigned int n) { clipWrapII(a, out, n); }
void vDVN_vClipMirror(const float* a, float* out, unsigned int n) { clipMirror(a, out, n); }
void vDVN_vClipMirror(const double* a, double* out, unsigned int n) { clipMirror(a, out, n); }
void vDVN_vPhaseWrap(const float* a, float m, float* out, unsigned int n) { phaseWrap(a, m, out, n); }
void vDVN_vPhaseWrap(const double* a, double m, double* out, unsigned int n) { phaseWrap(a, m, out, n); }
// Shares its code with vDVN_vPhaseWrap, so like fmod it gives a result with the sign of a.
void vDVN_vConstantMod(const float* a, float m, float* out, unsigned int n) { phaseWrap(a, m, out, n); }
void vDVN_vConstantMod(const double* a, double m, double* out, unsigned int n) { phaseWrap(a, m, out, n); }
void vDVN_vWrapGreaterThan(float* x, float* t, float* w, float* s, unsigned int n) { wrapGreaterThan(x, t, w, s, n); }
void vDVN_vWrapGreaterThan(double* x, double* t, double* w, double* s, unsigned int n) { wrapGreaterThan(x, t, w, s, n); }

// ---- Periodic shapes, waveshaper ------------------------------------------------------

void vDVN_vTri(const float* a, float amplitude, float rate, float* out, unsigned int n) { vDVN_simd->vTri(a, amplitude, rate, out, n); }
void vDVN_vTri(const double* a, double amplitude, double rate, double* out, unsigned int n) { vDVN_simd->vTri(a, amplitude, rate, out, n); }
void vDVN_vTriNorm(const float* a, float* out, unsigned int n) { vDVN_simd->vTriNorm(a, out, n); }
void vDVN_vTriNorm(const double* a, double* out, unsigned int n) { vDVN_simd->vTriNorm(a, out, n); }
// The input is not const in the signature, but it is only read.
void vDVN_vSquareNorm(float* a, float* out, unsigned int n) { squareNorm<float>(a, out, n); }
void vDVN_vSquareNorm(double* a, double* out, unsigned int n) { squareNorm<double>(a, out, n); }
void vDVN_vSquareNormBiased(float* a, float* out, float* bias, unsigned int n) { squareNormBiased<float>(a, out, bias, n); }
void vDVN_vSquareNormBiased(double* a, double* out, double* bias, unsigned int n) { squareNormBiased<double>(a, out, bias, n); }
void vDVN_vSineNorm(const float* a, float* out, unsigned int n) { sineNorm(a, out, n); }
void vDVN_vSineNorm(const double* a, double* out, unsigned int n) { sineNorm(a, out, n); }

void vDVN_vWaveshapeAtan(const double* a, double k, double* out, unsigned int n)
{
    const double g = k * 0.63661977236758138; // 2/pi
    vDSP_vsdivD(a, 1, &g, out, 1, len(n));
    const int c = static_cast<int>(n);
    vvatan(out, out, &c);
    vDVN_simd->vsMul(out, g, out, n);
}

// ---- Windows, convolution, decimation ------------------------------------------------------

void vDVN_vHann(float* w, unsigned int n, vDVN_vHann_Type type) { hannWindow(w, n, type); }
void vDVN_vHann(double* w, unsigned int n, vDVN_vHann_Type type) { hannWindow(w, n, type); }

// N counts the outputs and P the filter taps. Output i is the sum over p of A[(i + p) IA] * F[p
// IF], which is a correlation; for a true convolution pass F at its last element with a negative
// IF. With unit strides A must hold N + P - 1 elements, so N = 3 and P = 2 read 4.
void vDVN_vConv(const float* A, int IA, const float* F, int IF, float* Y, int IY, unsigned int N, unsigned int P)
{
    vDSP_conv(A, str(IA), F, str(IF), Y, str(IY), len(N), len(P));
}
void vDVN_vConv(const double* A, int IA, const double* F, int IF, double* Y, int IY, unsigned int N, unsigned int P)
{
    vDSP_convD(A, str(IA), F, str(IF), Y, str(IY), len(N), len(P));
}

void vDVN_vDownsample(const float* input, int factor, const float* filter, unsigned int filterLength, float* out, unsigned int n)
{
    vDVN_simd->vDownsample(input, factor, filter, filterLength, out, n);
}
void vDVN_vDownsample(const double* input, int factor, const double* filter, unsigned int filterLength, double* out, unsigned int n)
{
    vDVN_simd->vDownsample(input, factor, filter, filterLength, out, n);
}
void vDVN_vDownsample2(const float* input1, const float* input2, int factor, const float* filter, unsigned int filterLength,
                       float* out1, float* out2, unsigned int n)
{
    vDVN_simd->vDownsample2(input1, input2, factor, filter, filterLength, out1, out2, n);
}
void vDVN_vDownsample2(const double* input1, const double* input2, int factor, const double* filter, unsigned int filterLength,
                       double* out1, double* out2, unsigned int n)
{
    vDVN_simd->vDownsample2(input1, input2, factor, filter, filterLength, out1, out2, n);
}

// ---- Filter magnitude responses --------------------------------------------------------------

void vDVN_vButterworthResp(float fc, float order, bool highpass, const float* f, float* out, unsigned int n)
{
    // The order need not be whole, as the power is taken through a logarithm.
    butterworth(fc, order, highpass, f, out, n);
}
void vDVN_vButterworthResp(double fc, double order, bool highpass, const double* f, double* out, unsigned int n)
{
    butterworth(fc, order, highpass, f, out, n);
}
void vDVN_vLinkwitzRileyResp(float fc, float order, bool highpass, const float* f, float* out, unsigned int n)
{
    // order is that of the whole filter and is halved inside, so 4 means the square of a
    // second-order Butterworth response.
    linkwitzRiley(fc, order, highpass, f, out, n);
}
void vDVN_vLinkwitzRileyResp(double fc, double order, bool highpass, const double* f, double* out, unsigned int n)
{
    linkwitzRiley(fc, order, highpass, f, out, n);
}
