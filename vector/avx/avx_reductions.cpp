// Reductions of DVNAVX (grouping in vector/wide/WideReductions.inc, every
// product rounded before it is added): mean one register of plain additions;
// sumSq four accumulators; dotProduct and dotProduct2 two (float) or four
// (double) accumulators per result.
#include "vector/avx/AVXLanes.h"
#include "vector/avx/DVNAVX.h"

namespace dvn_avx_detail
{
#include "vector/wide/WideReductions.inc"
} // namespace dvn_avx_detail

using namespace dvn_avx_detail;

#define DVN_WIDE_CLASS DVNAVX
#include "vector/wide/WideReductionsMembers.inc"
#undef DVN_WIDE_CLASS
