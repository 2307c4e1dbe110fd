// Register helpers of the DVNAVX512F kernel: 512-bit lane types and the
// operations on them, then the shared loop skeleton and scalar helpers of the
// wide kernels, all inside this class's own namespace.
//
// Internal to vector/avx512f/: include it only from files compiled with the
// AVX-512 flags of this folder. Every helper here is inline; keeping them in
// dvn_avx512f_detail means no narrower class can end up calling this class's
// copy (which would fault on processors without AVX-512).
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace dvn_avx512f_detail
{

// Sixteen floats per register.
struct F16
{
    using T = float;
    using V = __m512;
    static constexpr int L = 16;
    static constexpr std::uintptr_t A = 64;
    template <bool Al>
    static V load(const T* p) { return Al ? _mm512_load_ps(p) : _mm512_loadu_ps(p); }
    template <bool Al>
    static void store(T* p, V v) { Al ? _mm512_store_ps(p, v) : _mm512_storeu_ps(p, v); }
    static V set1(T s) { return _mm512_set1_ps(s); }
    static V zero() { return _mm512_setzero_ps(); }
    static void storeIndex(int* p, V v) { _mm512_storeu_si512(p, _mm512_cvttps_epi32(v)); }
    static V reverse(V v)
    {
        return _mm512_permutexvar_ps(_mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0), v);
    }
    // Table reads: truncated lanes as 32-bit indices, and the entries at them.
    using I = __m512i;
    static I toIndex(V v) { return _mm512_cvttps_epi32(v); }
    static I indexSet1(int i) { return _mm512_set1_epi32(i); }
    static I indexAdd(I a, I b) { return _mm512_add_epi32(a, b); }
    static I indexMin(I a, I b) { return _mm512_min_epi32(a, b); }
    static V gather(const T* t, I i) { return _mm512_i32gather_ps(i, t, 4); }
    static void spill(T* p, V v) { _mm512_storeu_ps(p, v); }
};

// Eight doubles per register.
struct D8
{
    using T = double;
    using V = __m512d;
    static constexpr int L = 8;
    static constexpr std::uintptr_t A = 64;
    template <bool Al>
    static V load(const T* p) { return Al ? _mm512_load_pd(p) : _mm512_loadu_pd(p); }
    template <bool Al>
    static void store(T* p, V v) { Al ? _mm512_store_pd(p, v) : _mm512_storeu_pd(p, v); }
    static V set1(T s) { return _mm512_set1_pd(s); }
    static V zero() { return _mm512_setzero_pd(); }
    static void storeIndex(int* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_cvttpd_epi32(v)); }
    static V reverse(V v) { return _mm512_permutexvar_pd(_mm512_setr_epi64(7, 6, 5, 4, 3, 2, 1, 0), v); }
    using I = __m256i;
    static I toIndex(V v) { return _mm512_cvttpd_epi32(v); }
    static I indexSet1(int i) { return _mm256_set1_epi32(i); }
    static I indexAdd(I a, I b) { return _mm256_add_epi32(a, b); }
    static I indexMin(I a, I b) { return _mm256_min_epi32(a, b); }
    // One scalar load per lane (faster than the gather instruction on many
    // processors).
    static V gather(const T* t, I i)
    {
        alignas(32) int j[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(j), i);
        return _mm512_setr_pd(t[j[0]], t[j[1]], t[j[2]], t[j[3]], t[j[4]], t[j[5]], t[j[6]], t[j[7]]);
    }
    static void spill(T* p, V v) { _mm512_storeu_pd(p, v); }
};

// The 256-bit halves that 512-bit reductions fold to before their horizontal
// sum (only spilled to memory here).
struct F8Half
{
    using T = float;
    using V = __m256;
    static constexpr int L = 8;
    static void spill(T* p, V v) { _mm256_storeu_ps(p, v); }
};
struct D4Half
{
    using T = double;
    using V = __m256d;
    static constexpr int L = 4;
    static void spill(T* p, V v) { _mm256_storeu_pd(p, v); }
};

template <class K>
struct Half;
// Lane l of the lower half plus lane l of the upper half. Both halves are
// taken with vextractf32x8 (the doubles as their bits): GCC 12's
// _mm512_extractf64x4_pd, which the 256-bit casts also use, passes an
// undefined vector it initialises from itself, and -Wuninitialized reports
// that at every use.
template <>
struct Half<F16>
{
    using type = F8Half;
    static __m256 of(__m512 v)
    {
        return _mm256_add_ps(_mm512_extractf32x8_ps(v, 0), _mm512_extractf32x8_ps(v, 1));
    }
};
template <>
struct Half<D8>
{
    using type = D4Half;
    static __m256d of(__m512d v)
    {
        const __m512 bits = _mm512_castpd_ps(v);
        return _mm256_add_pd(_mm256_castps_pd(_mm512_extractf32x8_ps(bits, 0)),
                             _mm256_castps_pd(_mm512_extractf32x8_ps(bits, 1)));
    }
};

