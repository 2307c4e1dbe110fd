// Biquad cascades: the SSE4.1 kernel against a plain model of its arithmetic,
// the free function, and the cascade classes (coefficients, states, copies).
#include "vector/DVNBiquad.h"
#include "vector/DVNDispatch.h"
#include "vector/sse41/DVNSSE41.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using vDVN_biquad::Biquad;
using vDVN_biquad::Scalar;
using vDVN_biquad::Vectorized;

namespace
{

// The cascade in its fixed order: per sample, per section in order,
// y = b0*x + s1; s1 = (b1*x + s2) - a1*y; s2 = b2*x - a2*y. Each statement is
// one rounding per operation (the build never contracts to FMA).
template <typename T>
void modelCascade(std::vector<T>& data, const std::vector<T>& c, std::vector<T>& s, unsigned int sections)
{
    // Works in place and leaves the final states in s, so a caller can filter the next block with
    // the same s and continue the same filter. With sections equal to 0 the inner loop does not
    // run and each sample is written back unchanged.
    for (T& v : data)
    {
        T x = v;
        for (unsigned int k = 0; k < sections; ++k)
        {
            // A section takes six slots: b0, b1, b2, a0, a1, a2. Index 6 * k + 3, the a0 slot, is
            // skipped here, so its value has no influence on the expected result.
            const T b0 = c[6 * k], b1 = c[6 * k + 1], b2 = c[6 * k + 2];
            const T a1 = c[6 * k + 4], a2 = c[6 * k + 5];
            T p0 = b0 * x;
            const T y = p0 + s[2 * k];
            T p1 = b1 * x;
            T q1 = p1 + s[2 * k + 1];
            T r1 = a1 * y;
            // The old second state must be consumed before it is replaced: q1 has already read s[2
            // * k + 1], which the last statement of the section overwrites. Swapping the two state
            // updates is harmless only because of that temporary.
            s[2 * k] = q1 - r1;
            T p2 = b2 * x;
            T r2 = a2 * y;
            s[2 * k + 1] = p2 - r2;
            // The next section filters this output within the same sample, so a chain of sections
            // adds no sample of delay between them.
            x = y;
        }
        v = x;
    }
}

// Compares representations, not values: +0 and -0 count as different, and two NaNs with the same
// bits count as equal, the reverse of operator== on both points. The empty check comes first
// because data() of an empty vector may be null, which memcmp must not be given.
template <typename T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Random stable sections in the 6-value layout (a0 slot set to a value that
// must never be read), random states and a random signal.
template <typename T>
struct RandomCascade
{
    // Six coefficients and two states per section. With 0 sections only the signal is filled, and
    // with 0 samples only the coefficients and states; later tests use both forms to get just the
    // part they need.
    std::vector<T> coeffs, states, signal;

    RandomCascade(unsigned int sections, unsigned int samples, unsigned int seed)
    {
        // One generator feeds coefficients, states and signal in that order, so a seed reproduces
        // the whole set, and changing the section count also changes the signal drawn for the same
        // seed.
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        for (unsigned int k = 0; k < sections; ++k)
        {
            // r is the pole radius and w the pole angle. r lies between 0.5 and 0.95, below 1,
            // which keeps every section stable. A draw of 0 gives r = 0.5 and a2 = 0.25; a draw of
            // magnitude 1 gives r = 0.95 and a2 = 0.9025.
            const double r = 0.5 + 0.45 * std::abs(u(rng)), w = 3.0 * std::abs(u(rng));
            coeffs.insert(coeffs.end(), {T(u(rng)), T(u(rng)), T(u(rng)), T(1234.5), T(-2 * r * std::cos(w)), T(r * r)});
            states.insert(states.end(), {T(u(rng)), T(u(rng))});
        }
        for (unsigned int i = 0; i < samples; ++i)
            signal.push_back(T(u(rng)));
    }
};

// Lengths around multiples of every vector width, and section counts covering
// the short cascades kept in registers (1..8) and the generic loop beyond.
const unsigned int kLengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 257};
const unsigned int kSectionCounts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12};

// Empty fixture that only carries the sample type; each test in the suite runs once for float and
// once for double.
template <typename T>
class BiquadKernel : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(BiquadKernel, SampleTypes);

