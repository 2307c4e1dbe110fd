// vDVN_ free functions: control and query, real element-wise arithmetic.

#include "free_test_support.h"

#include <cstdint>
#include <functional>
#include <string>

namespace
{
// Ten elements: a full block plus a remainder for every kernel width.
template <typename T>
struct Operands
{
    // Each list holds ten values that are exact in binary, so converting them to T loses nothing.
    // No element of a or b is zero, which keeps the divisions and reciprocals finite. Index 3 is a
    // tie (4 and 4), indices 7 and 8 tie in magnitude only (-8 and 8, 9 and -9), and the negative
    // entries of b at 2, 5 and 8 drive the square roots to NaN.
    std::vector<T> a{T(1.5), T(-2), T(3.25), T(4), T(-0.5), T(6), T(7.75), T(-8), T(9), T(0.125)};
    std::vector<T> b{T(2), T(0.5), T(-1.5), T(4), T(3), T(-2.5), T(0.25), T(8), T(-9), T(1)};
    std::vector<T> c{T(0.5), T(1), T(-3), T(2.5), T(0.75), T(-1), T(4), T(0.5), T(2), T(-6)};
    std::vector<T> d{T(-1), T(2), T(0.25), T(-4), T(5), T(1.5), T(-0.5), T(3), T(1), T(2)};
    // The count is taken from a alone, so the four arrays must keep equal lengths; whoever resizes
    // one has to resize the others.
    unsigned int n() const { return static_cast<unsigned int>(a.size()); }
};

template <typename T>
struct Case
{
    // Shown in the failure trace, since every case runs through the same assertions.
    std::string name;
    // Gets the whole operand set and the output pointer, so that functions with one to four inputs
    // and with scalars share one signature. It must pass o.n() as the count, because the empty run
    // depends on it.
    std::function<void(const Operands<T>&, T*)> call;
    std::function<T(T, T, T, T)> ref; // element i of a, b, c, d
};

// Pairs each library call with a scalar formula for one element. To cover another function, add an
// entry; the test loop needs no change.
template <typename T>
std::vector<Case<T>> elementwiseCases()
{
    using O = Operands<T>;
    // The lambdas capture these by value because they outlive this function inside the returned
    // vector; a reference capture would dangle. The negative s2 puts vsCrossfade outside the 0 to
    // 1 range: for a = 1.5, b = 2 the formula gives 2 - 0.75 * (1.5 - 2) = 2.375.
    const T s1 = T(1.25), s2 = T(-0.75);
    return {
        {"vAdd", [](const O& o, T* out) { vDVN_vAdd(o.a.data(), o.b.data(), out, o.n()); }, [](T a, T b, T, T) { return a + b; }},
        {"vSub", [](const O& o, T* out) { vDVN_vSub(o.a.data(), o.b.data(), out, o.n()); }, [](T a, T b, T, T) { return a - b; }},
        {"vMul", [](const O& o, T* out) { vDVN_vMul(o.a.data(), o.b.data(), out, o.n()); }, [](T a, T b, T, T) { return a * b; }},
        {"vDiv", [](const O& o, T* out) { vDVN_vDiv(o.a.data(), o.b.data(), out, o.n()); }, [](T a, T b, T, T) { return a / b; }},
        {"vMax", [](const O& o, T* out) { vDVN_vMax(o.a.data(), o.b.data(), out, o.n()); }, [](T a, T b, T, T) { return a > b ? a : b; }},
        {"vMin", [](const O& o, T* out) { vDVN_vMin(o.a.data(), o.b.data(), out, o.n()); }, [](T a, T b, T, T) { return a < b ? a : b; }},
        {"vMaxMag", [](const O& o, T* out) { vDVN_vMaxMag(o.a.data(), o.b.data(), out, o.n()); },
         [](T a, T b, T, T) { return std::fmax(std::fabs(a), std::fabs(b)); }},
        {"vDist", [](const O& o, T* out) { vDVN_vDist(o.a.data(), o.b.data(), out, o.n()); },
         [](T a, T b, T, T) { return std::sqrt(a * a + b * b); }},
        {"vCopySign", [](const O& o, T* out) { vDVN_vCopySign(o.a.data(), o.b.data(), out, o.n()); },
         [](T a, T b, T, T) { return std::copysign(a, b); }},
        {"vsAdd", [s1](const O& o, T* out) { vDVN_vsAdd(o.a.data(), s1, out, o.n()); }, [s1](T a, T, T, T) { return a + s1; }},
        {"vsMul", [s1](const O& o, T* out) { vDVN_vsMul(o.a.data(), s1, out, o.n()); }, [s1](T a, T, T, T) { return a * s1; }},
        {"vsDiv", [s1](const O& o, T* out) { vDVN_vsDiv(o.a.data(), s1, out, o.n()); }, [s1](T a, T, T, T) { return a / s1; }},
        {"svDiv", [s1](const O& o, T* out) { vDVN_svDiv(s1, o.a.data(), out, o.n()); }, [s1](T a, T, T, T) { return s1 / a; }},
        {"vsMax", [s1](const O& o, T* out) { vDVN_vsMax(o.a.data(), s1, out, o.n()); }, [s1](T a, T, T, T) { return a >= s1 ? a : s1; }},
        {"vsMin", [s1](const O& o, T* out) { vDVN_vsMin(o.a.data(), s1, out, o.n()); }, [s1](T a, T, T, T) { return a < s1 ? a : s1; }},
        {"vsMulsAdd", [s1, s2](const O& o, T* out) { vDVN_vsMulsAdd(o.a.data(), s1, s2, out, o.n()); },
         [s1, s2](T a, T, T, T) { return a * s1 + s2; }},
        {"vOneMinus", [](const O& o, T* out) { vDVN_vOneMinus(o.a.data(), out, o.n()); }, [](T a, T, T, T) { return T(1) - a; }},
        {"vMulAdd", [](const O& o, T* out) { vDVN_vMulAdd(o.a.data(), o.b.data(), o.c.data(), out, o.n()); },
         [](T a, T b, T c, T) { return a * b + c; }},
        {"vMulSub", [](const O& o, T* out) { vDVN_vMulSub(o.a.data(), o.b.data(), o.c.data(), out, o.n()); },
         [](T a, T b, T c, T) { return a * b - c; }},
        {"vAddMul", [](const O& o, T* out) { vDVN_vAddMul(o.a.data(), o.b.data(), o.c.data(), out, o.n()); },
         [](T a, T b, T c, T) { return (a + b) * c; }},
        {"vSubMul", [](const O& o, T* out) { vDVN_vSubMul(o.a.data(), o.b.data(), o.c.data(), out, o.n()); },
         [](T a, T b, T c, T) { return (a - b) * c; }},
        {"vMulMul", [](const O& o, T* out) { vDVN_vMulMul(o.a.data(), o.b.data(), o.c.data(), out, o.n()); },
         [](T a, T b, T c, T) { return (a * b) * c; }},
        {"vMulMulAdd", [](const O& o, T* out) { vDVN_vMulMulAdd(o.a.data(), o.b.data(), o.c.data(), o.d.data(), out, o.n()); },
         [](T a, T b, T c, T d) { return a * b + c * d; }},
        {"vMulMulSub", [](const O& o, T* out) { vDVN_vMulMulSub(o.a.data(), o.b.data(), o.c.data(), o.d.data(), out, o.n()); },
         [](T a, T b, T c, T d) { return a * b - c * d; }},
        {"vAddsMul", [s1](const O& o, T* out) { vDVN_vAddsMul(o.a.data(), o.b.data(), s1, out, o.n()); },
         [s1](T a, T b, T, T) { return (a + b) * s1; }},
        {"vSubsMul", [s1](const O& o, T* out) { vDVN_vSubsMul(o.a.data(), o.b.data(), s1, out, o.n()); },
         [s1](T a, T b, T, T) { return (a - b) * s1; }},
        {"vsMulAdd", [s1](const O& o, T* out) { vDVN_vsMulAdd(o.a.data(), s1, o.b.data(), out, o.n()); },
         [s1](T a, T b, T, T) { return a * s1 + b; }},
        {"vsMulsMulAdd", [s1, s2](const O& o, T* out) { vDVN_vsMulsMulAdd(o.a.data(), s1, o.b.data(), s2, out, o.n()); },
         [s1, s2](T a, T b, T, T) { return a * s1 + b * s2; }},
        {"vMulOneMinus", [](const O& o, T* out) { vDVN_vMulOneMinus(o.a.data(), o.b.data(), out, o.n()); },
         [](T a, T b, T, T) { return a * (T(1) - b); }},
        {"vNeg", [](const O& o, T* out) { vDVN_vNeg(o.a.data(), out, o.n()); }, [](T a, T, T, T) { return -a; }},
        {"vAbs", [](const O& o, T* out) { vDVN_vAbs(o.a.data(), out, o.n()); }, [](T a, T, T, T) { return std::fabs(a); }},
        {"vRec", [](const O& o, T* out) { vDVN_vRec(o.a.data(), out, o.n()); }, [](T a, T, T, T) { return T(1) / a; }},
        {"vSq", [](const O& o, T* out) { vDVN_vSq(o.a.data(), out, o.n()); }, [](T a, T, T, T) { return a * a; }},
        {"vSqrt", [](const O& o, T* out) { vDVN_vSqrt(o.b.data(), out, o.n()); }, [](T, T b, T, T) { return std::sqrt(b); }},
        {"vInvSqrt", [](const O& o, T* out) { vDVN_vInvSqrt(o.b.data(), out, o.n()); }, [](T, T b, T, T) { return T(1) / std::sqrt(b); }},
        {"vCrossfade", [](const O& o, T* out) { vDVN_vCrossfade(o.a.data(), o.b.data(), o.c.data(), out, o.n()); },
         [](T a, T b, T g, T) { return a * g + b * (T(1) - g); }},
        {"vsCrossfade", [s2](const O& o, T* out) { vDVN_vsCrossfade(o.a.data(), o.b.data(), s2, out, o.n()); },
         [s2](T a, T b, T, T) { return b + s2 * (a - b); }},
    };
}
} // namespace

