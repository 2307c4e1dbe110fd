// Element-wise arithmetic of the baseline kernel.
//
// Scheme shared by the vector operations: S elements per step (one, two or
// four 128-bit registers per operand); nb = n rounded down to a multiple of S
// in signed 32-bit arithmetic; the steps cover [0, nb) with aligned loads and
// stores when every streamed array (inputs and output) is 16-byte aligned and
// with unaligned ones otherwise; elements [nb, n) follow one by one in scalar
// arithmetic. Every lane computes exactly the scalar formula (each step
// rounded on its own, no fused multiply-add), so an element's bits do not
// depend on the path or on its position. Output element i depends only on
// input elements i, so an output may be one of the inputs.
#include "vector/sse41/DVNSSE41.h"
#include "vector/sse41/SSE41Common.h"

#include <cstdint>
#include <cstring>
#include <smmintrin.h>
#include <type_traits>

namespace
{
// ---------------------------------------------------------------------------
// Registers, loads and stores

template <typename T>
struct Reg;
// Maps an element type to its 128-bit register and lane count. The engine derives its stride from
// lanes, so lanes times the element size must stay 16 bytes.
template <>
struct Reg<float>
{
    using type = __m128;
    static constexpr int lanes = 4;
};
template <>
struct Reg<double>
{
    using type = __m128d;
    static constexpr int lanes = 2;
};
template <>
struct Reg<int>
{
    using type = __m128i;
    static constexpr int lanes = 4;
};

// A picks the instruction at compile time, so the loops carry no alignment branch. With A true the
// address must be a multiple of 16, otherwise the load faults; the same holds for store below.
template <bool A>
inline __m128 load(const float* p) { return A ? _mm_load_ps(p) : _mm_loadu_ps(p); }
template <bool A>
inline __m128d load(const double* p) { return A ? _mm_load_pd(p) : _mm_loadu_pd(p); }
template <bool A>
inline __m128i load(const int* p)
{
    return A ? _mm_load_si128(reinterpret_cast<const __m128i*>(p))
             : _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

template <bool A>
inline void store(float* p, __m128 v) { A ? _mm_store_ps(p, v) : _mm_storeu_ps(p, v); }
template <bool A>
inline void store(double* p, __m128d v) { A ? _mm_store_pd(p, v) : _mm_storeu_pd(p, v); }
template <bool A>
inline void store(int* p, __m128i v)
{
    A ? _mm_store_si128(reinterpret_cast<__m128i*>(p), v) : _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

inline __m128 broadcast(float s) { return _mm_set1_ps(s); }
inline __m128d broadcast(double s) { return _mm_set1_pd(s); }
// Scalar<T> calls broadcast for its register half, so each T used with it needs an overload here.
inline __m128i broadcast(int s) { return _mm_set1_epi32(s); }

// ---------------------------------------------------------------------------
// One primitive per operation and type, so that one formula serves the vector
// steps and the scalar remainder with the same instruction semantics.

inline __m128 add(__m128 a, __m128 b) { return _mm_add_ps(a, b); }
inline __m128d add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
inline __m128i add(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
inline float add(float a, float b) { return a + b; }
inline double add(double a, double b) { return a + b; }
// Adds as unsigned because signed overflow is undefined in C++, while the vector add wraps.
// INT_MAX + 1 gives INT_MIN in both.
inline int add(int a, int b) { return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b)); }

inline __m128 sub(__m128 a, __m128 b) { return _mm_sub_ps(a, b); }
inline __m128d sub(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
inline float sub(float a, float b) { return a - b; }
inline double sub(double a, double b) { return a - b; }

inline __m128 mul(__m128 a, __m128 b) { return _mm_mul_ps(a, b); }
inline __m128d mul(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
// Keeps the low 32 bits of each product. This instruction is SSE4.1, which the rest of the integer
// arithmetic here does not need.
inline __m128i mul(__m128i a, __m128i b) { return _mm_mullo_epi32(a, b); }
inline float mul(float a, float b) { return a * b; }
inline double mul(double a, double b) { return a * b; }
// Unsigned for the same reason as add: the product wraps modulo 2^32 like the vector lanes, so
// 65536 * 65536 gives 0.
inline int mul(int a, int b) { return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b)); }

// sub and divide have no integer overloads, so an integer operation built on them does not
// compile.
inline __m128 divide(__m128 a, __m128 b) { return _mm_div_ps(a, b); }
inline __m128d divide(__m128d a, __m128d b) { return _mm_div_pd(a, b); }
inline float divide(float a, float b) { return a / b; }
inline double divide(double a, double b) { return a / b; }

// Maximum rule of the processor: a when a > b, otherwise b (also for equal
// values, signed zeros and NaNs).
inline __m128 maxRule(__m128 a, __m128 b) { return _mm_max_ps(a, b); }
inline __m128d maxRule(__m128d a, __m128d b) { return _mm_max_pd(a, b); }
// Goes through the scalar max instruction to keep the operand order rule of the vector lanes.
// std::max(a, b) would return a for equal or unordered operands, whereas here maxRule(+0, -0) is
// -0 and maxRule(1, NaN) is NaN.
inline float maxRule(float a, float b) { return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(a), _mm_set_ss(b))); }
inline double maxRule(double a, double b) { return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(a), _mm_set_sd(b))); }

