// Reductions of DVNAVX512F on 512-bit registers: dotProduct and dotProduct2
// with two (float) or four (double) accumulators per result, folded, halved
// onto 256 bits and summed as in vector/wide/WideReductions.inc. They keep 32
// partial sums per result where DVNAVX2FMA keeps 16, so their last bits may
// differ from that class's. mean and sumSq are DVNAVX2FMA's.
#include "vector/avx512f/AVX512Lanes.h"
#include "vector/avx512f/DVNAVX512F.h"

namespace dvn_avx512f_detail
{
#include "vector/wide/WideReductions.inc"
} // namespace dvn_avx512f_detail

using namespace dvn_avx512f_detail;

// The sum of squares through the kernel interface, divided by n.
void DVNAVX512F::meanSq(const float* a, float* out, unsigned int n) const
{
    sumSq(a, out, n);
    *out = *out / static_cast<float>(n);
}
void DVNAVX512F::meanSq(const double* a, double* out, unsigned int n) const
{
    sumSq(a, out, n);
    *out = *out / static_cast<double>(n);
}
void DVNAVX512F::dotProduct(const float* a, const float* b, float* out, unsigned int n) const
{
    dot<F16, 2>(a, b, out, n);
}
void DVNAVX512F::dotProduct(const double* a, const double* b, double* out, unsigned int n) const
{
    dot<D8, 4>(a, b, out, n);
}
void DVNAVX512F::dotProduct2(const float* a, const float* b, const float* c, float* out, float* out2,
                             unsigned int n) const
{
    dot2<F16, 2>(a, b, c, out, out2, n);
}
void DVNAVX512F::dotProduct2(const double* a, const double* b, const double* c, double* out, double* out2,
                             unsigned int n) const
{
    dot2<D8, 4>(a, b, c, out, out2, n);
}
