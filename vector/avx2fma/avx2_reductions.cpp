// Reductions of DVNAVX2FMA (grouping in vector/wide/WideReductions.inc):
// mean one register of plain additions; sumSq four accumulators; dotProduct
// and dotProduct2 two (float) or four (double) accumulators per result.
#include "vector/avx2fma/AVX2Lanes.h"
#include "vector/avx2fma/DVNAVX2FMA.h"

namespace dvn_avx2fma_detail
{
#include "vector/wide/WideReductions.inc"
} // namespace dvn_avx2fma_detail

using namespace dvn_avx2fma_detail;

void DVNAVX2FMA::mean(const float* a, float* out, unsigned int n) const { meanOf<F8>(a, out, n); }
void DVNAVX2FMA::mean(const double* a, double* out, unsigned int n) const { meanOf<D4>(a, out, n); }
void DVNAVX2FMA::sumSq(const float* a, float* out, unsigned int n) const { sumOfSquares<F8, 4>(a, out, n); }
void DVNAVX2FMA::sumSq(const double* a, double* out, unsigned int n) const { sumOfSquares<D4, 4>(a, out, n); }
// The sum of squares through the kernel interface, divided by n.
void DVNAVX2FMA::meanSq(const float* a, float* out, unsigned int n) const
{
    sumSq(a, out, n);
    *out = *out / static_cast<float>(n);
}
void DVNAVX2FMA::meanSq(const double* a, double* out, unsigned int n) const
{
    sumSq(a, out, n);
    *out = *out / static_cast<double>(n);
}
void DVNAVX2FMA::dotProduct(const float* a, const float* b, float* out, unsigned int n) const
{
    dot<F8, 2>(a, b, out, n);
}
void DVNAVX2FMA::dotProduct(const double* a, const double* b, double* out, unsigned int n) const
{
    dot<D4, 4>(a, b, out, n);
}
void DVNAVX2FMA::dotProduct2(const float* a, const float* b, const float* c, float* out, float* out2,
                             unsigned int n) const
{
    dot2<F8, 2>(a, b, c, out, out2, n);
}
void DVNAVX2FMA::dotProduct2(const double* a, const double* b, const double* c, double* out, double* out2,
                             unsigned int n) const
{
    dot2<D4, 4>(a, b, c, out, out2, n);
}