TYPED_TEST(BiquadKernel, MatchesModelBitForBitInPlace)
{
    using T = TypeParam;
    const DVNSSE41 kernel;
    for (unsigned int sections : kSectionCounts)
        for (unsigned int n : kLengths)
        {
            SCOPED_TRACE(::testing::Message() << "sections " << sections << ", samples " << n);
            RandomCascade<T> rc(sections, n, 17 * sections + n);
            std::vector<T> expected = rc.signal, expectedStates = rc.states;
            // The model works on copies, so rc still holds the untouched input and starting states
            // for the kernel run that follows.
            modelCascade(expected, rc.coeffs, expectedStates, sections);

            std::vector<T> data = rc.signal, states = rc.states;
            kernel.vBiquadProcess(data.data(), n, rc.coeffs.data(), states.data(), sections);
            EXPECT_TRUE(sameBits(data, expected));
            // A kernel can return correct samples and still store wrong final states, which would
            // only be heard in the next block, so the states are compared as well. For n = 0 this
            // requires them to stay at their starting values.
            EXPECT_TRUE(sameBits(states, expectedStates));
        }
}

TYPED_TEST(BiquadKernel, SplitBlocksContinueTheSameFilter)
{
    using T = TypeParam;
    const DVNSSE41 kernel;
    for (unsigned int sections : {1u, 6u, 10u})
    {
        RandomCascade<T> rc(sections, 100, sections);
        std::vector<T> whole = rc.signal, wholeStates = rc.states;
        kernel.vBiquadProcess(whole.data(), 100, rc.coeffs.data(), wholeStates.data(), sections);

        std::vector<T> parts = rc.signal, partStates = rc.states;
        unsigned int pos = 0;
        // The lengths add up to 100, the size of the whole run. The empty block in second place
        // must neither advance nor reset the states, and the odd lengths make later blocks start
        // at offsets 1, 8 and 41.
        for (unsigned int len : {1u, 0u, 7u, 33u, 59u})
        {
            kernel.vBiquadProcess(parts.data() + pos, len, rc.coeffs.data(), partStates.data(), sections);
            pos += len;
        }
        // If the block lengths are edited without keeping the sum, the tail would stay unfiltered
        // and the comparison below would blame the kernel; this stops the test first.
        ASSERT_EQ(pos, 100u);
        EXPECT_TRUE(sameBits(parts, whole));
        EXPECT_TRUE(sameBits(partStates, wholeStates));
    }
}

TYPED_TEST(BiquadKernel, UnalignedArrays)
{
    using T = TypeParam;
    const DVNSSE41 kernel;
    const unsigned int sections = 3, n = 21;
    RandomCascade<T> rc(sections, n, 5);
    std::vector<T> expected = rc.signal, expectedStates = rc.states;
    modelCascade(expected, rc.coeffs, expectedStates, sections);

    // Every array one element off its natural alignment.
    std::vector<T> data(n + 1), coeffs(rc.coeffs.size() + 1), states(rc.states.size() + 1);
    std::copy(rc.signal.begin(), rc.signal.end(), data.begin() + 1);
    std::copy(rc.coeffs.begin(), rc.coeffs.end(), coeffs.begin() + 1);
    std::copy(rc.states.begin(), rc.states.end(), states.begin() + 1);
    kernel.vBiquadProcess(data.data() + 1, n, coeffs.data() + 1, states.data() + 1, sections);
    // Element 0 of each array is only padding for the shift, so the comparison starts at index 1.
    EXPECT_TRUE(sameBits(std::vector<T>(data.begin() + 1, data.end()), expected));
    EXPECT_TRUE(sameBits(std::vector<T>(states.begin() + 1, states.end()), expectedStates));
}

TYPED_TEST(BiquadKernel, NothingToDoTouchesNothing)
{
    using T = TypeParam;
    const DVNSSE41 kernel;
    RandomCascade<T> rc(2, 4, 9);
    std::vector<T> data = rc.signal, states = rc.states;

    kernel.vBiquadProcess(data.data(), 0, rc.coeffs.data(), states.data(), 2);
    EXPECT_TRUE(sameBits(states, rc.states));
    // With zero sections the cascade is the identity: the samples stay as they are although n is
    // 4, and the states are not touched either.
    kernel.vBiquadProcess(data.data(), 4, rc.coeffs.data(), states.data(), 0);
    EXPECT_TRUE(sameBits(data, rc.signal));
    EXPECT_TRUE(sameBits(states, rc.states));

    // The free function returns before reaching the kernel (arrays may be null).
    vDVN_vBiquadProcess(data.data(), 4, static_cast<const T*>(nullptr), static_cast<T*>(nullptr), 0);
    EXPECT_TRUE(sameBits(data, rc.signal));
}