// Must stand before the first TYPED_TEST of the suite, because the macro defines the type list
// those tests expand over. Each test body then runs once per entry of RealTypes, seen as
// TypeParam.
TYPED_TEST_SUITE(BaselineKernelTyped, RealTypes);

// Every element-wise function against a scalar formula, over a full block and
// a remainder; the same with n = 0 must leave the output untouched.
TYPED_TEST(BaselineKernelTyped, ElementwiseMatchesFormula)
{
    using T = TypeParam;
    // Const and shared by every case, so no call can alter the inputs of the next one.
    const Operands<T> o;
    for (const auto& c : elementwiseCases<T>())
    {
        SCOPED_TRACE(c.name);
        std::vector<T> expected(o.n());
        // The formula runs in T, not in a wider type, so expected values carry rounding of the
        // same size as the results; the tolerance of four epsilon below covers the remaining
        // difference.
        for (unsigned int i = 0; i < o.n(); ++i)
            expected[i] = c.ref(o.a[i], o.b[i], o.c[i], o.d[i]);
        // One element longer than n: out[10] keeps the marker -777 unless a call stores beyond its
        // ten results.
        std::vector<T> out(o.n() + 1, T(-777));
        c.call(o, out.data());
        // NaN where sqrt of a negative input: both sides NaN.
        EXPECT_TRUE(arraysNear(expected, out.data(), T(4) * std::numeric_limits<T>::epsilon()));
        EXPECT_EQ(out[o.n()], T(-777)) << "wrote past n";

        // All four arrays are cleared, so n() becomes 0 and data() may no longer be dereferenced.
        // A call that loads or stores before testing its count breaks that rule.
        Operands<T> empty;
        for (auto* v : {&empty.a, &empty.b, &empty.c, &empty.d})
            v->clear();
        // Four markers rather than one, so a whole small block written by mistake is noticed as
        // well as a single element.
        std::vector<T> untouched(4, T(-777));
        c.call(empty, untouched.data());
        EXPECT_TRUE(arraysNear(std::vector<T>(4, T(-777)), untouched.data()));
    }
}

