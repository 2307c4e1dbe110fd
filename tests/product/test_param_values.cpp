/*
 * Checks the parameter table and the functions that turn plain values into normalised ones and
 * back. paramValueTo0to1 maps a plain value into 0..1; paramValueFrom0to1 runs the curve the other
 * way and then snaps to the parameter's grid, while the Unsnapped variant stops after the curve.
 * Pinned rows and hand-worked numbers come first, then step sizes, bad inputs and exact constants,
 * and dense sweeps check general rules such as ordering and round trips. Parameters are addressed
 * by table index throughout, so 4 is the BPM record "tmp" and 22 is Random Speed, "rsp". No test
 * leaves state behind for another.
 */
#include "product/DVNParamDescriptor.h"
#include "product/DVNParamValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---------------------------------------------------------------------------
// The compact records against the product's table.

struct DescriptorRow
{
    const char* shortId;
    float min, max, def;
    // Numerator and denominator pairs. The names differ from the record's: grid is compared with
    // stepNum/stepDen, coarse with largeStepNum/largeStepDen and normal with
    // altStepNum/altStepDen. A grid of 1, 100 means hundredths.
    int gridN, gridD, coarseN, coarseD, normalN, normalD;
    bool decade, decadeInc, tenthBelowTen, tenthBelowOneAlt;
};

// A row's position is its parameter index, and the tests below use those indices as bare numbers.
// Inserting or reordering a row therefore changes what cases such as { 22, ... } refer to.
const DescriptorRow kExpectedDescriptors[] = {
    { "power", 0, 1, 1, 1, 1, 1, 1, 1, 1, false, false, false, false },
    { "rm", 0, 1, 0, 1, 1, 1, 1, 1, 1, false, false, false, false },
    { "wfs", 0.1f, 20, 0.55f, 1, 100, 1, 1, 1, 10, true, false, false, false },
    { "n", 0, 15, 6, 1, 1, 1, 1, 1, 1, false, false, false, false },
    { "tmp", 30, 300, 120, 1, 10, 10, 1, 1, 1, false, false, false, false },
    { "ts", 0, 1, 1, 1, 1, 1, 1, 1, 1, false, false, false, false },
    { "a", 0, 100, 15, 1, 1, 10, 1, 1, 1, false, false, true, false },
    { "am", 0, 8, 0, 1, 1, 1, 1, 1, 1, false, false, false, false },
    { "s", 0, 100, 0, 1, 1, 10, 1, 1, 1, false, false, false, false },
    { "wd", 0, 100, 100, 1, 1, 10, 1, 1, 1, false, false, false, false },
    { "aoo", 0, 1, 1, 1, 1, 1, 1, 1, 1, false, false, false, false },
    { "aco", 0, 200, 100, 1, 1, 10, 1, 1, 1, false, false, false, false },
    { "asa", 0, 200, 100, 1, 1, 10, 1, 1, 1, false, false, false, false },
    { "amo", 0, 2, 0, 1, 1, 1, 1, 1, 1, false, false, false, false },
    { "ig", -24, 12, 0, 1, 10, 3, 1, 1, 2, false, false, false, false },
    { "og", -24, 12, 0, 1, 10, 3, 1, 1, 2, false, false, false, false },
    { "sp", 0, 360, 0, 1, 1, 15, 1, 1, 1, false, false, false, false },
    { "po", 0, 360, 0, 1, 1, 15, 1, 1, 1, false, false, false, false },
    { "fa", 0, 100, 50, 1, 1, 10, 1, 1, 1, false, false, true, false },
    { "ang", -96, 24, -6, 1, 10, 3, 1, 1, 2, false, false, false, false },
    { "hq", 0, 1, 0, 1, 1, 1, 1, 1, 1, false, false, false, false },
    { "rmo", 0, 7, 0, 1, 1, 1, 1, 1, 1, false, false, false, false },
    { "rsp", 0.1f, 10, 1, 1, 100, 1, 1, 1, 100, true, false, false, true },
    { "ram", 0, 200, 100, 1, 1, 10, 1, 1, 1, false, false, false, false },
    { "rsm", 25, 200, 100, 1, 1, 10, 1, 1, 1, false, false, false, false },
    { "wdly", 0, 500, 0, 1, 1, 50, 1, 1, 1, false, true, false, true },
    { "rsd", 0, 9999, 0, 1, 1, 1, 1, 1, 1, false, false, false, false },
    { "ppig", -30, 30, 0, 1, 10, 3, 1, 1, 2, false, false, false, false },
    { "ppog", -30, 30, 0, 1, 10, 3, 1, 1, 2, false, false, false, false },
};
// The next test indexes this array up to kNumParameters, so a row missing here has to stop the
// build rather than let the loop read past the end.
static_assert (sizeof (kExpectedDescriptors) / sizeof (kExpectedDescriptors[0]) == kNumParameters);

