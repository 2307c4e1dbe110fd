// Table lookups, quadratic interpolation and polynomials of DVNAVX (formulas
// in vector/wide/WideTables.inc, every product rounded before it is added):
// blocks of four registers (32 floats, 16 doubles) for the lookups and
// vInterpQuad, one register per step for vPoly.
#include "vector/avx/AVXLanes.h"
#include "vector/avx/DVNAVX.h"

namespace dvn_avx_detail
{
#include "vector/wide/WideTables.inc"
} // namespace dvn_avx_detail

using namespace dvn_avx_detail;

void DVNAVX::vTabi(const float* a, float s, float s2, const float* b, unsigned int p4, float* out,
                       unsigned int n) const
{
    tableLookup<F8, 4, false>(a, s, s2, b, p4, out, n);
}
void DVNAVX::vTabi(const double* a, double s, double s2, const double* b, unsigned int p4, double* out,
                       unsigned int n) const
{
    tableLookup<D4, 4, false>(a, s, s2, b, p4, out, n);
}
void DVNAVX::vTabiExtrp(const float* a, float s, float s2, const float* b, unsigned int p4, float* out,
                            unsigned int n) const
{
    tableLookup<F8, 4, true>(a, s, s2, b, p4, out, n);
}
void DVNAVX::vTabiExtrp(const double* a, double s, double s2, const double* b, unsigned int p4, double* out,
                            unsigned int n) const
{
    tableLookup<D4, 4, true>(a, s, s2, b, p4, out, n);
}
void DVNAVX::vInterpQuad(const float* a, const float* b, float* out, unsigned int n) const
{
    interpQuad<F8, 4>(a, b, out, n);
}
void DVNAVX::vInterpQuad(const double* a, const double* b, double* out, unsigned int n) const
{
    interpQuad<D4, 4>(a, b, out, n);
}
void DVNAVX::vPoly(const float* a, const float* b, unsigned int p2, float* out, unsigned int n) const
{
    polynomial<F8>(a, b, p2, out, n);
}
void DVNAVX::vPoly(const double* a, const double* b, unsigned int p2, double* out, unsigned int n) const
{
    polynomial<D4>(a, b, p2, out, n);
}