// The short overloads have no separate output: the two-array forms store their result in the
// second array, and the one-array vSq overwrites its input.
TYPED_TEST(BaselineKernelTyped, InPlaceFormsAccumulateIntoSecondArray)
{
    using T = TypeParam;
    const std::vector<T> a{T(1), T(2), T(3), T(4), T(5)};
    std::vector<T> io{T(10), T(20), T(30), T(40), T(50)};
    vDVN_vAdd(a.data(), io.data(), 5);
    EXPECT_TRUE(arraysNear({T(11), T(22), T(33), T(44), T(55)}, io.data()));
    // Continues from the sums left by the call above, so the order matters: 11 * 1, 22 * 2, 33 *
    // 3, 44 * 4, 55 * 5.
    vDVN_vMul(a.data(), io.data(), 5);
    EXPECT_TRUE(arraysNear({T(11), T(44), T(99), T(176), T(275)}, io.data()));
    std::vector<T> sq{T(-3), T(0.5), T(2), T(-1), T(4)};
    vDVN_vSq(sq.data(), 5);
    EXPECT_TRUE(arraysNear({T(9), T(0.25), T(4), T(1), T(16)}, sq.data()));
}

// Results here are small binary fractions or whole numbers that T holds exactly, which is why
// plain equality is used for them instead of a tolerance.
TYPED_TEST(BaselineKernelTyped, WorkedValues)
{
    using T = TypeParam;
    T out[3] = {};
    const T one[] = {T(1)}, four[] = {T(4)}, zero[] = {T(0)};

    vDVN_vDiv(one, four, out, 1);
    EXPECT_EQ(out[0], T(0.25));
    // The name gives the operand order: svDiv divides the scalar by the array, 2 / 4 = 0.5, while
    // vsDiv divides the array by the scalar, 4 / 2 = 2. Equal operands would hide a swap.
    vDVN_svDiv(T(2), four, out, 1);
    EXPECT_EQ(out[0], T(0.5));
    vDVN_vsDiv(four, T(2), out, 1);
    EXPECT_EQ(out[0], T(2));

    // The scalar is the weight of the first array. Weight 1 returns the first input, 0 returns the
    // second, and 0.25 gives 0 + 0.25 * (4 - 0) = 1.
    vDVN_vsCrossfade(four, zero, T(1), out, 1);
    EXPECT_EQ(out[0], T(4));
    vDVN_vsCrossfade(four, zero, T(0), out, 1);
    EXPECT_EQ(out[0], T(0));
    vDVN_vsCrossfade(four, zero, T(0.25), out, 1);
    EXPECT_EQ(out[0], T(1));

    const T quarter[] = {T(0.25)}, two[] = {T(2)};
    vDVN_vOneMinus(quarter, out, 1);
    EXPECT_EQ(out[0], T(0.75));
    // Only the second operand is subtracted from one: 2 * (1 - 0.25) = 1.5. Swapping the inputs
    // would give 0.25 * (1 - 2) = -0.25.
    vDVN_vMulOneMinus(two, quarter, out, 1);
    EXPECT_EQ(out[0], T(1.5));

    // vsMin: a NaN element yields s; vsMax (platform threshold) likewise.
    const T withNaN[] = {qnan<T>(), T(5), T(1)};
    // A comparison with NaN is false, so the form "a < s ? a : s" falls through to s. The other
    // two elements check the ordinary choice on both sides of 2.
    vDVN_vsMin(withNaN, T(2), out, 3);
    EXPECT_TRUE(arraysNear({T(2), T(2), T(1)}, out));
    vDVN_vsMax(withNaN, T(2), out, 3);
    EXPECT_TRUE(arraysNear({T(2), T(5), T(2)}, out));
    const T plain[] = {T(3), T(-1)};
    // With NaN as the scalar the same rule picks s for every element, so both results are NaN.
    // They are tested with isnan because NaN never compares equal, not even to itself.
    vDVN_vsMin(plain, qnan<T>(), out, 2);
    EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1]));

    const T m3[] = {T(-3)}, p0[] = {T(+0.0)}, p3[] = {T(3)}, m1[] = {T(-1)};
    // The magnitude comes from the first array and the sign from the second. Positive zero counts
    // as a positive sign, so -3 becomes 3.
    vDVN_vCopySign(m3, p0, out, 1);
    EXPECT_EQ(out[0], T(3));
    vDVN_vCopySign(p3, m1, out, 1);
    EXPECT_EQ(out[0], T(-3));
}

