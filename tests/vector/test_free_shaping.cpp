// vDVN_ free functions: waveshaping, wrapping, windows, convolution,
// decimation and filter magnitude responses.

#include "free_test_support.h"

#include <functional>
#include <string>

namespace
{
// One worked example: fn hides the extra parameters of a function behind a common input, output,
// count signature, so a single loop can test them all. in and expected must have the same length,
// since the count is taken from in.
template <typename T>
struct ShapeCase
{
    std::string name;
    std::function<void(const T*, T*, unsigned int)> fn;
    std::vector<T> in, expected;
    // Zero in every row except vSineNorm, whose values go through rounding that the other examples
    // avoid.
    T tol;
};

template <typename T>
std::vector<ShapeCase<T>> shapeCases()
{
    const T nan = qnan<T>();
    const T tol = relTol<T>();
    // The inputs sit on both sides of each function's limits. vClipWrapI turns 1.25 into 0.25 and
    // keeps the sign, vClipWrapII subtracts 2 so that 1.5 becomes -0.5, and vClipMirror folds 1.5
    // back to 0.5. vPhaseWrap gives -1 for -5 with period 2, a remainder with the sign of its
    // input. vTri with peak 0.5 and period 1 takes 1.75 to 0.75 and then to 1 - 0.75 = 0.25. In
    // vThreshSignedConst an input equal to the threshold 0.25 counts as above it.
    return {
        {"vClip default limits", [](const T* a, T* o, unsigned int n) { vDVN_vClip(a, o, n); }, {T(-3), T(0.5), T(2)}, {T(-1), T(0.5), T(1)}, 0},
        {"vClip", [](const T* a, T* o, unsigned int n) { vDVN_vClip(a, T(-0.5), T(2), o, n); }, {T(-3), T(0.5), T(2.5)}, {T(-0.5), T(0.5), T(2)}, 0},
        {"vThreshold to t", [](const T* a, T* o, unsigned int n) { vDVN_vThreshold(a, T(1), o, n, false); }, {T(0.5), T(2)}, {T(1), T(2)}, 0},
        {"vThreshold to zero", [](const T* a, T* o, unsigned int n) { vDVN_vThreshold(a, T(1), o, n, true); }, {T(0.5), T(2)}, {T(0), T(2)}, 0},
        {"vThreshSignedConst", [](const T* a, T* o, unsigned int n) { vDVN_vThreshSignedConst(a, T(0.25), T(0.5), o, n); },
         {T(0.1), T(0.25), T(0.9)}, {T(-0.5), T(0.5), T(0.5)}, 0},
        {"vSignedThreshold", [](const T* a, T* o, unsigned int n) { vDVN_vSignedThreshold(a, T(0.5), o, n); },
         {T(0.1), T(-0.2), T(0.9), T(-3)}, {T(0.5), T(-0.5), T(0.9), T(-3)}, 0},
        {"vClipWrapI", [](const T* a, T* o, unsigned int n) { vDVN_vClipWrapI(a, o, n); }, {T(1.25), T(-1.25)}, {T(0.25), T(-0.25)}, 0},
        {"vClipWrapII", [](const T* a, T* o, unsigned int n) { vDVN_vClipWrapII(a, o, n); }, {T(1.5), T(-1.5), T(0.5), T(2.25)},
         {T(-0.5), T(0.5), T(0.5), T(0.25)}, 0},
        {"vClipMirror", [](const T* a, T* o, unsigned int n) { vDVN_vClipMirror(a, o, n); }, {T(0.5), T(1.5), T(2.5), T(-1.5)},
         {T(0.5), T(0.5), T(0.5), T(-0.5)}, 0},
        {"vPhaseWrap", [](const T* a, T* o, unsigned int n) { vDVN_vPhaseWrap(a, T(2), o, n); }, {T(5), T(-5), T(1.5)}, {T(1), T(-1), T(1.5)}, 0},
        {"vConstantMod", [](const T* a, T* o, unsigned int n) { vDVN_vConstantMod(a, T(2), o, n); }, {T(5), T(-5), T(1.5)}, {T(1), T(-1), T(1.5)}, 0},
        {"vTri", [](const T* a, T* o, unsigned int n) { vDVN_vTri(a, T(0.5), T(1), o, n); }, {T(0.25), T(0.5), T(1.75), T(-0.25)},
         {T(0.25), T(0.5), T(0.25), T(0.25)}, 0},
        {"vTriNorm", [](const T* a, T* o, unsigned int n) { vDVN_vTriNorm(a, o, n); }, {T(0), T(0.25), T(0.5), T(1.75)},
         {T(0), T(0.5), T(1), T(0.5)}, 0},
        {"vSquareNorm", [](const T* a, T* o, unsigned int n) { vDVN_vSquareNorm(const_cast<T*>(a), o, n); }, {T(0.1), T(0.5), T(0.9)},
         {T(0), T(1), T(0)}, 0},
        {"vSineNorm", [](const T* a, T* o, unsigned int n) { vDVN_vSineNorm(a, o, n); }, {T(0), T(0.25), T(0.5), T(1)},
         {T(0), T(0.5), T(1), T(0)}, tol},
        {"vUndenormalize", [](const T* a, T* o, unsigned int n) { vDVN_vUndenormalize(a, o, n); },
         {std::numeric_limits<T>::denorm_min(), T(-0.0), -std::numeric_limits<T>::denorm_min(), std::numeric_limits<T>::min(), nan,
          -inf<T>(), T(-1e-30)},
         {T(0), T(0), T(0), std::numeric_limits<T>::min(), nan, -inf<T>(), T(-1e-30)}, 0},
    };
}
} // namespace

