// vDVN_ free functions: elementary functions and coordinate conversions.

#include "free_test_support.h"

#include <functional>
#include <string>

namespace
{
// Ties one array function to a scalar reference and the inputs to compare them on. The call is
// held in a std::function so that functions of either element type fit one table and can be run by
// the same loop.
template <typename T>
struct UnaryCase
{
    std::string name;
    std::function<void(const T*, T*, unsigned int)> fn;
    std::function<T(T)> ref;
    std::vector<T> in;
};

// Builds the table for one element type. The lambdas are needed because the vDVN_ names are
// overloaded: inside them the pointer types pick the overload. Adding a row is enough to have a
// function of this shape tested.
template <typename T>
std::vector<UnaryCase<T>> unaryCases()
{
    // The negative fractions tell similar functions apart: -2.4 has floor -3 but fraction -0.4. No
    // value lies exactly halfway between integers, so the rounding row does not depend on how ties
    // are resolved. Logarithms use the second list, which has no zero or negative input.
    const std::vector<T> general{T(-2.4), T(-1), T(-0.25), T(0), T(0.3), T(1), T(2), T(3.75), T(7), T(-6.4)};
    const std::vector<T> positive{T(0.001), T(0.5), T(1), T(2), T(8), T(10), T(100), T(12345), T(3e-5)};
    return {
        {"vExp", [](const T* a, T* o, unsigned int n) { vDVN_vExp(a, o, n); }, [](T x) { return std::exp(x); }, general},
        {"vExp2", [](const T* a, T* o, unsigned int n) { vDVN_vExp2(a, o, n); }, [](T x) { return std::exp2(x); }, general},
        {"vLog", [](const T* a, T* o, unsigned int n) { vDVN_vLog(a, o, n); }, [](T x) { return std::log(x); }, positive},
        {"vLog2", [](const T* a, T* o, unsigned int n) { vDVN_vLog2(a, o, n); }, [](T x) { return std::log2(x); }, positive},
        {"vAmpToDecibels", [](const T* a, T* o, unsigned int n) { vDVN_vAmpToDecibels(a, o, n); },
         [](T x) { return T(20) * std::log10(x); }, positive},
        {"vDecibelsToAmp", [](const T* a, T* o, unsigned int n) { vDVN_vDecibelsToAmp(a, o, n); },
         [](T x) { return std::pow(T(10), x / T(20)); }, general},
        {"vSin", [](const T* a, T* o, unsigned int n) { vDVN_vSin(a, o, n); }, [](T x) { return std::sin(x); }, general},
        {"vCos", [](const T* a, T* o, unsigned int n) { vDVN_vCos(a, o, n); }, [](T x) { return std::cos(x); }, general},
        {"vAtan", [](const T* a, T* o, unsigned int n) { vDVN_vAtan(a, o, n); }, [](T x) { return std::atan(x); }, general},
        {"vFloor", [](const T* a, T* o, unsigned int n) { vDVN_vFloor(a, o, n); }, [](T x) { return std::floor(x); }, general},
        {"vFrac", [](const T* a, T* o, unsigned int n) { vDVN_vFrac(a, o, n); }, [](T x) { return x - std::trunc(x); }, general},
        {"vRound", [](const T* a, T* o, unsigned int n) { vDVN_vRound(a, o, n); }, [](T x) { return std::nearbyint(x); }, general},
        {"vRad2Deg", [](const T* a, T* o, unsigned int n) { vDVN_vRad2Deg(a, o, n); },
         [](T x) { return x * T(57.295779513082320876798154814105); }, general},
    };
}
} // namespace

TYPED_TEST_SUITE(BaselineKernelTyped, RealTypes);