// Sign-bit moves: no arithmetic, so zeros, infinities, NaNs and denormals
// pass unchanged apart from their sign.
inline __m128 signMask(__m128) { return _mm_set1_ps(-0.0f); }
// The argument only selects the overload; its value is not used. The result has just the top bit
// of each lane set.
inline __m128d signMask(__m128d) { return _mm_set1_pd(-0.0); }
// andnot inverts its first operand, so the mask must come first: ~mask & a clears the sign.
// Swapping the operands would keep only sign bits.
inline __m128 absBits(__m128 a) { return _mm_andnot_ps(signMask(a), a); }
inline __m128d absBits(__m128d a) { return _mm_andnot_pd(signMask(a), a); }
inline __m128 neg(__m128 a) { return _mm_xor_ps(signMask(a), a); }
inline __m128d neg(__m128d a) { return _mm_xor_pd(signMask(a), a); }
// Joins the magnitude bits of a with the sign bit of b. The two masked parts share no bit, so the
// OR cannot disturb either.
inline __m128 copySign(__m128 a, __m128 b)
{
    const __m128 m = signMask(a);
    return _mm_or_ps(_mm_andnot_ps(m, a), _mm_and_ps(m, b));
}
inline __m128d copySign(__m128d a, __m128d b)
{
    const __m128d m = signMask(a);
    return _mm_or_pd(_mm_andnot_pd(m, a), _mm_and_pd(m, b));
}

// Copies the bytes with memcpy, since reading a float through an integer pointer would break the
// aliasing rules. bitsOf and fromBits are exact inverses and let the scalar tail do the same bit
// operations as the registers.
inline std::uint32_t bitsOf(float x)
{
    std::uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}
inline std::uint64_t bitsOf(double x)
{
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}
inline float fromBits(std::uint32_t u)
{
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}
inline double fromBits(std::uint64_t u)
{
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}
// Top bit of the IEEE format, the scalar counterpart of signMask. For example -2.0f is 0xC0000000;
// clearing this bit leaves 0x40000000, which is 2.0f.
constexpr std::uint32_t kSignF = 0x80000000u;
constexpr std::uint64_t kSignD = 0x8000000000000000ull;
inline float absBits(float a) { return fromBits(bitsOf(a) & ~kSignF); }
inline double absBits(double a) { return fromBits(bitsOf(a) & ~kSignD); }
inline float neg(float a) { return fromBits(bitsOf(a) ^ kSignF); }
inline double neg(double a) { return fromBits(bitsOf(a) ^ kSignD); }
// With a = 3.0f (0x40400000) and b = -0.5f, the sign bit of b is ORed in and the result is
// 0xC0400000, which is -3.0f. A NaN or zero in b still contributes its sign.
inline float copySign(float a, float b) { return fromBits((bitsOf(a) & ~kSignF) | (bitsOf(b) & kSignF)); }
inline double copySign(double a, double b) { return fromBits((bitsOf(a) & ~kSignD) | (bitsOf(b) & kSignD)); }

