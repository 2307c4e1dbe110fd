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

#define DVN_WIDE_CLASS DVNAVX
#include "vector/wide/WideTablesMembers.inc"
#undef DVN_WIDE_CLASS
