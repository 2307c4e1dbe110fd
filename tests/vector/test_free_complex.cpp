// vDVN_ free functions on complex vectors.

#include "free_test_support.h"

#include <complex>

namespace
{
template <typename T>
using CV = std::vector<std::complex<T>>;

// Split operands of n elements in separate arrays.
template <typename T>
struct SplitVec
{
    // Parallel arrays: re[k] and im[k] together form element k, so both must keep the same length.
    std::vector<T> re, im;
    // Copies the parts out, so the source vector stays intact and can still serve for computing
    // expected values.
    explicit SplitVec(std::vector<std::complex<T>> v)
    {
        for (const auto& z : v)
        {
            re.push_back(z.real());
            im.push_back(z.imag());
        }
    }
    // The record only points into this object's arrays. It is valid while the object lives and its
    // vectors are not resized, and whatever a call writes through it can be read back with at().
    DVNSplitComplex<T> split() { return DVNSplitComplex<T>{re.data(), im.data()}; }
    std::complex<T> at(std::size_t k) const { return {re[k], im[k]}; }
};
} // namespace

// The type list is defined per source file, so it is needed here too, ahead of the first typed
// test.
TYPED_TEST_SUITE(BaselineKernelTyped, RealTypes);

TYPED_TEST(BaselineKernelTyped, ConversionsAndMagnitude)
{
    using T = TypeParam;
    const T inter[] = {T(1), T(2), T(3), T(4)};
    T re[2], im[2];
    // Splits pairs stored side by side: 1, 2, 3, 4 becomes real parts 1, 3 and imaginary parts 2,
    // 4. The count is in complex elements, not scalars, so 2 consumes four values.
    vDVN_vComplexToReal(inter, re, im, 2);
    EXPECT_TRUE(arraysNear({T(1), T(3)}, re));
    EXPECT_TRUE(arraysNear({T(2), T(4)}, im));

    const DVNComplex<T> c[] = {{T(5), T(6)}, {T(7), T(8)}};
    vDVN_vComplexToReal(c, re, im, 2);
    EXPECT_TRUE(arraysNear({T(5), T(7)}, re));
    EXPECT_TRUE(arraysNear({T(6), T(8)}, im));
    T r2[2], i2[2];
    DVNSplitComplex<T> dst{r2, i2};
    vDVN_vComplexToReal(c, &dst, 2);
    EXPECT_EQ(dst.realp, r2); // the record is not changed
    EXPECT_TRUE(arraysNear({T(5), T(7)}, r2));
    EXPECT_TRUE(arraysNear({T(6), T(8)}, i2));

    const T sr[] = {T(1), T(3)}, si[] = {T(2), T(4)};
    DVNComplex<T> back[2];
    // The way back. Viewing the result as a flat scalar array also checks the storage order, real
    // before imaginary with no padding between.
    vDVN_vRealToComplex(sr, si, back, 2);
    EXPECT_TRUE(arraysNear({T(1), T(2), T(3), T(4)}, reinterpret_cast<const T*>(back)));

    const T ar[] = {T(3)}, ai[] = {T(-4)};
    T mag[1];
    // A 3-4-5 triangle: sqrt(9 + 16) = 5.
    vDVN_zvAbs(ar, ai, mag, 1);
    EXPECT_NEAR(mag[0], T(5), relTol<T>());
}

TYPED_TEST(BaselineKernelTyped, ExpComplex)
{
    using T = TypeParam;
    // Rounded to T, so its sine is tiny but not exactly zero; outIm[0] is therefore compared with
    // a tolerance.
    const T pi = T(3.14159265358979323846);
    const T re[] = {T(0), T(1)}, im[] = {pi, T(0.5)};
    T mag[2], outRe[2], outIm[2];
    // Yields the magnitude e^re and the two parts e^re * cos(im) and e^re * sin(im). Element 0 is
    // e^(i pi) = -1 with magnitude 1.
    vDVN_vExpComplex(re, im, mag, outRe, outIm, 2);
    EXPECT_NEAR(mag[0], T(1), relTol<T>());
    EXPECT_NEAR(outRe[0], T(-1), relTol<T>());
    EXPECT_NEAR(outIm[0], T(0), T(4) * relTol<T>());
    const std::complex<T> e = std::exp(std::complex<T>(T(1), T(0.5)));
    EXPECT_NEAR(mag[1], std::exp(T(1)), T(4) * relTol<T>());
    EXPECT_NEAR(outRe[1], e.real(), T(4) * relTol<T>());
    EXPECT_NEAR(outIm[1], e.imag(), T(4) * relTol<T>());
}

