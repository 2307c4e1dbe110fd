// Element-wise kernels of the baseline class: bit-exact against scalar
// formulas, on every path (aligned, unaligned, vector steps, remainder) and
// in place.
#include "vector/DVNDispatch.h"
#include "vector/sse41/DVNSSE41.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>
#include <xmmintrin.h>

namespace
{
// Returns the object representation of a float or double as an integer, copied with memcpy because
// reading it through a cast pointer would break the aliasing rules. Comparing these integers tells
// +0 from -0 and treats two NaNs with the same payload as equal, which == does not. A float's 32
// bits are widened, so both types share one return type.
template <typename T>
std::uint64_t bitsOf(T x)
{
    if constexpr (sizeof(T) == 4)
    {
        std::uint32_t u;
        std::memcpy(&u, &x, 4);
        return u;
    }
    else
    {
        std::uint64_t u;
        std::memcpy(&u, &x, 8);
        return u;
    }
}

template <typename T>
T denormal()
{
    return std::numeric_limits<T>::denorm_min() * T(3);
}

// Operand values: ordinary numbers of several magnitudes plus the special
// ones (signed zeros, infinities, NaN, denormals, integral values).
template <typename T>
std::vector<T> makeValues(unsigned int count, unsigned int seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<T> unit(T(-4), T(4));
    std::uniform_int_distribution<int> pick(0, 15);
    // The largest finite value times 3 overflows to infinity and, in float, 1e-30 squared
    // underflows to zero, so products also leave the normal range. A new entry here needs the
    // bound 11 below raised, or it is not picked.
    const T specials[] = {T(0),
                          -T(0),
                          std::numeric_limits<T>::infinity(),
                          -std::numeric_limits<T>::infinity(),
                          std::numeric_limits<T>::quiet_NaN(),
                          denormal<T>(),
                          -denormal<T>(),
                          T(3),
                          T(-2.5),
                          std::numeric_limits<T>::max(),
                          T(1e-30)};
    std::vector<T> v(count);
    for (auto& x : v)
    {
        // Draws 0 to 15: 0 to 10 index the eleven specials, so about 11 in 16 values are special,
        // and 11 to 15 select a random number. For those a second draw gives a power of ten from
        // 10^-8 to 10^7.
        const int k = pick(rng);
        x = k < 11 ? specials[k] : unit(rng) * std::pow(T(10), T(pick(rng) - 8));
    }
    return v;
}

// One table row: a kernel call in run and the scalar formula in ref that must give the same bits.
// The test hands run four readable arrays and ref four values whatever inputs says; inputs limits
// which arrays the in-place runs replace by the output.
template <typename T>
struct OpCase
{
    std::string name;
    int inputs;                                                            // arrays read, 1 to 4
    bool inPlace;                                                          // output may be one of the inputs
    std::function<void(const DVNSIMD&, const T* const*, T*, unsigned int)> run;
    std::function<T(const T*)> ref;                                        // element from the inputs' elements
};

// Scalar operands with inexact products, so that rounding order shows.
template <typename T>
constexpr T kS1 = T(1) / T(3);
template <typename T>
constexpr T kS2 = T(0.1);

// The comparison is false for NaN and for equal values, so b comes back in those cases: (NaN, 1)
// gives 1, (1, NaN) gives NaN and (+0, -0) gives -0. This is also the rule of the SSE max
// instructions, so the operand order matters to a bit-exact comparison.
template <typename T>
T refMax(T a, T b)
{
    return a > b ? a : b;
}

// Builds the table that the path test walks. s1 and s2 have type T and are captured by value, so
// the rows stay valid after this function returns and the calls resolve to the overload for T.
template <typename T>
std::vector<OpCase<T>> opCases()
{
    const T s1 = kS1<T>;
    const T s2 = kS2<T>;
    using K = const DVNSIMD&;
    using In = const T* const*;
    std::vector<OpCase<T>> c;
    c.push_back({"vAdd", 2, true, [](K k, In i, T* o, unsigned n) { k.vAdd(i[0], i[1], o, n); }, [](const T* x) { return x[0] + x[1]; }});
    // This overload adds into its output, so the second operand is copied there first. The
    // in-place flag must be false: with the output on input 0 the copy would overwrite the first
    // operand, and on input 1 std::copy would copy a range onto itself, which it does not allow.
    c.push_back({"vAdd(in place)", 2, false,
                 [](K k, In i, T* o, unsigned n) { std::copy(i[1], i[1] + n, o); k.vAdd(i[0], o, n); },
                 [](const T* x) { return x[0] + x[1]; }});
    c.push_back({"vSub", 2, true, [](K k, In i, T* o, unsigned n) { k.vSub(i[0], i[1], o, n); }, [](const T* x) { return x[0] - x[1]; }});
    c.push_back({"vMul", 2, true, [](K k, In i, T* o, unsigned n) { k.vMul(i[0], i[1], o, n); }, [](const T* x) { return x[0] * x[1]; }});
    c.push_back({"vMul(in place)", 2, false,
                 [](K k, In i, T* o, unsigned n) { std::copy(i[1], i[1] + n, o); k.vMul(i[0], o, n); },
                 [](const T* x) { return x[0] * x[1]; }});
    c.push_back({"vDiv", 2, true, [](K k, In i, T* o, unsigned n) { k.vDiv(i[0], i[1], o, n); }, [](const T* x) { return x[0] / x[1]; }});
    c.push_back({"vRec", 1, true, [](K k, In i, T* o, unsigned n) { k.vRec(i[0], o, n); }, [](const T* x) { return T(1) / x[0]; }});
    c.push_back({"svDiv", 1, true, [s1](K k, In i, T* o, unsigned n) { k.svDiv(s1, i[0], o, n); }, [s1](const T* x) { return s1 / x[0]; }});
    c.push_back({"vsDiv", 1, true, [s1](K k, In i, T* o, unsigned n) { k.vsDiv(i[0], s1, o, n); }, [s1](const T* x) { return x[0] / s1; }});
    c.push_back({"vsAdd", 1, true, [s1](K k, In i, T* o, unsigned n) { k.vsAdd(i[0], s1, o, n); }, [s1](const T* x) { return x[0] + s1; }});
    c.push_back({"vsMul", 1, true, [s1](K k, In i, T* o, unsigned n) { k.vsMul(i[0], s1, o, n); }, [s1](const T* x) { return x[0] * s1; }});
    // The formula rounds the product and then the sum. A kernel that fused the two would round
    // once and could differ in the last bit, so the kernel has to keep both steps; the same holds
    // for the rows below that combine a product with a sum or difference.
    c.push_back({"vMulAdd", 3, true, [](K k, In i, T* o, unsigned n) { k.vMulAdd(i[0], i[1], i[2], o, n); },
                 [](const T* x) { return (x[0] * x[1]) + x[2]; }});
    c.push_back({"vMulSub", 3, true, [](K k, In i, T* o, unsigned n) { k.vMulSub(i[0], i[1], i[2], o, n); },
                 [](const T* x) { return (x[0] * x[1]) - x[2]; }});
    c.push_back({"vAddMul", 3, true, [](K k, In i, T* o, unsigned n) { k.vAddMul(i[0], i[1], i[2], o, n); },
                 [](const T* x) { return (x[0] + x[1]) * x[2]; }});
    c.push_back({"vSubMul", 3, true, [](K k, In i, T* o, unsigned n) { k.vSubMul(i[0], i[1], i[2], o, n); },
                 [](const T* x) { return (x[0] - x[1]) * x[2]; }});
    c.push_back({"vSubsMul", 2, true, [s1](K k, In i, T* o, unsigned n) { k.vSubsMul(i[0], i[1], s1, o, n); },
                 [s1](const T* x) { return (x[0] - x[1]) * s1; }});
    c.push_back({"vMulMul", 3, true, [](K k, In i, T* o, unsigned n) { k.vMulMul(i[0], i[1], i[2], o, n); },
                 [](const T* x) { return (x[0] * x[1]) * x[2]; }});
    c.push_back({"vMulMulAdd", 4, true, [](K k, In i, T* o, unsigned n) { k.vMulMulAdd(i[0], i[1], i[2], i[3], o, n); },
                 [](const T* x) { return (x[0] * x[1]) + (x[2] * x[3]); }});
    c.push_back({"vMulMulSub", 4, true, [](K k, In i, T* o, unsigned n) { k.vMulMulSub(i[0], i[1], i[2], i[3], o, n); },
                 [](const T* x) { return (x[0] * x[1]) - (x[2] * x[3]); }});
    c.push_back({"vsMulAdd", 2, true, [s1](K k, In i, T* o, unsigned n) { k.vsMulAdd(i[0], s1, i[1], o, n); },
                 [s1](const T* x) { return (x[0] * s1) + x[1]; }});
    c.push_back({"vsMulsAdd", 1, true, [s1, s2](K k, In i, T* o, unsigned n) { k.vsMulsAdd(i[0], s1, s2, o, n); },
                 [s1, s2](const T* x) { return (x[0] * s1) + s2; }});
    c.push_back({"vsMulsMulAdd", 2, true, [s1, s2](K k, In i, T* o, unsigned n) { k.vsMulsMulAdd(i[0], s1, i[1], s2, o, n); },
                 [s1, s2](const T* x) { return (x[0] * s1) + (x[1] * s2); }});
    c.push_back({"vNeg", 1, true, [](K k, In i, T* o, unsigned n) { k.vNeg(i[0], o, n); }, [](const T* x) { return -x[0]; }});
    c.push_back({"vAbs", 1, true, [](K k, In i, T* o, unsigned n) { k.vAbs(i[0], o, n); }, [](const T* x) { return std::fabs(x[0]); }});
    c.push_back({"vCopySign", 2, true, [](K k, In i, T* o, unsigned n) { k.vCopySign(i[0], i[1], o, n); },
                 [](const T* x) { return std::copysign(x[0], x[1]); }});
    c.push_back({"vMax", 2, true, [](K k, In i, T* o, unsigned n) { k.vMax(i[0], i[1], o, n); }, [](const T* x) { return refMax(x[0], x[1]); }});
    c.push_back({"vMaxMag", 2, true, [](K k, In i, T* o, unsigned n) { k.vMaxMag(i[0], i[1], o, n); },
                 [](const T* x) { return refMax(std::fabs(x[0]), std::fabs(x[1])); }});
    c.push_back({"vFloor", 1, true, [](K k, In i, T* o, unsigned n) { k.vFloor(i[0], o, n); }, [](const T* x) { return std::floor(x[0]); }});
    // Subtracting the truncated value, not the floor, keeps the sign of the input: -1.25 gives
    // -1.25 - (-1) = -0.25, where floor would give 0.75. Infinity gives infinity minus infinity, a
    // NaN.
    c.push_back({"vFrac", 1, true, [](K k, In i, T* o, unsigned n) { k.vFrac(i[0], o, n); }, [](const T* x) { return x[0] - std::trunc(x[0]); }});
    c.push_back({"vSq", 1, true, [](K k, In i, T* o, unsigned n) { k.vSq(i[0], o, n); }, [](const T* x) { return x[0] * x[0]; }});
    c.push_back({"vSq(in place)", 1, false,
                 [](K k, In i, T* o, unsigned n) { std::copy(i[0], i[0] + n, o); k.vSq(o, n); },
                 [](const T* x) { return x[0] * x[0]; }});
    c.push_back({"vFill", 0, false, [s2](K k, In, T* o, unsigned n) { k.vFill(o, s2, n); }, [s2](const T*) { return s2; }});
    c.push_back({"vClr", 0, false, [](K k, In, T* o, unsigned n) { k.vClr(o, n); }, [](const T*) { return T(0); }});
    return c;
}

// Selects the baseline kernel through the dispatch and puts back the best
// kernel afterwards.
class BaselineKernel : public ::testing::Test
{
protected:
    // A failed assertion here skips the test body, but googletest still runs TearDown, so the
    // dispatch is reset either way. The pointer is fetched after the init call so that it refers
    // to the kernel just selected, and the cast checks its dynamic type so that the tests cannot
    // pass on some other kernel.
    void SetUp() override
    {
        ASSERT_TRUE(vDVN_vSSETestInit(5, false));
        kernel = vDVN_simd.get();
        ASSERT_NE(dynamic_cast<const DVNSSE41*>(kernel), nullptr);
    }
    void TearDown() override { vDVN_wrapperReset(); }
    const DVNSIMD* kernel = nullptr;
};

// Runs each typed test for float and double. The base class depends on the template parameter, so
// test bodies must reach the kernel as this->kernel.
template <typename T>
class ElementwiseTyped : public BaselineKernel
{
};
using FloatTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ElementwiseTyped, FloatTypes);

