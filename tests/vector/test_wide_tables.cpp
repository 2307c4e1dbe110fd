// Differential tests of table lookups, quadratic interpolation and polynomials
// of every kernel class beyond the baseline: each element against the scalar
// model of its body or remainder formula bit for bit, close to the baseline;
// and tables that end right before an inaccessible page, so that any read past
// the last entry faults.
#include "tests/vector/wide_test_support.h"

#include <sys/mman.h>
#include <unistd.h>

namespace
{

// count values of T ending exactly at the start of a PROT_NONE page.
template <class T>
class GuardedArray
{
public:
    // Whole pages are reserved for the data plus one guard page, and the array is pushed against
    // the guard. Two doubles with 4096-byte pages take 16 bytes, rounded up to one page, so mSize
    // is 8192 and mData sits at offset 4080. The page boundary is a multiple of sizeof(T), which
    // keeps the pointer aligned for T.
    explicit GuardedArray(std::size_t count)
    {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t bytes = count * sizeof(T);
        mDataPages = (bytes + page - 1) / page * page;
        mSize = mDataPages + page;
        void* p = mmap(nullptr, mSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(p, MAP_FAILED);
        mBase = static_cast<char*>(p);
        EXPECT_EQ(mprotect(mBase + mDataPages, page, PROT_NONE), 0);
        mData = reinterpret_cast<T*>(mBase + mDataPages - bytes);
    }
    ~GuardedArray() { munmap(mBase, mSize); }
    T* data() { return mData; }
    // The first inaccessible address.
    const T* end() const { return reinterpret_cast<const T*>(mBase + mDataPages); }

private:
    char* mBase = nullptr;
    std::size_t mSize = 0, mDataPages = 0;
    T* mData = nullptr;
};

// A comparison with NaN is false, so a NaN in either place yields b. The order of the arguments
// therefore matters: maxRule(p, 0) turns a NaN position into 0, where std::max(p, 0) would keep
// the NaN.
template <class T>
T maxRule(T a, T b)
{
    return a > b ? a : b;
}
template <class T>
T minRule(T a, T b)
{
    return a < b ? a : b;
}

// Computes the position p = x*s + o and reads the table there in one of two ways, since vector
// body and remainder round differently and part ways on NaN. Without extrapolation a NaN position
// gives t[0] in the body and t[last] in the remainder; with it both give NaN. Extrapolation needs
// L of at least 2 for its end slopes.
template <class T>
T tableModel(bool body, bool extrapolate, T x, T s, T o, const T* t, unsigned int L)
{
    const unsigned int last = L - 1;
    // The conversion to float may round up past the last index. For L=2^24+4 the index 2^24+3
    // becomes 2^24+4, and nextafter steps down to 2^24+2. The comparison is made in double, which
    // holds both sides exactly.
    T mx = static_cast<T>(last);
    if (static_cast<double>(mx) > static_cast<double>(last))
        mx = std::nextafter(mx, T(0));
    const T d0 = extrapolate ? t[1] - t[0] : T(0), d1 = extrapolate ? t[last] - t[last - 1] : T(0);
    const T p = mac(x, s, o);
    if (body)
    {
        // Clamping replaces the remainder's branches: c is the position held within 0 to mx, and
        // the parts cut off feed the extrapolation. With L=5, p=6 gives c=4, f=0 and base = t[4] +
        // 2*d1, while p=-1 gives c=0 and base = t[0] - d0. Inside the range both excesses are
        // zero.
        const T lo = maxRule(p, T(0));
        const T c = minRule(lo, mx);
        const T tr = std::trunc(c);
        const T f = c - tr;
        const unsigned int j = static_cast<unsigned int>(tr);
        const T t0 = t[j], t1 = t[j < last ? j + 1 : last];
        T base = t0;
        if (extrapolate)
            base = t0 + mac(d1, p - minRule(p, mx), d0 * (p - lo));
        return mac(f, t1 - t0, base);
    }
    if (p < T(0))
        return extrapolate ? mac(p, d0, t[0]) : t[0];
    if (p < mx)
    {
        // Here p < mx <= last, so j is at most last-1 and t[j + 1] is inside the table. The
        // weights 1-f and f round differently from the body's f*(t1-t0)+t0, so the two forms are
        // not interchangeable.
        const unsigned int j = static_cast<unsigned int>(std::trunc(p));
        const T f = p - static_cast<T>(j);
        return mac(T(1) - f, t[j], f * t[j + 1]);
    }
    return extrapolate ? mac(p - mx, d1, t[last]) : t[last];
}

class WideTables : public WideKernelTest
{
protected:
    template <class T>
    void lookups()
    {
        const unsigned int step = static_cast<unsigned int>(row().step("vTabi", sizeof(T) == 8));
        for (unsigned int L : {1u, 2u, 5u, 4097u})
        {
            GuardedArray<T> table(L);
            const auto tv = specialMix<T>(L, L, false);
            std::copy(tv.begin(), tv.end(), table.data());
            // Maps x from -3..3 to positions from -(L-1)/4 to 5(L-1)/4, so both ends are overshot.
            // For L=5, s is 1 and o is 2: x=-3 gives -1, x=3 gives 5, and the planted x=2 lands
            // exactly on the last entry, 4. L=1 collapses every finite x to position 0.
            const T s = static_cast<T>(L - 1) / T(4), o = static_cast<T>(L - 1) / T(2);
            for (unsigned int n : testLengths())
                for (unsigned int offset : testOffsets<T>())
                    for (bool extrapolate : {false, true})
                        underBothDenormalModes([&](bool daz) {
                            if (extrapolate && L < 2)
                                return;
                            WideBuffer<T> x(n, offset), y(n, offset);
                            std::vector<T> xv(n), e(n);
                            std::mt19937 rng(n + L);
                            std::uniform_real_distribution<double> u(-3.0, 3.0);
                            for (unsigned int i = 0; i < n; ++i)
                                xv[i] = i % 11 == 5 ? std::numeric_limits<T>::quiet_NaN()
                                                    : i % 13 == 7 ? T(2) : static_cast<T>(u(rng));
                            std::copy(xv.begin(), xv.end(), x.data());
                            if (extrapolate)
                            {
                                k().vTabiExtrp(x.data(), s, o, table.data(), L, y.data(), n);
                                base().vTabiExtrp(xv.data(), s, o, table.data(), L, e.data(), n);
                            }
                            else
                            {
                                k().vTabi(x.data(), s, o, table.data(), L, y.data(), n);
                                base().vTabi(xv.data(), s, o, table.data(), L, e.data(), n);
                            }
                            // The class's step decides which formula an element must match: n=20
                            // and step 8 make elements 0 to 15 body and 16 to 19 remainder.
                            const unsigned int body = (n / step) * step;
                            for (unsigned int i = 0; i < n; ++i)
                            {
                                const T m = tableModel(i < body, extrapolate, xv[i], s, o, table.data(), L);
                                ASSERT_TRUE(sameOrBothNaN(m, y[i]))
                                    << (extrapolate ? "vTabiExtrp" : "vTabi") << " L=" << L << " n=" << n << " i=" << i
                                    << " x=" << xv[i] << ": model " << m << " class " << y[i];
                                const T p = std::fabs(xv[i] * s + o);
                                const T scale = T(4) * (std::fabs(tv[0]) + std::fabs(tv[L - 1]) + T(8)) * (T(1) + p);
                                // NaN inputs are left out of the baseline comparison, because body
                                // and remainder answer them differently and the baseline's split
                                // need not be the class's.
                                if (!std::isnan(xv[i]))
                                {
                                    ASSERT_TRUE(closeTo(e[i], y[i], scale)) << "i=" << i << " baseline " << e[i];
                                }
                            }
                            ASSERT_TRUE(y.guardIntact()) << "daz=" << daz;
                        });
        }
    }

