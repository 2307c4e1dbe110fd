// The element-wise members of DVNAVX512F on 512-bit registers (16 floats or
// 8 doubles, 64-byte alignment test), the frame of the class, and vMidSide.
// vAdd, vSub, vMul and vSq take four registers per step (a step of one
// register leaves them bound by loop overhead); each element is one IEEE
// operation in the body and in the remainder alike, so the step changes no
// value, only how many elements go to the remainder.
// Formulas in vector/wide/WideArithmetic.inc: every one of these gives the
// bits of the baseline class element for element (vAddMul rounds the sum,
// then the product, with no fused step).
#include "vector/avx512f/AVX512Lanes.h"
#include "vector/avx512f/DVNAVX512F.h"

#include <xmmintrin.h>

namespace dvn_avx512f_detail
{
#include "vector/wide/WideArithmetic.inc"

constexpr unsigned int kDAZ = 0x40;
constexpr unsigned int kFTZ = 0x8000;
inline bool aligned64(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 63u) == 0; }
} // namespace dvn_avx512f_detail

using namespace dvn_avx512f_detail;

unsigned int DVNAVX512F::getAlignment() const { return 64; }
bool DVNAVX512F::getIsAligned(const float* a) const { return aligned64(a); }
bool DVNAVX512F::getIsAligned(const double* a) const { return aligned64(a); }
unsigned int DVNAVX512F::getNumParallel(const float*) const { return 16; }
unsigned int DVNAVX512F::getNumParallel(const double*) const { return 8; }

long DVNAVX512F::getDAZFTZMask() const { return static_cast<long>(kDAZ | kFTZ); }
long DVNAVX512F::getCSR() const { return static_cast<long>(static_cast<std::uint32_t>(_mm_getcsr())); }
void DVNAVX512F::setCSR(long value) const { _mm_setcsr(static_cast<unsigned int>(value & 0xffffffff)); }
void DVNAVX512F::setDAZFTZ(bool on) const
{
    // Two separate read-modify-write steps: DAZ first, then FTZ.
    if (on)
    {
        _mm_setcsr(_mm_getcsr() | kDAZ);
        _mm_setcsr(_mm_getcsr() | kFTZ);
    }
    else
    {
        _mm_setcsr(_mm_getcsr() & ~kDAZ);
        _mm_setcsr(_mm_getcsr() & ~kFTZ);
    }
}

void DVNAVX512F::vFill(float* out, float s, unsigned int n) const { fillArray<F16, 1>(out, s, n); }
void DVNAVX512F::vFill(double* out, double s, unsigned int n) const { fillArray<D8, 1>(out, s, n); }

void DVNAVX512F::vAdd(const float* a, float* out, unsigned int n) const { addArrays<F16, 4>(a, out, out, n); }
void DVNAVX512F::vAdd(const double* a, double* out, unsigned int n) const { addArrays<D8, 4>(a, out, out, n); }
void DVNAVX512F::vAdd(const float* a, const float* b, float* out, unsigned int n) const
{
    addArrays<F16, 4>(a, b, out, n);
}
void DVNAVX512F::vAdd(const double* a, const double* b, double* out, unsigned int n) const
{
    addArrays<D8, 4>(a, b, out, n);
}
void DVNAVX512F::vSub(const float* a, const float* b, float* out, unsigned int n) const
{
    subArrays<F16, 4>(a, b, out, n);
}
void DVNAVX512F::vSub(const double* a, const double* b, double* out, unsigned int n) const
{
    subArrays<D8, 4>(a, b, out, n);
}
void DVNAVX512F::vMul(const float* a, float* out, unsigned int n) const { mulArrays<F16, 4>(a, out, out, n); }
void DVNAVX512F::vMul(const double* a, double* out, unsigned int n) const { mulArrays<D8, 4>(a, out, out, n); }
void DVNAVX512F::vMul(const float* a, const float* b, float* out, unsigned int n) const
{
    mulArrays<F16, 4>(a, b, out, n);
}
void DVNAVX512F::vMul(const double* a, const double* b, double* out, unsigned int n) const
{
    mulArrays<D8, 4>(a, b, out, n);
}
void DVNAVX512F::vSq(float* io, unsigned int n) const { squareArray<F16, 4>(io, io, n); }
void DVNAVX512F::vSq(double* io, unsigned int n) const { squareArray<D8, 4>(io, io, n); }
void DVNAVX512F::vSq(const float* a, float* out, unsigned int n) const { squareArray<F16, 4>(a, out, n); }
void DVNAVX512F::vSq(const double* a, double* out, unsigned int n) const { squareArray<D8, 4>(a, out, n); }
void DVNAVX512F::vRec(const float* a, float* out, unsigned int n) const { scalarDivArray<F16, 1>(1.0f, a, out, n); }
void DVNAVX512F::svDiv(float s, const float* a, float* out, unsigned int n) const
{
    scalarDivArray<F16, 1>(s, a, out, n);
}
void DVNAVX512F::vsDiv(const float* a, float s, float* out, unsigned int n) const
{
    arrayDivScalar<F16, 1>(a, s, out, n);
}
void DVNAVX512F::vsDiv(const double* a, double s, double* out, unsigned int n) const
{
    arrayDivScalar<D8, 1>(a, s, out, n);
}
void DVNAVX512F::vsAdd(const float* a, float s, float* out, unsigned int n) const { scalarAdd<F16, 2>(a, s, out, n); }
void DVNAVX512F::vsMul(const float* a, float s, float* out, unsigned int n) const { scalarMul<F16, 2>(a, s, out, n); }
void DVNAVX512F::vsMul(const double* a, double s, double* out, unsigned int n) const
{
    scalarMul<D8, 4>(a, s, out, n);
}
void DVNAVX512F::vAddMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    addMul<F16, 1>(a, b, c, out, n);
}
void DVNAVX512F::vAddMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    addMul<D8, 1>(a, b, c, out, n);
}
void DVNAVX512F::vMidSide(const float* a, const float* b, float* out, float* out2, unsigned int n, bool mode) const
{
    midSide<F16, 2>(a, b, out, out2, n, mode);
}
void DVNAVX512F::vMidSide(const double* a, const double* b, double* out, double* out2, unsigned int n,
                          bool mode) const
{
    midSide<D8, 2>(a, b, out, out2, n, mode);
}