constexpr unsigned int kMaxLen = 70;  // covers several 16-element steps and every remainder
constexpr unsigned int kGuard = 4;    // elements past n that must stay untouched

// 64-byte aligned storage with room for an element offset.
template <typename T>
struct Buffer
{
    // Room for the worst case: rounding the start up can skip 15 floats, an offset of 1 takes one
    // more, and 64 / 4 = 16 covers both; for double it is 7 + 1 = 8. A larger offset could run
    // past the storage once count + kGuard elements are used.
    explicit Buffer(unsigned int count) : raw(count + 64 / sizeof(T) + kGuard) {}
    T* at(unsigned int offset)
    {
        auto p = reinterpret_cast<std::uintptr_t>(raw.data());
        // Rounds the address up to a multiple of 64 by adding 63 and clearing the low six bits:
        // 0x1010 becomes 0x104F, then 0x1040. An address that is already a multiple stays as it
        // is.
        p = (p + 63) & ~std::uintptr_t{63};
        return reinterpret_cast<T*>(p) + offset;
    }
    std::vector<T> raw;
};

// Every operation, every length 0..kMaxLen, on aligned arrays, on arrays
// that are all misaligned, with only the output misaligned, and in place
// (the output being each input in turn): bit-identical to the scalar formula,
// and nothing written past n.
TYPED_TEST(ElementwiseTyped, EveryPathMatchesScalarFormulaBitExactly)
{
    using T = TypeParam;
    const DVNSIMD& k = *this->kernel;
    std::vector<std::vector<T>> src;
    for (unsigned int j = 0; j < 4; ++j)
        src.push_back(makeValues<T>(kMaxLen, 100 + j));
    const T sentinel = T(-12345.5);

    struct Layout
    {
        const char* name;
        unsigned int inOffset;
        unsigned int outOffset;
    };
    const Layout layouts[] = {{"aligned", 0, 0}, {"unaligned", 1, 1}, {"output unaligned", 0, 1}, {"inputs unaligned", 1, 0}};

    for (const auto& op : opCases<T>())
    {
        for (unsigned int n = 0; n <= kMaxLen; ++n)
        {
            // Computed from src and not from the buffers handed to the kernel, so the in-place
            // runs, which overwrite an input, are still compared with the right values.
            std::vector<T> expected(n);
            for (unsigned int i = 0; i < n; ++i)
            {
                const T x[4] = {src[0][i], src[1][i], src[2][i], src[3][i]};
                expected[i] = op.ref(x);
            }
            // ASSERT_EQ returns from this lambda alone, so after a mismatch the remaining layouts
            // and lengths still run. The caller must have put the sentinel in the kGuard elements
            // after n before calling the kernel.
            auto check = [&](const T* out, const std::string& how) {
                for (unsigned int i = 0; i < n; ++i)
                    ASSERT_EQ(bitsOf(out[i]), bitsOf(expected[i]))
                        << op.name << " " << how << " n=" << n << " i=" << i << " got " << out[i] << " want " << expected[i];
                for (unsigned int i = n; i < n + kGuard; ++i)
                    ASSERT_EQ(bitsOf(out[i]), bitsOf(sentinel)) << op.name << " " << how << " wrote past n=" << n;
            };

            for (const auto& layout : layouts)
            {
                std::vector<Buffer<T>> ins;
                const T* inPtr[4];
                for (unsigned int j = 0; j < 4; ++j)
                {
                    ins.emplace_back(kMaxLen);
                }
                for (unsigned int j = 0; j < 4; ++j)
                {
                    T* p = ins[j].at(layout.inOffset);
                    std::copy(src[j].begin(), src[j].begin() + n, p);
                    inPtr[j] = p;
                }
                Buffer<T> outBuf(kMaxLen);
                T* out = outBuf.at(layout.outOffset);
                std::fill(out, out + n + kGuard, sentinel);
                op.run(k, inPtr, out, n);
                check(out, layout.name);
            }

            if (!op.inPlace)
                continue;
            for (int j = 0; j < op.inputs; ++j)
            {
                for (unsigned int offset : {0u, 1u})
                {
                    Buffer<T> ioBuf(kMaxLen);
                    T* io = ioBuf.at(offset);
                    std::copy(src[j].begin(), src[j].begin() + n, io);
                    std::fill(io + n, io + n + kGuard, sentinel);
                    std::vector<Buffer<T>> ins;
                    const T* inPtr[4];
                    for (unsigned int m = 0; m < 4; ++m)
                        ins.emplace_back(kMaxLen);
                    for (unsigned int m = 0; m < 4; ++m)
                    {
                        T* p = ins[m].at(offset);
                        std::copy(src[m].begin(), src[m].begin() + n, p);
                        inPtr[m] = p;
                    }
                    inPtr[j] = io;
                    op.run(k, inPtr, io, n);
                    check(io, "in place on input " + std::to_string(j) + (offset ? " unaligned" : " aligned"));
                }
            }
        }
    }
}

