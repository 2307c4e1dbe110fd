// The AVX classes without AVX2 against their neighbours, operation by
// operation, over every length from 0 to 40 and two long ones, aligned and
// misaligned, with special values:
//  - DVNAVXFMA computes exactly what DVNAVX2FMA computes (same steps and
//    fused groupings, expressed without AVX2), in both types;
//  - DVNAVXFMA's operations without a fused step give DVNAVX's bits;
//  - DVNAVX's element-wise operations give the baseline's bits, except the
//    few whose body and remainder group differently.
// Then the single-rounding cases that tell a fused class from an unfused one,
// and integer conversions of products that do not fit.
#include "tests/vector/wide_test_support.h"

#include <climits>
#include <set>

namespace
{

// Runs the same operations through two kernels and compares what they return. operandsFor builds
// reproducible inputs for one length, allOperations wraps each kernel call as a named function
// that copies its operands to a chosen offset and returns its outputs as one vector, and
// expectSameBits walks a pair of kernels through operations, lengths and offsets. The comparison
// tests leave operations out by name, so the names in allOperations and in the skip sets must
// match exactly. The later tests use chosen inputs with results worked out in advance. Every test
// skips itself where the processor lacks the instructions it needs.
template <class T>
struct Operands
{
    unsigned int n;
    std::vector<T> a, b, c, d, e, f, positions, table, filter;
    std::vector<int> ints;
};

// The result depends on n and seed alone, so a failure can be repeated. Both kernels get the same
// object by const reference; operations that write in place must therefore work on copies.
template <class T>
Operands<T> operandsFor(unsigned int n, unsigned int seed)
{
    Operands<T> o;
    o.n = n;
    // The spare 64 values serve reads past n: a convolution reads n + taps - 1 inputs, 16 past n
    // with 17 taps, and the biquad takes up to 10 state values from e even when n is 0.
    const unsigned int padded = n + 64;
    o.a = specialMix<T>(padded, seed);
    o.b = specialMix<T>(padded, seed + 1);
    o.c = specialMix<T>(padded, seed + 2, false);
    o.d = specialMix<T>(padded, seed + 3);
    o.e = specialMix<T>(padded, seed + 4, false);
    o.f = specialMix<T>(padded, seed + 5);
    // One generator feeds the table, positions, filter, integers and f in this order, so adding or
    // moving a draw changes everything drawn after it.
    std::mt19937 rng(seed);
    // The position range passes both ends of the 64-entry table, so the clamped and the
    // extrapolated reads are exercised as well as the inner ones.
    std::uniform_real_distribution<double> pos(-3.0, 70.0), inside(0.0, 60.5), unit(-1.0, 1.0);
    o.table.resize(64);
    for (auto& x : o.table)
        x = static_cast<T>(unit(rng));
    o.positions.resize(padded);
    // NaN sits at 5, 18, 31 and so on. The period 13 shares no factor with the register widths, so
    // NaN reaches different lanes.
    for (unsigned int i = 0; i < padded; ++i)
        o.positions[i] = static_cast<T>(i % 13 == 5 ? std::numeric_limits<double>::quiet_NaN() : pos(rng));
    o.filter.resize(24);
    for (auto& x : o.filter)
        x = static_cast<T>(unit(rng));
    o.ints.resize(padded);
    // The generator yields full 32-bit patterns, so the integers cover both signs and large
    // magnitudes, and many products with o.a do not fit an int.
    for (auto& x : o.ints)
        x = static_cast<int>(rng());
    // Positions for the quadratic interpolation stay inside the table.
    o.f.resize(padded);
    // The largest position is 60.5, whose whole part 60 leaves entries 61 to 63 above it for the
    // neighbours that the interpolation reads. NaN stands at 3, 14, 25 and so on.
    for (unsigned int i = 0; i < padded; ++i)
        o.f[i] = static_cast<T>(i % 11 == 3 ? std::numeric_limits<double>::quiet_NaN() : inside(rng));
    return o;
}

// The outputs of one call, concatenated (integers carried as values of T).
template <class T>
using Run = std::function<std::vector<T>(const DVNSIMD&, const Operands<T>&, unsigned int offset)>;

// The name identifies the operation in failure messages and is the key by which the tests leave it
// out.
template <class T>
struct Op
{
    std::string name;
    Run<T> run;
};

// Copies v to a buffer starting `offset` elements past a 64-byte boundary.
template <class T>
struct Placed
{
    // Copies the whole vector including its padding, so a kernel call reading past n finds the
    // same defined values at every offset.
    Placed(const std::vector<T>& v, unsigned int offset) : buf(v.size(), offset)
    {
        std::copy(v.begin(), v.end(), buf.data());
    }
    // Outputs start at 7, a defined value, so an element that one kernel leaves unwritten differs
    // from the other kernel's result.
    Placed(unsigned int size, unsigned int offset) : buf(size, offset)
    {
        for (unsigned int i = 0; i < size; ++i)
            buf[i] = T(7);
    }
    T* p() { return buf.data(); }
    // Returns a copy, since the buffer itself ends with the operation's lambda.
    std::vector<T> take(unsigned int count)
    {
        return std::vector<T>(buf.data(), buf.data() + count);
    }
    WideBuffer<T> buf;
};

// Builds the list for one element type. The lambdas outlive this function, so they capture
// constants and callables by value; the operands, kernel and offset arrive as arguments on each
// run. The names do not depend on T, which lets the tests build their skip sets from the float
// list and use them for double too.
template <class T>
std::vector<Op<T>> allOperations()
{
    using K = const DVNSIMD&;
    using O = const Operands<T>&;
    // Both constants are exact in float and double, so the two types compute with the same
    // scalars.
    const T s = T(0.75), t = T(-1.25);
    std::vector<Op<T>> ops;
    // Element-wise forms with one output: f(kernel, inputs..., out, n).
    auto unary = [&](const char* name, std::function<void(K, const T*, T*, unsigned)> f) {
        // Fresh buffers on each run keep the two kernels independent: nothing the first one writes
        // can reach the second. Inputs and output share the same offset, so offset 0 has them all
        // aligned and offset 1 has them all misaligned.
        ops.push_back({name, [f](K k, O o, unsigned off) {
                           Placed<T> a(o.a, off), out(o.n, off);
                           f(k, a.p(), out.p(), o.n);
                           return out.take(o.n);
                       }});
    };
    auto binary = [&](const char* name, std::function<void(K, const T*, const T*, T*, unsigned)> f) {
        ops.push_back({name, [f](K k, O o, unsigned off) {
                           Placed<T> a(o.a, off), b(o.b, off), out(o.n, off);
                           f(k, a.p(), b.p(), out.p(), o.n);
                           return out.take(o.n);
                       }});
    };
    auto ternary = [&](const char* name, std::function<void(K, const T*, const T*, const T*, T*, unsigned)> f) {
        ops.push_back({name, [f](K k, O o, unsigned off) {
                           Placed<T> a(o.a, off), b(o.b, off), c(o.c, off), out(o.n, off);
                           f(k, a.p(), b.p(), c.p(), out.p(), o.n);
                           return out.take(o.n);
                       }});
    };
    auto quaternary = [&](const char* name,
                          std::function<void(K, const T*, const T*, const T*, const T*, T*, unsigned)> f) {
        ops.push_back({name, [f](K k, O o, unsigned off) {
                           Placed<T> a(o.a, off), b(o.b, off), c(o.c, off), d(o.d, off), out(o.n, off);
                           f(k, a.p(), b.p(), c.p(), d.p(), out.p(), o.n);
                           return out.take(o.n);
                       }});
    };
    binary("vAdd", [](K k, const T* a, const T* b, T* o, unsigned n) { k.vAdd(a, b, o, n); });
    // The two-operand form reads its second input from the output array, so b is copied there
    // first. The result is then that of vAdd computed in place.
    binary("vAddInPlace", [](K k, const T* a, const T* b, T* o, unsigned n) {
        std::copy(b, b + n, o);
        k.vAdd(a, o, n);
    });
    binary("vSub", [](K k, const T* a, const T* b, T* o, unsigned n) { k.vSub(a, b, o, n); });
    binary("vMul", [](K k, const T* a, const T* b, T* o, unsigned n) { k.vMul(a, b, o, n); });
    binary("vMulInPlace", [](K k, const T* a, const T* b, T* o, unsigned n) {
        std::copy(b, b + n, o);
        k.vMul(a, o, n);
    });
    binary("vDiv", [](K k, const T* a, const T* b, T* o, unsigned n) { k.vDiv(a, b, o, n); });
    binary("vCopySign", [](K k, const T* a, const T* b, T* o, unsigned n) { k.vCopySign(a, b, o, n); });
    binary("vMax", [](K k, const T* a, const T* b, T* o, unsigned n) { k.vMax(a, b, o, n); });
    binary("vMaxMag", [](K k, const T* a, const T* b, T* o, unsigned n) { k.vMaxMag(a, b, o, n); });
    binary("vSubsMul", [s](K k, const T* a, const T* b, T* o, unsigned n) { k.vSubsMul(a, b, s, o, n); });
    binary("vsMulAdd", [s](K k, const T* a, const T* b, T* o, unsigned n) { k.vsMulAdd(a, s, b, o, n); });
    binary("vsMulsMulAdd",
           [s, t](K k, const T* a, const T* b, T* o, unsigned n) { k.vsMulsMulAdd(a, s, b, t, o, n); });
    ternary("vAddMul", [](K k, const T* a, const T* b, const T* c, T* o, unsigned n) { k.vAddMul(a, b, c, o, n); });
    ternary("vSubMul", [](K k, const T* a, const T* b, const T* c, T* o, unsigned n) { k.vSubMul(a, b, c, o, n); });
    ternary("vMulAdd", [](K k, const T* a, const T* b, const T* c, T* o, unsigned n) { k.vMulAdd(a, b, c, o, n); });
    ternary("vMulSub", [](K k, const T* a, const T* b, const T* c, T* o, unsigned n) { k.vMulSub(a, b, c, o, n); });
    ternary("vMulMul", [](K k, const T* a, const T* b, const T* c, T* o, unsigned n) { k.vMulMul(a, b, c, o, n); });
    ternary("vCrossfade",
            [](K k, const T* a, const T* b, const T* c, T* o, unsigned n) { k.vCrossfade(a, b, c, o, n); });
    quaternary("vMulMulAdd", [](K k, const T* a, const T* b, const T* c, const T* d, T* o, unsigned n) {
        k.vMulMulAdd(a, b, c, d, o, n);
    });
    quaternary("vMulMulSub", [](K k, const T* a, const T* b, const T* c, const T* d, T* o, unsigned n) {
        k.vMulMulSub(a, b, c, d, o, n);
    });
    unary("vsAdd", [s](K k, const T* a, T* o, unsigned n) { k.vsAdd(a, s, o, n); });
    unary("vsMul", [s](K k, const T* a, T* o, unsigned n) { k.vsMul(a, s, o, n); });
    unary("vsDiv", [t](K k, const T* a, T* o, unsigned n) { k.vsDiv(a, t, o, n); });
    unary("svDiv", [t](K k, const T* a, T* o, unsigned n) { k.svDiv(t, a, o, n); });
    unary("vsMulsAdd", [s, t](K k, const T* a, T* o, unsigned n) { k.vsMulsAdd(a, s, t, o, n); });
    unary("vRec", [](K k, const T* a, T* o, unsigned n) { k.vRec(a, o, n); });
    unary("vSq", [](K k, const T* a, T* o, unsigned n) { k.vSq(a, o, n); });
    unary("vSqInPlace", [](K k, const T* a, T* o, unsigned n) {
        std::copy(a, a + n, o);
        k.vSq(o, n);
    });
    unary("vNeg", [](K k, const T* a, T* o, unsigned n) { k.vNeg(a, o, n); });
    unary("vAbs", [](K k, const T* a, T* o, unsigned n) { k.vAbs(a, o, n); });
    // vFill and vClr take no input; the unused parameter only lets them share the unary wrapper.
    unary("vFill", [t](K k, const T*, T* o, unsigned n) { k.vFill(o, t, n); });
    unary("vClr", [](K k, const T*, T* o, unsigned n) { k.vClr(o, n); });
    unary("vClip", [](K k, const T* a, T* o, unsigned n) { k.vClip(a, T(-1), T(1), o, n); });
    unary("vThreshold", [](K k, const T* a, T* o, unsigned n) { k.vThreshold(a, T(0), o, n); });
    unary("vThreshSignedConst",
          [](K k, const T* a, T* o, unsigned n) { k.vThreshSignedConst(a, T(0.25), T(0.5), o, n); });
    unary("vSignedThreshold", [](K k, const T* a, T* o, unsigned n) { k.vSignedThreshold(a, T(0.5), o, n); });
    unary("vFloor", [](K k, const T* a, T* o, unsigned n) { k.vFloor(a, o, n); });
    unary("vFrac", [](K k, const T* a, T* o, unsigned n) { k.vFrac(a, o, n); });
    unary("vTri", [](K k, const T* a, T* o, unsigned n) { k.vTri(a, T(0.5), T(1), o, n); });
    unary("vTri2", [](K k, const T* a, T* o, unsigned n) { k.vTri(a, T(0.25), T(2), o, n); });
    unary("vTriNorm", [](K k, const T* a, T* o, unsigned n) { k.vTriNorm(a, o, n); });

    // Two outputs.
    for (bool mode : {true, false})
    {
        // Both outputs are returned in one vector: in a failure message, value i at or above n
        // means element i - n of the second output.
        ops.push_back({std::string("vMidSide") + (mode ? "Halved" : ""), [mode](K k, O o, unsigned off) {
                           Placed<T> a(o.a, off), b(o.b, off), c(o.n, off), d(o.n, off);
                           k.vMidSide(a.p(), b.p(), c.p(), d.p(), o.n, mode);
                           auto r = c.take(o.n), r2 = d.take(o.n);
                           r.insert(r.end(), r2.begin(), r2.end());
                           return r;
                       }});
        ops.push_back({std::string("vSignSplit") + (mode ? "Magnitude" : ""), [mode](K k, O o, unsigned off) {
                           Placed<T> a(o.a, off), c(o.n, off), d(o.n, off);
                           k.vSignSplit(a.p(), c.p(), d.p(), o.n, mode);
                           auto r = c.take(o.n), r2 = d.take(o.n);
                           r.insert(r.end(), r2.begin(), r2.end());
                           return r;
                       }});
    }
    // Integers.
    ops.push_back({"vMulIntByReal", [](K k, O o, unsigned) {
                       // The integer results are converted to T to fit the common return type;
                       // double holds each 32-bit value exactly.
                       std::vector<int> out(o.n);
                       k.vMul(o.ints.data(), o.a.data(), out.data(), o.n);
                       return std::vector<T>(out.begin(), out.end());
                   }});
    // Reductions: one value each.
    auto reduction = [&](const char* name, std::function<void(K, const T*, const T*, const T*, T*, T*, unsigned)> f) {
        // Reductions read c, e and b, in this order, as their three inputs; those with fewer
        // inputs ignore the rest.
        ops.push_back({name, [f](K k, O o, unsigned off) {
                           Placed<T> a(o.c, off), b(o.e, off), c(o.b, off);
                           // Starting both results at 5 shows whether a kernel writes a result for
                           // n = 0. Operations with one result leave the second 5 as it is, and it
                           // compares equal.
                           T r[2] = {T(5), T(5)};
                           f(k, a.p(), b.p(), c.p(), r, r + 1, o.n);
                           return std::vector<T>{r[0], r[1]};
                       }});
    };
    reduction("mean", [](K k, const T* a, const T*, const T*, T* r, T*, unsigned n) { k.mean(a, r, n); });
    reduction("meanSq", [](K k, const T* a, const T*, const T*, T* r, T*, unsigned n) { k.meanSq(a, r, n); });
    reduction("sumSq", [](K k, const T* a, const T*, const T*, T* r, T*, unsigned n) { k.sumSq(a, r, n); });
    reduction("dotProduct",
              [](K k, const T* a, const T* b, const T*, T* r, T*, unsigned n) { k.dotProduct(a, b, r, n); });
    reduction("dotProduct2", [](K k, const T* a, const T* b, const T* c, T* r, T* r2, unsigned n) {
        k.dotProduct2(a, b, c, r, r2, n);
    });
    // Polynomials, tables, filters.
    for (unsigned int m : {1u, 2u, 4u, 7u})
        ops.push_back({"vPoly" + std::to_string(m), [m](K k, O o, unsigned off) {
                           // The coefficients are the first m values of the 24-entry filter array,
                           // so m must not exceed 24.
                           Placed<T> x(o.a, off), out(o.n, off);
                           k.vPoly(x.p(), o.filter.data(), m, out.p(), o.n);
                           return out.take(o.n);
                       }});
    for (bool extrapolate : {false, true})
        for (unsigned int size : {2u, 5u, 64u})
            ops.push_back({std::string(extrapolate ? "vTabiExtrp" : "vTabi") + std::to_string(size),
                           [extrapolate, size](K k, O o, unsigned off) {
                               Placed<T> x(o.positions, off), out(o.n, off);
                               // Gives 1/32, 5/64 and 1 for the three sizes, exact in both types,
                               // so the kernels start from the same scale whatever the element
                               // type. Smaller tables are simply the first entries of the 64.
                               const T scale = T(size) / T(64), offset = T(-0.5);
                               if (extrapolate)
                                   k.vTabiExtrp(x.p(), scale, offset, o.table.data(), size, out.p(), o.n);
                               else
                                   k.vTabi(x.p(), scale, offset, o.table.data(), size, out.p(), o.n);
                               return out.take(o.n);
                           }});
    ops.push_back({"vInterpQuad", [](K k, O o, unsigned off) {
                       Placed<T> tab(o.table, off), x(o.f, off), out(o.n, off);
                       k.vInterpQuad(tab.p(), x.p(), out.p(), o.n);
                       return out.take(o.n);
                   }});
    // Zero taps is the empty sum, 1 and 3 stay below a register of four doubles, 4 and 8 fill
    // registers exactly, and 9 and 17 leave one tap over.
    for (unsigned int taps : {0u, 1u, 3u, 4u, 8u, 9u, 17u})
    {
        ops.push_back({"vConv" + std::to_string(taps), [taps](K k, O o, unsigned) {
                           std::vector<T> out(o.n), back(o.n);
                           // The filter is run forwards here and, below, from its last tap with
                           // step -1. With no taps the second call is left out, because
                           // filter.data() + taps - 1 would point before the array; back then
                           // stays zero.
                           k.vConv(o.a.data(), 1, o.filter.data(), 1, out.data(), 1, o.n, taps);
                           if (taps > 0)
                               k.vConv(o.a.data(), 1, o.filter.data() + taps - 1, -1, back.data(), 1, o.n, taps);
                           out.insert(out.end(), back.begin(), back.end());
                           return out;
                       }});
        ops.push_back({"vDownsample" + std::to_string(taps), [taps](K k, O o, unsigned) {
                           // A step of 2 and n / 2 outputs make the last output start at input n -
                           // 2 or n - 3, so the taps read at most 16 further and stay inside the
                           // padding.
                           const unsigned int outputs = o.n / 2;
                           // The operands hold n + 64 values, which fit into 2n + 64 for each n, 0
                           // included; the rest stays zero.
                           std::vector<T> x(2 * o.n + 64), y(2 * o.n + 64);
                           std::copy(o.a.begin(), o.a.end(), x.begin());
                           std::copy(o.b.begin(), o.b.end(), y.begin());
                           std::vector<T> out(outputs), out1(outputs), out2(outputs);
                           k.vDownsample(x.data(), 2, o.filter.data(), taps, out.data(), outputs);
                           // The two-channel form is run on x and y together, and its outputs
                           // follow those of the single-channel form in the result.
                           k.vDownsample2(x.data(), y.data(), 2, o.filter.data(), taps, out1.data(), out2.data(),
                                          outputs);
                           out.insert(out.end(), out1.begin(), out1.end());
                           out.insert(out.end(), out2.begin(), out2.end());
                           return out;
                       }});
    }
    for (unsigned int sections : {1u, 3u, 5u})
        ops.push_back({"vBiquadProcess" + std::to_string(sections), [sections](K k, O o, unsigned) {
                           // A stable low-pass section repeated, states from the operands.
                           std::vector<T> coeffs;
                           // Each section takes six coefficients and two state values, hence the 2
                           // * sections values taken from e below.
                           for (unsigned int m = 0; m < sections; ++m)
                               coeffs.insert(coeffs.end(), {T(0.2), T(0.4), T(0.2), T(1), T(-0.5), T(0.3)});
                           // The filter works in place and updates its state, so both are copied
                           // out of the const operands.
                           std::vector<T> data(o.c.begin(), o.c.begin() + o.n), state(o.e.begin(),
                                                                                   o.e.begin() + 2 * sections);
                           k.vBiquadProcess(data.data(), o.n, coeffs.data(), state.data(), sections);
                           // The final state is compared too: a difference there would show only
                           // in the next block of a longer signal.
                           data.insert(data.end(), state.begin(), state.end());
                           return data;
                       }});
    ops.push_back({"vSortIndex", [](K k, O o, unsigned) {
                       std::vector<int> up(o.n), down(o.n);
                       // Distinct values, so that the permutation is unique.
                       std::vector<T> v(o.n);
                       // The first term repeats after 101 elements and i / 1024 separates the
                       // repeats: element 0 is 0, element 101 is 101/1024. Values stay below 102
                       // in steps of 1/1024, which float holds exactly, so no two collapse by
                       // rounding. With ties, two correct sorts could return different indices.
                       for (unsigned int i = 0; i < o.n; ++i)
                           v[i] = T((i * 37u) % 101u) + T(i) / T(1024);
                       k.vSortIndex(v.data(), up.data(), o.n, true);
                       k.vSortIndex(v.data(), down.data(), o.n, false);
                       std::vector<T> r(up.begin(), up.end());
                       r.insert(r.end(), down.begin(), down.end());
                       return r;
                   }});
    // Complex forms.
    ops.push_back({"vComplexToReal", [](K k, O o, unsigned) {
                       // n interleaved pairs: 2n values, a's and b's in turn.
                       std::vector<T> pairs(2 * o.n);
                       // Puts a and b in turn, so re must receive the values of a and im those of
                       // b.
                       for (unsigned int i = 0; i < o.n; ++i)
                           pairs[2 * i] = o.a[i], pairs[2 * i + 1] = o.b[i];
                       std::vector<T> re(o.n), im(o.n), re2(o.n), im2(o.n);
                       k.vComplexToReal(pairs.data(), re.data(), im.data(), o.n);
                       // The second call goes through the DVNComplex overload, reading b as n / 2
                       // consecutive pairs; it relies on the type being two adjacent values of T.
                       // The unused upper halves of re2 and im2 stay zero.
                       k.vComplexToReal(reinterpret_cast<const DVNComplex<T>*>(o.b.data()), re2.data(), im2.data(),
                                        o.n / 2);
                       for (auto* v : {&im, &re2, &im2})
                           re.insert(re.end(), v->begin(), v->end());
                       return re;
                   }});
    // Shared body of the separate-array complex operations; `which` picks the call, and the same
    // arrays are set up and returned in each case.
    auto splitArrays = [](K k, O o, unsigned off, int which) {
        Placed<T> ar(o.a, off), ai(o.b, off), br(o.c, off), bi(o.d, off), xr(o.e, off), xi(o.f, off);
        // The outputs start with operand values because the multiply-accumulate forms add to what
        // is already there.
        Placed<T> cr(o.b, off), ci(o.a, off), dr(o.d, off), di(o.c, off);
        const unsigned int n = o.n;
        switch (which)
        {
        case 0: k.zvAdd(ar.p(), ai.p(), br.p(), bi.p(), cr.p(), ci.p(), n); break;
        case 1: k.zvMulAdd(ar.p(), ai.p(), br.p(), bi.p(), cr.p(), ci.p(), n); break;
        case 2:
            k.zvMulAdd2(ar.p(), ai.p(), br.p(), bi.p(), xr.p(), xi.p(), cr.p(), ci.p(), dr.p(), di.p(), n);
            break;
        case 3:
        {
            // The split form passes structs of pointers, so the kernel works directly on the
            // placed buffers. The three-operand call comes first, before the two-operand call can
            // change its operands.
            DVNSplitComplex<T> a{ar.p(), ai.p()}, b{br.p(), bi.p()}, c{cr.p(), ci.p()};
            k.zvMul(&a, &b, &c, n);
            k.zvMul(&a, &b, n);
            break;
        }
        }
        // The arrays follow in the order cr, ci, dr, di, ar, ai, each n long: with n = 40, value
        // 85 in a failure message is dr[5]. Arrays the chosen case does not write must come back
        // unchanged.
        auto r = cr.take(n);
        for (auto* p : {&ci, &dr, &di, &ar, &ai})
        {
            auto v = p->take(n);
            r.insert(r.end(), v.begin(), v.end());
        }
        return r;
    };
    // The position of a name is the case number in splitArrays; keep the two in step when adding
    // an operation.
    const char* splitNames[] = {"zvAdd", "zvMulAddSplit", "zvMulAdd2", "zvMulSplit"};
    for (int w = 0; w < 4; ++w)
        ops.push_back({splitNames[w], [splitArrays, w](K k, O o, unsigned off) { return splitArrays(k, o, off, w); }});
    // The n values make n / 2 complex numbers, an odd last one being left out. zvMul overwrites c,
    // while zvMulAdd accumulates onto the values of d.
    ops.push_back({"zvMulInterleaved", [](K k, O o, unsigned off) {
                       Placed<T> a(o.a, off), b(o.b, off), c(o.c, off), z(o.d, off);
                       const auto* x = reinterpret_cast<const DVNComplex<T>*>(a.p());
                       const auto* y = reinterpret_cast<const DVNComplex<T>*>(b.p());
                       const unsigned int n = o.n / 2;
                       k.zvMul(x, y, reinterpret_cast<DVNComplex<T>*>(c.p()), n);
                       k.zvMulAdd(x, y, reinterpret_cast<DVNComplex<T>*>(z.p()), n);
                       auto r = c.take(2 * n), r2 = z.take(2 * n);
                       r.insert(r.end(), r2.begin(), r2.end());
                       return r;
                   }});
    return ops;
}

// Lengths 0 to 40 give every remainder for registers of four doubles or eight floats, both alone
// and after full blocks. The long ones repeat the main loop many times, and 1027 is 1024 + 3, so
// it ends in a remainder.
std::vector<unsigned int> lengths()
{
    std::vector<unsigned int> v;
    for (unsigned int n = 0; n <= 40; ++n)
        v.push_back(n);
    v.push_back(100);
    v.push_back(1027);
    return v;
}

// Runs every operation (except `skip`) on both kernels and compares the
// outputs bit for bit (NaNs as NaNs).
template <class T>
void expectSameBits(const DVNSIMD& x, const char* xName, const DVNSIMD& y, const char* yName,
                    const std::set<std::string>& skip)
{
    for (const Op<T>& op : allOperations<T>())
    {
        // The name has to match in full: skipping "vTabi5" does not skip "vTabiExtrp5".
        if (skip.count(op.name))
            continue;
        for (unsigned int n : lengths())
            for (unsigned int offset : {0u, 1u})
            {
                // The seed differs for each pair of length and offset, so no two rounds repeat the
                // same operands, yet each round is reproducible.
                const auto o = operandsFor<T>(n, 17 * n + offset);
                const auto rx = op.run(x, o, offset), ry = op.run(y, o, offset);
                // Must hold before the loop, which indexes ry by the size of rx.
                ASSERT_EQ(rx.size(), ry.size());
                // The first mismatch ends this function but not the calling test, so a second call
                // for the other element type still runs.
                for (std::size_t i = 0; i < rx.size(); ++i)
                    ASSERT_TRUE(sameOrBothNaN(rx[i], ry[i]))
                        << op.name << (sizeof(T) == 4 ? " float" : " double") << " n=" << n << " offset=" << offset
                        << " value " << i << ": " << xName << " " << rx[i] << ", " << yName << " " << ry[i];
            }
    }
}

// FMA3 is a processor feature of its own, so the instruction-set level alone does not decide it.
// Level 7 stands for AVX here and level 8, below, for AVX2.
bool hasAVXFMA() { return DVNCPUDetect::instrset_detect() >= 7 && DVNCPUDetect::hasFMA3(); }
bool hasAVX2FMA() { return DVNCPUDetect::instrset_detect() >= 8 && DVNCPUDetect::hasFMA3(); }

TEST(AVXClasses, AVXFMAComputesWhatAVX2FMAComputes)
{
    if (!hasAVX2FMA())
        GTEST_SKIP() << "needs AVX2 and FMA3";
    const DVNAVXFMA k;
    const DVNAVX2FMA wide;
    // The skip set is empty: both classes fuse the same steps, so even the sums and filters must
    // agree to the last bit.
    expectSameBits<double>(k, "DVNAVXFMA", wide, "DVNAVX2FMA", {});
    expectSameBits<float>(k, "DVNAVXFMA", wide, "DVNAVX2FMA", {});
}

// Everything but the operations with a fused step.
TEST(AVXClasses, AVXFMAUnfusedOperationsGiveAVXBits)
{
    if (!hasAVXFMA())
        GTEST_SKIP() << "needs AVX and FMA3";
    const DVNAVXFMA k;
    const DVNAVX plain;
    // A fused step rounds once where DVNAVX rounds twice, so these results may differ in the last
    // bits and cannot be compared this way.
    std::set<std::string> fused = {"vMulAdd",       "vMulSub",          "vMulMulAdd",    "vMulMulSub",
                                   "vsMulAdd",      "vsMulsAdd",        "vsMulsMulAdd",  "vCrossfade",
                                   "sumSq",         "meanSq",           "dotProduct",    "dotProduct2",
                                   "vInterpQuad",   "zvMulAddSplit",    "zvMulAdd2",     "zvMulSplit",
                                   "zvMulInterleaved"};
    // Collects the parameterised names by prefix, since rfind(prefix, 0) == 0 means "starts with".
    // A new tap count or table size in allOperations is thus left out without a change here.
    for (const char* prefix : {"vPoly", "vTabi", "vTabiExtrp", "vConv", "vDownsample", "vBiquadProcess"})
        for (const auto& op : allOperations<float>())
            if (op.name.rfind(prefix, 0) == 0)
                fused.insert(op.name);
    // One coefficient is a copy, not a sum.
    fused.erase("vPoly1");
    // Without taps there is no product to fuse, so the empty sums go back into the comparison.
    fused.erase("vConv0");
    fused.erase("vDownsample0");
    expectSameBits<float>(k, "DVNAVXFMA", plain, "DVNAVX", fused);
}

// Element-wise results equal the baseline's; the operations whose body and
// remainder group differently, and the sums with this class's own pattern,
// are left to the harness's models.
TEST(AVXClasses, AVXElementwiseGivesBaselineBits)
{
    if (DVNCPUDetect::instrset_detect() < 7)
        GTEST_SKIP() << "needs AVX";
    const DVNAVX k;
    // vMulAdd, zvMulSplit, vPoly and vBiquadProcess are absent from this set: neither class fuses,
    // so those must match the baseline.
    std::set<std::string> grouped = {"vCrossfade", "zvMulAddSplit", "zvMulAdd2", "zvMulInterleaved", "vInterpQuad",
                                     "mean", "meanSq", "sumSq", "dotProduct", "dotProduct2"};
    for (const char* prefix : {"vTabi", "vConv", "vDownsample"})
        for (const auto& op : allOperations<float>())
            if (op.name.rfind(prefix, 0) == 0)
                grouped.insert(op.name);
    // An empty sum has no grouping that could differ, so zero taps are compared after all.
    grouped.erase("vConv0");
    grouped.erase("vDownsample0");
    expectSameBits<double>(k, "DVNAVX", DVNSSE41::shared(), "DVNSSE41", grouped);
    expectSameBits<float>(k, "DVNAVX", DVNSSE41::shared(), "DVNSSE41", grouped);
}

// Cases where one rounding instead of two shows: e = 2^-12, so (1 + e)^2 is
// 1 + 2e + e^2 exactly, and 1 + 2e after rounding the product to float.
TEST(AVXClasses, FusedStepsRoundOnceOnlyInTheFMAClass)
{
    if (!hasAVXFMA())
        GTEST_SKIP() << "needs AVX and FMA3";
    const DVNAVX plain;
    const DVNAVXFMA fused;
    // Float spacing just above 1 is 2^-23, so p * p = 1 + 2^-11 + 2^-24 lies halfway between two
    // floats and rounds to the even one, 1 + 2^-11. Adding q then gives 0, whereas a fused step
    // keeps the 2^-24. All four constants are exact in float.
    const float e = std::ldexp(1.0f, -12), p = 1 + e, q = -(1 + 2 * e), tiny = std::ldexp(1.0f, -24);
    for (const DVNSIMD* k : {static_cast<const DVNSIMD*>(&plain), static_cast<const DVNSIMD*>(&fused)})
    {
        const float want = k == &fused ? tiny : 0.0f;
        SCOPED_TRACE(k == &fused ? "DVNAVXFMA" : "DVNAVX");
        // With eight floats to a register, 1 is a lone remainder, 8 and 16 are whole registers,
        // and 9 and 35 mix both, so body and remainder must each round as expected.
        for (unsigned int n : {1u, 8u, 9u, 16u, 35u})
        {
            std::vector<float> a(n, p), c(n, q), one(n, 1.0f), m1(n, -1.0f), d(n, 1 + 2 * e), out(n);
            k->vMulAdd(a.data(), a.data(), c.data(), out.data(), n);
            for (float v : out)
                EXPECT_EQ(v, want) << "vMulAdd n=" << n;
            // The second product, 1 * (1 + 2e), is exact, so the outcome depends on whether a * a
            // is rounded before the subtraction.
            k->vMulMulSub(a.data(), a.data(), one.data(), d.data(), out.data(), n);
            for (float v : out)
                EXPECT_EQ(v, want) << "vMulMulSub n=" << n;
            k->vMulMulAdd(a.data(), a.data(), m1.data(), d.data(), out.data(), n);
            for (float v : out)
                EXPECT_EQ(v, want) << "vMulMulAdd n=" << n;
            // Polynomial (1 + e) x - (1 + 2e) at x = 1 + e.
            const float coeffs[2] = {p, q};
            // The highest power comes first: {p, q} means p * x + q. Read the other way round it
            // would be q * x + p, about -0.0005, and fail for both classes.
            k->vPoly(a.data(), coeffs, 2, out.data(), n);
            for (float v : out)
                EXPECT_EQ(v, want) << "vPoly n=" << n;
            // Complex products with real part (1 + e)(1 + e) - 1 * (1 + 2e).
            std::vector<float> ar(n, p), ai(n, 1.0f), br(n, p), bi(n, 1 + 2 * e), cr(n), ci(n);
            DVNSplitComplex<float> sa{ar.data(), ai.data()}, sb{br.data(), bi.data()}, sc{cr.data(), ci.data()};
            // The imaginary inputs multiply to exactly 1 + 2e, so the real part shows whether p *
            // p was rounded on its own.
            k->zvMul(&sa, &sb, &sc, n);
            for (float v : cr)
                EXPECT_EQ(v, want) << "zvMul split n=" << n;
            std::vector<DVNComplex<float>> ia(n, DVNComplex<float>{p, 1.0f}), ib(n, DVNComplex<float>{p, 1 + 2 * e}),
                ic(n);
            k->zvMul(ia.data(), ib.data(), ic.data(), n);
            for (const auto& v : ic)
                EXPECT_EQ(v.real, want) << "zvMul interleaved n=" << n;
        }
        // Dot product of (1, 1 + e) and (-(1 + 2e), 1 + e): the remainder sums
        // in ascending order, the second product fused onto -(1 + 2e).
        const float x[2] = {1.0f, p}, y[2] = {q, p};
        // Results start at 5, which is neither expected value, so a result left unwritten fails.
        float r = 5;
        k->dotProduct(x, y, &r, 2);
        EXPECT_EQ(r, want);
        float r1 = 5, r2 = 5;
        // Both first operands are x, so the two results must each equal the single dot product
        // above.
        k->dotProduct2(x, x, y, &r1, &r2, 2);
        EXPECT_EQ(r1, want);
        EXPECT_EQ(r2, want);
        // Swapped, the first product is exact and the sum rounds the same in both.
        const float xs[2] = {p, 1.0f}, ys[2] = {p, q};
        // Here p * p comes first and is rounded to 1 + 2e when it enters the sum; 1 * q is then
        // exactly its opposite, so both classes return 0. Fusing helps only when a sum is already
        // waiting for the product.
        k->dotProduct(xs, ys, &r, 2);
        EXPECT_EQ(r, 0.0f);
        // meanSq divides the class's own sum of squares.
        const float sq[3] = {p, 1.0f, 1.0f};
        float ms = 0, ss = 0;
        k->meanSq(sq, &ms, 3);
        k->sumSq(sq, &ss, 3);
        EXPECT_EQ(ms, ss / 3.0f);
        // Separate-array multiply-accumulate over 9: elements 0 to 7 take the
        // body grouping 1 + (2^-24 - 1), element 8 the remainder's (1 + 2^-24) - 1.
        std::vector<float> one9(9, 1.0f), zr(9, tiny), zi(9, 0.0f);
        // The products are exact, so the order of additions alone decides, and both classes agree.
        // 2^-24 - 1 is a float, and adding 1 returns 2^-24; but 1 + 2^-24 is a tie that rounds to
        // 1, and subtracting 1 leaves 0.
        k->zvMulAdd(one9.data(), one9.data(), one9.data(), one9.data(), zr.data(), zi.data(), 9);
        for (unsigned int i = 0; i < 9; ++i)
            EXPECT_EQ(zr[i], i < 8 ? tiny : 0.0f) << "zvMulAdd i=" << i;
    }
}

// Products that are NaN or outside the 32-bit range become INT_MIN, the
// conversion instruction's value, in every position.
TEST(AVXClasses, IntegerProductsOutOfRangeGiveIntMin)
{
    if (DVNCPUDetect::instrset_detect() < 7)
        GTEST_SKIP() << "needs AVX";
    const DVNAVX plain;
    // 2147483520 is 2^31 - 128, the largest float that fits an int, so the last product must be
    // converted and not replaced by INT_MIN.
    const std::vector<float> f = {3e9f, -3e9f, std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(), -0.5f, 2147483520.0f};
    // The fifth product is 7 * -0.5 = -3.5, and -3 shows that the conversion truncates toward
    // zero; rounding to nearest or down would give -4.
    const std::vector<int> want = {INT_MIN, INT_MIN, INT_MIN, INT_MIN, -3, 2147483520};
    std::vector<int> a, out;
    std::vector<float> b;
    std::vector<double> bd;
    // Seven rounds of six values make 42 products. Six is no multiple of the register widths 4 and
    // 8, so each value moves through different lanes, and 42 also leaves a remainder for either
    // width.
    for (unsigned int r = 0; r < 7; ++r)
        for (std::size_t i = 0; i < f.size(); ++i)
        {
            a.push_back(i == 4 ? 7 : 1);
            b.push_back(f[i]);
            // Widening float to double is exact, so the double overload gets the same factors and
            // shares the expected results.
            bd.push_back(static_cast<double>(f[i]));
        }
    out.resize(a.size());
    std::vector<const DVNSIMD*> kernels = {&plain};
    // Declared beside the list because the list stores its address; it is added only where the
    // processor has AVX and FMA3.
    const DVNAVXFMA fused;
    if (hasAVXFMA())
        kernels.push_back(&fused);
    for (const DVNSIMD* k : kernels)
    {
        k->vMul(a.data(), b.data(), out.data(), static_cast<unsigned int>(a.size()));
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i], want[i % want.size()]) << "float i=" << i;
        k->vMul(a.data(), bd.data(), out.data(), static_cast<unsigned int>(a.size()));
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i], want[i % want.size()]) << "double i=" << i;
    }
}

