#pragma once
// Our own implementation of the platform vector routines the library relies on:
// vDSP (element-wise arithmetic, reductions, conversions, tables, convolution,
// complex helpers and the radix-2 FFTs), vForce (element-wise elementary
// functions) and the two BLAS copies. Same names, types and argument orders
// as the platform's, so on a platform that ships them the real routines can
// take this layer's place.
//
// Conventions shared by every routine here:
// - vDSP routines take inputs, then outputs, then the count; every array is
//   followed by its stride (element distance, negative allowed: array[i * stride]
//   is element i, so a negative stride walks down from the given address).
//   Scalars are passed by address.
// - Every element-wise routine may be called in place (output equal to an input).
// - vForce routines take (out, in..., const int* count).
// - The FFTs run on FFTW 3. All planning happens in vDSP_create_fftsetup[D];
//   executing never allocates or locks. A setup owns its work buffers, so one
//   setup must not execute on two threads at the same time (distinct setups
//   are independent). Creating and destroying setups is thread-safe.

#include <cstddef>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned long vDSP_Length;
typedef long vDSP_Stride;

typedef struct DSPComplex
{
    float real;
    float imag;
} DSPComplex;

typedef struct DSPSplitComplex
{
    float* realp;
    float* imagp;
} DSPSplitComplex;

typedef struct DSPDoubleComplex
{
    double real;
    double imag;
} DSPDoubleComplex;

typedef struct DSPDoubleSplitComplex
{
    double* realp;
    double* imagp;
} DSPDoubleSplitComplex;

typedef struct OpaqueFFTSetup* FFTSetup;
typedef struct OpaqueFFTSetupD* FFTSetupD;

typedef int FFTDirection;
typedef int FFTRadix;
enum
{
    kFFTDirection_Forward = +1,
    kFFTDirection_Inverse = -1
};
enum
{
    kFFTRadix2 = 0,
    kFFTRadix3 = 1,
    kFFTRadix5 = 2
};

// Flags of vDSP_hann_window.
enum
{
    vDSP_HANN_DENORM = 0, // w[n] = 0.5 * (1 - cos(2 pi n / N))
    vDSP_HALF_WINDOW = 1, // only the first (N + 1) / 2 values are written
    vDSP_HANN_NORM = 2    // sqrt(2/3) * (1 - cos(2 pi n / N)): unit mean square
};

// ---------------------------------------------------------------------------
// FFT set-ups and transforms (radix 2 only; 2^log2n points).
// A set-up made for log2n serves every transform length up to 2^log2n.
// Returns null for a radix other than kFFTRadix2, an unsupported size or when
// FFTW cannot plan.
FFTSetup vDSP_create_fftsetup(vDSP_Length log2n, FFTRadix radix);
FFTSetupD vDSP_create_fftsetupD(vDSP_Length log2n, FFTRadix radix);
void vDSP_destroy_fftsetup(FFTSetup setup);
void vDSP_destroy_fftsetupD(FFTSetupD setup);

// Complex transforms on split data: forward unscaled (X), inverse N * x.
// zip: in place on c. zop: from a to c (c may equal a).
// Names ending in t take a scratch buffer, which this implementation does not
// need (the set-up holds its own); it may be any pointer pair.
void vDSP_fft_zip(FFTSetup setup, const DSPSplitComplex* c, vDSP_Stride strideC, vDSP_Length log2n, FFTDirection direction);
void vDSP_fft_zipD(FFTSetupD setup, const DSPDoubleSplitComplex* c, vDSP_Stride strideC, vDSP_Length log2n, FFTDirection direction);
void vDSP_fft_zipt(FFTSetup setup, const DSPSplitComplex* c, vDSP_Stride strideC, const DSPSplitComplex* scratch, vDSP_Length log2n, FFTDirection direction);
void vDSP_fft_ziptD(FFTSetupD setup, const DSPDoubleSplitComplex* c, vDSP_Stride strideC, const DSPDoubleSplitComplex* scratch, vDSP_Length log2n, FFTDirection direction);
void vDSP_fft_zop(FFTSetup setup, const DSPSplitComplex* a, vDSP_Stride strideA, const DSPSplitComplex* c, vDSP_Stride strideC, vDSP_Length log2n, FFTDirection direction);
void vDSP_fft_zopD(FFTSetupD setup, const DSPDoubleSplitComplex* a, vDSP_Stride strideA, const DSPDoubleSplitComplex* c, vDSP_Stride strideC, vDSP_Length log2n, FFTDirection direction);
void vDSP_fft_zopt(FFTSetup setup, const DSPSplitComplex* a, vDSP_Stride strideA, const DSPSplitComplex* c, vDSP_Stride strideC, const DSPSplitComplex* scratch, vDSP_Length log2n, FFTDirection direction);
void vDSP_fft_zoptD(FFTSetupD setup, const DSPDoubleSplitComplex* a, vDSP_Stride strideA, const DSPDoubleSplitComplex* c, vDSP_Stride strideC, const DSPDoubleSplitComplex* scratch, vDSP_Length log2n, FFTDirection direction);