// Rows of (a, b) -> expected bits, run over 19 elements so that the values
// pass through both the vector steps and the scalar remainder.
template <typename T>
struct EdgeRow
{
    const char* op;
    T a;
    T b;
    T expected;
};

// Maps the operation name of a row to its kernel call; the one-operand kernels ignore b. A new
// name needs a branch here. FAIL returns from this function alone and needs it to return void.
template <typename T>
void runBinary(const DVNSIMD& k, const std::string& op, const T* a, const T* b, T* out, unsigned int n)
{
    if (op == "vDiv")
        k.vDiv(a, b, out, n);
    else if (op == "vRec")
        k.vRec(a, out, n);
    else if (op == "vFloor")
        k.vFloor(a, out, n);
    else if (op == "vFrac")
        k.vFrac(a, out, n);
    else if (op == "vMax")
        k.vMax(a, b, out, n);
    else if (op == "vMaxMag")
        k.vMaxMag(a, b, out, n);
    else if (op == "vNeg")
        k.vNeg(a, out, n);
    else if (op == "vAbs")
        k.vAbs(a, out, n);
    else if (op == "vCopySign")
        k.vCopySign(a, b, out, n);
    else
        FAIL() << "unknown op " << op;
}

TYPED_TEST(ElementwiseTyped, SpecialValues)
{
    using T = TypeParam;
    const T inf = std::numeric_limits<T>::infinity();
    const T nan = std::numeric_limits<T>::quiet_NaN();
    // Compared by bits, so signed zeros count: floor keeps -0, the fraction of -3 is +0 and not
    // -0, and max(+0, -0) returns its second operand. The NaN rows put the NaN first, where the
    // other operand is the result.
    const std::vector<EdgeRow<T>> rows = {
        {"vDiv", T(1), T(0), inf},
        {"vDiv", T(-1), T(0), -inf},
        {"vDiv", T(1), -T(0), -inf},
        {"vRec", -T(0), T(0), -inf},
        {"vFloor", T(-0.5), T(0), T(-1)},
        {"vFloor", -T(0), T(0), -T(0)},
        {"vFloor", T(2.5), T(0), T(2)},
        {"vFrac", T(-1.25), T(0), T(-0.25)},
        {"vFrac", T(3), T(0), T(0)},
        {"vFrac", T(-3), T(0), T(0)},
        {"vMax", T(0), -T(0), -T(0)},
        {"vMax", nan, T(1), T(1)},
        {"vMaxMag", T(-3), T(2), T(3)},
        {"vMaxMag", nan, T(-2), T(2)},
        {"vNeg", T(0), T(0), -T(0)},
        {"vAbs", -T(0), T(0), T(0)},
        {"vCopySign", T(3), -T(0), T(-3)},
    };
    constexpr unsigned int n = 19;
    std::vector<T> a(n), b(n), out(n);
    for (const auto& row : rows)
    {
        std::fill(a.begin(), a.end(), row.a);
        std::fill(b.begin(), b.end(), row.b);
        runBinary(*this->kernel, row.op, a.data(), b.data(), out.data(), n);
        for (unsigned int i = 0; i < n; ++i)
            ASSERT_EQ(bitsOf(out[i]), bitsOf(row.expected)) << row.op << "(" << row.a << ", " << row.b << ") at " << i;
    }

    // Results that are NaN: 0/0, frac of infinity, max(1, NaN) gives the NaN
    // operand, maxMag(2, NaN) a NaN without the sign bit.
    const T neganan = -nan;
    // The NaN results of 0/0 and of the fraction of infinity are tested with isnan, because the
    // sign and payload of a NaN made by an invalid operation need not match quiet_NaN().
    std::fill(a.begin(), a.end(), T(0));
    this->kernel->vDiv(a.data(), a.data(), out.data(), n);
    for (T v : out)
        EXPECT_TRUE(std::isnan(v));
    std::fill(a.begin(), a.end(), inf);
    this->kernel->vFrac(a.data(), out.data(), n);
    for (T v : out)
        EXPECT_TRUE(std::isnan(v));
    std::fill(a.begin(), a.end(), T(1));
    std::fill(b.begin(), b.end(), nan);
    this->kernel->vMax(a.data(), b.data(), out.data(), n);
    for (T v : out)
        EXPECT_EQ(bitsOf(v), bitsOf(nan));
    std::fill(a.begin(), a.end(), T(2));
    std::fill(b.begin(), b.end(), neganan);
    this->kernel->vMaxMag(a.data(), b.data(), out.data(), n);
    for (T v : out)
    {
        EXPECT_TRUE(std::isnan(v));
        EXPECT_FALSE(std::signbit(v));
    }
}