// a = 1 + 2i, b = 3 + 4i gives -5 + 10i in every form: no conjugation.
TYPED_TEST(BaselineKernelTyped, MultiplyEveryForm)
{
    using T = TypeParam;
    // 1 * 3 - 2 * 4 = -5 and 1 * 4 + 2 * 3 = 10. Conjugating b would give 11 + 2i instead, so a
    // wrong sign cannot pass.
    const std::complex<T> expected(T(-5), T(10));

    const DVNComplex<T> ia[] = {{T(1), T(2)}}, ib[] = {{T(3), T(4)}};
    DVNComplex<T> ic[1] = {};
    vDVN_zvMul(ia, ib, ic, 1);
    EXPECT_EQ(std::complex<T>(ic[0].real, ic[0].imag), expected);

    SplitVec<T> a(CV<T>{{T(1), T(2)}}), b(CV<T>{{T(3), T(4)}}), c(CV<T>{{T(0), T(0)}});
    // Const applies to the pointers in the record, not to the arrays they address, so sc can still
    // receive the product.
    const DVNSplitComplex<T> sa = a.split(), sb = b.split(), sc = c.split();
    vDVN_zvMul(&sa, &sb, &sc, 1);
    EXPECT_EQ(c.at(0), expected);

    SplitVec<T> d(CV<T>{{T(0), T(0)}});
    vDVN_zvMul(a.re.data(), a.im.data(), b.re.data(), b.im.data(), d.re.data(), d.im.data(), 1);
    EXPECT_EQ(d.at(0), expected);

    SplitVec<T> io(CV<T>{{T(1), T(2)}});
    DVNSplitComplex<T> sio = io.split();
    // The form with two records overwrites its first operand, hence a fresh copy of a in io.
    vDVN_zvMul(&sio, &sb, 1);
    EXPECT_EQ(io.at(0), expected);
}

TYPED_TEST(BaselineKernelTyped, AddAndMultiplyLonger)
{
    using T = TypeParam;
    std::vector<std::complex<T>> av, bv;
    // Eleven elements leave a remainder for any block of 2, 4, 8 or 16. The values are multiples
    // of a quarter and small, so sums and products are exact and can be compared with equality.
    for (int k = 0; k < 11; ++k)
    {
        av.emplace_back(T(k) * T(0.5) - T(2), T(3) - T(k));
        bv.emplace_back(T(1) - T(k) * T(0.25), T(k % 3) - T(1));
    }
    // sum and prod start as copies of av only to get the right length; the calls overwrite them.
    SplitVec<T> a(av), b(bv), sum(av), prod(av);
    vDVN_zvAdd(a.re.data(), a.im.data(), b.re.data(), b.im.data(), sum.re.data(), sum.im.data(), 11);
    vDVN_zvMul(a.re.data(), a.im.data(), b.re.data(), b.im.data(), prod.re.data(), prod.im.data(), 11);
    for (std::size_t k = 0; k < av.size(); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(sum.at(k), av[k] + bv[k]);
        // Computed from av and bv, which the calls cannot reach, so damage to the split inputs
        // would not shift the expected value.
        const std::complex<T> p(av[k].real() * bv[k].real() - av[k].imag() * bv[k].imag(),
                                av[k].real() * bv[k].imag() + av[k].imag() * bv[k].real());
        EXPECT_EQ(prod.at(k), p);
    }
}

// Packed layout: element 0 holds DC (real) and Nyquist (imaginary), which
// accumulate as two real products. Worked values: a = (2, 3), b = (5, 7),
// c = (1, 1) gives (11, 22) packed and (-10, 30) as a complex number.
TYPED_TEST(BaselineKernelTyped, MulAddPackedAndUnpacked)
{
    using T = TypeParam;
    struct PackCase
    {
        bool packed;
        std::complex<T> c0;
    };
    // Packed: 1 + 2 * 5 = 11 and 1 + 3 * 7 = 22. Complex: 1 + 10 - 21 = -10 and 1 + 14 + 15 = 30.
    for (const PackCase& pc : {PackCase{true, {T(11), T(22)}}, PackCase{false, {T(-10), T(30)}}})
    {
        SCOPED_TRACE(pc.packed);
        // Separate arrays, n = 2: element 1 always gets the full complex product.
        SplitVec<T> a(CV<T>{{T(2), T(3)}, {T(2), T(3)}}), b(CV<T>{{T(5), T(7)}, {T(5), T(7)}}), c(CV<T>{{T(1), T(1)}, {T(1), T(1)}});
        // The call adds to c, so the accumulators are built anew for each case; reusing them would
        // carry the first result into the second.
        vDVN_zvMulAdd(a.re.data(), a.im.data(), b.re.data(), b.im.data(), c.re.data(), c.im.data(), 2, pc.packed);
        EXPECT_EQ(c.at(0), pc.c0);
        EXPECT_EQ(c.at(1), std::complex<T>(T(-10), T(30)));

        // Split records, n = 1.
        SplitVec<T> a1(CV<T>{{T(2), T(3)}}), b1(CV<T>{{T(5), T(7)}}), c1(CV<T>{{T(1), T(1)}});
        const DVNSplitComplex<T> ra = a1.split(), rb = b1.split();
        DVNSplitComplex<T> rc = c1.split();
        vDVN_zvMulAdd(&ra, &rb, &rc, 1, pc.packed);
        EXPECT_EQ(c1.at(0), pc.c0);

        // Two accumulators sharing b; the second with its own first operand.
        SplitVec<T> a2(CV<T>{{T(4), T(-1)}}), d1(CV<T>{{T(1), T(1)}}), d2(CV<T>{{T(0.5), T(2)}});
        // The argument order is both first operands, then the shared b, then the two accumulators.
        // The packed flag applies to element 0 of both.
        vDVN_zvMulAdd2(a1.re.data(), a1.im.data(), a2.re.data(), a2.im.data(), b1.re.data(), b1.im.data(), d1.re.data(),
                       d1.im.data(), d2.re.data(), d2.im.data(), 1, pc.packed);
        EXPECT_EQ(d1.at(0), pc.c0);
        // a2 = (4, -1), b = (5, 7), c2 = (0.5, 2): packed (0.5 + 20, 2 - 7), complex (0.5 + 20 + 7, 2 + 28 - 5).
        EXPECT_EQ(d2.at(0), pc.packed ? std::complex<T>(T(20.5), T(-5)) : std::complex<T>(T(27.5), T(25)));
    }
}

