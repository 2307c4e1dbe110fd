// Complex arithmetic of DVNSSE41: products and multiply-accumulates checked bit
// for bit against scalar models of their rounding orders (which differ between
// blocks and remainder, and between interleaved and separate arrays).
#include "vector/sse41/DVNSSE41.h"
#include "kernel_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{

// Each product is rounded before the sum. Blocks and remainder elements are both checked against
// this one form, unlike the accumulating variants below.
template <class T>
void product(T ar, T ai, T br, T bi, T& re, T& im)
{
    re = ar * br - ai * bi;
    im = ar * bi + ai * br;
}

// Multiply-accumulate orders.
template <class T>
void macSeparateBlock(T ar, T ai, T br, T bi, T& cr, T& ci)
{
    // The accumulator meets the second product first. In float with cr = 2^24, ai * bi = -1 and ar
    // * br = -2^24, the inner sum rounds back to 2^24 and r is 0, while the two other orders give
    // 1.
    const T r = ar * br + (cr - ai * bi);
    const T m = ar * bi + (ai * br + ci);
    cr = r;
    ci = m;
}

template <class T>
void macInterleavedBlock(T ar, T ai, T br, T bi, T& cr, T& ci)
{
    // The complex product is completed first and the accumulator added last.
    const T r = cr + (ar * br - ai * bi);
    const T m = ci + (ar * bi + ai * br);
    cr = r;
    ci = m;
}

template <class T>
void macRemainder(T ar, T ai, T br, T bi, T& cr, T& ci)
{
    // Only the real part differs from the interleaved block; the imaginary sum is the same apart
    // from operand order. In float with ar * br = ai * bi = 2^24 and cr = 1, the 1 is lost in the
    // first sum and r is 0, while both block orders give 1.
    const T r = (ar * br + cr) - ai * bi;
    const T m = (ar * bi + ai * br) + ci;
    cr = r;
    ci = m;
}

// Zero, lengths shorter than a block, exact multiples of 2 and 4, and their neighbours, so that
// block loops and remainders are met alone and together.
const unsigned int kLengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 13, 16, 17};

template <class T>
class Complex : public ::testing::Test
{
};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Complex, Types);

TYPED_TEST(Complex, ComplexToRealCopiesEveryLayout)
{
    using T = TypeParam;
    DVNSSE41 k;
    for (unsigned int n : {0u, 1u, 5u})
    {
        std::vector<T> in(2 * n + 2);
        fillRandom(in.data(), in.size(), n, 8);
        // One extra element per output holds -9 as a guard; a write past n would replace it.
        std::vector<T> re(n + 1, T(-9)), im(n + 1, T(-9));
        k.vComplexToReal(in.data(), re.data(), im.data(), n);
        for (unsigned int i = 0; i < n; ++i)
        {
            EXPECT_EQ(bits(in[2 * i]), bits(re[i]));
            EXPECT_EQ(bits(in[2 * i + 1]), bits(im[i]));
        }
        EXPECT_EQ(T(-9), re[n]);
        EXPECT_EQ(T(-9), im[n]);
        // Real and imaginary parts are swapped relative to the first call, so results left over in
        // re and im from that call cannot pass as the output of this one.
        std::vector<DVNComplex<T>> z(n + 1);
        for (unsigned int i = 0; i < n; ++i)
            z[i] = {in[2 * i + 1], in[2 * i]};
        k.vComplexToReal(z.data(), re.data(), im.data(), n);
        for (unsigned int i = 0; i < n; ++i)
        {
            EXPECT_EQ(bits(in[2 * i + 1]), bits(re[i]));
            EXPECT_EQ(bits(in[2 * i]), bits(im[i]));
        }
        EXPECT_EQ(T(-9), re[n]);
    }
}