// Real transforms of N = 2^log2n values held as N/2 split pairs (as packed by
// vDSP_ctoz: realp[k] = x[2k], imagp[k] = x[2k+1]).
// Forward: 2 * DFT in packed form: realp[0] = 2 X[0] (DC), imagp[0] = 2 X[N/2]
// (Nyquist), realp[k] + i imagp[k] = 2 X[k] for 0 < k < N/2.
// Inverse: from such a packed spectrum Y, N times its inverse DFT (so Y = X
// gives N * x), again packed as pairs.
void vDSP_fft_zrip(FFTSetup setup, const DSPSplitComplex* c, vDSP_Stride strideC, vDSP_Length log2n, FFTDirection direction);
void vDSP_fft_zripD(FFTSetupD setup, const DSPDoubleSplitComplex* c, vDSP_Stride strideC, vDSP_Length log2n, FFTDirection direction);
void vDSP_fft_zript(FFTSetup setup, const DSPSplitComplex* c, vDSP_Stride strideC, const DSPSplitComplex* scratch, vDSP_Length log2n, FFTDirection direction);
void vDSP_fft_zriptD(FFTSetupD setup, const DSPDoubleSplitComplex* c, vDSP_Stride strideC, const DSPDoubleSplitComplex* scratch, vDSP_Length log2n, FFTDirection direction);
void vDSP_fft_zrop(FFTSetup setup, const DSPSplitComplex* a, vDSP_Stride strideA, const DSPSplitComplex* c, vDSP_Stride strideC, vDSP_Length log2n, FFTDirection direction);
void vDSP_fft_zropD(FFTSetupD setup, const DSPDoubleSplitComplex* a, vDSP_Stride strideA, const DSPDoubleSplitComplex* c, vDSP_Stride strideC, vDSP_Length log2n, FFTDirection direction);
void vDSP_fft_zropt(FFTSetup setup, const DSPSplitComplex* a, vDSP_Stride strideA, const DSPSplitComplex* c, vDSP_Stride strideC, const DSPSplitComplex* scratch, vDSP_Length log2n, FFTDirection direction);
void vDSP_fft_zroptD(FFTSetupD setup, const DSPDoubleSplitComplex* a, vDSP_Stride strideA, const DSPDoubleSplitComplex* c, vDSP_Stride strideC, const DSPDoubleSplitComplex* scratch, vDSP_Length log2n, FFTDirection direction);