inline __m512 add(__m512 a, __m512 b) { return _mm512_add_ps(a, b); }
inline __m512d add(__m512d a, __m512d b) { return _mm512_add_pd(a, b); }
inline __m512 sub(__m512 a, __m512 b) { return _mm512_sub_ps(a, b); }
inline __m512d sub(__m512d a, __m512d b) { return _mm512_sub_pd(a, b); }
inline __m512 mul(__m512 a, __m512 b) { return _mm512_mul_ps(a, b); }
inline __m512d mul(__m512d a, __m512d b) { return _mm512_mul_pd(a, b); }
inline __m512 divide(__m512 a, __m512 b) { return _mm512_div_ps(a, b); }
inline __m512d divide(__m512d a, __m512d b) { return _mm512_div_pd(a, b); }
inline __m512 fmadd(__m512 a, __m512 b, __m512 c) { return _mm512_fmadd_ps(a, b, c); }
inline __m512d fmadd(__m512d a, __m512d b, __m512d c) { return _mm512_fmadd_pd(a, b, c); }
inline __m512 fmsub(__m512 a, __m512 b, __m512 c) { return _mm512_fmsub_ps(a, b, c); }
inline __m512d fmsub(__m512d a, __m512d b, __m512d c) { return _mm512_fmsub_pd(a, b, c); }
inline __m512 fnmadd(__m512 a, __m512 b, __m512 c) { return _mm512_fnmadd_ps(a, b, c); }
inline __m512d fnmadd(__m512d a, __m512d b, __m512d c) { return _mm512_fnmadd_pd(a, b, c); }
inline __m512 fmaddsub(__m512 a, __m512 b, __m512 c) { return _mm512_fmaddsub_ps(a, b, c); }
inline __m512d fmaddsub(__m512d a, __m512d b, __m512d c) { return _mm512_fmaddsub_pd(a, b, c); }
inline __m512 maxRule(__m512 a, __m512 b) { return _mm512_max_ps(a, b); }
inline __m512d maxRule(__m512d a, __m512d b) { return _mm512_max_pd(a, b); }
inline __m512 minRule(__m512 a, __m512 b) { return _mm512_min_ps(a, b); }
inline __m512d minRule(__m512d a, __m512d b) { return _mm512_min_pd(a, b); }
inline __m512 signBits(__m512) { return _mm512_set1_ps(-0.0f); }
inline __m512d signBits(__m512d) { return _mm512_set1_pd(-0.0); }
inline __m512 andNot(__m512 a, __m512 b) { return _mm512_andnot_ps(a, b); }
inline __m512d andNot(__m512d a, __m512d b) { return _mm512_andnot_pd(a, b); }
inline __m512 bitAnd(__m512 a, __m512 b) { return _mm512_and_ps(a, b); }
inline __m512d bitAnd(__m512d a, __m512d b) { return _mm512_and_pd(a, b); }
inline __m512 bitOr(__m512 a, __m512 b) { return _mm512_or_ps(a, b); }
inline __m512d bitOr(__m512d a, __m512d b) { return _mm512_or_pd(a, b); }
inline __m512 bitXor(__m512 a, __m512 b) { return _mm512_xor_ps(a, b); }
inline __m512d bitXor(__m512d a, __m512d b) { return _mm512_xor_pd(a, b); }
inline __m512 floorv(__m512 a) { return _mm512_roundscale_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
inline __m512d floorv(__m512d a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
inline __m512 truncv(__m512 a) { return _mm512_roundscale_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
inline __m512d truncv(__m512d a) { return _mm512_roundscale_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
inline __m512 nearestEven(__m512 a) { return _mm512_roundscale_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
inline __m512d nearestEven(__m512d a)
{
    return _mm512_roundscale_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}
inline __mmask16 cmpGE(__m512 a, __m512 b) { return _mm512_cmp_ps_mask(a, b, _CMP_GE_OQ); }
inline __mmask8 cmpGE(__m512d a, __m512d b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
inline __mmask16 cmpLE(__m512 a, __m512 b) { return _mm512_cmp_ps_mask(a, b, _CMP_LE_OQ); }
inline __mmask8 cmpLE(__m512d a, __m512d b) { return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ); }
inline __m512 select(__m512 a, __m512 b, __mmask16 m) { return _mm512_mask_blend_ps(m, a, b); }
inline __m512d select(__m512d a, __m512d b, __mmask8 m) { return _mm512_mask_blend_pd(m, a, b); }
inline __m512 dupReal(__m512 a) { return _mm512_moveldup_ps(a); }
inline __m512d dupReal(__m512d a) { return _mm512_movedup_pd(a); }
inline __m512 dupImag(__m512 a) { return _mm512_movehdup_ps(a); }
inline __m512d dupImag(__m512d a) { return _mm512_permute_pd(a, 0xFF); }
inline __m512 swapPairs(__m512 a) { return _mm512_permute_ps(a, _MM_SHUFFLE(2, 3, 0, 1)); }
inline __m512d swapPairs(__m512d a) { return _mm512_permute_pd(a, 0x55); }

#include "vector/wide/WideSkeleton.inc"

} // namespace dvn_avx512f_detail
