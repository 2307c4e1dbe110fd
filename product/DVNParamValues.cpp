/*
 * Maps parameter values between their plain range and 0..1, and rounds plain values to a grid
 * whose step can depend on their size. The functions that take an index check it first and then
 * read kDSPParamDescriptors; the variants that take a record work on any descriptor. On the
 * snapped route a normalised value passes the limit to 0..1, the curve, the grid and the range
 * clamp, in that order. The two curve switches are inverses of each other and must be changed
 * together, case by case. Nothing here keeps state between calls.
 */
#include "product/DVNParamValues.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// Curve constants, single precision: 0.1, 19.9, 9.9 are the nearest floats;
// the exponents are log2 11, 1 / log2 11, log2 5 and 1 / log2 5.
constexpr float kTenth = 0x1.99999ap-4f;           // 0.1f
constexpr float kSpeedSpan = 0x1.3e6666p+4f;       // 19.9f
constexpr float kRandomSpeedSpan = 0x1.3cccccp+3f; // 9.9f
constexpr float kLog2Of11 = 0x1.bacea8p+1f;        // 3.4594316f
constexpr float kInvLog2Of11 = 0x1.28009cp-2f;     // 0.28906482f
constexpr float kLog2Of5 = 0x1.2934f0p+1f;         // 2.321928f
constexpr float kInvLog2Of5 = 0x1.b90346p-2f;      // 0.43067655f

// 2^31 as float: the first magnitude that no int32 holds.
constexpr float kInt32Limit = 2147483648.0f;

bool isValidIndex (unsigned index) { return index < kNumParameters; }

// Grid step as a double, for the "not finer than the grid" conditions.
double gridStep (const DVNParamDescriptor& r)
{
    return static_cast<double> (r.stepNum) / static_cast<double> (r.stepDen);
}

// 10^max(0, floor(log10 v) - 2), single precision, rounded to a whole number.
// 1 for v below 1000, for 0, negative v and NaN. Limited to 10^9 so that the
// factor fits an int32 (values that large are far beyond every range).
int64_t decadeFactor (float v)
{
    // Rounding down keeps a whole decade on one factor: values from 1000 to just below 10000 give
    // 3 - 2 = 1 and so 10, and 10000 gives 100.
    float e = std::floor (std::log10 (v)) - 2.0f;
    if (! (e > 0.0f))
        return 1;
    if (e > 9.0f)
        e = 9.0f;
    return static_cast<int64_t> (std::llround (std::pow (10.0f, e)));
}

int32_t clampToInt32 (int64_t x)
{
    // The coarse 50 of index 25 times the largest factor is 5 * 10^10, beyond int32.
    if (x > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t> (x);
}

// Linear curves: min + n * (max - min), the addition performed also for 0.
float curveFrom0to1 (unsigned index, float n)
{
    switch (index)
    {
        case 0: case 1: case 5: case 10: case 20: return n + 0.0f;
        case 2:  return n * kSpeedSpan + kTenth;
        case 3:  return n * 15.0f + 0.0f;
        // A hyperbola that puts 120 in the middle: n = 0 gives -60 / -2 = 30, n = 0.5 gives -180 /
        // -1.5 = 120, n = 1 gives -300 / -1 = 300.
        case 4:  return (-240.0f * n - 60.0f) / (n - 2.0f);
        case 6: case 8: case 9: case 18: return n * 100.0f + 0.0f;
        case 7:  return n * 8.0f + 0.0f;
        case 11: case 12: case 23: return n * 200.0f + 0.0f;
        case 13: return (n + n) + 0.0f;
        case 14: case 15: return n * 36.0f - 24.0f;
        case 16: case 17: return n * 360.0f + 0.0f;
        case 19: return n * 120.0f - 96.0f;
        case 21: return n * 7.0f + 0.0f;
        // 0.5^log2(11) is 1/11, so the middle of the travel is 9.9 / 11 + 0.1 = 1.
        case 22: return std::pow (n, kLog2Of11) * kRandomSpeedSpan + kTenth;
        case 24: return n * 175.0f + 25.0f;
        case 25: return 0.0f + std::pow (n, kLog2Of5) * 500.0f;
        case 26: return n * 9999.0f + 0.0f;
        case 27: case 28: return n * 60.0f - 30.0f;
        default: return 0.0f;
    }
}

float curveTo0to1 (unsigned index, float x)
{
    switch (index)
    {
        case 0: case 1: case 5: case 10: case 20: return x;
        case 2:  return (x - kTenth) / kSpeedSpan;
        case 3:  return x / 15.0f;
        // The hyperbola solved for n: 120 gives -180 / -360 = 0.5.
        case 4:  return (60.0f - (x + x)) / (-240.0f - x);
        case 6: case 8: case 9: case 18: return x / 100.0f;
        case 7:  return x * 0.125f;
        case 11: case 12: case 23: return x / 200.0f;
        case 13: return x * 0.5f;
        case 14: case 15: return (x + 24.0f) / 36.0f;
        case 16: case 17: return x / 360.0f;
        case 19: return (x + 96.0f) / 120.0f;
        case 21: return x / 7.0f;
        case 22:
        {
            // Below the range the base would be negative (no real power): 0.
            const float base = (x - kTenth) / kRandomSpeedSpan;
            return base > 0.0f ? std::pow (base, kInvLog2Of11) : 0.0f;
        }
        case 24: return (x - 25.0f) / 175.0f;
        case 25:
        {
            const float base = x / 500.0f;
            return base > 0.0f ? std::pow (base, kInvLog2Of5) : 0.0f;
        }
        case 26: return x / 9999.0f;
        case 27: case 28: return (x + 30.0f) / 60.0f;
        default: return 0.0f;
    }
}
} // namespace

