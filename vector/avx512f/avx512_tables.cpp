// Table lookups and polynomials of DVNAVX512F on 512-bit registers (formulas
// in vector/wide/WideTables.inc): lookups in blocks of 32 elements (two float
// or four double registers), vPoly one register per step. vInterpQuad is
// DVNAVX2FMA's.
#include "vector/avx512f/AVX512Lanes.h"
#include "vector/avx512f/DVNAVX512F.h"

namespace dvn_avx512f_detail
{
#include "vector/wide/WideTables.inc"
} // namespace dvn_avx512f_detail

using namespace dvn_avx512f_detail;

void DVNAVX512F::vTabi(const float* a, float s, float s2, const float* b, unsigned int p4, float* out,
                       unsigned int n) const
{
    tableLookup<F16, 2, false>(a, s, s2, b, p4, out, n);
}
void DVNAVX512F::vTabi(const double* a, double s, double s2, const double* b, unsigned int p4, double* out,
                       unsigned int n) const
{
    tableLookup<D8, 4, false>(a, s, s2, b, p4, out, n);
}
void DVNAVX512F::vTabiExtrp(const float* a, float s, float s2, const float* b, unsigned int p4, float* out,
                            unsigned int n) const
{
    tableLookup<F16, 2, true>(a, s, s2, b, p4, out, n);
}
void DVNAVX512F::vTabiExtrp(const double* a, double s, double s2, const double* b, unsigned int p4, double* out,
                            unsigned int n) const
{
    tableLookup<D8, 4, true>(a, s, s2, b, p4, out, n);
}
void DVNAVX512F::vPoly(const float* a, const float* b, unsigned int p2, float* out, unsigned int n) const
{
    polynomial<F16>(a, b, p2, out, n);
}
void DVNAVX512F::vPoly(const double* a, const double* b, unsigned int p2, double* out, unsigned int n) const
{
    polynomial<D8>(a, b, p2, out, n);
}