// Saves and restores the thread's MXCSR around a test.
class CSRGuard
{
public:
    // MXCSR holds the rounding mode, the denormal modes and the exception flags. The destructor
    // puts the saved value back on any way out of the scope, so later tests on this thread do not
    // inherit a changed mode.
    CSRGuard() : mSaved(_mm_getcsr()) {}
    ~CSRGuard() { _mm_setcsr(mSaved); }

private:
    unsigned int mSaved;
};

TYPED_TEST(ElementwiseTyped, RoundingIgnoresThreadRoundingMode)
{
    using T = TypeParam;
    CSRGuard guard;
    constexpr unsigned int n = 9;
    std::vector<T> a(n, T(2.5)), out(n);
    std::vector<T> neg(n, T(-1.25));
    for (unsigned int mode : {_MM_ROUND_UP, _MM_ROUND_TOWARD_ZERO, _MM_ROUND_DOWN})
    {
        // The kernels must round in a direction of their own rather than the current one: rounding
        // 2.5 up would give 3 instead of 2. The fraction -1.25 - (-1) is exact, so no mode can
        // change that subtraction.
        _MM_SET_ROUNDING_MODE(mode);
        this->kernel->vFloor(a.data(), out.data(), n);
        for (T v : out)
            EXPECT_EQ(v, T(2));
        this->kernel->vFrac(neg.data(), out.data(), n);
        for (T v : out)
            EXPECT_EQ(v, T(-0.25));
    }
}