// Rounding with the direction fixed by the operation, whatever the thread's
// rounding mode.
constexpr int kDown = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
// The two modes differ only below zero: -1.5 goes to -2 with kDown and to -1 with kTrunc. The
// NO_EXC part keeps the rounding from raising the inexact flag.
constexpr int kTrunc = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
inline __m128 floorv(__m128 a) { return _mm_round_ps(a, kDown); }
inline __m128d floorv(__m128d a) { return _mm_round_pd(a, kDown); }
// The rounded value is taken from the second operand; the first only fills the upper lanes, which
// are dropped when lane 0 is extracted.
inline float floorv(float a) { return _mm_cvtss_f32(_mm_round_ss(_mm_setzero_ps(), _mm_set_ss(a), kDown)); }
inline double floorv(double a) { return _mm_cvtsd_f64(_mm_round_sd(_mm_setzero_pd(), _mm_set_sd(a), kDown)); }
inline __m128 truncv(__m128 a) { return _mm_round_ps(a, kTrunc); }
inline __m128d truncv(__m128d a) { return _mm_round_pd(a, kTrunc); }
inline float truncv(float a) { return _mm_cvtss_f32(_mm_round_ss(_mm_setzero_ps(), _mm_set_ss(a), kTrunc)); }
inline double truncv(double a) { return _mm_cvtsd_f64(_mm_round_sd(_mm_setzero_pd(), _mm_set_sd(a), kTrunc)); }

// A scalar operand in the form that matches X: the value itself in the
// scalar remainder, the register broadcast once per call in the vector steps.
template <typename T>
struct Scalar
{
    // Both forms are built up front, so a lambda that captures the object can be called with a
    // register or a single element without broadcasting again.
    explicit Scalar(T v) : s(v), r(broadcast(v)) {}
    T s;
    typename Reg<T>::type r;
    template <typename X>
    X as() const
    {
        // Must be if constexpr: the two branches return different types, and only the one that
        // matches X may be compiled.
        if constexpr (std::is_same_v<X, T>)
            return s;
        else
            return r;
    }
};
// Picks the form from the type of the lambda parameter x. That parameter has to be taken by plain
// value, because decltype of a reference or const parameter would not equal T and the scalar tail
// would select the register.
#define DVN_S(sc, x) (sc).template as<decltype(x)>()

// ---------------------------------------------------------------------------
// The engine

using dvn_sse41_detail::allAligned;

// Runs op over [0, nb), where nb must be a multiple of Step. Step sets the block size and thereby
// how many elements are left to the caller's tail; it does not change what op computes.
template <int Step, bool A, typename T, typename Op, typename... In>
inline void vectorSteps(const Op& op, int nb, T* out, const In*... in)
{
    constexpr int W = Reg<T>::lanes;
    static_assert(Step % W == 0, "a step is a whole number of registers");
    // i and r advance by whole registers, that is by 16 bytes, so pointers that are aligned at the
    // start stay aligned throughout.
    for (int i = 0; i < nb; i += Step)
    {
        // All operands of one register are loaded before its result is stored, which is what lets
        // out be the same array as an input. With Step 8 and float lanes this loop runs twice, at
        // r = 0 and r = 4.
        for (int r = 0; r < Step; r += W)
            store<A>(out + i + r, op(load<A>(in + i + r)...));
    }
}

// Step elements per vector step; every array in the call takes part in the
// aligned-path test.
template <int Step, typename T, typename Op, typename... In>
inline void elementwise(const Op& op, unsigned int n, T* out, const In*... in)
{
    // A count above INT_MAX becomes negative here. nb is then zero or negative but not below
    // count, so neither loop runs and nothing is written.
    const int count = static_cast<int>(n);
    // Integer division drops the remainder: count 21 with Step 16 gives nb 16 and leaves 5
    // elements to the scalar loop, although 4 of them would fill a float register. A count below
    // Step gives nb 0.
    const int nb = (count / Step) * Step;
    if (allAligned(out, in...))
        vectorSteps<Step, true>(op, nb, out, in...);
    else
        vectorSteps<Step, false>(op, nb, out, in...);
    // The same op is instantiated with plain elements here, so it must be a generic lambda made of
    // the overloaded primitives above.
    for (int i = nb; i < count; ++i)
        out[i] = op(in[i]...);
}

// Operations without an alignment test: one pass in unaligned steps of one
// register and a scalar tail, which gives the same bits as element-by-element
// evaluation.
template <typename T, typename Op, typename... In>
inline void perElement(const Op& op, unsigned int n, T* out, const In*... in)
{
    constexpr int W = Reg<T>::lanes;
    const int count = static_cast<int>(n);
    const int nb = (count / W) * W;
    // Step equals one register, so the tail is at most 3 floats or 1 double.
    vectorSteps<W, false>(op, nb, out, in...);
    for (int i = nb; i < count; ++i)
        out[i] = op(in[i]...);
}

// Per-element steps of a (1, 2, 4) block count for float and double.
template <typename T>
constexpr int steps(int forFloat, int forDouble)
{
    return std::is_same_v<T, float> ? forFloat : forDouble;
}

