// Element-wise families of DVNAVX: arithmetic, multiply-add forms and the
// crossfade, clipping, thresholds and signs, rounding, mid/side, triangle
// waves, filling and swapping arrays, and the 32-bit integer forms. The
// formulas are in vector/wide/WideArithmetic.inc; this file picks the unroll
// factor U of each operation (S = U x 8 floats or U x 4 doubles per step).
//
// Nothing fuses: the multiply-add forms round every product before the sum,
// so every operation gives the bits of the baseline class element for
// element, except vCrossfade, whose body and remainder group differently (see
// crossfade). The integer forms work on 128-bit quarters (no 256-bit integer
// instructions on these processors).
#include "vector/avx/AVXLanes.h"
#include "vector/avx/DVNAVX.h"
#include "vector/sse41/DVNSSE41.h"

namespace dvn_avx_detail
{
#include "vector/wide/WideArithmetic.inc"

} // namespace dvn_avx_detail

using namespace dvn_avx_detail;

// ---------------------------------------------------------------------------
// Memory

void DVNAVX::vClr(float* out, unsigned int n) const
{
    if (n != 0)
        std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(float));
}
void DVNAVX::vClr(double* out, unsigned int n) const
{
    if (n != 0)
        std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(double));
}
void DVNAVX::vFill(float* out, float s, unsigned int n) const { fillArray<F8, 1>(out, s, n); }
void DVNAVX::vFill(double* out, double s, unsigned int n) const { fillArray<D4, 1>(out, s, n); }
void DVNAVX::vSwap(float* a, float* b, unsigned int n) const { swapArrays<F8>(a, b, n); }
void DVNAVX::vSwap(double* a, double* b, unsigned int n) const { swapArrays<D4>(a, b, n); }

// ---------------------------------------------------------------------------
// Arithmetic

void DVNAVX::vAdd(const float* a, float* out, unsigned int n) const { addArrays<F8, 1>(a, out, out, n); }
void DVNAVX::vAdd(const double* a, double* out, unsigned int n) const { addArrays<D4, 1>(a, out, out, n); }
void DVNAVX::vAdd(const float* a, const float* b, float* out, unsigned int n) const
{
    addArrays<F8, 1>(a, b, out, n);
}
void DVNAVX::vAdd(const double* a, const double* b, double* out, unsigned int n) const
{
    addArrays<D4, 1>(a, b, out, n);
}
void DVNAVX::vSub(const float* a, const float* b, float* out, unsigned int n) const
{
    subArrays<F8, 1>(a, b, out, n);
}
void DVNAVX::vSub(const double* a, const double* b, double* out, unsigned int n) const
{
    subArrays<D4, 1>(a, b, out, n);
}
void DVNAVX::vMul(const float* a, float* out, unsigned int n) const { mulArrays<F8, 1>(a, out, out, n); }
void DVNAVX::vMul(const double* a, double* out, unsigned int n) const { mulArrays<D4, 1>(a, out, out, n); }
void DVNAVX::vMul(const float* a, const float* b, float* out, unsigned int n) const
{
    mulArrays<F8, 1>(a, b, out, n);
}
void DVNAVX::vMul(const double* a, const double* b, double* out, unsigned int n) const
{
    mulArrays<D4, 1>(a, b, out, n);
}
// Integer times real: the same element loop as the baseline's (convert,
// multiply, truncate), which is what every class computes.
void DVNAVX::vMul(const int* a, const float* b, int* out, unsigned int n) const
{
    DVNSSE41::shared().DVNSSE41::vMul(a, b, out, n);
}
void DVNAVX::vMul(const int* a, const double* b, int* out, unsigned int n) const
{
    DVNSSE41::shared().DVNSSE41::vMul(a, b, out, n);
}
void DVNAVX::vDiv(const float* a, const float* b, float* out, unsigned int n) const
{
    divArrays<F8, 1>(a, b, out, n);
}
void DVNAVX::vDiv(const double* a, const double* b, double* out, unsigned int n) const
{
    divArrays<D4, 1>(a, b, out, n);
}
void DVNAVX::vRec(const float* a, float* out, unsigned int n) const { scalarDivArray<F8, 1>(1.0f, a, out, n); }
void DVNAVX::vRec(const double* a, double* out, unsigned int n) const { scalarDivArray<D4, 1>(1.0, a, out, n); }
void DVNAVX::svDiv(float s, const float* a, float* out, unsigned int n) const
{
    scalarDivArray<F8, 1>(s, a, out, n);
}
void DVNAVX::svDiv(double s, const double* a, double* out, unsigned int n) const
{
    scalarDivArray<D4, 1>(s, a, out, n);
}
void DVNAVX::vsDiv(const float* a, float s, float* out, unsigned int n) const
{
    arrayDivScalar<F8, 1>(a, s, out, n);
}
void DVNAVX::vsDiv(const double* a, double s, double* out, unsigned int n) const
{
    arrayDivScalar<D4, 1>(a, s, out, n);
}
void DVNAVX::vsAdd(const float* a, float s, float* out, unsigned int n) const { scalarAdd<F8, 2>(a, s, out, n); }
void DVNAVX::vsAdd(const double* a, double s, double* out, unsigned int n) const
{
    scalarAdd<D4, 4>(a, s, out, n);
}
void DVNAVX::vsMul(const float* a, float s, float* out, unsigned int n) const { scalarMul<F8, 4>(a, s, out, n); }
void DVNAVX::vsMul(const double* a, double s, double* out, unsigned int n) const
{
    scalarMul<D4, 4>(a, s, out, n);
}
void DVNAVX::vsAdd(const int* a, int s, int* out, unsigned int n) const { mapInt<false>(a, s, out, n); }
void DVNAVX::vsMul(const int* a, int s, int* out, unsigned int n) const { mapInt<true>(a, s, out, n); }
void DVNAVX::vNeg(const float* a, float* out, unsigned int n) const { negArray<F8, 1>(a, out, n); }
void DVNAVX::vNeg(const double* a, double* out, unsigned int n) const { negArray<D4, 1>(a, out, n); }
void DVNAVX::vAbs(const float* a, float* out, unsigned int n) const { absArray<F8, 1>(a, out, n); }
void DVNAVX::vAbs(const double* a, double* out, unsigned int n) const { absArray<D4, 1>(a, out, n); }
void DVNAVX::vSq(float* io, unsigned int n) const { squareArray<F8, 1>(io, io, n); }
void DVNAVX::vSq(double* io, unsigned int n) const { squareArray<D4, 1>(io, io, n); }
void DVNAVX::vSq(const float* a, float* out, unsigned int n) const { squareArray<F8, 1>(a, out, n); }
void DVNAVX::vSq(const double* a, double* out, unsigned int n) const { squareArray<D4, 1>(a, out, n); }