TYPED_TEST(BaselineKernelTyped, UnaryFunctionsMatchTheMathLibrary)
{
    using T = TypeParam;
    for (const auto& c : unaryCases<T>())
    {
        SCOPED_TRACE(c.name);
        const unsigned int n = static_cast<unsigned int>(c.in.size());
        std::vector<T> expected(n);
        for (unsigned int i = 0; i < n; ++i)
            expected[i] = c.ref(c.in[i]);
        // One element more than needed is allocated; its marker must survive the full run and also
        // the call with count zero, which is aimed straight at it.
        std::vector<T> out(n + 1, T(-777));
        c.fn(c.in.data(), out.data(), n);
        EXPECT_TRUE(arraysNear(expected, out.data(), T(8) * relTol<T>()));
        EXPECT_EQ(out[n], T(-777));
        c.fn(c.in.data(), out.data() + n, 0);
        EXPECT_EQ(out[n], T(-777));
    }
}

TYPED_TEST(BaselineKernelTyped, ExponentialsWorkedValues)
{
    using T = TypeParam;
    T out[3];
    const T e[] = {T(0), T(1), T(10)};
    vDVN_vExp2(e, out, 3);
    EXPECT_TRUE(arraysNear({T(1), T(2), T(1024)}, out, relTol<T>()));
    const T eight[] = {T(8)};
    vDVN_vLog2(eight, out, 1);
    EXPECT_NEAR(out[0], T(3), relTol<T>() * 3);

    const T two[] = {T(2)};
    // The base is the first argument and the array holds exponents, so this is 10 to the power 2.
    vDVN_vExpConstBase(T(10), two, out, 1);
    EXPECT_NEAR(out[0], T(100), relTol<T>() * 100);
    const T any[] = {T(-3), T(0.5), T(1e3)};
    vDVN_vExpConstBase(T(1), any, out, 3);
    EXPECT_TRUE(arraysNear({T(1), T(1), T(1)}, out));
    // A negative base gives NaN even for the whole exponent 2, where the mathematical result is 4.
    // vDVN_vPow below does accept a negative base, with -8 to the power 1.
    vDVN_vExpConstBase(T(-2), two, out, 1);
    EXPECT_TRUE(std::isnan(out[0]));

    const T pb[] = {T(2), T(9), T(-8)}, pe[] = {T(10), T(0.5), T(1)};
    vDVN_vPow(pb, pe, out, 3); // base first, exponent second
    EXPECT_TRUE(arraysNear({T(1024), T(3), T(-8)}, out, relTol<T>()));

    const T db[] = {T(1), T(10), T(0)};
    // 20 * log10(a): 1 gives 0 dB, 10 gives 20 dB, and 0 gives minus infinity rather than an
    // error.
    vDVN_vAmpToDecibels(db, out, 3);
    EXPECT_NEAR(out[0], T(0), relTol<T>());
    EXPECT_NEAR(out[1], T(20), relTol<T>() * 20);
    EXPECT_EQ(out[2], -inf<T>());
    const T m6[] = {T(-6.02)};
    vDVN_vDecibelsToAmp(m6, out, 1);
    EXPECT_NEAR(out[0], T(0.5), T(1e-3));
}

TYPED_TEST(BaselineKernelTyped, ConstantPowShortcuts)
{
    using T = TypeParam;
    const T a[] = {T(0), T(-5), qnan<T>()};
    T out[3] = {};
    // Exponent 0 gives 1 for each input, including zero and NaN.
    vDVN_vConstantPow(a, T(0), out, 3);
    EXPECT_TRUE(arraysNear({T(1), T(1), T(1)}, out));

    // Exponent 1 passes values through unchanged, so -5 and NaN survive.
    vDVN_vConstantPow(a, T(1), out, 3);
    EXPECT_TRUE(arraysNear({T(0), T(-5), qnan<T>()}, out));
    T io[] = {T(0.1), T(-7), T(3)};
    vDVN_vConstantPow(io, T(1), io, 3); // same array: left as it is
    EXPECT_TRUE(arraysNear({T(0.1), T(-7), T(3)}, io));

    const T m3[] = {T(-3)}, p3[] = {T(3)};
    // Unlike exponent 1, exponent 2 gives NaN for a negative input, not 9. Callers who need
    // squares of signed data must not rely on this function for them.
    vDVN_vConstantPow(m3, T(2), out, 1);
    EXPECT_TRUE(std::isnan(out[0]));
    vDVN_vConstantPow(p3, T(2), out, 1);
    EXPECT_NEAR(out[0], T(9), relTol<T>() * 9);
}

