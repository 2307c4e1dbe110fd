// The generated tape curves: anchor values, extremes and end steps.

#include "dsp/effect/DVNTapeCurves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// Pins two sets of precomputed curves, one curve per tape mode in each: a frequency response in dB
// and a saturation residual t that is added to the input x. Literal anchor values must match
// exactly, so regenerating a table with even slightly different results fails here. Further tests
// check the shape between anchors: bounded and smooth for the response, strictly rising x + t(x)
// for the residual. Inner arrays of three are indexed by mode.
struct ResponsePoint
{
    unsigned int index;
    double db[3];
};

const ResponsePoint kResponsePoints[] = {
    {0, {-2.1972, -1.5609, -6.5146}},       {9, {1.3886, 1.7757, -1.3955}},
    {17, {0.9216, 2.3039, 0.6786}},         {171, {-0.1028, 1.3621, 0.7073}},
    {1707, {-1.9429, -2.4540, -3.6395}},    {3413, {-5.2642, -11.7245, -41.9756}},
    {4096, {-9.3302, -21.9934, -49.4359}},  {8191, {-58.9108, -59.3471, -55.1304}},
};

struct Extremes
{
    double minDb;
    double maxDb;
    unsigned int maxIndex;
};
const Extremes kExtremes[3] = {{-59.3856, 1.4492, 7}, {-64.5015, 2.3357, 24}, {-66.5688, 1.2736, 46}};

// Index j stands for x = j / 1024 - 2, so 0 is x = -2, 2048 is x = 0 and 4096 is x = 2.
struct ResidualPoint
{
    unsigned int j;
    double t[3];
};
const ResidualPoint kResidualPoints[] = {
    {0, {0.791925, 0.962885, 0.874353}},        {1024, {0.114591, 0.184773, 0.159555}},
    {1536, {0.013764, 0.025611, 0.023893}},     {2048, {0.0, 0.0, 0.0}},
    {2560, {-0.015643, -0.013291, -0.024810}},  {3072, {-0.118496, -0.149978, -0.152124}},
    {4096, {-0.782477, -0.908219, -0.865527}},
};
// Both end steps almost cancel the 1/1024 = 0.0009765625 by which x advances: in mode 0 only about
// 3.1e-7 of rise is left per step.
const double kFirstStep[3] = {-0.000976255, -0.000976351, -0.000976291};
const double kLastStep[3] = {-0.000976242, -0.000976332, -0.000976289};
} // namespace

TEST(TapeCurves, ResponsePassesExactlyThroughEveryTellingPoint)
{
    for (unsigned int m = 0; m < kTapeModeCount; ++m)
        for (const ResponsePoint& p : kResponsePoints)
            EXPECT_EQ(kTapeResponseCurves[m][p.index], p.db[m]) << "mode " << m << " point " << p.index;
}

TEST(TapeCurves, ResponseStaysWithinItsBoundsAndPeaksWhereStated)
{
    for (unsigned int m = 0; m < kTapeModeCount; ++m)
    {
        const double* c = kTapeResponseCurves[m];
        // For equal maxima minmax_element returns the last one, so maxIndex means the last
        // position of the peak.
        const auto [lo, hi] = std::minmax_element(c, c + kTapeResponsePoints);
        EXPECT_EQ(*lo, kExtremes[m].minDb) << "mode " << m;
        EXPECT_EQ(*hi, kExtremes[m].maxDb) << "mode " << m;
        EXPECT_EQ(static_cast<unsigned int>(hi - c), kExtremes[m].maxIndex) << "mode " << m;
        for (unsigned int i = 0; i < kTapeResponsePoints; ++i)
            ASSERT_TRUE(std::isfinite(c[i]));
    }
}

TEST(TapeCurves, ResponseIsSmoothBetweenPoints)
{
    // No jumps: neighbouring points of the log-frequency interpolant differ
    // little above the first few points.
    for (unsigned int m = 0; m < kTapeModeCount; ++m)
        for (unsigned int i = 20; i + 1 < kTapeResponsePoints; ++i)
            ASSERT_LT(std::fabs(kTapeResponseCurves[m][i + 1] - kTapeResponseCurves[m][i]), 0.1)
                << "mode " << m << " point " << i;
}

TEST(TapeCurves, ResidualPassesThroughItsPointsWithTheStatedEndSteps)
{
    for (unsigned int m = 0; m < kTapeModeCount; ++m)
    {
        const double* t = kTapeSaturationCurves[m];
        for (const ResidualPoint& p : kResidualPoints)
            EXPECT_EQ(t[p.j], p.t[m]) << "mode " << m << " j " << p.j;
        // The tolerance only absorbs the rounding of the subtraction; the end points themselves
        // are compared exactly above.
        EXPECT_NEAR(t[1] - t[0], kFirstStep[m], 1e-15) << "mode " << m;
        EXPECT_NEAR(t[4096] - t[4095], kLastStep[m], 1e-15) << "mode " << m;
    }
}

TEST(TapeCurves, ShapedValueRisesStrictlyAndFlattensTowardsTheEnds)
{
    for (unsigned int m = 0; m < kTapeModeCount; ++m)
    {
        const double* t = kTapeSaturationCurves[m];
        double minStep = 1.0, maxStep = 0.0;
        unsigned int maxAt = 0;
        for (unsigned int j = 0; j + 1 < kTapeSaturationPoints; ++j)
        {
            // One step of x + t(x): x moves by 1/1024 and t falls, so the sum lies between 0 and
            // 1/1024.
            const double step = 1.0 / 1024.0 + t[j + 1] - t[j];
            ASSERT_GT(step, 0.0) << "mode " << m << " j " << j;
            ASSERT_LE(t[j + 1], t[j]) << "mode " << m << " j " << j;
            minStep = std::min(minStep, step);
            if (step > maxStep)
            {
                maxStep = step;
                maxAt = j;
            }
        }
        // Steepest (unity slope) near x = 0, flattest at the ends.
        EXPECT_NEAR(maxStep * 1024.0, 1.0, 0.01) << "mode " << m;
        // 64 points are 0.0625 in x, so the steepest place may lie slightly off zero.
        EXPECT_NEAR(static_cast<double>(maxAt), 2048.0, 64.0) << "mode " << m;
        // The first step is more negative than the last in each mode, so the minimum is at the
        // negative end: about 0.000315 in mode 0.
        EXPECT_NEAR(minStep * 1024.0, 1.0 + kFirstStep[m] * 1024.0, 1e-6) << "mode " << m;
        // Not odd: the two halves differ.
        EXPECT_NE(t[1024], -t[3072]) << "mode " << m;
        EXPECT_NE(t[0], -t[4096]) << "mode " << m;
    }
}