// ---------------------------------------------------------------------------
// Multiply-add forms and the crossfade

void DVNAVX::vMulAdd(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    mulAdd<F8, 1>(a, b, c, out, n);
}
void DVNAVX::vMulAdd(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    mulAdd<D4, 1>(a, b, c, out, n);
}
// A plain element loop gives the same values: each element's product rounds,
// then c is subtracted, whatever the position.
void DVNAVX::vMulSub(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    mulSub<F8, 1>(a, b, c, out, n);
}
void DVNAVX::vMulSub(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    mulSub<D4, 1>(a, b, c, out, n);
}
void DVNAVX::vAddMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    addMul<F8, 1>(a, b, c, out, n);
}
void DVNAVX::vAddMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    addMul<D4, 1>(a, b, c, out, n);
}
void DVNAVX::vSubMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    subMul<F8, 2>(a, b, c, out, n);
}
void DVNAVX::vSubMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    subMul<D4, 2>(a, b, c, out, n);
}
void DVNAVX::vMulMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    mulMul<F8, 2>(a, b, c, out, n);
}
void DVNAVX::vMulMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    mulMul<D4, 2>(a, b, c, out, n);
}
void DVNAVX::vMulMulAdd(const float* a, const float* b, const float* c, const float* d, float* out,
                            unsigned int n) const
{
    mulMulAdd<F8, 1>(a, b, c, d, out, n);
}
void DVNAVX::vMulMulAdd(const double* a, const double* b, const double* c, const double* d, double* out,
                            unsigned int n) const
{
    mulMulAdd<D4, 1>(a, b, c, d, out, n);
}
void DVNAVX::vMulMulSub(const float* a, const float* b, const float* c, const float* d, float* out,
                            unsigned int n) const
{
    mulMulSub<F8, 1>(a, b, c, d, out, n);
}
void DVNAVX::vMulMulSub(const double* a, const double* b, const double* c, const double* d, double* out,
                            unsigned int n) const
{
    mulMulSub<D4, 1>(a, b, c, d, out, n);
}
void DVNAVX::vsMulAdd(const float* a, float s, const float* b, float* out, unsigned int n) const
{
    scalarMulAdd<F8, 2>(a, s, b, out, n);
}
void DVNAVX::vsMulAdd(const double* a, double s, const double* b, double* out, unsigned int n) const
{
    scalarMulAdd<D4, 1>(a, s, b, out, n);
}
void DVNAVX::vsMulsAdd(const float* a, float s, float s2, float* out, unsigned int n) const
{
    scalarMulScalarAdd<F8, 1>(a, s, s2, out, n);
}
void DVNAVX::vsMulsAdd(const double* a, double s, double s2, double* out, unsigned int n) const
{
    scalarMulScalarAdd<D4, 1>(a, s, s2, out, n);
}
void DVNAVX::vsMulsMulAdd(const float* a, float s, const float* b, float s2, float* out, unsigned int n) const
{
    scalarMulScalarMulAdd<F8, 1>(a, s, b, s2, out, n);
}
void DVNAVX::vsMulsMulAdd(const double* a, double s, const double* b, double s2, double* out,
                              unsigned int n) const
{
    scalarMulScalarMulAdd<D4, 1>(a, s, b, s2, out, n);
}
void DVNAVX::vSubsMul(const float* a, const float* b, float s, float* out, unsigned int n) const
{
    subScalarMul<F8, 1>(a, b, s, out, n);
}
void DVNAVX::vSubsMul(const double* a, const double* b, double s, double* out, unsigned int n) const
{
    subScalarMul<D4, 1>(a, b, s, out, n);
}
void DVNAVX::vCrossfade(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    crossfade<F8, 2>(a, b, c, out, n);
}
void DVNAVX::vCrossfade(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    crossfade<D4, 2>(a, b, c, out, n);
}