TYPED_TEST(BaselineKernelTyped, TrigonometryWorkedValues)
{
    using T = TypeParam;
    const T pi = T(3.14159265358979323846);
    T out[2] = {};
    const T one[] = {T(1)}, zero[] = {T(0)}, mone[] = {T(-1)};
    // The first array is y and the second x, as in std::atan2. With the two exchanged, this pair
    // would give 0 instead of pi / 2.
    vDVN_vAtan2(one, zero, out, 1);
    EXPECT_NEAR(out[0], pi / 2, relTol<T>());
    vDVN_vAtan2(zero, mone, out, 1);
    EXPECT_NEAR(out[0], pi, relTol<T>() * 4);

    const T x[] = {T(-2.75)};
    // The fraction keeps the sign of its input, so it is x minus the truncated x. Subtracting the
    // floor, which is -3 here, would give 0.25.
    vDVN_vFrac(x, out, 1);
    EXPECT_EQ(out[0], T(-0.75));
    vDVN_vFloor(x, out, 1);
    EXPECT_EQ(out[0], T(-3));

    const T angles[] = {T(0.5), T(-2)};
    T s[2], c[2];
    vDVN_vSinCos(angles, s, c, 2); // the sine array comes first
    EXPECT_TRUE(arraysNear({std::sin(T(0.5)), std::sin(T(-2))}, s, relTol<T>()));
    EXPECT_TRUE(arraysNear({std::cos(T(0.5)), std::cos(T(-2))}, c, relTol<T>()));
}

TYPED_TEST(BaselineKernelTyped, SincUsesItsInputAsWorkSpace)
{
    using T = TypeParam;
    const T pi = T(3.14159265358979323846);
    T x[] = {T(0), T(0.5), T(1), T(-0.0)};
    T out[4] = {};
    // The call overwrites x with pi * x and puts 1 where x was zero, positive or negative, so
    // callers must not expect their input back. For 0.5 the result is sin(pi/2) / (pi/2) = 2 / pi.
    vDVN_vSincD(x, out, 4);
    EXPECT_EQ(out[0], T(1));
    EXPECT_NEAR(out[1], T(2) / pi, relTol<T>());
    EXPECT_NEAR(out[2], T(0), T(4) * relTol<T>());
    EXPECT_EQ(out[3], T(1));
    EXPECT_EQ(x[0], T(1));
    EXPECT_EQ(x[1], T(0.5) * pi);
    EXPECT_EQ(x[2], pi);
    EXPECT_EQ(x[3], T(1));
}

