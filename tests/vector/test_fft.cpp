// FFT transforms: lengths, scalings, a naive DFT reference, round trips and
// the promise that executing never allocates.
#include "vector/DVNDispatch.h"
#include "vector/DVNFFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Allocation counter: every heap allocation of the process passes through
// here (operator new, FFTW and the platform layer all end in malloc). Not
// under the sanitizers, which own the allocator themselves.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define DVN_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Clang answers through __has_feature, GCC through its __SANITIZE macros. Both defines have the
// same text, so it is no error if both take effect.
#define DVN_SANITIZED 1
#endif

#ifndef DVN_SANITIZED
extern "C" {
// The glibc names behind the public allocation functions. The replacements below must forward to
// these, since calling malloc from within malloc would recurse without end. This ties the counting
// build to glibc.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace
{
// Constant-initialised, so it is usable when malloc is called before the program's own
// initialisers have run.
std::atomic<long> gAllocations{0};
}

extern "C" {
// Defined in the test program, this takes the place of the C library's malloc for the whole
// process, so calls made inside FFTW or operator new are counted too. The count rises before the
// call, so failed requests count as well. Relaxed order is enough, because the tests use the
// number alone and do not order other memory by it.
void* malloc(size_t n)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t s)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, s);
}
void* realloc(void* p, size_t n)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void* memalign(size_t a, size_t n)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(a, n);
}
void* aligned_alloc(size_t a, size_t n)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(a, n);
}
int posix_memalign(void** p, size_t a, size_t n)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    *p = __libc_memalign(a, n);
    return *p != nullptr || n == 0 ? 0 : 12 /* ENOMEM */;
}
// Releases are passed on without counting, because the promise under test is about allocating.
void free(void* p)
{
    __libc_free(p);
}
}
#else
namespace
{
// Keeps the name available so that the tests compile under the sanitizers. Nothing increments it
// there, which is why the two counting tests skip themselves.
std::atomic<long> gAllocations{0};
}
#endif

using namespace vDVN_FFT;

