// Register helpers of the DVNAVX2FMA kernel: 256-bit lane types and the
// operations on them, then the shared loop skeleton and scalar helpers of the
// wide kernels, all inside this class's own namespace.
//
// Internal to vector/avx2fma/: include it only from files compiled with
// exactly -mavx2 -mfma. Every helper here is inline; keeping them in
// dvn_avx2fma_detail means no other class (compiled with other flags) can end
// up calling this class's copy, nor this class another's.
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace dvn_avx2fma_detail
{

// Eight floats per register.
struct F8
{
    using T = float;
    using V = __m256;
    static constexpr int L = 8;
    static constexpr std::uintptr_t A = 32;
    template <bool Al>
    static V load(const T* p) { return Al ? _mm256_load_ps(p) : _mm256_loadu_ps(p); }
    template <bool Al>
    static void store(T* p, V v) { Al ? _mm256_store_ps(p, v) : _mm256_storeu_ps(p, v); }
    static V set1(T s) { return _mm256_set1_ps(s); }
    static V zero() { return _mm256_setzero_ps(); }
    // Truncated lanes as signed 32-bit integers, stored to p[0 .. L-1].
    static void storeIndex(int* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_cvttps_epi32(v)); }
    // Lanes l in reverse order.
    static V reverse(V v) { return _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0)); }
    // Table reads: truncated lanes as 32-bit indices, and the entries at them.
    using I = __m256i;
    static I toIndex(V v) { return _mm256_cvttps_epi32(v); }
    static I indexSet1(int i) { return _mm256_set1_epi32(i); }
    static I indexAdd(I a, I b) { return _mm256_add_epi32(a, b); }
    static I indexMin(I a, I b) { return _mm256_min_epi32(a, b); }
    // One scalar load per lane (faster than the gather instruction on many
    // processors).
    static V gather(const T* t, I i)
    {
        alignas(32) int j[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(j), i);
        return _mm256_setr_ps(t[j[0]], t[j[1]], t[j[2]], t[j[3]], t[j[4]], t[j[5]], t[j[6]], t[j[7]]);
    }
    // Lanes of the 256-bit register as written to memory.
    static void spill(T* p, V v) { _mm256_storeu_ps(p, v); }
};

// Four doubles per register.
struct D4
{
    using T = double;
    using V = __m256d;
    static constexpr int L = 4;
    static constexpr std::uintptr_t A = 32;
    template <bool Al>
    static V load(const T* p) { return Al ? _mm256_load_pd(p) : _mm256_loadu_pd(p); }
    template <bool Al>
    static void store(T* p, V v) { Al ? _mm256_store_pd(p, v) : _mm256_storeu_pd(p, v); }
    static V set1(T s) { return _mm256_set1_pd(s); }
    static V zero() { return _mm256_setzero_pd(); }
    static void storeIndex(int* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_cvttpd_epi32(v)); }
    static V reverse(V v) { return _mm256_permute4x64_pd(v, _MM_SHUFFLE(0, 1, 2, 3)); }
    using I = __m128i;
    static I toIndex(V v) { return _mm256_cvttpd_epi32(v); }
    static I indexSet1(int i) { return _mm_set1_epi32(i); }
    static I indexAdd(I a, I b) { return _mm_add_epi32(a, b); }
    static I indexMin(I a, I b) { return _mm_min_epi32(a, b); }
    static V gather(const T* t, I i)
    {
        return _mm256_setr_pd(t[_mm_cvtsi128_si32(i)], t[_mm_extract_epi32(i, 1)], t[_mm_extract_epi32(i, 2)],
                              t[_mm_extract_epi32(i, 3)]);
    }
    static void spill(T* p, V v) { _mm256_storeu_pd(p, v); }
};

