// Differential tests of the element-wise families of every kernel class
// beyond the baseline: arithmetic, multiply-add forms and the crossfade,
// clipping, thresholds and signs, rounding, mid/side, triangle waves, memory
// operations and the class frame. Operations without a fused step must give
// the baseline's bits element for element; fused ones must give the scalar
// model of their grouping bit for bit and stay close to the baseline.
#include "tests/vector/wide_test_support.h"

#include <algorithm>
#include <climits>

namespace
{

// The input arrays of an operation: a[j][i] is element i of input j.
template <class T>
using In = const T* const*;

// One row of the operation table. run is called twice, on the class under test and on the
// baseline. Without a model the two results must agree in their bits; with one, the result must
// match the model and lie near the baseline. A row with a model must also set scale, because check
// calls it without testing it, and an empty std::function throws.
template <class T>
struct ElemOp
{
    // More than a label: runTable and check compare it, so a name containing "InPlace" or equal to
    // "vClr" or "vCrossfade" changes how the row is run.
    const char* name;
    // Zero marks an operation that reads no array, which rules out the pass that writes over input
    // 0.
    int inputs;
    std::function<void(const DVNSIMD&, In<T>, T*, unsigned int)> run;
    // Scalar model of element i (body: whether i falls into the vector body);
    // empty for operations that must equal the baseline bit for bit.
    std::function<T(In<T>, unsigned int i, bool body)> model = nullptr;
    // Sum of the magnitudes of the terms, for the distance to the baseline.
    std::function<T(In<T>, unsigned int i)> scale = nullptr;
    // Key of the body step in the table of the class. When it is null the step counts as 1, so
    // every element belongs to the body, which suits models that ignore the body flag.
    const char* stepKey = nullptr;
};

template <class T>
T fmaT(T a, T b, T c)
{
    return mac(a, b, c);
}

template <class T>
std::vector<ElemOp<T>> elementOps()
{
    // Both constants are exact in float and double. The lambdas capture them by value because the
    // table outlives this function.
    const T s = T(0.75), s2 = T(-1.25);
    using K = const DVNSIMD&;
    std::vector<ElemOp<T>> ops = {
        {"vAdd3", 2, [](K k, In<T> a, T* o, unsigned n) { k.vAdd(a[0], a[1], o, n); }},
        {"vAddInPlace", 2,
         [](K k, In<T> a, T* o, unsigned n) {
             // The two-operand overload uses o as operand and destination, so the second input is
             // loaded into it first. Doing this inside run gives the class and the baseline the
             // same starting contents.
             std::copy(a[1], a[1] + n, o); // n may be 0 with null arrays
             k.vAdd(a[0], o, n);
         }},
        {"vSub", 2, [](K k, In<T> a, T* o, unsigned n) { k.vSub(a[0], a[1], o, n); }},
        {"vMul3", 2, [](K k, In<T> a, T* o, unsigned n) { k.vMul(a[0], a[1], o, n); }},
        {"vMulInPlace", 2,
         [](K k, In<T> a, T* o, unsigned n) {
             // Loads the second operand, as for vAddInPlace.
             std::copy(a[1], a[1] + n, o); // n may be 0 with null arrays
             k.vMul(a[0], o, n);
         }},
        {"vDiv", 2, [](K k, In<T> a, T* o, unsigned n) { k.vDiv(a[0], a[1], o, n); }},
        {"vsAdd", 1, [s](K k, In<T> a, T* o, unsigned n) { k.vsAdd(a[0], s, o, n); }},
        {"vsMul", 1, [s](K k, In<T> a, T* o, unsigned n) { k.vsMul(a[0], s, o, n); }},
        {"vsMulNegZero", 1, [](K k, In<T> a, T* o, unsigned n) { k.vsMul(a[0], T(-0.0), o, n); }},
        {"vsDiv", 1, [s2](K k, In<T> a, T* o, unsigned n) { k.vsDiv(a[0], s2, o, n); }},
        {"vsDivZero", 1, [](K k, In<T> a, T* o, unsigned n) { k.vsDiv(a[0], T(0), o, n); }},
        {"svDiv", 1, [s](K k, In<T> a, T* o, unsigned n) { k.svDiv(s, a[0], o, n); }},
        {"vRec", 1, [](K k, In<T> a, T* o, unsigned n) { k.vRec(a[0], o, n); }},
        {"vAbs", 1, [](K k, In<T> a, T* o, unsigned n) { k.vAbs(a[0], o, n); }},
        {"vNeg", 1, [](K k, In<T> a, T* o, unsigned n) { k.vNeg(a[0], o, n); }},
        {"vSq2", 1, [](K k, In<T> a, T* o, unsigned n) { k.vSq(a[0], o, n); }},
        {"vSqInPlace", 1,
         [](K k, In<T> a, T* o, unsigned n) {
             // The operand has to be in o beforehand, since this overload squares its only array.
             std::copy(a[0], a[0] + n, o); // n may be 0 with null arrays
             k.vSq(o, n);
         }},
        {"vAddMul", 3, [](K k, In<T> a, T* o, unsigned n) { k.vAddMul(a[0], a[1], a[2], o, n); }},
        {"vSubMul", 3, [](K k, In<T> a, T* o, unsigned n) { k.vSubMul(a[0], a[1], a[2], o, n); }},
        {"vMulMul", 3, [](K k, In<T> a, T* o, unsigned n) { k.vMulMul(a[0], a[1], a[2], o, n); }},
        {"vSubsMul", 2, [s](K k, In<T> a, T* o, unsigned n) { k.vSubsMul(a[0], a[1], s, o, n); }},
        {"vClip", 1, [](K k, In<T> a, T* o, unsigned n) { k.vClip(a[0], T(-1), T(1), o, n); }},
        {"vClipCrossed", 1, [](K k, In<T> a, T* o, unsigned n) { k.vClip(a[0], T(2), T(1), o, n); }},
        {"vMax", 2, [](K k, In<T> a, T* o, unsigned n) { k.vMax(a[0], a[1], o, n); }},
        {"vMaxMag", 2, [](K k, In<T> a, T* o, unsigned n) { k.vMaxMag(a[0], a[1], o, n); }},
        {"vThreshold", 1, [](K k, In<T> a, T* o, unsigned n) { k.vThreshold(a[0], T(0), o, n); }},
        {"vThreshSignedConst", 1,
         [](K k, In<T> a, T* o, unsigned n) { k.vThreshSignedConst(a[0], T(0.25), T(0.5), o, n); }},
        {"vSignedThreshold", 1, [](K k, In<T> a, T* o, unsigned n) { k.vSignedThreshold(a[0], T(0.5), o, n); }},
        {"vCopySign", 2, [](K k, In<T> a, T* o, unsigned n) { k.vCopySign(a[0], a[1], o, n); }},
        {"vFloor", 1, [](K k, In<T> a, T* o, unsigned n) { k.vFloor(a[0], o, n); }},
        {"vFrac", 1, [](K k, In<T> a, T* o, unsigned n) { k.vFrac(a[0], o, n); }},
        {"vTri", 1, [](K k, In<T> a, T* o, unsigned n) { k.vTri(a[0], T(0.5), T(1), o, n); }},
        {"vTri2", 1, [](K k, In<T> a, T* o, unsigned n) { k.vTri(a[0], T(0.25), T(2), o, n); }},
        {"vTriNorm", 1, [](K k, In<T> a, T* o, unsigned n) { k.vTriNorm(a[0], o, n); }},
        {"vFill", 0, [s2](K k, In<T>, T* o, unsigned n) { k.vFill(o, s2, n); }},
        {"vFillNaN", 0,
         [](K k, In<T>, T* o, unsigned n) { k.vFill(o, std::numeric_limits<T>::quiet_NaN(), n); }},
        {"vClr", 1,
         [](K k, In<T> a, T* o, unsigned n) {
             // Puts data into the array first, so that elements left uncleared show up.
             std::copy(a[0], a[0] + n, o); // n may be 0 with null arrays
             k.vClr(o, n);
         }},
        // Fused forms: the scalar model of their one grouping.
        {"vMulAdd", 3, [](K k, In<T> a, T* o, unsigned n) { k.vMulAdd(a[0], a[1], a[2], o, n); },
         [](In<T> a, unsigned i, bool) { return fmaT(a[0][i], a[1][i], a[2][i]); },
         [](In<T> a, unsigned i) { return std::fabs(a[0][i] * a[1][i]) + std::fabs(a[2][i]); }},
        {"vMulSub", 3, [](K k, In<T> a, T* o, unsigned n) { k.vMulSub(a[0], a[1], a[2], o, n); },
         [](In<T> a, unsigned i, bool) { return fmaT(a[0][i], a[1][i], -a[2][i]); },
         [](In<T> a, unsigned i) { return std::fabs(a[0][i] * a[1][i]) + std::fabs(a[2][i]); }},
        {"vMulMulAdd", 4, [](K k, In<T> a, T* o, unsigned n) { k.vMulMulAdd(a[0], a[1], a[2], a[3], o, n); },
         [](In<T> a, unsigned i, bool) { return fmaT(a[0][i], a[1][i], a[2][i] * a[3][i]); },
         [](In<T> a, unsigned i) { return std::fabs(a[0][i] * a[1][i]) + std::fabs(a[2][i] * a[3][i]); }},
        {"vMulMulSub", 4, [](K k, In<T> a, T* o, unsigned n) { k.vMulMulSub(a[0], a[1], a[2], a[3], o, n); },
         [](In<T> a, unsigned i, bool) { return fmaT(a[0][i], a[1][i], -(a[2][i] * a[3][i])); },
         [](In<T> a, unsigned i) { return std::fabs(a[0][i] * a[1][i]) + std::fabs(a[2][i] * a[3][i]); }},
        {"vsMulAdd", 2, [s](K k, In<T> a, T* o, unsigned n) { k.vsMulAdd(a[0], s, a[1], o, n); },
         [s](In<T> a, unsigned i, bool) { return fmaT(a[0][i], s, a[1][i]); },
         [s](In<T> a, unsigned i) { return std::fabs(a[0][i] * s) + std::fabs(a[1][i]); }},
        {"vsMulsAdd", 1, [s, s2](K k, In<T> a, T* o, unsigned n) { k.vsMulsAdd(a[0], s, s2, o, n); },
         [s, s2](In<T> a, unsigned i, bool) { return fmaT(a[0][i], s, s2); },
         [s, s2](In<T> a, unsigned i) { return std::fabs(a[0][i] * s) + std::fabs(s2); }},
        {"vsMulsMulAdd", 2, [s, s2](K k, In<T> a, T* o, unsigned n) { k.vsMulsMulAdd(a[0], s, a[1], s2, o, n); },
         [s, s2](In<T> a, unsigned i, bool) { return fmaT(a[0][i], s, a[1][i] * s2); },
         [s, s2](In<T> a, unsigned i) { return std::fabs(a[0][i] * s) + std::fabs(a[1][i] * s2); }},
        // Body: fma(-b, w, fma(a, w, b)); remainder: b + fma(w, a, -(w*b)).
        {"vCrossfade", 3, [](K k, In<T> a, T* o, unsigned n) { k.vCrossfade(a[0], a[1], a[2], o, n); },
         [](In<T> a, unsigned i, bool body) {
             const T x = a[0][i], y = a[1][i], w = a[2][i];
             // With x = 2, y = 4 and w = 0.25 both forms give 3.5: the body computes 4 + 0.5 = 4.5
             // and takes off 1, the remainder adds 0.5 - 1 = -0.5 to 4. For values that are not
             // exact the two round differently.
             if (body)
                 return fmaT(-y, w, fmaT(x, w, y));
             return y + fmaT(w, x, -(w * y));
         },
         [](In<T> a, unsigned i) {
             // The magnitudes of x * w, y and y * w, the three terms that either form combines;
             // they can cancel, so the result itself would be a poor measure.
             return std::fabs(a[0][i] * a[2][i]) + std::fabs(a[1][i]) + std::fabs(a[1][i] * a[2][i]);
         },
         "vCrossfade"},
    };
    return ops;
}

class WideElementwise : public WideKernelTest
{
protected:
    // Sweeps the operations over lengths, offsets, separate or overlapping output, and both
    // denormal modes.
    template <class T>
    void runTable()
    {
        for (const ElemOp<T>& op : elementOps<T>())
            for (unsigned int n : testLengths())
                for (unsigned int offset : testOffsets<T>())
                    for (bool inPlace : {false, true})
                    {
                        const std::string name = op.name;
                        // These rows cannot take input 0 as the output. Rows named InPlace and
                        // vClr fill o themselves before the call: with o equal to input 0,
                        // vAddInPlace would copy b over a and then compute b + b.
                        if (inPlace && (op.inputs == 0 || name.find("InPlace") != std::string::npos || name == "vClr"))
                            continue;
                        underBothDenormalModes([&](bool daz) { check(op, n, offset, inPlace, daz); });
                        // An ASSERT inside check returns from check alone. Testing for a failure
                        // here ends the sweep after the first failing combination instead of
                        // repeating the same error for the remaining ones.
                        if (HasFailure())
                            return;
                    }
    }