TYPED_TEST(ElementwiseTyped, DenormalModesAffectArithmeticOnly)
{
    using T = TypeParam;
    CSRGuard guard;
    _mm_setcsr(_mm_getcsr() | 0x8040);
    constexpr unsigned int n = 11;
    const T d = denormal<T>();
    std::vector<T> a(n), one(n, T(1)), out(n);
    for (unsigned int i = 0; i < n; ++i)
        a[i] = i % 2 ? -d : d;
    this->kernel->vMul(a.data(), one.data(), out.data(), n);
    for (T v : out)
        EXPECT_EQ(v, T(0));
    this->kernel->vAbs(a.data(), out.data(), n);
    // Compared as integers, because with these modes on a floating-point comparison would read a
    // denormal as zero. Changing the sign bit is not arithmetic, so the denormal must survive.
    for (T v : out)
        EXPECT_EQ(bitsOf(v), bitsOf(d));
    this->kernel->vNeg(a.data(), out.data(), n);
    for (unsigned int i = 0; i < n; ++i)
        EXPECT_EQ(bitsOf(out[i]), bitsOf(i % 2 ? d : -d));
    this->kernel->vFill(out.data(), d, n);
    for (T v : out)
        EXPECT_EQ(bitsOf(v), bitsOf(d));
}

