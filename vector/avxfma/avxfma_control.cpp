// Alignment, lane counts, the status-register controls of DVNAVXFMA, and the
// operations whose element loop is the same in every class (index sort,
// complex de-interleaving), which use the baseline's loops.
#include "vector/avxfma/DVNAVXFMA.h"
#include "vector/sse41/DVNSSE41.h"

#include <cstdint>
#include <xmmintrin.h>

#define DVN_WIDE_CLASS DVNAVXFMA
#include "vector/wide/WideControlMembers.inc"
#undef DVN_WIDE_CLASS
