// Convolution, decimation and the biquad block of DVNAVX (order of
// accumulation in vector/wide/WideFilters.inc, every product rounded before
// it is added): blocks of 8 float or 4 double outputs on 256-bit registers.
#include "vector/avx/AVXLanes.h"
#include "vector/avx/DVNAVX.h"

#include <cstddef>

namespace dvn_avx_detail
{
#include "vector/wide/WideReductions.inc"
#include "vector/wide/WideFilters.inc"
} // namespace dvn_avx_detail

using namespace dvn_avx_detail;

#define DVN_WIDE_CLASS DVNAVX
#include "vector/wide/WideFiltersMembers.inc"
#undef DVN_WIDE_CLASS
