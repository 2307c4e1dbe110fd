#pragma once
// Shared frame of the differential kernel tests: the kernel classes beyond the
// baseline (one row each, with the steps that decide which elements fall into
// an operation's vector body), a parameterised fixture that skips classes the
// processor lacks, the lengths, offsets and special values every family runs
// over, and comparisons (bit for bit, or within a tolerance scaled to the
// terms of a fused formula).
//
// A new kernel class plugs in with one row in kernelClassRows().

#include "tests/vector/kernel_test_support.h"
#include "vector/DVNDispatch.h"
#include "vector/avx/DVNAVX.h"
#include "vector/avx2fma/DVNAVX2FMA.h"
#include "vector/avx512f/DVNAVX512F.h"
#include "vector/avxfma/DVNAVXFMA.h"
#include "vector/sse41/DVNSSE41.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <xmmintrin.h>

// Step sizes (float, double) of the operations whose body and remainder group
// their formula differently, or whose body groups sums by lane.
struct StepPair
{
    int f;
    int d;
    template <class T>
    int of() const { return sizeof(T) == 4 ? f : d; }
};

struct KernelClassRow
{
    const char* name;
    int level;   // instruction-set level it needs
    bool fma;    // needs FMA3
    std::function<std::unique_ptr<DVNSIMD>()> make;
    std::map<std::string, StepPair> steps;
    // Reductions: accumulators per result (U) and lanes per register (L) of
    // dotProduct / dotProduct2 and sumSq, and whether the register is halved
    // onto 256 bits before the horizontal sum.
    std::map<std::string, std::pair<StepPair, StepPair>> reductions; // op -> (U, L)
    bool halvesDot;
    bool halvesDownsample;
    // Whether the class fuses its multiply-adds (false: every product is
    // rounded before the sum, and the models below do the same).
    bool fuses = true;

    int step(const std::string& op, bool isDouble) const
    {
        const auto it = steps.find(op);
        EXPECT_TRUE(it != steps.end()) << "no step for " << op;
        return it == steps.end() ? 1 : (isDouble ? it->second.d : it->second.f);
    }
};

inline std::ostream& operator<<(std::ostream& o, const KernelClassRow& r) { return o << r.name; }

// The steps of the 256-bit classes (the AVX classes without AVX2 share them
// with DVNAVX2FMA).
inline std::map<std::string, StepPair> steps256()
{
    return {{"vCrossfade", {16, 8}},  {"vTabi", {32, 16}},    {"vInterpQuad", {32, 16}},
            {"zvMulAddSplit", {8, 8}}, {"zvMulAdd2", {8, 4}}, {"zvMulAddInterleaved", {8, 4}},
            {"vConv", {8, 4}},         {"vDownsample", {8, 4}}, {"mean", {8, 4}}};
}

inline const std::vector<KernelClassRow>& kernelClassRows()
{
    static const std::vector<KernelClassRow> rows = {
        {"DVNAVX",
         7,
         false,
         [] { return std::unique_ptr<DVNSIMD>(new DVNAVX()); },
         steps256(),
         {{"dotProduct", {{2, 4}, {8, 4}}}, {"sumSq", {{4, 4}, {8, 4}}}},
         false,
         false,
         false},
        {"DVNAVXFMA",
         7,
         true,
         [] { return std::unique_ptr<DVNSIMD>(new DVNAVXFMA()); },
         steps256(),
         {{"dotProduct", {{2, 4}, {8, 4}}}, {"sumSq", {{4, 4}, {8, 4}}}},
         false,
         false,
         true},
        {"DVNAVX2FMA",
         8,
         true,
         [] { return std::unique_ptr<DVNSIMD>(new DVNAVX2FMA()); },
         {{"vCrossfade", {16, 8}},
          {"vTabi", {32, 16}},
          {"vInterpQuad", {32, 16}},
          {"zvMulAddSplit", {8, 8}},
          {"zvMulAdd2", {8, 4}},
          {"zvMulAddInterleaved", {8, 4}},
          {"vConv", {8, 4}},
          {"vDownsample", {8, 4}},
          {"mean", {8, 4}}},
         {{"dotProduct", {{2, 4}, {8, 4}}}, {"sumSq", {{4, 4}, {8, 4}}}},
         false,
         false},
        {"DVNAVX512F",
         9,
         true,
         [] { return std::unique_ptr<DVNSIMD>(new DVNAVX512F()); },
         {{"vCrossfade", {16, 8}},
          {"vTabi", {32, 32}},
          {"vInterpQuad", {32, 16}},
          {"zvMulAddSplit", {16, 16}},
          {"zvMulAdd2", {16, 8}},
          {"zvMulAddInterleaved", {8, 4}},
          {"vConv", {8, 4}},
          {"vDownsample", {16, 8}},
          {"mean", {8, 4}}},
         {{"dotProduct", {{2, 4}, {16, 8}}}, {"sumSq", {{4, 4}, {8, 4}}}},
         true,
         true},
    };
    return rows;
}

inline bool processorRuns(const KernelClassRow& r)
{
    return DVNCPUDetect::instrset_detect() >= r.level && (!r.fma || DVNCPUDetect::hasFMA3());
}

// Whether the scalar models fuse their multiply-adds: set for the class
// under test by WideKernelTest.
inline bool& modelFuses()
{
    static bool fuses = true;
    return fuses;
}

