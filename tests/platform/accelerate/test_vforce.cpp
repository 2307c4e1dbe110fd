// vForce routines against the standard library, element by element, in
// place, and the operand order of the two-input functions.

#include "platform/accelerate/Accelerate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Runs array math functions that take their element count through a pointer and checks what they
// write. One typed test walks a table pairing each one-input function with a scalar reference,
// over a shared list of inputs, once for float and once for double. The remaining tests use small
// hand-worked arrays where swapped arguments or a different rounding rule would change the result.
template <typename T>
bool same(T x, T y)
{
    // NaN never equals itself, so two NaNs are accepted whatever their bits. Everything else must
    // match bit for bit, which also tells 0 from -0, where == would not.
    return (std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof(T)) == 0;
}

// One table row: the label for failure messages, the array function under test and the scalar
// function giving the expected element. Lambdas without captures convert to the plain pointer in
// ref.
template <typename T>
struct Unary
{
    std::string name;
    void (*fn)(T*, const T*, const int*);
    T (*ref)(T);
};

// Only declared here; the float and double specialisations supply the tables, so another type in
// RealTypes needs its own.
template <typename T>
std::vector<Unary<T>> unaries();
template <>
std::vector<Unary<float>> unaries<float>()
{
    // The nearbyint reference follows the current rounding mode, by default nearest with ties to
    // even: 2.5 gives 2 and -0.5 gives -0, a sign that same() does check.
    return {{"vvsinf", vvsinf, [](float x) { return std::sin(x); }},     {"vvcosf", vvcosf, [](float x) { return std::cos(x); }},
            {"vvatanf", vvatanf, [](float x) { return std::atan(x); }},  {"vvexpf", vvexpf, [](float x) { return std::exp(x); }},
            {"vvlogf", vvlogf, [](float x) { return std::log(x); }},     {"vvsqrtf", vvsqrtf, [](float x) { return std::sqrt(x); }},
            {"vvrsqrtf", vvrsqrtf, [](float x) { return 1.0f / std::sqrt(x); }},
            {"vvfloorf", vvfloorf, [](float x) { return std::floor(x); }}, {"vvnintf", vvnintf, [](float x) { return std::nearbyint(x); }}};
}
template <>
std::vector<Unary<double>> unaries<double>()
{
    return {{"vvsin", vvsin, [](double x) { return std::sin(x); }},     {"vvcos", vvcos, [](double x) { return std::cos(x); }},
            {"vvatan", vvatan, [](double x) { return std::atan(x); }},  {"vvexp", vvexp, [](double x) { return std::exp(x); }},
            {"vvlog", vvlog, [](double x) { return std::log(x); }},     {"vvsqrt", vvsqrt, [](double x) { return std::sqrt(x); }},
            {"vvrsqrt", vvrsqrt, [](double x) { return 1.0 / std::sqrt(x); }},
            {"vvfloor", vvfloor, [](double x) { return std::floor(x); }}, {"vvnint", vvnint, [](double x) { return std::nearbyint(x); }}};
}

template <typename T>
std::vector<T> inputs()
{
    // The negative values drive log and the square roots to NaN, and the zeros drive log and the
    // reciprocal root to infinities. The halves 0.5, 1.5 and 2.5 exercise ties when rounding.
    return {T(0), T(-0.0), T(0.5), T(-0.5), T(1.5), T(2.5), T(-2.5), T(3.25), T(-7.75), T(100), T(1e-3), T(-40), T(12.5)};
}

template <typename T>
class VForce : public ::testing::Test
{
};
using RealTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(VForce, RealTypes);

TYPED_TEST(VForce, UnaryFunctionsMatchTheStandardLibraryAndRunInPlace)
{
    using T = TypeParam;
    const std::vector<T> x = inputs<T>();
    const int n = int(x.size());
    for (const Unary<T>& u : unaries<T>())
    {
        // The -99 fill makes an element that was never written show up as a mismatch. io starts as
        // a copy of x because it serves as both input and output.
        std::vector<T> out(x.size(), T(-99)), io = x;
        u.fn(out.data(), x.data(), &n);
        u.fn(io.data(), io.data(), &n);
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            EXPECT_TRUE(same(out[i], u.ref(x[i]))) << u.name << "(" << x[i] << ") = " << out[i];
            // Compared with the separate-buffer result rather than the reference, so a failure
            // here alone points at the handling of overlapping buffers.
            EXPECT_TRUE(same(io[i], out[i])) << u.name << " in place";
        }
        // Zero and negative counts touch nothing.
        std::vector<T> untouched(3, T(4));
        const int zero = 0, negative = -3;
        u.fn(untouched.data(), x.data(), &zero);
        u.fn(untouched.data(), x.data(), &negative);
        for (T v : untouched) EXPECT_EQ(v, T(4)) << u.name;
    }
}

