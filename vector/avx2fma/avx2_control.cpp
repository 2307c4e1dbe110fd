// Alignment, lane counts, the status-register controls of DVNAVX2FMA, and the
// operations whose element loop is the same in every class (index sort,
// complex de-interleaving), which use the baseline's loops.
#include "vector/avx2fma/DVNAVX2FMA.h"
#include "vector/sse41/DVNSSE41.h"

#include <cstdint>
#include <xmmintrin.h>

#define DVN_WIDE_CLASS DVNAVX2FMA
#include "vector/wide/WideControlMembers.inc"
#undef DVN_WIDE_CLASS

const DVNAVX2FMA& DVNAVX2FMA::shared()
{
    static const DVNAVX2FMA instance;
    return instance;
}