// Has to come before the typed tests below, each of which then runs once per type in RealTypes.
TYPED_TEST_SUITE(BaselineKernelTyped, RealTypes);

TYPED_TEST(BaselineKernelTyped, ShapesWorkedValues)
{
    using T = TypeParam;
    for (const auto& c : shapeCases<T>())
    {
        SCOPED_TRACE(c.name);
        const unsigned int n = static_cast<unsigned int>(c.in.size());
        // The extra last element is a guard: it must still hold -777 afterwards, which shows that
        // nothing was written past n results.
        std::vector<T> out(n + 1, T(-777));
        c.fn(c.in.data(), out.data(), n);
        EXPECT_TRUE(arraysNear(c.expected, out.data(), c.tol));
        EXPECT_EQ(out[n], T(-777));
        // With a count of 0 the output pointer is aimed at the guard itself, so even one stray
        // write would be noticed.
        c.fn(c.in.data(), out.data() + n, 0);
        EXPECT_EQ(out[n], T(-777));
    }
}

// Zeros and subnormals come out as +0 (sign bit clear), in place as well.
TYPED_TEST(BaselineKernelTyped, UndenormalizeGivesPositiveZero)
{
    using T = TypeParam;
    T io[] = {T(-0.0), -std::numeric_limits<T>::denorm_min(), T(-2)};
    vDVN_vUndenormalize(io, io, 3);
    // Compares bits because -0 == +0 holds, so an ordinary equality would not notice a sign left
    // behind.
    EXPECT_TRUE(sameBits(io[0], T(0)));
    EXPECT_TRUE(sameBits(io[1], T(0)));
    EXPECT_EQ(io[2], T(-2));
}

// Float only: 1e-40 lies below the smallest normal float, about 1.18e-38, but is an ordinary
// normal number in double. 1e-30 is small yet normal and must pass unchanged.
TEST_F(BaselineKernel, UndenormalizeFloatExamples)
{
    const float in[] = {1e-40f, -0.0f, -1e-40f, 1e-30f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()};
    float out[6];
    vDVN_vUndenormalize(in, out, 6);
    EXPECT_TRUE(sameBits(out[0], 0.0f));
    EXPECT_TRUE(sameBits(out[1], 0.0f));
    EXPECT_TRUE(sameBits(out[2], 0.0f));
    EXPECT_EQ(out[3], 1e-30f);
    EXPECT_TRUE(std::isnan(out[4]));
    EXPECT_EQ(out[5], -std::numeric_limits<float>::infinity());
}

TYPED_TEST(BaselineKernelTyped, SignSplit)
{
    using T = TypeParam;
    const T a[] = {T(2), T(-3), T(0), T(-0.0)};
    T pos[4], neg[4];
    // The flag decides how the negative part is stored: with true, -3 appears as the magnitude 3,
    // with false it keeps its sign. Positions belonging to the other part are filled with 0.
    vDVN_vSignSplit(a, pos, neg, 4, true);
    EXPECT_TRUE(arraysNear({T(2), T(0), T(0), T(0)}, pos));
    EXPECT_TRUE(arraysNear({T(0), T(3), T(0), T(0)}, neg));
    vDVN_vSignSplit(a, pos, neg, 4, false);
    EXPECT_TRUE(arraysNear({T(0), T(-3), T(0), T(0)}, neg));
}