TEST(VForceSemantics, PowTakesTheExponentFirst)
{
    const double y[] = {2, 0.5, 3}, x[] = {3, 16, -2};
    double z[3];
    const int n = 3;
    // Each result is x to the power y: 3^2 = 9, 16^0.5 = 4, (-2)^3 = -8. With the operands swapped
    // the first would be 2^3 = 8.
    vvpow(z, y, x, &n);
    EXPECT_EQ(z[0], 9.0);
    EXPECT_EQ(z[1], 4.0);
    EXPECT_EQ(z[2], -8.0);
    float yf[] = {2, 0.5f}, xf[] = {3, 16};
    const int nf = 2;
    vvpowf(yf, yf, xf, &nf); // in place on the exponents
    EXPECT_EQ(yf[0], 9.0f);
    EXPECT_EQ(yf[1], 4.0f);
}

TEST(VForceSemantics, CopySignTakesMagnitudeFirstSignSecond)
{
    // The signs oppose the magnitudes in all three pairs, so returning mag unchanged fails. The
    // last sign is -0.0, which counts as negative only if its sign bit is read; a test for < 0
    // would leave 5 positive.
    const double mag[] = {3, -2, 5}, sgn[] = {-1, 4, -0.0};
    double z[3];
    const int n = 3;
    vvcopysign(z, mag, sgn, &n);
    EXPECT_EQ(z[0], -3.0);
    EXPECT_EQ(z[1], 2.0);
    EXPECT_TRUE(std::signbit(z[2]));
    EXPECT_EQ(z[2], -5.0);
    float m[] = {1.5f}, s[] = {-1};
    const int one = 1;
    vvcopysignf(m, m, s, &one);
    EXPECT_EQ(m[0], -1.5f);
}

TEST(VForceSemantics, Atan2IsTheAngleOfPointXY)
{
    // Read as (x, y) the points are (0, 1), (-1, 0) and (0, -1), at angles pi/2, pi and -pi/2. The
    // zero y is positive; with -0.0 the second angle would be -pi.
    const double y[] = {1, 0, -1}, x[] = {0, -1, 0};
    double z[3];
    const int n = 3;
    vvatan2(z, y, x, &n);
    EXPECT_DOUBLE_EQ(z[0], M_PI / 2);
    EXPECT_DOUBLE_EQ(z[1], M_PI);
    EXPECT_DOUBLE_EQ(z[2], -M_PI / 2);
    float yf[] = {1}, xf[] = {1}, zf[1];
    const int one = 1;
    vvatan2f(zf, yf, xf, &one);
    EXPECT_FLOAT_EQ(zf[0], float(M_PI / 4));
}

TEST(VForceSemantics, SinCosPutsTheSineFirstEvenInPlace)
{
    std::vector<double> x = {0.0, 0.5, -2.0, 10.0};
    std::vector<double> s(4), c(4);
    const int n = 4;
    vvsincos(s.data(), c.data(), x.data(), &n);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(s[std::size_t(i)], std::sin(x[std::size_t(i)]));
        EXPECT_EQ(c[std::size_t(i)], std::cos(x[std::size_t(i)]));
    }
    // Sine written over the input, then the cosine still of the original.
    std::vector<float> xf = {0.25f, 1.0f}, cf(2);
    const int two = 2;
    vvsincosf(xf.data(), cf.data(), xf.data(), &two);
    EXPECT_EQ(xf[0], std::sin(0.25f));
    EXPECT_EQ(cf[0], std::cos(0.25f));
    EXPECT_EQ(cf[1], std::cos(1.0f));
}

TEST(VForceSemantics, NearestIntegerRoundsHalvesToEven)
{
    const float x[] = {0.5f, 1.5f, 2.5f, -0.5f, -1.5f, 2.7f, -2.7f};
    float y[7];
    const int n = 7;
    vvnintf(y, x, &n);
    // The ties go to the even neighbour: 0.5 to 0, and both 1.5 and 2.5 to 2. EXPECT_EQ treats 0
    // and -0 as equal, so the sign of the -0.5 result is covered by the typed test instead.
    const float want[] = {0, 2, 2, -0.0f, -2, 3, -3};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(y[i], want[i]) << x[i];
}

} // namespace
