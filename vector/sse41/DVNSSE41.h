#pragma once
// The baseline kernel class: 128-bit SSE4.1 registers, no fused multiply-add.
// Every product is rounded before it is added, so results are bit-exact and
// reproducible; each family's source file states its summation order.

#include "vector/DVNSIMD.h"

class DVNSSE41 final : public DVNSIMD
{
public:
    DVN_SIMD_DECLARE_OVERRIDES

    // One object of the class, created in this class's own sources (compiled
    // for SSE4.1 only); wider classes run the members they share with the
    // baseline through it.
    static const DVNSSE41& shared();
};