TYPED_TEST(ElementwiseTyped, SwapExchangesAndSameArrayIsUnchanged)
{
    using T = TypeParam;
    for (unsigned int n : {0u, 1u, 3u, 4u, 5u, 17u})
    {
        std::vector<T> a = makeValues<T>(n + 1, 7), b = makeValues<T>(n + 1, 8);
        const auto a0 = a, b0 = b;
        this->kernel->vSwap(a.data(), b.data(), n);
        for (unsigned int i = 0; i < n; ++i)
        {
            EXPECT_EQ(bitsOf(a[i]), bitsOf(b0[i]));
            EXPECT_EQ(bitsOf(b[i]), bitsOf(a0[i]));
        }
        EXPECT_EQ(bitsOf(a[n]), bitsOf(a0[n]));
        EXPECT_EQ(bitsOf(b[n]), bitsOf(b0[n]));
        this->kernel->vSwap(a.data(), a.data(), n);
        for (unsigned int i = 0; i < n; ++i)
            EXPECT_EQ(bitsOf(a[i]), bitsOf(b0[i]));
    }
}

TYPED_TEST(ElementwiseTyped, ClearGivesPositiveZeroBits)
{
    using T = TypeParam;
    // Starting from -0 makes a leftover sign bit visible, which == would hide since -0 equals 0.
    // The ninth element lies past the length of 8 and must keep its sign.
    std::vector<T> a(9, -T(0));
    this->kernel->vClr(a.data(), 8);
    for (unsigned int i = 0; i < 8; ++i)
        EXPECT_EQ(bitsOf(a[i]), 0u);
    EXPECT_TRUE(std::signbit(a[8]));
}