// ---------------------------------------------------------------------------
// Interleaved <-> split. The interleaved stride counts scalars (2 = adjacent
// complex values) and must be even; the split stride counts elements.
void vDSP_ctoz(const DSPComplex* c, vDSP_Stride strideC, const DSPSplitComplex* z, vDSP_Stride strideZ, vDSP_Length n);
void vDSP_ctozD(const DSPDoubleComplex* c, vDSP_Stride strideC, const DSPDoubleSplitComplex* z, vDSP_Stride strideZ, vDSP_Length n);
void vDSP_ztoc(const DSPSplitComplex* z, vDSP_Stride strideZ, DSPComplex* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_ztocD(const DSPDoubleSplitComplex* z, vDSP_Stride strideZ, DSPDoubleComplex* c, vDSP_Stride strideC, vDSP_Length n);

// Complex split arithmetic.
// zvabs: c = |a|.
void vDSP_zvabs(const DSPSplitComplex* a, vDSP_Stride strideA, float* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_zvabsD(const DSPDoubleSplitComplex* a, vDSP_Stride strideA, double* c, vDSP_Stride strideC, vDSP_Length n);
// zvmul: c = a * b; with conjugate == -1, c = conj(a) * b (any other flag, 0
// and 1 included, gives the plain product).
void vDSP_zvmul(const DSPSplitComplex* a, vDSP_Stride strideA, const DSPSplitComplex* b, vDSP_Stride strideB, const DSPSplitComplex* c, vDSP_Stride strideC, vDSP_Length n, int conjugate);
void vDSP_zvmulD(const DSPDoubleSplitComplex* a, vDSP_Stride strideA, const DSPDoubleSplitComplex* b, vDSP_Stride strideB, const DSPDoubleSplitComplex* c, vDSP_Stride strideC, vDSP_Length n, int conjugate);

// ---------------------------------------------------------------------------
// Element-wise arithmetic (all may run in place).
// vadd: c = a + b.
void vDSP_vadd(const float* a, vDSP_Stride strideA, const float* b, vDSP_Stride strideB, float* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vaddD(const double* a, vDSP_Stride strideA, const double* b, vDSP_Stride strideB, double* c, vDSP_Stride strideC, vDSP_Length n);
// vaddi: c = a + b in 32-bit integers (wrapping).
void vDSP_vaddi(const int* a, vDSP_Stride strideA, const int* b, vDSP_Stride strideB, int* c, vDSP_Stride strideC, vDSP_Length n);
// vdiv: the DIVISOR comes first: c = a / b with b the first argument.
void vDSP_vdiv(const float* b, vDSP_Stride strideB, const float* a, vDSP_Stride strideA, float* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vdivD(const double* b, vDSP_Stride strideB, const double* a, vDSP_Stride strideA, double* c, vDSP_Stride strideC, vDSP_Length n);
// vmax / vmin: c = the larger / smaller of a and b.
void vDSP_vmax(const float* a, vDSP_Stride strideA, const float* b, vDSP_Stride strideB, float* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vmaxD(const double* a, vDSP_Stride strideA, const double* b, vDSP_Stride strideB, double* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vmin(const float* a, vDSP_Stride strideA, const float* b, vDSP_Stride strideB, float* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vminD(const double* a, vDSP_Stride strideA, const double* b, vDSP_Stride strideB, double* c, vDSP_Stride strideC, vDSP_Length n);
// vmaxmg: c = the larger of |a| and |b|.
void vDSP_vmaxmg(const float* a, vDSP_Stride strideA, const float* b, vDSP_Stride strideB, float* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vmaxmgD(const double* a, vDSP_Stride strideA, const double* b, vDSP_Stride strideB, double* c, vDSP_Stride strideC, vDSP_Length n);
// vdist: c = sqrt(a * a + b * b).
void vDSP_vdist(const float* a, vDSP_Stride strideA, const float* b, vDSP_Stride strideB, float* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vdistD(const double* a, vDSP_Stride strideA, const double* b, vDSP_Stride strideB, double* c, vDSP_Stride strideC, vDSP_Length n);
// vsdiv: c = a / *s.
void vDSP_vsdiv(const float* a, vDSP_Stride strideA, const float* s, float* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vsdivD(const double* a, vDSP_Stride strideA, const double* s, double* c, vDSP_Stride strideC, vDSP_Length n);
// vsmsa: d = a * *mul + *add.
void vDSP_vsmsa(const float* a, vDSP_Stride strideA, const float* mul, const float* add, float* d, vDSP_Stride strideD, vDSP_Length n);
void vDSP_vsmsaD(const double* a, vDSP_Stride strideA, const double* mul, const double* add, double* d, vDSP_Stride strideD, vDSP_Length n);
// vasm: d = (a + b) * *s.
void vDSP_vasm(const float* a, vDSP_Stride strideA, const float* b, vDSP_Stride strideB, const float* s, float* d, vDSP_Stride strideD, vDSP_Length n);
void vDSP_vasmD(const double* a, vDSP_Stride strideA, const double* b, vDSP_Stride strideB, const double* s, double* d, vDSP_Stride strideD, vDSP_Length n);
// vmsb: d = a * b - c.
void vDSP_vmsb(const float* a, vDSP_Stride strideA, const float* b, vDSP_Stride strideB, const float* c, vDSP_Stride strideC, float* d, vDSP_Stride strideD, vDSP_Length n);
void vDSP_vmsbD(const double* a, vDSP_Stride strideA, const double* b, vDSP_Stride strideB, const double* c, vDSP_Stride strideC, double* d, vDSP_Stride strideD, vDSP_Length n);
// vintb: d = a + *t * (b - a).
void vDSP_vintb(const float* a, vDSP_Stride strideA, const float* b, vDSP_Stride strideB, const float* t, float* d, vDSP_Stride strideD, vDSP_Length n);
void vDSP_vintbD(const double* a, vDSP_Stride strideA, const double* b, vDSP_Stride strideB, const double* t, double* d, vDSP_Stride strideD, vDSP_Length n);
// vneg: c = -a. vabs: c = |a|.
void vDSP_vneg(const float* a, vDSP_Stride strideA, float* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vnegD(const double* a, vDSP_Stride strideA, double* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vabs(const float* a, vDSP_Stride strideA, float* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vabsD(const double* a, vDSP_Stride strideA, double* c, vDSP_Stride strideC, vDSP_Length n);
// vfrac: c = a - trunc(a) (the sign of a).
void vDSP_vfrac(const float* a, vDSP_Stride strideA, float* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vfracD(const double* a, vDSP_Stride strideA, double* c, vDSP_Stride strideC, vDSP_Length n);

// Clipping and thresholds.
// vclip: d = a limited to [*lo, *hi].
void vDSP_vclip(const float* a, vDSP_Stride strideA, const float* lo, const float* hi, float* d, vDSP_Stride strideD, vDSP_Length n);
void vDSP_vclipD(const double* a, vDSP_Stride strideA, const double* lo, const double* hi, double* d, vDSP_Stride strideD, vDSP_Length n);
// vthr: c = a when a >= *t, else *t.
void vDSP_vthr(const float* a, vDSP_Stride strideA, const float* t, float* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vthrD(const double* a, vDSP_Stride strideA, const double* t, double* c, vDSP_Stride strideC, vDSP_Length n);
// vthres: c = a when a >= *t, else 0.
void vDSP_vthres(const float* a, vDSP_Stride strideA, const float* t, float* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vthresD(const double* a, vDSP_Stride strideA, const double* t, double* c, vDSP_Stride strideC, vDSP_Length n);
// vthrsc: d = +*s when a >= *t, else -*s.
void vDSP_vthrsc(const float* a, vDSP_Stride strideA, const float* t, const float* s, float* d, vDSP_Stride strideD, vDSP_Length n);
void vDSP_vthrscD(const double* a, vDSP_Stride strideA, const double* t, const double* s, double* d, vDSP_Stride strideD, vDSP_Length n);

// ---------------------------------------------------------------------------
// Reductions. Index searches store the first extreme met in scan order, as
// (element count) * stride; with a negative stride that is a negative number
// in the unsigned length type. For n = 0: sums and means store 0, maxv -inf,
// minv +inf, maxmgv 0, and the index searches index 0.
void vDSP_sve(const float* a, vDSP_Stride strideA, float* sum, vDSP_Length n);
void vDSP_sveD(const double* a, vDSP_Stride strideA, double* sum, vDSP_Length n);
void vDSP_meanv(const float* a, vDSP_Stride strideA, float* mean, vDSP_Length n);
void vDSP_meanvD(const double* a, vDSP_Stride strideA, double* mean, vDSP_Length n);
// rmsqv: sqrt(sum of a^2 / n).
void vDSP_rmsqv(const float* a, vDSP_Stride strideA, float* rms, vDSP_Length n);
void vDSP_rmsqvD(const double* a, vDSP_Stride strideA, double* rms, vDSP_Length n);
void vDSP_maxv(const float* a, vDSP_Stride strideA, float* max, vDSP_Length n);
void vDSP_maxvD(const double* a, vDSP_Stride strideA, double* max, vDSP_Length n);
void vDSP_minv(const float* a, vDSP_Stride strideA, float* min, vDSP_Length n);
void vDSP_minvD(const double* a, vDSP_Stride strideA, double* min, vDSP_Length n);
void vDSP_maxmgv(const float* a, vDSP_Stride strideA, float* maxMag, vDSP_Length n);
void vDSP_maxmgvD(const double* a, vDSP_Stride strideA, double* maxMag, vDSP_Length n);
void vDSP_maxvi(const float* a, vDSP_Stride strideA, float* max, vDSP_Length* index, vDSP_Length n);
void vDSP_maxviD(const double* a, vDSP_Stride strideA, double* max, vDSP_Length* index, vDSP_Length n);
void vDSP_minvi(const float* a, vDSP_Stride strideA, float* min, vDSP_Length* index, vDSP_Length n);
void vDSP_minviD(const double* a, vDSP_Stride strideA, double* min, vDSP_Length* index, vDSP_Length n);
void vDSP_maxmgvi(const float* a, vDSP_Stride strideA, float* maxMag, vDSP_Length* index, vDSP_Length n);
void vDSP_maxmgviD(const double* a, vDSP_Stride strideA, double* maxMag, vDSP_Length* index, vDSP_Length n);

// ---------------------------------------------------------------------------
// Conversions.
// vflt32: int -> real.
void vDSP_vflt32(const int* a, vDSP_Stride strideA, float* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vflt32D(const int* a, vDSP_Stride strideA, double* c, vDSP_Stride strideC, vDSP_Length n);
// vfix32 / vfix16 truncate toward zero; vfixr32 / vfixr16 round to nearest
// (halves to even). Values beyond the integer range saturate; NaN gives 0.
void vDSP_vfix32(const float* a, vDSP_Stride strideA, int* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vfix32D(const double* a, vDSP_Stride strideA, int* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vfixr32(const float* a, vDSP_Stride strideA, int* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vfixr32D(const double* a, vDSP_Stride strideA, int* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vfix16(const float* a, vDSP_Stride strideA, short* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vfix16D(const double* a, vDSP_Stride strideA, short* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vfixr16(const float* a, vDSP_Stride strideA, short* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vfixr16D(const double* a, vDSP_Stride strideA, short* c, vDSP_Stride strideC, vDSP_Length n);
// vspdp: float -> double (exact); vdpsp: double -> float (rounded).
void vDSP_vspdp(const float* a, vDSP_Stride strideA, double* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vdpsp(const double* a, vDSP_Stride strideA, float* c, vDSP_Stride strideC, vDSP_Length n);

// ---------------------------------------------------------------------------
// Filling, clearing, reversing, ramps.
void vDSP_vclr(float* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vclrD(double* c, vDSP_Stride strideC, vDSP_Length n);
// vfilli: c = *value.
void vDSP_vfilli(const int* value, int* c, vDSP_Stride strideC, vDSP_Length n);
// vrvrs: reverses the n strided elements in place.
void vDSP_vrvrs(float* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vrvrsD(double* c, vDSP_Stride strideC, vDSP_Length n);
// vramp: c[i] = *start + i * *step.
void vDSP_vramp(const float* start, const float* step, float* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vrampD(const double* start, const double* step, double* c, vDSP_Stride strideC, vDSP_Length n);

// ---------------------------------------------------------------------------
// Tables and interpolation. Positions index a table with unit spacing.
// vindex: c[i] = table[trunc(pos[i])]; the caller keeps positions inside.
void vDSP_vindex(const float* table, const float* pos, vDSP_Stride stridePos, float* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vindexD(const double* table, const double* pos, vDSP_Stride stridePos, double* c, vDSP_Stride strideC, vDSP_Length n);
// vlint: linear interpolation between table[j] and table[j + 1], j = trunc(pos).
// Positions below 0 give table[0], positions with j >= tableLength - 1 give
// table[tableLength - 1].
void vDSP_vlint(const float* table, const float* pos, vDSP_Stride stridePos, float* c, vDSP_Stride strideC, vDSP_Length n, vDSP_Length tableLength);
void vDSP_vlintD(const double* table, const double* pos, vDSP_Stride stridePos, double* c, vDSP_Stride strideC, vDSP_Length n, vDSP_Length tableLength);
// vqint: quadratic interpolation through table[j - 1], table[j], table[j + 1],
// j = trunc(pos), f = pos - j:
//   c = table[j-1] (f^2 - f) / 2 + table[j] (1 - f^2) + table[j+1] (f^2 + f) / 2.
// j is limited to [1, tableLength - 2] (f is then taken from that j).
void vDSP_vqint(const float* table, const float* pos, vDSP_Stride stridePos, float* c, vDSP_Stride strideC, vDSP_Length n, vDSP_Length tableLength);
void vDSP_vqintD(const double* table, const double* pos, vDSP_Stride stridePos, double* c, vDSP_Stride strideC, vDSP_Length n, vDSP_Length tableLength);
// vtabi: position p = *scale * a + *offset; p < 0 gives table[0], p >= M - 1
// gives table[M - 1], otherwise linear interpolation.
void vDSP_vtabi(const float* a, vDSP_Stride strideA, const float* scale, const float* offset, const float* table, vDSP_Length tableLength, float* d, vDSP_Stride strideD, vDSP_Length n);
void vDSP_vtabiD(const double* a, vDSP_Stride strideA, const double* scale, const double* offset, const double* table, vDSP_Length tableLength, double* d, vDSP_Stride strideD, vDSP_Length n);

// ---------------------------------------------------------------------------
// Running operations.
// vrsum: c[0] = 0, c[i] = c[i - 1] + *weight * a[i] (a[0] is not used).
void vDSP_vrsum(const float* a, vDSP_Stride strideA, const float* weight, float* c, vDSP_Stride strideC, vDSP_Length n);
void vDSP_vrsumD(const double* a, vDSP_Stride strideA, const double* weight, double* c, vDSP_Stride strideC, vDSP_Length n);
// vswsum: c[i] = a[i] + ... + a[i + window - 1]; a holds n + window - 1 values.
void vDSP_vswsum(const float* a, vDSP_Stride strideA, float* c, vDSP_Stride strideC, vDSP_Length n, vDSP_Length window);
void vDSP_vswsumD(const double* a, vDSP_Stride strideA, double* c, vDSP_Stride strideC, vDSP_Length n, vDSP_Length window);

// ---------------------------------------------------------------------------
// Convolution / correlation: c[k] = sum over p < filterLength of
// a[(k + p) * strideA] * f[p * strideF], k < n. With strideF = 1 this is a
// correlation; pointing f at the filter's last tap with strideF = -1 makes it
// a convolution. a holds n + filterLength - 1 values.
void vDSP_conv(const float* a, vDSP_Stride strideA, const float* f, vDSP_Stride strideF, float* c, vDSP_Stride strideC, vDSP_Length n, vDSP_Length filterLength);
void vDSP_convD(const double* a, vDSP_Stride strideA, const double* f, vDSP_Stride strideF, double* c, vDSP_Stride strideC, vDSP_Length n, vDSP_Length filterLength);

// Windows: periodic Hann of length n (flags above).
void vDSP_hann_window(float* c, vDSP_Length n, int flags);
void vDSP_hann_windowD(double* c, vDSP_Length n, int flags);

// ---------------------------------------------------------------------------
// vForce: (out, in..., const int* count); each may run in place.
void vvsinf(float* y, const float* x, const int* n);
void vvsin(double* y, const double* x, const int* n);
void vvcosf(float* y, const float* x, const int* n);
void vvcos(double* y, const double* x, const int* n);
// vvsincos: sine into the first array, cosine into the second.
void vvsincosf(float* sinOut, float* cosOut, const float* x, const int* n);
void vvsincos(double* sinOut, double* cosOut, const double* x, const int* n);
void vvatanf(float* y, const float* x, const int* n);
void vvatan(double* y, const double* x, const int* n);
// vvatan2: z = atan2(y, x).
void vvatan2f(float* z, const float* y, const float* x, const int* n);
void vvatan2(double* z, const double* y, const double* x, const int* n);
void vvexpf(float* y, const float* x, const int* n);
void vvexp(double* y, const double* x, const int* n);
void vvlogf(float* y, const float* x, const int* n);
void vvlog(double* y, const double* x, const int* n);
// vvpow: z = x ^ y (note: the exponent comes before the base).
void vvpowf(float* z, const float* y, const float* x, const int* n);
void vvpow(double* z, const double* y, const double* x, const int* n);
// vvcopysign: z = the magnitude of y with the sign of x.
void vvcopysignf(float* z, const float* y, const float* x, const int* n);
void vvcopysign(double* z, const double* y, const double* x, const int* n);
void vvsqrtf(float* y, const float* x, const int* n);
void vvsqrt(double* y, const double* x, const int* n);
void vvrsqrtf(float* y, const float* x, const int* n);
void vvrsqrt(double* y, const double* x, const int* n);
void vvfloorf(float* y, const float* x, const int* n);
void vvfloor(double* y, const double* x, const int* n);
// vvnint: nearest integer, halves to even.
void vvnintf(float* y, const float* x, const int* n);
void vvnint(double* y, const double* x, const int* n);

// ---------------------------------------------------------------------------
// BLAS copies: y[i] = x[i] with the usual BLAS increments (a negative
// increment walks the vector from its far end: element i is at
// x[(n - 1 - i) * -inc]). n <= 0 copies nothing.
void cblas_scopy(const int n, const float* x, const int incX, float* y, const int incY);
void cblas_dcopy(const int n, const double* x, const int incX, double* y, const int incY);

#ifdef __cplusplus
} // extern "C"
#endif
