#pragma once
// vDVN_ free functions: reductions, statistics, extremum search, whole-array
// tests and index sorting. Single results go through output pointers; only the
// three tests return their result.

#include "vector/vDVN_Arithmetic.h"

// ---- Reductions (out points to one element) ----------------------------------

void vDVN_sum(const float* a, float* out, unsigned int n);
void vDVN_sum(const double* a, double* out, unsigned int n);
void vDVN_mean(const float* a, float* out, unsigned int n);
void vDVN_mean(const double* a, double* out, unsigned int n);
void vDVN_sumSq(const float* a, float* out, unsigned int n);
void vDVN_sumSq(const double* a, double* out, unsigned int n);
void vDVN_meanSq(const float* a, float* out, unsigned int n);
void vDVN_meanSq(const double* a, double* out, unsigned int n);
void vDVN_rms(const float* a, float* out, unsigned int n);
void vDVN_rms(const double* a, double* out, unsigned int n);
void vDVN_dotProduct(const float* a, const float* b, float* out, unsigned int n);
void vDVN_dotProduct(const double* a, const double* b, double* out, unsigned int n);
// out1 = sum a*c, out2 = sum b*c.
void vDVN_dotProduct2(const float* a, const float* b, const float* c, float* out1, float* out2, unsigned int n);
void vDVN_dotProduct2(const double* a, const double* b, const double* c, double* out1, double* out2, unsigned int n);

// ---- Extremes ----------------------------------------------------------------

void vDVN_max(const float* a, float* out, unsigned int n);
void vDVN_max(const double* a, double* out, unsigned int n);
void vDVN_min(const float* a, float* out, unsigned int n);
void vDVN_min(const double* a, double* out, unsigned int n);
void vDVN_maxMag(const float* a, float* out, unsigned int n);
void vDVN_maxMag(const double* a, double* out, unsigned int n);
// The largest element (magnitude) and the index of its first or last
// occurrence. Note: the location comes before the count.
void vDVN_maxIndex(const float* a, float* outValue, int* outIndex, vDVN_Index_Location location, unsigned int n);
void vDVN_maxIndex(const double* a, double* outValue, int* outIndex, vDVN_Index_Location location, unsigned int n);
void vDVN_maxMagIndex(const float* a, float* outValue, int* outIndex, vDVN_Index_Location location, unsigned int n);
void vDVN_maxMagIndex(const double* a, double* outValue, int* outIndex, vDVN_Index_Location location, unsigned int n);
// The smallest element and the index of its first occurrence.
void vDVN_minIndex(const float* a, float* outValue, int* outIndex, unsigned int n);
void vDVN_minIndex(const double* a, double* outValue, int* outIndex, unsigned int n);

// ---- Whole-array tests (stop at the first deciding element) -------------------

// Every element equals zero (+0 or -0); true for n = 0.
bool vDVN_isZero(const float* a, unsigned int n);
bool vDVN_isZero(const double* a, unsigned int n);
// a[i] == b[i] for every i (NaN never equals); true for n = 0.
bool vDVN_equals(const float* a, const float* b, unsigned int n);
bool vDVN_equals(const double* a, const double* b, unsigned int n);
// Some element is NaN; false for n = 0.
bool vDVN_containsNaN(const float* a, unsigned int n);
bool vDVN_containsNaN(const double* a, unsigned int n);

// ---- Sorting -------------------------------------------------------------------

// indices receives 0..n-1 ordered so that a[indices[k]] ascends (type 0) or
// descends (any other type); a is not changed.
void vDVN_vSortIndex(const float* a, int* indices, unsigned int n, vDVN_vSortIndex_Type type);
void vDVN_vSortIndex(const double* a, int* indices, unsigned int n, vDVN_vSortIndex_Type type);
