#pragma once
// The step grid of the controls: which plain values a step, a drag snap or a
// typed commit may land on, and the neighbouring values of a step up or down.
// Pure functions by parameter index (0..28); message thread and render thread
// alike. The step fractions themselves come from the product's descriptors
// (product/DVNParamValues.h).

#include "product/DVNChecked.h"
#include "product/DVNParamValues.h"
#include "product/KVLParamSpec.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace juce
{
// Step modes: Fine is the parameter's finest step (its grid), Standard the
// ordinary step, Coarse the large one.
enum KVLStepMode : int
{
    kStepFine = 0,
    kStepStandard = 1,
    kStepCoarse = 2
};

// The step mode of a keyboard step or a drag: Command alone gives Fine, Shift
// alone Coarse (Standard under the coarse granularity preference), anything
// else Standard (Coarse under that preference). Mouse buttons are ignored.
KVLStepMode stepModeForModifiers (ModifierKeys modifiers, bool coarseGranularity);

// The step of a mode at a plain value.
DVNParamStep stepFraction (int index, KVLStepMode mode, float value);

// The nearest value of the mode's grid (halves away from zero), clamped to the
// range. NaN stays NaN; infinities and values too large for the grid give the
// nearer range end.
float quantiseToGrid (int index, KVLStepMode mode, float value);

// The Fine step to take from a value in one direction: a smaller step on the
// far side of a threshold is used when the value reached with it keeps it
// (stepping down from 10 on Amount reaches 9.9, not 9).
DVNParamStep nextFineStep (int index, bool up, float value);

// Normalised to plain, on the Fine grid.
float plainValueFromNormalised (int index, float normalised);

// The neighbouring value of a step: the adjacent value of the mode's grid from
// a value on it, the grid value on that side from a value between two. With
// wrapAround, a step past an end goes to the other end; Coarse steps on a
// parameter with coarse stops move between the stops. NaN is returned as is.
float stepValueUp (int index, KVLStepMode mode, float value, bool wrapAround);
float stepValueDown (int index, KVLStepMode mode, float value, bool wrapAround);

// Whether a step from one choice to another keeps its kind: Coarse steps on a
// note-division button grid stay among straight, dotted or triplet values
// (same index modulo 3). Every other step is compatible.
bool isCompatibleStep (const KVLParamSpec& spec, KVLStepMode mode, float from, float to);
// Whether a plain value may be chosen (the parameter's own test).
using KVLValueAllowed = std::function<bool (float plainValue)>;

// A step of a choice parameter: the neighbouring value, passing over values
// that are not allowed or not compatible with the step. Invalid (no change)
// when the search reaches the range end without wrapAround, or comes back to
// the starting value.
DVNChecked<float> stepChoice (const KVLParamSpec& spec, KVLStepMode mode, float value, bool up, bool wrapAround,
                              const KVLValueAllowed& isAllowed);
} // namespace juce
