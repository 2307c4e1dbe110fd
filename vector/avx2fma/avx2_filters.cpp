// Convolution, decimation and the biquad block of DVNAVX2FMA (order of
// accumulation in vector/wide/WideFilters.inc): blocks of 8 float or 4 double
// outputs on 256-bit registers.
#include "vector/avx2fma/AVX2Lanes.h"
#include "vector/avx2fma/DVNAVX2FMA.h"

#include <cstddef>

namespace dvn_avx2fma_detail
{
#include "vector/wide/WideReductions.inc"
#include "vector/wide/WideFilters.inc"
} // namespace dvn_avx2fma_detail

using namespace dvn_avx2fma_detail;

#define DVN_WIDE_CLASS DVNAVX2FMA
#include "vector/wide/WideFiltersMembers.inc"
#undef DVN_WIDE_CLASS
