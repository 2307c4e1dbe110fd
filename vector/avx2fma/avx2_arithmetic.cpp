// Element-wise families of DVNAVX2FMA: arithmetic, multiply-add forms and the
// crossfade, clipping, thresholds and signs, rounding, mid/side, triangle
// waves, filling and swapping arrays, and the 32-bit integer forms. The
// formulas are in vector/wide/WideArithmetic.inc, the members with the unroll
// factor U of each operation in vector/wide/WideArithmeticMembers.inc.
//
// Only vMulAdd and the other multiply-add forms fuse; vCrossfade groups its
// body and its remainder differently (see crossfade). Every other operation
// gives the bits of the baseline class element for element.
#include "vector/avx2fma/AVX2Lanes.h"
#include "vector/avx2fma/DVNAVX2FMA.h"
#include "vector/sse41/DVNSSE41.h"

namespace dvn_avx2fma_detail
{
#include "vector/wide/WideArithmetic.inc"

// Integer lanes, four registers of 8 per step: wrap-around sums and the low
// 32 bits of products; the remainder does the same in unsigned arithmetic.
template <bool Multiply>
void mapInt(const int* a, int s, int* c, unsigned int n)
{
    constexpr int S = 32;
    const int count = static_cast<int>(n);
    const int m = (count / S) * S;
    const __m256i v = _mm256_set1_epi32(s);
    for (int i = 0; i < m; i += S)
        for (int r = 0; r < S; r += 8)
        {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i + r));
            const __m256i y = Multiply ? _mm256_mullo_epi32(v, x) : _mm256_add_epi32(v, x);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(c + i + r), y);
        }
    const std::uint32_t u = static_cast<std::uint32_t>(s);
    for (int i = m; i < count; ++i)
    {
        const std::uint32_t x = static_cast<std::uint32_t>(a[i]);
        c[i] = static_cast<int>(Multiply ? u * x : u + x);
    }
}
} // namespace dvn_avx2fma_detail

using namespace dvn_avx2fma_detail;

#define DVN_WIDE_CLASS DVNAVX2FMA
#include "vector/wide/WideArithmeticMembers.inc"
#undef DVN_WIDE_CLASS