TEST (ParamDescriptors, EveryRecordMatchesTheProductTable)
{
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        SCOPED_TRACE ("index " + std::to_string (i));
        const DVNParamDescriptor& d = kDSPParamDescriptors[i];
        const DescriptorRow& e = kExpectedDescriptors[i];
        // The record carries its own index as well, which must agree with its place in the table.
        EXPECT_EQ (d.index, static_cast<int> (i));
        EXPECT_STREQ (d.shortId, e.shortId);
        // Float comparisons here are exact. A limit such as 0.1f must be the same single-precision
        // value on both sides, not merely close.
        EXPECT_EQ (d.minValue, e.min);
        EXPECT_EQ (d.maxValue, e.max);
        EXPECT_EQ (d.defaultValue, e.def);
        EXPECT_EQ (d.stepNum, e.gridN);
        EXPECT_EQ (d.stepDen, e.gridD);
        EXPECT_EQ (d.largeStepNum, e.coarseN);
        EXPECT_EQ (d.largeStepDen, e.coarseD);
        EXPECT_EQ (d.altStepNum, e.normalN);
        EXPECT_EQ (d.altStepDen, e.normalD);
        EXPECT_EQ (d.decadeScaledSteps, e.decade);
        EXPECT_EQ (d.decadeScaledIncrements, e.decadeInc);
        EXPECT_EQ (d.tenthStepsBelowTen, e.tenthBelowTen);
        EXPECT_EQ (d.tenthIncrementsBelowOneAlt, e.tenthBelowOneAlt);
        // These two flags and the range divisor have the same value in all 29 records, so they
        // have no column in the expected rows. The test on modified copies further down switches
        // on the power-of-two flag and sets a divisor.
        EXPECT_FALSE (d.tenthIncrementsBelowOne);
        EXPECT_FALSE (d.powerOfTwoIncrements);
        EXPECT_EQ (d.rangeDivisor, -1.0f);
        // Defaults lie on their grid and inside the range.
        EXPECT_EQ (snapParamValue (i, d.defaultValue), d.defaultValue);
    }
}

// ---------------------------------------------------------------------------
// Worked values of the mapping.

struct MapCase
{
    // Shared by three tests. The input is a plain value for paramValueTo0to1 and snapParamValue,
    // but a normalised one for paramValueFrom0to1.
    unsigned index;
    float in;
    float expected;
};