// The correction values are taken before the kernel writes: an accumulator
// that is also an operand still gets the packed result.
TYPED_TEST(BaselineKernelTyped, PackedCorrectionWithAccumulatorAsOperand)
{
    using T = TypeParam;
    SplitVec<T> b(CV<T>{{T(5), T(7)}}), c(CV<T>{{T(2), T(3)}});
    // c is first operand and accumulator at once, giving 2 + 2 * 5 = 12 and 3 + 3 * 7 = 24. The
    // full complex product would leave (-9, 32).
    vDVN_zvMulAdd(c.re.data(), c.im.data(), b.re.data(), b.im.data(), c.re.data(), c.im.data(), 1, true);
    EXPECT_EQ(c.at(0), std::complex<T>(T(2 + 10), T(3 + 21)));
}

// With n = 0 the packed forms must not touch element 0.
TYPED_TEST(BaselineKernelTyped, PackedWithNoElementsWritesNothing)
{
    using T = TypeParam;
    // The arrays do hold an element although the count is 0, so a stray packed write lands in
    // valid memory and shows as (11, 22) instead of (1, 1).
    SplitVec<T> a(CV<T>{{T(2), T(3)}}), b(CV<T>{{T(5), T(7)}}), c(CV<T>{{T(1), T(1)}}), c2(CV<T>{{T(1), T(1)}});
    vDVN_zvMulAdd(a.re.data(), a.im.data(), b.re.data(), b.im.data(), c.re.data(), c.im.data(), 0, true);
    EXPECT_EQ(c.at(0), std::complex<T>(T(1), T(1)));
    const DVNSplitComplex<T> ra = a.split(), rb = b.split();
    DVNSplitComplex<T> rc = c.split();
    vDVN_zvMulAdd(&ra, &rb, &rc, 0, true);
    EXPECT_EQ(c.at(0), std::complex<T>(T(1), T(1)));
    // a serves as both first operands; only the two accumulators matter here.
    vDVN_zvMulAdd2(a.re.data(), a.im.data(), a.re.data(), a.im.data(), b.re.data(), b.im.data(), c.re.data(), c.im.data(),
                   c2.re.data(), c2.im.data(), 0, true);
    EXPECT_EQ(c.at(0), std::complex<T>(T(1), T(1)));
    EXPECT_EQ(c2.at(0), std::complex<T>(T(1), T(1)));
}

TYPED_TEST(BaselineKernelTyped, InterleavedMulAddAccumulates)
{
    using T = TypeParam;
    const DVNComplex<T> a[] = {{T(1), T(2)}, {T(0), T(1)}, {T(2), T(-1)}};
    const DVNComplex<T> b[] = {{T(3), T(4)}, {T(0), T(1)}, {T(1), T(1)}};
    DVNComplex<T> c[] = {{T(1), T(1)}, {T(0), T(0)}, {T(-1), T(2)}};
    // This form takes no packed flag, so element 0 gets the full complex product like the others.
    vDVN_zvMulAdd(a, b, c, 3);
    vDVN_zvMulAdd(a, b, c, 3); // twice: the product is added twice
    // The products are -5 + 10i, i * i = -1 and (2 - i)(1 + i) = 3 + i, each added twice to its
    // starting value.
    EXPECT_EQ(c[0].real, T(1 - 10));
    EXPECT_EQ(c[0].imag, T(1 + 20));
    EXPECT_EQ(c[1].real, T(-2));
    EXPECT_EQ(c[1].imag, T(0));
    EXPECT_EQ(c[2].real, T(-1 + 6));
    EXPECT_EQ(c[2].imag, T(2 + 2));
}
