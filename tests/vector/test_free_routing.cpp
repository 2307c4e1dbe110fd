// Which back end each free function reaches: the kernel operation of the
// right overload, or a platform routine / code of its own (then the kernel is
// not called at all). A recording kernel stands in for the process-wide one;
// the routes are those of the function tables of the arithmetic, reduction,
// copying, complex and shaping families. Where a platform routine and a kernel operation compute
// the same thing in different orders, inputs on which their bits differ show
// which one answered.

#include "free_test_support.h"

#include "platform/accelerate/Accelerate.h"
#include "vector/DVNBiquad.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Records "name(parameter list)" of every kernel operation called; computes nothing.
class RecordingKernel : public DVNSIMD
{
public:
// One override for one kernel operation. The parameter list arrives as a single parenthesised
// argument, so #params keeps its commas, and the adjacent literals join into one string such as
// "vSq(const float* a, float* out, unsigned int n)". That puts the parameter names into the
// recorded text, and tells overloads of one name apart. Returning static_cast<ret>(0) also
// compiles when ret is void, so no separate form is needed for operations without a result.
#define LUMERIS_RECORD(ret, name, params)                                                                     \
    ret name params const override                                                                            \
    {                                                                                                         \
        calls.push_back(#name #params);                                                                       \
        return static_cast<ret>(0);                                                                           \
    }
    // The operation list expands to one recording method per entry. Because the generated methods
    // say override, an entry that matches no virtual function of DVNSIMD stops the build instead
    // of silently going unrecorded.
    DVN_SIMD_OPERATIONS(LUMERIS_RECORD)
#undef LUMERIS_RECORD

    mutable std::vector<std::string> calls;
};
#pragma GCC diagnostic pop

// One row of the routing tables: a call to run and the single kernel operation it must cause.
struct Route
{
    // Only labels the failure messages; the comparison itself uses kernelOperation.
    std::string function;
    // Takes no arguments because the operands are captured. The captures are pointers into an
    // Arrays object or a reference to it, so that object must outlive the row.
    std::function<void()> call;
    std::string kernelOperation; // empty: no kernel call
};

// "vAdd(const T* a, T* out, unsigned int n)" for T = float or double.
template <typename T>
std::string op(const std::string& pattern)
{
    // The word boundaries limit the replacement to a T standing alone: in "vTri(const T* a, ...)"
    // the function name keeps its letter while the type becomes float or double. DVNComplex<T>
    // changes as well, since the angle brackets count as boundaries.
    return std::regex_replace(pattern, std::regex("\\bT\\b"), sizeof(T) == 4 ? "float" : "double");
}

// Operands and results shared by the rows of both tables. Rows run one after another and overwrite
// the same outputs, which does no harm because the routing test looks at the recorded calls and
// not at the computed values. The platform routines do run for real, however, so the sizes must
// cover what they read and write.
template <typename T>
struct Arrays
{
    // Being static, it can be named as Arrays<T>::n inside lambdas that capture only x.
    static constexpr unsigned int n = 8;
    // The outputs are built with std::vector<T>(16), giving 16 zeros; a braced {16} would give a
    // single element holding 16. They are twice as long as the inputs and also serve as operands
    // of the in-place calls.
    std::vector<T> a{1, 2, 3, 4, 5, 6, 7, 8}, b{2, 2, 2, 2, 3, 3, 3, 3}, c{1, 0, 1, 0, 1, 0, 1, 0},
        d{4, 3, 2, 1, 4, 3, 2, 1}, out = std::vector<T>(16), out2 = std::vector<T>(16);
    std::vector<int> ia{1, 2, 3, 4, 5, 6, 7, 8}, ib{1, 1, 1, 1, 1, 1, 1, 1}, iout = std::vector<int>(16);
    // Targets of the reductions. They live here and not as locals of the table function because
    // the lambdas write to them after that function has returned.
    T s = 0, s2 = 0;
    int index = 0;
};

// Builds the rows without running them. The lambdas are called after this function has returned,
// so the local pointers and n are captured by value, while x may be captured by reference because
// the caller keeps it alive. Overloads of one name get separate rows since their routes differ:
// vMul of integers by reals must reach the kernel, whereas vAdd of integers must not.
template <typename T>
std::vector<Route> routes(Arrays<T>& x)
{
    const unsigned int n = x.n;
    T* a = x.a.data();
    T* b = x.b.data();
    T* c = x.c.data();
    T* d = x.d.data();
    T* o = x.out.data();
    T* o2 = x.out2.data();
    // A lambda with [=] copies a whole local array, so the vPoly row carries its own three
    // coefficients and does not point back into this finished call.
    const T coefficients[3] = {T(1), T(2), T(3)};
    // Expected strings must match the recorded text character for character, parameter names
    // included: the real vsAdd is listed with "T s" and the integer one with "int p1". Rows with
    // fixed integer types need no op<T>, as there is no T to replace.
    return {
        // Two inputs, in place, integer and strided forms.
        {"vAdd", [=] { vDVN_vAdd(a, b, o, n); }, op<T>("vAdd(const T* a, const T* b, T* out, unsigned int n)")},
        {"vAdd in place", [=] { vDVN_vAdd(a, o, n); }, op<T>("vAdd(const T* a, T* out, unsigned int n)")},
        {"vAdd int", [&x] { vDVN_vAdd(x.ia.data(), x.ib.data(), x.iout.data(), Arrays<T>::n); }, ""},
        {"vAdd strided", [=] { vDVN_vAdd(a, 2, b, 1, o, 1, n / 2); }, ""},
        {"vSub", [=] { vDVN_vSub(a, b, o, n); }, op<T>("vSub(const T* a, const T* b, T* out, unsigned int n)")},
        {"vMul", [=] { vDVN_vMul(a, b, o, n); }, op<T>("vMul(const T* a, const T* b, T* out, unsigned int n)")},
        {"vMul in place", [=] { vDVN_vMul(a, o, n); }, op<T>("vMul(const T* a, T* out, unsigned int n)")},
        {"vMul int by real", [&x, b] { vDVN_vMul(x.ia.data(), b, x.iout.data(), Arrays<T>::n); },
         op<T>("vMul(const int* a, const T* b, int* out, unsigned int n)")},
        {"vDiv", [=] { vDVN_vDiv(a, b, o, n); }, ""},
        {"vMax", [=] { vDVN_vMax(a, b, o, n); }, ""},
        {"vMin", [=] { vDVN_vMin(a, b, o, n); }, ""},
        {"vMaxMag", [=] { vDVN_vMaxMag(a, b, o, n); }, ""},
        {"vDist", [=] { vDVN_vDist(a, b, o, n); }, ""},
        {"vCopySign", [=] { vDVN_vCopySign(a, b, o, n); }, ""},
        // With scalars.
        {"vsAdd", [=] { vDVN_vsAdd(a, T(2), o, n); }, op<T>("vsAdd(const T* a, T s, T* out, unsigned int n)")},
        {"vsAdd int", [&x] { vDVN_vsAdd(x.ia.data(), 3, x.iout.data(), Arrays<T>::n); },
         "vsAdd(const int* a, int p1, int* out, unsigned int n)"},
        {"vsMul", [=] { vDVN_vsMul(a, T(2), o, n); }, op<T>("vsMul(const T* a, T s, T* out, unsigned int n)")},
        {"vsMul int", [&x] { vDVN_vsMul(x.ia.data(), 3, x.iout.data(), Arrays<T>::n); },
         "vsMul(const int* a, int p1, int* out, unsigned int n)"},
        {"vsDiv", [=] { vDVN_vsDiv(a, T(3), o, n); }, ""},
        {"svDiv", [=] { vDVN_svDiv(T(3), a, o, n); }, op<T>("svDiv(T s, const T* a, T* out, unsigned int n)")},
        {"vsMax", [=] { vDVN_vsMax(a, T(3), o, n); }, ""},
        {"vsMin", [=] { vDVN_vsMin(a, T(3), o, n); }, ""},
        {"vsMulsAdd", [=] { vDVN_vsMulsAdd(a, T(2), T(1), o, n); }, ""},
        {"vOneMinus", [=] { vDVN_vOneMinus(a, o, n); }, ""},
        // Three and four operands.
        {"vMulAdd", [=] { vDVN_vMulAdd(a, b, c, o, n); },
         op<T>("vMulAdd(const T* a, const T* b, const T* c, T* out, unsigned int n)")},
        {"vMulSub", [=] { vDVN_vMulSub(a, b, c, o, n); },
         op<T>("vMulSub(const T* a, const T* b, const T* c, T* out, unsigned int n)")},
        {"vAddMul", [=] { vDVN_vAddMul(a, b, c, o, n); },
         op<T>("vAddMul(const T* a, const T* b, const T* c, T* out, unsigned int n)")},
        {"vSubMul", [=] { vDVN_vSubMul(a, b, c, o, n); },
         op<T>("vSubMul(const T* a, const T* b, const T* c, T* out, unsigned int n)")},
        {"vMulMul", [=] { vDVN_vMulMul(a, b, c, o, n); },
         op<T>("vMulMul(const T* a, const T* b, const T* c, T* out, unsigned int n)")},
        {"vMulMulAdd", [=] { vDVN_vMulMulAdd(a, b, c, d, o, n); },
         op<T>("vMulMulAdd(const T* a, const T* b, const T* c, const T* d, T* out, unsigned int n)")},
        {"vMulMulSub", [=] { vDVN_vMulMulSub(a, b, c, d, o, n); },
         op<T>("vMulMulSub(const T* a, const T* b, const T* c, const T* d, T* out, unsigned int n)")},
        {"vAddsMul", [=] { vDVN_vAddsMul(a, b, T(2), o, n); }, ""},
        {"vSubsMul", [=] { vDVN_vSubsMul(a, b, T(2), o, n); },
         op<T>("vSubsMul(const T* a, const T* b, T s, T* out, unsigned int n)")},
        {"vsMulAdd", [=] { vDVN_vsMulAdd(a, T(2), b, o, n); },
         op<T>("vsMulAdd(const T* a, T s, const T* b, T* out, unsigned int n)")},
        {"vsMulsMulAdd", [=] { vDVN_vsMulsMulAdd(a, T(2), b, T(3), o, n); },
         op<T>("vsMulsMulAdd(const T* a, T s, const T* b, T s2, T* out, unsigned int n)")},
        {"vMulOneMinus", [=] { vDVN_vMulOneMinus(a, c, o, n); }, ""},
        // One operand.
        {"vNeg", [=] { vDVN_vNeg(a, o, n); }, ""},
        {"vAbs", [=] { vDVN_vAbs(a, o, n); }, ""},
        {"vRec", [=] { vDVN_vRec(a, o, n); }, op<T>("vRec(const T* a, T* out, unsigned int n)")},
        {"vSq in place", [=] { vDVN_vSq(o, n); }, op<T>("vSq(T* out, unsigned int n)")},
        {"vSq", [=] { vDVN_vSq(a, o, n); }, op<T>("vSq(const T* a, T* out, unsigned int n)")},
        {"vSqrt", [=] { vDVN_vSqrt(a, o, n); }, ""},
        {"vInvSqrt", [=] { vDVN_vInvSqrt(a, o, n); }, ""},
        // Mixing and polynomials.
        {"vCrossfade", [=] { vDVN_vCrossfade(a, b, c, o, n); },
         op<T>("vCrossfade(const T* a, const T* b, const T* c, T* out, unsigned int n)")},
        {"vsCrossfade", [=] { vDVN_vsCrossfade(a, b, T(0.25), o, n); }, ""},
        {"vMidSide", [=] { vDVN_vMidSide(a, b, o, o2, n, vDVN_vMidSide_Encode); },
         op<T>("vMidSide(const T* a, const T* b, T* out, T* out2, unsigned int p4, bool mode)")},
        {"vPoly", [=] { vDVN_vPoly(a, coefficients, 3, o, n); },
         op<T>("vPoly(const T* a, const T* b, unsigned int p2, T* out, unsigned int n)")},
        // Reductions, extremes, whole-array tests, sorting.
        {"sum", [&x] { vDVN_sum(x.a.data(), &x.s, Arrays<T>::n); }, ""},
        {"mean", [&x] { vDVN_mean(x.a.data(), &x.s, Arrays<T>::n); }, ""},
        {"sumSq", [&x] { vDVN_sumSq(x.a.data(), &x.s, Arrays<T>::n); }, op<T>("sumSq(const T* a, T* out, unsigned int n)")},
        {"meanSq", [&x] { vDVN_meanSq(x.a.data(), &x.s, Arrays<T>::n); },
         op<T>("meanSq(const T* a, T* out, unsigned int n)")},
        {"rms", [&x] { vDVN_rms(x.a.data(), &x.s, Arrays<T>::n); }, ""},
        {"dotProduct", [&x] { vDVN_dotProduct(x.a.data(), x.b.data(), &x.s, Arrays<T>::n); },
         op<T>("dotProduct(const T* a, const T* b, T* out, unsigned int n)")},
        {"dotProduct2", [&x] { vDVN_dotProduct2(x.a.data(), x.b.data(), x.c.data(), &x.s, &x.s2, Arrays<T>::n); },
         op<T>("dotProduct2(const T* a, const T* b, const T* c, T* out, T* out2, unsigned int n)")},
        {"max", [&x] { vDVN_max(x.a.data(), &x.s, Arrays<T>::n); }, ""},
        {"min", [&x] { vDVN_min(x.a.data(), &x.s, Arrays<T>::n); }, ""},
        {"maxMag", [&x] { vDVN_maxMag(x.a.data(), &x.s, Arrays<T>::n); }, ""},
        {"maxIndex", [&x] { vDVN_maxIndex(x.a.data(), &x.s, &x.index, vDVN_Index_Last, Arrays<T>::n); }, ""},
        {"maxMagIndex", [&x] { vDVN_maxMagIndex(x.a.data(), &x.s, &x.index, vDVN_Index_First, Arrays<T>::n); }, ""},
        {"minIndex", [&x] { vDVN_minIndex(x.a.data(), &x.s, &x.index, Arrays<T>::n); }, ""},
        {"isZero", [&x] { (void) vDVN_isZero(x.a.data(), Arrays<T>::n); }, ""},
        {"equals", [&x] { (void) vDVN_equals(x.a.data(), x.b.data(), Arrays<T>::n); }, ""},
        {"containsNaN", [&x] { (void) vDVN_containsNaN(x.a.data(), Arrays<T>::n); }, ""},
        {"vSortIndex", [&x] { vDVN_vSortIndex(x.a.data(), x.iout.data(), Arrays<T>::n, vDVN_vSortIndex_Descending); },
         op<T>("vSortIndex(const T* a, int* out, unsigned int p2, bool mode)")},
    };
}

// Copying, complex, shaping and filter families, including the overloads
// whose back end depends on the element type (split complex products and
// the signed threshold: the platform for float, the kernel for double).
template <typename T>
std::vector<Route> otherRoutes(Arrays<T>& x)
{
    const unsigned int n = x.n;
    T* a = x.a.data();
    T* b = x.b.data();
    T* c = x.c.data();
    T* d = x.d.data();
    T* o = x.out.data();
    T* o2 = x.out2.data();
    // Views the 8 reals of an array as 4 interleaved complex numbers, which is why the calls using
    // these pointers pass n / 2.
    auto* ca = reinterpret_cast<DVNComplex<T>*>(x.a.data());
    auto* cb = reinterpret_cast<DVNComplex<T>*>(x.b.data());
    auto* co = reinterpret_cast<DVNComplex<T>*>(x.out.data());
    // Selects the expectation in three rows: zvMul on split operands, zvMul on six arrays and
    // vThreshSignedConst. Split zvMul in place does not use it, because that overload is expected
    // in the kernel for both types.
    const bool isFloat = sizeof(T) == 4;
    // Some rows expect an operation of another name or shape. vRad2Deg must arrive as vsMul, a
    // scaling by a constant, and for double the six-array zvMul must arrive as the overload on
    // split structures. The two biquad rows mark an edge: with 0 sections the kernel is not
    // called, with 1 section it is called once.
    return {
        {"vFill", [=] { vDVN_vFill(o, T(2), n); }, op<T>("vFill(T* out, T s, unsigned int n)")},
        {"vSwap", [=] { vDVN_vSwap(o, o2, n); }, op<T>("vSwap(T* out, T* out2, unsigned int n)")},
        {"vRad2Deg", [=] { vDVN_vRad2Deg(a, o, n); }, op<T>("vsMul(const T* a, T s, T* out, unsigned int n)")},
        {"vComplexToReal interleaved", [=] { vDVN_vComplexToReal(a, o, o2, n / 2); },
         op<T>("vComplexToReal(const T* a, T* out, T* out2, unsigned int n)")},
        {"vComplexToReal complex", [=] { vDVN_vComplexToReal(ca, o, o2, n / 2); },
         op<T>("vComplexToReal(const DVNComplex<T>* a, T* out, T* out2, unsigned int n)")},
        {"vComplexToReal into split", [=] {
             // The structure lives only for the duration of the call. The expected operation takes
             // two separate arrays, so the free function has to unpack the structure before it
             // reaches the kernel.
             DVNSplitComplex<T> dst{o, o2};
             vDVN_vComplexToReal(ca, &dst, n / 2);
         },
         op<T>("vComplexToReal(const DVNComplex<T>* a, T* out, T* out2, unsigned int n)")},
        {"zvAdd", [=] { vDVN_zvAdd(a, b, c, d, o, o2, n); },
         op<T>("zvAdd(const T* a, const T* b, const T* c, const T* d, T* out, T* out2, unsigned int n)")},
        {"zvMul interleaved", [=] { vDVN_zvMul(ca, cb, co, n / 2); },
         op<T>("zvMul(const DVNComplex<T>* a, const DVNComplex<T>* b, DVNComplex<T>* out, unsigned int n)")},
        {"zvMul split", [=] {
             // Even the destination may be a const structure: const fixes the two pointers in it,
             // not the elements they point to.
             const DVNSplitComplex<T> sa{a, b}, sb{c, d}, sc{o, o2};
             vDVN_zvMul(&sa, &sb, &sc, n);
         },
         isFloat ? "" : op<T>("zvMul(const DVNSplitComplex<T>* a, const DVNSplitComplex<T>* b, const DVNSplitComplex<T>* c, unsigned int n)")},
        {"zvMul split in place", [=] {
             // Here the first operand is also the destination, and the kernel has an overload of
             // its own for that, with the output first in its parameter list.
             DVNSplitComplex<T> io{o, o2};
             const DVNSplitComplex<T> sb{c, d};
             vDVN_zvMul(&io, &sb, n);
         },
         op<T>("zvMul(DVNSplitComplex<T>* out, const DVNSplitComplex<T>* a, unsigned int n)")},
        {"zvMul six arrays", [=] { vDVN_zvMul(a, b, c, d, o, o2, n); },
         isFloat ? "" : op<T>("zvMul(const DVNSplitComplex<T>* a, const DVNSplitComplex<T>* b, const DVNSplitComplex<T>* c, unsigned int n)")},
        {"zvMulAdd interleaved", [=] { vDVN_zvMulAdd(ca, cb, co, n / 2); },
         op<T>("zvMulAdd(const DVNComplex<T>* a, const DVNComplex<T>* b, DVNComplex<T>* out, unsigned int n)")},
        {"zvMulAdd arrays", [=] { vDVN_zvMulAdd(a, b, c, d, o, o2, n, false); },
         op<T>("zvMulAdd(const T* a, const T* b, const T* c, const T* d, T* out, T* out2, unsigned int n)")},
        {"vThreshSignedConst", [=] { vDVN_vThreshSignedConst(a, T(3), T(1), o, n); },
         isFloat ? "" : op<T>("vThreshSignedConst(const T* a, T s, T s2, T* out, unsigned int n)")},
        {"vSignedThreshold", [=] { vDVN_vSignedThreshold(a, T(3), o, n); },
         op<T>("vSignedThreshold(const T* a, T s, T* out, unsigned int n)")},
        {"vSignSplit", [=] { vDVN_vSignSplit(a, o, o2, n, true); },
         op<T>("vSignSplit(const T* a, T* out, T* out2, unsigned int p3, bool mode)")},
        {"vTri", [=] { vDVN_vTri(a, T(1), T(0.5), o, n); }, op<T>("vTri(const T* a, T s, T s2, T* out, unsigned int n)")},
        {"vTriNorm", [=] { vDVN_vTriNorm(a, o, n); }, op<T>("vTriNorm(const T* a, T* out, unsigned int n)")},
        {"vDownsample", [=] { vDVN_vDownsample(a, 2, b, 2, o, 3); },
         op<T>("vDownsample(const T* a, int p1, const T* b, unsigned int p3, T* out, unsigned int n)")},
        {"vDownsample2", [=] { vDVN_vDownsample2(a, c, 2, b, 2, o, o2, 3); },
         op<T>("vDownsample2(const T* a, const T* b, int p2, const T* c, unsigned int p4, T* out, T* out2, unsigned int n)")},
        {"vBiquadProcess without sections", [=] { vDVN_vBiquadProcess(o, n, a, o2, 0); }, ""},
        {"vBiquadProcess", [=] { vDVN_vBiquadProcess(o, n, a, o2, 1); },
         op<T>("vBiquadProcess(T* data, unsigned int numSamples, const T* coefficients, T* delays, unsigned int numSections)")},
    };
}

// TYPED_TEST needs a class template as its fixture. The parameter stays unused in the class
// because the tests obtain their type through TypeParam.
template <typename T>
class FreeRouting : public BaselineKernel
{
};
TYPED_TEST_SUITE(FreeRouting, RealTypes);
} // namespace

