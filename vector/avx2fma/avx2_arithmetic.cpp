// Element-wise families of DVNAVX2FMA: arithmetic, multiply-add forms and the
// crossfade, clipping, thresholds and signs, rounding, mid/side, triangle
// waves, and filling and swapping arrays. The formulas are in
// vector/wide/WideArithmetic.inc; this file picks the unroll factor U of each
// operation (S = U x 8 floats or U x 4 doubles per step).
//
// Only vMulAdd and the other multiply-add forms fuse; vCrossfade groups its
// body and its remainder differently (see crossfade). Every other operation
// gives the bits of the baseline class element for element.
#include "vector/avx2fma/AVX2Lanes.h"
#include "vector/avx2fma/DVNAVX2FMA.h"
#include "vector/sse41/DVNSSE41.h"

namespace dvn_avx2fma_detail
{
#include "vector/wide/WideArithmetic.inc"

// Integer lanes, four registers of 8 per step: wrap-around sums and the low
// 32 bits of products; the remainder does the same in unsigned arithmetic.
template <bool Multiply>
void mapInt(const int* a, int s, int* c, unsigned int n)
{
    constexpr int S = 32;
    const int count = static_cast<int>(n);
    const int m = (count / S) * S;
    const __m256i v = _mm256_set1_epi32(s);
    for (int i = 0; i < m; i += S)
        for (int r = 0; r < S; r += 8)
        {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i + r));
            const __m256i y = Multiply ? _mm256_mullo_epi32(v, x) : _mm256_add_epi32(v, x);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(c + i + r), y);
        }
    const std::uint32_t u = static_cast<std::uint32_t>(s);
    for (int i = m; i < count; ++i)
    {
        const std::uint32_t x = static_cast<std::uint32_t>(a[i]);
        c[i] = static_cast<int>(Multiply ? u * x : u + x);
    }
}
} // namespace dvn_avx2fma_detail

using namespace dvn_avx2fma_detail;

// ---------------------------------------------------------------------------
// Memory

void DVNAVX2FMA::vClr(float* out, unsigned int n) const
{
    if (n != 0)
        std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(float));
}
void DVNAVX2FMA::vClr(double* out, unsigned int n) const
{
    if (n != 0)
        std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(double));
}
void DVNAVX2FMA::vFill(float* out, float s, unsigned int n) const { fillArray<F8, 1>(out, s, n); }
void DVNAVX2FMA::vFill(double* out, double s, unsigned int n) const { fillArray<D4, 1>(out, s, n); }
void DVNAVX2FMA::vSwap(float* a, float* b, unsigned int n) const { swapArrays<F8>(a, b, n); }
void DVNAVX2FMA::vSwap(double* a, double* b, unsigned int n) const { swapArrays<D4>(a, b, n); }

// ---------------------------------------------------------------------------
// Arithmetic