TEST (ParamValueTo0to1, WorkedValues)
{
    // The middles follow from the curves. Random Speed at 1.0 gives (1 - 0.1) / 9.9 = 1/11, and
    // raising that to 1 / log2(11) gives 0.5. Index 25 at 100 gives 100 / 500 = 1/5, and the power
    // 1 / log2(5) again gives 0.5. Indices 29 and 1000 lie past the table and give 0.
    const MapCase cases[] = {
        { 4, 120.0f, 0.5f }, { 22, 1.0f, 0.5f }, { 25, 100.0f, 0.5f }, // the three curves' middles
        { 4, 300.0f, 1.0f }, { 2, 20.0f, 1.0f }, { 22, 10.0f, 1.0f },  { 25, 500.0f, 1.0f },
        { 22, 0.1f, 0.0f },  { 25, 0.0f, 0.0f }, { 2, 0.1f, 0.0f },    { 14, -24.0f, 0.0f },
        { 19, -96.0f, 0.0f }, { 7, 4.0f, 0.5f }, { 13, 1.0f, 0.5f },   { 0, 0.7f, 0.7f },
        { 29, 5.0f, 0.0f },  { 1000, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (paramValueTo0to1 (c.index, c.in), c.expected) << "index " << c.index << " value " << c.in;

    // BPM 30 maps to 0 with the sign the formula gives: 0 / -270.
    EXPECT_EQ (paramValueTo0to1 (4, 30.0f), 0.0f);
    // The equality check above cannot see the sign, because -0.0 and 0.0 compare equal. The sign
    // bit has to be read separately.
    EXPECT_TRUE (std::signbit (paramValueTo0to1 (4, 30.0f)));
}

TEST (ParamValueFrom0to1, WorkedValues)
{
    // The BPM numbers fit (30 + 120 n) / (1 - n / 2): 0.25 gives 60 / 0.875 = 68.57, snapped to
    // 68.6, and 1.5 gives 210 / 0.25 = 840, held to 300. For Random Speed 0.25 gives 9.9 / 121 +
    // 0.1 = 0.1818, snapped to 0.18. Amount at 0.0999 is 9.99, whose nearest tenth is already 10.
    const MapCase cases[] = {
        { 4, 0.5f, 120.0f },  { 4, 0.0f, 30.0f },   { 4, 1.0f, 300.0f },  { 4, 0.25f, 68.6f },
        { 22, 0.5f, 1.0f },   { 22, 0.25f, 0.18f }, { 22, 0.75f, 3.76f }, { 22, 0.11f, 0.1f },
        { 22, 0.0f, 0.1f },   { 25, 0.5f, 100.0f }, { 25, 0.25f, 20.0f }, { 25, 0.75f, 256.0f },
        { 2, 0.5f, 1005.0f / 100.0f },
        // On/off: from 0.5 upwards on; out-of-range inputs stay inside the range.
        { 0, 0.5f, 1.0f },    { 0, std::nextafter (0.5f, 0.0f), 0.0f },   { 0, 1.2f, 1.0f },
        { 0, -0.3f, 0.0f },
        // Amount keeps tenths below 10 only.
        { 6, 0.0543f, 5.4f }, { 6, 0.123f, 12.0f }, { 6, 0.0999f, 10.0f },
        // Beyond 0..1: the ends of the range (the BPM curve alone gives 840 and -24).
        { 4, 1.5f, 300.0f },  { 4, -0.5f, 30.0f },
        { 29, 0.5f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (paramValueFrom0to1 (c.index, c.in), c.expected) << "index " << c.index << " value " << c.in;

    // A normalised -0.0 gives +0.0.
    EXPECT_FALSE (std::signbit (paramValueFrom0to1 (0, -0.0f)));
    // The curve alone lands just below 1 Hz; snapping restores 1.
    EXPECT_LT (paramValueFrom0to1Unsnapped (22, 0.5f), 1.0f);
}

TEST (SnapParamValue, WorkedValues)
{
    // Ties go away from zero: 1.25 becomes 1.3 and -1.25 becomes -1.3. Both are exact in binary,
    // so they are true halves. Index 6 uses tenths at 7.25 but whole numbers at 15.5, and 9.96
    // rounds up onto the boundary at 10. Values beyond a limit land on it, as 10 does for index
    // 24, whose minimum is 25.
    const MapCase cases[] = {
        { 2, 0.555f, 0.56f }, { 6, 7.25f, 7.3f },  { 6, 15.5f, 16.0f }, { 6, 10.0f, 10.0f },
        { 6, 9.96f, 10.0f },  { 18, 3.33f, 3.3f }, { 14, 1.25f, 1.3f }, { 14, -1.25f, -1.3f },
        { 14, 100.0f, 12.0f }, { 2, 25.0f, 20.0f }, { 24, 10.0f, 25.0f }, { 4, 119.96f, 120.0f },
        { 3, 6.5f, 7.0f },    { 26, 9999.4f, 9999.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (snapParamValue (c.index, c.in), c.expected) << "index " << c.index << " value " << c.in;
}

// For every index and every legal plain value, plain -> normalised -> plain is exact.
TEST (ParamValueMapping, RoundTripOfEveryLegalValueIsExact)
{
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        const DVNParamDescriptor& d = kDSPParamDescriptors[i];
        std::vector<float> legal;
        // Legal values are counted as whole grid steps. Index 2 runs from 0.1 * 100 = 10 to 20 *
        // 100 = 2000, so k = 10..2000 stands for 0.10 to 20.00. The 1e-3 margins absorb float
        // rounding: a product slightly above 10 would otherwise make ceil skip the minimum.
        const long first = std::lround (std::ceil (d.minValue * d.stepDen / d.stepNum - 1e-3));
        const long last = std::lround (std::floor (d.maxValue * d.stepDen / d.stepNum + 1e-3));
        // Both operands are whole numbers small enough to be exact in a float, so the single
        // division yields the float nearest to the decimal value. Adding up steps instead would
        // collect rounding error and break the exact comparison.
        for (long k = first; k <= last; ++k)
            legal.push_back (static_cast<float> (k * d.stepNum) / static_cast<float> (d.stepDen));
        // Indices 6 and 18 have a grid of 1, so the loop above adds whole numbers only. This adds
        // 0.1 to 9.9; tenths that are whole, such as 10 / 10, appear twice, which does no harm.
        if (d.tenthStepsBelowTen)
            for (int k = 1; k < 100; ++k)
                legal.push_back (static_cast<float> (k) / 10.0f);

        // Restarted for each parameter, so one broken parameter prints at most five messages and
        // cannot hide the next one.
        int failures = 0;
        for (float x : legal)
        {
            const float back = paramValueFrom0to1 (i, paramValueTo0to1 (i, x));
            // The counter stands after the mismatch test in the && chain, so matching values never
            // raise it.
            if (back != x && ++failures <= 5)
                ADD_FAILURE() << "index " << i << ": " << x << " comes back as " << back;
        }
    }
}

// ---------------------------------------------------------------------------
// The step rule.

struct StepCase
{
    unsigned index;
    // A plain int, so that a case can pass a mode outside the known ones, such as 7.
    int mode;
    float value;
    // The two numbers are compared separately and never reduced, so an expected 50 / 10 does not
    // match 5 / 1 although both mean five.
    int num, den;
};

TEST (ParamStep, RefinesByMagnitude)
{
    // Cases sit on both sides of the thresholds. Index 6 has a grid of tenths at 9.99 and of ones
    // at 10. The coarse step of index 2 is 1 at 1.0 but a tenth at 0.5, and that of index 25 is 50
    // at 120 but 50 / 10 = 5 at 30. The grid of index 25 stays at 1 there, since its flag scales
    // increments and not the grid.
    const StepCase cases[] = {
        { 6, kStepModeGrid, 9.99f, 1, 10 },     { 6, kStepModeGrid, 10.0f, 1, 1 },
        { 6, kStepModeGrid, -5.0f, 1, 10 },     { 18, kStepModeGrid, 50.0f, 1, 1 },
        { 2, kStepModeCoarse, 1.0f, 1, 1 },     { 2, kStepModeCoarse, 0.5f, 1, 10 },
        { 22, kStepModeCoarse, 0.5f, 1, 10 },   { 25, kStepModeCoarse, 30.0f, 50, 10 },
        { 25, kStepModeCoarse, 120.0f, 50, 1 }, { 25, kStepModeGrid, 30.0f, 1, 1 },
        // Rule 2 comes before the tenth-below-one flag.
        { 22, kStepModeNormal, 0.5f, 1, 100 },  { 25, kStepModeNormal, 0.5f, 1, 1 },
        { 14, kStepModeNormal, 3.0f, 1, 2 },    { 14, kStepModeCoarse, 3.0f, 3, 1 },
        { 19, kStepModeGrid, -50.0f, 1, 10 },   { 16, kStepModeCoarse, 100.0f, 15, 1 },
        { 2, 7, 5.0f, 1, 100 }, // an unknown mode counts as the grid
        { 29, kStepModeGrid, 5.0f, 1, 1 },
    };
    for (const auto& c : cases)
    {
        const DVNParamStep s = getParamStep (c.index, c.mode, c.value);
        EXPECT_EQ (s.num, c.num) << "index " << c.index << " mode " << c.mode << " value " << c.value;
        EXPECT_EQ (s.den, c.den) << "index " << c.index << " mode " << c.mode << " value " << c.value;
    }
    // The number of decimals follows the grid at the given value, not a fixed setting per
    // parameter: index 6 needs one decimal at 5, where the grid is 1/10, and none at 15.
    EXPECT_EQ (getParamGridDecimals (6, 5.0f), 1);
    EXPECT_EQ (getParamGridDecimals (6, 15.0f), 0);
    EXPECT_EQ (getParamGridDecimals (2, 5.0f), 2);
    EXPECT_EQ (getParamGridDecimals (4, 120.0f), 1);
}

// Rules no product record reaches, on records of our own.
TEST (ParamStep, DecadeScalingAndPowerOfTwoOnOwnRecords)
{
    // Taken by value, so the edits below change this copy and leave the product table as the other
    // tests expect it.
    DVNParamDescriptor wide = kDSPParamDescriptors[2]; // grid 1/100, decade-scaled
    // The record's own maximum is 20. Without a wider range, snapping would hold the large inputs
    // to 20 before the higher decades showed.
    wide.maxValue = 100000.0f;
    EXPECT_EQ (snapParamValueFor (wide, 1234.56f), 1234.6f);
    // The numerator grows with the decade: it is 1 at 999 and 100 at 12345. In between, 1234.56
    // lands on 1234.6, which is a step of ten hundredths.
    EXPECT_EQ (getParamStepFor (wide, kStepModeGrid, 12345.0f).num, 100);
    EXPECT_EQ (getParamStepFor (wide, kStepModeGrid, 999.0f).num, 1);

    DVNParamDescriptor pow2 = kDSPParamDescriptors[26];
    pow2.powerOfTwoIncrements = true;
    // The step is the largest power of two not above the value: 4 for 5, and 1/4 for 0.3, because
    // 0.25 fits and 0.5 does not. Fractions are expressed through the denominator, so the
    // numerator stays 1.
    EXPECT_EQ (getParamStepFor (pow2, kStepModeNormal, 5.0f).num, 4);
    const DVNParamStep quarter = getParamStepFor (pow2, kStepModeNormal, 0.3f);
    EXPECT_EQ (quarter.num, 1);
    EXPECT_EQ (quarter.den, 4);
    EXPECT_EQ (getParamStepFor (pow2, kStepModeNormal, 0.0f).num, 1);  // not defined for 0: keeps 1
    EXPECT_EQ (getParamStepFor (pow2, kStepModeGrid, 5.0f).num, 1);    // grid untouched

    DVNParamDescriptor narrowed = kDSPParamDescriptors[6];
    // A positive divisor shrinks the maximum: 100 / 2 = 50, so 80 is held to 50. The product
    // records carry -1 and keep their full range.
    narrowed.rangeDivisor = 2.0f;
    EXPECT_EQ (snapParamValueFor (narrowed, 80.0f), 50.0f);
}

// ---------------------------------------------------------------------------
// Inputs outside the defined domain: no undefined conversion, no read past the table.

TEST (ParamValueMapping, NonFiniteAndOutOfRangeInputsStayDefined)
{
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        SCOPED_TRACE ("index " + std::to_string (i));
        const DVNParamDescriptor& d = kDSPParamDescriptors[i];
        // NaN compares false with both limits, so clamping alone would let it through. The default
        // is the agreed answer.
        EXPECT_EQ (snapParamValue (i, kNaN), d.defaultValue);
        EXPECT_EQ (snapParamValue (i, kInf), d.maxValue);
        EXPECT_EQ (snapParamValue (i, -kInf), d.minValue);
        // Multiplying this by a step denominator of 100 would exceed the largest float, about
        // 3.4e38, so the result must not depend on that product staying finite.
        EXPECT_EQ (snapParamValue (i, 3.0e38f), d.maxValue);
        EXPECT_EQ (snapParamValue (i, -3.0e38f), d.minValue);
        // Finite and harmless as a float, but beyond a 32-bit integer. Converting it to one before
        // clamping would be undefined.
        EXPECT_EQ (snapParamValue (i, 5.0e9f), d.maxValue);

        EXPECT_EQ (paramValueFrom0to1 (i, kNaN), d.defaultValue);
        EXPECT_EQ (paramValueFrom0to1 (i, kInf), d.maxValue);
        EXPECT_EQ (paramValueFrom0to1 (i, -kInf), d.minValue);
        // The BPM formula at 3 would give 390 / -0.5 = -780. Clamping that result alone would
        // return the minimum, so the input has to be dealt with before the curve runs.
        EXPECT_EQ (paramValueFrom0to1 (i, 3.0f), d.maxValue); // BPM's curve turns back past 2
        EXPECT_EQ (paramValueFrom0to1 (i, -1.0e30f), d.minValue);

        EXPECT_EQ (paramValueTo0to1 (i, kNaN), paramValueTo0to1 (i, d.defaultValue));
        // Infinity needs its own answer, because a quotient with infinity above and below, as in
        // the BPM formula, is NaN.
        EXPECT_EQ (paramValueTo0to1 (i, kInf), 1.0f);
        EXPECT_EQ (paramValueTo0to1 (i, -kInf), 0.0f);
        // Asks for no particular number, just not NaN. For index 25 the base would be -50 / 500 =
        // -0.1, and a negative base with a fractional exponent has no real power.
        EXPECT_FALSE (std::isnan (paramValueTo0to1 (i, d.minValue - 50.0f)));
    }
    // Below their range the power curves have no real result: 0.
    EXPECT_EQ (paramValueTo0to1 (22, 0.0f), 0.0f);
    EXPECT_EQ (paramValueTo0to1 (25, -5.0f), 0.0f);
}

TEST (ParamValueMapping, IndicesAboveTheTableAreRefused)
{
    // 29 is the first index past the table, and 0xffffffff is the value an unsigned 32-bit -1
    // takes.
    for (unsigned index : { 29u, 30u, 1000u, 0xffffffffu })
    {
        EXPECT_EQ (snapParamValue (index, 5.0f), 0.0f);
        EXPECT_EQ (paramValueFrom0to1 (index, 0.5f), 0.0f);
        EXPECT_EQ (paramValueFrom0to1Unsnapped (index, 0.5f), 0.0f);
        EXPECT_EQ (paramValueTo0to1 (index, 5.0f), 0.0f);
    }
    // A negative int index converts to a huge unsigned one: also refused.
    const int negative = -1;
    EXPECT_EQ (snapParamValue (static_cast<unsigned> (negative), 5.0f), 0.0f);
}
} // namespace

namespace
{
// The functions are handed to the DSP as plain function objects.
TEST (ParamValueMapping, UsableAsFunctionObjects)
{
    // These assignments compile only while each name stands for a single function. An overload
    // would make the conversion to std::function ambiguous, which is a reason to keep separate
    // names such as snapParamValueFor for the record variant.
    const std::function<float (unsigned, float)> snap = snapParamValue;
    const std::function<float (unsigned, float)> toNormalised = paramValueTo0to1;
    float (*fromNormalised) (unsigned, float) = paramValueFrom0to1;
    EXPECT_EQ (snap (14, 1.25f), 1.3f);
    EXPECT_EQ (toNormalised (4, 120.0f), 0.5f);
    EXPECT_EQ (fromNormalised (25, 0.5f), 100.0f);
}
} // namespace

namespace
{
// Copies the bytes because reading an integer through a float pointer would break the aliasing
// rules. It relies on float being 32 bits wide.
float fromBits (uint32_t bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

// The curves' constants are the single-precision values with these bit patterns.
TEST (ParamValueMapping, CurveConstantsAreTheStatedSinglePrecisionValues)
{
    // Written as bit patterns so that no decimal rounding comes between the test and the constant.
    // A product constant one bit off can change a curve result and fail the exact comparisons
    // below.
    const float tenth = fromBits (0x3DCCCCCDu), speedSpan = fromBits (0x419F3333u), randomSpan = fromBits (0x411E6666u);
    const float log2Of11 = fromBits (0x405D6754u), invLog2Of11 = fromBits (0x3E94004Eu);
    const float log2Of5 = fromBits (0x40149A78u), invLog2Of5 = fromBits (0x3EDC81A3u);
    for (float n : { 0.013f, 0.2f, 0.37f, 0.61f, 0.9f })
    {
        // Unsnapped values are used because snapping would hide a last-bit difference. The order
        // of operations matters too: the product comes first and the minimum is added last, all in
        // single precision, since regrouping can change the final bit.
        EXPECT_EQ (paramValueFrom0to1Unsnapped (2, n), n * speedSpan + tenth) << n;
        EXPECT_EQ (paramValueFrom0to1Unsnapped (22, n), std::pow (n, log2Of11) * randomSpan + tenth) << n;
        EXPECT_EQ (paramValueFrom0to1Unsnapped (25, n), 0.0f + std::pow (n, log2Of5) * 500.0f) << n;
    }
    for (float x : { 0.37f, 2.9f, 7.77f })
    {
        EXPECT_EQ (paramValueTo0to1 (2, x), (x - tenth) / speedSpan) << x;
        EXPECT_EQ (paramValueTo0to1 (22, x), std::pow ((x - tenth) / randomSpan, invLog2Of11)) << x;
    }
    for (float x : { 3.0f, 77.0f, 420.0f })
        EXPECT_EQ (paramValueTo0to1 (25, x), std::pow (x / 500.0f, invLog2Of5)) << x;
}

// A dense sweep of every parameter's normalised range: the plain values lie in the
// range, never fall, sit on the grid, lie within half a grid step of the curve and
// come back exactly through the inverse. Snapping computes in single precision,
// so a value a hair below a half may round up: "half a step" allows that rounding.
TEST (ParamValueMapping, DenseNormalisedSweepOfEveryParameter)
{
    // Together with the inclusive loop bound this gives 20001 samples, so both 0 and 1 are hit
    // exactly.
    constexpr int kPoints = 20000;
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        SCOPED_TRACE ("index " + std::to_string (i));
        const DVNParamDescriptor& d = kDSPParamDescriptors[i];
        float previous = -std::numeric_limits<float>::infinity();
        int failures = 0;
        // Counts a failure and says whether it should still be printed. It must stand last in each
        // condition, otherwise passing samples would use up the five messages.
        const auto fail = [&failures] { return ++failures <= 5; };
        for (int k = 0; k <= kPoints; ++k)
        {
            const float n = static_cast<float> (k) / kPoints;
            const float plain = paramValueFrom0to1 (i, n);
            const float curve = paramValueFrom0to1Unsnapped (i, n);
            // The step is looked up at the result because some grids change with the value: for
            // index 6 half a step is 0.05 below 10 and 0.5 from 10 on.
            const double halfStep = 0.5 * getParamStep (i, kStepModeGrid, plain).asDouble();
            // Written as a negated "inside" test so that a NaN result fails as well.
            if (! (plain >= d.minValue && plain <= d.maxValue) && fail())
                ADD_FAILURE() << n << " gives " << plain << ", outside the range";
            if (plain < previous && fail())
                ADD_FAILURE() << n << " gives " << plain << ", below " << previous;
            if (snapParamValue (i, plain) != plain && fail())
                ADD_FAILURE() << n << " gives " << plain << ", off the grid";
            // Half a step, plus the rounding of the single-precision products.
            const double slack = 2.0 * std::numeric_limits<float>::epsilon() * std::fabs (curve);
            if (std::fabs (static_cast<double> (plain) - curve) > halfStep + slack && fail())
                ADD_FAILURE() << n << " gives " << plain << ", more than half a step from " << curve;
            if (paramValueFrom0to1 (i, paramValueTo0to1 (i, plain)) != plain && fail())
                ADD_FAILURE() << plain << " does not come back through its normalised value";

            // The curves alone are inverse up to rounding (Random Speed absorbs its
            // smallest values into 0.1 Hz).
            const double tolerance = (i == 22 && n < 0.05f) ? 2.0e-3 : 2.0e-7;
            // With n = 0.001 the Random Speed term is about 4e-10, too small to change 0.1 in
            // single precision. The way back then gives 0, and the difference of 0.001 still fits
            // the wider tolerance of 0.002.
            if (std::fabs (static_cast<double> (paramValueTo0to1 (i, curve)) - n) > tolerance && fail())
                ADD_FAILURE() << "curve round trip of " << n << " gives " << paramValueTo0to1 (i, curve);
            previous = plain;
        }
        // The ends must be reached exactly, not within a tolerance. The BPM minimum maps to -0.0,
        // which still equals 0.0 here.
        EXPECT_EQ (paramValueFrom0to1 (i, 0.0f), d.minValue);
        EXPECT_EQ (paramValueFrom0to1 (i, 1.0f), d.maxValue);
        EXPECT_EQ (paramValueTo0to1 (i, d.minValue), 0.0f);
        EXPECT_EQ (paramValueTo0to1 (i, d.maxValue), 1.0f);
    }
}

// A dense sweep of plain values from below to above each range: snapping never
// falls, is idempotent, stays in the range and moves an in-range value by at most
// half a grid step; the normalised value never falls.
TEST (SnapParamValue, DensePlainSweepOfEveryParameter)
{
    constexpr int kPoints = 20000;
    for (unsigned i = 0; i < kNumParameters; ++i)
    {
        SCOPED_TRACE ("index " + std::to_string (i));
        const DVNParamDescriptor& d = kDSPParamDescriptors[i];
        const float span = d.maxValue - d.minValue;
        float previousSnap = -std::numeric_limits<float>::infinity();
        float previousNormalised = -std::numeric_limits<float>::infinity();
        int failures = 0;
        const auto fail = [&failures] { return ++failures <= 5; };
        for (int k = 0; k <= kPoints; ++k)
        {
            // Starts a tenth of the span below the range and ends a tenth above it. For index 25
            // that is -50 to 550.
            const float x = d.minValue - 0.1f * span + 1.2f * span * static_cast<float> (k) / kPoints;
            const float s = snapParamValue (i, x);
            if (s < previousSnap && fail())
                ADD_FAILURE() << x << " snaps to " << s << ", below " << previousSnap;
            // The second snap may use another step than the first: for index 6, 9.96 goes to 10 on
            // the tenth grid, and 10 must then stay put on the whole-number grid.
            if (snapParamValue (i, s) != s && fail())
                ADD_FAILURE() << x << " snaps to " << s << ", which snaps again to " << snapParamValue (i, s);
            if (! (s >= d.minValue && s <= d.maxValue) && fail())
                ADD_FAILURE() << x << " snaps to " << s << ", outside the range";
            // Limited to inputs inside the range, since clamping may move others much further, as
            // from -50 to 0. The step is taken at the input, so 9.96 for index 6 has to move by no
            // more than 0.05.
            if (x >= d.minValue && x <= d.maxValue
                && std::fabs (static_cast<double> (s) - x)
                       > 0.5 * getParamStep (i, kStepModeGrid, x).asDouble()
                             + 2.0 * std::numeric_limits<float>::epsilon() * std::fabs (x)
                && fail())
                ADD_FAILURE() << x << " snaps to " << s << ", more than half a step away";
            previousSnap = s;

            if (x >= d.minValue && x <= d.maxValue)
            {
                // Samples outside the range are skipped here because the power curves have no real
                // result below their minimum.
                const float n = paramValueTo0to1 (i, x);
                if (n < previousNormalised && fail())
                    ADD_FAILURE() << x << " maps to " << n << ", below " << previousNormalised;
                previousNormalised = n;
            }
        }
    }
}
} // namespace
