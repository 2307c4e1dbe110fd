// Element-wise families of DVNAVXFMA: arithmetic, multiply-add forms and the
// crossfade, clipping, thresholds and signs, rounding, mid/side, triangle
// waves, filling and swapping arrays, and the 32-bit integer forms. The
// formulas are in vector/wide/WideArithmetic.inc, the members with the unroll
// factor U of each operation in vector/wide/WideArithmeticMembers.inc.
//
// vMulAdd, vMulSub, vMulMulAdd, vMulMulSub, vsMulAdd, vsMulsAdd, vsMulsMulAdd
// and vCrossfade fuse, exactly as in DVNAVX2FMA (same steps, same bits);
// every other operation gives the bits of DVNAVX and of the baseline class.
// The integer forms work on 128-bit quarters (no AVX2 instruction).
#include "vector/avxfma/AVXFMALanes.h"
#include "vector/avxfma/DVNAVXFMA.h"
#include "vector/sse41/DVNSSE41.h"

namespace dvn_avxfma_detail
{
#include "vector/wide/WideArithmetic.inc"

} // namespace dvn_avxfma_detail

using namespace dvn_avxfma_detail;

#define DVN_WIDE_CLASS DVNAVXFMA
#include "vector/wide/WideArithmeticMembers.inc"
#undef DVN_WIDE_CLASS
