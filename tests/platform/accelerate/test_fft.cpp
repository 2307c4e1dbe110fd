// The radix-2 FFTs against a naive DFT and by round trip, float and double,
// several sizes; packing, strides, in-place use and the set-up's life cycle.

#include "platform/accelerate/Accelerate.h"
#include "vector/DVNTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <thread>
#include <type_traits>
#include <vector>

// The library's own records are handed to the routines as the platform's.
static_assert(sizeof(DVNComplex<float>) == sizeof(DSPComplex) && offsetof(DVNComplex<float>, imag) == offsetof(DSPComplex, imag),
              "DVNComplex<float> must match DSPComplex");
static_assert(sizeof(DVNComplex<double>) == sizeof(DSPDoubleComplex) &&
                  offsetof(DVNComplex<double>, imag) == offsetof(DSPDoubleComplex, imag),
              "DVNComplex<double> must match DSPDoubleComplex");
// The split records are compared by size and by the offset of their second pointer, so a change to
// either layout stops the build here instead of sending a routine to the wrong array.
static_assert(sizeof(DVNSplitComplex<float>) == sizeof(DSPSplitComplex) &&
                  offsetof(DVNSplitComplex<float>, imagp) == offsetof(DSPSplitComplex, imagp),
              "DVNSplitComplex<float> must match DSPSplitComplex");
static_assert(sizeof(DVNSplitComplex<double>) == sizeof(DSPDoubleSplitComplex) &&
                  offsetof(DVNSplitComplex<double>, imagp) == offsetof(DSPDoubleSplitComplex, imagp),
              "DVNSplitComplex<double> must match DSPDoubleSplitComplex");

