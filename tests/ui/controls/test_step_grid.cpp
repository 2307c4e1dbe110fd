// Step grid: step sizes of every parameter by mode and magnitude, quantisation, the
// neighbouring values of steps (thresholds, range ends, wrap-around, coarse stops), the
// step mode from modifier keys, and coarse steps on the note-division grid.

#include "ui/controls/KVLStepGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The tests of this file apart from the other files of a batch.
namespace step_grid_tests
{

using namespace juce;

namespace
{
struct StepCase
{
    int index;
    float value;
    double fine, standard, coarse;
};

// Parameter names by index, for readable failures.
const char* nameOf (int index) { return kParamSpecs.at (static_cast<size_t> (index)).name; }
} // namespace

TEST (StepGrid, StepSizesOfEveryParameterByModeAndMagnitude)
{
    const StepCase cases[] = {
        { 0, 1.0f, 1, 1, 1 },       { 1, 0.0f, 1, 1, 1 },        { 2, 0.55f, 0.01, 0.1, 0.1 },
        { 2, 5.0f, 0.01, 0.1, 1 },  { 3, 6.0f, 1, 1, 1 },        { 4, 120.0f, 0.1, 1, 10 },
        { 5, 1.0f, 1, 1, 1 },       { 6, 15.0f, 1, 1, 10 },      { 6, 5.0f, 0.1, 0.1, 1 },
        { 7, 3.0f, 1, 1, 1 },       { 8, 50.0f, 1, 1, 10 },      { 9, 50.0f, 1, 1, 10 },
        { 10, 1.0f, 1, 1, 1 },      { 11, 100.0f, 1, 1, 10 },    { 12, 100.0f, 1, 1, 10 },
        { 13, 1.0f, 1, 1, 1 },      { 14, 0.0f, 0.1, 0.5, 3 },   { 15, -6.0f, 0.1, 0.5, 3 },
        { 16, 90.0f, 1, 1, 15 },    { 17, 90.0f, 1, 1, 15 },     { 18, 50.0f, 1, 1, 10 },
        { 18, 9.5f, 0.1, 0.1, 1 },  { 19, -6.0f, 0.1, 0.5, 3 },  { 20, 0.0f, 1, 1, 1 },
        { 21, 3.0f, 1, 1, 1 },      { 22, 0.5f, 0.01, 0.01, 0.1 }, { 22, 5.0f, 0.01, 0.01, 1 },
        { 23, 100.0f, 1, 1, 10 },   { 24, 100.0f, 1, 1, 10 },    { 25, 100.0f, 1, 1, 50 },
        { 25, 40.0f, 1, 1, 5 },     { 26, 500.0f, 1, 1, 1 },     { 27, 0.0f, 0.1, 0.5, 3 },
        { 28, 0.0f, 0.1, 0.5, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << nameOf (c.index) << " at " << c.value);
        EXPECT_NEAR (stepFraction (c.index, kStepFine, c.value).asDouble(), c.fine, 1e-12);
        EXPECT_NEAR (stepFraction (c.index, kStepStandard, c.value).asDouble(), c.standard, 1e-12);
        EXPECT_NEAR (stepFraction (c.index, kStepCoarse, c.value).asDouble(), c.coarse, 1e-12);
    }
}

TEST (StepGrid, QuantisesToTheNearestGridValueInsideTheRange)
{
    EXPECT_FLOAT_EQ (quantiseToGrid (6, kStepFine, 15.5f), 16.0f);     // half away from zero
    EXPECT_FLOAT_EQ (quantiseToGrid (6, kStepFine, 5.55f), 5.6f);      // tenths below 10
    EXPECT_FLOAT_EQ (quantiseToGrid (6, kStepCoarse, 14.9f), 10.0f);
    EXPECT_FLOAT_EQ (quantiseToGrid (14, kStepFine, -0.25f), -0.3f);   // negative halves away from zero
    EXPECT_FLOAT_EQ (quantiseToGrid (14, kStepStandard, -0.25f), -0.5f);
    EXPECT_FLOAT_EQ (quantiseToGrid (6, kStepFine, 250.0f), 100.0f);
    EXPECT_FLOAT_EQ (quantiseToGrid (2, kStepFine, 0.0f), 0.1f);
    // Values no 32-bit grid index can hold, and infinities, go to the nearer end.
    EXPECT_FLOAT_EQ (quantiseToGrid (6, kStepFine, 99999999999.0f), 100.0f);
    EXPECT_FLOAT_EQ (quantiseToGrid (6, kStepFine, -1.0e30f), 0.0f);
    EXPECT_FLOAT_EQ (quantiseToGrid (4, kStepFine, std::numeric_limits<float>::infinity()), 300.0f);
    EXPECT_FLOAT_EQ (quantiseToGrid (4, kStepFine, -std::numeric_limits<float>::infinity()), 30.0f);
    EXPECT_TRUE (std::isnan (quantiseToGrid (4, kStepFine, std::nanf (""))));
}

TEST (StepGrid, FineStepTakesTheSmallerStepAcrossAThreshold)
{
    EXPECT_NEAR (nextFineStep (6, false, 10.0f).asDouble(), 0.1, 1e-12); // 10 -> 9.9
    EXPECT_NEAR (nextFineStep (6, true, 10.0f).asDouble(), 1.0, 1e-12);
    EXPECT_NEAR (nextFineStep (6, true, 9.9f).asDouble(), 0.1, 1e-12);   // 9.9 -> 10
    EXPECT_NEAR (nextFineStep (6, true, 100.0f).asDouble(), 1.0, 1e-12); // range end keeps its step
}

struct NeighbourCase
{
    int index;
    KVLStepMode mode;
    float value, up, down;
};

TEST (StepGrid, NeighbouringValuesOfSteps)
{
    const NeighbourCase cases[] = {
        { 4, kStepCoarse, 120.0f, 130.0f, 110.0f },   // BPM
        { 4, kStepFine, 120.0f, 120.1f, 119.9f },
        { 4, kStepStandard, 120.0f, 121.0f, 119.0f },
        { 2, kStepCoarse, 0.55f, 0.6f, 0.5f },        // Speed: tenths below 1 Hz
        { 2, kStepCoarse, 1.0f, 2.0f, 0.9f },
        { 6, kStepStandard, 10.0f, 11.0f, 9.9f },     // Amount
        { 6, kStepStandard, 9.9f, 10.0f, 9.8f },
        { 6, kStepStandard, 15.5f, 16.0f, 15.0f },    // between grid values
        { 6, kStepCoarse, 15.0f, 20.0f, 10.0f },
        { 6, kStepCoarse, 17.0f, 20.0f, 10.0f },
        { 25, kStepCoarse, 40.0f, 45.0f, 35.0f },     // Wet Delay: fives below 50 ms
        { 25, kStepCoarse, 100.0f, 150.0f, 50.0f },
        { 14, kStepStandard, 0.0f, 0.5f, -0.5f },     // Input Gain
        { 14, kStepCoarse, 0.0f, 3.0f, -3.0f },
        { 3, kStepStandard, 6.0f, 7.0f, 5.0f },       // Note
        { 6, kStepStandard, 100.0f, 100.0f, 99.0f },  // range ends stay
        { 6, kStepStandard, 0.0f, 0.1f, 0.0f },
        { 22, kStepCoarse, 10.0f, 10.0f, 9.0f },
        { 2, kStepStandard, 20.0f, 20.0f, 19.9f },
        // Random Smoothing's minimum 25 is not on the coarse grid of 10: coarse steps reach
        // it and never move backwards.
        { 24, kStepCoarse, 30.0f, 40.0f, 25.0f },
        { 24, kStepCoarse, 27.0f, 30.0f, 25.0f },
        { 24, kStepCoarse, 25.0f, 30.0f, 25.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << nameOf (c.index) << " mode " << int (c.mode) << " at " << c.value);
        EXPECT_FLOAT_EQ (stepValueUp (c.index, c.mode, c.value, false), c.up);
        EXPECT_FLOAT_EQ (stepValueDown (c.index, c.mode, c.value, false), c.down);
    }
}

TEST (StepGrid, RepeatedStepsWalkTheWholeRangeOnTheGrid)
{
    // Up from the minimum to the maximum and back: every value is on the Fine grid, the walk
    // never stalls, and it ends exactly at the range ends.
    for (int index = 0; index < 29; ++index)
    {
        SCOPED_TRACE (nameOf (index));
        const auto& d = kDSPParamDescriptors[index];
        float v = d.minValue;
        int steps = 0;
        while (v < d.maxValue && steps < 20000)
        {
            const float next = stepValueUp (index, kStepStandard, v, false);
            ASSERT_GT (next, v);
            ASSERT_FLOAT_EQ (quantiseToGrid (index, kStepFine, next), next);
            v = next;
            ++steps;
        }
        EXPECT_EQ (v, d.maxValue);
        while (v > d.minValue && steps < 40000)
        {
            const float next = stepValueDown (index, kStepCoarse, v, false);
            ASSERT_LT (next, v);
            v = next;
            ++steps;
        }
        EXPECT_EQ (v, d.minValue);
    }
}

TEST (StepGrid, WrapAroundAndNaN)
{
    EXPECT_FLOAT_EQ (stepValueUp (3, kStepStandard, 15.0f, true), 0.0f);
    EXPECT_FLOAT_EQ (stepValueDown (3, kStepStandard, 0.0f, true), 15.0f);
    EXPECT_FLOAT_EQ (stepValueUp (3, kStepStandard, 15.0f, false), 15.0f);
    EXPECT_TRUE (std::isnan (stepValueUp (6, kStepStandard, std::nanf (""), false)));
}

TEST (StepGrid, CoarseStepsMoveBetweenTheCoarseStops)
{
    for (int index = 0; index < 29; ++index)
    {
        const auto& stops = kParamSpecs.at (size_t (index)).coarseSnapPoints;
        if (stops.empty())
            continue;
        SCOPED_TRACE (nameOf (index));
        for (size_t i = 0; i < stops.size(); ++i)
        {
            EXPECT_EQ (stepValueUp (index, kStepCoarse, stops[i], false), stops[std::min (i + 1, stops.size() - 1)]);
            EXPECT_EQ (stepValueDown (index, kStepCoarse, stops[i], false), stops[i == 0 ? 0 : i - 1]);
        }
        EXPECT_EQ (stepValueUp (index, kStepCoarse, stops.back() + 1.0f, false), stops.back());
        EXPECT_EQ (stepValueDown (index, kStepCoarse, stops.front() - 1.0f, false), stops.front());
    }
}

TEST (StepGrid, StepModeFromModifiers)
{
    using M = ModifierKeys;
    struct Case { int flags; bool coarse; KVLStepMode mode; };
    const Case cases[] = {
        { 0, false, kStepStandard },
        { 0, true, kStepCoarse },
        { M::commandModifier, false, kStepFine },
        { M::commandModifier, true, kStepFine },
        { M::shiftModifier, false, kStepCoarse },
        { M::shiftModifier, true, kStepStandard },
        { M::shiftModifier | M::commandModifier, false, kStepStandard },
        { M::altModifier, false, kStepStandard },
        { M::commandModifier | M::leftButtonModifier, false, kStepFine }, // buttons do not count
        { M::shiftModifier | M::rightButtonModifier, true, kStepStandard },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.flags);
        EXPECT_EQ (stepModeForModifiers (ModifierKeys (c.flags), c.coarse), c.mode);
    }
}

