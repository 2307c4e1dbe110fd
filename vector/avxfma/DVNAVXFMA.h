#pragma once
// The kernel class for processors with AVX and FMA3 but without AVX2: 256-bit
// registers (8 floats, 4 doubles, 32-byte alignment), no AVX2 instruction.
// Sums of products are fused where the operation's formula says so, in the
// same places and groupings as DVNAVX2FMA (the same bits); everything else
// rounds exactly like DVNAVX. Each family's source file states its grouping.

#include "vector/DVNSIMD.h"

class DVNAVXFMA final : public DVNSIMD
{
public:
    DVN_SIMD_DECLARE_OVERRIDES
};