// ---------------------------------------------------------------------------
// Shared implementations for float and double

template <typename T>
void addInPlace(const T* a, T* io, unsigned int n)
{
    // io is passed both as output and as second input, giving io[i] = a[i] + io[i]. steps<T>(4, 2)
    // amounts to one register for either type.
    elementwise<steps<T>(4, 2)>([](auto x, auto y) { return add(x, y); }, n, io, a, static_cast<const T*>(io));
}

template <typename T>
void mulInPlace(const T* a, T* io, unsigned int n)
{
    elementwise<steps<T>(4, 2)>([](auto x, auto y) { return mul(x, y); }, n, io, a, static_cast<const T*>(io));
}

// Has no general definition; only the float and double specializations below exist, because
// conversion and lane width differ between them.
template <typename T>
void intScale(const int* a, const T* b, int* out, unsigned int n);

template <>
void intScale<float>(const int* a, const float* b, int* out, unsigned int n)
{
    // Conversion to float rounds by the thread's mode (nearest); the product
    // is truncated toward zero; NaN or out-of-range products give INT_MIN.
    const int count = static_cast<int>(n);
    // Works in blocks of 4 with unaligned access throughout, so there is no alignment test. An int
    // needs up to 31 bits but a float holds 24, so large values round first: 16777217 times 1.0f
    // gives 16777216 in the nearest mode.
    const int nb = (count / 4) * 4;
    for (int i = 0; i < nb; i += 4)
    {
        const __m128 x = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)));
        const __m128 p = _mm_mul_ps(x, _mm_loadu_ps(b + i));
        // Truncation drops the fraction on both sides of zero: 3 * 0.5f is 1.5 and gives 1, -3 *
        // 0.5f gives -1.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_cvttps_epi32(p));
    }
    for (int i = nb; i < count; ++i)
    {
        const __m128 x = _mm_cvtsi32_ss(_mm_setzero_ps(), a[i]);
        // Uses the conversion instruction instead of a C++ cast, because a cast of a NaN or
        // out-of-range value is undefined, while the instruction returns the same INT_MIN as the
        // vector lanes.
        out[i] = _mm_cvttss_si32(_mm_mul_ss(x, _mm_set_ss(b[i])));
    }
}

// Each int is exact in double, so unlike the float version the conversion loses nothing and a
// factor of 1.0 returns the input unchanged. Only the product rounds before it is truncated.
template <>
void intScale<double>(const int* a, const double* b, int* out, unsigned int n)
{
    const int count = static_cast<int>(n);
    const int nb = (count / 2) * 2;
    for (int i = 0; i < nb; i += 2)
    {
        // Two doubles need only two ints, so just 8 bytes are read. A full 16-byte load could run
        // past the end of a.
        const __m128d x = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i)));
        const __m128d p = _mm_mul_pd(x, _mm_loadu_pd(b + i));
        // The two results sit in the low half of the register. Storing only that half keeps the
        // next two elements of out from being overwritten.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_cvttpd_epi32(p));
    }
    for (int i = nb; i < count; ++i)
    {
        const __m128d x = _mm_cvtsi32_sd(_mm_setzero_pd(), a[i]);
        out[i] = _mm_cvttsd_si32(_mm_mul_sd(x, _mm_set_sd(b[i])));
    }
}

template <typename T>
void fillWith(T* out, T s, unsigned int n)
{
    const Scalar<T> v(s);
    // The engine needs an input to call the lambda with, so out doubles as one. Its old values are
    // loaded but do not enter the result; only the type of x matters, to choose between register
    // and element. The memory must therefore be readable as well as writable.
    elementwise<steps<T>(4, 2)>([&](auto x) { (void)x; return DVN_S(v, x); }, n, out, static_cast<const T*>(out));
}

