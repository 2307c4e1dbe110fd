// Reductions of DVNAVXFMA (grouping in vector/wide/WideReductions.inc, each
// product fused into its running sum): mean one register of plain additions;
// sumSq four accumulators; dotProduct and dotProduct2 two (float) or four
// (double) accumulators per result. meanSq divides this class's own (fused)
// sum of squares.
#include "vector/avxfma/AVXFMALanes.h"
#include "vector/avxfma/DVNAVXFMA.h"

namespace dvn_avxfma_detail
{
#include "vector/wide/WideReductions.inc"
} // namespace dvn_avxfma_detail

using namespace dvn_avxfma_detail;

#define DVN_WIDE_CLASS DVNAVXFMA
#include "vector/wide/WideReductionsMembers.inc"
#undef DVN_WIDE_CLASS