// x becomes 0 where x >= t and x - t elsewhere; s = x + w - 2 max(x, t);
// the caller's w is negated.
TYPED_TEST(BaselineKernelTyped, WrapGreaterThan)
{
    using T = TypeParam;
    // Traced with t = 1 and w = 1: for 1.25, s = 1.25 + 1 - 2 * 1.25 = -0.25 and x becomes 0; for
    // 0.5, s = 0.5 + 1 - 2 * 1 = -0.5 and x becomes -0.5. These values are exact in binary, so no
    // tolerance is given.
    T x[] = {T(1.25), T(0.5)};
    T t = T(1), w = T(1);
    T s[2];
    vDVN_vWrapGreaterThan(x, &t, &w, s, 2);
    EXPECT_TRUE(arraysNear({T(0), T(-0.5)}, x));
    EXPECT_TRUE(arraysNear({T(-0.25), T(-0.5)}, s));
    EXPECT_EQ(w, T(-1));
    EXPECT_EQ(t, T(1));

    // The example with 1.3 (inexact in binary) within rounding.
    T x2[] = {T(1.3), T(0.5)};
    // Set again because the first call left w at -1.
    w = T(1);
    vDVN_vWrapGreaterThan(x2, &t, &w, s, 2);
    EXPECT_TRUE(arraysNear({T(0), T(-0.5)}, x2, T(4) * std::numeric_limits<T>::epsilon()));
    EXPECT_TRUE(arraysNear({T(-0.3), T(-0.5)}, s, T(4) * std::numeric_limits<T>::epsilon()));
    EXPECT_EQ(w, T(-1));
}

TYPED_TEST(BaselineKernelTyped, SquareNormBiased)
{
    using T = TypeParam;
    T a[] = {T(0.1), T(0.4)};
    T bias1[] = {T(1), T(1)};
    T out[2];
    // The bias comes as an array with one value per sample. A larger bias moves the switching
    // point up: 0.4 yields 1 with bias 1 but 0 with bias 4, where 0.45 is still high enough.
    vDVN_vSquareNormBiased(a, out, bias1, 2);
    EXPECT_TRUE(arraysNear({T(0), T(1)}, out));
    T b[] = {T(0.4), T(0.45)};
    T bias4[] = {T(4), T(4)};
    vDVN_vSquareNormBiased(b, out, bias4, 2);
    EXPECT_TRUE(arraysNear({T(0), T(1)}, out));
}

TEST_F(BaselineKernel, WaveshapeAtan)
{
    const double a[] = {0, 0.001, 1000, -1000};
    double out[4];
    vDVN_vWaveshapeAtan(a, 1.0, out, 4);
    EXPECT_EQ(out[0], 0.0);
    // Near zero the curve has slope 1, so small inputs come out almost unchanged. Large ones
    // approach the limit passed as second argument without reaching it, and negative inputs mirror
    // positive ones exactly.
    EXPECT_NEAR(out[1], 0.001, 1e-9);
    EXPECT_LT(out[2], 1.0);
    EXPECT_GT(out[2], 0.99);
    EXPECT_EQ(out[3], -out[2]);
    vDVN_vWaveshapeAtan(a, 2.0, out, 4);
    EXPECT_LT(out[2], 2.0);
    EXPECT_GT(out[2], 1.99);
}

TYPED_TEST(BaselineKernelTyped, HannTypes)
{
    using T = TypeParam;
    struct HannCase
    {
        int type;
        std::vector<T> expected;
    };
    // The types are given as plain numbers, which pins down the numeric values of the enumeration
    // as well. Over 4 points the periodic window is 0, 0.5, 1, 0.5; type 0 doubles it, so its mean
    // is (0 + 1 + 2 + 1) / 4 = 1.
    for (const HannCase& h : {HannCase{1, {T(0), T(0.5), T(1), T(0.5)}}, HannCase{0, {T(0), T(1), T(2), T(1)}},
                              HannCase{3, {T(0), T(0.5), T(1), T(0.5)}}})
    {
        SCOPED_TRACE(h.type);
        T w[5] = {T(-9), T(-9), T(-9), T(-9), T(-9)};
        vDVN_vHann(w, 4, static_cast<vDVN_vHann_Type>(h.type));
        EXPECT_TRUE(arraysNear(h.expected, w, relTol<T>()));
        EXPECT_EQ(w[4], T(-9));
    }
    // Unity mean: the periodic window times 2 averages to 1.
    std::vector<T> w(64);
    vDVN_vHann(w.data(), 64, vDVN_vHann_UnityMean);
    T sum = 0;
    for (T v : w)
        sum += v;
    EXPECT_NEAR(sum / T(64), T(1), relTol<T>());
}