namespace
{

// Thin typed front end over the float and double routines.
template <typename T>
struct Fft;

// Gives the float routines the same names as the double ones below, so each typed test is written
// once. In the names, ip works in place on c, op reads a and writes c, and a final t adds a
// caller's work buffer. Lengths are passed as base-2 logarithms, strides in elements. A wrapper
// added here needs its twin in the double version.
template <>
struct Fft<float>
{
    using Setup = FFTSetup;
    using Split = DSPSplitComplex;
    using Cx = DSPComplex;
    static Setup create(vDSP_Length l) { return vDSP_create_fftsetup(l, kFFTRadix2); }
    static void destroy(Setup s) { vDSP_destroy_fftsetup(s); }
    static void zrip(Setup s, Split* c, vDSP_Stride sc, vDSP_Length l, FFTDirection d) { vDSP_fft_zrip(s, c, sc, l, d); }
    static void zript(Setup s, Split* c, vDSP_Stride sc, Split* t, vDSP_Length l, FFTDirection d) { vDSP_fft_zript(s, c, sc, t, l, d); }
    static void zrop(Setup s, Split* a, vDSP_Stride sa, Split* c, vDSP_Stride sc, vDSP_Length l, FFTDirection d) { vDSP_fft_zrop(s, a, sa, c, sc, l, d); }
    static void zropt(Setup s, Split* a, vDSP_Stride sa, Split* c, vDSP_Stride sc, Split* t, vDSP_Length l, FFTDirection d) { vDSP_fft_zropt(s, a, sa, c, sc, t, l, d); }
    static void zip(Setup s, Split* c, vDSP_Stride sc, vDSP_Length l, FFTDirection d) { vDSP_fft_zip(s, c, sc, l, d); }
    static void zipt(Setup s, Split* c, vDSP_Stride sc, Split* t, vDSP_Length l, FFTDirection d) { vDSP_fft_zipt(s, c, sc, t, l, d); }
    static void zop(Setup s, Split* a, vDSP_Stride sa, Split* c, vDSP_Stride sc, vDSP_Length l, FFTDirection d) { vDSP_fft_zop(s, a, sa, c, sc, l, d); }
    static void zopt(Setup s, Split* a, vDSP_Stride sa, Split* c, vDSP_Stride sc, Split* t, vDSP_Length l, FFTDirection d) { vDSP_fft_zopt(s, a, sa, c, sc, t, l, d); }
    // Reads a real array as h complex pairs: even samples go to realp, odd ones to imagp. {1, 2,
    // 3, 4} with h = 2 becomes realp {1, 3} and imagp {2, 4}. The interleaved stride is counted in
    // scalars, so 2 means consecutive pairs.
    static void ctoz(const float* in, Split* z, vDSP_Length h) { vDSP_ctoz(reinterpret_cast<const Cx*>(in), 2, z, 1, h); }
    // Undoes ctoz, weaving realp and imagp back into 2h real samples.
    static void ztoc(const Split* z, float* out, vDSP_Length h) { vDSP_ztoc(z, 1, reinterpret_cast<Cx*>(out), 2, h); }
    // Used mostly as a bound relative to the largest expected magnitude. It leaves room above
    // float's epsilon of about 1.2e-7 for rounding that builds up over the transform's stages.
    static double tolerance() { return 2e-5; }
};

// Same interface over the routines with the D suffix, with a tolerance suited to double.
template <>
struct Fft<double>
{
    using Setup = FFTSetupD;
    using Split = DSPDoubleSplitComplex;
    using Cx = DSPDoubleComplex;
    static Setup create(vDSP_Length l) { return vDSP_create_fftsetupD(l, kFFTRadix2); }
    static void destroy(Setup s) { vDSP_destroy_fftsetupD(s); }
    static void zrip(Setup s, Split* c, vDSP_Stride sc, vDSP_Length l, FFTDirection d) { vDSP_fft_zripD(s, c, sc, l, d); }
    static void zript(Setup s, Split* c, vDSP_Stride sc, Split* t, vDSP_Length l, FFTDirection d) { vDSP_fft_zriptD(s, c, sc, t, l, d); }
    static void zrop(Setup s, Split* a, vDSP_Stride sa, Split* c, vDSP_Stride sc, vDSP_Length l, FFTDirection d) { vDSP_fft_zropD(s, a, sa, c, sc, l, d); }
    static void zropt(Setup s, Split* a, vDSP_Stride sa, Split* c, vDSP_Stride sc, Split* t, vDSP_Length l, FFTDirection d) { vDSP_fft_zroptD(s, a, sa, c, sc, t, l, d); }
    static void zip(Setup s, Split* c, vDSP_Stride sc, vDSP_Length l, FFTDirection d) { vDSP_fft_zipD(s, c, sc, l, d); }
    static void zipt(Setup s, Split* c, vDSP_Stride sc, Split* t, vDSP_Length l, FFTDirection d) { vDSP_fft_ziptD(s, c, sc, t, l, d); }
    static void zop(Setup s, Split* a, vDSP_Stride sa, Split* c, vDSP_Stride sc, vDSP_Length l, FFTDirection d) { vDSP_fft_zopD(s, a, sa, c, sc, l, d); }
    static void zopt(Setup s, Split* a, vDSP_Stride sa, Split* c, vDSP_Stride sc, Split* t, vDSP_Length l, FFTDirection d) { vDSP_fft_zoptD(s, a, sa, c, sc, t, l, d); }
    static void ctoz(const double* in, Split* z, vDSP_Length h) { vDSP_ctozD(reinterpret_cast<const Cx*>(in), 2, z, 1, h); }
    static void ztoc(const Split* z, double* out, vDSP_Length h) { vDSP_ztocD(z, 1, reinterpret_cast<Cx*>(out), 2, h); }
    static double tolerance() { return 1e-12; }
};

using Cd = std::complex<double>;

// Naive DFT (sign -1 forward, +1 inverse, unscaled), accumulated in long
// double over a table of twiddle factors.
std::vector<Cd> dft(const std::vector<Cd>& x, int sign)
{
    const std::size_t n = x.size();
    const long double pi = 3.141592653589793238462643383279502884L;
    std::vector<long double> c(n), s(n);
    for (std::size_t m = 0; m < n; ++m)
    {
        // The sign goes into the table itself, so the summing loop below is the same for both
        // directions.
        const long double ang = sign * 2 * pi * (long double)m / (long double)n;
        c[m] = std::cos(ang);
        s[m] = std::sin(ang);
    }
    std::vector<Cd> out(n);
    for (std::size_t k = 0; k < n; ++k)
    {
        long double re = 0, im = 0;
        std::size_t m = 0; // (k * j) mod n
        for (std::size_t j = 0; j < n; ++j)
        {
            re += x[j].real() * c[m] - x[j].imag() * s[m];
            im += x[j].real() * s[m] + x[j].imag() * c[m];
            // Since m and k are both below n, the sum is below 2n and one subtraction brings it
            // back into range. For n = 8 and k = 3, m runs 0, 3, 6, 1, 4, 7, 2, 5. Indexing the
            // table this way keeps the angle from growing with k * j.
            m += k;
            if (m >= n) m -= n;
        }
        out[k] = Cd(double(re), double(im));
    }
    return out;
}

// A repeatable test signal whose values stay within 1.25 of zero. The i * i term makes the
// frequency sweep, and the seed shifts the phase and alters the added cosine. It is computed in
// double and then rounded to T, so references must be built from the returned values.
template <typename T>
std::vector<T> signal(std::size_t n, int seed)
{
    std::vector<T> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = T(std::sin(0.37 * double(i * i + 1) + seed) + 0.25 * std::cos(1.3 * double(i) * seed));
    return v;
}

// Largest error relative to the largest magnitude of the reference.
double relativeError(const std::vector<Cd>& got, const std::vector<Cd>& want)
{
    // The small starting scale keeps the division defined when the reference is all zeros.
    double err = 0, scale = 1e-30;
    for (std::size_t i = 0; i < want.size(); ++i)
    {
        err = std::max(err, std::abs(got[i] - want[i]));
        scale = std::max(scale, std::abs(want[i]));
    }
    return err / scale;
}

template <typename T>
class FFT : public ::testing::Test
{
};
using RealTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(FFT, RealTypes);

// Base-2 logarithms, for lengths 2 to 2048. At length 2 the packed spectrum is a single element
// holding just DC and Nyquist.
const vDSP_Length kLog2Sizes[] = {1, 2, 3, 4, 5, 7, 9, 11};

TYPED_TEST(FFT, RealForwardIsTwiceTheDFTPacked)
{
    using T = TypeParam;
    using F = Fft<T>;
    for (vDSP_Length l : kLog2Sizes)
    {
        // A real signal of n samples travels as h complex elements, both before and after the
        // transform.
        const std::size_t n = std::size_t(1) << l, h = n / 2;
        auto s = F::create(l);
        ASSERT_NE(s, nullptr);
        const std::vector<T> x = signal<T>(n, 1);
        std::vector<T> re(h), im(h);
        typename F::Split z{re.data(), im.data()};
        F::ctoz(x.data(), &z, h);
        F::zrip(s, &z, 1, l, kFFTDirection_Forward);

        std::vector<Cd> xc(n);
        // The reference starts from the samples already rounded to T, so the conversion of the
        // signal does not count as transform error.
        for (std::size_t i = 0; i < n; ++i) xc[i] = Cd(double(x[i]), 0);
        const std::vector<Cd> X = dft(xc, -1);
        std::vector<Cd> got(h + 1), want(h + 1);
        // The packed real forward transform carries a factor of 2 over the plain DFT. Bins 0 to h
        // are enough, since the others are conjugates of these for a real signal.
        for (std::size_t k = 0; k <= h; ++k) want[k] = 2.0 * X[k];
        got[0] = Cd(re[0], 0);
        // DC and Nyquist are purely real for a real signal, so the format keeps Nyquist in
        // imagp[0], where DC's zero imaginary part would go. Reading element 0 as an ordinary
        // complex bin would mix the two.
        got[h] = Cd(im[0], 0);
        for (std::size_t k = 1; k < h; ++k) got[k] = Cd(re[k], im[k]);
        EXPECT_LT(relativeError(got, want), F::tolerance()) << "N = " << n;
        F::destroy(s);
    }
}

TYPED_TEST(FFT, RealInverseGivesNTimesTheSignal)
{
    using T = TypeParam;
    using F = Fft<T>;
    for (vDSP_Length l : kLog2Sizes)
    {
        const std::size_t n = std::size_t(1) << l, h = n / 2;
        auto s = F::create(l);
        // A packed spectrum X (the plain DFT of a real signal).
        std::vector<Cd> xc(n);
        const std::vector<T> x = signal<T>(n, 2);
        for (std::size_t i = 0; i < n; ++i) xc[i] = Cd(double(x[i]), 0);
        const std::vector<Cd> X = dft(xc, -1);
        std::vector<T> inRe(h), inIm(h), outRe(h, T(0)), outIm(h, T(0));
        inRe[0] = T(X[0].real());
        // Packs bin h into the imaginary slot of bin 0, the layout that the inverse expects. The
        // spectrum is the plain DFT, without the forward routine's factor of 2.
        inIm[0] = T(X[h].real());
        for (std::size_t k = 1; k < h; ++k)
        {
            inRe[k] = T(X[k].real());
            inIm[k] = T(X[k].imag());
        }
        // Copies kept to show that the transform leaves its input alone.
        const std::vector<T> keepRe = inRe, keepIm = inIm;
        typename F::Split a{inRe.data(), inIm.data()}, c{outRe.data(), outIm.data()};
        std::vector<T> tr(4 * n), ti(4 * n);
        typename F::Split t{tr.data(), ti.data()};
        F::zropt(s, &a, 1, &c, 1, &t, l, kFFTDirection_Inverse);
        EXPECT_EQ(inRe, keepRe) << "input of the out-of-place transform is read only";
        EXPECT_EQ(inIm, keepIm);

        std::vector<T> y(n);
        F::ztoc(&c, y.data(), h);
        std::vector<Cd> got(n), want(n);
        for (std::size_t i = 0; i < n; ++i)
        {
            got[i] = Cd(double(y[i]), 0);
            // The inverse is unscaled: summing n bins of a plain DFT gives n times each sample.
            // The factor of 2 appears only when the spectrum came from the forward routine.
            want[i] = Cd(double(n) * double(x[i]), 0);
        }
        EXPECT_LT(relativeError(got, want), F::tolerance()) << "N = " << n;
        F::destroy(s);
    }
}

TYPED_TEST(FFT, RealRoundTripInPlaceScalesBy2N)
{
    using T = TypeParam;
    using F = Fft<T>;
    for (vDSP_Length l : kLog2Sizes)
    {
        const std::size_t n = std::size_t(1) << l, h = n / 2;
        auto s = F::create(l);
        const std::vector<T> x = signal<T>(n, 3);
        std::vector<T> re(h), im(h), tr(4 * n), ti(4 * n), y(n);
        typename F::Split z{re.data(), im.data()}, t{tr.data(), ti.data()};
        F::ctoz(x.data(), &z, h);
        F::zript(s, &z, 1, &t, l, kFFTDirection_Forward);
        F::zript(s, &z, 1, &t, l, kFFTDirection_Inverse);
        F::ztoc(&z, y.data(), h);
        // The forward pass contributes 2 and the inverse n, so 2n is divided out. For n = 8 a
        // sample of 1 comes back as 16. The bound is absolute, which suits samples of about unit
        // size.
        for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(double(y[i]) / (2.0 * double(n)), double(x[i]), F::tolerance() * 4) << "N " << n;
        F::destroy(s);
    }
}

TYPED_TEST(FFT, ImpulseAndConstantSpectra)
{
    using T = TypeParam;
    using F = Fft<T>;
    const vDSP_Length l = 3;
    auto s = F::create(l);
    // Impulse: every bin 1, so the packed forward result is 2 everywhere with
    // Nyquist 2 in imagp[0] and zero imaginary parts.
    std::vector<T> x(8, T(0));
    x[0] = T(1);
    std::vector<T> re(4), im(4);
    typename F::Split z{re.data(), im.data()};
    F::ctoz(x.data(), &z, 4);
    F::zrip(s, &z, 1, l, kFFTDirection_Forward);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(double(re[k]), 2.0, 1e-6);
    EXPECT_NEAR(double(im[0]), 2.0, 1e-6);
    for (int k = 1; k < 4; ++k) EXPECT_NEAR(double(im[k]), 0.0, 1e-6);
    // Constant: only DC.
    std::fill(x.begin(), x.end(), T(1));
    F::ctoz(x.data(), &z, 4);
    F::zrip(s, &z, 1, l, kFFTDirection_Forward);
    // Eight ones sum to 8, doubled to 16 by the real forward transform. Nyquist, in imagp[0], is
    // the alternating sum 1 - 1 + 1 ... = 0.
    EXPECT_NEAR(double(re[0]), 16.0, 1e-5);
    EXPECT_NEAR(double(im[0]), 0.0, 1e-5);
    for (int k = 1; k < 4; ++k)
    {
        EXPECT_NEAR(double(re[k]), 0.0, 1e-5);
        EXPECT_NEAR(double(im[k]), 0.0, 1e-5);
    }
    F::destroy(s);
}

TYPED_TEST(FFT, ComplexForwardUnscaledInverseNTimes)
{
    using T = TypeParam;
    using F = Fft<T>;
    // Logarithm 0 is the one-point transform, whose output equals its input in both directions.
    for (vDSP_Length l : {0ul, 1ul, 2ul, 3ul, 6ul, 9ul, 11ul})
    {
        const std::size_t n = std::size_t(1) << l;
        auto s = F::create(l);
        ASSERT_NE(s, nullptr);
        std::vector<T> re = signal<T>(n, 4), im = signal<T>(n, 5);
        std::vector<Cd> xc(n);
        for (std::size_t i = 0; i < n; ++i) xc[i] = Cd(double(re[i]), double(im[i]));
        for (FFTDirection dir : {kFFTDirection_Forward, kFFTDirection_Inverse})
        {
            // Neither direction of the complex transform scales its result, so the plain sums are
            // compared directly, without the factor of 2 that the real forward one has.
            const std::vector<Cd> want = dft(xc, dir == kFFTDirection_Forward ? -1 : +1);
            std::vector<T> oRe(n), oIm(n);
            typename F::Split a{re.data(), im.data()}, c{oRe.data(), oIm.data()};
            F::zop(s, &a, 1, &c, 1, l, dir);
            std::vector<Cd> got(n);
            for (std::size_t i = 0; i < n; ++i) got[i] = Cd(double(oRe[i]), double(oIm[i]));
            EXPECT_LT(relativeError(got, want), F::tolerance()) << "N " << n << " dir " << dir;

            // In place (zip, and zopt with the output equal to the input) gives the same.
            std::vector<T> pRe = re, pIm = im;
            typename F::Split p{pRe.data(), pIm.data()};
            F::zip(s, &p, 1, l, dir);
            // Compared exactly, not within a tolerance: the in-place call must give the very
            // values of the out-of-place one.
            EXPECT_EQ(pRe, oRe);
            EXPECT_EQ(pIm, oIm);
            // The zip call replaced the contents of p, so the input is restored before the next
            // variant runs.
            pRe = re;
            pIm = im;
            std::vector<T> tr(4 * n + 4), ti(4 * n + 4);
            typename F::Split t{tr.data(), ti.data()};
            F::zopt(s, &p, 1, &p, 1, &t, l, dir);
            EXPECT_EQ(pRe, oRe);
            EXPECT_EQ(pIm, oIm);
            // p now holds the transform in direction dir, so running the opposite direction must
            // bring back n times the original data. This also covers zipt in both directions.
            F::zipt(s, &p, 1, &t, l, dir == kFFTDirection_Forward ? kFFTDirection_Inverse : kFFTDirection_Forward);
            for (std::size_t i = 0; i < n; ++i)
            {
                ASSERT_NEAR(double(pRe[i]) / double(n), double(re[i]), F::tolerance() * 10);
                ASSERT_NEAR(double(pIm[i]) / double(n), double(im[i]), F::tolerance() * 10);
            }
        }
        F::destroy(s);
    }
}

TYPED_TEST(FFT, StridedDataGivesTheSameResult)
{
    using T = TypeParam;
    using F = Fft<T>;
    const vDSP_Length l = 6;
    const std::size_t n = 64, h = 32;
    auto s = F::create(l);
    const std::vector<T> x = signal<T>(n, 6);
    // Unit stride reference.
    std::vector<T> re(h), im(h);
    typename F::Split z{re.data(), im.data()};
    F::ctoz(x.data(), &z, h);
    // The value 9 marks the gaps between strided elements. These copies are taken before the
    // unit-stride call below overwrites re and im.
    std::vector<T> re3(3 * h, T(9)), im3(3 * h, T(9));
    for (std::size_t k = 0; k < h; ++k)
    {
        re3[3 * k] = re[k];
        im3[3 * k] = im[k];
    }
    std::vector<T> oRe(2 * h, T(9)), oIm(2 * h, T(9));
    typename F::Split a{re3.data(), im3.data()}, c{oRe.data(), oIm.data()};
    // Input stride 3 and output stride 2 differ, so mixing them up would read or write the marked
    // gaps.
    F::zrop(s, &a, 3, &c, 2, l, kFFTDirection_Forward);
    F::zrip(s, &z, 1, l, kFFTDirection_Forward);
    // Strided data takes another path through FFTW than unit strides: the
    // same values up to rounding.
    const double bound = F::tolerance() * 4 * double(n);
    for (std::size_t k = 0; k < h; ++k)
    {
        EXPECT_NEAR(oRe[2 * k], re[k], bound);
        EXPECT_NEAR(oIm[2 * k], im[k], bound);
        EXPECT_EQ(oRe[2 * k + 1], T(9)) << "gaps stay untouched";
        EXPECT_EQ(oIm[2 * k + 1], T(9)) << "gaps stay untouched";
    }
    // Complex transform, strided input into unit output.
    std::vector<T> cRe(n), cIm(n), dRe(n), dIm(n);
    typename F::Split ca{re3.data(), im3.data()}, cc{cRe.data(), cIm.data()};
    // The same 32 packed elements are now treated as plain complex data, which is why the
    // reference below is a complex DFT with no factor of 2.
    F::zop(s, &ca, 3, &cc, 1, 5, kFFTDirection_Forward); // 32 points from a 64-point set-up
    std::vector<Cd> xc(h);
    for (std::size_t k = 0; k < h; ++k) xc[k] = Cd(double(re3[3 * k]), double(im3[3 * k]));
    const std::vector<Cd> want = dft(xc, -1);
    std::vector<Cd> got(h);
    for (std::size_t k = 0; k < h; ++k) got[k] = Cd(double(cRe[k]), double(cIm[k]));
    EXPECT_LT(relativeError(got, want), F::tolerance());
    F::destroy(s);
}

TYPED_TEST(FFT, SetupServesSmallerLengths)
{
    using T = TypeParam;
    using F = Fft<T>;
    // One set-up for 1024 points is used for lengths 4, 32 and 256, next to a set-up made for each
    // length.
    auto big = F::create(10);
    for (vDSP_Length l : {2ul, 5ul, 8ul})
    {
        auto own = F::create(l);
        const std::size_t n = std::size_t(1) << l, h = n / 2;
        const std::vector<T> x = signal<T>(n, 7);
        std::vector<T> r1(h), i1(h), r2(h), i2(h);
        typename F::Split z1{r1.data(), i1.data()}, z2{r2.data(), i2.data()};
        F::ctoz(x.data(), &z1, h);
        F::ctoz(x.data(), &z2, h);
        F::zrip(big, &z1, 1, l, kFFTDirection_Forward);
        F::zrip(own, &z2, 1, l, kFFTDirection_Forward);
        // Exact equality is required, so the size a set-up was created for must not influence the
        // numbers it produces for a shorter length.
        EXPECT_EQ(r1, r2);
        EXPECT_EQ(i1, i2);
        F::destroy(own);
    }
    F::destroy(big);
}

TEST(FFTSetup, RejectsOtherRadicesAndHugeSizes)
{
    EXPECT_EQ(vDSP_create_fftsetup(8, kFFTRadix3), nullptr);
    EXPECT_EQ(vDSP_create_fftsetupD(8, kFFTRadix5), nullptr);
    // The argument is a base-2 logarithm, so 40 asks for 2^40 points, and creation must report
    // this with null.
    EXPECT_EQ(vDSP_create_fftsetup(40, kFFTRadix2), nullptr);
    // Destroying null is harmless.
    vDSP_destroy_fftsetup(nullptr);
    vDSP_destroy_fftsetupD(nullptr);
}

TEST(FFTSetup, LengthAboveTheSetupIsIgnored)
{
    FFTSetupD s = vDSP_create_fftsetupD(3, kFFTRadix2);
    // The set-up covers 8 points, while the calls ask for 16 complex and 32 real points. Both
    // would need 16 elements, so the arrays are big enough for a transform that did run, and its
    // result would differ from the constants: the real part of bin 0 would become 16 in the first
    // call.
    std::vector<double> re(16, 1.0), im(16, 2.0);
    DSPDoubleSplitComplex z{re.data(), im.data()};
    vDSP_fft_zipD(s, &z, 1, 4, kFFTDirection_Forward);
    vDSP_fft_zripD(s, &z, 1, 5, kFFTDirection_Forward);
    for (double v : re) EXPECT_EQ(v, 1.0);
    for (double v : im) EXPECT_EQ(v, 2.0);
    vDSP_destroy_fftsetupD(s);
}

TEST(FFTSetup, CreatedAndUsedFromSeveralThreads)
{
    // Planning is serialised inside; each thread uses its own set-up.
    std::vector<std::thread> threads;
    // One int per thread, so the threads write to separate memory locations; std::vector<bool>
    // packs its elements into shared storage and would not allow that.
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        // t is captured by value because the loop goes on changing it; ok can be captured by
        // reference because it outlives the joined threads.
        threads.emplace_back([t, &ok] {
            int good = 1;
            for (int round = 0; round < 5; ++round)
            {
                // The lengths are 64, 128, 256 and 512, one per thread. Repeating creation and
                // destruction gives the threads many chances to overlap in planning.
                FFTSetup s = vDSP_create_fftsetup(vDSP_Length(6 + t), kFFTRadix2);
                if (!s)
                {
                    good = 0;
                    break;
                }
                const std::size_t h = std::size_t(1) << (5 + t);
                std::vector<float> re(h, 0.0f), im(h, 0.0f);
                // re[0] is sample 0 of the real signal, so this is a unit impulse: each bin is 1,
                // or 2 after the forward scaling, and looking at re[1] is enough for a quick
                // check.
                re[0] = 1.0f;
                DSPSplitComplex z{re.data(), im.data()};
                vDSP_fft_zrip(s, &z, 1, vDSP_Length(6 + t), kFFTDirection_Forward);
                if (std::fabs(re[1] - 2.0f) > 1e-5f) good = 0;
                vDSP_destroy_fftsetup(s);
            }
            ok[std::size_t(t)] = good;
        });
    }
    // The verdicts may be read only after the joins, which also order the threads' writes before
    // the loop below.
    for (auto& th : threads) th.join();
    for (int v : ok) EXPECT_EQ(v, 1);
}

} // namespace