// Mode 0 halves both results: (1 + 3) / 2 = 2 and (1 - 3) / 2 = -1. Mode 1 leaves them unscaled at
// 4 and -2, and 7 is expected to act like 1.
TYPED_TEST(BaselineKernelTyped, MidSideModes)
{
    using T = TypeParam;
    const T a[] = {T(1)}, b[] = {T(3)};
    struct ModeCase
    {
        // Held as an int and cast at the call, which lets the table list 7 next to 0 and 1.
        int mode;
        T sum, diff;
    };
    for (const ModeCase& m : {ModeCase{0, T(2), T(-1)}, ModeCase{1, T(4), T(-2)}, ModeCase{7, T(4), T(-2)}})
    {
        SCOPED_TRACE(m.mode);
        T sum = 0, diff = 0;
        vDVN_vMidSide(a, b, &sum, &diff, 1, static_cast<vDVN_vMidSide_Mode>(m.mode));
        EXPECT_EQ(sum, m.sum);
        EXPECT_EQ(diff, m.diff);
    }
}

TYPED_TEST(BaselineKernelTyped, PolyHighestPowerFirst)
{
    using T = TypeParam;
    const T coeff[] = {T(2), T(-3), T(1)}; // 2x^2 - 3x + 1
    const std::vector<T> x{T(0), T(1), T(2), T(-1), T(0.5), T(3)};
    std::vector<T> out(x.size());
    // The 3 is the number of coefficients, not the degree. For x = -1 the value is 2 + 3 + 1 = 6,
    // and for x = 3 it is 18 - 9 + 1 = 10.
    vDVN_vPoly(x.data(), coeff, 3, out.data(), static_cast<unsigned int>(x.size()));
    EXPECT_TRUE(arraysNear({T(1), T(0), T(3), T(6), T(0), T(10)}, out.data()));
}

