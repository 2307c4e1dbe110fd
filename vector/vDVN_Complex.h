#pragma once
// vDVN_ free functions on complex vectors: interleaved/split conversion,
// magnitudes, the complex exponential, addition, multiplication and
// multiply-accumulate. No function conjugates an operand.
//
// Packed spectra: the multiply-accumulate forms that take `packed` accept the
// layout of a real-data FFT, where element 0 holds the DC value in its real
// part and the Nyquist value in its imaginary part. With packed true those two
// are accumulated as two real products; every other element as a complex one.

#include "vector/DVNTypes.h"

// ---- Conversions and magnitudes ----------------------------------------------------

// re[k] = src[2k], im[k] = src[2k+1].
void vDVN_vComplexToReal(const float* src, float* re, float* im, unsigned int n);
void vDVN_vComplexToReal(const double* src, double* re, double* im, unsigned int n);
void vDVN_vComplexToReal(const DVNComplex<float>* src, float* re, float* im, unsigned int n);
void vDVN_vComplexToReal(const DVNComplex<double>* src, double* re, double* im, unsigned int n);
void vDVN_vComplexToReal(const DVNComplex<float>* src, DVNSplitComplex<float>* dst, unsigned int n);
void vDVN_vComplexToReal(const DVNComplex<double>* src, DVNSplitComplex<double>* dst, unsigned int n);
// out[k] = (re[k], im[k]).
void vDVN_vRealToComplex(const float* re, const float* im, DVNComplex<float>* out, unsigned int n);
void vDVN_vRealToComplex(const double* re, const double* im, DVNComplex<double>* out, unsigned int n);
// out[k] = |re[k] + i im[k]|.
void vDVN_zvAbs(const float* re, const float* im, float* out, unsigned int n);
void vDVN_zvAbs(const double* re, const double* im, double* out, unsigned int n);
// outRe + i outIm = e^(re + i im); mag receives e^re. mag must differ from
// im, outRe and outIm.
void vDVN_vExpComplex(const float* re, const float* im, float* mag, float* outRe, float* outIm, unsigned int n);
void vDVN_vExpComplex(const double* re, const double* im, double* mag, double* outRe, double* outIm, unsigned int n);

// ---- Addition and multiplication -----------------------------------------------------

void vDVN_zvAdd(const float* ar, const float* ai, const float* br, const float* bi, float* cr, float* ci, unsigned int n);
void vDVN_zvAdd(const double* ar, const double* ai, const double* br, const double* bi, double* cr, double* ci, unsigned int n);
void vDVN_zvMul(const DVNComplex<float>* a, const DVNComplex<float>* b, DVNComplex<float>* c, unsigned int n);
void vDVN_zvMul(const DVNComplex<double>* a, const DVNComplex<double>* b, DVNComplex<double>* c, unsigned int n);
// c's arrays are written; the records themselves are not changed.
void vDVN_zvMul(const DVNSplitComplex<float>* a, const DVNSplitComplex<float>* b, const DVNSplitComplex<float>* c, unsigned int n);
void vDVN_zvMul(const DVNSplitComplex<double>* a, const DVNSplitComplex<double>* b, const DVNSplitComplex<double>* c, unsigned int n);
// io = io * b.
void vDVN_zvMul(DVNSplitComplex<float>* io, const DVNSplitComplex<float>* b, unsigned int n);
void vDVN_zvMul(DVNSplitComplex<double>* io, const DVNSplitComplex<double>* b, unsigned int n);
void vDVN_zvMul(const float* ar, const float* ai, const float* br, const float* bi, float* cr, float* ci, unsigned int n);
void vDVN_zvMul(const double* ar, const double* ai, const double* br, const double* bi, double* cr, double* ci, unsigned int n);

// ---- Multiply-accumulate: c = c + a*b ---------------------------------------------------

void vDVN_zvMulAdd(const DVNComplex<float>* a, const DVNComplex<float>* b, DVNComplex<float>* c, unsigned int n);
void vDVN_zvMulAdd(const DVNComplex<double>* a, const DVNComplex<double>* b, DVNComplex<double>* c, unsigned int n);
void vDVN_zvMulAdd(const float* ar, const float* ai, const float* br, const float* bi, float* cr, float* ci, unsigned int n, bool packed);
void vDVN_zvMulAdd(const double* ar, const double* ai, const double* br, const double* bi, double* cr, double* ci, unsigned int n, bool packed);
void vDVN_zvMulAdd(const DVNSplitComplex<float>* a, const DVNSplitComplex<float>* b, DVNSplitComplex<float>* c, unsigned int n, bool packed);
void vDVN_zvMulAdd(const DVNSplitComplex<double>* a, const DVNSplitComplex<double>* b, DVNSplitComplex<double>* c, unsigned int n, bool packed);
// c1 = c1 + a1*b and c2 = c2 + a2*b in one pass; b is shared (5th and 6th arguments).
void vDVN_zvMulAdd2(const float* a1r, const float* a1i, const float* a2r, const float* a2i, const float* br, const float* bi,
                    float* c1r, float* c1i, float* c2r, float* c2i, unsigned int n, bool packed);
void vDVN_zvMulAdd2(const double* a1r, const double* a1i, const double* a2r, const double* a2i, const double* br, const double* bi,
                    double* c1r, double* c1i, double* c2r, double* c2i, unsigned int n, bool packed);