// ---------------------------------------------------------------------------
// Every path through the set-up (FFTW's split-array plans on the caller's
// arrays, the two-half real transform, the copy path for strides, misaligned
// arrays and the smallest lengths), checked on chosen bins against a DFT sum.

namespace
{

// Storage starting `offset` elements after a 64-byte boundary.
template <typename T>
struct Placed
{
    std::vector<T> storage;
    // Points into storage, so a copied Placed would still refer to the source object's buffer.
    T* p;
    // The 64 / sizeof(T) extra elements make room for the shift up to the boundary, which is less
    // than 64 bytes, and offset makes room for the deliberate misalignment.
    Placed(std::size_t n, std::size_t offset, T fill) : storage(n + offset + 64 / sizeof(T), fill)
    {
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(storage.data());
        // Rounds the address up to a multiple of 64, then steps past it. A base ending in 0x10
        // moves up to 0x40; with offset 1 and float, p then ends in 0x44.
        p = reinterpret_cast<T*>((base + 63) & ~std::uintptr_t(63)) + offset;
    }
};

struct Layout
{
    const char* name;
    // Offsets in elements from a 64-byte boundary, for input A and output C. When inPlace is set
    // the result goes back into A, and the C values have no effect on it.
    std::size_t offsetA, offsetC;
    vDSP_Stride strideA, strideC;
    bool inPlace;
};

const Layout kLayouts[] = {
    {"aligned", 0, 0, 1, 1, false},        {"in place", 0, 0, 1, 1, true},
    {"input misaligned", 1, 0, 1, 1, false}, {"output misaligned", 0, 1, 1, 1, false},
    {"in place misaligned", 1, 1, 1, 1, true}, {"strided", 0, 0, 2, 3, false},
    {"in place strided", 0, 0, 2, 2, true},
};

// Indices to check among count values: the ends, the middle and a spread.
std::vector<std::size_t> checkedIndices(std::size_t count)
{
    // Each checked bin costs a sum over n terms, so a sample is taken instead of the full range.
    // Small counts yield repeated indices, which do no harm.
    std::vector<std::size_t> k;
    for (std::size_t i : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(3), count / 4, count / 2 - 1, count / 2,
                          count / 2 + 1, count - 1})
        if (i < count) k.push_back(i);
    // Gives 7, 26, 83, 254, 767, 2306 and so on, a spread of both odd and even indices.
    for (std::size_t i = 7; i < count; i = i * 3 + 5) k.push_back(i);
    return k;
}