// Runs the rows of both tables against one recorder. The whole list of calls is compared, so a
// function that reaches the right operation but calls the kernel a second time fails too.
TYPED_TEST(FreeRouting, EachOverloadReachesItsBackEnd)
{
    using T = TypeParam;
    // The raw pointer is kept because the slot takes ownership in the next statement. It stays
    // valid for this test, since nothing here resets the slot again.
    auto* recorder = new RecordingKernel;
    vDVN_simd.reset(recorder); // the slot owns it; TearDown installs the real kernel again
    // Must stay in place until the last row has run: the rows hold pointers into its vectors,
    // which resizing those vectors or moving the object would break.
    Arrays<T> arrays;
    auto all = routes(arrays);
    // The loop keeps the temporary vector alive until it ends, so its rows can be moved out one by
    // one.
    for (auto& r : otherRoutes(arrays))
        all.push_back(std::move(r));
    for (const Route& r : all)
    {
        // The recorder accumulates calls. Without this, the operation of one row would still be
        // listed when the next is checked.
        recorder->calls.clear();
        // In the check that follows, calls.front() is evaluated only if the expectation fails,
        // that is, when there is at least one entry; on success the streamed message is skipped.
        r.call();
        if (r.kernelOperation.empty())
            EXPECT_TRUE(recorder->calls.empty()) << r.function << " called the kernel's " << recorder->calls.front();
        else
            EXPECT_EQ(recorder->calls, std::vector<std::string>{r.kernelOperation}) << r.function;
    }
}

