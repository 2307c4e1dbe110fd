// Convolution, decimation and the biquad block of DVNAVXFMA (order of
// accumulation in vector/wide/WideFilters.inc, fused as there): blocks of 8
// float or 4 double outputs on 256-bit registers, the bits of DVNAVX2FMA.
#include "vector/avxfma/AVXFMALanes.h"
#include "vector/avxfma/DVNAVXFMA.h"

#include <cstddef>

namespace dvn_avxfma_detail
{
#include "vector/wide/WideReductions.inc"
#include "vector/wide/WideFilters.inc"
} // namespace dvn_avxfma_detail

using namespace dvn_avxfma_detail;

#define DVN_WIDE_CLASS DVNAVXFMA
#include "vector/wide/WideFiltersMembers.inc"
#undef DVN_WIDE_CLASS