void DVNAVX2FMA::vAdd(const float* a, float* out, unsigned int n) const { addArrays<F8, 1>(a, out, out, n); }
void DVNAVX2FMA::vAdd(const double* a, double* out, unsigned int n) const { addArrays<D4, 1>(a, out, out, n); }
void DVNAVX2FMA::vAdd(const float* a, const float* b, float* out, unsigned int n) const
{
    addArrays<F8, 1>(a, b, out, n);
}
void DVNAVX2FMA::vAdd(const double* a, const double* b, double* out, unsigned int n) const
{
    addArrays<D4, 1>(a, b, out, n);
}
void DVNAVX2FMA::vSub(const float* a, const float* b, float* out, unsigned int n) const
{
    subArrays<F8, 1>(a, b, out, n);
}
void DVNAVX2FMA::vSub(const double* a, const double* b, double* out, unsigned int n) const
{
    subArrays<D4, 1>(a, b, out, n);
}
void DVNAVX2FMA::vMul(const float* a, float* out, unsigned int n) const { mulArrays<F8, 1>(a, out, out, n); }
void DVNAVX2FMA::vMul(const double* a, double* out, unsigned int n) const { mulArrays<D4, 1>(a, out, out, n); }
void DVNAVX2FMA::vMul(const float* a, const float* b, float* out, unsigned int n) const
{
    mulArrays<F8, 1>(a, b, out, n);
}
void DVNAVX2FMA::vMul(const double* a, const double* b, double* out, unsigned int n) const
{
    mulArrays<D4, 1>(a, b, out, n);
}
// Integer times real: the same element loop as the baseline's (convert,
// multiply, truncate), which is what every class computes.
void DVNAVX2FMA::vMul(const int* a, const float* b, int* out, unsigned int n) const
{
    DVNSSE41::shared().DVNSSE41::vMul(a, b, out, n);
}
void DVNAVX2FMA::vMul(const int* a, const double* b, int* out, unsigned int n) const
{
    DVNSSE41::shared().DVNSSE41::vMul(a, b, out, n);
}
void DVNAVX2FMA::vDiv(const float* a, const float* b, float* out, unsigned int n) const
{
    divArrays<F8, 1>(a, b, out, n);
}
void DVNAVX2FMA::vDiv(const double* a, const double* b, double* out, unsigned int n) const
{
    divArrays<D4, 1>(a, b, out, n);
}
void DVNAVX2FMA::vRec(const float* a, float* out, unsigned int n) const { scalarDivArray<F8, 1>(1.0f, a, out, n); }
void DVNAVX2FMA::vRec(const double* a, double* out, unsigned int n) const { scalarDivArray<D4, 1>(1.0, a, out, n); }
void DVNAVX2FMA::svDiv(float s, const float* a, float* out, unsigned int n) const
{
    scalarDivArray<F8, 1>(s, a, out, n);
}
void DVNAVX2FMA::svDiv(double s, const double* a, double* out, unsigned int n) const
{
    scalarDivArray<D4, 1>(s, a, out, n);
}
void DVNAVX2FMA::vsDiv(const float* a, float s, float* out, unsigned int n) const
{
    arrayDivScalar<F8, 1>(a, s, out, n);
}
void DVNAVX2FMA::vsDiv(const double* a, double s, double* out, unsigned int n) const
{
    arrayDivScalar<D4, 1>(a, s, out, n);
}
void DVNAVX2FMA::vsAdd(const float* a, float s, float* out, unsigned int n) const { scalarAdd<F8, 2>(a, s, out, n); }
void DVNAVX2FMA::vsAdd(const double* a, double s, double* out, unsigned int n) const
{
    scalarAdd<D4, 4>(a, s, out, n);
}
void DVNAVX2FMA::vsMul(const float* a, float s, float* out, unsigned int n) const { scalarMul<F8, 4>(a, s, out, n); }
void DVNAVX2FMA::vsMul(const double* a, double s, double* out, unsigned int n) const
{
    scalarMul<D4, 4>(a, s, out, n);
}
void DVNAVX2FMA::vsAdd(const int* a, int s, int* out, unsigned int n) const { mapInt<false>(a, s, out, n); }
void DVNAVX2FMA::vsMul(const int* a, int s, int* out, unsigned int n) const { mapInt<true>(a, s, out, n); }
void DVNAVX2FMA::vNeg(const float* a, float* out, unsigned int n) const { negArray<F8, 1>(a, out, n); }
void DVNAVX2FMA::vNeg(const double* a, double* out, unsigned int n) const { negArray<D4, 1>(a, out, n); }
void DVNAVX2FMA::vAbs(const float* a, float* out, unsigned int n) const { absArray<F8, 1>(a, out, n); }
void DVNAVX2FMA::vAbs(const double* a, double* out, unsigned int n) const { absArray<D4, 1>(a, out, n); }
void DVNAVX2FMA::vSq(float* io, unsigned int n) const { squareArray<F8, 1>(io, io, n); }
void DVNAVX2FMA::vSq(double* io, unsigned int n) const { squareArray<D4, 1>(io, io, n); }
void DVNAVX2FMA::vSq(const float* a, float* out, unsigned int n) const { squareArray<F8, 1>(a, out, n); }
void DVNAVX2FMA::vSq(const double* a, double* out, unsigned int n) const { squareArray<D4, 1>(a, out, n); }

// ---------------------------------------------------------------------------
// Multiply-add forms and the crossfade