template <typename T>
void swapArrays(T* a, T* b, unsigned int n)
{
    // Swapping an array with itself changes nothing, so the work is skipped. Arrays that overlap
    // only in part are a different matter: the two stores of a block would overwrite each other's
    // elements.
    if (a == b)
        return;
    constexpr int W = Reg<T>::lanes;
    const int count = static_cast<int>(n);
    const int nb = (count / W) * W;
    for (int i = 0; i < nb; i += W)
    {
        // Both registers are read before either is written; storing into a first would lose the
        // values meant for b.
        const auto x = load<false>(a + i);
        const auto y = load<false>(b + i);
        store<false>(a + i, y);
        store<false>(b + i, x);
    }
    for (int i = nb; i < count; ++i)
    {
        const T t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Arithmetic between arrays and scalars

void DVNSSE41::vAdd(const float* a, float* out, unsigned int n) const { addInPlace(a, out, n); }
// The two-array form accumulates: out is read as the second operand, so it must hold valid values
// before the call.
void DVNSSE41::vAdd(const double* a, double* out, unsigned int n) const { addInPlace(a, out, n); }

void DVNSSE41::vAdd(const float* a, const float* b, float* out, unsigned int n) const
{
    elementwise<4>([](auto x, auto y) { return add(x, y); }, n, out, a, b);
}
void DVNSSE41::vAdd(const double* a, const double* b, double* out, unsigned int n) const
{
    elementwise<2>([](auto x, auto y) { return add(x, y); }, n, out, a, b);
}

// Computes a - b, in that order.
void DVNSSE41::vSub(const float* a, const float* b, float* out, unsigned int n) const
{
    elementwise<4>([](auto x, auto y) { return sub(x, y); }, n, out, a, b);
}
void DVNSSE41::vSub(const double* a, const double* b, double* out, unsigned int n) const
{
    elementwise<2>([](auto x, auto y) { return sub(x, y); }, n, out, a, b);
}

void DVNSSE41::vMul(const float* a, float* out, unsigned int n) const { mulInPlace(a, out, n); }
void DVNSSE41::vMul(const double* a, double* out, unsigned int n) const { mulInPlace(a, out, n); }

void DVNSSE41::vMul(const float* a, const float* b, float* out, unsigned int n) const
{
    elementwise<4>([](auto x, auto y) { return mul(x, y); }, n, out, a, b);
}
void DVNSSE41::vMul(const double* a, const double* b, double* out, unsigned int n) const
{
    elementwise<2>([](auto x, auto y) { return mul(x, y); }, n, out, a, b);
}

// The integer input is scaled by a floating-point factor per element and truncated back to int;
// see intScale for rounding and out-of-range results.
void DVNSSE41::vMul(const int* a, const float* b, int* out, unsigned int n) const { intScale(a, b, out, n); }
void DVNSSE41::vMul(const int* a, const double* b, int* out, unsigned int n) const { intScale(a, b, out, n); }

// Follows IEEE division: with the default masked exceptions, x / 0 gives a signed infinity for
// nonzero x and 0 / 0 gives NaN.
void DVNSSE41::vDiv(const float* a, const float* b, float* out, unsigned int n) const
{
    elementwise<4>([](auto x, auto y) { return divide(x, y); }, n, out, a, b);
}
void DVNSSE41::vDiv(const double* a, const double* b, double* out, unsigned int n) const
{
    elementwise<2>([](auto x, auto y) { return divide(x, y); }, n, out, a, b);
}

// Uses a full division, not the approximate reciprocal instruction, so the result is correctly
// rounded. An input of -0 gives minus infinity.
void DVNSSE41::vRec(const float* a, float* out, unsigned int n) const
{
    const Scalar<float> one(1.0f);
    elementwise<4>([&](auto x) { return divide(DVN_S(one, x), x); }, n, out, a);
}
void DVNSSE41::vRec(const double* a, double* out, unsigned int n) const
{
    const Scalar<double> one(1.0);
    elementwise<2>([&](auto x) { return divide(DVN_S(one, x), x); }, n, out, a);
}

// The scalar is the dividend: out[i] = s / a[i]. vsDiv below has the operands the other way round.
void DVNSSE41::svDiv(float s, const float* a, float* out, unsigned int n) const
{
    const Scalar<float> v(s);
    elementwise<4>([&](auto x) { return divide(DVN_S(v, x), x); }, n, out, a);
}
void DVNSSE41::svDiv(double s, const double* a, double* out, unsigned int n) const
{
    const Scalar<double> v(s);
    elementwise<2>([&](auto x) { return divide(DVN_S(v, x), x); }, n, out, a);
}

void DVNSSE41::vsDiv(const float* a, float s, float* out, unsigned int n) const
{
    const Scalar<float> v(s);
    elementwise<4>([&](auto x) { return divide(x, DVN_S(v, x)); }, n, out, a);
}
// Divides each element instead of multiplying by 1 / s, because the rounded reciprocal would
// change results: 3.0 / 10.0 is 0.3, but 3.0 * 0.1 is 0.30000000000000004.
void DVNSSE41::vsDiv(const double* a, double s, double* out, unsigned int n) const
{
    const Scalar<double> v(s);
    elementwise<2>([&](auto x) { return divide(x, DVN_S(v, x)); }, n, out, a);
}

void DVNSSE41::vsAdd(const float* a, float s, float* out, unsigned int n) const
{
    const Scalar<float> v(s);
    elementwise<8>([&](auto x) { return add(x, DVN_S(v, x)); }, n, out, a);
}
// Step 8 is four double registers, against two for the float version above.
void DVNSSE41::vsAdd(const double* a, double s, double* out, unsigned int n) const
{
    const Scalar<double> v(s);
    elementwise<8>([&](auto x) { return add(x, DVN_S(v, x)); }, n, out, a);
}
// Integer sums wrap on overflow in the vector steps and in the tail alike. Step 16 is four
// registers, so up to 15 elements take the scalar path.
void DVNSSE41::vsAdd(const int* a, int s, int* out, unsigned int n) const
{
    const Scalar<int> v(s);
    elementwise<16>([&](auto x) { return add(x, DVN_S(v, x)); }, n, out, a);
}

void DVNSSE41::vsMul(const float* a, float s, float* out, unsigned int n) const
{
    const Scalar<float> v(s);
    elementwise<16>([&](auto x) { return mul(x, DVN_S(v, x)); }, n, out, a);
}
void DVNSSE41::vsMul(const double* a, double s, double* out, unsigned int n) const
{
    const Scalar<double> v(s);
    elementwise<8>([&](auto x) { return mul(x, DVN_S(v, x)); }, n, out, a);
}
// Keeps the low 32 bits of each product, so overflow wraps silently instead of saturating.
void DVNSSE41::vsMul(const int* a, int s, int* out, unsigned int n) const
{
    const Scalar<int> v(s);
    elementwise<16>([&](auto x) { return mul(x, DVN_S(v, x)); }, n, out, a);
}

// ---------------------------------------------------------------------------
// Combined multiply and add forms (each product rounded before the add)

void DVNSSE41::vMulAdd(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    elementwise<4>([](auto x, auto y, auto z) { return add(mul(x, y), z); }, n, out, a, b, c);
}
void DVNSSE41::vMulAdd(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    elementwise<2>([](auto x, auto y, auto z) { return add(mul(x, y), z); }, n, out, a, b, c);
}

// Computes a * b - c through perElement, so the alignment of the arrays plays no part in the
// choice of path, unlike in vMulAdd.
void DVNSSE41::vMulSub(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    perElement([](auto x, auto y, auto z) { return sub(mul(x, y), z); }, n, out, a, b, c);
}
void DVNSSE41::vMulSub(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    perElement([](auto x, auto y, auto z) { return sub(mul(x, y), z); }, n, out, a, b, c);
}

// The sum comes first: (a + b) * c, so 2, 3, 4 gives 20, where vMulAdd would give 2 * 3 + 4 = 10.
void DVNSSE41::vAddMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    elementwise<4>([](auto x, auto y, auto z) { return mul(add(x, y), z); }, n, out, a, b, c);
}
void DVNSSE41::vAddMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    elementwise<2>([](auto x, auto y, auto z) { return mul(add(x, y), z); }, n, out, a, b, c);
}