TYPED_TEST(Complex, AddAndSplitProductsMatchModel)
{
    using T = TypeParam;
    DVNSSE41 k;
    for (bool aligned : {true, false})
    {
        for (unsigned int n : kLengths)
        {
            SCOPED_TRACE(::testing::Message() << "n=" << n << " aligned=" << aligned);
            // Some arrays stay aligned even in the unaligned round, so that round mixes both kinds
            // in one call. The outputs have one guard element more than n.
            Buffer<T> ar(n, aligned), ai(n, aligned), br(n, true), bi(n, true), cr(n + 1, aligned), ci(n + 1, true);
            fillRandom(ar.data(), n, 1 + n, 8);
            fillRandom(ai.data(), n, 2 + n, 8);
            fillRandom(br.data(), n, 3 + n, 8);
            fillRandom(bi.data(), n, 4 + n, 8);
            cr[n] = ci[n] = T(-9);

            k.zvAdd(ar.data(), ai.data(), br.data(), bi.data(), cr.data(), ci.data(), n);
            for (unsigned int i = 0; i < n; ++i)
            {
                ASSERT_EQ(bits(T(ar[i] + br[i])), bits(cr[i])) << i;
                ASSERT_EQ(bits(T(ai[i] + bi[i])), bits(ci[i])) << i;
            }

            // These are views of the same buffers, not copies: the product overwrites the sums
            // just checked, and the guards in cr and ci cover both calls.
            const DVNSplitComplex<T> a{ar.data(), ai.data()}, b{br.data(), bi.data()}, c{cr.data(), ci.data()};
            k.zvMul(&a, &b, &c, n);
            std::vector<T> er(n), ei(n);
            for (unsigned int i = 0; i < n; ++i)
            {
                product(ar[i], ai[i], br[i], bi[i], er[i], ei[i]);
                ASSERT_EQ(bits(er[i]), bits(cr[i])) << i;
                ASSERT_EQ(bits(ei[i]), bits(ci[i])) << i;
            }
            EXPECT_EQ(T(-9), cr[n]);
            EXPECT_EQ(T(-9), ci[n]);

            // Out-of-place form with the output being the first operand.
            std::vector<T> sr(ar.data(), ar.data() + n), si(ai.data(), ai.data() + n);
            // Since the output is the first operand, both parts of an element must be read before
            // either is stored; the imaginary result still needs the old real part.
            k.zvMul(&a, &b, &a, n);
            for (unsigned int i = 0; i < n; ++i)
                ASSERT_EQ(bits(er[i]), bits(ar[i])) << "output = a, i=" << i;

            // In-place form a = a * b.
            std::copy(sr.begin(), sr.end(), ar.data());
            std::copy(si.begin(), si.end(), ai.data());
            DVNSplitComplex<T> io{ar.data(), ai.data()};
            k.zvMul(&io, &b, n);
            for (unsigned int i = 0; i < n; ++i)
            {
                ASSERT_EQ(bits(er[i]), bits(ar[i])) << "in place i=" << i;
                ASSERT_EQ(bits(ei[i]), bits(ai[i])) << "in place i=" << i;
            }
        }
    }
}