void DVNAVX2FMA::vMulAdd(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    mulAdd<F8, 1>(a, b, c, out, n);
}
void DVNAVX2FMA::vMulAdd(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    mulAdd<D4, 1>(a, b, c, out, n);
}
// Element by element in the baseline's order; every element rounds once, so
// the register steps give the same values.
void DVNAVX2FMA::vMulSub(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    mulSub<F8, 1>(a, b, c, out, n);
}
void DVNAVX2FMA::vMulSub(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    mulSub<D4, 1>(a, b, c, out, n);
}
void DVNAVX2FMA::vAddMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    addMul<F8, 1>(a, b, c, out, n);
}
void DVNAVX2FMA::vAddMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    addMul<D4, 1>(a, b, c, out, n);
}
void DVNAVX2FMA::vSubMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    subMul<F8, 2>(a, b, c, out, n);
}
void DVNAVX2FMA::vSubMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    subMul<D4, 2>(a, b, c, out, n);
}
void DVNAVX2FMA::vMulMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    mulMul<F8, 2>(a, b, c, out, n);
}
void DVNAVX2FMA::vMulMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    mulMul<D4, 2>(a, b, c, out, n);
}
void DVNAVX2FMA::vMulMulAdd(const float* a, const float* b, const float* c, const float* d, float* out,
                            unsigned int n) const
{
    mulMulAdd<F8, 1>(a, b, c, d, out, n);
}
void DVNAVX2FMA::vMulMulAdd(const double* a, const double* b, const double* c, const double* d, double* out,
                            unsigned int n) const
{
    mulMulAdd<D4, 1>(a, b, c, d, out, n);
}
void DVNAVX2FMA::vMulMulSub(const float* a, const float* b, const float* c, const float* d, float* out,
                            unsigned int n) const
{
    mulMulSub<F8, 1>(a, b, c, d, out, n);
}
void DVNAVX2FMA::vMulMulSub(const double* a, const double* b, const double* c, const double* d, double* out,
                            unsigned int n) const
{
    mulMulSub<D4, 1>(a, b, c, d, out, n);
}
void DVNAVX2FMA::vsMulAdd(const float* a, float s, const float* b, float* out, unsigned int n) const
{
    scalarMulAdd<F8, 2>(a, s, b, out, n);
}
void DVNAVX2FMA::vsMulAdd(const double* a, double s, const double* b, double* out, unsigned int n) const
{
    scalarMulAdd<D4, 1>(a, s, b, out, n);
}
void DVNAVX2FMA::vsMulsAdd(const float* a, float s, float s2, float* out, unsigned int n) const
{
    scalarMulScalarAdd<F8, 1>(a, s, s2, out, n);
}
void DVNAVX2FMA::vsMulsAdd(const double* a, double s, double s2, double* out, unsigned int n) const
{
    scalarMulScalarAdd<D4, 1>(a, s, s2, out, n);
}
void DVNAVX2FMA::vsMulsMulAdd(const float* a, float s, const float* b, float s2, float* out, unsigned int n) const
{
    scalarMulScalarMulAdd<F8, 1>(a, s, b, s2, out, n);
}
void DVNAVX2FMA::vsMulsMulAdd(const double* a, double s, const double* b, double s2, double* out,
                              unsigned int n) const
{
    scalarMulScalarMulAdd<D4, 1>(a, s, b, s2, out, n);
}
void DVNAVX2FMA::vSubsMul(const float* a, const float* b, float s, float* out, unsigned int n) const
{
    subScalarMul<F8, 1>(a, b, s, out, n);
}
void DVNAVX2FMA::vSubsMul(const double* a, const double* b, double s, double* out, unsigned int n) const
{
    subScalarMul<D4, 1>(a, b, s, out, n);
}
void DVNAVX2FMA::vCrossfade(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    crossfade<F8, 2>(a, b, c, out, n);
}
void DVNAVX2FMA::vCrossfade(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    crossfade<D4, 2>(a, b, c, out, n);
}

// ---------------------------------------------------------------------------
// Clipping, thresholds and signs

