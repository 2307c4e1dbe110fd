// Reductions and extreme searches against plain loops, with negative strides.

#include "platform/accelerate/Accelerate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

// The primary template is declared but never defined, so a typed test instantiated for anything
// other than float or double fails to compile. Each specialization forwards the same static names
// to the vDSP function of its own precision, which lets one test body cover both.
template <typename T>
struct R;
template <>
struct R<float>
{
    static void sve(const float* a, vDSP_Stride s, float* o, vDSP_Length n) { vDSP_sve(a, s, o, n); }
    static void meanv(const float* a, vDSP_Stride s, float* o, vDSP_Length n) { vDSP_meanv(a, s, o, n); }
    static void rmsqv(const float* a, vDSP_Stride s, float* o, vDSP_Length n) { vDSP_rmsqv(a, s, o, n); }
    static void maxv(const float* a, vDSP_Stride s, float* o, vDSP_Length n) { vDSP_maxv(a, s, o, n); }
    static void minv(const float* a, vDSP_Stride s, float* o, vDSP_Length n) { vDSP_minv(a, s, o, n); }
    static void maxmgv(const float* a, vDSP_Stride s, float* o, vDSP_Length n) { vDSP_maxmgv(a, s, o, n); }
    static void maxvi(const float* a, vDSP_Stride s, float* o, vDSP_Length* i, vDSP_Length n) { vDSP_maxvi(a, s, o, i, n); }
    static void minvi(const float* a, vDSP_Stride s, float* o, vDSP_Length* i, vDSP_Length n) { vDSP_minvi(a, s, o, i, n); }
    static void maxmgvi(const float* a, vDSP_Stride s, float* o, vDSP_Length* i, vDSP_Length n) { vDSP_maxmgvi(a, s, o, i, n); }
};
// Names and parameter order have to match the float version, because the test bodies call both
// through R<T>.
template <>
struct R<double>
{
    static void sve(const double* a, vDSP_Stride s, double* o, vDSP_Length n) { vDSP_sveD(a, s, o, n); }
    static void meanv(const double* a, vDSP_Stride s, double* o, vDSP_Length n) { vDSP_meanvD(a, s, o, n); }
    static void rmsqv(const double* a, vDSP_Stride s, double* o, vDSP_Length n) { vDSP_rmsqvD(a, s, o, n); }
    static void maxv(const double* a, vDSP_Stride s, double* o, vDSP_Length n) { vDSP_maxvD(a, s, o, n); }
    static void minv(const double* a, vDSP_Stride s, double* o, vDSP_Length n) { vDSP_minvD(a, s, o, n); }
    static void maxmgv(const double* a, vDSP_Stride s, double* o, vDSP_Length n) { vDSP_maxmgvD(a, s, o, n); }
    static void maxvi(const double* a, vDSP_Stride s, double* o, vDSP_Length* i, vDSP_Length n) { vDSP_maxviD(a, s, o, i, n); }
    static void minvi(const double* a, vDSP_Stride s, double* o, vDSP_Length* i, vDSP_Length n) { vDSP_minviD(a, s, o, i, n); }
    static void maxmgvi(const double* a, vDSP_Stride s, double* o, vDSP_Length* i, vDSP_Length n) { vDSP_maxmgviD(a, s, o, i, n); }
};

// Holds no state; it exists to carry the type parameter, so nothing passes from one test to the
// next.
template <typename T>
class Reductions : public ::testing::Test
{
};
using RealTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Reductions, RealTypes);

TYPED_TEST(Reductions, SumsMeanAndRmsMatchPlainLoops)
{
    using T = TypeParam;
    for (vDSP_Length n : {1ul, 3ul, 4ul, 7ul, 100ul})
    {
        for (vDSP_Stride s : {1l, 3l, -2l})
        {
            std::vector<T> store(n * std::size_t(std::abs(s)), T(1000)); // gaps hold a value that would show
            // With a negative stride the first logical element is the highest one used. For n = 4
            // and s = -2 the store has 8 slots, a points at slot 6, and the walk visits 6, 4, 2,
            // 0.
            T* a = s < 0 ? store.data() + (n - 1) * std::size_t(-s) : store.data();
            // The reference adds up in long double, so for float it contributes far less rounding
            // error than the tolerance allows.
            long double sum = 0, sq = 0;
            for (vDSP_Length i = 0; i < n; ++i)
            {
                // Rounded to T before it is both stored and summed, so the reference works on
                // exactly the values the function reads.
                const T v = T(std::sin(double(i) * 0.7) * 3.0);
                a[std::ptrdiff_t(i) * s] = v;
                sum += v;
                sq += (long double)v * v;
            }
            T out;
            // The bound on the sum grows with n because rounding error builds up with each
            // addition. Mean and RMS are divided by n, so theirs stays fixed.
            const double tol = std::is_same<T, float>::value ? 1e-5 : 1e-12;
            R<T>::sve(a, s, &out, n);
            EXPECT_NEAR(double(out), double(sum), tol * 10 * n) << n << " " << s;
            R<T>::meanv(a, s, &out, n);
            EXPECT_NEAR(double(out), double(sum / n), tol * 10);
            R<T>::rmsqv(a, s, &out, n);
            EXPECT_NEAR(double(out), std::sqrt(double(sq / n)), tol * 10);
        }
    }
    // Alternating signs would cancel in a plain mean. The squares give 36 / 4 = 9, whose root is
    // exactly 3, hence the exact comparison.
    const T rms[] = {3, -3, 3, -3};
    T out;
    R<T>::rmsqv(rms, 1, &out, 4);
    EXPECT_EQ(out, T(3));
    const T m[] = {1, 2, 3, 4};
    R<T>::meanv(m, 1, &out, 4);
    EXPECT_EQ(out, T(2.5));
}