    template <class T>
    void interpolation()
    {
        const unsigned int step = static_cast<unsigned int>(row().step("vInterpQuad", sizeof(T) == 8));
        const unsigned int L = 64;
        const auto tv = specialMix<T>(L, 99, false);
        for (unsigned int n : testLengths())
            for (unsigned int offset : testOffsets<T>())
            {
                WideBuffer<T> t(L, offset), q(n, offset), y(n, offset);
                std::copy(tv.begin(), tv.end(), t.data());
                std::vector<T> qv(n), e(n);
                std::mt19937 rng(n);
                // The upper limit keeps the truncated position at 62 or less, so tv[kk + 1] stays
                // within index 63. The negative lower limit exercises positions below the first
                // usable centre.
                std::uniform_real_distribution<double> u(-1.5, static_cast<double>(L - 1) - 0.01);
                for (unsigned int i = 0; i < n; ++i)
                    qv[i] = i % 9 == 4 ? std::numeric_limits<T>::quiet_NaN() : static_cast<T>(u(rng));
                std::copy(qv.begin(), qv.end(), q.data());
                k().vInterpQuad(t.data(), q.data(), y.data(), n);
                base().vInterpQuad(tv.data(), qv.data(), e.data(), n);
                const unsigned int body = (n / step) * step;
                for (unsigned int i = 0; i < n; ++i)
                {
                    const T x = qv[i];
                    // Converting NaN to int is undefined, so NaN is mapped to 1 before the cast.
                    // Positions below 2 also use 1, which keeps tv[kk - 1] inside the table;
                    // q=-1.5 gives f=-2.5 around centre 1.
                    int kk = std::isnan(x) ? 1 : static_cast<int>(std::trunc(x));
                    if (kk < 2)
                        kk = 1;
                    const T f = x - static_cast<T>(kk), f2 = f * f;
                    T m;
                    if (i < body)
                    {
                        // Both branches evaluate 0.5*((f2-f)*t[k-1] + (f2+f)*t[k+1]) +
                        // (1-f2)*t[k]; f=0.5 gives the weights -0.125, 0.375 and 0.75. The body
                        // forms the centre term as a fused t[k] - f2*t[k], whereas the remainder
                        // rounds 1-f2 first and fuses the halving, so the last bits can differ.
                        const T sum = mac(f2 - f, tv[kk - 1], (f2 + f) * tv[kk + 1]);
                        m = mac(T(0.5), sum, mac(-f2, tv[kk], tv[kk]));
                    }
                    else
                    {
                        const T sum = mac(f2 - f, tv[kk - 1], (f + f2) * tv[kk + 1]);
                        m = mac(sum, T(0.5), (T(1) - f2) * tv[kk]);
                    }
                    ASSERT_TRUE(sameOrBothNaN(m, y[i])) << "vInterpQuad n=" << n << " i=" << i << " q=" << x;
                    ASSERT_TRUE(closeTo(e[i], y[i], T(8) * (std::fabs(tv[kk - 1]) + std::fabs(tv[kk]) + std::fabs(tv[kk + 1]))));
                }
                ASSERT_TRUE(y.guardIntact());
            }
    }