// The platform's sum, mean and root mean square answer, not the kernel's
// fixed-order reductions: on data whose sums round differently in the two
// orders the bits are the platform's.
TYPED_TEST(FreeRouting, PlatformReductionsGiveThePlatformsBits)
{
    using T = TypeParam;
    // A fixed seed repeats the same data from run to run, so a failure can be reproduced.
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    // With mantissas from 1 up to 2, magnitudes run from 2^-20 to just below 2^21. Adding values
    // of such different size and random sign rounds often, which makes the result depend on the
    // order of the additions.
    std::uniform_int_distribution<int> exponent(-20, 20);
    bool differs = false;
    for (int trial = 0; trial < 20; ++trial)
    {
        // The 20 consecutive lengths, 1001 to 1020, take every remainder modulo 16, so vector
        // loops finish with leftovers of different sizes.
        const unsigned int n = 1001 + static_cast<unsigned int>(trial);
        std::vector<T> a(n);
        for (auto& v : a)
            v = static_cast<T>(std::ldexp(mantissa(rng), exponent(rng)) * (rng() % 2 ? 1 : -1));
        T viaFree = 0, viaPlatform = 0, viaKernel = 0;
        // The branch must be if constexpr: the vDSP functions are separate for float and double,
        // and the calls of the other type would not compile with T pointers.
        if constexpr (sizeof(T) == 4)
        {
            vDVN_mean(a.data(), &viaFree, n);
            vDSP_meanv(a.data(), 1, &viaPlatform, n);
            // Exact equality is intended. A tolerance would also accept the kernel's slightly
            // different rounding and so could not show who answered.
            EXPECT_EQ(viaFree, viaPlatform);
            vDVN_sum(a.data(), &viaFree, n);
            vDSP_sve(a.data(), 1, &viaPlatform, n);
            EXPECT_EQ(viaFree, viaPlatform);
            vDVN_rms(a.data(), &viaFree, n);
            vDSP_rmsqv(a.data(), 1, &viaPlatform, n);
            EXPECT_EQ(viaFree, viaPlatform);
        }
        else
        {
            vDVN_mean(a.data(), &viaFree, n);
            vDSP_meanvD(a.data(), 1, &viaPlatform, n);
            EXPECT_EQ(viaFree, viaPlatform);
            vDVN_sum(a.data(), &viaFree, n);
            vDSP_sveD(a.data(), 1, &viaPlatform, n);
            EXPECT_EQ(viaFree, viaPlatform);
            vDVN_rms(a.data(), &viaFree, n);
            vDSP_rmsqvD(a.data(), 1, &viaPlatform, n);
            EXPECT_EQ(viaFree, viaPlatform);
        }
        // Computed again because viaFree was last used for the root mean square.
        vDVN_mean(a.data(), &viaFree, n);
        // This test puts no recorder into the slot, so the call goes to the kernel the fixture
        // provides and yields a real mean.
        vDVN_simd->mean(a.data(), &viaKernel, n);
        differs = differs || viaKernel != viaFree;
    }
    // Keeps the equalities above meaningful. Had the kernel's mean agreed in all 20 trials,
    // matching the platform would not prove that the platform was called; one differing trial is
    // enough.
    EXPECT_TRUE(differs) << "no input told the platform's mean from the kernel's";
}
