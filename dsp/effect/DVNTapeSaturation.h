#pragma once
// Saturation of the tape stage: drive and make-up targets and the residual.
//
// A channel leaves the stage as HP(g x + m t(f PE(g x))) / g^0.8: g the drive,
// m the make-up gain, t the mode's residual curve (DVNTapeCurves.h), PE the
// pre-emphasis, f the mode-switch fader and HP the output high-pass.

#include "dsp/effect/DVNTapeCurves.h"

struct DVNTapeGains
{
    double drive;
    double makeup;
};

// Targets for Analog On/Off, c = Analog Color / 100, s = Analog Saturation /
// 100. Off: drive 1, make-up 0.
DVNTapeGains tapeSaturationGains(bool on, double c, double s);

// out[i] = t(x[i]) for the curve of `mode`: linear interpolation at j = 1024 x
// + 2048, extrapolated along the end segments outside the table. out may be x.
void tapeSaturationResidual(const double* x, double* out, unsigned int n, int mode);