namespace
{

template <typename T>
class FFT : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(FFT, SampleTypes);

// Draws in double and then narrows, so float and double tests see the same signal up to rounding.
// The same n and seed give the same signal, so a failure can be repeated.
template <typename T>
std::vector<T> randomSignal(unsigned int n, unsigned int seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<T> v(n);
    for (T& x : v)
        x = T(u(rng));
    return v;
}

// Naive DFT in long double; sign -1 forward (unscaled), +1 inverse (unscaled).
void naiveDFT(const std::vector<long double>& re, const std::vector<long double>& im, int sign,
              std::vector<long double>& outRe, std::vector<long double>& outIm)
{
    const size_t n = re.size();
    const long double pi = 3.141592653589793238462643383279502884L;
    // The angle depends on k * j modulo n alone, so n table entries replace n * n sine and cosine
    // calls, and angles stay within one turn. For n = 8, k = 3, j = 5 the entry is 15 % 8 = 7.
    std::vector<long double> cosTable(n), sinTable(n);
    for (size_t m = 0; m < n; ++m)
    {
        const long double w = sign * 2 * pi * (long double)m / (long double)n;
        cosTable[m] = std::cos(w);
        sinTable[m] = std::sin(w);
    }
    outRe.assign(n, 0);
    outIm.assign(n, 0);
    for (size_t k = 0; k < n; ++k)
        for (size_t j = 0; j < n; ++j)
        {
            const size_t m = (k * j) % n;
            outRe[k] += re[j] * cosTable[m] - im[j] * sinTable[m];
            outIm[k] += re[j] * sinTable[m] + im[j] * cosTable[m];
        }
}

template <typename T>
std::vector<long double> wide(const std::vector<T>& v)
{
    return std::vector<long double>(v.begin(), v.end());
}

// Error bound for a length-n transform whose result has magnitude up to `scale`.
template <typename T>
double tolerance(unsigned int n, long double scale)
{
    // Rounding error of an FFT grows with the number of stages, hence log2(n); the + 1 keeps the
    // bound above zero for n = 1. For float, n = 1024 and scale 1 this is 8 * 1.19e-7 * 11, about
    // 1.05e-5.
    return 8.0 * std::numeric_limits<T>::epsilon() * (std::log2(double(n)) + 1.0) * double(scale);
}

template <typename T>
long double maxAbs(const std::vector<long double>& a, const std::vector<long double>& b)
{
    long double m = 0;
    for (long double x : a)
        m = std::max(m, std::abs(x));
    for (long double x : b)
        m = std::max(m, std::abs(x));
    // The floor of 1 keeps the tolerance from shrinking to nothing when a result is small or zero,
    // as may happen at length 1.
    return std::max(m, (long double)1);
}

// Stricter than ==: +0 and -0 differ, while NaNs with equal bits match. The sizes are compared
// first so that memcmp stays inside both arrays. Used where two routes to a result must agree
// exactly, not just within a tolerance.
template <typename T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

const unsigned int kLengths[] = {1, 2, 4, 8, 16, 32, 64, 256, 1024};

// ---------------------------------------------------------------------------

TYPED_TEST(FFT, LengthsThatAreNotAPowerOfTwoAreRefused)
{
    using T = TypeParam;
    // The large values have the top bit set together with others, so a check that lost the high
    // bits or shifted past them could show; 0x80000000 alone is left out because it is a power of
    // two.
    for (unsigned int length : {0u, 3u, 6u, 1000u, 1023u, 1025u, 0x80000001u, 0xC0000000u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(length);
        // Takes the construction as a callable so that the exception arises inside the try block.
        // Another exception type, such as a failed allocation, would pass the handler and fail the
        // test, so a bad length has to be refused before it is used as a size.
        auto expectRefused = [](auto make) {
            try
            {
                make();
                ADD_FAILURE() << "no exception";
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_STREQ(e.what(), "vDVN_FFT: FFT length is not a power of two");
            }
        };
        expectRefused([&] { Fwd_RtoC<T> t(length); });
        expectRefused([&] { Inv_CtoR<T> t(length); });
        expectRefused([&] { Fwd_CtoC<T> t(length); });
        expectRefused([&] { Inv_CtoC<T> t(length); });
        expectRefused([&] { FFTData<RealData, T> d(length); });
    }

    // 1024 = 2^10, so the logarithm is 10; the buffer has one element per sample, and its last one
    // is checked to start at zero. Length 1 is accepted as 2^0.
    FFTData<RealData, T> d1024(1024);
    EXPECT_EQ(d1024.mLog2Length, 10u);
    EXPECT_EQ(d1024.mLength, 1024u);
    EXPECT_EQ(d1024.mBuffer.size(), 1024u);
    EXPECT_EQ(d1024.mBuffer[1023], T(0));
    FFTData<ComplexData, T> d1(1);
    EXPECT_EQ(d1.mLog2Length, 0u);
    EXPECT_EQ(d1.mLength, 1u);
}

TYPED_TEST(FFT, ImpulseAndConstantGiveExactSpectra)
{
    using T = TypeParam;
    // Eight real samples give four packed bins. Bin 0 and the Nyquist bin of a real signal have no
    // imaginary part, so the Nyquist value is kept in im[0]. An impulse has the value 1 in every
    // bin, and 1/8 = 0.125 is exact, so equality can be tested.
    Fwd_RtoC<T> fwd(8);
    const std::vector<T> impulse{1, 0, 0, 0, 0, 0, 0, 0};
    std::vector<T> re(4, T(-9)), im(4, T(-9));
    fwd.execute(impulse.data(), re.data(), im.data());
    EXPECT_EQ(re, (std::vector<T>{1, 1, 1, 1}));
    EXPECT_EQ(im, (std::vector<T>{1, 0, 0, 0}));  // im[0] is the Nyquist bin
    fwd.executeTrue(impulse.data(), re.data(), im.data());
    EXPECT_EQ(re, (std::vector<T>{0.125, 0.125, 0.125, 0.125}));
    EXPECT_EQ(im, (std::vector<T>{0.125, 0, 0, 0}));

    const std::vector<T> ones(8, T(1));
    fwd.execute(ones.data(), re.data(), im.data());
    for (unsigned int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(re[k], k == 0 ? 8.0 : 0.0, 1e-6);
        EXPECT_NEAR(im[k], 0.0, 1e-6);
    }
    fwd.executeTrue(ones.data(), re.data(), im.data());
    EXPECT_NEAR(re[0], 1.0, 1e-7);

    // Complex impulse at index 0: N ones and N zeros, and back.
    Fwd_CtoC<T> cf(16);
    Inv_CtoC<T> ci(16);
    std::vector<T> xr(16, T(0)), xi(16, T(0)), yr(16), yi(16), zr(16), zi(16);
    xr[0] = 1;
    cf.execute(xr.data(), xi.data(), yr.data(), yi.data());
    EXPECT_EQ(yr, std::vector<T>(16, T(1)));
    EXPECT_EQ(yi, std::vector<T>(16, T(0)));
    ci.execute(yr.data(), yi.data(), zr.data(), zi.data());
    EXPECT_EQ(zr, xr);
    EXPECT_EQ(zi, xi);
}

TYPED_TEST(FFT, RealForwardMatchesNaiveDFT)
{
    using T = TypeParam;
    for (unsigned int n : kLengths)
    {
        SCOPED_TRACE(n);
        const std::vector<T> x = randomSignal<T>(n, n);
        std::vector<long double> Xr, Xi;
        naiveDFT(wide(x), std::vector<long double>(n, 0), -1, Xr, Xi);
        const double tol = tolerance<T>(n, maxAbs<T>(Xr, Xi));

        const unsigned int h = std::max(1u, n / 2);
        Fwd_RtoC<T> fwd(n);
        std::vector<T> re(h), im(h), reT(h), imT(h);
        fwd.execute(x.data(), re.data(), im.data());
        fwd.executeTrue(x.data(), reT.data(), imT.data());
        for (unsigned int k = 0; k < h; ++k)
        {
            const long double expRe = Xr[k];
            // The packed im[0] is compared with the Nyquist bin n/2. For n = 2 there is one packed
            // pair, x0 + x1 and x0 - x1; for n = 1 no Nyquist bin exists and 0 is expected.
            const long double expIm = k == 0 ? (n > 1 ? Xr[n / 2] : 0.0L) : Xi[k];
            EXPECT_NEAR(re[k], expRe, tol) << "bin " << k;
            EXPECT_NEAR(im[k], expIm, tol) << "bin " << k;
            EXPECT_NEAR(reT[k], expRe / n, tol / n) << "bin " << k;
            EXPECT_NEAR(imT[k], expIm / n, tol / n) << "bin " << k;
        }
    }
}

TYPED_TEST(FFT, ComplexTransformsMatchNaiveDFT)
{
    using T = TypeParam;
    for (unsigned int n : kLengths)
    {
        SCOPED_TRACE(n);
        const std::vector<T> xr = randomSignal<T>(n, 2 * n), xi = randomSignal<T>(n, 2 * n + 1);
        const std::vector<T> xrCopy = xr, xiCopy = xi;
        Fwd_CtoC<T> fwd(n);
        Inv_CtoC<T> inv(n);

        for (int sign : {-1, +1})
        {
            std::vector<long double> Yr, Yi;
            naiveDFT(wide(xr), wide(xi), sign, Yr, Yi);
            const double tol = tolerance<T>(n, maxAbs<T>(Yr, Yi));
            std::vector<T> plainRe(n), plainIm(n), rawRe(n), rawIm(n), trueRe(n), trueIm(n);
            if (sign < 0)
            {
                fwd.execute(xr.data(), xi.data(), plainRe.data(), plainIm.data());
                fwd.executeRaw(xr.data(), xi.data(), rawRe.data(), rawIm.data());
                fwd.executeTrue(xr.data(), xi.data(), trueRe.data(), trueIm.data());
            }
            else
            {
                inv.execute(xr.data(), xi.data(), plainRe.data(), plainIm.data());
                inv.executeRaw(xr.data(), xi.data(), rawRe.data(), rawIm.data());
                inv.executeTrue(xr.data(), xi.data(), trueRe.data(), trueIm.data());
            }
            // Each form is the unnormalised sum times its reported factor.
            const T sPlain = sign < 0 ? fwd.getScale(ExecuteScaling) : inv.getScale(ExecuteScaling);
            const T sTrue = sign < 0 ? fwd.getScale(TrueScaling) : inv.getScale(TrueScaling);
            for (unsigned int k = 0; k < n; ++k)
            {
                // The raw form has no factor, so it is compared with the plain sum; for the other
                // two both the value and the tolerance are multiplied by the factor that getScale
                // reports. This ties getScale to what the transforms do.
                EXPECT_NEAR(rawRe[k], Yr[k], tol);
                EXPECT_NEAR(rawIm[k], Yi[k], tol);
                EXPECT_NEAR(plainRe[k], Yr[k] * sPlain, tol * sPlain);
                EXPECT_NEAR(plainIm[k], Yi[k] * sPlain, tol * sPlain);
                EXPECT_NEAR(trueRe[k], Yr[k] * sTrue, tol * sTrue);
                EXPECT_NEAR(trueIm[k], Yi[k] * sTrue, tol * sTrue);
            }
        }
        EXPECT_TRUE(sameBits(xr, xrCopy));  // inputs are read only
        EXPECT_TRUE(sameBits(xi, xiCopy));
    }
}

TYPED_TEST(FFT, RealInverseMatchesNaiveDFTAndLeavesItsInput)
{
    using T = TypeParam;
    for (unsigned int n : kLengths)
    {
        // Length 1 has no half spectrum to unpack (n / 2 is 0) and is covered by its own test.
        if (n < 2)
            continue;
        SCOPED_TRACE(n);
        const unsigned int h = n / 2;
        // A random packed spectrum and its full Hermitian form.
        const std::vector<T> re = randomSignal<T>(h, 3 * n), im = randomSignal<T>(h, 3 * n + 1);
        std::vector<long double> fr(n), fi(n);
        // Unpacks re[0] as bin 0 and im[0] as bin n/2; their imaginary parts stay 0. Each
        // remaining bin k gets its conjugate at n - k, which makes the output real: for n = 8,
        // bins 1 to 3 are mirrored to 7 to 5.
        fr[0] = re[0];
        fr[h] = im[0];
        for (unsigned int k = 1; k < h; ++k)
        {
            fr[k] = re[k];
            fi[k] = im[k];
            fr[n - k] = re[k];
            fi[n - k] = -(long double)im[k];
        }
        std::vector<long double> xr, xi;
        naiveDFT(fr, fi, +1, xr, xi);
        const double tol = tolerance<T>(n, maxAbs<T>(xr, xr));

        Inv_CtoR<T> inv(n);
        const std::vector<T> reCopy = re, imCopy = im;
        std::vector<T> plain(n), raw(n), tr(n);
        inv.execute(re.data(), im.data(), plain.data());
        inv.executeRaw(re.data(), im.data(), raw.data());
        inv.executeTrue(re.data(), im.data(), tr.data());
        for (unsigned int j = 0; j < n; ++j)
        {
            EXPECT_NEAR(raw[j], xr[j], tol);
            EXPECT_NEAR(tr[j], xr[j], tol);
            EXPECT_NEAR(plain[j], xr[j] / n, tol / n);
        }
        EXPECT_TRUE(sameBits(re, reCopy));
        EXPECT_TRUE(sameBits(im, imCopy));

        // The interleaved form gives the same numbers, also in place.
        std::vector<T> packed(n);
        for (unsigned int k = 0; k < h; ++k)
        {
            packed[2 * k] = re[k];
            packed[2 * k + 1] = im[k];
        }
        std::vector<T> viaInterleaved(n);
        // Takes one packed array with real parts at even and imaginary parts at odd positions. The
        // second call below reads and writes the same array, so the transform must not overwrite
        // input that it still needs.
        inv.execute(packed.data(), viaInterleaved.data());
        EXPECT_TRUE(sameBits(viaInterleaved, plain));
        inv.execute(packed.data(), packed.data());
        EXPECT_TRUE(sameBits(packed, plain));
    }
}

TYPED_TEST(FFT, RoundTripsWithTheirScaleFactors)
{
    using T = TypeParam;
    for (unsigned int n : kLengths)
    {
        SCOPED_TRACE(n);
        const unsigned int h = std::max(1u, n / 2);
        const std::vector<T> x = randomSignal<T>(n, 5 * n);
        // Sized for the raw round trip, whose values are n times the signal; the scaled round
        // trips use tol / n.
        const double tol = tolerance<T>(n, 1.0) * n;
        Fwd_RtoC<T> fwd(n);
        Inv_CtoR<T> inv(n);
        std::vector<T> re(h), im(h), y(n);

        // execute leaves the forward unscaled and puts 1/n in the inverse; executeTrue does the
        // opposite. A pair from the same convention therefore returns the signal, while mixing
        // them would leave a factor of n or 1/n.
        fwd.execute(x.data(), re.data(), im.data());
        inv.execute(re.data(), im.data(), y.data());
        for (unsigned int j = 0; j < n; ++j)
            EXPECT_NEAR(y[j], x[j], tol / n);

        fwd.executeTrue(x.data(), re.data(), im.data());
        inv.executeTrue(re.data(), im.data(), y.data());
        for (unsigned int j = 0; j < n; ++j)
            EXPECT_NEAR(y[j], x[j], tol / n);

        fwd.executeRaw(x.data(), re.data(), im.data());
        inv.executeRaw(re.data(), im.data(), y.data());
        const T back = fwd.getScale(ExecuteScaling) * inv.getScale(ExecuteScaling);
        for (unsigned int j = 0; j < n; ++j)
        {
            EXPECT_NEAR(y[j], T(n) * x[j], tol);
            EXPECT_NEAR(y[j] * back, x[j], tol / n);
        }

        // Complex round trip in both conventions.
        Fwd_CtoC<T> cf(n);
        Inv_CtoC<T> ci(n);
        const std::vector<T> xi = randomSignal<T>(n, 5 * n + 1);
        std::vector<T> Xr(n), Xi(n), zr(n), zi(n);
        cf.executeTrue(x.data(), xi.data(), Xr.data(), Xi.data());
        ci.executeTrue(Xr.data(), Xi.data(), zr.data(), zi.data());
        for (unsigned int j = 0; j < n; ++j)
        {
            EXPECT_NEAR(zr[j], x[j], tol / n);
            EXPECT_NEAR(zi[j], xi[j], tol / n);
        }
    }
}

TYPED_TEST(FFT, ScaleFactors)
{
    using T = TypeParam;
    Fwd_RtoC<T> fr(512);
    Inv_CtoR<T> ir(512);
    Fwd_CtoC<T> fc(512);
    Inv_CtoC<T> ic(512);
    const T inv = T(1) / T(512);
    EXPECT_EQ(fr.getScale(ExecuteScaling), T(1));
    EXPECT_EQ(fr.getScale(TrueScaling), inv);
    EXPECT_EQ(ir.getScale(ExecuteScaling), inv);
    EXPECT_EQ(ir.getScale(TrueScaling), T(1));
    EXPECT_EQ(fc.getScale(ExecuteScaling), T(1));
    EXPECT_EQ(fc.getScale(TrueScaling), inv);
    EXPECT_EQ(ic.getScale(ExecuteScaling), inv);
    EXPECT_EQ(ic.getScale(TrueScaling), T(1));
    // Any value other than the execute convention selects the true one.
    EXPECT_EQ(fr.getScale(static_cast<Scaling>(7)), inv);
}

TYPED_TEST(FFT, WorkingDataFormsAgreeWithTheTransform)
{
    using T = TypeParam;
    const unsigned int n = 64, h = 32;
    const std::vector<T> x = randomSignal<T>(n, 77);
    Fwd_RtoC<T> fwd(n);
    std::vector<T> re(h), im(h);
    fwd.execute(x.data(), re.data(), im.data());

    // One-argument form: twice the result, left in the working data.
    fwd.execute(x.data());
    // Refers to the working data of fwd itself, which later calls on fwd use again, so it is read
    // before the next execute. Doubling is exact, so equality holds.
    const FFTData<RealData, T>& d = *fwd.getData();
    for (unsigned int k = 0; k < h; ++k)
    {
        EXPECT_EQ(d.mSplit.realp[k], T(2) * re[k]);
        EXPECT_EQ(d.mSplit.imagp[k], T(2) * im[k]);
    }

    // The outputs may be the input array itself.
    std::vector<T> inPlace = x;
    // The two halves of the array receive the real and imaginary parts, n/2 + n/2 = n elements, so
    // the result exactly covers the input.
    fwd.execute(inPlace.data(), inPlace.data(), inPlace.data() + h);
    EXPECT_TRUE(sameBits(std::vector<T>(inPlace.begin(), inPlace.begin() + h), re));
    EXPECT_TRUE(sameBits(std::vector<T>(inPlace.begin() + h, inPlace.end()), im));

    // The free functions on a caller's working data.
    FFTData<RealData, T> own(n);
    std::vector<T> re2(h), im2(h), y(n), yRaw(n);
    Fwd_RtoC_execute(&own, x.data(), re2.data(), im2.data());
    EXPECT_TRUE(sameBits(re2, re));
    EXPECT_TRUE(sameBits(im2, im));
    Inv_CtoR<T> inv(n);
    inv.executeRaw(re.data(), im.data(), y.data());
    // The free inverse matches executeRaw, so it applies no factor and the caller has to scale.
    Inv_CtoR_execute(&own, re.data(), im.data(), yRaw.data());
    EXPECT_TRUE(sameBits(yRaw, y));
}

TYPED_TEST(FFT, LengthOneIsTheIdentity)
{
    using T = TypeParam;
    const T x = T(0.375);
    T re = T(-1), im = T(-1), y = T(0);
    Fwd_RtoC<T> fwd(1);
    fwd.execute(&x, &re, &im);
    EXPECT_EQ(re, x);
    EXPECT_EQ(im, T(0));
    Inv_CtoR<T> inv(1);
    inv.execute(&re, &im, &y);
    EXPECT_EQ(y, x);

    Fwd_CtoC<T> cf(1);
    T xr = T(2), xi = T(-3), yr = 0, yi = 0;
    cf.execute(&xr, &xi, &yr, &yi);
    EXPECT_EQ(yr, xr);
    EXPECT_EQ(yi, xi);
}

// The inverses' executeTrue multiplies by 1 like the other scaled forms, so
// under denormals-are-zero a denormal result reads as 0 there, while
// executeRaw (no scaling step) passes it on. Length 1 moves values without
// arithmetic, which shows the step.
TYPED_TEST(FFT, InverseExecuteTrueMultipliesByOne)
{
    using T = TypeParam;
    // Computed before the sentry exists, so the product cannot be flushed to zero.
    const T tiny = std::numeric_limits<T>::denorm_min() * T(3);
    const T zero = T(0);
    Inv_CtoR<T> real(1);
    Inv_CtoC<T> complex(1);
    T raw = T(-1), scaled = T(-1), rawRe = T(-1), rawIm = T(-1), re = T(-1), im = T(-1);
    {
        // The inner scope ends the denormal modes before the checks, because with them on a
        // comparison would read tiny as zero and the expectations could not tell the two apart.
        vDVN_dazftzSentry dazftz;
        real.executeRaw(&tiny, &zero, &raw);
        real.executeTrue(&tiny, &zero, &scaled);
        complex.executeRaw(&tiny, &tiny, &rawRe, &rawIm);
        complex.executeTrue(&tiny, &tiny, &re, &im);
    }
    EXPECT_EQ(raw, tiny);
    EXPECT_EQ(rawRe, tiny);
    EXPECT_EQ(rawIm, tiny);
    EXPECT_EQ(scaled, T(0));
    EXPECT_EQ(re, T(0));
    EXPECT_EQ(im, T(0));

    // Without the denormal modes the factor 1 leaves every value as it is.
    real.executeTrue(&tiny, &zero, &scaled);
    complex.executeTrue(&tiny, &tiny, &re, &im);
    EXPECT_EQ(scaled, tiny);
    EXPECT_EQ(re, tiny);
}

TYPED_TEST(FFT, ExecutingNeverAllocates)
{
    using T = TypeParam;
#ifdef DVN_SANITIZED
    GTEST_SKIP() << "allocation counting is off under the sanitizers";
#endif
    for (unsigned int n : {2u, 256u, 4096u, 32768u})
    {
        SCOPED_TRACE(n);
        Fwd_RtoC<T> fr(n);
        Inv_CtoR<T> ir(n);
        Fwd_CtoC<T> fc(n);
        Inv_CtoC<T> ic(n);
        std::vector<T> x = randomSignal<T>(n, n), xi = randomSignal<T>(n, n + 1), re(n), im(n), y(n), yi(n);

        // The counter sees allocations made anywhere in the process.
        void* (*volatile allocate)(size_t) = std::malloc;
        // Proves that the counter works before a count of zero is relied on. The volatile pointer
        // stops the compiler from removing the malloc and free pair, which it may do for a direct
        // call.
        const long probe = gAllocations.load();
        std::free(allocate(16));
        ASSERT_EQ(gAllocations.load() - probe, 1);

        // Taken again after the probe, so the probe is not counted. From here to the final check
        // there may be only transform calls; the arrays and transforms above were created
        // beforehand.
        const long before = gAllocations.load();
        fr.execute(x.data(), re.data(), im.data());
        fr.executeRaw(x.data(), re.data(), im.data());
        fr.executeTrue(x.data(), re.data(), im.data());
        fr.execute(x.data());
        ir.execute(re.data(), im.data(), y.data());
        ir.executeRaw(re.data(), im.data(), y.data());
        ir.executeTrue(re.data(), im.data(), y.data());
        ir.execute(x.data(), y.data());
        fc.execute(x.data(), xi.data(), re.data(), im.data());
        fc.executeRaw(x.data(), xi.data(), re.data(), im.data());
        fc.executeTrue(x.data(), xi.data(), re.data(), im.data());
        ic.execute(re.data(), im.data(), y.data(), yi.data());
        ic.executeRaw(re.data(), im.data(), y.data(), yi.data());
        ic.executeTrue(re.data(), im.data(), y.data(), yi.data());
        EXPECT_EQ(gAllocations.load() - before, 0) << "allocations while executing";
    }
}

} // namespace

namespace
{

// The platform routines underneath, on every path they take: FFTW's plans on
// the caller's arrays (out of place and in place), the two-half real
// transform, and the copy path for misaligned and strided arrays.
template <typename T>
struct PlatformFFT;

template <>
struct PlatformFFT<float>
{
    using Split = DSPSplitComplex;
    static FFTSetup create(vDSP_Length l) { return vDSP_create_fftsetup(l, kFFTRadix2); }
    static void destroy(FFTSetup s) { vDSP_destroy_fftsetup(s); }
    // l is the base-2 logarithm of the length. Each in-place call works on the output that the
    // call before it wrote to c from a, so values do not build up across calls. The results are
    // not checked here; the accuracy tests use the transform classes.
    static void run(FFTSetup s, const Split* a, vDSP_Stride sa, const Split* c, vDSP_Stride sc, vDSP_Length l)
    {
        for (FFTDirection d : {kFFTDirection_Forward, kFFTDirection_Inverse})
        {
            vDSP_fft_zrop(s, a, sa, c, sc, l, d);
            vDSP_fft_zrip(s, c, sc, l, d);
            vDSP_fft_zop(s, a, sa, c, sc, l, d);
            vDSP_fft_zip(s, c, sc, l, d);
        }
    }
};

// The same sequence with the D-suffixed double-precision routines; the two must stay in step, or
// one type would cover fewer paths.
template <>
struct PlatformFFT<double>
{
    using Split = DSPDoubleSplitComplex;
    static FFTSetupD create(vDSP_Length l) { return vDSP_create_fftsetupD(l, kFFTRadix2); }
    static void destroy(FFTSetupD s) { vDSP_destroy_fftsetupD(s); }
    static void run(FFTSetupD s, const Split* a, vDSP_Stride sa, const Split* c, vDSP_Stride sc, vDSP_Length l)
    {
        for (FFTDirection d : {kFFTDirection_Forward, kFFTDirection_Inverse})
        {
            vDSP_fft_zropD(s, a, sa, c, sc, l, d);
            vDSP_fft_zripD(s, c, sc, l, d);
            vDSP_fft_zopD(s, a, sa, c, sc, l, d);
            vDSP_fft_zipD(s, c, sc, l, d);
        }
    }
};

TYPED_TEST(FFT, PlatformRoutinesNeverAllocate)
{
    using T = TypeParam;
    using P = PlatformFFT<T>;
#ifdef DVN_SANITIZED
    GTEST_SKIP() << "allocation counting is off under the sanitizers";
#endif
    // One setup made for the largest logarithm also serves the smaller ones.
    const vDSP_Length maxLog2 = 15;
    auto setup = P::create(maxLog2);
    ASSERT_NE(setup, nullptr);
    // With stride 2 and offset 1 the last element used is 1 + 2 * (n - 1) = 2n - 1, so 2n + 16
    // elements suffice.
    const size_t n = size_t(1) << maxLog2;
    // 64-byte aligned storage, used at offsets 0 (aligned) and 1 (misaligned).
    DVNArray<T> are(unsigned(2 * n + 16), true), aim(unsigned(2 * n + 16), true), cre(unsigned(2 * n + 16), true),
        cim(unsigned(2 * n + 16), true);
    const std::vector<T> x = randomSignal<T>(unsigned(2 * n + 16), 5);
    for (vDSP_Length l : {2u, 3u, 8u, 11u, 12u, 13u, 14u, 15u})
    {
        SCOPED_TRACE(l);
        for (size_t offset : {size_t(0), size_t(1)})
            for (vDSP_Stride stride : {vDSP_Stride(1), vDSP_Stride(2)})
            {
                // Refilled before the count is taken, so that each combination starts from the
                // same input.
                std::copy(x.begin(), x.end(), are.data());
                std::copy(x.begin(), x.end(), aim.data());
                const typename P::Split a{are.data() + offset, aim.data() + offset}, c{cre.data() + offset, cim.data() + offset};
                const long before = gAllocations.load();
                P::run(setup, &a, stride, &c, stride, l);
                EXPECT_EQ(gAllocations.load() - before, 0) << "allocations while executing";
            }
    }
    P::destroy(setup);
}

} // namespace
