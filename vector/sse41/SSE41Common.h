// Register helpers shared by the baseline kernel's family files: one lane
// traits type per element type, the 16-byte alignment test and the block loop.
// Internal to vector/sse41/: include it only from files compiled with exactly
// -msse4.1 (every helper is inline and uses nothing wider).
#pragma once

#include <cstdint>
#include <smmintrin.h>
#include <type_traits>

namespace dvn_sse41_detail
{

template <bool B>
using Bool = std::integral_constant<bool, B>;

// Four floats per register. Every operation is one instruction on all lanes,
// each lane rounded on its own (no fused multiply-add).
struct LanesF
{
    using T = float;
    using V = __m128;
    static constexpr int L = 4;
    template <bool Al>
    static V load(const T* p) { return Al ? _mm_load_ps(p) : _mm_loadu_ps(p); }
    static V loadu(const T* p) { return _mm_loadu_ps(p); }
    template <bool Al>
    static void store(T* p, V v)
    {
        if (Al)
            _mm_store_ps(p, v);
        else
            _mm_storeu_ps(p, v);
    }
    static V set1(T s) { return _mm_set1_ps(s); }
    static V zero() { return _mm_setzero_ps(); }
    static V signMask() { return _mm_set1_ps(-0.0f); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V max(V a, V b) { return _mm_max_ps(a, b); }
    static V min(V a, V b) { return _mm_min_ps(a, b); }
    static V cmple(V a, V b) { return _mm_cmple_ps(a, b); }
    static V and_(V a, V b) { return _mm_and_ps(a, b); }
    static V andnot(V a, V b) { return _mm_andnot_ps(a, b); }
    static V xor_(V a, V b) { return _mm_xor_ps(a, b); }
    // Lanes of b where mask is set, of a elsewhere.
    static V blend(V a, V b, V mask) { return _mm_blendv_ps(a, b, mask); }
    static V reverse(V v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }
    static V roundNearest(V a) { return _mm_round_ps(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static V trunc(V a) { return _mm_round_ps(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static T truncScalar(T a)
    {
        return _mm_cvtss_f32(_mm_round_ss(_mm_set_ss(a), _mm_set_ss(a), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
    }
    // Lanes added as (l2 + l3) + (l0 + l1).
    static T hsum(V v)
    {
        alignas(16) float l[4];
        _mm_store_ps(l, v);
        return (l[2] + l[3]) + (l[0] + l[1]);
    }
};

// Two doubles per register; the same operations as LanesF.
struct LanesD
{
    using T = double;
    using V = __m128d;
    static constexpr int L = 2;
    template <bool Al>
    static V load(const T* p) { return Al ? _mm_load_pd(p) : _mm_loadu_pd(p); }
    static V loadu(const T* p) { return _mm_loadu_pd(p); }
    template <bool Al>
    static void store(T* p, V v)
    {
        if (Al)
            _mm_store_pd(p, v);
        else
            _mm_storeu_pd(p, v);
    }
    static V set1(T s) { return _mm_set1_pd(s); }
    static V zero() { return _mm_setzero_pd(); }
    static V signMask() { return _mm_set1_pd(-0.0); }
    static V add(V a, V b) { return _mm_add_pd(a, b); }
    static V sub(V a, V b) { return _mm_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm_mul_pd(a, b); }
    static V max(V a, V b) { return _mm_max_pd(a, b); }
    static V min(V a, V b) { return _mm_min_pd(a, b); }
    static V cmple(V a, V b) { return _mm_cmple_pd(a, b); }
    static V and_(V a, V b) { return _mm_and_pd(a, b); }
    static V andnot(V a, V b) { return _mm_andnot_pd(a, b); }
    static V xor_(V a, V b) { return _mm_xor_pd(a, b); }
    static V blend(V a, V b, V mask) { return _mm_blendv_pd(a, b, mask); }
    static V reverse(V v) { return _mm_shuffle_pd(v, v, 1); }
    static V roundNearest(V a) { return _mm_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }
    static V trunc(V a) { return _mm_round_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static T truncScalar(T a)
    {
        return _mm_cvtsd_f64(_mm_round_sd(_mm_set_sd(a), _mm_set_sd(a), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
    }
    // Lanes added as l0 + l1.
    static T hsum(V v)
    {
        alignas(16) double l[2];
        _mm_store_pd(l, v);
        return l[0] + l[1];
    }
};

inline bool aligned16(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15u) == 0; }

template <class... P>
bool allAligned(const P*... p)
{
    return (aligned16(p) && ...);
}

// Blocks of blockLen elements from element 0, aligned or not, then the
// remainder element by element: block(Bool<aligned>, i), tail(i). The counts
// are signed 32-bit.
template <class Block, class Tail>
void runBlocks(unsigned int n, int blockLen, bool aligned, Block&& block, Tail&& tail)
{
    const int count = static_cast<int>(n);
    const int nb = (count / blockLen) * blockLen;
    if (aligned)
        for (int i = 0; i < nb; i += blockLen)
            block(Bool<true>(), i);
    else
        for (int i = 0; i < nb; i += blockLen)
            block(Bool<false>(), i);
    for (int i = nb; i < count; ++i)
        tail(i);
}

} // namespace dvn_sse41_detail
