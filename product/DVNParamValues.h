#pragma once
// Plain <-> normalised parameter values, the step rule and grid snapping.
// One implementation for the DSP, the framework, the controls and the editor.
// Pure functions: no state, no allocation, no locks, no exceptions; safe on the
// audio thread. No JUCE here: the DSP layer includes this header.

#include "product/DVNParamDescriptor.h"

#include <cstdint>

// A step as an integer fraction num / den.
struct DVNParamStep
{
    int32_t num;
    int32_t den;

    double asDouble() const { return static_cast<double> (num) / static_cast<double> (den); }
};

// Step modes: 0 the grid (snapping, display, finest adjustment), 1 the normal
// increment, 2 the coarse increment.
enum DVNStepMode : int
{
    kStepModeGrid = 0,
    kStepModeNormal = 1,
    kStepModeCoarse = 2
};

// The step of a record in a step mode at plain value v (the flags refine the
// mode's fraction by the magnitude of v). An unknown mode counts as the grid.
DVNParamStep getParamStepFor (const DVNParamDescriptor& descriptor, int stepMode, float value);

// Same by parameter index; an index above 28 gives 1/1.
DVNParamStep getParamStep (unsigned index, int stepMode, float value);

// Number of decimals of the grid at value: log10 of the grid denominator,
// rounded, at least 0. An index above 28 gives 0.
int getParamGridDecimals (unsigned index, float value);

// Moves a plain value onto the record's grid (halves away from zero) and into
// its range; the bounds themselves are returned at the ends.
float snapParamValueFor (const DVNParamDescriptor& descriptor, float value);

// Same by parameter index. An index above 28 gives 0; NaN gives the default;
// infinities give the nearer bound.
float snapParamValue (unsigned index, float value);

// Plain to normalised, by the parameter's fixed curve. Not clamped for finite
// values inside or beyond the range of the linear curves; an index above 28
// gives 0; NaN gives the default's position, infinities the ends of the range.
float paramValueTo0to1 (unsigned index, float plainValue);

// Normalised to plain by the inverse curve, without snapping. The normalised
// value is limited to 0..1 first (NaN gives the default). Index above 28: 0.
float paramValueFrom0to1Unsnapped (unsigned index, float normalisedValue);

// Normalised to plain by the curve as it stands, the normalised value not
// limited either (preset values beyond 0..1 become defaults beyond the range).
// NaN gives the default; an index above 28 gives 0.
float paramValueFrom0to1Unclamped (unsigned index, float normalisedValue);

// Normalised to plain, snapped: snapParamValue (index, curve (normalised)).
float paramValueFrom0to1 (unsigned index, float normalisedValue);
