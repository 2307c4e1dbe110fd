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

#define DVN_WIDE_CLASS DVNAVXFMA
#include "vector/wide/WideTablesMembers.inc"
#undef DVN_WIDE_CLASS
