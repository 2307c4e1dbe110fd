// Complex addition, products and multiply-accumulates of DVNAVXFMA (formulas
// in vector/wide/WideComplex.inc, fused as there): the steps and bits of
// DVNAVX2FMA.
#include "vector/avxfma/AVXFMALanes.h"
#include "vector/avxfma/DVNAVXFMA.h"

namespace dvn_avxfma_detail
{
#include "vector/wide/WideComplex.inc"
} // namespace dvn_avxfma_detail

using namespace dvn_avxfma_detail;

#define DVN_WIDE_CLASS DVNAVXFMA
#include "vector/wide/WideComplexMembers.inc"
#undef DVN_WIDE_CLASS
