#pragma once
// vDVN_ free functions: clipping and thresholds, folding and wrapping, periodic
// shapes of a phase in cycles, waveshaping, subnormal removal, Hann windows,
// convolution, filter-and-decimate and Butterworth / Linkwitz-Riley magnitude
// responses. (The biquad cascade vDVN_vBiquadProcess lives in DVNBiquad.h.)

#include "vector/vDVN_Arithmetic.h"

// ---- Clipping, thresholds, sign --------------------------------------------------------

void vDVN_vClip(const float* a, float* out, unsigned int n); // limited to [-1, 1]
void vDVN_vClip(const double* a, double* out, unsigned int n);
void vDVN_vClip(const float* a, float lo, float hi, float* out, unsigned int n);
void vDVN_vClip(const double* a, double lo, double hi, double* out, unsigned int n);
// a when a >= t, else t (zeroBelow false) or 0 (zeroBelow true).
void vDVN_vThreshold(const float* a, float t, float* out, unsigned int n, bool zeroBelow);
void vDVN_vThreshold(const double* a, double t, double* out, unsigned int n, bool zeroBelow);
// +c when a >= t, else -c.
void vDVN_vThreshSignedConst(const float* a, float t, float c, float* out, unsigned int n);
void vDVN_vThreshSignedConst(const double* a, double t, double c, double* out, unsigned int n);
// Magnitude raised to at least t, sign kept.
void vDVN_vSignedThreshold(const float* a, float t, float* out, unsigned int n);
void vDVN_vSignedThreshold(const double* a, double t, double* out, unsigned int n);
// pos = the non-negative part, neg = the negative part (as magnitudes when negate).
void vDVN_vSignSplit(const float* a, float* pos, float* neg, unsigned int n, bool negate);
void vDVN_vSignSplit(const double* a, double* pos, double* neg, unsigned int n, bool negate);
// +0 for zeros and subnormals, everything else unchanged; out may be a.
void vDVN_vUndenormalize(const float* a, float* out, unsigned int n);
void vDVN_vUndenormalize(const double* a, double* out, unsigned int n);

// ---- Folding and wrapping ---------------------------------------------------------------

void vDVN_vClipWrapI(const float* a, float* out, unsigned int n);  // a - trunc(a)
void vDVN_vClipWrapI(const double* a, double* out, unsigned int n);
void vDVN_vClipWrapII(const float* a, float* out, unsigned int n); // a - 2 round(a/2)
void vDVN_vClipWrapII(const double* a, double* out, unsigned int n);
void vDVN_vClipMirror(const float* a, float* out, unsigned int n); // |a - 2 round(a/2)| with the sign of a
void vDVN_vClipMirror(const double* a, double* out, unsigned int n);
// m * frac(a / m): a reduced modulo m, keeping the sign of a.
void vDVN_vPhaseWrap(const float* a, float m, float* out, unsigned int n);
void vDVN_vPhaseWrap(const double* a, double m, double* out, unsigned int n);
void vDVN_vConstantMod(const float* a, float m, float* out, unsigned int n);
void vDVN_vConstantMod(const double* a, double m, double* out, unsigned int n);
// On return x[i] is 0 where x[i] >= *t and x[i] - *t elsewhere;
// s[i] = x[i] + *w - 2 max(x[i], *t) (entry values); *w is negated in place.
void vDVN_vWrapGreaterThan(float* x, float* t, float* w, float* s, unsigned int n);
void vDVN_vWrapGreaterThan(double* x, double* t, double* w, double* s, unsigned int n);

// ---- Periodic shapes of a phase in cycles, waveshaper -----------------------------------

// Triangle wave of rate*a with peak amplitude.
void vDVN_vTri(const float* a, float amplitude, float rate, float* out, unsigned int n);
void vDVN_vTri(const double* a, double amplitude, double rate, double* out, unsigned int n);
// Triangle wave: 0 at integers, 1 at half-integers.
void vDVN_vTriNorm(const float* a, float* out, unsigned int n);
void vDVN_vTriNorm(const double* a, double* out, unsigned int n);
// round(frac(a + 0.25)): 1 between a quarter and three quarters of a cycle.
void vDVN_vSquareNorm(float* a, float* out, unsigned int n);
void vDVN_vSquareNorm(double* a, double* out, unsigned int n);
// round(triNorm(a)^bias[i]): a square wave whose duty cycle follows bias.
void vDVN_vSquareNormBiased(float* a, float* out, float* bias, unsigned int n);
void vDVN_vSquareNormBiased(double* a, double* out, double* bias, unsigned int n);
// 0.5 - 0.5 cos(2 pi a).
void vDVN_vSineNorm(const float* a, float* out, unsigned int n);
void vDVN_vSineNorm(const double* a, double* out, unsigned int n);
// (2k/pi) atan(a pi / (2k)): slope 1 at 0, approaching +-k; k must not be 0.
void vDVN_vWaveshapeAtan(const double* a, double k, double* out, unsigned int n);

// ---- Windows, convolution, decimation ------------------------------------------------------

// Periodic Hann window of length n; times 2 for vDVN_vHann_UnityMean.
void vDVN_vHann(float* w, unsigned int n, vDVN_vHann_Type type);
void vDVN_vHann(double* w, unsigned int n, vDVN_vHann_Type type);
// Y[k*IY] = sum_p A[(k+p)*IA] * F[p*IF], k < N, p < P.
void vDVN_vConv(const float* A, int IA, const float* F, int IF, float* Y, int IY, unsigned int N, unsigned int P);
void vDVN_vConv(const double* A, int IA, const double* F, int IF, double* Y, int IY, unsigned int N, unsigned int P);
// out[k] = sum_p input[k*factor + p] * filter[p], k < n.
void vDVN_vDownsample(const float* input, int factor, const float* filter, unsigned int filterLength, float* out, unsigned int n);
void vDVN_vDownsample(const double* input, int factor, const double* filter, unsigned int filterLength, double* out, unsigned int n);
void vDVN_vDownsample2(const float* input1, const float* input2, int factor, const float* filter, unsigned int filterLength,
                       float* out1, float* out2, unsigned int n);
void vDVN_vDownsample2(const double* input1, const double* input2, int factor, const double* filter, unsigned int filterLength,
                       double* out1, double* out2, unsigned int n);

// ---- Filter magnitude responses at the frequencies f --------------------------------------

// 1 / sqrt(1 + r^(2 order)), r = f/fc (low-pass) or fc/f (high-pass).
void vDVN_vButterworthResp(float fc, float order, bool highpass, const float* f, float* out, unsigned int n);
void vDVN_vButterworthResp(double fc, double order, bool highpass, const double* f, double* out, unsigned int n);
// 1 / (1 + r^order): the Butterworth response of half the order, squared.
void vDVN_vLinkwitzRileyResp(float fc, float order, bool highpass, const float* f, float* out, unsigned int n);
void vDVN_vLinkwitzRileyResp(double fc, double order, bool highpass, const double* f, double* out, unsigned int n);