// ---------------------------------------------------------------------------
// Integer forms

using ElementwiseInt = BaselineKernel;

// Every fifth value lies at or just below INT_MAX (INT_MAX, INT_MAX - 5, and so on), so that
// adding a large positive scalar overflows; the rest are drawn from the whole int range.
std::vector<int> intValues(unsigned int count, unsigned int seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
    std::vector<int> v(count);
    for (unsigned int i = 0; i < count; ++i)
        v[i] = i % 5 == 0 ? INT_MAX - static_cast<int>(i) : any(rng);
    return v;
}

TEST_F(ElementwiseInt, ScalarAddAndMultiplyWrapAround)
{
    const auto src = intValues(kMaxLen, 3);
    const int s = 0x12345679;
    for (unsigned int offset : {0u, 1u})
    {
        for (unsigned int n = 0; n <= kMaxLen; ++n)
        {
            Buffer<int> inBuf(kMaxLen), outBuf(kMaxLen);
            int* in = inBuf.at(offset);
            int* out = outBuf.at(offset);
            std::copy(src.begin(), src.begin() + n, in);
            out[n] = -7;
            kernel->vsAdd(in, s, out, n);
            // Signed overflow is undefined in C++, so the reference works in uint32_t, which wraps
            // modulo 2^32, and converts back: 2147483647 + 1 becomes 2147483648, read as INT_MIN.
            for (unsigned int i = 0; i < n; ++i)
                ASSERT_EQ(out[i], static_cast<int>(static_cast<std::uint32_t>(in[i]) + static_cast<std::uint32_t>(s))) << n;
            kernel->vsMul(in, s, out, n);
            for (unsigned int i = 0; i < n; ++i)
                ASSERT_EQ(out[i], static_cast<int>(static_cast<std::uint32_t>(in[i]) * static_cast<std::uint32_t>(s))) << n;
            ASSERT_EQ(out[n], -7);
            // In place.
            kernel->vsAdd(in, 1, in, n);
            for (unsigned int i = 0; i < n; ++i)
                ASSERT_EQ(in[i], static_cast<int>(static_cast<std::uint32_t>(src[i]) + 1u));
        }
    }
    const int big = INT_MAX;
    int r = 0;
    kernel->vsAdd(&big, 1, &r, 1);
    EXPECT_EQ(r, INT_MIN);
}

