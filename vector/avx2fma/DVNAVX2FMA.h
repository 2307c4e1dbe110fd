#pragma once
// The kernel class for processors with AVX2 and FMA3: 256-bit registers
// (8 floats, 4 doubles, 32-byte alignment). Sums of products are fused where
// the operation's formula says so; everything else rounds exactly like the
// baseline class. Each family's source file states its grouping.

#include "vector/DVNSIMD.h"

class DVNAVX2FMA final : public DVNSIMD
{
public:
    DVN_SIMD_DECLARE_OVERRIDES

    // One object of the class, created in this class's own sources; wider
    // classes run their 256-bit members through it.
    static const DVNAVX2FMA& shared();
};
