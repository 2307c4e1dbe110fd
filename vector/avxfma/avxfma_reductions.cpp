// Reductions of DVNAVXFMA (grouping in vector/wide/WideReductions.inc, each
// product fused into its running sum): mean one register of plain additions;
// sumSq four accumulators; dotProduct and dotProduct2 two (float) or four
// (double) accumulators per result. meanSq divides this class's own (fused)
// sum of squares.
#include "vector/avxfma/AVXFMALanes.h"
#include "vector/avxfma/DVNAVXFMA.h"

namespace dvn_avxfma_detail
{
#include "vector/wide/WideReductions.inc"
} // namespace dvn_avxfma_detail

using namespace dvn_avxfma_detail;

void DVNAVXFMA::mean(const float* a, float* out, unsigned int n) const { meanOf<F8>(a, out, n); }
void DVNAVXFMA::mean(const double* a, double* out, unsigned int n) const { meanOf<D4>(a, out, n); }
void DVNAVXFMA::sumSq(const float* a, float* out, unsigned int n) const { sumOfSquares<F8, 4>(a, out, n); }
void DVNAVXFMA::sumSq(const double* a, double* out, unsigned int n) const { sumOfSquares<D4, 4>(a, out, n); }
// The sum of squares through the kernel interface, divided by n.
void DVNAVXFMA::meanSq(const float* a, float* out, unsigned int n) const
{
    sumSq(a, out, n);
    *out = *out / static_cast<float>(n);
}
void DVNAVXFMA::meanSq(const double* a, double* out, unsigned int n) const
{
    sumSq(a, out, n);
    *out = *out / static_cast<double>(n);
}
void DVNAVXFMA::dotProduct(const float* a, const float* b, float* out, unsigned int n) const
{
    dot<F8, 2>(a, b, out, n);
}
void DVNAVXFMA::dotProduct(const double* a, const double* b, double* out, unsigned int n) const
{
    dot<D4, 4>(a, b, out, n);
}
void DVNAVXFMA::dotProduct2(const float* a, const float* b, const float* c, float* out, float* out2,
                             unsigned int n) const
{
    dot2<F8, 2>(a, b, c, out, out2, n);
}
void DVNAVXFMA::dotProduct2(const double* a, const double* b, const double* c, double* out, double* out2,
                             unsigned int n) const
{
    dot2<D4, 4>(a, b, c, out, out2, n);
}