template <typename T>
int refIntScale(int a, T b)
{
    const T p = static_cast<T>(a) * b;
    if (!(static_cast<double>(p) > -2147483649.0 && static_cast<double>(p) < 2147483648.0))
        return INT_MIN;
    return static_cast<int>(p);
}

template <typename T>
void checkIntScale(const DVNSIMD& k)
{
    const auto ints = intValues(kMaxLen, 11);
    auto scales = makeValues<T>(kMaxLen, 12);
    for (unsigned int n = 0; n <= kMaxLen; ++n)
    {
        std::vector<int> out(n + 1, 99);
        k.vMul(ints.data(), scales.data(), out.data(), n);
        for (unsigned int i = 0; i < n; ++i)
            ASSERT_EQ(out[i], refIntScale(ints[i], scales[i])) << ints[i] << " * " << scales[i];
        ASSERT_EQ(out[n], 99);
    }
    // By column: 1.5 and -1.5 truncate toward zero to 1 and -1; 3e9 is above INT_MAX and NaN has
    // no integer value, so both give INT_MIN; 16777217 is 2^24 + 1, which float rounds to 16777216
    // while double holds it.
    const int a[] = {3, -3, 1, 7, 16777217};
    const T b[] = {T(0.5), T(0.5), T(3e9), std::numeric_limits<T>::quiet_NaN(), T(1)};
    int out[5];
    k.vMul(a, b, out, 5);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(out[2], INT_MIN);
    EXPECT_EQ(out[3], INT_MIN);
    EXPECT_EQ(out[4], (std::is_same_v<T, float> ? 16777216 : 16777217));
}

TEST_F(ElementwiseInt, IntScaledByFloatAndDoubleTruncates)
{
    checkIntScale<float>(*kernel);
    checkIntScale<double>(*kernel);
}
} // namespace
