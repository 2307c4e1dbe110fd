#pragma once
// vDVN_ free functions: the interface's enumerations, control and query
// functions, and real-valued element-wise arithmetic.
//
// Conventions shared by every vDVN_ free function:
//  - inputs and scalars first (in the order the name gives them), then outputs,
//    then the element count n (unsigned, below 2^31); a mode argument follows
//    the count; strided forms put each array's stride right after the array;
//  - nothing is validated, allocated or locked; no state is kept between calls;
//  - a count of 0 stores nothing unless a function says otherwise;
//  - no alignment is required; whether an output may be an input array is
//    decided by the routine that is reached, and partial overlaps are never
//    supported.
// Each overload reaches one fixed back end (the global kernel vDVN_simd, the
// platform's vector routines, or its own code); the back ends differ in
// rounding and NaN handling, so the routing is part of each function's result.

#include "vector/DVNTypes.h"

// Enumerations: each travels as a 32-bit integer and only 0 is tested, so any
// non-zero value acts as the second enumerator.
enum vDVN_Index_Location : int
{
    vDVN_Index_First = 0, // first index at which the extremum occurs
    vDVN_Index_Last = 1   // last such index
};

enum vDVN_vMidSide_Mode : int
{
    vDVN_vMidSide_Encode = 0, // left/right to mid/side, sum and difference halved
    vDVN_vMidSide_Decode = 1  // mid/side to left/right, not scaled
};

enum vDVN_RoundingMode : int
{
    vDVN_RoundTowardZero = 0,
    vDVN_RoundToNearest = 1
};

enum vDVN_vHann_Type : int
{
    vDVN_vHann_UnityMean = 0, // Hann window times 2 (mean 1, peak 2)
    vDVN_vHann_UnityPeak = 1  // plain Hann window (peak 1)
};

enum vDVN_vSortIndex_Type : int
{
    vDVN_vSortIndex_Ascending = 0,
    vDVN_vSortIndex_Descending = 1
};

// ---- Control and query -------------------------------------------------------

// Lane count for buffer sizing: the kernel's count raised to the widest class
// (16 floats, 8 doubles), so it is the same on every processor.
unsigned int vDVN_getNumParallel(const float* p);
unsigned int vDVN_getNumParallel(const double* p);
// True when p is a multiple of the kernel's alignment (null counts as aligned).
bool vDVN_isAligned(const void* p);
// Sets or clears denormals-are-zero and flush-to-zero for the calling thread.
void vDVN_setDAZFTZ(bool on);
// One spin-wait hint (PAUSE).
void vDVN_pause();
// Presence query: always true.
template <typename T>
bool vDVN_vsMulsMulAdd();

// ---- Two operands ------------------------------------------------------------

void vDVN_vAdd(const float* a, const float* b, float* out, unsigned int n);
void vDVN_vAdd(const double* a, const double* b, double* out, unsigned int n);
void vDVN_vAdd(const float* a, float* io, unsigned int n);   // io = a + io
void vDVN_vAdd(const double* a, double* io, unsigned int n);
void vDVN_vAdd(const int* a, const int* b, int* out, unsigned int n);
void vDVN_vAdd(const float* a, int strideA, const float* b, int strideB, float* out, int strideOut, unsigned int n);
void vDVN_vAdd(const double* a, int strideA, const double* b, int strideB, double* out, int strideOut, unsigned int n);

void vDVN_vSub(const float* a, const float* b, float* out, unsigned int n); // a - b
void vDVN_vSub(const double* a, const double* b, double* out, unsigned int n);

void vDVN_vMul(const float* a, const float* b, float* out, unsigned int n);
void vDVN_vMul(const double* a, const double* b, double* out, unsigned int n);
void vDVN_vMul(const float* a, float* io, unsigned int n);   // io = a * io
void vDVN_vMul(const double* a, double* io, unsigned int n);
// a converted to the real type, times b, truncated toward zero.
void vDVN_vMul(const int* a, const float* b, int* out, unsigned int n);
void vDVN_vMul(const int* a, const double* b, int* out, unsigned int n);