TYPED_TEST(Complex, InterleavedProductAndMulAddMatchModel)
{
    using T = TypeParam;
    DVNSSE41 k;
    // 4 for float and 2 for double. This has to agree with the kernel's block size, because it
    // decides which rounding order is expected for an element.
    const unsigned int B = 16 / sizeof(T); // complex elements per block
    for (bool aligned : {true, false})
    {
        for (unsigned int n : kLengths)
        {
            SCOPED_TRACE(::testing::Message() << "n=" << n << " aligned=" << aligned);
            // Interleaved arrays; unaligned ones start one T past the boundary.
            Buffer<T> a(2 * n, aligned), b(2 * n, aligned), c(2 * n + 2, aligned);
            fillRandom(a.data(), 2 * n, 10 + n, 8);
            fillRandom(b.data(), 2 * n, 20 + n, 8);
            fillRandom(c.data(), 2 * n, 30 + n, 14);
            c[2 * n] = c[2 * n + 1] = T(-9);
            // The casts treat each real, imaginary pair of T as one complex element. zc shares
            // storage with c, so the guards behind the last element stay visible through c.
            auto za = reinterpret_cast<const DVNComplex<T>*>(a.data());
            auto zb = reinterpret_cast<const DVNComplex<T>*>(b.data());
            auto zc = reinterpret_cast<DVNComplex<T>*>(c.data());
            const std::vector<T> acc0(c.data(), c.data() + 2 * n);

            k.zvMulAdd(za, zb, zc, n);
            // Rounds n down to whole blocks. For n = 7 that is 4 in float and 6 in double, so
            // element 5 follows the remainder order in float but the block order in double.
            const unsigned int nb = n / B * B;
            for (unsigned int i = 0; i < n; ++i)
            {
                T r = acc0[2 * i], m = acc0[2 * i + 1];
                if (i < nb)
                    macInterleavedBlock(a[2 * i], a[2 * i + 1], b[2 * i], b[2 * i + 1], r, m);
                else
                    macRemainder(a[2 * i], a[2 * i + 1], b[2 * i], b[2 * i + 1], r, m);
                ASSERT_EQ(bits(r), bits(zc[i].real)) << i;
                ASSERT_EQ(bits(m), bits(zc[i].imag)) << i;
            }
            EXPECT_EQ(T(-9), c[2 * n]);

            // Plain multiplication replaces the accumulated values in c, so nothing from the call
            // above may enter the result.
            k.zvMul(za, zb, zc, n);
            for (unsigned int i = 0; i < n; ++i)
            {
                T r, m;
                product(a[2 * i], a[2 * i + 1], b[2 * i], b[2 * i + 1], r, m);
                ASSERT_EQ(bits(r), bits(zc[i].real)) << i;
                ASSERT_EQ(bits(m), bits(zc[i].imag)) << i;
            }
            // In place: the output is the first operand.
            const std::vector<T> prod(c.data(), c.data() + 2 * n);
            k.zvMul(za, zb, reinterpret_cast<DVNComplex<T>*>(a.data()), n);
            for (unsigned int i = 0; i < 2 * n; ++i)
                ASSERT_EQ(bits(prod[i]), bits(a[i])) << "in place " << i;
        }
    }
}

TYPED_TEST(Complex, SeparateMulAddAndMulAdd2MatchModel)
{
    using T = TypeParam;
    DVNSSE41 k;
    // This block is 4 elements for both types, whereas the zvMulAdd2 block is 2 for double. With n
    // = 7 in double, elements 4 and 5 are in a block for zvMulAdd2 but in the remainder for
    // zvMulAdd, so the two calls need separate limits.
    const unsigned int B1 = 4;                    // separate-array zvMulAdd block
    const unsigned int B2 = 16 / sizeof(T);        // zvMulAdd2 block
    for (bool aligned : {true, false})
    {
        for (unsigned int n : kLengths)
        {
            SCOPED_TRACE(::testing::Message() << "n=" << n << " aligned=" << aligned);
            std::vector<Buffer<T>> v;
            // Room for all ten up front, so no buffer is relocated while the vector grows.
            v.reserve(10);
            for (int j = 0; j < 10; ++j)
                v.emplace_back(n, j == 9 ? true : aligned); // the last array aligned in any case
            for (int j = 0; j < 10; ++j)
                fillRandom(v[j].data(), n, 100 * j + n, j >= 6 ? 14 : 8);
            T* a1r = v[0].data(); T* a1i = v[1].data(); T* a2r = v[2].data(); T* a2i = v[3].data();
            T* br = v[4].data(); T* bi = v[5].data();
            T* c1r = v[6].data(); T* c1i = v[7].data(); T* c2r = v[8].data(); T* c2i = v[9].data();
            // Both calls accumulate into these arrays, so the starting values are kept for the
            // model and for restoring c1 before the second call.
            const std::vector<T> c1r0(c1r, c1r + n), c1i0(c1i, c1i + n), c2r0(c2r, c2r + n), c2i0(c2i, c2i + n);

            k.zvMulAdd2(a1r, a1i, a2r, a2i, br, bi, c1r, c1i, c2r, c2i, n);
            const unsigned int nb2 = n / B2 * B2;
            for (unsigned int i = 0; i < n; ++i)
            {
                T r1 = c1r0[i], m1 = c1i0[i], r2 = c2r0[i], m2 = c2i0[i];
                if (i < nb2)
                {
                    // Both products share the factor b: a1 * b goes to c1 and a2 * b to c2, each
                    // with its own running sum.
                    macSeparateBlock(a1r[i], a1i[i], br[i], bi[i], r1, m1);
                    macSeparateBlock(a2r[i], a2i[i], br[i], bi[i], r2, m2);
                }
                else
                {
                    macRemainder(a1r[i], a1i[i], br[i], bi[i], r1, m1);
                    macRemainder(a2r[i], a2i[i], br[i], bi[i], r2, m2);
                }
                ASSERT_EQ(bits(r1), bits(c1r[i])) << i;
                ASSERT_EQ(bits(m1), bits(c1i[i])) << i;
                ASSERT_EQ(bits(r2), bits(c2r[i])) << i;
                ASSERT_EQ(bits(m2), bits(c2i[i])) << i;
            }

            // c1 already contains the result of zvMulAdd2; without this reset zvMulAdd would add a
            // second product and miss the model.
            std::copy(c1r0.begin(), c1r0.end(), c1r);
            std::copy(c1i0.begin(), c1i0.end(), c1i);
            k.zvMulAdd(a1r, a1i, br, bi, c1r, c1i, n);
            const unsigned int nb1 = n / B1 * B1;
            for (unsigned int i = 0; i < n; ++i)
            {
                T r = c1r0[i], m = c1i0[i];
                if (i < nb1)
                    macSeparateBlock(a1r[i], a1i[i], br[i], bi[i], r, m);
                else
                    macRemainder(a1r[i], a1i[i], br[i], bi[i], r, m);
                ASSERT_EQ(bits(r), bits(c1r[i])) << i;
                ASSERT_EQ(bits(m), bits(c1i[i])) << i;
            }
        }
    }
}