DVNParamStep getParamStepFor (const DVNParamDescriptor& r, int stepMode, float v)
{
    // Rule 1: the mode's fraction.
    int64_t n = r.stepNum, d = r.stepDen;
    if (stepMode == kStepModeNormal)      { n = r.altStepNum;   d = r.altStepDen; }
    else if (stepMode == kStepModeCoarse) { n = r.largeStepNum; d = r.largeStepDen; }
    else                                  stepMode = kStepModeGrid;

    const float magnitude = std::fabs (v);
    const bool belowTen = ! (magnitude >= 10.0f); // NaN counts as small
    const bool increment = stepMode != kStepModeGrid;
    const auto notFinerThanGrid = [&r] (int64_t num, int64_t den)
    { return static_cast<double> (num) / static_cast<double> (den) >= gridStep (r); };

    // The flags are tested in a fixed order and the first match decides, so a record with a decade
    // flag never reaches rules 3 to 5.
    if (r.decadeScaledSteps || r.decadeScaledIncrements)
    {
        // Rule 2.
        const double coarse = static_cast<double> (n) / static_cast<double> (d);
        if (stepMode == kStepModeCoarse && coarse > static_cast<double> (magnitude))
        {
            // Index 25 at 20: the coarse 50 exceeds the value, and 50 / 10 = 5 is no finer than
            // the grid of 1, so the step becomes 5.
            if (notFinerThanGrid (n, d * 10))
                d *= 10;
        }
        else if (! (stepMode == kStepModeGrid && r.decadeScaledIncrements))
        {
            n *= decadeFactor (v);
        }
        if (r.tenthStepsBelowTen && r.decadeScaledIncrements && belowTen)
            d *= 10;
    }
    else if (r.tenthStepsBelowTen)
    {
        // Rule 3.
        if (belowTen)
            d *= 10;
    }
    else if (r.tenthIncrementsBelowOne || r.tenthIncrementsBelowOneAlt)
    {
        // Rule 4.
        if (increment && ! (magnitude >= 1.0f) && notFinerThanGrid (n, d * 10))
            d *= 10;
    }
    else if (r.powerOfTwoIncrements)
    {
        // Rule 5: defined for positive values; others keep the increment of 1.
        if (increment && n == d && v > 0.0f && std::isfinite (v))
        {
            // 100 has a log2 of 6.64, rounded to 7, so the increment is 128; 0.1 has -3.32, so
            // 1/8. The limit of 30 keeps 2^k inside int32.
            long k = std::lround (std::log2 (static_cast<double> (v)));
            if (k > 30) k = 30;
            if (k < -30) k = -30;
            if (k >= 0) { n = int64_t { 1 } << k; d = 1; }
            else        { n = 1; d = int64_t { 1 } << (-k); }
        }
    }
    return { clampToInt32 (n), clampToInt32 (d) };
}