// Worked examples with exactly representable results, through the free
// function and the active kernel.
struct WorkedCase
{
    const char* name;
    // a0 is not part of this layout, unlike the six-value layout the kernel reads, so the values
    // have to be spread out before they reach the free function.
    std::vector<double> sections;  // 5 per section: b0, b1, b2, a1, a2
    std::vector<double> input, output;
};

// In the feedback case the first output 1 leaves s1 = 0 - (-0.5 * 1) = 0.5, which is the next
// output, and so on by halves. In the last case sample 0 gives y = 1 and s2 = 1 - 0.5 = 0.5; that
// moves to s1 and comes out at sample 2, where s2 becomes -0.5 * 0.5 = -0.25, the output at sample
// 4.
std::vector<WorkedCase> workedCases()
{
    return {
        {"pass-through", {1, 0, 0, 0, 0}, {0.25, -3, 7, 1e-3}, {0.25, -3, 7, 1e-3}},
        {"half", {0.5, 0, 0, 0, 0}, {1, -2, 4, 0.5}, {0.5, -1, 2, 0.25}},
        {"positive feedback from negative a1", {1, 0, 0, -0.5, 0}, {1, 0, 0, 0}, {1, 0.5, 0.25, 0.125}},
        {"second section sees first output in the same sample", {1, 1, 0, 0, 0, 1, 1, 0, 0, 0}, {1, 0, 0}, {1, 2, 1}},
        {"feed-forward b2 and feedback a2", {1, 0, 1, 0, 0.5}, {1, 0, 0, 0, 0}, {1, 0, 0.5, 0, -0.25}},
    };
}

TYPED_TEST(BiquadKernel, WorkedExamples)
{
    using T = TypeParam;
    for (const WorkedCase& wc : workedCases())
    {
        SCOPED_TRACE(wc.name);
        const unsigned int sections = unsigned(wc.sections.size() / 5);
        std::vector<T> coeffs, states(2 * sections, T(0));
        for (unsigned int k = 0; k < sections; ++k)
        {
            const double* s = &wc.sections[5 * k];
            // Inserts a 1 as a0 between b2 and a1, turning five values into the six-slot layout.
            coeffs.insert(coeffs.end(), {T(s[0]), T(s[1]), T(s[2]), T(1), T(s[3]), T(s[4])});
        }
        std::vector<T> data(wc.input.begin(), wc.input.end());
        vDVN_vBiquadProcess(data.data(), unsigned(data.size()), coeffs.data(), states.data(), sections);
        for (size_t i = 0; i < data.size(); ++i)
            EXPECT_EQ(data[i], T(wc.output[i])) << "sample " << i;

        // The cascade classes give the same numbers.
        Vectorized<T> cascade(sections);
        // The class takes the five-value double layout directly and does the conversion itself. A
        // new cascade starts with zero states, like the zeroed vector above, so the two outputs
        // can be compared bit for bit.
        cascade.setCoefficients(sections, wc.sections.data());
        std::vector<T> viaClass(wc.input.begin(), wc.input.end());
        cascade.process(viaClass.data(), unsigned(viaClass.size()));
        EXPECT_TRUE(sameBits(viaClass, data));
    }
}

// ---------------------------------------------------------------- classes

// The cascades run on the baseline kernel here, so that block and single-sample
// results can be compared bit for bit with the model.
template <typename T>
class BiquadClasses : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no comparison runs if the
    // kernel selection fails. TearDown is still called in that case.
    void SetUp() override { ASSERT_TRUE(vDVN_vSSETestInit(5, false)); }
    void TearDown() override { vDVN_wrapperReset(); }
};
TYPED_TEST_SUITE(BiquadClasses, SampleTypes);

// Drops the a0 slot from each section. The values are drawn in double whatever T is, so the float
// and double runs of a test start from the same coefficients and differ only in the later
// conversion.
template <typename T>
std::vector<double> randomSections(unsigned int sections, unsigned int seed)
{
    RandomCascade<double> rc(sections, 0, seed);
    std::vector<double> five;
    for (unsigned int k = 0; k < sections; ++k)
    {
        const double* c = &rc.coeffs[6 * k];
        five.insert(five.end(), {c[0], c[1], c[2], c[4], c[5]});
    }
    return five;
}

// Returns a snapshot of the full capacity, two values per section, including states of sections
// not in use. Being a copy, it stays fixed when the cascade processes more samples, which the
// before and after comparisons depend on.
template <typename T>
std::vector<T> states(const Biquad<T>& b)
{
    return std::vector<T>(b.getDelayData(), b.getDelayData() + b.getMaxDelayLength());
}