void vDVN_vDiv(const float* a, const float* b, float* out, unsigned int n); // a / b
void vDVN_vDiv(const double* a, const double* b, double* out, unsigned int n);
void vDVN_vMax(const float* a, const float* b, float* out, unsigned int n);
void vDVN_vMax(const double* a, const double* b, double* out, unsigned int n);
void vDVN_vMin(const float* a, const float* b, float* out, unsigned int n);
void vDVN_vMin(const double* a, const double* b, double* out, unsigned int n);
void vDVN_vMaxMag(const float* a, const float* b, float* out, unsigned int n); // max(|a|, |b|)
void vDVN_vMaxMag(const double* a, const double* b, double* out, unsigned int n);
void vDVN_vDist(const float* a, const float* b, float* out, unsigned int n); // sqrt(a^2 + b^2)
void vDVN_vDist(const double* a, const double* b, double* out, unsigned int n);
void vDVN_vCopySign(const float* a, const float* b, float* out, unsigned int n); // |a| with the sign of b
void vDVN_vCopySign(const double* a, const double* b, double* out, unsigned int n);

// ---- With scalars ------------------------------------------------------------

void vDVN_vsAdd(const float* a, float s, float* out, unsigned int n);
void vDVN_vsAdd(const double* a, double s, double* out, unsigned int n);
void vDVN_vsAdd(const int* a, int s, int* out, unsigned int n); // wraps in 32 bits
void vDVN_vsMul(const float* a, float s, float* out, unsigned int n);
void vDVN_vsMul(const double* a, double s, double* out, unsigned int n);
void vDVN_vsMul(const int* a, int s, int* out, unsigned int n); // wraps in 32 bits
void vDVN_vsDiv(const float* a, float s, float* out, unsigned int n); // a / s
void vDVN_vsDiv(const double* a, double s, double* out, unsigned int n);
void vDVN_svDiv(float s, const float* a, float* out, unsigned int n); // s / a
void vDVN_svDiv(double s, const double* a, double* out, unsigned int n);
void vDVN_vsMax(const float* a, float s, float* out, unsigned int n); // a when a >= s, else s
void vDVN_vsMax(const double* a, double s, double* out, unsigned int n);
void vDVN_vsMin(const float* a, float s, float* out, unsigned int n); // a when a < s, else s
void vDVN_vsMin(const double* a, double s, double* out, unsigned int n);
void vDVN_vsMulsAdd(const float* a, float s1, float s2, float* out, unsigned int n); // a * s1 + s2
void vDVN_vsMulsAdd(const double* a, double s1, double s2, double* out, unsigned int n);
void vDVN_vOneMinus(const float* a, float* out, unsigned int n); // a * (-1) + 1
void vDVN_vOneMinus(const double* a, double* out, unsigned int n);

// ---- Compound ----------------------------------------------------------------

