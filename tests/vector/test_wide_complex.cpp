// Differential tests of the complex families of every kernel class beyond the
// baseline: products in every layout against the fused scalar product,
// multiply-accumulates against the scalar model of their body and remainder
// groupings, addition and de-interleaving against the baseline bit for bit,
// all close to the baseline's unfused results.
#include "tests/vector/wide_test_support.h"

namespace
{

// The product of the imaginary parts, and xi * yr below, is rounded on its own before it enters
// mac, so which product is the inner one matters for the bits. Example: (1 + 2i)(3 + 4i) gives 3 -
// 8 = -5 and 4 + 6 = 10.
template <class T>
void product(T xr, T xi, T yr, T yi, T& re, T& im)
{
    re = mac(xr, yr, -(xi * yi));
    im = mac(xr, yi, xi * yr);
}

// Body of the split and paired forms, of the interleaved form, and the
// remainder of all three.
enum class Grouping
{
    // The three values stand for the same exact sum z + a * b and differ in the order of the
    // operations, hence in the last bits.
    split,
    interleaved,
    tail
};

// zr and zi carry the accumulator in and the result out. With a = 1 + 2i, b = 3 + 4i and z = 10 +
// 20i, all groupings give 5 + 30i, since these small integers are exact.
template <class T>
void mulAdd(Grouping g, T ar, T ai, T br, T bi, T& zr, T& zi)
{
    switch (g)
    {
    case Grouping::split:
    {
        // The imaginary parts' product is taken off the accumulator first, then the real parts'
        // product is added: 10 - 8 = 2, then 2 + 3 = 5.
        const T r = mac(ar, br, mac(-ai, bi, zr));
        zi = mac(ar, bi, mac(ai, br, zi));
        zr = r;
        return;
    }
    case Grouping::interleaved:
    {
        T pr, pi;
        // The whole product is finished and rounded before a plain addition to the accumulator.
        product(ar, ai, br, bi, pr, pi);
        zr = zr + pr;
        zi = zi + pi;
        return;
    }
    case Grouping::tail:
    {
        // The reverse order of the split body: 10 + 3 = 13, then 13 - 8 = 5. The imaginary part
        // also differs, as its product is completed before it meets zi.
        const T r = mac(-ai, bi, mac(ar, br, zr));
        zi = zi + mac(ar, bi, ai * br);
        zr = r;
        return;
    }
    }
}

template <class T>
bool near(T a, T b, T scale)
{
    return closeTo(a, b, scale);
}

class WideComplex : public WideKernelTest
{
protected:
    // Runs the complex kernels one after another on the same ten arrays. buf holds what the kernel
    // reads and overwrites, while v keeps the original values for the models and the baseline.
    // Blocks that change buf therefore affect later ones, and their order and the copies back from
    // v matter. A failed ASSERT leaves just the lambda, so the loops go on with the next
    // combination.
    template <class T>
    void runAll()
    {
        const bool isD = sizeof(T) == 8;
        for (unsigned int n : testLengths())
            for (unsigned int offset : testOffsets<T>())
                underBothDenormalModes([&](bool daz) {
                    std::vector<WideBuffer<T>> buf;
                    std::vector<std::vector<T>> v;
                    for (unsigned int j = 0; j < 10; ++j)
                    {
                        // With 2 * n elements an array can serve either as n interleaved complex
                        // numbers or, through its first n elements, as one part of a split array.
                        buf.emplace_back(2 * n, offset);
                        // The seed depends on n, on the array and on the mode, so the ten arrays
                        // differ and the two denormal modes do not share their data.
                        v.push_back(specialMix<T>(2 * n, n * 17 + j + (daz ? 500 : 0), j < 6));
                        std::copy(v[j].begin(), v[j].end(), buf[j].data());
                    }
                    auto P = [&](unsigned int j) { return buf[j].data(); };
                    const std::string where = " n=" + std::to_string(n) + " offset=" + std::to_string(offset) +
                                              " daz=" + std::to_string(daz);

                    // zvAdd: plain sums, the baseline's bits.
                    {
                        WideBuffer<T> zr(n, offset), zi(n, offset);
                        std::vector<T> er(n), ei(n);
                        k().zvAdd(P(0), P(1), P(2), P(3), zr.data(), zi.data(), n);
                        base().zvAdd(v[0].data(), v[1].data(), v[2].data(), v[3].data(), er.data(), ei.data(), n);
                        for (unsigned int i = 0; i < n; ++i)
                            ASSERT_TRUE(sameOrBothNaN(er[i], zr[i]) && sameOrBothNaN(ei[i], zi[i])) << "zvAdd" << where;
                        ASSERT_TRUE(zr.guardIntact() && zi.guardIntact());
                    }
                    // zvMul, interleaved, three split pairs, and in place.
                    {
                        WideBuffer<T> z(2 * n, offset), zr(n, offset), zi(n, offset);
                        std::vector<T> e(2 * n + 2);
                        // Views the real array as complex elements: element i is the pair at 2 * i
                        // and 2 * i + 1, which is how the checks below index it.
                        auto* x = reinterpret_cast<const DVNComplex<T>*>(P(0));
                        auto* y = reinterpret_cast<const DVNComplex<T>*>(P(1));
                        k().zvMul(x, y, reinterpret_cast<DVNComplex<T>*>(z.data()), n);
                        base().zvMul(reinterpret_cast<const DVNComplex<T>*>(v[0].data()),
                                     reinterpret_cast<const DVNComplex<T>*>(v[1].data()),
                                     reinterpret_cast<DVNComplex<T>*>(e.data()), n);
                        // The split descriptors hold pointers, so the products land directly in zr
                        // and zi.
                        const DVNSplitComplex<T> sx{P(2), P(3)}, sy{P(4), P(5)}, sz{zr.data(), zi.data()};
                        k().zvMul(&sx, &sy, &sz, n);
                        for (unsigned int i = 0; i < n; ++i)
                        {
                            T re, im;
                            product(v[0][2 * i], v[0][2 * i + 1], v[1][2 * i], v[1][2 * i + 1], re, im);
                            ASSERT_TRUE(sameOrBothNaN(re, z[2 * i]) && sameOrBothNaN(im, z[2 * i + 1]))
                                << "zvMul interleaved i=" << i << where;
                            // The real part may nearly cancel, and a tolerance relative to the
                            // result would then be too tight. The sum of the four product
                            // magnitudes is used for both parts; for (1 + 2i)(3 + 4i) it is 3 + 8
                            // + 4 + 6 = 21.
                            const T scale = std::fabs(v[0][2 * i] * v[1][2 * i]) + std::fabs(v[0][2 * i + 1] * v[1][2 * i + 1]) +
                                            std::fabs(v[0][2 * i] * v[1][2 * i + 1]) + std::fabs(v[0][2 * i + 1] * v[1][2 * i]);
                            ASSERT_TRUE(near(e[2 * i], z[2 * i], scale) && near(e[2 * i + 1], z[2 * i + 1], scale));
                            product(v[2][i], v[3][i], v[4][i], v[5][i], re, im);
                            ASSERT_TRUE(sameOrBothNaN(re, zr[i]) && sameOrBothNaN(im, zi[i])) << "zvMul split" << where;
                        }
                        // In place: X *= Y.
                        DVNSplitComplex<T> io{P(2), P(3)};
                        // The first operand is also the destination. The expected values are zr
                        // and zi, which were checked against the scalar product just above.
                        k().zvMul(&io, &sy, n);
                        for (unsigned int i = 0; i < n; ++i)
                            ASSERT_TRUE(sameOrBothNaN(zr[i], P(2)[i]) && sameOrBothNaN(zi[i], P(3)[i]))
                                << "zvMul in place" << where;
                        ASSERT_TRUE(z.guardIntact() && zr.guardIntact() && zi.guardIntact());
                        // The in-place product overwrote arrays 2 and 3, which are operand B of
                        // the next block. Its model reads v, so without this restore kernel and
                        // model would work on different inputs.
                        std::copy(v[2].begin(), v[2].end(), P(2));
                        std::copy(v[3].begin(), v[3].end(), P(3));
                    }
                    // zvMulAdd split: Z (arrays 4, 5) += A (0, 1) * B (2, 3).
                    {
                        // The step is looked up per kernel and type, since it decides where the
                        // body ends. With a step of 16 and n = 33 the body is 32 elements and the
                        // last one follows the tail grouping.
                        const unsigned int s = static_cast<unsigned int>(row().step("zvMulAddSplit", isD));
                        const unsigned int body = (n / s) * s;
                        k().zvMulAdd(P(0), P(1), P(2), P(3), P(4), P(5), n);
                        for (unsigned int i = 0; i < n; ++i)
                        {
                            // Starts from the saved accumulator, because P(4) and P(5) already
                            // hold the results.
                            T zr = v[4][i], zi = v[5][i];
                            mulAdd(i < body ? Grouping::split : Grouping::tail, v[0][i], v[1][i], v[2][i], v[3][i], zr, zi);
                            ASSERT_TRUE(sameOrBothNaN(zr, P(4)[i]) && sameOrBothNaN(zi, P(5)[i]))
                                << "zvMulAdd split i=" << i << where;
                        }
                        ASSERT_TRUE(buf[4].guardIntact() && buf[5].guardIntact());
                    }
                    // zvMulAdd interleaved: Z (array 6) += A (7) * B (8).
                    {
                        // The interleaved form has its own step, so its body may end elsewhere
                        // than that of the split form for the same n.
                        const unsigned int s = static_cast<unsigned int>(row().step("zvMulAddInterleaved", isD));
                        const unsigned int body = (n / s) * s;
                        std::copy(v[6].begin(), v[6].end(), P(6));
                        k().zvMulAdd(reinterpret_cast<const DVNComplex<T>*>(P(7)), reinterpret_cast<const DVNComplex<T>*>(P(8)),
                                     reinterpret_cast<DVNComplex<T>*>(P(6)), n);
                        for (unsigned int i = 0; i < n; ++i)
                        {
                            T zr = v[6][2 * i], zi = v[6][2 * i + 1];
                            mulAdd(i < body ? Grouping::interleaved : Grouping::tail, v[7][2 * i], v[7][2 * i + 1],
                                   v[8][2 * i], v[8][2 * i + 1], zr, zi);
                            ASSERT_TRUE(sameOrBothNaN(zr, P(6)[2 * i]) && sameOrBothNaN(zi, P(6)[2 * i + 1]))
                                << "zvMulAdd interleaved i=" << i << where;
                        }
                        ASSERT_TRUE(buf[6].guardIntact());
                    }
                    // zvMulAdd2: Z1 (6, 7) += X1 (0, 1) * H (4, 5); Z2 (8, 9) += X2 (2, 3) * H.
                    {
                        // Arrays 4, 5 and 6 now hold accumulated results. All ten are reloaded, as
                        // 4 and 5 are the common factor H here and 6 is an accumulator.
                        for (unsigned int j = 0; j < 10; ++j)
                            std::copy(v[j].begin(), v[j].end(), P(j));
                        const unsigned int s = static_cast<unsigned int>(row().step("zvMulAdd2", isD));
                        const unsigned int body = (n / s) * s;
                        k().zvMulAdd2(P(0), P(1), P(2), P(3), P(4), P(5), P(6), P(7), P(8), P(9), n);
                        for (unsigned int i = 0; i < n; ++i)
                        {
                            // Both accumulators advance in one loop, so a single body limit
                            // selects the grouping for the two of them.
                            const Grouping g = i < body ? Grouping::split : Grouping::tail;
                            T r1 = v[6][i], i1 = v[7][i], r2 = v[8][i], i2 = v[9][i];
                            mulAdd(g, v[0][i], v[1][i], v[4][i], v[5][i], r1, i1);
                            mulAdd(g, v[2][i], v[3][i], v[4][i], v[5][i], r2, i2);
                            ASSERT_TRUE(sameOrBothNaN(r1, P(6)[i]) && sameOrBothNaN(i1, P(7)[i]) &&
                                        sameOrBothNaN(r2, P(8)[i]) && sameOrBothNaN(i2, P(9)[i]))
                                << "zvMulAdd2 i=" << i << where;
                        }
                    }
                    // vComplexToReal: a copy, the baseline's bits.
                    {
                        WideBuffer<T> re(n, offset), im(n, offset);
                        // The overload for a plain real array, followed below by the one for
                        // DVNComplex. Both must move the values unchanged, so the bits are
                        // compared directly and even a NaN has to keep its pattern.
                        k().vComplexToReal(v[0].data(), re.data(), im.data(), n);
                        for (unsigned int i = 0; i < n; ++i)
                            ASSERT_TRUE(bits(re[i]) == bits(v[0][2 * i]) && bits(im[i]) == bits(v[0][2 * i + 1]));
                        k().vComplexToReal(reinterpret_cast<const DVNComplex<T>*>(v[1].data()), re.data(), im.data(), n);
                        for (unsigned int i = 0; i < n; ++i)
                            ASSERT_TRUE(bits(re[i]) == bits(v[1][2 * i]) && bits(im[i]) == bits(v[1][2 * i + 1]));
                        ASSERT_TRUE(re.guardIntact() && im.guardIntact());
                    }
                });
    }
};

TEST_P(WideComplex, FloatProductsAndAccumulationsFollowTheirGrouping) { runAll<float>(); }
TEST_P(WideComplex, DoubleProductsAndAccumulationsFollowTheirGrouping) { runAll<double>(); }

// No conjugation: (1 + 2i)(3 + 4i) = -5 + 10i, added to (10, 20), in every form
// and in body and remainder.
TEST_P(WideComplex, MultiplyAccumulateIsThePlainProduct)
{
    // Being odd, 33 leaves at least one element for the remainder with any even step.
    for (unsigned int n : {1u, 16u, 33u})
    {
        std::vector<float> ar(n, 1), ai(n, 2), br(n, 3), bi(n, 4), zr(n, 10), zi(n, 20);
        k().zvMulAdd(ar.data(), ai.data(), br.data(), bi.data(), zr.data(), zi.data(), n);
        // The second input is i, so its product is i(3 + 4i) = -4 + 3i. Conjugating either factor
        // would turn the real part into +4. The accumulators start at zero, so the results are the
        // bare products.
        std::vector<float> x2r(n, 0), x2i(n, 1), z1r(n, 0), z1i(n, 0), z2r(n, 0), z2i(n, 0);
        k().zvMulAdd2(ar.data(), ai.data(), x2r.data(), x2i.data(), br.data(), bi.data(), z1r.data(), z1i.data(),
                      z2r.data(), z2i.data(), n);
        for (unsigned int i = 0; i < n; ++i)
        {
            EXPECT_EQ(zr[i], 5.0f);
            EXPECT_EQ(zi[i], 30.0f);
            EXPECT_EQ(z1r[i], -5.0f);
            EXPECT_EQ(z1i[i], 10.0f);
            EXPECT_EQ(z2r[i], -4.0f);
            EXPECT_EQ(z2i[i], 3.0f);
        }
    }
}

// gtest runs the TEST_P bodies of a suite only once it is instantiated.
DVN_INSTANTIATE_WIDE(WideComplex);

} // namespace