TYPED_TEST(BiquadClasses, BlocksMatchTheModelBitForBit)
{
    using T = TypeParam;
    for (unsigned int sections : {1u, 6u, 9u})
    {
        SCOPED_TRACE(sections);
        const std::vector<double> five = randomSections<T>(sections, 40 + sections);
        std::vector<T> coeffs, modelStates(2 * sections, T(0));
        for (unsigned int k = 0; k < sections; ++k)
        {
            const double* c = &five[5 * k];
            // Each coefficient is converted from double to T once, as the class has to do it; any
            // other rounding would show up as different bits in the output.
            coeffs.insert(coeffs.end(), {T(c[0]), T(c[1]), T(c[2]), T(1), T(c[3]), T(c[4])});
        }
        // Two sections more than are used, so the cascade must stop at the count that was set and
        // not run through its capacity. The state vector is therefore four values longer than the
        // model's, and only its first part is compared below.
        Vectorized<T> cascade(sections + 2);
        cascade.setCoefficients(sections, five.data());
        RandomCascade<T> rc(0, 70, 41);
        std::vector<T> expected = rc.signal, data = rc.signal;
        modelCascade(expected, coeffs, modelStates, sections);
        // Blocks of 0, 1, 4, 5, 17, 43 samples, filtered in place.
        unsigned int pos = 0;
        for (unsigned int len : {0u, 1u, 4u, 5u, 17u, 43u})
        {
            cascade.process(data.data() + pos, len);
            pos += len;
        }
        EXPECT_TRUE(sameBits(data, expected));
        const std::vector<T> st = states(cascade);
        EXPECT_TRUE(sameBits(std::vector<T>(st.begin(), st.begin() + 2 * sections), modelStates));
    }
}

TYPED_TEST(BiquadClasses, FreshCascadePassesSignalAndReportsZeroStates)
{
    using T = TypeParam;
    Vectorized<T> cascade(3);
    EXPECT_EQ(cascade.getNumSections(), 0u);
    EXPECT_EQ(cascade.getMaxDelayLength(), 6u);
    EXPECT_EQ(cascade.getDelayLength(), 0u);
    for (unsigned int k = 0; k < 3; ++k)
    {
        const T* c = cascade.getCoefficientData() + 6 * k;
        // Unused sections are preset to the identity: b0 and a0 are 1, the rest 0.
        EXPECT_EQ(std::vector<T>(c, c + 6), (std::vector<T>{1, 0, 0, 1, 0, 0}));
    }

    std::vector<T> data{1, -2, 3, 0.5};
    const std::vector<T> input = data;
    cascade.process(data.data(), 4);
    EXPECT_EQ(data, input);
    T one = T(0.75);
    cascade.processSample(&one);
    EXPECT_EQ(one, T(0.75));

    // getDelays writes the whole capacity, six values, although getDelayLength is 0 here. The two
    // trailing 99s show that it stops there, so a caller's buffer needs room for getMaxDelayLength
    // values.
    std::vector<T> out(8, T(99));
    cascade.getDelays(out.data());
    EXPECT_EQ(out, (std::vector<T>{0, 0, 0, 0, 0, 0, 99, 99}));

    // A default-constructed cascade has capacity 0; processing and clearing must accept it and
    // leave the signal alone.
    Vectorized<T> empty;
    EXPECT_EQ(empty.getMaxDelayLength(), 0u);
    empty.process(data.data(), 4);
    empty.clear();
    EXPECT_EQ(data, input);
}