TYPED_TEST(Complex, ProductIdentities)
{
    using T = TypeParam;
    DVNSSE41 k;
    const unsigned int n = 7; // blocks and remainder
    std::vector<DVNComplex<T>> a(n), i1(n, {T(0), T(1)}), one(n, {T(1), T(0)}), out(n);
    // Small multiples of 0.25, whose products and sums are exact in float and double. The
    // identities therefore hold with plain equality, whatever the rounding order. Element 6, for
    // example, is 3.5 - 6.75i.
    for (unsigned int j = 0; j < n; ++j)
        a[j] = {T(0.5) * T(j + 1), T(-1.25) * T(j) + T(0.75)};
    k.zvMul(a.data(), i1.data(), out.data(), n);
    for (unsigned int j = 0; j < n; ++j)
    {
        // Multiplying by i turns x + iy into -y + ix. EXPECT_EQ compares values, so the sign of a
        // zero does not matter here.
        EXPECT_EQ(-a[j].imag, out[j].real) << j;
        EXPECT_EQ(a[j].real, out[j].imag) << j;
    }
    k.zvMul(a.data(), one.data(), out.data(), n);
    for (unsigned int j = 0; j < n; ++j)
    {
        EXPECT_EQ(a[j].real, out[j].real) << j;
        EXPECT_EQ(a[j].imag, out[j].imag) << j;
    }
    // No conjugation: a * a, not a * conj(a).
    k.zvMul(a.data(), a.data(), out.data(), n);
    for (unsigned int j = 0; j < n; ++j)
    {
        // For element 0, 0.5 + 0.75i, the square is -0.3125 + 0.75i, while a product with the
        // conjugate would give 0.8125 + 0i.
        EXPECT_EQ(a[j].real * a[j].real - a[j].imag * a[j].imag, out[j].real) << j;
        EXPECT_EQ(T(2) * a[j].real * a[j].imag, out[j].imag) << j;
    }
    // Split in place with b the same pair as a squares every element.
    std::vector<T> re(n), im(n);
    for (unsigned int j = 0; j < n; ++j)
    {
        re[j] = a[j].real;
        im[j] = a[j].imag;
    }
    // Both operands point to the same pair, so each store also changes b. The kernel must have
    // loaded an element's factors completely before writing it; the squares in out serve as the
    // expected values.
    DVNSplitComplex<T> s{re.data(), im.data()};
    k.zvMul(&s, &s, n);
    for (unsigned int j = 0; j < n; ++j)
    {
        EXPECT_EQ(out[j].real, re[j]) << j;
        EXPECT_EQ(out[j].imag, im[j]) << j;
    }
}

