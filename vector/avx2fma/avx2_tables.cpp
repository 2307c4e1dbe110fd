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

#define DVN_WIDE_CLASS DVNAVX2FMA
#include "vector/wide/WideTablesMembers.inc"
#undef DVN_WIDE_CLASS