void DVNAVX2FMA::vClip(const float* a, float s, float s2, float* out, unsigned int n) const
{
    clip<F8, 4>(a, s, s2, out, n);
}
void DVNAVX2FMA::vClip(const double* a, double s, double s2, double* out, unsigned int n) const
{
    clip<D4, 4>(a, s, s2, out, n);
}
void DVNAVX2FMA::vMax(const float* a, const float* b, float* out, unsigned int n) const
{
    maxArrays<F8, 1>(a, b, out, n);
}
void DVNAVX2FMA::vMax(const double* a, const double* b, double* out, unsigned int n) const
{
    maxArrays<D4, 1>(a, b, out, n);
}
void DVNAVX2FMA::vMaxMag(const float* a, const float* b, float* out, unsigned int n) const
{
    maxMagnitude<F8, 1>(a, b, out, n);
}
void DVNAVX2FMA::vMaxMag(const double* a, const double* b, double* out, unsigned int n) const
{
    maxMagnitude<D4, 1>(a, b, out, n);
}
void DVNAVX2FMA::vThreshold(const float* a, float s, float* out, unsigned int n) const
{
    threshold<F8, 1>(a, s, out, n);
}
void DVNAVX2FMA::vThreshold(const double* a, double s, double* out, unsigned int n) const
{
    threshold<D4, 1>(a, s, out, n);
}
void DVNAVX2FMA::vThreshSignedConst(const float* a, float s, float s2, float* out, unsigned int n) const
{
    threshSignedConst<F8, 4>(a, s, s2, out, n);
}
void DVNAVX2FMA::vThreshSignedConst(const double* a, double s, double s2, double* out, unsigned int n) const
{
    threshSignedConst<D4, 4>(a, s, s2, out, n);
}
void DVNAVX2FMA::vSignedThreshold(const float* a, float s, float* out, unsigned int n) const
{
    signedThreshold<F8, 1>(a, s, out, n);
}
void DVNAVX2FMA::vSignedThreshold(const double* a, double s, double* out, unsigned int n) const
{
    signedThreshold<D4, 1>(a, s, out, n);
}
void DVNAVX2FMA::vCopySign(const float* a, const float* b, float* out, unsigned int n) const
{
    copySignArrays<F8, 1>(a, b, out, n);
}
void DVNAVX2FMA::vCopySign(const double* a, const double* b, double* out, unsigned int n) const
{
    copySignArrays<D4, 1>(a, b, out, n);
}
void DVNAVX2FMA::vSignSplit(const float* a, float* out, float* out2, unsigned int n, bool mode) const
{
    signSplit<F8, 4>(a, out, out2, n, mode);
}
void DVNAVX2FMA::vSignSplit(const double* a, double* out, double* out2, unsigned int n, bool mode) const
{
    signSplit<D4, 4>(a, out, out2, n, mode);
}

// ---------------------------------------------------------------------------
// Rounding, mid/side and triangle waves

void DVNAVX2FMA::vFloor(const float* a, float* out, unsigned int n) const { floorArray<F8, 1>(a, out, n); }
void DVNAVX2FMA::vFloor(const double* a, double* out, unsigned int n) const { floorArray<D4, 1>(a, out, n); }
void DVNAVX2FMA::vFrac(const float* a, float* out, unsigned int n) const { fracArray<F8, 1>(a, out, n); }
void DVNAVX2FMA::vFrac(const double* a, double* out, unsigned int n) const { fracArray<D4, 1>(a, out, n); }
void DVNAVX2FMA::vMidSide(const float* a, const float* b, float* out, float* out2, unsigned int n, bool mode) const
{
    midSide<F8, 2>(a, b, out, out2, n, mode);
}
void DVNAVX2FMA::vMidSide(const double* a, const double* b, double* out, double* out2, unsigned int n,
                          bool mode) const
{
    midSide<D4, 2>(a, b, out, out2, n, mode);
}
void DVNAVX2FMA::vTri(const float* a, float s, float s2, float* out, unsigned int n) const
{
    triangle<F8, 1>(a, s, s2, out, n);
}
void DVNAVX2FMA::vTri(const double* a, double s, double s2, double* out, unsigned int n) const
{
    triangle<D4, 1>(a, s, s2, out, n);
}
void DVNAVX2FMA::vTriNorm(const float* a, float* out, unsigned int n) const { triangleNorm<F8, 1>(a, out, n); }
void DVNAVX2FMA::vTriNorm(const double* a, double* out, unsigned int n) const { triangleNorm<D4, 1>(a, out, n); }