TYPED_TEST(Complex, MulAddAccumulatesOnEveryCall)
{
    using T = TypeParam;
    DVNSSE41 k;
    const unsigned int n = 9;
    // One call adds (1 + 2i)(3 - i) = 5 + 5i to every element. All intermediate values are small
    // integers, so the different rounding orders of blocks and remainder cannot show.
    std::vector<T> ar(n, T(1)), ai(n, T(2)), br(n, T(3)), bi(n, T(-1)), cr(n, T(0)), ci(n, T(0));
    k.zvMulAdd(ar.data(), ai.data(), br.data(), bi.data(), cr.data(), ci.data(), n);
    k.zvMulAdd(ar.data(), ai.data(), br.data(), bi.data(), cr.data(), ci.data(), n);
    for (unsigned int i = 0; i < n; ++i)
    {
        EXPECT_EQ(T(10), cr[i]) << i; // 2 * (1*3 - 2*(-1))
        EXPECT_EQ(T(10), ci[i]) << i; // 2 * (1*(-1) + 2*3)
    }
}

// Float only: there both functions work in blocks of 4, so an element gets the same rounding order
// in each. In double the block sizes are 2 and 4, and the results may differ in the last bits.
TEST(ComplexFloat, MulAdd2EqualsTwoSeparateMulAdds)
{
    DVNSSE41 k;
    // 3 is remainder only, 4 and 64 are whole blocks, and 11 is two blocks plus three elements.
    for (unsigned int n : {3u, 4u, 11u, 64u})
    {
        std::vector<std::vector<float>> v(10, std::vector<float>(n));
        for (int j = 0; j < 10; ++j)
            fillRandom(v[j].data(), n, 7 * j + n, j >= 6 ? 14 : 8);
        // The accumulators must be copied before zvMulAdd2 changes v[6] to v[9], so that both ways
        // start from the same sums.
        std::vector<float> d1r = v[6], d1i = v[7], d2r = v[8], d2i = v[9];
        k.zvMulAdd2(v[0].data(), v[1].data(), v[2].data(), v[3].data(), v[4].data(), v[5].data(), v[6].data(),
                    v[7].data(), v[8].data(), v[9].data(), n);
        k.zvMulAdd(v[0].data(), v[1].data(), v[4].data(), v[5].data(), d1r.data(), d1i.data(), n);
        k.zvMulAdd(v[2].data(), v[3].data(), v[4].data(), v[5].data(), d2r.data(), d2i.data(), n);
        for (unsigned int i = 0; i < n; ++i)
        {
            EXPECT_EQ(bits(d1r[i]), bits(v[6][i])) << i;
            EXPECT_EQ(bits(d1i[i]), bits(v[7][i])) << i;
            EXPECT_EQ(bits(d2r[i]), bits(v[8][i])) << i;
            EXPECT_EQ(bits(d2i[i]), bits(v[9][i])) << i;
        }
    }
}

TYPED_TEST(Complex, NoElementsTouchesNothing)
{
    using T = TypeParam;
    DVNSSE41 k;
    T x[2] = {T(-9), T(-9)};
    DVNComplex<T> z[1] = {{T(-9), T(-9)}};
    // The split pair points into x, so a stray write through it would also appear in the checks on
    // x at the end.
    DVNSplitComplex<T> s{&x[0], &x[1]};
    k.zvAdd(x, x, x, x, x, x, 0);
    k.zvMul(z, z, z, 0);
    k.zvMul(&s, &s, &s, 0);
    k.zvMul(&s, &s, 0);
    k.zvMulAdd(z, z, z, 0);
    k.zvMulAdd(x, x, x, x, x, x, 0);
    k.zvMulAdd2(x, x, x, x, x, x, x, x, x, x, 0);
    k.vComplexToReal(x, x, x, 0);
    EXPECT_EQ(T(-9), x[0]);
    EXPECT_EQ(T(-9), x[1]);
    EXPECT_EQ(T(-9), z[0].real);
    EXPECT_EQ(T(-9), z[0].imag);
}

} // namespace