TYPED_TEST(BiquadClasses, SetCoefficientsKeepsStatesUnlessTheCountChanges)
{
    using T = TypeParam;
    Vectorized<T> cascade(4);
    cascade.setCoefficients(3, randomSections<T>(3, 1).data());
    std::vector<T> data(16, T(0.5));
    cascade.process(data.data(), 16);
    const std::vector<T> before = states(cascade);
    // The checks below would prove little if the states were 0 to begin with, so all six used ones
    // must have moved first.
    for (unsigned int i = 0; i < 6; ++i)
        ASSERT_NE(before[i], T(0));

    // Same count, new values: all states stay, new coefficients take effect.
    const std::vector<double> next = randomSections<T>(3, 2);
    cascade.setCoefficients(3, next.data());
    EXPECT_EQ(states(cascade), before);
    // Section 1 starts at slot 6 here but at index 5 in the five-value input. Its a1 is therefore
    // slot 6 + 4 = 10, taken from next[5 + 3], and slot 9 between them is the a0 that the class
    // fills with 1.
    EXPECT_EQ(cascade.getCoefficientData()[6], static_cast<T>(next[5]));
    EXPECT_EQ(cascade.getCoefficientData()[9], T(1));
    EXPECT_EQ(cascade.getCoefficientData()[10], static_cast<T>(next[8]));

    // 3 -> 2: the third section's states (and beyond) are cleared.
    cascade.setCoefficients(2, next.data());
    std::vector<T> expected = before;
    // Indices 4 and 5 belong to the third section. The fourth section was never in use, so its two
    // states are expected unchanged from the earlier snapshot.
    expected[4] = expected[5] = T(0);
    EXPECT_EQ(states(cascade), expected);
    EXPECT_EQ(cascade.getDelayLength(), 4u);
}

TYPED_TEST(BiquadClasses, TooManySectionsAreCutToTheCapacity)
{
    using T = TypeParam;
    // Guard elements on both sides would be overwritten by an unchecked copy;
    // the sanitizer build catches it too.
    Vectorized<T> cascade(2);
    const std::vector<double> five = randomSections<T>(5, 3);
    cascade.setCoefficients(5, five.data());
    EXPECT_EQ(cascade.getNumSections(), 2u);
    // The last slot inside the capacity, a2 of the second section, comes from five[9]; the input
    // from index 10 on is ignored.
    EXPECT_EQ(cascade.getCoefficientData()[6 + 5], static_cast<T>(five[9]));

    // It filters as the two-section cascade of the same coefficients.
    Vectorized<T> two(2);
    two.setCoefficients(2, five.data());
    RandomCascade<T> rc(0, 40, 4);
    std::vector<T> a = rc.signal, b = rc.signal;
    cascade.process(a.data(), 40);
    two.process(b.data(), 40);
    EXPECT_TRUE(sameBits(a, b));
}

TYPED_TEST(BiquadClasses, ProcessSampleMatchesProcessForEveryClass)
{
    using T = TypeParam;
    const std::vector<double> five = randomSections<T>(5, 7);
    std::vector<std::unique_ptr<Biquad<T>>> cascades;
    // Held through base pointers, so one loop drives all three classes through the base interface.
    cascades.emplace_back(new Biquad<T>(5));
    cascades.emplace_back(new Scalar<T>(5));
    cascades.emplace_back(new Vectorized<T>(5));
    for (auto& c : cascades)
        c->setCoefficients(5, five.data());

    Vectorized<T> reference(5);
    reference.setCoefficients(5, five.data());
    RandomCascade<T> rc(0, 37, 8);
    std::vector<T> block = rc.signal;
    reference.process(block.data(), unsigned(block.size()));

    for (auto& c : cascades)
    {
        std::vector<T> one = rc.signal;
        for (T& v : one)
            c->processSample(&v);
        EXPECT_TRUE(sameBits(one, block));
        // Equal output alone would not show a state left behind after the last sample, so the
        // final states must agree too.
        EXPECT_TRUE(sameBits(states(*c), states(reference)));
    }
}

TYPED_TEST(BiquadClasses, CopyDelaysStaysInsideTheDestination)
{
    using T = TypeParam;
    Vectorized<T> source(3);
    source.setCoefficients(2, randomSections<T>(2, 11).data());
    std::vector<T> data(8, T(1));
    source.process(data.data(), 8);
    const std::vector<T> s = states(source);

    // Two sections in use into capacity 4: four states copied, four zeros.
    Vectorized<T> wide(4);
    std::vector<T> noise(8, T(5));
    wide.setCoefficients(4, randomSections<T>(4, 12).data());
    // Fills the destination with unrelated states first; otherwise the zeros expected after the
    // copy could simply be left from construction.
    wide.process(noise.data(), 8);
    wide.copyDelays(source);
    EXPECT_EQ(states(wide), (std::vector<T>{s[0], s[1], s[2], s[3], 0, 0, 0, 0}));

    // Into capacity 1: cut to the destination's two states.
    Scalar<T> narrow(1);
    // narrow has had no sections set, yet it receives two states: the copy is limited by the
    // destination's capacity, not by its section count.
    narrow.copyDelays(source);
    EXPECT_EQ(states(narrow), (std::vector<T>{s[0], s[1]}));

    // From a cascade with no sections in use: everything cleared.
    Vectorized<T> idle(6);
    // The source's section count decides how much is copied. idle has room for 12 states but none
    // in use, so wide ends up all zero.
    wide.copyDelays(idle);
    EXPECT_EQ(states(wide), std::vector<T>(8, T(0)));

    // Onto itself: cleared first, so every state ends at 0.
    for (Biquad<T>* self : {static_cast<Biquad<T>*>(&source), static_cast<Biquad<T>*>(&narrow)})
    {
        // Guards against an empty proof: the states must be nonzero before the self-copy for the
        // zeros afterwards to mean something.
        ASSERT_NE(states(*self), std::vector<T>(self->getMaxDelayLength(), T(0)));
        self->copyDelays(*self);
        EXPECT_EQ(states(*self), std::vector<T>(self->getMaxDelayLength(), T(0)));
    }

    // Capacity 0 takes nothing.
    Vectorized<T> none;
    none.copyDelays(source);
    EXPECT_EQ(none.getMaxDelayLength(), 0u);
}

