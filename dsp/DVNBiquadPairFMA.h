#pragma once
// Two channels through one biquad cascade (the same coefficients, separate
// states) in two lanes, each lane in the fused order of the wide kernel
// classes' vBiquadProcess:
//     y = fma(b0, x, s1); s1 = fma(-a1, y, fma(b1, x, s2)); s2 = fma(b2, x, -(a2*y)).
// Compiled with FMA3: call it only while a kernel class with FMA3 is active.

void dvnBiquadPairFused(double* x0, double* x1, unsigned int n, const double* coefficients, double* states0,
                        double* states1, unsigned int numSections);