// Computes (a - b) * c in steps of two registers. The difference is rounded before the
// multiplication.
void DVNSSE41::vSubMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    elementwise<8>([](auto x, auto y, auto z) { return mul(sub(x, y), z); }, n, out, a, b, c);
}
void DVNSSE41::vSubMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    elementwise<4>([](auto x, auto y, auto z) { return mul(sub(x, y), z); }, n, out, a, b, c);
}

// Same formula as vSubMul, with one factor s for the whole array in place of c.
void DVNSSE41::vSubsMul(const float* a, const float* b, float s, float* out, unsigned int n) const
{
    const Scalar<float> v(s);
    elementwise<4>([&](auto x, auto y) { return mul(sub(x, y), DVN_S(v, x)); }, n, out, a, b);
}
void DVNSSE41::vSubsMul(const double* a, const double* b, double s, double* out, unsigned int n) const
{
    const Scalar<double> v(s);
    elementwise<2>([&](auto x, auto y) { return mul(sub(x, y), DVN_S(v, x)); }, n, out, a, b);
}

// Multiplies from left to right, and the grouping matters at the limits: 1e30f * 1e30f * 1e-30f
// becomes infinity in the first product and stays there.
void DVNSSE41::vMulMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    elementwise<8>([](auto x, auto y, auto z) { return mul(mul(x, y), z); }, n, out, a, b, c);
}
void DVNSSE41::vMulMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    elementwise<4>([](auto x, auto y, auto z) { return mul(mul(x, y), z); }, n, out, a, b, c);
}