    // Runs one row on the class and on the baseline and compares element by element. The class
    // works on guarded buffers at the given offset, the baseline on plain vectors with the same
    // values.
    template <class T>
    void check(const ElemOp<T>& op, unsigned int n, unsigned int offset, bool inPlace, bool daz)
    {
        // Neither inPlace nor daz enters the seed, so a failure in one of those variants can be
        // compared with the others on identical data.
        const unsigned int seed = n * 131u + offset * 7u;
        std::vector<std::vector<T>> values;
        std::vector<WideBuffer<T>> inputs;
        // Four inputs are built regardless of what the row needs: the pointer arrays below have
        // four slots, and the widest rows, such as vMulMulAdd, read them all.
        for (int j = 0; j < 4; ++j)
        {
            values.push_back(specialMix<T>(n, seed + static_cast<unsigned int>(j) * 1000u));
            inputs.emplace_back(n, offset);
            std::copy(values[j].begin(), values[j].end(), inputs[j].data());
        }
        // The crossfade's weights stay near [0, 1], as a fade's do.
        if (std::string(op.name) == "vCrossfade")
            for (unsigned int i = 0; i < n; ++i)
                inputs[2][i] = values[2][i] = T(i % 17) / T(16);
        // ptrs leads to the buffers given to the class and orig to the saved values. The models
        // and the baseline must use orig, since an in-place run overwrites the first buffer.
        const T* ptrs[4] = {inputs[0].data(), inputs[1].data(), inputs[2].data(), inputs[3].data()};
        const T* orig[4] = {values[0].data(), values[1].data(), values[2].data(), values[3].data()};

        // Prefilled with 7, so an element the kernel skips holds a known value instead of leftover
        // data.
        WideBuffer<T> out(n, offset);
        for (unsigned int i = 0; i < n; ++i)
            out[i] = T(7);
        T* o = inPlace ? inputs[0].data() : out.data();
        op.run(k(), ptrs, o, n);

        // The extra element gives the vector storage even when n is 0.
        std::vector<T> expected(n + 1);
        op.run(base(), orig, expected.data(), n);
        const int step = op.stepKey ? row().step(op.stepKey, sizeof(T) == 8) : 1;
        // For a step of 8 and n = 17 this is 16, and element 16 is modelled as remainder. With a
        // step of 1 it equals n.
        const unsigned int body = (n / static_cast<unsigned int>(step)) * static_cast<unsigned int>(step);
        for (unsigned int i = 0; i < n; ++i)
        {
            const T got = o[i];
            // No model means no fused step, so the baseline result itself is the expected value
            // and the distance check further down is not needed.
            if (!op.model)
            {
                ASSERT_TRUE(sameOrBothNaN(expected[i], got))
                    << op.name << " n=" << n << " offset=" << offset << " inPlace=" << inPlace << " daz=" << daz
                    << " i=" << i << ": baseline " << expected[i] << " class " << got;
                continue;
            }
            // The bit-exact check against the model comes first. The looser check against the
            // baseline then guards against a model and a kernel that share the same mistake.
            const T m = op.model(orig, i, i < body);
            ASSERT_TRUE(sameOrBothNaN(m, got)) << op.name << " n=" << n << " offset=" << offset << " daz=" << daz
                                               << " i=" << i << ": model " << m << " class " << got;
            ASSERT_TRUE(closeTo(expected[i], got, op.scale(orig, i)))
                << op.name << " i=" << i << ": baseline " << expected[i] << " class " << got;
        }
        ASSERT_TRUE(out.guardIntact()) << op.name << " wrote past the output";
        // The inputs' guards are checked too: in the in-place pass input 0 is the real destination
        // and out is not written at all.
        for (auto& in : inputs)
            ASSERT_TRUE(in.guardIntact()) << op.name << " wrote past an input";
    }
};

TEST_P(WideElementwise, FloatOperationsMatchBaselineOrFusedModel) { runTable<float>(); }
TEST_P(WideElementwise, DoubleOperationsMatchBaselineOrFusedModel) { runTable<double>(); }

// Two outputs, integers, swaps and index sorts, against the baseline on every
// path.
class WideMultiOutput : public WideKernelTest
{
protected:
    // Covers operations that do not fit the single-output table. Where arrays overlap, the
    // baseline still reads the untouched a and b and writes to separate arrays.
    template <class T>
    void twoOutputs()
    {
        for (unsigned int n : testLengths())
            for (unsigned int offset : testOffsets<T>())
            {
                // Neighbouring seeds give two different inputs, without which an exchange of the
                // operands or of the outputs could go unnoticed.
                const auto a = specialMix<T>(n, n + 1), b = specialMix<T>(n, n + 2);
                for (bool mode : {true, false})
                {
                    // vMidSide, separate outputs and outputs over the inputs (s = b, d = a).
                    WideBuffer<T> s(n, offset), d(n, offset), x(n, offset), y(n, offset);
                    std::vector<T> es(n), ed(n);
                    std::copy(a.begin(), a.end(), x.data());
                    std::copy(b.begin(), b.end(), y.data());
                    k().vMidSide(x.data(), y.data(), s.data(), d.data(), n, mode);
                    base().vMidSide(a.data(), b.data(), es.data(), ed.data(), n, mode);
                    // Must come after the call with separate outputs, because it overwrites x and
                    // y. The outputs are crossed: s replaces the second input and d the first, so
                    // a kernel that stored one output before loading both inputs would read its
                    // own result.
                    k().vMidSide(x.data(), y.data(), y.data(), x.data(), n, mode);
                    for (unsigned int i = 0; i < n; ++i)
                    {
                        ASSERT_TRUE(sameOrBothNaN(es[i], s[i]) && sameOrBothNaN(ed[i], d[i])) << "vMidSide n=" << n;
                        ASSERT_TRUE(sameOrBothNaN(es[i], y[i]) && sameOrBothNaN(ed[i], x[i])) << "vMidSide in place";
                    }
                    // vSignSplit, with the negative part written over the input.
                    WideBuffer<T> p(n, offset), q(n, offset);
                    std::vector<T> ep(n), eq(n);
                    std::copy(a.begin(), a.end(), q.data());
                    // q is the input and the second output at once; the expected values come from
                    // a, which holds the same data.
                    k().vSignSplit(q.data(), p.data(), q.data(), n, mode);
                    base().vSignSplit(a.data(), ep.data(), eq.data(), n, mode);
                    for (unsigned int i = 0; i < n; ++i)
                        ASSERT_TRUE(sameOrBothNaN(ep[i], p[i]) && sameOrBothNaN(eq[i], q[i])) << "vSignSplit n=" << n;
                    ASSERT_TRUE(p.guardIntact() && q.guardIntact() && s.guardIntact() && d.guardIntact());
                }
                // vSwap exchanges, and leaves one array passed twice unchanged.
                WideBuffer<T> u(n, offset), v(n, offset);
                std::copy(a.begin(), a.end(), u.data());
                std::copy(b.begin(), b.end(), v.data());
                k().vSwap(u.data(), v.data(), n);
                // Compares bits, so NaN and signed zeros must be exchanged unchanged as well.
                for (unsigned int i = 0; i < n; ++i)
                    ASSERT_TRUE(bits(u[i]) == bits(b[i]) && bits(v[i]) == bits(a[i]));
                // u holds the values of b after the first swap and must keep them. An exclusive-or
                // exchange, for instance, would zero the array here.
                k().vSwap(u.data(), u.data(), n);
                for (unsigned int i = 0; i < n; ++i)
                    ASSERT_EQ(bits(u[i]), bits(b[i]));
                ASSERT_TRUE(u.guardIntact() && v.guardIntact());
                // vSortIndex: a permutation ordering the values (no NaN), both ways.
                std::vector<T> values(n);
                // NaN compares false with everything and has no place in an order, so it is
                // replaced by the element's index before sorting.
                for (unsigned int i = 0; i < n; ++i)
                    values[i] = std::isnan(a[i]) ? T(i) : a[i];
                for (bool ascending : {true, false})
                {
                    // -7 is no valid index, so a slot the sort leaves unwritten fails the
                    // permutation check.
                    std::vector<int> idx(n, -7);
                    k().vSortIndex(values.data(), idx.data(), n, ascending);
                    std::vector<int> sorted(idx);
                    std::sort(sorted.begin(), sorted.end());
                    // Sorted, the indices must be exactly 0 to n - 1: none missing, none twice.
                    // This comes before the order check, which uses the indices to read values and
                    // relies on their being in range.
                    for (unsigned int i = 0; i < n; ++i)
                        ASSERT_EQ(sorted[i], static_cast<int>(i)) << "not a permutation";
                    // Rejects just a strictly wrong neighbour. Equal values pass in either order,
                    // so no stability is demanded of the sort.
                    for (unsigned int i = 1; i < n; ++i)
                        ASSERT_FALSE(ascending ? values[idx[i]] < values[idx[i - 1]] : values[idx[i]] > values[idx[i - 1]]);
                }
            }
    }
};

TEST_P(WideMultiOutput, FloatMidSideSignSplitSwapAndSortMatchBaseline) { twoOutputs<float>(); }
TEST_P(WideMultiOutput, DoubleMidSideSignSplitSwapAndSortMatchBaseline) { twoOutputs<double>(); }

TEST_P(WideMultiOutput, IntegerFormsMatchBaseline)
{
    for (unsigned int n : testLengths())
    {
        // Integer forms wrap; integer times real truncates.
        std::vector<int> ia(n), ib(n), ic(n), id(n);
        std::mt19937 rng(n);
        for (unsigned int i = 0; i < n; ++i)
            ia[i] = static_cast<int>(rng());
        // Makes the addition of 1 below overflow for certain: INT_MAX + 1 has to wrap to INT_MIN
        // as it does in the baseline.
        if (n > 0)
            ia[0] = INT_MAX;
        k().vsAdd(ia.data(), 1, ib.data(), n);
        base().vsAdd(ia.data(), 1, ic.data(), n);
        EXPECT_EQ(ic, ib) << "vsAdd int n=" << n;
        // Multiplying by 2^16 overflows for most random values; INT_MAX * 65536 wraps to -65536.
        k().vsMul(ia.data(), 65536, ib.data(), n);
        base().vsMul(ia.data(), 65536, ic.data(), n);
        EXPECT_EQ(ic, ib) << "vsMul int n=" << n;
        // The reals include special values, for which the baseline's converted integer is taken as
        // the reference.
        const auto r = specialMix<float>(n, n + 3);
        const auto rd = specialMix<double>(n, n + 4);
        k().vMul(ia.data(), r.data(), ib.data(), n);
        base().vMul(ia.data(), r.data(), ic.data(), n);
        EXPECT_EQ(ic, ib) << "vMul int*float n=" << n;
        k().vMul(ia.data(), rd.data(), id.data(), n);
        base().vMul(ia.data(), rd.data(), ic.data(), n);
        EXPECT_EQ(ic, id) << "vMul int*double n=" << n;
    }
}

DVN_INSTANTIATE_WIDE(WideMultiOutput);

// Single rounding of the fused forms and the grouping of the crossfade, in the
// body and in the remainder.
TEST_P(WideElementwise, FusedFormsRoundOnceInBodyAndRemainder)
{
    for (unsigned int n : {1u, 8u, 16u, 40u})
    {
        // The spacing of floats just above 1. Both 1 + e and 1 - e are exact, and their product 1
        // - 2^-46 rounds to 1 in float.
        const float e = std::ldexp(1.0f, -23);
        std::vector<float> a(n, 1 + e), b(n, 1 - e), c(n, -1.0f), out(n);
        // (1 + e)(1 - e) - 1 is -e^2 rounded once, and 0 with the product
        // rounded to 1 first.
        const bool fused = row().fuses;
        k().vMulAdd(a.data(), b.data(), c.data(), out.data(), n);
        for (float v : out)
            EXPECT_EQ(v, fused ? -std::ldexp(1.0f, -46) : 0.0f);
        std::vector<float> one(n, 1.0f), m1(n, -1.0f);
        // Computes 1 * -1 + a * b, with a * b rounded to 1 first, so the sum is 0 whether or not
        // the class fuses. Fusing a * b instead would leave -2^-46.
        k().vMulMulAdd(one.data(), m1.data(), a.data(), b.data(), out.data(), n);
        for (float v : out)
            EXPECT_EQ(v, 0.0f) << "c*d is rounded before the fused step";
        // Fading between two equal values should give 0.1, which makes any rounding of the
        // grouping visible.
        std::vector<double> x(n, 0.1), y(n, 0.1), w(n, 0.5), cf(n);
        k().vCrossfade(x.data(), y.data(), w.data(), cf.data(), n);
        const unsigned int body = (n / 8u) * 8u;
        // Body (a*w + b) - b*w, remainder b + (w*a - w*b), rounded once per
        // fused step where the class fuses.
        const double bodyValue = fused ? std::nextafter(0.1, 1.0) : (0.1 * 0.5 + 0.1) - 0.1 * 0.5;
        // In the remainder w*a - w*b is exactly 0 and leaves 0.1. In the fused body 0.1 * 0.5 +
        // 0.1 is rounded before 0.05 comes off, and the result ends one step above 0.1. Of the
        // lengths used, n = 1 is all remainder and the others are all body.
        for (unsigned int i = 0; i < n; ++i)
            EXPECT_EQ(cf[i], i < body ? bodyValue : 0.1) << "i=" << i << " n=" << n;
    }
}

// Triangle waves at phases where a rounded x + 0.5 would carry: every finite
// phase gives 2 |x - nearest(x)|, in the body and in the remainder.
TEST_P(WideElementwise, TriangleNormIsExactForEveryFinitePhase)
{
    const std::vector<double> dph = {0, 0.25, 0.5, 0.75, -0.25, -0.5, 1.5, 0x1p52 + 1, -(0x1p52 + 1), 0x1p53 + 2,
                                     0x1p60, std::nextafter(0.5, 0.0)};
    // One expected value per phase, in the same order. The huge phases are whole numbers and give
    // 0. The last one lies just below 0.5: adding 0.5 in double rounds up to 1 and would select
    // the wrong integer, so the result must stay just under 1.
    const std::vector<double> want = {0, 0.5, 1, 0.5, 0.5, 1, 1, 0, 0, 0, 0, 2 * std::nextafter(0.5, 0.0)};
    // Twelve phases at first, then 96. Repeating the list moves the phases to other places in the
    // array, and the index modulo the list length finds the expected value again.
    for (unsigned int rep : {1u, 8u})
    {
        std::vector<double> x, out;
        for (unsigned int r = 0; r < rep; ++r)
            x.insert(x.end(), dph.begin(), dph.end());
        out.resize(x.size());
        k().vTriNorm(x.data(), out.data(), static_cast<unsigned int>(x.size()));
        for (std::size_t i = 0; i < x.size(); ++i)
            EXPECT_EQ(out[i], want[i % want.size()]) << "phase " << x[i];
    }
    // Floats of this size are one apart, so adding 0.5 is a tie that rounds to the even neighbour
    // 2^23 + 2. The phase is a whole number and must give 0.
    std::vector<float> f(32, 0x1p23f + 1), fo(32);
    k().vTriNorm(f.data(), fo.data(), 32);
    for (float v : fo)
        EXPECT_EQ(v, 0.0f);
}

TEST_P(WideElementwise, FrameReportsLanesAlignmentAndDenormalControls)
{
    // Sets the expected frame: 64-byte registers with 16 floats or 8 doubles for this one class,
    // 32-byte registers with half as many lanes for the others.
    const bool wide = std::string(row().name) == "DVNAVX512F";
    EXPECT_EQ(k().getAlignment(), wide ? 64u : 32u);
    EXPECT_EQ(k().getNumParallel(static_cast<const float*>(nullptr)), wide ? 16u : 8u);
    EXPECT_EQ(k().getNumParallel(static_cast<const double*>(nullptr)), wide ? 8u : 4u);
    // Aligned to the larger of the two requirements, so the checks below do not depend on where
    // the stack places the array.
    alignas(64) double buf[16];
    EXPECT_TRUE(k().getIsAligned(buf));
    // Four doubles are 32 bytes, which is aligned for the 32-byte classes and not for the 64-byte
    // one.
    EXPECT_EQ(k().getIsAligned(buf + 4), !wide);
    EXPECT_FALSE(k().getIsAligned(reinterpret_cast<const float*>(buf) + 1));
    // Bit 15 flushes denormal results to zero and bit 6 treats denormal operands as zero.
    EXPECT_EQ(k().getDAZFTZMask(), 0x8040);
    // The control register belongs to the thread and outlasts the test, so its value is saved and
    // put back at the end. The checks in between are EXPECTs, which do not return early and skip
    // the restore.
    const long saved = k().getCSR();
    k().setCSR(0x1F80);
    k().setDAZFTZ(true);
    // 0x1F80 with the mask 0x8040 set is 0x9FC0; clearing the mask must bring back exactly the
    // starting value.
    EXPECT_EQ(k().getCSR(), 0x9FC0);
    k().setDAZFTZ(false);
    EXPECT_EQ(k().getCSR(), 0x1F80);
    k().setCSR(saved);
}

DVN_INSTANTIATE_WIDE(WideElementwise);

// Selection installs the wide classes at their levels.
TEST(WideSelection, LevelsEightAndNineCreateTheWideClasses)
{
    // The pointers take ownership of the objects created. The third asks for level 9 without FMA,
    // which must not yield the 512-bit class.
    std::unique_ptr<DVNSIMD> a(GetSIMDFor(8, true)), b(GetSIMDFor(9, true)), c(GetSIMDFor(9, false));
    EXPECT_NE(dynamic_cast<DVNAVX2FMA*>(a.get()), nullptr);
    EXPECT_NE(dynamic_cast<DVNAVX512F*>(b.get()), nullptr);
    EXPECT_EQ(dynamic_cast<DVNAVX512F*>(c.get()), nullptr);
}

// Level 7 gives the AVX classes without AVX2; without FMA every AVX level
// gives DVNAVX; level 6 (AVX state not enabled) stays on the baseline.
TEST(WideSelection, AVXLevelsCreateTheAVXClasses)
{
    struct Case
    {
        int level;
        bool fma;
        const char* name;
    };
    // The level alone does not decide: levels 8 and 9 without FMA fall back to the same class as
    // level 7 without it, and below level 7 the FMA flag has no effect.
    const Case cases[] = {{6, true, "DVNSSE41"},  {6, false, "DVNSSE41"}, {7, true, "DVNAVXFMA"},
                          {7, false, "DVNAVX"},   {8, false, "DVNAVX"},   {9, false, "DVNAVX"},
                          {8, true, "DVNAVX2FMA"}};
    for (const Case& c : cases)
    {
        std::unique_ptr<DVNSIMD> k(GetSIMDFor(c.level, c.fma));
        const std::string want = c.name;
        // Every row tests all four casts, so the expected class must match and the other three
        // must not. A class that derived from another one in the list would fail here, since
        // dynamic_cast also accepts base classes.
        EXPECT_EQ(want == "DVNSSE41", dynamic_cast<DVNSSE41*>(k.get()) != nullptr) << c.level << c.fma;
        EXPECT_EQ(want == "DVNAVX", dynamic_cast<DVNAVX*>(k.get()) != nullptr) << c.level << c.fma;
        EXPECT_EQ(want == "DVNAVXFMA", dynamic_cast<DVNAVXFMA*>(k.get()) != nullptr) << c.level << c.fma;
        EXPECT_EQ(want == "DVNAVX2FMA", dynamic_cast<DVNAVX2FMA*>(k.get()) != nullptr) << c.level << c.fma;
    }
    // Installed through the test entry point on this processor.
    if (DVNCPUDetect::instrset_detect() >= 7 && DVNCPUDetect::hasFMA3())
    {
        // Unlike the loop above, this replaces the shared kernel in vDVN_simd, which is why it
        // depends on what the processor reports.
        ASSERT_TRUE(vDVN_vSSETestInit(7, true));
        EXPECT_NE(dynamic_cast<DVNAVXFMA*>(vDVN_simd.get()), nullptr);
        ASSERT_TRUE(vDVN_vSSETestInit(7, false));
        EXPECT_NE(dynamic_cast<DVNAVX*>(vDVN_simd.get()), nullptr);
        // Called after the last check on vDVN_simd, so that the class forced here is not left
        // installed for the tests that follow.
        vDVN_wrapperReset();
    }
}

} // namespace