// ---------------------------------------------------------------------------
// Clipping, thresholds and signs

void DVNAVX::vClip(const float* a, float s, float s2, float* out, unsigned int n) const
{
    clip<F8, 4>(a, s, s2, out, n);
}
void DVNAVX::vClip(const double* a, double s, double s2, double* out, unsigned int n) const
{
    clip<D4, 4>(a, s, s2, out, n);
}
void DVNAVX::vMax(const float* a, const float* b, float* out, unsigned int n) const
{
    maxArrays<F8, 1>(a, b, out, n);
}
void DVNAVX::vMax(const double* a, const double* b, double* out, unsigned int n) const
{
    maxArrays<D4, 1>(a, b, out, n);
}
void DVNAVX::vMaxMag(const float* a, const float* b, float* out, unsigned int n) const
{
    maxMagnitude<F8, 1>(a, b, out, n);
}
void DVNAVX::vMaxMag(const double* a, const double* b, double* out, unsigned int n) const
{
    maxMagnitude<D4, 1>(a, b, out, n);
}
void DVNAVX::vThreshold(const float* a, float s, float* out, unsigned int n) const
{
    threshold<F8, 1>(a, s, out, n);
}
void DVNAVX::vThreshold(const double* a, double s, double* out, unsigned int n) const
{
    threshold<D4, 1>(a, s, out, n);
}
void DVNAVX::vThreshSignedConst(const float* a, float s, float s2, float* out, unsigned int n) const
{
    threshSignedConst<F8, 4>(a, s, s2, out, n);
}
void DVNAVX::vThreshSignedConst(const double* a, double s, double s2, double* out, unsigned int n) const
{
    threshSignedConst<D4, 4>(a, s, s2, out, n);
}
void DVNAVX::vSignedThreshold(const float* a, float s, float* out, unsigned int n) const
{
    signedThreshold<F8, 1>(a, s, out, n);
}
void DVNAVX::vSignedThreshold(const double* a, double s, double* out, unsigned int n) const
{
    signedThreshold<D4, 1>(a, s, out, n);
}
void DVNAVX::vCopySign(const float* a, const float* b, float* out, unsigned int n) const
{
    copySignArrays<F8, 1>(a, b, out, n);
}
void DVNAVX::vCopySign(const double* a, const double* b, double* out, unsigned int n) const
{
    copySignArrays<D4, 1>(a, b, out, n);
}
void DVNAVX::vSignSplit(const float* a, float* out, float* out2, unsigned int n, bool mode) const
{
    signSplit<F8, 4>(a, out, out2, n, mode);
}
void DVNAVX::vSignSplit(const double* a, double* out, double* out2, unsigned int n, bool mode) const
{
    signSplit<D4, 4>(a, out, out2, n, mode);
}

// ---------------------------------------------------------------------------
// Rounding, mid/side and triangle waves

void DVNAVX::vFloor(const float* a, float* out, unsigned int n) const { floorArray<F8, 1>(a, out, n); }
void DVNAVX::vFloor(const double* a, double* out, unsigned int n) const { floorArray<D4, 1>(a, out, n); }
void DVNAVX::vFrac(const float* a, float* out, unsigned int n) const { fracArray<F8, 1>(a, out, n); }
void DVNAVX::vFrac(const double* a, double* out, unsigned int n) const { fracArray<D4, 1>(a, out, n); }
void DVNAVX::vMidSide(const float* a, const float* b, float* out, float* out2, unsigned int n, bool mode) const
{
    midSide<F8, 2>(a, b, out, out2, n, mode);
}
void DVNAVX::vMidSide(const double* a, const double* b, double* out, double* out2, unsigned int n,
                          bool mode) const
{
    midSide<D4, 2>(a, b, out, out2, n, mode);
}
void DVNAVX::vTri(const float* a, float s, float s2, float* out, unsigned int n) const
{
    triangle<F8, 1>(a, s, s2, out, n);
}
void DVNAVX::vTri(const double* a, double s, double s2, double* out, unsigned int n) const
{
    triangle<D4, 1>(a, s, s2, out, n);
}
void DVNAVX::vTriNorm(const float* a, float* out, unsigned int n) const { triangleNorm<F8, 1>(a, out, n); }
void DVNAVX::vTriNorm(const double* a, double* out, unsigned int n) const { triangleNorm<D4, 1>(a, out, n); }
