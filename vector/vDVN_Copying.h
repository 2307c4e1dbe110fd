#pragma once
// vDVN_ free functions: copying and type conversion, clearing, filling,
// swapping, reversing and rotating, ramps and range mapping, table lookup and
// interpolation, running sums and maxima.

#include "vector/DVNTypes.h"
#include "vector/vDVN_Arithmetic.h"

// ---- Copying and conversion ------------------------------------------------------

// Same type: block copy; the arrays must not overlap.
void vDVN_vCopy(const float* src, float* dst, unsigned int n);
void vDVN_vCopy(const double* src, double* dst, unsigned int n);
void vDVN_vCopy(const int* src, int* dst, unsigned int n);
void vDVN_vCopy(const unsigned int* src, unsigned int* dst, unsigned int n);
void vDVN_vCopy(const unsigned long* src, unsigned long* dst, unsigned int n);
void vDVN_vCopy(const short* src, short* dst, unsigned int n);
void vDVN_vCopy(const char* src, char* dst, unsigned int n);
void vDVN_vCopy(const bool* src, bool* dst, unsigned int n);
// Strided copy, dst[i*dstStride] = src[i*srcStride].
void vDVN_vCopy(const float* src, unsigned int srcStride, float* dst, unsigned int dstStride, unsigned int n);
void vDVN_vCopy(const double* src, unsigned int srcStride, double* dst, unsigned int dstStride, unsigned int n);
// int to real.
void vDVN_vCopy(const int* src, float* dst, unsigned int n);
void vDVN_vCopy(const int* src, double* dst, unsigned int n);
void vDVN_vCopy(const int* src, int srcStride, float* dst, int dstStride, unsigned int n);
void vDVN_vCopy(const int* src, int srcStride, double* dst, int dstStride, unsigned int n);
// short to real, exact and unscaled.
void vDVN_vCopy(const short* src, float* dst, unsigned int n);
void vDVN_vCopy(const short* src, double* dst, unsigned int n);
// real to integer: mode 0 truncates toward zero, any other mode rounds to nearest.
void vDVN_vCopy(const float* src, int* dst, unsigned int n, vDVN_RoundingMode mode);
void vDVN_vCopy(const double* src, int* dst, unsigned int n, vDVN_RoundingMode mode);
void vDVN_vCopy(const float* src, short* dst, unsigned int n, vDVN_RoundingMode mode);
void vDVN_vCopy(const double* src, short* dst, unsigned int n, vDVN_RoundingMode mode);
// real to int, strided, truncating.
void vDVN_vCopy(const float* src, int srcStride, int* dst, int dstStride, unsigned int n);
void vDVN_vCopy(const double* src, int srcStride, int* dst, int dstStride, unsigned int n);
// Precision changes.
void vDVN_vCopy(const double* src, float* dst, unsigned int n);
void vDVN_vCopy(const float* src, double* dst, unsigned int n);
// Copy that allows overlapping arrays.
void vDVN_vMove(const float* src, float* dst, unsigned int n);
void vDVN_vMove(const double* src, double* dst, unsigned int n);

// ---- Clearing, filling, swapping, reversing, rotating ----------------------------

void vDVN_vClr(float* io, unsigned int n);
void vDVN_vClr(double* io, unsigned int n);
void vDVN_vClr(int* io, unsigned int n);
void vDVN_vClr(unsigned int* io, unsigned int n);
void vDVN_vClr(short* io, unsigned int n);
void vDVN_vClr(char* io, unsigned int n);
void vDVN_vClr(float* io, int stride, unsigned int n);
void vDVN_vClr(double* io, int stride, unsigned int n);

void vDVN_vFill(float* io, float value, unsigned int n);
void vDVN_vFill(double* io, double value, unsigned int n);
void vDVN_vFill(int* io, int value, unsigned int n);
void vDVN_vFill(char* io, char value, unsigned int n);
void vDVN_vFill(unsigned int* io, unsigned int value, unsigned int n);
void vDVN_vFill(short* io, short value, unsigned int n);

void vDVN_vSwap(float* a, float* b, unsigned int n);
void vDVN_vSwap(double* a, double* b, unsigned int n);
void vDVN_vReverse(float* io, unsigned int n);
void vDVN_vReverse(double* io, unsigned int n);