// Strided add with positive and negative strides.
TYPED_TEST(BaselineKernelTyped, StridedAdd)
{
    using T = TypeParam;
    // The -1 entries lie between the used elements and would show up in the sums if the stride
    // were ignored.
    const T a[] = {T(1), T(-1), T(2), T(-1), T(3)}; // 1, 2, 3 at stride 2
    const T b[] = {T(10), T(20), T(30)};            // read backwards from the end: 30, 20, 10
    T out[6] = {T(0), T(0), T(0), T(0), T(0), T(0)};
    // With a negative stride the pointer names the first element used, not the lowest address. The
    // sums are 1 + 30 = 31 into out[4], 2 + 20 = 22 into out[2] and 3 + 10 = 13 into out[0]; the
    // odd slots must stay 0.
    vDVN_vAdd(a, 2, b + 2, -1, out + 4, -2, 3); // out[4], out[2], out[0]
    EXPECT_TRUE(arraysNear({T(13), T(0), T(22), T(0), T(31), T(0)}, out));
}

TEST_F(BaselineKernel, IntegerForms)
{
    // Integer addition is expected to wrap, not saturate: the largest int plus 1 becomes the
    // smallest. The expected value is taken from numeric_limits because computing it with signed
    // ints here would be undefined behaviour.
    const int big[] = {2147483647, 5};
    int out[2] = {};
    vDVN_vsAdd(big, 1, out, 2);
    EXPECT_EQ(out[0], std::numeric_limits<int>::min());
    EXPECT_EQ(out[1], 6);

    const int m[] = {7, -3};
    vDVN_vsMul(m, -2, out, 2);
    EXPECT_EQ(out[0], -14);
    EXPECT_EQ(out[1], 6);

    // The same wrap for the array plus array form, with an ordinary sum next to it.
    const int a[] = {2147483647, -4}, b[] = {1, 9};
    vDVN_vAdd(a, b, out, 2);
    EXPECT_EQ(out[0], std::numeric_limits<int>::min());
    EXPECT_EQ(out[1], 5);

    // int by real, truncated toward zero.
    const int i3[] = {3, -3};
    // The products are 1.5 and -1.5. Truncation gives 1 and -1, whereas rounding down would give
    // -2 for the second and rounding to nearest even would give 2 and -2.
    const float half[] = {0.5f, 0.5f};
    const double halfD[] = {0.5, 0.5};
    vDVN_vMul(i3, half, out, 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], -1);
    vDVN_vMul(i3, halfD, out, 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], -1);
}