// a*b + c as the class under test forms it: rounded once, or with the
// product rounded first.
template <class T>
T mac(T a, T b, T c)
{
    return modelFuses() ? std::fma(a, b, c) : a * b + c;
}

// One test per family and class; classes the processor lacks are skipped.
class WideKernelTest : public testing::TestWithParam<KernelClassRow>
{
protected:
    void SetUp() override
    {
        if (!processorRuns(GetParam()))
            GTEST_SKIP() << GetParam().name << " needs an instruction set this processor lacks";
        kernel = GetParam().make();
        modelFuses() = GetParam().fuses;
    }
    const DVNSIMD& k() const { return *kernel; }
    const DVNSSE41& base() const { return DVNSSE41::shared(); }
    const KernelClassRow& row() const { return GetParam(); }

    std::unique_ptr<DVNSIMD> kernel;
};

#define DVN_INSTANTIATE_WIDE(suite)                                                                                  \
    INSTANTIATE_TEST_SUITE_P(Classes, suite, testing::ValuesIn(kernelClassRows()),                                  \
                             [](const testing::TestParamInfo<KernelClassRow>& i) { return std::string(i.param.name); })

// Lengths every family runs: 0 .. 2S+1 for the widest step (S = 32 elements),
// around 32, and a long odd one.
inline std::vector<unsigned int> testLengths()
{
    std::vector<unsigned int> v;
    for (unsigned int n = 0; n <= 65; ++n)
        v.push_back(n);
    v.push_back(4099);
    return v;
}

// Element offsets from a 64-byte boundary: aligned for every class, 32-byte
// aligned only (double: 4 elements, float: 8), and misaligned by one element.
template <class T>
std::vector<unsigned int> testOffsets()
{
    return {0u, static_cast<unsigned int>(32 / sizeof(T)), 1u};
}

// n values at a 64-byte boundary plus an element offset, with guard elements
// after them that must stay untouched.
template <class T>
class WideBuffer
{
public:
    static constexpr unsigned int kGuard = 16;
    WideBuffer(unsigned int n, unsigned int offset)
        : mStorage(n + offset + kGuard + 64 / sizeof(T) + 1), mN(n)
    {
        auto p = reinterpret_cast<std::uintptr_t>(mStorage.data());
        p = (p + 63) & ~std::uintptr_t(63);
        mData = reinterpret_cast<T*>(p) + offset;
        for (unsigned int i = 0; i < kGuard; ++i)
            mData[n + i] = guardValue();
    }
    T* data() { return mData; }
    T& operator[](std::size_t i) { return mData[i]; }
    bool guardIntact() const
    {
        for (unsigned int i = 0; i < kGuard; ++i)
            if (bits(mData[mN + i]) != bits(guardValue()))
                return false;
        return true;
    }
    static T guardValue() { return T(-12345.25); }

private:
    std::vector<T> mStorage;
    unsigned int mN;
    T* mData;
};

// Operand values: numbers of many magnitudes mixed with signed zeros,
// infinities, NaN, subnormals and integral and half-integral values.
template <class T>
std::vector<T> specialMix(unsigned int count, unsigned int seed, bool specials = true)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(-4.0, 4.0);
    std::uniform_int_distribution<int> pick(0, 23);
    std::uniform_int_distribution<int> ex(-12, 12);
    const T sp[] = {T(0),
                    -T(0),
                    std::numeric_limits<T>::infinity(),
                    -std::numeric_limits<T>::infinity(),
                    std::numeric_limits<T>::quiet_NaN(),
                    std::numeric_limits<T>::denorm_min() * T(3),
                    -std::numeric_limits<T>::min() / T(4),
                    T(3),
                    T(-2.5),
                    T(0.5),
                    std::numeric_limits<T>::max(),
                    std::numeric_limits<T>::min()};
    std::vector<T> v(count);
    for (auto& x : v)
    {
        const int k = pick(rng);
        x = (specials && k < 12) ? sp[k] : static_cast<T>(std::ldexp(unit(rng), ex(rng)));
    }
    return v;
}

// Same bits, or both NaN (payloads are not compared).
template <class T>
bool sameOrBothNaN(T a, T b)
{
    return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b);
}

// |a - b| within a few units of the magnitude of the formula's terms.
template <class T>
bool closeTo(T a, T b, T termScale)
{
    if (sameOrBothNaN(a, b))
        return true;
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(termScale))
        return !std::isfinite(termScale) || std::isnan(a) || std::isnan(b) || std::fabs(termScale) >= std::numeric_limits<T>::max() / 8;
    // (Flushing to zero moves results near the underflow threshold by up to the
    // smallest normal number.)
    const T tol = T(8) * std::numeric_limits<T>::epsilon() * termScale + std::numeric_limits<T>::min() * T(2);
    return std::fabs(a - b) <= tol;
}

// Runs f once with the thread's flush-to-zero and denormals-are-zero off and
// once with both on, restoring the register afterwards.
template <class F>
void underBothDenormalModes(F&& f)
{
    const unsigned int saved = _mm_getcsr();
    _mm_setcsr(saved & ~0x8040u);
    f(false);
    _mm_setcsr(saved | 0x8040u);
    f(true);
    _mm_setcsr(saved);
}

// Scalar model helpers: x rounded to T as the processor would with
// flush-to-zero (results) and denormals-are-zero (operands) set.
template <class T>
T dazOperand(T x, bool daz)
{
    if (daz && x != T(0) && std::fabs(x) < std::numeric_limits<T>::min())
        return std::copysign(T(0), x);
    return x;
}
