// Table lookups, quadratic interpolation and polynomials of DVNAVX2FMA
// (formulas in vector/wide/WideTables.inc): blocks of four registers (32
// floats, 16 doubles) for the lookups and vInterpQuad, one register per step
// for vPoly.
#include "vector/avx2fma/AVX2Lanes.h"
#include "vector/avx2fma/DVNAVX2FMA.h"

namespace dvn_avx2fma_detail
{
#include "vector/wide/WideTables.inc"
} // namespace dvn_avx2fma_detail

using namespace dvn_avx2fma_detail;

void DVNAVX2FMA::vTabi(const float* a, float s, float s2, const float* b, unsigned int p4, float* out,
                       unsigned int n) const
{
    tableLookup<F8, 4, false>(a, s, s2, b, p4, out, n);
}
void DVNAVX2FMA::vTabi(const double* a, double s, double s2, const double* b, unsigned int p4, double* out,
                       unsigned int n) const
{
    tableLookup<D4, 4, false>(a, s, s2, b, p4, out, n);
}
void DVNAVX2FMA::vTabiExtrp(const float* a, float s, float s2, const float* b, unsigned int p4, float* out,
                            unsigned int n) const
{
    tableLookup<F8, 4, true>(a, s, s2, b, p4, out, n);
}
void DVNAVX2FMA::vTabiExtrp(const double* a, double s, double s2, const double* b, unsigned int p4, double* out,
                            unsigned int n) const
{
    tableLookup<D4, 4, true>(a, s, s2, b, p4, out, n);
}
void DVNAVX2FMA::vInterpQuad(const float* a, const float* b, float* out, unsigned int n) const
{
    interpQuad<F8, 4>(a, b, out, n);
}
void DVNAVX2FMA::vInterpQuad(const double* a, const double* b, double* out, unsigned int n) const
{
    interpQuad<D4, 4>(a, b, out, n);
}
void DVNAVX2FMA::vPoly(const float* a, const float* b, unsigned int p2, float* out, unsigned int n) const
{
    polynomial<F8>(a, b, p2, out, n);
}
void DVNAVX2FMA::vPoly(const double* a, const double* b, unsigned int p2, double* out, unsigned int n) const
{
    polynomial<D4>(a, b, p2, out, n);
}