// Computes a * b + c * d. Both products are rounded separately, so exchanging the two pairs does
// not change a numeric result.
void DVNSSE41::vMulMulAdd(const float* a, const float* b, const float* c, const float* d, float* out,
                          unsigned int n) const
{
    elementwise<4>([](auto w, auto x, auto y, auto z) { return add(mul(w, x), mul(y, z)); }, n, out, a, b, c, d);
}
void DVNSSE41::vMulMulAdd(const double* a, const double* b, const double* c, const double* d, double* out,
                          unsigned int n) const
{
    elementwise<2>([](auto w, auto x, auto y, auto z) { return add(mul(w, x), mul(y, z)); }, n, out, a, b, c, d);
}

// Computes a * b - c * d with both products rounded alike, so equal pairs with a finite product
// cancel to exactly zero; a fused form could leave the rounding error of one product.
void DVNSSE41::vMulMulSub(const float* a, const float* b, const float* c, const float* d, float* out,
                          unsigned int n) const
{
    perElement([](auto w, auto x, auto y, auto z) { return sub(mul(w, x), mul(y, z)); }, n, out, a, b, c, d);
}
void DVNSSE41::vMulMulSub(const double* a, const double* b, const double* c, const double* d, double* out,
                          unsigned int n) const
{
    perElement([](auto w, auto x, auto y, auto z) { return sub(mul(w, x), mul(y, z)); }, n, out, a, b, c, d);
}

// The factor s stands between the arrays in the argument list: out = a * s + b. Only a is scaled.
void DVNSSE41::vsMulAdd(const float* a, float s, const float* b, float* out, unsigned int n) const
{
    const Scalar<float> v(s);
    elementwise<8>([&](auto x, auto y) { return add(mul(x, DVN_S(v, x)), y); }, n, out, a, b);
}
void DVNSSE41::vsMulAdd(const double* a, double s, const double* b, double* out, unsigned int n) const
{
    const Scalar<double> v(s);
    elementwise<2>([&](auto x, auto y) { return add(mul(x, DVN_S(v, x)), y); }, n, out, a, b);
}

// Computes a * s + s2: s is the gain and s2 the offset. Both are floats side by side, so
// exchanging them compiles and gives a different result.
void DVNSSE41::vsMulsAdd(const float* a, float s, float s2, float* out, unsigned int n) const
{
    const Scalar<float> v(s);
    const Scalar<float> w(s2);
    elementwise<4>([&](auto x) { return add(mul(x, DVN_S(v, x)), DVN_S(w, x)); }, n, out, a);
}
void DVNSSE41::vsMulsAdd(const double* a, double s, double s2, double* out, unsigned int n) const
{
    const Scalar<double> v(s);
    const Scalar<double> w(s2);
    elementwise<2>([&](auto x) { return add(mul(x, DVN_S(v, x)), DVN_S(w, x)); }, n, out, a);
}

// Weighted sum of two arrays, each scalar following the array it scales: a = 2, s = 3, b = 4, s2 =
// 0.5 gives 6 + 2 = 8.
void DVNSSE41::vsMulsMulAdd(const float* a, float s, const float* b, float s2, float* out, unsigned int n) const
{
    const Scalar<float> v(s);
    const Scalar<float> w(s2);
    elementwise<4>([&](auto x, auto y) { return add(mul(x, DVN_S(v, x)), mul(y, DVN_S(w, x))); }, n, out, a, b);
}
void DVNSSE41::vsMulsMulAdd(const double* a, double s, const double* b, double s2, double* out, unsigned int n) const
{
    const Scalar<double> v(s);
    const Scalar<double> w(s2);
    elementwise<2>([&](auto x, auto y) { return add(mul(x, DVN_S(v, x)), mul(y, DVN_S(w, x))); }, n, out, a, b);
}

// ---------------------------------------------------------------------------
// Sign and magnitude

void DVNSSE41::vNeg(const float* a, float* out, unsigned int n) const
{
    elementwise<4>([](auto x) { return neg(x); }, n, out, a);
}
void DVNSSE41::vNeg(const double* a, double* out, unsigned int n) const
{
    elementwise<2>([](auto x) { return neg(x); }, n, out, a);
}

