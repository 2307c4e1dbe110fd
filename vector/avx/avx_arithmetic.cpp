// Element-wise families of DVNAVX: arithmetic, multiply-add forms and the
// crossfade, clipping, thresholds and signs, rounding, mid/side, triangle
// waves, filling and swapping arrays, and the 32-bit integer forms. The
// formulas are in vector/wide/WideArithmetic.inc, the members with the unroll
// factor U of each operation in vector/wide/WideArithmeticMembers.inc.
//
// Nothing fuses: the multiply-add forms round every product before the sum,
// so every operation gives the bits of the baseline class element for
// element, except vCrossfade, whose body and remainder group differently (see
// crossfade). The integer forms work on 128-bit quarters (no 256-bit integer
// instructions on these processors).
#include "vector/avx/AVXLanes.h"
#include "vector/avx/DVNAVX.h"
#include "vector/sse41/DVNSSE41.h"

namespace dvn_avx_detail
{
#include "vector/wide/WideArithmetic.inc"

} // namespace dvn_avx_detail

using namespace dvn_avx_detail;

#define DVN_WIDE_CLASS DVNAVX
#include "vector/wide/WideArithmeticMembers.inc"
#undef DVN_WIDE_CLASS