TYPED_TEST(BiquadClasses, CopiesFilterLikeTheirSource)
{
    using T = TypeParam;
    Vectorized<T> source(4);
    source.setCoefficients(3, randomSections<T>(3, 21).data());
    RandomCascade<T> rc(0, 64, 22);
    std::vector<T> warm = rc.signal;
    // The first half of the signal brings the states away from zero, so copies that took only the
    // coefficients would go wrong in the second half.
    source.process(warm.data(), 32);

    Vectorized<T> copy(source);
    Vectorized<T> assignedOther(1);  // different capacity
    assignedOther = source;
    Vectorized<T> assignedSame(4);  // equal capacity
    assignedSame = source;
    // Assignment takes over the source's capacity: 1 section becomes 4, hence 8 states.
    EXPECT_EQ(assignedOther.getMaxDelayLength(), 8u);

    std::vector<T> expected(rc.signal.begin() + 32, rc.signal.end());
    // The source runs on before its copies do. If a copy shared state storage with it, that copy
    // would start from the advanced states and miss the expected output.
    source.process(expected.data(), 32);
    for (Vectorized<T>* c : {&copy, &assignedOther, &assignedSame})
    {
        std::vector<T> out(rc.signal.begin() + 32, rc.signal.end());
        c->process(out.data(), 32);
        EXPECT_TRUE(sameBits(out, expected));
    }

    // Assignment between equal capacities keeps the states beyond the source's count.
    Vectorized<T> target(4);
    target.setCoefficients(4, randomSections<T>(4, 23).data());
    std::vector<T> ones(8, T(1));
    target.process(ones.data(), 8);
    const std::vector<T> before = states(target);
    Vectorized<T> small(4);
    small.setCoefficients(1, randomSections<T>(1, 24).data());
    target = small;
    EXPECT_EQ(target.getNumSections(), 1u);
    const std::vector<T> after = states(target);
    // small never processed anything, so its one section brings two zeros. The other six states of
    // target are outside the copied range and keep their old values.
    EXPECT_EQ(after[0], T(0));
    EXPECT_EQ(after[1], T(0));
    EXPECT_EQ(std::vector<T>(after.begin() + 2, after.end()), std::vector<T>(before.begin() + 2, before.end()));

    // Self-assignment changes nothing.
    const std::vector<T> selfBefore = states(source);
    Biquad<T>& alias = source;
    source = static_cast<Vectorized<T>&>(alias);
    EXPECT_EQ(states(source), selfBefore);
}

TYPED_TEST(BiquadClasses, ClearResetsStatesOnly)
{
    using T = TypeParam;
    Scalar<T> cascade(2);
    cascade.setCoefficients(2, randomSections<T>(2, 31).data());
    std::vector<T> data(5, T(1));
    cascade.process(data.data(), 5);
    cascade.clear();
    EXPECT_EQ(states(cascade), std::vector<T>(4, T(0)));
    EXPECT_EQ(cascade.getNumSections(), 2u);

    // After clear the cascade repeats its first response.
    Scalar<T> fresh(2);
    // The same seed gives the same coefficients, so equal output shows both that the states are
    // back at zero and that clear kept the coefficients.
    fresh.setCoefficients(2, randomSections<T>(2, 31).data());
    std::vector<T> a(5, T(1)), b(5, T(1));
    cascade.process(a.data(), 5);
    fresh.process(b.data(), 5);
    EXPECT_TRUE(sameBits(a, b));
}

} // namespace
