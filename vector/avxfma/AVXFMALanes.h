// Register helpers of the DVNAVXFMA kernel: 256-bit lane types and the
// operations on them (vector/avx/AVXRegisters.inc, no AVX2 instruction), this
// class's fused multiply-add forms, then the shared loop skeleton and scalar
// helpers of the wide kernels, all inside this class's own namespace.
//
// Internal to vector/avxfma/: include it only from files compiled with exactly
// -mavx -mfma. Every helper is inline and lives in dvn_avxfma_detail, so no
// other class's copy can be called from here.
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace dvn_avxfma_detail
{

#include "vector/avx/AVXRegisters.inc"

// a*b + c, a*b - c, -(a*b) + c, each rounded once.
inline __m256 fmadd(__m256 a, __m256 b, __m256 c) { return _mm256_fmadd_ps(a, b, c); }
inline __m256d fmadd(__m256d a, __m256d b, __m256d c) { return _mm256_fmadd_pd(a, b, c); }
inline __m256 fmsub(__m256 a, __m256 b, __m256 c) { return _mm256_fmsub_ps(a, b, c); }
inline __m256d fmsub(__m256d a, __m256d b, __m256d c) { return _mm256_fmsub_pd(a, b, c); }
inline __m256 fnmadd(__m256 a, __m256 b, __m256 c) { return _mm256_fnmadd_ps(a, b, c); }
inline __m256d fnmadd(__m256d a, __m256d b, __m256d c) { return _mm256_fnmadd_pd(a, b, c); }
// a*b - c in even lanes, a*b + c in odd lanes, each rounded once.
inline __m256 fmaddsub(__m256 a, __m256 b, __m256 c) { return _mm256_fmaddsub_ps(a, b, c); }
inline __m256d fmaddsub(__m256d a, __m256d b, __m256d c) { return _mm256_fmaddsub_pd(a, b, c); }

#include "vector/wide/WideSkeleton.inc"

} // namespace dvn_avxfma_detail