// Data and expected values are kept as double and converted to T in the loop; they are small
// integers, so both precisions hold them exactly.
struct SearchCase
{
    std::vector<double> data;
    vDSP_Stride stride; // applied from the given start element
    std::size_t start;
    double maxValue, minValue, maxMag;
    long maxAt, minAt, maxMagAt; // reported positions: count * stride
};

TYPED_TEST(Reductions, IndexSearchesReportFirstExtremeTimesStride)
{
    using T = TypeParam;
    // In the second case the walk meets 2, 3, 3, 1: the maximum comes at step 1 and the minimum at
    // step 3, reported as -1 and -3. With {-4, 2, 4} the magnitudes tie, so the end met first
    // wins.
    const SearchCase cases[] = {
        {{1, 3, 3, 2}, 1, 0, 3, 1, 3, 1, 0, 1},
        // From the last element backwards: first met is the last occurrence.
        {{1, 3, 3, 2}, -1, 3, 3, 1, 3, -1, -3, -1},
        {{-4, 2, 4}, 1, 0, 4, -4, 4, 2, 0, 0},
        {{-4, 2, 4}, -1, 2, 4, -4, 4, 0, -2, 0},
        {{2, 1, 1}, 1, 0, 2, 1, 2, 0, 1, 0},
        // Stride 2 visits 5, 9, 9, -9: positions 0, 2, 4, 6.
        {{5, 100, 9, 100, 9, 100, -9}, 2, 0, 9, -9, 9, 2, 6, 2},
        {{7}, -1, 0, 7, 7, 7, 0, 0, 0},
    };
    for (const SearchCase& c : cases)
    {
        std::vector<T> d(c.data.begin(), c.data.end());
        const T* a = d.data() + c.start;
        // Going forwards, 7 values at stride 2 give 6 / 2 + 1 = 4 visits. The backward formula
        // counts the elements from start down to 0, so it holds for stride -1 only.
        const vDSP_Length n = c.stride > 0 ? (d.size() - 1) / std::size_t(c.stride) + 1 : c.start + 1;
        T v = 0;
        // A preset that no case expects, so a search that leaves the index unwritten fails.
        vDSP_Length at = 12345;
        R<T>::maxvi(a, c.stride, &v, &at, n);
        EXPECT_EQ(v, T(c.maxValue));
        // The index type is unsigned, so a negative position arrives wrapped; the cast to long
        // turns it back into, for example, -3.
        EXPECT_EQ(long(at), c.maxAt);
        R<T>::minvi(a, c.stride, &v, &at, n);
        EXPECT_EQ(v, T(c.minValue));
        EXPECT_EQ(long(at), c.minAt);
        R<T>::maxmgvi(a, c.stride, &v, &at, n);
        EXPECT_EQ(v, T(c.maxMag));
        EXPECT_EQ(long(at), c.maxMagAt);
        // The searches without an index must find the same extremes over the same walk.
        R<T>::maxv(a, c.stride, &v, n);
        EXPECT_EQ(v, T(c.maxValue));
        R<T>::minv(a, c.stride, &v, n);
        EXPECT_EQ(v, T(c.minValue));
        R<T>::maxmgv(a, c.stride, &v, n);
        EXPECT_EQ(v, T(c.maxMag));
    }
}

TYPED_TEST(Reductions, EmptyInputsGiveNeutralValues)
{
    using T = TypeParam;
    // A zero count must keep this 5 out of every result. The expected values are the identities of
    // each operation: 0 for a sum or a magnitude, and the infinity that any real element would
    // replace for a maximum or minimum.
    const T dummy = T(5);
    T v = T(1);
    // Starts away from zero so that the reset of the index can be seen.
    vDSP_Length at = 9;
    R<T>::sve(&dummy, 1, &v, 0);
    EXPECT_EQ(v, T(0));
    R<T>::maxvi(&dummy, 1, &v, &at, 0);
    EXPECT_EQ(v, -std::numeric_limits<T>::infinity());
    EXPECT_EQ(at, 0u);
    R<T>::minv(&dummy, 1, &v, 0);
    EXPECT_EQ(v, std::numeric_limits<T>::infinity());
    R<T>::maxmgv(&dummy, 1, &v, 0);
    EXPECT_EQ(v, T(0));
}

} // namespace
