/*
 * Moves parameter values along step grids: it rounds to a grid, finds the next value up or down,
 * and picks the next permitted choice. Steps are fractions looked up for a parameter, a mode and a
 * value, so their size may change along the range and has to be asked for again after each move.
 * stepValueUp and stepValueDown share stepValue, which walks the Fine grid to reach the next value
 * of a coarser one; stepChoice repeats them past refused values. The functions keep no state
 * between calls.
 */
#include "ui/controls/KVLStepGrid.h"

#include <cmath>
#include <cstdint>

namespace juce
{
namespace
{
const DVNParamDescriptor& descriptor (int index)
{
    return kDSPParamDescriptors[static_cast<unsigned> (index)];
}

double asDouble (DVNParamStep s)
{
    return s.asDouble();
}

// Nearest multiple of the step at value, halves away from zero, not clamped.
// Multiples beyond the 32-bit grid index are left to the caller's clamping:
// the value itself is returned.
float roundToStep (DVNParamStep step, float value)
{
    // The negated comparison also catches NaN, which would make the integer cast below undefined.
    const double t = static_cast<double> (value) * step.den / step.num;
    if (! (std::fabs (t) < 2147483647.0))
        return value;
    const float f = static_cast<float> (value * static_cast<float> (step.den) / static_cast<float> (step.num));
    // The constant is the float just below 0.5. Adding 0.5 itself to 0.49999997 would round up to
    // 1 in float and give the wrong multiple, while 0.5 plus this constant still reaches 1.
    const auto k = static_cast<int64_t> (f + (f < 0.0f ? -0.49999997f : 0.49999997f));
    return static_cast<float> (k * static_cast<int64_t> (step.num)) / static_cast<float> (step.den);
}

float roundToGrid (int index, KVLStepMode mode, float value)
{
    return roundToStep (stepFraction (index, mode, value), value);
}

float plus (float value, DVNParamStep step, int direction)
{
    return value + static_cast<float> (direction) * (static_cast<float> (step.num) / static_cast<float> (step.den));
}

float clampToRange (int index, float value)
{
    const auto& d = descriptor (index);
    if (value <= d.minValue) return d.minValue;
    if (value >= d.maxValue) return d.maxValue;
    return value;
}

// Needs a non-empty list in ascending order. With stops 0, 50 and 100, stepping up from 50 gives
// 100 and down from 30 gives 0; at either end the value stays.
float stepWithStops (const std::vector<float>& stops, float x, bool up)
{
    if (up)
    {
        for (size_t i = 0; i < stops.size(); ++i)
        {
            if (stops[i] < x)
                continue;
            if (x < stops[i])
                return stops[i];
            return i + 1 < stops.size() ? stops[i + 1] : stops.back();
        }
        return stops.back();
    }
    for (size_t i = stops.size(); i-- > 0;)
        if (stops[i] < x)
            return stops[i];
    return stops.front();
}

float stepValue (int index, KVLStepMode mode, float x, bool wrapAround, bool up)
{
    const auto& d = descriptor (index);
    const float end = up ? d.maxValue : d.minValue;
    if (wrapAround && x == end)
        return up ? d.minValue : d.maxValue;
    const auto& stops = kParamSpecs.at (static_cast<size_t> (index)).coarseSnapPoints;
    if (mode == kStepCoarse && ! stops.empty())
        return stepWithStops (stops, x, up);
    if (std::isnan (x))
        return x;

    // A range end that is not on the mode's grid (Random Smoothing's 25 with
    // coarse steps of 10) rounds to a grid value inside the range: a step
    // from there, or from between it and the end, goes to the end itself and
    // never backwards.
    const auto toward = [&] (float result)
    {
        result = clampToRange (index, result);
        if (up ? result > x : result < x)
            return result;
        return end;
    };

    // Rounding alone is the whole step when it already moves the right way: on a grid of 10, up
    // from 17 gives 20.
    const float r = roundToGrid (index, mode, x);
    if (up ? r > x : r < x)
        return toward (r);
    const float limit = roundToGrid (index, mode, end);
    if (r == limit)
        return toward (r);
    float o = r;
    // Walks in Fine steps until the rounded value changes, which copes with steps that vary along
    // the range. On a grid of 10 with Fine steps of 1, up from 20 passes 21 to 24, and 25 rounds
    // to 30.
    for (;;)
    {
        const float next = quantiseToGrid (index, kStepFine, plus (o, nextFineStep (index, up, o), up ? 1 : -1));
        const float result = roundToGrid (index, mode, next);
        if ((up ? result > r : result < r) || result == limit)
            return toward (result);
        if (next == o) // cannot move further on the Fine grid
            return toward (result);
        o = next;
    }
}
} // namespace

// The flags must match exactly, so Command with Shift gets the same mode as no modifier.
KVLStepMode stepModeForModifiers (ModifierKeys modifiers, bool coarseGranularity)
{
    const int flags = modifiers.withoutMouseButtons().getRawFlags();
    if (flags == ModifierKeys::commandModifier)
        return kStepFine;
    if (flags == ModifierKeys::shiftModifier)
        return coarseGranularity ? kStepStandard : kStepCoarse;
    return coarseGranularity ? kStepCoarse : kStepStandard;
}

DVNParamStep stepFraction (int index, KVLStepMode mode, float value)
{
    return getParamStep (static_cast<unsigned> (index), mode, value);
}

float quantiseToGrid (int index, KVLStepMode mode, float value)
{
    if (std::isnan (value))
        return value;
    if (std::isinf (value))
        return clampToRange (index, value);
    return clampToRange (index, roundToGrid (index, mode, value));
}

// Picks the step for leaving a value, which matters where the grid changes size. If the step is 1
// at 10 but 0.1 below it, going down from 10 uses 0.1 and reaches 9.9 rather than skipping to 9.
DVNParamStep nextFineStep (int index, bool up, float value)
{
    const int direction = up ? 1 : -1;
    const float e = quantiseToGrid (index, kStepFine, value);
    const DVNParamStep s = stepFraction (index, kStepFine, e);
    const float c = quantiseToGrid (index, kStepFine, clampToRange (index, plus (e, s, direction)));
    if (c == e)
        return s;
    const DVNParamStep smaller = stepFraction (index, kStepFine, c);
    if (asDouble (smaller) < asDouble (s)
        && asDouble (stepFraction (index, kStepFine, plus (e, smaller, direction))) >= asDouble (smaller))
        return smaller;
    return s;
}

float plainValueFromNormalised (int index, float normalised)
{
    return quantiseToGrid (index, kStepFine, paramValueFrom0to1Unsnapped (static_cast<unsigned> (index), normalised));
}

float stepValueUp (int index, KVLStepMode mode, float value, bool wrapAround)
{
    return stepValue (index, mode, value, wrapAround, true);
}

float stepValueDown (int index, KVLStepMode mode, float value, bool wrapAround)
{
    return stepValue (index, mode, value, wrapAround, false);
}

bool isCompatibleStep (const KVLParamSpec& spec, KVLStepMode mode, float from, float to)
{
    if (mode != kStepCoarse || spec.unitKind != kUnitNoteDivision || spec.controlKind != kControlToggleGrid)
        return true;
    float top = 0.0f;
    if (spec.index == 7) top = 8.0f;
    else if (spec.index == 3) top = 15.0f;
    else return true;
    if (! (from >= 0.0f && from <= top))
        return true;
    if (! (to >= 0.0f && to <= top))
        return false;
    // Choices three apart belong together: from 4 a Coarse step may land on 7, but not on 5 or 6.
    return static_cast<int> (from) % 3 == static_cast<int> (to) % 3;
}

DVNChecked<float> stepChoice (const KVLParamSpec& spec, KVLStepMode mode, float x, bool up, bool wrapAround,
                              const KVLValueAllowed& isAllowed)
{
    const int index = spec.index;
    const auto& d = descriptor (index);
    const auto next = [&] (float v)
    { return up ? stepValueUp (index, mode, v, wrapAround) : stepValueDown (index, mode, v, wrapAround); };
    float v = next (x);
    // Every grid value of a choice parameter is visited at most once.
    for (int guard = 0; guard < 100000; ++guard)
    {
        // Compatibility is checked against the starting x, not against the last value skipped.
        // Ending up on x itself counts as no step and returns empty.
        if (isAllowed (v) && isCompatibleStep (spec, mode, x, v))
            return v == x ? DVNChecked<float> {} : DVNChecked<float> (v);
        if (! wrapAround && (up ? v >= d.maxValue : v <= d.minValue))
            return {};
        const float after = next (v);
        // Back at x means a wrapped search has gone full circle; an unchanged v means it is stuck.
        if (after == x || after == v)
            return {};
        v = after;
    }
    return {};
}
} // namespace juce