// e^(2 pi i m / n) for m < n, in long double.
std::vector<std::complex<long double>> unitRoots(std::size_t n)
{
    const long double pi = 3.141592653589793238462643383279502884L;
    std::vector<std::complex<long double>> w(n);
    for (std::size_t m = 0; m < n; ++m)
    {
        const long double a = 2 * pi * (long double)m / (long double)n;
        w[m] = std::complex<long double>(std::cos(a), std::sin(a));
    }
    return w;
}

// sum_j x[j] e^(sign 2 pi i j k / n) over the roots w of unitRoots(n).
std::complex<long double> dftBin(const std::vector<std::complex<long double>>& x, const std::vector<std::complex<long double>>& w,
                                 std::size_t k, int sign)
{
    const std::size_t n = x.size();
    std::complex<long double> sum = 0;
    std::size_t m = 0;
    for (std::size_t j = 0; j < n; ++j)
    {
        // The table holds the positive angles; the forward direction takes conjugates, so one
        // table serves both. x and w must have the same length, and k must be below it for the
        // single subtraction that follows.
        sum += x[j] * (sign > 0 ? w[m] : std::conj(w[m]));
        m += k;
        if (m >= n) m -= n;
    }
    return sum;
}

} // namespace

TYPED_TEST(FFT, EveryPathMatchesTheDFT)
{
    using T = TypeParam;
    using F = Fft<T>;
    using Cl = std::complex<long double>;
    const vDSP_Length maxLog2 = 15;
    // A single set-up for 32768 points serves all the lengths below.
    auto s = F::create(maxLog2);
    ASSERT_NE(s, nullptr);
    // Lies outside the signal's range of about -1.25 to 1.25, so a stray write into a gap is
    // noticeable.
    const T fill = T(7);
    for (vDSP_Length l : {1u, 2u, 3u, 4u, 6u, 11u, 12u, 13u, 14u, 15u})
    {
        const std::size_t n = std::size_t(1) << l, h = n / 2;
        // Absolute error bound for values of unit size summed over n terms.
        const double bound = 16.0 * std::numeric_limits<T>::epsilon() * double(l + 1) * std::sqrt(double(n));
        const std::vector<Cl> w = unitRoots(n);
        for (const Layout& lay : kLayouts)
        {
            for (int op = 0; op < 4; ++op) // real forward, real inverse, complex forward, complex inverse
            {
                SCOPED_TRACE(::testing::Message() << "n " << n << ", " << lay.name << ", operation " << op);
                const bool real = op < 2;
                // Real transforms work on h packed elements, complex ones on n.
                const std::size_t count = real ? h : n;
                const vDSP_Stride sc = lay.inPlace ? lay.strideA : lay.strideC;
                Placed<T> aRe(count * lay.strideA, lay.offsetA, fill), aIm(count * lay.strideA, lay.offsetA, fill);
                Placed<T> cRe(count * sc, lay.offsetC, fill), cIm(count * sc, lay.offsetC, fill);
                // The seeds differ between real and imaginary parts and between operations, so
                // swapped arrays cannot pass unnoticed through equal data.
                const std::vector<T> xr = signal<T>(count, int(l) + op), xi = signal<T>(count, int(l) + op + 9);
                for (std::size_t j = 0; j < count; ++j)
                {
                    aRe.p[j * lay.strideA] = xr[j];
                    aIm.p[j * lay.strideA] = xi[j];
                }
                typename F::Split a{aRe.p, aIm.p}, c{cRe.p, cIm.p};
                // The array to check: the input itself when working in place, otherwise C.
                typename F::Split* out = lay.inPlace ? &a : &c;
                const FFTDirection dir = (op % 2) ? kFFTDirection_Inverse : kFFTDirection_Forward;
                if (real)
                {
                    if (lay.inPlace) F::zrip(s, &a, lay.strideA, l, dir);
                    else F::zrop(s, &a, lay.strideA, &c, sc, l, dir);
                }
                else
                {
                    if (lay.inPlace) F::zip(s, &a, lay.strideA, l, dir);
                    else F::zop(s, &a, lay.strideA, &c, sc, l, dir);
                }

                // Expected values at chosen output indices.
                std::vector<Cl> x(n);
                if (op == 0)
                    for (std::size_t j = 0; j < h; ++j)
                    {
                        // For the real forward case xr and xi are the even and odd samples of one
                        // real signal, as ctoz would have split them.
                        x[2 * j] = xr[j];
                        x[2 * j + 1] = xi[j];
                    }
                else if (op == 1) // the whole spectrum of the packed one
                {
                    x[0] = xr[0];
                    x[h] = xi[0];
                    for (std::size_t k = 1; k < h; ++k)
                    {
                        x[k] = Cl(xr[k], xi[k]);
                        // The spectrum of a real signal is conjugate symmetric, so the upper half
                        // follows from the packed lower half. For n = 8, bins 5, 6 and 7 mirror 3,
                        // 2 and 1, while bins 0 and 4 were set from element 0.
                        x[n - k] = std::conj(x[k]);
                    }
                }
                else
                    for (std::size_t j = 0; j < n; ++j) x[j] = Cl(xr[j], xi[j]);

                const vDSP_Stride so = lay.inPlace ? lay.strideA : sc;
                double worst = 0;
                for (std::size_t k : checkedIndices(count))
                {
                    Cl want;
                    // Operation 1 yields time samples, with sample 2k in realp and 2k + 1 in
                    // imagp. Its sums are real by symmetry, so taking the real part discards
                    // nothing but rounding.
                    if (op == 0)
                    {
                        want = 2.0L * dftBin(x, w, k, -1);
                        // Element 0 of the packed output holds two real bins, DC and bin h, each
                        // with the factor of 2.
                        if (k == 0) want = Cl(2 * dftBin(x, w, 0, -1).real(), 2 * dftBin(x, w, h, -1).real());
                    }
                    else if (op == 1)
                        want = Cl(dftBin(x, w, 2 * k, +1).real(), dftBin(x, w, 2 * k + 1, +1).real());
                    else
                        want = dftBin(x, w, k, op == 2 ? -1 : +1);
                    const Cl got(out->realp[k * so], out->imagp[k * so]);
                    worst = std::max(worst, double(std::abs(got - want)));
                }
                // The real inverse gets twice the allowance, as nearly every packed bin enters the
                // sum twice, once as its conjugate. For float and 2048 points the basic bound is
                // about 0.001.
                EXPECT_LT(worst, bound * (op == 1 ? 2.0 : 1.0));

                // Gaps of strided output and out-of-place input stay as they were.
                for (std::size_t j = 0; j < count * so; ++j)
                    if (j % std::size_t(so) != 0)
                    {
                        ASSERT_EQ(out->realp[j], fill);
                        ASSERT_EQ(out->imagp[j], fill);
                    }
                // Only the out-of-place calls have an input to preserve; in place, A already holds
                // the result.
                if (!lay.inPlace)
                    for (std::size_t j = 0; j < count; ++j)
                    {
                        ASSERT_EQ(aRe.p[j * lay.strideA], xr[j]) << "input kept";
                        ASSERT_EQ(aIm.p[j * lay.strideA], xi[j]) << "input kept";
                    }
            }
        }
    }
    F::destroy(s);
}