// Table reads at the ends, in the vector body (32 positions) and in the
// remainder (fewer): clamped to the end entries without reading past them,
// or continued along the end slopes.
TEST(AVXClasses, TableReadsClampOrExtrapolateAtBothEnds)
{
    if (DVNCPUDetect::instrset_detect() < 7)
        GTEST_SKIP() << "needs AVX";
    const DVNAVX plain;
    const DVNAVXFMA fused;
    std::vector<const DVNSIMD*> kernels = {&plain};
    if (hasAVXFMA())
        kernels.push_back(&fused);
    // The calls below pass scale 1 and offset 0, so x is directly a position in the table: 0.5
    // lies halfway between the first two entries.
    struct Case
    {
        bool extrapolate;
        std::vector<double> table;
        double x, want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Inside, the reads are linear: 0.5 in {10, 20, 30} gives 15. Clamping holds the end entry,
    // even for 1e300, which no 32-bit index can represent, and a one-entry table returns its entry
    // everywhere. Extrapolation follows the end slopes of {0, 1, 4}: slope 1 gives -2 at -2, and
    // slope 3 gives 4 + 3 = 7 at 3. NaN passes through.
    const std::vector<Case> cases = {
        {false, {10, 20, 30}, 0.5, 15},  {false, {10, 20, 30}, -1, 10}, {false, {10, 20, 30}, 2, 30},
        {false, {10, 20, 30}, 7, 30},    {false, {10, 20, 30}, 1e300, 30}, {false, {4}, 0.75, 4},
        {false, {4}, -3, 4},             {true, {0, 1, 4}, -2, -2},     {true, {0, 1, 4}, 3, 7},
        {true, {0, 1, 4}, 1.5, 2.5},     {true, {0, 1, 4}, 2, 4},       {true, {0, 1, 4}, nan, nan},
    };
    for (const DVNSIMD* k : kernels)
        for (const Case& c : cases)
            for (unsigned int n : {3u, 32u, 35u})
            {
                // The table sits at the end of its storage, followed by a
                // value that would show in any result that read it.
                std::vector<double> storage(c.table);
                // The size passed to the kernel is that of c.table, one less than the storage, so
                // this value lies just outside the table.
                storage.push_back(1e9);
                std::vector<double> x(n, c.x), out(n);
                if (c.extrapolate)
                    k->vTabiExtrp(x.data(), 1.0, 0.0, storage.data(), static_cast<unsigned int>(c.table.size()),
                                  out.data(), n);
                else
                    k->vTabi(x.data(), 1.0, 0.0, storage.data(), static_cast<unsigned int>(c.table.size()),
                             out.data(), n);
                // The positions are identical, so every lane of the body and every remainder
                // element must give the same result.
                for (unsigned int i = 0; i < n; ++i)
                    ASSERT_TRUE(sameOrBothNaN(out[i], c.want))
                        << (k == &plain ? "DVNAVX" : "DVNAVXFMA") << (c.extrapolate ? " vTabiExtrp" : " vTabi")
                        << " x=" << c.x << " n=" << n << " i=" << i << ": " << out[i];
            }
}

} // namespace