void DVNSSE41::vAbs(const float* a, float* out, unsigned int n) const
{
    elementwise<4>([](auto x) { return absBits(x); }, n, out, a);
}
void DVNSSE41::vAbs(const double* a, double* out, unsigned int n) const
{
    elementwise<2>([](auto x) { return absBits(x); }, n, out, a);
}

// Magnitude from a, sign from b: 3 and -0.5 give -3. A b of -0 also makes the result negative.
void DVNSSE41::vCopySign(const float* a, const float* b, float* out, unsigned int n) const
{
    elementwise<4>([](auto x, auto y) { return copySign(x, y); }, n, out, a, b);
}
void DVNSSE41::vCopySign(const double* a, const double* b, double* out, unsigned int n) const
{
    elementwise<2>([](auto x, auto y) { return copySign(x, y); }, n, out, a, b);
}

// The argument order matters when a NaN is present, since b is returned for unordered operands: a
// = NaN, b = 1 gives 1, but a = 1, b = NaN gives NaN.
void DVNSSE41::vMax(const float* a, const float* b, float* out, unsigned int n) const
{
    elementwise<4>([](auto x, auto y) { return maxRule(x, y); }, n, out, a, b);
}
void DVNSSE41::vMax(const double* a, const double* b, double* out, unsigned int n) const
{
    elementwise<2>([](auto x, auto y) { return maxRule(x, y); }, n, out, a, b);
}

// Returns the larger magnitude, not the element that has it: -5 and 3 give 5. The result never
// carries a sign bit, because both operands lose theirs before the comparison.
void DVNSSE41::vMaxMag(const float* a, const float* b, float* out, unsigned int n) const
{
    elementwise<4>([](auto x, auto y) { return maxRule(absBits(x), absBits(y)); }, n, out, a, b);
}
void DVNSSE41::vMaxMag(const double* a, const double* b, double* out, unsigned int n) const
{
    elementwise<2>([](auto x, auto y) { return maxRule(absBits(x), absBits(y)); }, n, out, a, b);
}

// ---------------------------------------------------------------------------
// Rounding

void DVNSSE41::vFloor(const float* a, float* out, unsigned int n) const
{
    elementwise<4>([](auto x) { return floorv(x); }, n, out, a);
}
void DVNSSE41::vFloor(const double* a, double* out, unsigned int n) const
{
    elementwise<2>([](auto x) { return floorv(x); }, n, out, a);
}

void DVNSSE41::vFrac(const float* a, float* out, unsigned int n) const
{
    elementwise<4>([](auto x) { return sub(x, truncv(x)); }, n, out, a);
}
void DVNSSE41::vFrac(const double* a, double* out, unsigned int n) const
{
    elementwise<2>([](auto x) { return sub(x, truncv(x)); }, n, out, a);
}

// ---------------------------------------------------------------------------
// Squares and moves

void DVNSSE41::vSq(float* io, unsigned int n) const
{
    elementwise<4>([](auto x) { return mul(x, x); }, n, io, static_cast<const float*>(io));
}
void DVNSSE41::vSq(double* io, unsigned int n) const
{
    elementwise<2>([](auto x) { return mul(x, x); }, n, io, static_cast<const double*>(io));
}
void DVNSSE41::vSq(const float* a, float* out, unsigned int n) const
{
    elementwise<4>([](auto x) { return mul(x, x); }, n, out, a);
}
void DVNSSE41::vSq(const double* a, double* out, unsigned int n) const
{
    elementwise<2>([](auto x) { return mul(x, x); }, n, out, a);
}

// Writes s without arithmetic on it; out is also read, as described in fillWith.
void DVNSSE41::vFill(float* out, float s, unsigned int n) const { fillWith(out, s, n); }
void DVNSSE41::vFill(double* out, double s, unsigned int n) const { fillWith(out, s, n); }

void DVNSSE41::vClr(float* out, unsigned int n) const
{
    // The guard keeps a null pointer with n = 0 away from memset, which requires a valid pointer
    // even for zero bytes. Zero bytes are +0.0 in IEEE format, and the count is not narrowed to
    // int here.
    if (n != 0)
        std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(float));
}
void DVNSSE41::vClr(double* out, unsigned int n) const
{
    if (n != 0)
        std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(double));
}

// Exchanges the contents element for element with unaligned access, so neither array needs 16-byte
// alignment.
void DVNSSE41::vSwap(float* a, float* b, unsigned int n) const { swapArrays(a, b, n); }
void DVNSSE41::vSwap(double* a, double* b, unsigned int n) const { swapArrays(a, b, n); }
