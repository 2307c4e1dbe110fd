#pragma once
// The tape stage's per-mode filter sets and its frequency response.
//
// Five filter sets, each one DVNBiquad<double> cascade per channel (all
// channels get the same coefficients): the pre-emphasis of the saturation
// path (4 sections), the modulation-noise side-chain shelf (1), the
// modulation-noise band-pass (1), the hiss colour (3) and the output
// high-pass (2, a 4th-order Butterworth). Loading a set clears the first
// channel, appends the mode's designs and copies them to every other channel;
// each block then crossfades to the new coefficients at its next process.
//
// The response: the mode's stored curve (dB over absolute frequency) looked up
// at every equaliser bin and scaled by the colour factor.
//
// Mode numbers: 0 "15 IPS", 1 "7.5 IPS", 2 "Cassette"; out-of-range modes are
// clamped to that range. Loading designs only touches preallocated storage.

#include "dsp/DVNBiquad.h"

enum DVNTapeFilterSet : int
{
    kTapePreEmphasis = 0,
    kTapeSideChainShelf = 1,
    kTapeModNoiseBandPass = 2,
    kTapeHissColour = 3,
    kTapeOutputHighPass = 4
};

// Sections each set needs.
constexpr unsigned int kTapeFilterSetSections[5] = {4, 1, 1, 3, 2};

// Output high-pass cut-off per mode (Hz).
constexpr double kTapeOutputHighPassHz[3] = {18.0, 13.5, 16.25};

// A mode value (plain parameter value, truncated) limited to 0 ... 2.
int tapeModeIndex(double modeValue);

// Loads set `set` designed for `mode` into channels[0 .. numChannels-1].
// For kTapeOutputHighPass, `on` false loads no sections (pass-through).
void loadTapeFilterSet(DVNBiquad<double>* const* channels, unsigned int numChannels, int set, int mode,
                       bool on = true);

// Colour factor k of the response: c for c <= 1, 1.7034609349399998 c -
// 0.7034609349399998 above (c = Analog Color / 100).
double tapeResponseScale(double c);
// Colour weight wU in dB: 0 below c = 1, then k * 1.6645330220413117 -
// 1.6645330220413117.
double tapeColourWeight(double c);

// Per-bin response in dB: the curve of `mode` interpolated linearly at
// binFrequencies[b] * 8192 / 48000 (clamped to the curve's ends) times
// tapeResponseScale(c); all zeros when `on` is false.
void computeTapeResponse(const double* binFrequencies, double* responseDb, unsigned int numBins, bool on, int mode,
                         double c);
