// Element-wise vDSP routines against plain reference loops: unit strides,
// mixed and negative strides, and in place.

#include "platform/accelerate/Accelerate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Compares results bit for bit, with no tolerance. Two NaNs match whatever their payload, since a
// NaN never equals itself. Zeros must agree in sign: +0 and -0 differ in memcmp, and x != 0 keeps
// == from accepting them, so vneg of 0 has to give -0.
template <typename T>
bool sameValue(T x, T y)
{
    if (std::isnan(x) && std::isnan(y)) return true;
    return std::memcmp(&x, &y, sizeof(T)) == 0 || (x == y && x != 0);
}

// One routine with up to three array operands (a, b, c) and one output.
template <typename T>
struct Case
{
    std::string name;
    // How many of the arrays a, b and c the routine reads; the in-place test uses it to choose
    // which inputs may double as the output.
    int arity;
    // One signature serves all routines. The wrappers drop the operands their routine does not
    // take, so a test can pass three arrays every time.
    std::function<void(const T*, vDSP_Stride, const T*, vDSP_Stride, const T*, vDSP_Stride, T*, vDSP_Stride, vDSP_Length)> run;
    std::function<T(T, T, T)> ref;
};

#define DVN_CASES(T, S)                                                                                                             \
    std::vector<Case<T>>                                                                                                            \
    {                                                                                                                               \
        {"vadd", 2, [](auto a, auto sa, auto b, auto sb, auto, auto, auto o, auto so, auto n) { vDSP_vadd##S(a, sa, b, sb, o, so, n); }, \
         [](T a, T b, T) -> T { return a + b; }},                                                                                  \
        /* the divisor comes first */                                                                                               \
        {"vdiv", 2, [](auto a, auto sa, auto b, auto sb, auto, auto, auto o, auto so, auto n) { vDSP_vdiv##S(a, sa, b, sb, o, so, n); }, \
         [](T a, T b, T) -> T { return b / a; }},                                                                                  \
        {"vmax", 2, [](auto a, auto sa, auto b, auto sb, auto, auto, auto o, auto so, auto n) { vDSP_vmax##S(a, sa, b, sb, o, so, n); }, \
         [](T a, T b, T) -> T { return a > b ? a : b; }},                                                                          \
        {"vmin", 2, [](auto a, auto sa, auto b, auto sb, auto, auto, auto o, auto so, auto n) { vDSP_vmin##S(a, sa, b, sb, o, so, n); }, \
         [](T a, T b, T) -> T { return a < b ? a : b; }},                                                                          \
        {"vmaxmg", 2, [](auto a, auto sa, auto b, auto sb, auto, auto, auto o, auto so, auto n) { vDSP_vmaxmg##S(a, sa, b, sb, o, so, n); }, \
         [](T a, T b, T) -> T { return std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b); }},                              \
        {"vdist", 2, [](auto a, auto sa, auto b, auto sb, auto, auto, auto o, auto so, auto n) { vDSP_vdist##S(a, sa, b, sb, o, so, n); }, \
         [](T a, T b, T) -> T { return std::sqrt(a * a + b * b); }},                                                               \
        {"vsdiv", 1, [](auto a, auto sa, auto, auto, auto, auto, auto o, auto so, auto n) { const T s = T(-0.75); vDSP_vsdiv##S(a, sa, &s, o, so, n); }, \
         [](T a, T, T) -> T { return a / T(-0.75); }},                                                                             \
        {"vsmsa", 1, [](auto a, auto sa, auto, auto, auto, auto, auto o, auto so, auto n) { const T m = T(1.5), k = T(-0.25); vDSP_vsmsa##S(a, sa, &m, &k, o, so, n); }, \
         [](T a, T, T) -> T { return a * T(1.5) + T(-0.25); }},                                                                    \
        {"vasm", 2, [](auto a, auto sa, auto b, auto sb, auto, auto, auto o, auto so, auto n) { const T s = T(0.3); vDSP_vasm##S(a, sa, b, sb, &s, o, so, n); }, \
         [](T a, T b, T) -> T { return (a + b) * T(0.3); }},                                                                       \
        {"vmsb", 3, [](auto a, auto sa, auto b, auto sb, auto c, auto sc, auto o, auto so, auto n) { vDSP_vmsb##S(a, sa, b, sb, c, sc, o, so, n); }, \
         [](T a, T b, T c) -> T { return a * b - c; }},                                                                            \
        {"vintb", 2, [](auto a, auto sa, auto b, auto sb, auto, auto, auto o, auto so, auto n) { const T t = T(0.2); vDSP_vintb##S(a, sa, b, sb, &t, o, so, n); }, \
         [](T a, T b, T) -> T { return a + T(0.2) * (b - a); }},                                                                   \
        {"vneg", 1, [](auto a, auto sa, auto, auto, auto, auto, auto o, auto so, auto n) { vDSP_vneg##S(a, sa, o, so, n); },             \
         [](T a, T, T) -> T { return -a; }},                                                                                       \
        {"vabs", 1, [](auto a, auto sa, auto, auto, auto, auto, auto o, auto so, auto n) { vDSP_vabs##S(a, sa, o, so, n); },             \
         [](T a, T, T) -> T { return std::fabs(a); }},                                                                             \
        {"vfrac", 1, [](auto a, auto sa, auto, auto, auto, auto, auto o, auto so, auto n) { vDSP_vfrac##S(a, sa, o, so, n); },           \
         [](T a, T, T) -> T { return a - std::trunc(a); }},                                                                        \
        {"vclip", 1, [](auto a, auto sa, auto, auto, auto, auto, auto o, auto so, auto n) { const T lo = T(-0.5), hi = T(0.75); vDSP_vclip##S(a, sa, &lo, &hi, o, so, n); }, \
         [](T a, T, T) -> T { return a < T(-0.5) ? T(-0.5) : (a > T(0.75) ? T(0.75) : a); }},                                      \
        {"vthr", 1, [](auto a, auto sa, auto, auto, auto, auto, auto o, auto so, auto n) { const T t = T(0.25); vDSP_vthr##S(a, sa, &t, o, so, n); }, \
         [](T a, T, T) -> T { return a >= T(0.25) ? a : T(0.25); }},                                                               \
        {"vthres", 1, [](auto a, auto sa, auto, auto, auto, auto, auto o, auto so, auto n) { const T t = T(0.25); vDSP_vthres##S(a, sa, &t, o, so, n); }, \
         [](T a, T, T) -> T { return a >= T(0.25) ? a : T(0); }},                                                                  \
        {"vthrsc", 1, [](auto a, auto sa, auto, auto, auto, auto, auto o, auto so, auto n) { const T t = T(0.25), s = T(3); vDSP_vthrsc##S(a, sa, &t, &s, o, so, n); }, \
         [](T a, T, T) -> T { return a >= T(0.25) ? T(3) : T(-3); }},                                                              \
    }

// Declared without a body, so an element type other than the two specialised below fails to link
// instead of running with no cases.
template <typename T>
std::vector<Case<T>> cases();
// The empty second argument leaves the routine name unsuffixed, as in vDSP_vadd, while D in the
// double version gives vDSP_vaddD.
template <>
std::vector<Case<float>> cases<float>() { return DVN_CASES(float, ); }
template <>
std::vector<Case<double>> cases<double>() { return DVN_CASES(double, D); }

// Deterministic inputs with negatives, zeros, exact halves, the threshold
// value itself, large values and a NaN.
template <typename T>
std::vector<T> inputs(std::size_t n, int seed)
{
    std::vector<T> v(n);
    // The seed moves the starting point, so a, b and c get different numbers that repeat on each
    // run. The recurrence relies on unsigned arithmetic wrapping.
    unsigned s = 12345u + unsigned(seed) * 7919u;
    for (std::size_t i = 0; i < n; ++i)
    {
        s = s * 1103515245u + 12345u;
        // The remainder, 0 to 2000, becomes int before 1000 is taken away; in unsigned arithmetic
        // the lower half would wrap to huge values. A remainder of 375 gives -625 / 250 = -2.5.
        v[i] = T(int((s >> 8) % 2001) - 1000) / T(250); // [-4, 4] in steps of 1/250
    }
    // The special values sit at fixed storage indices, so a strided walk meets just those on its
    // path: stride 2 sees indices 2 and 4 but skips 1, 3 and 7. At unit stride a and b are both 0
    // at element 1, so vdiv yields NaN there, and at element 4 the square of 1e30 overflows float
    // to infinity in vdist.
    if (n > 5)
    {
        v[1] = T(0);
        v[2] = T(-2.5);
        v[3] = T(0.25);
        v[4] = T(1e30);
    }
    if (n > 7) v[7] = std::numeric_limits<T>::quiet_NaN();
    return v;
}

struct Strides
{
    vDSP_Stride a, b, c, out;
};

template <typename T>
class ElementWise : public ::testing::Test
{
};
using RealTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ElementWise, RealTypes);

// Base pointer for element 0 of an array walked with stride s over n elements
// inside storage of n * |s| elements.
template <typename P>
P* origin(P* storage, vDSP_Stride s, std::size_t n)
{
    // With n = 37 and s = -2 the storage has 74 elements; element 0 is at index 72 and element 36
    // at 72 - 72 = 0, so the walk stays inside. n must be at least 1 for a negative stride, as n -
    // 1 is unsigned.
    return s < 0 ? storage + (n - 1) * std::size_t(-s) : storage;
}

TYPED_TEST(ElementWise, MatchesReferenceForEveryStridePattern)
{
    using T = TypeParam;
    const std::size_t n = 37; // not a multiple of any vector width
    // Strides are listed as a, b, c, out. The third pattern reads a backwards and b forwards, so a
    // NaN meets an ordinary number there instead of another NaN.
    const Strides patterns[] = {{1, 1, 1, 1}, {2, 3, 1, 2}, {-1, 1, 2, -1}, {-2, -3, -1, -2}};
    for (const Case<T>& c : cases<T>())
    {
        for (const Strides& s : patterns)
        {
            std::vector<T> a = inputs<T>(n * std::size_t(std::abs(s.a)), 1);
            std::vector<T> b = inputs<T>(n * std::size_t(std::abs(s.b)), 2);
            std::vector<T> cc = inputs<T>(n * std::size_t(std::abs(s.c)), 3);
            const T sentinel = T(-777);
            std::vector<T> out(n * std::size_t(std::abs(s.out)), sentinel);
            const T* pa = origin(a.data(), s.a, n);
            const T* pb = origin(b.data(), s.b, n);
            const T* pc = origin(cc.data(), s.c, n);
            T* po = origin(out.data(), s.out, n);
            c.run(pa, s.a, pb, s.b, pc, s.c, po, s.out, n);
            for (std::size_t i = 0; i < n; ++i)
            {
                // The index is made signed first, because an unsigned index times a negative
                // stride would be worked out in unsigned arithmetic.
                const std::ptrdiff_t k = std::ptrdiff_t(i);
                const T expected = c.ref(pa[k * s.a], pb[k * s.b], pc[k * s.c]);
                ASSERT_TRUE(sameValue(po[k * s.out], expected))
                    << c.name << " element " << i << " strides " << s.a << "," << s.b << "," << s.out << ": got " << po[k * s.out]
                    << " expected " << expected;
            }
            // Elements between the strided outputs stay untouched.
            std::size_t touched = 0;
            for (T v : out) touched += sameValue(v, sentinel) ? 0 : 1;
            // If a gap were written while the n results all differ from the sentinel, the count
            // would pass n. It is an upper bound and not an equality because a result that
            // happened to equal the sentinel would not be counted.
            EXPECT_LE(touched, n) << c.name;
        }
    }
}

TYPED_TEST(ElementWise, RunsInPlaceOnEachInput)
{
    using T = TypeParam;
    const std::size_t n = 41;
    for (const Case<T>& c : cases<T>())
    {
        for (int operand = 0; operand < c.arity; ++operand)
        {
            // Rebuilt for each operand, since the previous call overwrote one of the arrays.
            std::vector<T> a = inputs<T>(n, 4), b = inputs<T>(n, 5), cc = inputs<T>(n, 6);
            std::vector<T> expected(n);
            // Worked out before the call: afterwards the target no longer holds its input values.
            for (std::size_t i = 0; i < n; ++i) expected[i] = c.ref(a[i], b[i], cc[i]);
            T* target = operand == 0 ? a.data() : operand == 1 ? b.data() : cc.data();
            c.run(a.data(), 1, b.data(), 1, cc.data(), 1, target, 1, n);
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_TRUE(sameValue(target[i], expected[i])) << c.name << " in place on operand " << operand << ", element " << i;
        }
    }
}

TYPED_TEST(ElementWise, CountZeroWritesNothing)
{
    using T = TypeParam;
    for (const Case<T>& c : cases<T>())
    {
        std::vector<T> a = inputs<T>(4, 7), out(4, T(5));
        // The same array can stand in for all three operands because a count of 0 should lead to
        // no write at all.
        c.run(a.data(), 1, a.data(), 1, a.data(), 1, out.data(), 1, 0);
        for (T v : out) EXPECT_EQ(v, T(5)) << c.name;
    }
}

TEST(ElementWiseSemantics, OperandRolesOfTheQuirkyRoutines)
{
    // vdiv divides its second array by its first.
    const float divisor[] = {2, 4}, dividend[] = {10, 1};
    float q[2];
    // 10 / 2 = 5 and 1 / 4 = 0.25; with the roles swapped the results would be 0.2 and 4.
    vDSP_vdiv(divisor, 1, dividend, 1, q, 1, 2);
    EXPECT_FLOAT_EQ(q[0], 5.0f);
    EXPECT_FLOAT_EQ(q[1], 0.25f);

    // vintb gives A + c (B - A): c = 0 keeps A, c = 1 gives B.
    const double A[] = {1, -3}, B[] = {5, 7};
    double r[2];
    const double zero = 0, one = 1;
    vDSP_vintbD(A, 1, B, 1, &zero, r, 1, 2);
    EXPECT_EQ(r[0], 1.0);
    EXPECT_EQ(r[1], -3.0);
    vDSP_vintbD(A, 1, B, 1, &one, r, 1, 2);
    EXPECT_EQ(r[0], 5.0);
    EXPECT_EQ(r[1], 7.0);

    // Thresholds keep values equal to the threshold.
    const double x[] = {0.5, 0.49, -1};
    double t[3];
    const double th = 0.5, c = 2;
    vDSP_vthrD(x, 1, &th, t, 1, 3);
    EXPECT_EQ(t[0], 0.5);
    EXPECT_EQ(t[1], 0.5);
    vDSP_vthresD(x, 1, &th, t, 1, 3);
    EXPECT_EQ(t[0], 0.5);
    // 0.49 lies below the threshold: vthr raises it to 0.5, vthres replaces it with 0, and vthrsc
    // gives minus the scalar, -2.
    EXPECT_EQ(t[1], 0.0);
    vDSP_vthrscD(x, 1, &th, &c, t, 1, 3);
    EXPECT_EQ(t[0], 2.0);
    EXPECT_EQ(t[1], -2.0);

    // vfrac keeps the sign.
    const float f[] = {2.75f, -2.75f};
    float fr[2];
    vDSP_vfrac(f, 1, fr, 1, 2);
    EXPECT_EQ(fr[0], 0.75f);
    // The fraction is taken towards zero, -2.75 - (-2) = -0.75; rounding down to -3 would give
    // 0.25.
    EXPECT_EQ(fr[1], -0.75f);
}

TEST(ElementWiseSemantics, StridedAddThatReadsAheadOfItsOutput)
{
    // work[i] = work[2i] + work[2i + 1]: pairs summed into the front of the same array.
    double work[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Step i writes index i and reads 2i and 2i + 1, so going forwards it never reads an element
    // already replaced. Going backwards, step 1 would find 11 and 15 in work[2] and work[3] and
    // give 26 instead of 7.
    vDSP_vaddD(work, 2, work + 1, 2, work, 1, 4);
    EXPECT_EQ(work[0], 3.0);
    EXPECT_EQ(work[1], 7.0);
    EXPECT_EQ(work[2], 11.0);
    EXPECT_EQ(work[3], 15.0);
}

TEST(ElementWiseSemantics, IntegerAddWraps)
{
    const int a[] = {1, 2147483647, -5}, b[] = {2, 1, -7};
    int c[3];
    vDSP_vaddi(a, 1, b, 1, c, 1, 3);
    EXPECT_EQ(c[0], 3);
    // The smallest int, reached by 2147483647 + 1 wrapping round. It is spelt as a subtraction
    // because 2147483648 does not fit in an int.
    EXPECT_EQ(c[1], -2147483647 - 1);
    EXPECT_EQ(c[2], -12);
    // Negative output stride: written from the top down.
    vDSP_vaddi(a, 1, b, 1, c + 2, -1, 3);
    // Element 0 lands in c[2] and element 2 in c[0], the reverse of the first call.
    EXPECT_EQ(c[2], 3);
    EXPECT_EQ(c[0], -12);
}

} // namespace