// Lane arithmetic, one overload per register type; each lane rounds on its
// own unless the name says fused.
inline __m256 add(__m256 a, __m256 b) { return _mm256_add_ps(a, b); }
inline __m256d add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
inline __m256 sub(__m256 a, __m256 b) { return _mm256_sub_ps(a, b); }
inline __m256d sub(__m256d a, __m256d b) { return _mm256_sub_pd(a, b); }
inline __m256 mul(__m256 a, __m256 b) { return _mm256_mul_ps(a, b); }
inline __m256d mul(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
inline __m256 divide(__m256 a, __m256 b) { return _mm256_div_ps(a, b); }
inline __m256d divide(__m256d a, __m256d b) { return _mm256_div_pd(a, b); }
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
// The processor's rule: a when a > b (a < b for min), otherwise b.
inline __m256 maxRule(__m256 a, __m256 b) { return _mm256_max_ps(a, b); }
inline __m256d maxRule(__m256d a, __m256d b) { return _mm256_max_pd(a, b); }
inline __m256 minRule(__m256 a, __m256 b) { return _mm256_min_ps(a, b); }
inline __m256d minRule(__m256d a, __m256d b) { return _mm256_min_pd(a, b); }
inline __m256 signBits(__m256) { return _mm256_set1_ps(-0.0f); }
inline __m256d signBits(__m256d) { return _mm256_set1_pd(-0.0); }
inline __m256 andNot(__m256 a, __m256 b) { return _mm256_andnot_ps(a, b); }
inline __m256d andNot(__m256d a, __m256d b) { return _mm256_andnot_pd(a, b); }
inline __m256 bitAnd(__m256 a, __m256 b) { return _mm256_and_ps(a, b); }
inline __m256d bitAnd(__m256d a, __m256d b) { return _mm256_and_pd(a, b); }
inline __m256 bitOr(__m256 a, __m256 b) { return _mm256_or_ps(a, b); }
inline __m256d bitOr(__m256d a, __m256d b) { return _mm256_or_pd(a, b); }
inline __m256 bitXor(__m256 a, __m256 b) { return _mm256_xor_ps(a, b); }
inline __m256d bitXor(__m256d a, __m256d b) { return _mm256_xor_pd(a, b); }
// Rounding with the direction in the instruction.
inline __m256 floorv(__m256 a) { return _mm256_round_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
inline __m256d floorv(__m256d a) { return _mm256_round_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
inline __m256 truncv(__m256 a) { return _mm256_round_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
inline __m256d truncv(__m256d a) { return _mm256_round_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
inline __m256 nearestEven(__m256 a) { return _mm256_round_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
inline __m256d nearestEven(__m256d a) { return _mm256_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
// Comparisons give a lane mask; select(a, b, m) takes b where m is set.
inline __m256 cmpGE(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
inline __m256d cmpGE(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
inline __m256 cmpLE(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
inline __m256d cmpLE(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
inline __m256 select(__m256 a, __m256 b, __m256 m) { return _mm256_blendv_ps(a, b, m); }
inline __m256d select(__m256d a, __m256d b, __m256d m) { return _mm256_blendv_pd(a, b, m); }
// Duplicates of the real (even) or imaginary (odd) slot of each complex pair,
// and the pairs with their two slots swapped.
inline __m256 dupReal(__m256 a) { return _mm256_moveldup_ps(a); }
inline __m256d dupReal(__m256d a) { return _mm256_movedup_pd(a); }
inline __m256 dupImag(__m256 a) { return _mm256_movehdup_ps(a); }
inline __m256d dupImag(__m256d a) { return _mm256_permute_pd(a, 0xF); }
inline __m256 swapPairs(__m256 a) { return _mm256_permute_ps(a, _MM_SHUFFLE(2, 3, 0, 1)); }
inline __m256d swapPairs(__m256d a) { return _mm256_permute_pd(a, 0x5); }

// The 256-bit lanes of the folded reductions (no halving on this width).
template <class K>
struct Half
{
    using type = K;
    static typename K::V of(typename K::V v) { return v; }
};

#include "vector/wide/WideSkeleton.inc"

} // namespace dvn_avx2fma_detail
