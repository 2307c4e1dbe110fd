#pragma once
// The kernel class for processors with AVX and without FMA3 (or AVX2): 256-bit
// registers (8 floats, 4 doubles, 32-byte alignment). Every product is rounded
// before it is added, so element-wise results have the baseline class's bits;
// a few operations group their vector body and their remainder differently,
// and sums of many terms follow this class's own fixed pattern. Each family's
// source file states its grouping.

#include "vector/DVNSIMD.h"

class DVNAVX final : public DVNSIMD
{
public:
    DVN_SIMD_DECLARE_OVERRIDES
};