TEST_F(BaselineKernel, QueriesAndControl)
{
    float f[1] = {0.0f};
    double d[1] = {0.0};
    // The pointer type selects the overload. Sixteen floats and eight doubles both fill 64 bytes.
    EXPECT_EQ(vDVN_getNumParallel(f), 16u);
    EXPECT_EQ(vDVN_getNumParallel(d), 8u);

    EXPECT_TRUE(vDVN_isAligned(nullptr));
    // The 64-byte alignment fixes the low address bits, so buf + 16 is certain to be a multiple of
    // 16 and buf + 8 certain not to be. Without alignas the outcome would depend on where the
    // stack placed the buffer.
    alignas(64) unsigned char buf[128];
    EXPECT_TRUE(vDVN_isAligned(buf));
    EXPECT_TRUE(vDVN_isAligned(buf + 16)); // the baseline kernel aligns to 16
    EXPECT_FALSE(vDVN_isAligned(buf + 8));

    // This overload takes no data; the explicit template argument selects the type being asked
    // about.
    EXPECT_TRUE(vDVN_vsMulsMulAdd<float>());
    EXPECT_TRUE(vDVN_vsMulsMulAdd<double>());
    vDVN_pause();

    const long mask = vDVN_simd->getDAZFTZMask();
    // The control register outlives the test, so its value is kept here and written back at the
    // end. The EXPECT macros do not leave the function on failure, so a failed check still reaches
    // the restore.
    const long saved = vDVN_simd->getCSR();
    vDVN_setDAZFTZ(true);
    // Comparing with the whole mask requires every bit of it to be set; a nonzero test would
    // accept just one of them.
    EXPECT_EQ(vDVN_simd->getCSR() & mask, mask);
    vDVN_setDAZFTZ(false);
    EXPECT_EQ(vDVN_simd->getCSR() & mask, 0);
    vDVN_simd->setCSR(saved);
}

// The best kernel of this processor answers the same lane counts.
TEST(FreeArithmeticBestKernel, NumParallelIsWidestClass)
{
    float f[1] = {0.0f};
    double d[1] = {0.0};
    EXPECT_EQ(vDVN_getNumParallel(f), 16u);
    EXPECT_EQ(vDVN_getNumParallel(d), 8u);
    // 0x1008 is a multiple of 8 but not of 16, so it fails any alignment of 16 or more. The
    // address is only a number here and has no storage behind it.
    EXPECT_FALSE(vDVN_isAligned(reinterpret_cast<const void*>(std::uintptr_t(0x1008))));
}