TYPED_TEST(BaselineKernelTyped, ConvolutionAndDecimation)
{
    using T = TypeParam;
    // Four results with a filter of 3 taps read 4 + 3 - 1 = 6 inputs, exactly the length of A.
    // Powers of ten as taps make the order visible in the digits: forward gives 1 + 20 + 300 =
    // 321, reversed gives 100 + 20 + 3 = 123.
    const T A[] = {T(1), T(2), T(3), T(4), T(5), T(6)};
    const T F[] = {T(1), T(10), T(100)};
    T Y[4] = {};
    // Correlation: filter read forward.
    vDVN_vConv(A, 1, F, 1, Y, 1, 4, 3);
    EXPECT_TRUE(arraysNear({T(321), T(432), T(543), T(654)}, Y));
    // Convolution: filter from its last tap with stride -1.
    vDVN_vConv(A, 1, F + 2, -1, Y, 1, 4, 3);
    EXPECT_TRUE(arraysNear({T(123), T(234), T(345), T(456)}, Y));

    const T A2[] = {T(-1), T(-2), T(-3), T(-4), T(-5), T(-6)};
    T y1[2], y2[2];
    // The filter is read forward and the input advances by 2 per result: 321 starts at A[0], and 3
    // + 40 + 500 = 543 starts at A[2].
    vDVN_vDownsample(A, 2, F, 3, y1, 2);
    EXPECT_TRUE(arraysNear({T(321), T(543)}, y1));
    // Both inputs share one filter; A2 is A negated, so a mixed-up input or output would show as a
    // wrong sign.
    vDVN_vDownsample2(A, A2, 2, F, 3, y1, y2, 2);
    EXPECT_TRUE(arraysNear({T(321), T(543)}, y1));
    EXPECT_TRUE(arraysNear({T(-321), T(-543)}, y2));
}

// Butterworth of order 2 and Linkwitz-Riley of order 4 at 0, fc and 2 fc.
TYPED_TEST(BaselineKernelTyped, FilterResponses)
{
    using T = TypeParam;
    const T f[] = {T(0), T(1000), T(2000)};
    const T tol = T(8) * relTol<T>();
    T out[3];
    const T invSqrt2 = T(0.70710678118654752440);

    vDVN_vButterworthResp(T(1000), T(2), false, f, out, 3);
    EXPECT_NEAR(out[0], T(1), tol);
    EXPECT_NEAR(out[1], invSqrt2, tol);
    // At twice the cutoff the ratio 2 is raised to twice the order, 2^4 = 16, giving 1 / sqrt(1 +
    // 16).
    EXPECT_NEAR(out[2], T(1) / std::sqrt(T(17)), tol); // about 0.2425
    vDVN_vButterworthResp(T(1000), T(2), true, f, out, 3);
    // Exactly 0 is required: the high-pass must handle a frequency of 0 without producing NaN or a
    // small residue.
    EXPECT_EQ(out[0], T(0));
    EXPECT_NEAR(out[1], invSqrt2, tol);
    EXPECT_NEAR(out[2], T(4) / std::sqrt(T(17)), tol); // 1/sqrt(1 + 1/16)

    vDVN_vLinkwitzRileyResp(T(1000), T(4), false, f, out, 3);
    EXPECT_NEAR(out[0], T(1), tol);
    EXPECT_NEAR(out[1], T(0.5), tol);
    // Order 4 here is the square of the order 2 Butterworth response, hence 1/17 without the root,
    // and 0.5 instead of 1/sqrt(2) at the cutoff.
    EXPECT_NEAR(out[2], T(1) / T(17), tol); // about 0.0588
    vDVN_vLinkwitzRileyResp(T(1000), T(4), true, f, out, 3);
    EXPECT_EQ(out[0], T(0));
    EXPECT_NEAR(out[1], T(0.5), tol);
    EXPECT_NEAR(out[2], T(16) / T(17), tol);

    // Order 0: 1/sqrt(2) everywhere; order 0.5 (exponent 1): r itself.
    vDVN_vButterworthResp(T(1000), T(0), false, f, out, 3);
    // Includes frequency 0, where the ratio 0 raised to the power 0 must count as 1 to give 1 /
    // sqrt(1 + 1).
    EXPECT_TRUE(arraysNear({invSqrt2, invSqrt2, invSqrt2}, out, tol));
    vDVN_vButterworthResp(T(1000), T(0.5), false, f, out, 3);
    // With exponent 1 the ratios 0, 1 and 2 give 1 / sqrt(1 + r), that is 1, 1/sqrt(2) and
    // 1/sqrt(3).
    EXPECT_TRUE(arraysNear({T(1), T(1) / std::sqrt(T(2)), T(1) / std::sqrt(T(3))}, out, tol));
}