TEST (StepGrid, CoarseNoteDivisionStepsKeepTheirKind)
{
    KVLParamSpec note = kParamSpecs.at (3);
    note.unitKind = kUnitNoteDivision;
    note.controlKind = kControlToggleGrid;
    EXPECT_TRUE (isCompatibleStep (note, kStepCoarse, 6.0f, 9.0f));   // 1/4 -> 1/8
    EXPECT_FALSE (isCompatibleStep (note, kStepCoarse, 6.0f, 7.0f));  // 1/4 -> 1/8 D
    EXPECT_TRUE (isCompatibleStep (note, kStepStandard, 6.0f, 7.0f));
    EXPECT_TRUE (isCompatibleStep (note, kStepCoarse, 20.0f, 7.0f));  // from outside the list
    EXPECT_FALSE (isCompatibleStep (note, kStepCoarse, 6.0f, 16.0f)); // to outside the list
    KVLParamSpec other = note;
    other.index = 9;
    EXPECT_TRUE (isCompatibleStep (other, kStepCoarse, 6.0f, 7.0f));
    EXPECT_TRUE (isCompatibleStep (kParamSpecs.at (3), kStepCoarse, 6.0f, 7.0f) == (kParamSpecs.at (3).controlKind != kControlToggleGrid || kParamSpecs.at (3).unitKind != kUnitNoteDivision));
}

