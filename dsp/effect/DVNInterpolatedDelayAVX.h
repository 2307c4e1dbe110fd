#pragma once
// The modulated delay line's variable read, four output samples per step in
// the lanes of an AVX register. Compiled for AVX on its own; call only on a
// processor with AVX enabled (DVNCPUDetect level 7 or above).
//
// Sample k (from 0) reads the window starting at source + i + k - anchor with
// fraction pos - i, where pos = base - delays[k] limited to [lowest,
// top - k] (NaN to lowest) and i = (unsigned int) pos, through kernel kind 0
// (8-point), 1 (6-point optimal 2x) or 2 (6-point 5th order). Every lane rounds
// exactly like the scalar kernel (separate multiplies and adds, the same
// order), so the values are the scalar read's bits.

// Writes out[0 .. m) for the largest multiple of four m <= n and returns m.
unsigned int dvnReadInterpolatedAVX(unsigned int kind, const double* source, const double* delays, double* out,
                                    unsigned int n, double base, double lowest, double top, unsigned int anchor);