TYPED_TEST(BaselineKernelTyped, CartesianAndPolar)
{
    using T = TypeParam;
    const T pi = T(3.14159265358979323846);
    {
        const T x[] = {T(0), T(3), T(-1)}, y[] = {T(2), T(-4), T(0)};
        T mag[3], phase[3];
        vDVN_vCartToPolar(x, y, mag, phase, 3);
        EXPECT_TRUE(arraysNear({T(2), T(5), T(1)}, mag, relTol<T>()));
        EXPECT_TRUE(arraysNear({pi / 2, std::atan2(T(-4), T(3)), pi}, phase, relTol<T>()));

        // In place, magnitude over x and phase over y, and the other way round.
        T xi[] = {T(0), T(3), T(-1)}, yi[] = {T(2), T(-4), T(0)};
        // Each output array is also an input, so both coordinates of an element must be read
        // before either result is stored; otherwise the phase would be computed from the
        // magnitude.
        vDVN_vCartToPolar(xi, yi, xi, yi, 3);
        EXPECT_TRUE(arraysNear({T(2), T(5), T(1)}, xi, relTol<T>()));
        EXPECT_TRUE(arraysNear({pi / 2, std::atan2(T(-4), T(3)), pi}, yi, relTol<T>()));
        T xj[] = {T(0), T(3), T(-1)}, yj[] = {T(2), T(-4), T(0)};
        vDVN_vCartToPolar(xj, yj, yj, xj, 3);
        EXPECT_TRUE(arraysNear({T(2), T(5), T(1)}, yj, relTol<T>()));
        EXPECT_TRUE(arraysNear({pi / 2, std::atan2(T(-4), T(3)), pi}, xj, relTol<T>()));

        // The origin gets phase 0 in place, also for negative zeros.
        T xo[] = {T(-0.0)}, yo[] = {T(0)};
        // std::atan2(0, -0.0) is pi, so the origin needs its own handling to get phase 0. The bit
        // comparison also rules out a negative zero, which would compare equal to 0.
        vDVN_vCartToPolar(xo, yo, xo, yo, 1);
        EXPECT_EQ(xo[0], T(0));
        EXPECT_TRUE(sameBits(yo[0], T(0)));
    }
    {
        const T mag[] = {T(2), T(1)}, phase[] = {pi / 2, T(0)};
        T x[2], y[2];
        // The first point has y = 2 * sin(pi/2) = 2, while its x is only near 0 because pi / 2 is
        // rounded. Phase 0 gives exact results.
        vDVN_vPolarToCart(mag, phase, x, y, 2);
        EXPECT_NEAR(x[0], T(0), T(4) * relTol<T>());
        EXPECT_NEAR(y[0], T(2), relTol<T>());
        EXPECT_EQ(x[1], T(1));
        EXPECT_EQ(y[1], T(0));
        T x2[2], y2[2];
        vDVN_vRect(mag, phase, x2, y2, 2);
        EXPECT_TRUE(arraysNear({x[0], x[1]}, x2));
        EXPECT_TRUE(arraysNear({y[0], y[1]}, y2));
    }
}

TEST_F(BaselineKernel, FastFormsMatchPlainForms)
{
    const float x[] = {1.f, -2.f, 0.f, 3.5f}, y[] = {0.5f, 2.f, 0.f, -1.f};
    float m1[4], p1[4], m2[4], p2[4];
    vDVN_vCartToPolar(x, y, m1, p1, 4);
    // Only float is compared, since the Fast forms are declared for float alone. The points
    // include the origin, where the phase needs special care.
    vDVN_vCartToPolarFast(x, y, m2, p2, 4);
    EXPECT_TRUE(arraysNear(std::vector<float>(m1, m1 + 4), m2));
    EXPECT_TRUE(arraysNear(std::vector<float>(p1, p1 + 4), p2));
    float x1[4], y1[4], x2[4], y2[4];
    // Both forms get the same magnitudes and phases, taken from the plain conversion above, so a
    // difference can only come from the step back to x and y.
    vDVN_vRect(m1, p1, x1, y1, 4);
    vDVN_vRectFast(m1, p1, x2, y2, 4);
    EXPECT_TRUE(arraysNear(std::vector<float>(x1, x1 + 4), x2));
    EXPECT_TRUE(arraysNear(std::vector<float>(y1, y1 + 4), y2));
}

// The constants are the nearest values of each type.
TEST_F(BaselineKernel, Rad2DegConstant)
{
    const float one = 1.0f;
    float f = 0;
    // Converting 1 returns the factor itself, so its bits can be compared directly and a constant
    // off by one unit in the last place fails. The bits are taken with memcpy because reading a
    // float through an integer pointer is undefined.
    vDVN_vRad2Deg(&one, &f, 1);
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    EXPECT_EQ(bits, 0x42652ee1u);
    const double oneD = 1.0;
    double d = 0;
    vDVN_vRad2Deg(&oneD, &d, 1);
    std::uint64_t bitsD;
    std::memcpy(&bitsD, &d, 8);
    EXPECT_EQ(bitsD, 0x404ca5dc1a63c1f8ull);
}
