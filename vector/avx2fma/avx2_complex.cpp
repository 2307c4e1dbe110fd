// Complex addition, products and multiply-accumulates of DVNAVX2FMA
// (formulas in vector/wide/WideComplex.inc).
#include "vector/avx2fma/AVX2Lanes.h"
#include "vector/avx2fma/DVNAVX2FMA.h"

namespace dvn_avx2fma_detail
{
#include "vector/wide/WideComplex.inc"
} // namespace dvn_avx2fma_detail

using namespace dvn_avx2fma_detail;

#define DVN_WIDE_CLASS DVNAVX2FMA
#include "vector/wide/WideComplexMembers.inc"
#undef DVN_WIDE_CLASS