// The fast paths compute the same values on every call, and agree closely
// with the copy path that misaligned arrays take.
TYPED_TEST(FFT, RepeatableAndAgreesAcrossPaths)
{
    using T = TypeParam;
    using F = Fft<T>;
    for (vDSP_Length l : {5u, 12u, 14u})
    {
        SCOPED_TRACE(l);
        const std::size_t n = std::size_t(1) << l, h = n / 2;
        auto s = F::create(l);
        const std::vector<T> xr = signal<T>(h, 3), xi = signal<T>(h, 4);
        // The a arrays start on a 64-byte boundary and the b arrays one element past it, so the
        // same data can be run both ways.
        Placed<T> aRe(h, 0, 0), aIm(h, 0, 0), bRe(h, 1, 0), bIm(h, 1, 0);
        std::vector<T> first;
        for (int run = 0; run < 2; ++run)
        {
            // Reloaded for each run, because the in-place transform replaced the data.
            std::copy(xr.begin(), xr.end(), aRe.p);
            std::copy(xi.begin(), xi.end(), aIm.p);
            typename F::Split a{aRe.p, aIm.p};
            F::zrip(s, &a, 1, l, kFFTDirection_Forward);
            std::vector<T> got(aRe.p, aRe.p + h);
            // The imaginary parts follow the real ones, so first[k] is the real and first[h + k]
            // the imaginary part of element k.
            got.insert(got.end(), aIm.p, aIm.p + h);
            if (run == 0) first = got;
            else EXPECT_EQ(got, first);
        }
        std::copy(xr.begin(), xr.end(), bRe.p);
        std::copy(xi.begin(), xi.end(), bIm.p);
        typename F::Split b{bRe.p, bIm.p};
        F::zrip(s, &b, 1, l, kFFTDirection_Forward);
        // Starting the scale at 1 keeps the quotient defined and makes the bound absolute for
        // small spectra.
        double worst = 0, scale = 1;
        for (std::size_t k = 0; k < h; ++k)
        {
            worst = std::max({worst, double(std::abs(bRe.p[k] - first[k])), double(std::abs(bIm.p[k] - first[h + k]))});
            scale = std::max({scale, double(std::abs(first[k])), double(std::abs(first[h + k]))});
        }
        // The two alignments may round differently, so this is a tolerance, unlike the exact match
        // demanded between repeated runs.
        EXPECT_LT(worst / scale, F::tolerance());
        F::destroy(s);
    }
}
