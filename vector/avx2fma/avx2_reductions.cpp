// Reductions of DVNAVX2FMA (grouping in vector/wide/WideReductions.inc):
// mean one register of plain additions; sumSq four accumulators; dotProduct
// and dotProduct2 two (float) or four (double) accumulators per result.
#include "vector/avx2fma/AVX2Lanes.h"
#include "vector/avx2fma/DVNAVX2FMA.h"

namespace dvn_avx2fma_detail
{
#include "vector/wide/WideReductions.inc"
} // namespace dvn_avx2fma_detail

using namespace dvn_avx2fma_detail;

#define DVN_WIDE_CLASS DVNAVX2FMA
#include "vector/wide/WideReductionsMembers.inc"
#undef DVN_WIDE_CLASS