void vDVN_vMulAdd(const float* a, const float* b, const float* c, float* out, unsigned int n);    // a*b + c
void vDVN_vMulAdd(const double* a, const double* b, const double* c, double* out, unsigned int n);
void vDVN_vMulSub(const float* a, const float* b, const float* c, float* out, unsigned int n);    // a*b - c
void vDVN_vMulSub(const double* a, const double* b, const double* c, double* out, unsigned int n);
void vDVN_vAddMul(const float* a, const float* b, const float* c, float* out, unsigned int n);    // (a+b)*c
void vDVN_vAddMul(const double* a, const double* b, const double* c, double* out, unsigned int n);
void vDVN_vSubMul(const float* a, const float* b, const float* c, float* out, unsigned int n);    // (a-b)*c
void vDVN_vSubMul(const double* a, const double* b, const double* c, double* out, unsigned int n);
void vDVN_vMulMul(const float* a, const float* b, const float* c, float* out, unsigned int n);    // (a*b)*c
void vDVN_vMulMul(const double* a, const double* b, const double* c, double* out, unsigned int n);
void vDVN_vMulMulAdd(const float* a, const float* b, const float* c, const float* d, float* out, unsigned int n); // a*b + c*d
void vDVN_vMulMulAdd(const double* a, const double* b, const double* c, const double* d, double* out, unsigned int n);
void vDVN_vMulMulSub(const float* a, const float* b, const float* c, const float* d, float* out, unsigned int n); // a*b - c*d
void vDVN_vMulMulSub(const double* a, const double* b, const double* c, const double* d, double* out, unsigned int n);
void vDVN_vAddsMul(const float* a, const float* b, float s, float* out, unsigned int n);    // (a+b)*s
void vDVN_vAddsMul(const double* a, const double* b, double s, double* out, unsigned int n);
void vDVN_vSubsMul(const float* a, const float* b, float s, float* out, unsigned int n);    // (a-b)*s
void vDVN_vSubsMul(const double* a, const double* b, double s, double* out, unsigned int n);
void vDVN_vsMulAdd(const float* a, float s, const float* b, float* out, unsigned int n);    // a*s + b
void vDVN_vsMulAdd(const double* a, double s, const double* b, double* out, unsigned int n);
void vDVN_vsMulsMulAdd(const float* a, float s1, const float* b, float s2, float* out, unsigned int n); // a*s1 + b*s2
void vDVN_vsMulsMulAdd(const double* a, double s1, const double* b, double s2, double* out, unsigned int n);
void vDVN_vMulOneMinus(const float* a, const float* b, float* out, unsigned int n); // a*(1-b) as -(a*b - a)
void vDVN_vMulOneMinus(const double* a, const double* b, double* out, unsigned int n);

// ---- One operand -------------------------------------------------------------

void vDVN_vNeg(const float* a, float* out, unsigned int n);
void vDVN_vNeg(const double* a, double* out, unsigned int n);
void vDVN_vAbs(const float* a, float* out, unsigned int n);
void vDVN_vAbs(const double* a, double* out, unsigned int n);
void vDVN_vRec(const float* a, float* out, unsigned int n);
void vDVN_vRec(const double* a, double* out, unsigned int n);
void vDVN_vSq(float* io, unsigned int n);
void vDVN_vSq(double* io, unsigned int n);
void vDVN_vSq(const float* a, float* out, unsigned int n);
void vDVN_vSq(const double* a, double* out, unsigned int n);
void vDVN_vSqrt(const float* a, float* out, unsigned int n);
void vDVN_vSqrt(const double* a, double* out, unsigned int n);
void vDVN_vInvSqrt(const float* a, float* out, unsigned int n);
void vDVN_vInvSqrt(const double* a, double* out, unsigned int n);

// ---- Blending, mid/side, polynomials -------------------------------------------

// a*g + b*(1-g) with g an array of gains.
void vDVN_vCrossfade(const float* a, const float* b, const float* g, float* out, unsigned int n);
void vDVN_vCrossfade(const double* a, const double* b, const double* g, double* out, unsigned int n);
// b + x*(a-b): x = 1 gives a, x = 0 gives b.
void vDVN_vsCrossfade(const float* a, const float* b, float x, float* out, unsigned int n);
void vDVN_vsCrossfade(const double* a, const double* b, double x, double* out, unsigned int n);
// sum = a + b, diff = a - b, both halved when encoding.
void vDVN_vMidSide(const float* a, const float* b, float* sum, float* diff, unsigned int n, vDVN_vMidSide_Mode mode);
void vDVN_vMidSide(const double* a, const double* b, double* sum, double* diff, unsigned int n, vDVN_vMidSide_Mode mode);
// c[0]*x^(P-1) + ... + c[P-1], coefficients from the highest power down, P in 1..64.
void vDVN_vPoly(const float* x, const float* coefficients, unsigned int P, float* out, unsigned int n);
void vDVN_vPoly(const double* x, const double* coefficients, unsigned int P, double* out, unsigned int n);