DVNParamStep getParamStep (unsigned index, int stepMode, float value)
{
    if (! isValidIndex (index))
        return { 1, 1 };
    return getParamStepFor (kDSPParamDescriptors[index], stepMode, value);
}

int getParamGridDecimals (unsigned index, float value)
{
    if (! isValidIndex (index))
        return 0;
    const DVNParamStep step = getParamStep (index, kStepModeGrid, value);
    // Denominators 1, 10 and 100 give 0, 1 and 2.
    const long decimals = std::lround (std::log10 (static_cast<double> (step.den)));
    return decimals > 0 ? static_cast<int> (decimals) : 0;
}

float snapParamValueFor (const DVNParamDescriptor& r, float v)
{
    if (std::isnan (v))
        return r.defaultValue;

    float lo = r.minValue, hi = r.maxValue;
    if (r.rangeDivisor > 0.0f)
    {
        // A divisor of 2 turns -24..12 into -12..6; fmax and fmin keep a divisor below 1 from
        // widening the range.
        lo = std::fmax (r.minValue, r.minValue / r.rangeDivisor);
        hi = std::fmin (r.maxValue, r.maxValue / r.rangeDivisor);
    }
    // A positive minimum can end up above the narrowed maximum: 30..300 with a divisor of 20 gives
    // 30 and 15.
    if (lo > hi)
    {
        const float t = lo;
        lo = hi;
        hi = t;
    }

    float s = v; // values beyond the int32 grid index are far out of range: clamped below
    if (std::isfinite (v))
    {
        const DVNParamStep step = getParamStepFor (r, kStepModeGrid, v);
        const float p = static_cast<float> (step.num);
        const float q = static_cast<float> (step.den);
        // -0.25 on a grid of 1/10 is -2.5 steps, rounded to -3 and returned as -3 / 10. Dividing
        // whole numbers once avoids the error of multiplying by an inexact 0.1.
        const float t = (v * q) / p;
        if (std::fabs (t) < kInt32Limit)
        {
            const int64_t k = std::llround (t); // halves away from zero
            s = static_cast<float> (k * static_cast<int64_t> (step.num)) / q;
        }
    }

    // Infinities skip the grid above and become a bound here.
    if (s >= hi) return hi;
    if (s <= lo) return lo;
    return s;
}

float snapParamValue (unsigned index, float value)
{
    if (! isValidIndex (index))
        return 0.0f;
    return snapParamValueFor (kDSPParamDescriptors[index], value);
}

float paramValueTo0to1 (unsigned index, float x)
{
    if (! isValidIndex (index))
        return 0.0f;
    const DVNParamDescriptor& r = kDSPParamDescriptors[index];
    // Replaced before the curve, since infinity in the BPM formula would be infinity over
    // infinity, a NaN.
    if (std::isnan (x))
        x = r.defaultValue;
    else if (std::isinf (x))
        x = x > 0.0f ? r.maxValue : r.minValue;
    return curveTo0to1 (index, x);
}

float paramValueFrom0to1Unsnapped (unsigned index, float n)
{
    if (! isValidIndex (index))
        return 0.0f;
    if (std::isnan (n))
        return kDSPParamDescriptors[index].defaultValue;
    // Outside 0..1 the curves leave the range (BPM turns back past its pole at 2).
    if (n < 0.0f) n = 0.0f;      // keeps -0.0, which the curves turn into +0.0
    else if (n > 1.0f) n = 1.0f;
    return curveFrom0to1 (index, n);
}

float paramValueFrom0to1Unclamped (unsigned index, float n)
{
    if (! isValidIndex (index))
        return 0.0f;
    if (std::isnan (n))
        return kDSPParamDescriptors[index].defaultValue;
    // 1.5 on index 14 gives 1.5 * 36 - 24 = 30, above its maximum of 12.
    return curveFrom0to1 (index, n);
}

float paramValueFrom0to1 (unsigned index, float n)
{
    if (! isValidIndex (index))
        return 0.0f;
    // Snapping comes last and removes the rounding error left by the curve: 0.5 on index 25 lands
    // near 100 and becomes exactly 100.
    return snapParamValue (index, paramValueFrom0to1Unsnapped (index, n));
}
