// Reductions of DVNAVX (grouping in vector/wide/WideReductions.inc, every
// product rounded before it is added): mean one register of plain additions;
// sumSq four accumulators; dotProduct and dotProduct2 two (float) or four
// (double) accumulators per result.
#include "vector/avx/AVXLanes.h"
#include "vector/avx/DVNAVX.h"

namespace dvn_avx_detail
{
#include "vector/wide/WideReductions.inc"
} // namespace dvn_avx_detail

using namespace dvn_avx_detail;

void DVNAVX::mean(const float* a, float* out, unsigned int n) const { meanOf<F8>(a, out, n); }
void DVNAVX::mean(const double* a, double* out, unsigned int n) const { meanOf<D4>(a, out, n); }
void DVNAVX::sumSq(const float* a, float* out, unsigned int n) const { sumOfSquares<F8, 4>(a, out, n); }
void DVNAVX::sumSq(const double* a, double* out, unsigned int n) const { sumOfSquares<D4, 4>(a, out, n); }
// The sum of squares through the kernel interface, divided by n.
void DVNAVX::meanSq(const float* a, float* out, unsigned int n) const
{
    sumSq(a, out, n);
    *out = *out / static_cast<float>(n);
}
void DVNAVX::meanSq(const double* a, double* out, unsigned int n) const
{
    sumSq(a, out, n);
    *out = *out / static_cast<double>(n);
}
void DVNAVX::dotProduct(const float* a, const float* b, float* out, unsigned int n) const
{
    dot<F8, 2>(a, b, out, n);
}
void DVNAVX::dotProduct(const double* a, const double* b, double* out, unsigned int n) const
{
    dot<D4, 4>(a, b, out, n);
}
void DVNAVX::dotProduct2(const float* a, const float* b, const float* c, float* out, float* out2,
                             unsigned int n) const
{
    dot2<F8, 2>(a, b, c, out, out2, n);
}
void DVNAVX::dotProduct2(const double* a, const double* b, const double* c, double* out, double* out2,
                             unsigned int n) const
{
    dot2<D4, 4>(a, b, c, out, out2, n);
}