// dst[(i + shift) mod n] = src[i]. Throws std::runtime_error when src and dst
// are the same array; with shift >= n nothing is written.
template <typename T>
void vDVN_vCircShift(const T* src, unsigned int shift, T* dst, unsigned int n);

// ---- Ramps and range mapping -------------------------------------------------------

// out[i] = start + i*step.
void vDVN_vRamp(float start, float step, float* out, unsigned int n);
void vDVN_vRamp(double start, double step, double* out, unsigned int n);
// n values from range.start to range.end, both included (n = 1 stores start).
void vDVN_vLinSpace(float* out, DVNRange<float> range, unsigned int n);
void vDVN_vLinSpace(double* out, DVNRange<double> range, unsigned int n);
// Maps inRange linearly onto outRange.
void vDVN_vScale(const float* a, DVNRange<float> inRange, float* out, DVNRange<float> outRange, unsigned int n);
void vDVN_vScale(const double* a, DVNRange<double> inRange, double* out, DVNRange<double> outRange, unsigned int n);

// ---- Table lookup and interpolation -------------------------------------------------

// out[i] = table[trunc(positions[i])]; positions must lie inside the table.
void vDVN_vIndex(const float* table, const float* positions, float* out, unsigned int n);
void vDVN_vIndex(const double* table, const double* positions, double* out, unsigned int n);
// type 0: linear, type 1: quadratic interpolation; other types throw
// std::runtime_error. Positions are not limited: the caller keeps them inside
// the table (linear: 0 <= p, trunc(p)+1 < length; quadratic: 1 <= trunc(p)).
void vDVN_vInterp(const float* table, const float* positions, float* out, unsigned int n, int type);
void vDVN_vInterp(const double* table, const double* positions, double* out, unsigned int n, int type);
// Linear lookup at position scale*a[i] + offset, held at the table's ends.
void vDVN_vTabi(const float* a, float scale, float offset, const float* table, unsigned int tableLength, float* out, unsigned int n);
void vDVN_vTabi(const double* a, double scale, double offset, const double* table, unsigned int tableLength, double* out, unsigned int n);
// The same with inRange mapped onto the table positions of tableRange.
void vDVN_vTabi(const float* a, DVNRange<float> inRange, DVNRange<float> tableRange, const float* table, unsigned int tableLength, float* out, unsigned int n);
void vDVN_vTabi(const double* a, DVNRange<double> inRange, DVNRange<double> tableRange, const double* table, unsigned int tableLength, double* out, unsigned int n);
// As the range form of vDVN_vTabi, but positions outside the table continue the
// first or last segment (tableLength at least 2).
void vDVN_vTabiExtrp(const float* a, DVNRange<float> inRange, DVNRange<float> tableRange, const float* table, unsigned int tableLength, float* out, unsigned int n);
void vDVN_vTabiExtrp(const double* a, DVNRange<double> inRange, DVNRange<double> tableRange, const double* table, unsigned int tableLength, double* out, unsigned int n);

// ---- Running operations ------------------------------------------------------------

// out[0] = 0; out[i] = out[i-1] + weight*a[i] (a[0] is not used).
void vDVN_vRunningSum(const float* a, float weight, float* out, unsigned int n);
void vDVN_vRunningSum(const double* a, double weight, double* out, unsigned int n);
// Inclusive running sum in place: io[i] = sum of io[0..i] (n below 2 changes nothing).
void vDVN_vrsumMod(float* io, unsigned int n);
void vDVN_vrsumMod(double* io, unsigned int n);
// Running maximum from the front (out[i] = max a[0..i]) or, reversed, from the
// back (out[i] = max a[i..n-1]); out may be a. n = 0 writes nothing.
void vDVN_vRunningMax(const float* a, float* out, unsigned int n, bool reverse);
void vDVN_vRunningMax(const double* a, double* out, unsigned int n, bool reverse);
void vDVN_vRunningMaxMag(const float* a, float* out, unsigned int n, bool reverse);
void vDVN_vRunningMaxMag(const double* a, double* out, unsigned int n, bool reverse);
// out[i] = a[i] + ... + a[i+window-1]; a holds n + window - 1 elements.
void vDVN_vSlideWinSum(const float* a, float* out, unsigned int n, unsigned int window);
void vDVN_vSlideWinSum(const double* a, double* out, unsigned int n, unsigned int window);
