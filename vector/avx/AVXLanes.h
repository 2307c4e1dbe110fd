// Register helpers of the DVNAVX kernel: 256-bit lane types and the
// operations on them (vector/avx/AVXRegisters.inc), this class's multiply-add
// forms, then the shared loop skeleton and scalar helpers of the wide kernels,
// all inside this class's own namespace.
//
// Internal to vector/avx/: include it only from files compiled with exactly
// -mavx. The processors this class serves have no FMA3: every "multiply-add"
// of the shared formulas rounds its product before the sum, here and in the
// scalar forms (DVN_WIDE_SEPARATE_ROUNDING). Every helper is inline and lives
// in dvn_avx_detail, so no other class's copy can be called from here.
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace dvn_avx_detail
{

#include "vector/avx/AVXRegisters.inc"

// a*b + c, a*b - c, -(a*b) + c, the product rounded first.
inline __m256 fmadd(__m256 a, __m256 b, __m256 c) { return add(mul(a, b), c); }
inline __m256d fmadd(__m256d a, __m256d b, __m256d c) { return add(mul(a, b), c); }
inline __m256 fmsub(__m256 a, __m256 b, __m256 c) { return sub(mul(a, b), c); }
inline __m256d fmsub(__m256d a, __m256d b, __m256d c) { return sub(mul(a, b), c); }
inline __m256 fnmadd(__m256 a, __m256 b, __m256 c) { return sub(c, mul(a, b)); }
inline __m256d fnmadd(__m256d a, __m256d b, __m256d c) { return sub(c, mul(a, b)); }
// a*b - c in even lanes, a*b + c in odd lanes, the product rounded first.
inline __m256 fmaddsub(__m256 a, __m256 b, __m256 c) { return addsub(mul(a, b), c); }
inline __m256d fmaddsub(__m256d a, __m256d b, __m256d c) { return addsub(mul(a, b), c); }

#define DVN_WIDE_SEPARATE_ROUNDING
#include "vector/wide/WideSkeleton.inc"
#undef DVN_WIDE_SEPARATE_ROUNDING

} // namespace dvn_avx_detail