TEST (StepGrid, ChoiceStepsPassOverValuesThatAreNotAllowed)
{
    const auto& note = kParamSpecs.at (3);
    const auto all = [] (float) { return true; };
    // Note at 1/4 (6): coarse steps stay straight, standard steps take the next division.
    EXPECT_EQ (*stepChoice (note, kStepCoarse, 6.0f, true, false, all), 9.0f);
    EXPECT_EQ (*stepChoice (note, kStepCoarse, 6.0f, false, false, all), 3.0f);
    EXPECT_EQ (*stepChoice (note, kStepStandard, 6.0f, true, false, all), 7.0f);

    const auto& mode = kParamSpecs.at (21); // Random Mode, 0..7
    const auto notTwoOrThree = [] (float v) { return v != 2.0f && v != 3.0f; };
    EXPECT_EQ (*stepChoice (mode, kStepStandard, 1.0f, true, false, notTwoOrThree), 4.0f);
    EXPECT_EQ (*stepChoice (mode, kStepStandard, 4.0f, false, false, notTwoOrThree), 1.0f);
    // No allowed value before the end: no change, or around with wrapAround.
    const auto belowFive = [] (float v) { return v < 5.0f; };
    EXPECT_FALSE (stepChoice (mode, kStepStandard, 4.0f, true, false, belowFive).isValid());
    EXPECT_EQ (*stepChoice (mode, kStepStandard, 4.0f, true, true, belowFive), 0.0f);
    EXPECT_FALSE (stepChoice (mode, kStepStandard, 7.0f, true, false, all).isValid());
    // Only the starting value allowed: the search comes back and changes nothing.
    const auto onlyFour = [] (float v) { return v == 4.0f; };
    EXPECT_FALSE (stepChoice (mode, kStepStandard, 4.0f, true, true, onlyFour).isValid());
}

} // namespace step_grid_tests
