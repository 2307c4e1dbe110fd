// Table lookups, quadratic interpolation and polynomials of DVNAVXFMA
// (formulas in vector/wide/WideTables.inc, fused as there): blocks of four
// registers (32 floats, 16 doubles) for the lookups and vInterpQuad, one
// register per step for vPoly; the bits of DVNAVX2FMA.
#include "vector/avxfma/AVXFMALanes.h"
#include "vector/avxfma/DVNAVXFMA.h"

namespace dvn_avxfma_detail
{
#include "vector/wide/WideTables.inc"
} // namespace dvn_avxfma_detail

using namespace dvn_avxfma_detail;

void DVNAVXFMA::vTabi(const float* a, float s, float s2, const float* b, unsigned int p4, float* out,
                       unsigned int n) const
{
    tableLookup<F8, 4, false>(a, s, s2, b, p4, out, n);
}
void DVNAVXFMA::vTabi(const double* a, double s, double s2, const double* b, unsigned int p4, double* out,
                       unsigned int n) const
{
    tableLookup<D4, 4, false>(a, s, s2, b, p4, out, n);
}
void DVNAVXFMA::vTabiExtrp(const float* a, float s, float s2, const float* b, unsigned int p4, float* out,
                            unsigned int n) const
{
    tableLookup<F8, 4, true>(a, s, s2, b, p4, out, n);
}
void DVNAVXFMA::vTabiExtrp(const double* a, double s, double s2, const double* b, unsigned int p4, double* out,
                            unsigned int n) const
{
    tableLookup<D4, 4, true>(a, s, s2, b, p4, out, n);
}
void DVNAVXFMA::vInterpQuad(const float* a, const float* b, float* out, unsigned int n) const
{
    interpQuad<F8, 4>(a, b, out, n);
}
void DVNAVXFMA::vInterpQuad(const double* a, const double* b, double* out, unsigned int n) const
{
    interpQuad<D4, 4>(a, b, out, n);
}
void DVNAVXFMA::vPoly(const float* a, const float* b, unsigned int p2, float* out, unsigned int n) const
{
    polynomial<F8>(a, b, p2, out, n);
}
void DVNAVXFMA::vPoly(const double* a, const double* b, unsigned int p2, double* out, unsigned int n) const
{
    polynomial<D4>(a, b, p2, out, n);
}
