#pragma once
// The kernel class for processors with AVX-512 (F, DQ, BW, VL) and FMA3:
// 512-bit registers (16 floats, 8 doubles, 64-byte alignment) for the
// operations that gain from them; the others are the 256-bit operations of
// DVNAVX2FMA, with that class's lane counts and 32-byte alignment test.

#include "vector/DVNSIMD.h"

class DVNAVX512F final : public DVNSIMD
{
public:
    DVN_SIMD_DECLARE_OVERRIDES
};