    template <class T>
    void polynomials()
    {
        const std::vector<T> coeffs = {T(0.5), T(-1.25), T(2), T(0.75), T(-3), T(1.5), T(0.125)};
        for (unsigned int m : {1u, 2u, 4u, 7u})
            for (unsigned int n : testLengths())
                for (unsigned int offset : testOffsets<T>())
                    for (bool inPlace : {false, true})
                    {
                        const auto xv = specialMix<T>(n, n + m);
                        WideBuffer<T> x(n, offset), y(n, offset);
                        std::copy(xv.begin(), xv.end(), x.data());
                        std::vector<T> e(n);
                        // In place, the call overwrites x, so the model and the baseline work from
                        // xv.
                        T* out = inPlace ? x.data() : y.data();
                        k().vPoly(x.data(), coeffs.data(), m, out, n);
                        base().vPoly(xv.data(), coeffs.data(), m, e.data(), n);
                        for (unsigned int i = 0; i < n; ++i)
                        {
                            // Coefficients run from the highest power down, so the last is the
                            // constant. m=4 gives 0.75 + 2x - 1.25x^2 + 0.5x^3, added in that
                            // order while p gains a factor x each round; Horner's scheme would
                            // round differently. scale sums the sizes of the terms, so that
                            // cancellation does not shrink the tolerance.
                            T s = coeffs[m - 1], p = xv[i], scale = std::fabs(s);
                            for (int c = static_cast<int>(m) - 2; c >= 0; --c)
                            {
                                s = mac(p, coeffs[static_cast<unsigned int>(c)], s);
                                scale += std::fabs(p * coeffs[static_cast<unsigned int>(c)]);
                                p = xv[i] * p;
                            }
                            ASSERT_TRUE(sameOrBothNaN(s, out[i])) << "vPoly m=" << m << " n=" << n << " i=" << i;
                            ASSERT_TRUE(closeTo(e[i], out[i], scale));
                        }
                        ASSERT_TRUE(y.guardIntact() && x.guardIntact());
                    }
    }
};

TEST_P(WideTables, FloatLookupsFollowBodyAndRemainderFormulas) { lookups<float>(); }
TEST_P(WideTables, DoubleLookupsFollowBodyAndRemainderFormulas) { lookups<double>(); }
TEST_P(WideTables, QuadraticInterpolationFollowsItsGroupings)
{
    interpolation<float>();
    interpolation<double>();
}
TEST_P(WideTables, PolynomialsAccumulateAscendingPowers)
{
    polynomials<float>();
    polynomials<double>();
}

// Positions at and beyond the upper end, in the body and the remainder, read
// nothing past the last entry.
TEST_P(WideTables, LookupsAtTheUpperClampStayInsideTheTable)
{
    for (unsigned int L : {1u, 2u, 4097u})
    {
        GuardedArray<double> td(L);
        GuardedArray<float> tf(L);
        // Each entry holds its own index, so a lookup returns the clamped position itself; indices
        // up to 4096 are exact in float.
        for (unsigned int i = 0; i < L; ++i)
            td.data()[i] = tf.data()[i] = static_cast<float>(i);
        std::vector<double> xd(100, 1e9), yd(100);
        std::vector<float> xf(100, 1e9f), yf(100);
        // Element 3 sits exactly on the last entry, where extrapolation adds nothing and the
        // result must be L-1. The others lie far beyond it, so for vTabiExtrp only element 3 is
        // compared.
        xd[3] = xf[3] = static_cast<float>(L - 1);
        // The baseline class too.
        for (const DVNSIMD* kernel : {static_cast<const DVNSIMD*>(&k()), static_cast<const DVNSIMD*>(&base())})
        {
            kernel->vTabi(xd.data(), 1.0, 0.0, td.data(), L, yd.data(), 100);
            kernel->vTabi(xf.data(), 1.0f, 0.0f, tf.data(), L, yf.data(), 100);
            for (int i = 0; i < 100; ++i)
            {
                EXPECT_EQ(yd[static_cast<std::size_t>(i)], static_cast<double>(L - 1));
                EXPECT_EQ(yf[static_cast<std::size_t>(i)], static_cast<float>(L - 1));
            }
            if (L < 2)
                continue;
            kernel->vTabiExtrp(xd.data(), 1.0, 0.0, td.data(), L, yd.data(), 100);
            kernel->vTabiExtrp(xf.data(), 1.0f, 0.0f, tf.data(), L, yf.data(), 100);
            EXPECT_EQ(yd[3], static_cast<double>(L - 1));
            EXPECT_EQ(yf[3], static_cast<float>(L - 1));
            // In place: the output over the input.
            std::vector<double> io(xd);
            kernel->vTabiExtrp(io.data(), 1.0, 0.0, td.data(), L, io.data(), 100);
            EXPECT_EQ(io[3], static_cast<double>(L - 1));
        }
    }
}

// A float table of 2^24 + 4 entries: L - 1 rounded to nearest would be 2^24 + 4,
// one past the last entry; the bound rounds toward zero instead.
TEST_P(WideTables, FloatBoundOfLongTablesNeverExceedsTheLastEntry)
{
    const unsigned int L = (1u << 24) + 4u;
    GuardedArray<float> t(L);
    for (unsigned int i = 0; i < L; ++i)
        t.data()[i] = 1.0f;
    // 3e7 lies above 2^24+4, so every lookup is clamped. The table is constant, so vTabi must give
    // exactly 1, while an index past the last entry would hit the guard page.
    std::vector<float> x(64, 3e7f), y(64);
    for (const DVNSIMD* kernel : {static_cast<const DVNSIMD*>(&k()), static_cast<const DVNSIMD*>(&base())})
    {
        kernel->vTabi(x.data(), 1.0f, 0.0f, t.data(), L, y.data(), 64);
        for (float v : y)
            EXPECT_EQ(v, 1.0f);
        kernel->vTabiExtrp(x.data(), 1.0f, 0.0f, t.data(), L, y.data(), 64);
        for (float v : y)
            EXPECT_FALSE(std::isnan(v));
    }
}

// A coefficient count of 0 reads nothing: the coefficients point at an
// inaccessible page.
TEST_P(WideTables, PolynomialWithNoCoefficientsReadsNothing)
{
    // The one-element arrays serve only for their end() address. Outputs preset to 5 must come
    // back unchanged, so a count of 0 also means that nothing is written.
    GuardedArray<float> f(1);
    GuardedArray<double> d(1);
    std::vector<float> xf(40, 1.0f), yf(40, 5.0f);
    std::vector<double> xd(40, 1.0), yd(40, 5.0);
    k().vPoly(xf.data(), f.end(), 0, yf.data(), 40);
    k().vPoly(xd.data(), d.end(), 0, yd.data(), 40);
    base().vPoly(xf.data(), f.end(), 0, yf.data(), 40);
    base().vPoly(xd.data(), d.end(), 0, yd.data(), 40);
    for (float v : yf)
        EXPECT_EQ(v, 5.0f);
    for (double v : yd)
        EXPECT_EQ(v, 5.0);
}

DVN_INSTANTIATE_WIDE(WideTables);

} // namespace
