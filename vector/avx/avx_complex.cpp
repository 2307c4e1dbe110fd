// Complex addition, products and multiply-accumulates of DVNAVX (formulas in
// vector/wide/WideComplex.inc, every product rounded before it is added).
// Products give the baseline's bits; the multiply-accumulates group their
// body and remainder differently.
#include "vector/avx/AVXLanes.h"
#include "vector/avx/DVNAVX.h"

namespace dvn_avx_detail
{
#include "vector/wide/WideComplex.inc"
} // namespace dvn_avx_detail

using namespace dvn_avx_detail;

#define DVN_WIDE_CLASS DVNAVX
#include "vector/wide/WideComplexMembers.inc"
#undef DVN_WIDE_CLASS
