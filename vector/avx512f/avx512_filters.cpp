// Decimation of DVNAVX512F on 512-bit registers: blocks of 16 float or 8
// double outputs, folded 16 -> 8 (or 8 -> 4) lanes before the horizontal sum
// (vector/wide/WideFilters.inc). Their last bits may differ from
// DVNAVX2FMA's; vConv and the biquad block are that class's.
#include "vector/avx512f/AVX512Lanes.h"
#include "vector/avx512f/DVNAVX512F.h"

#include <cstddef>

namespace dvn_avx512f_detail
{
#include "vector/wide/WideReductions.inc"
#include "vector/wide/WideFilters.inc"
} // namespace dvn_avx512f_detail

using namespace dvn_avx512f_detail;

void DVNAVX512F::vDownsample(const float* a, int p1, const float* b, unsigned int p3, float* out,
                             unsigned int n) const
{
    downsample<F16>(a, p1, b, p3, out, n);
}
void DVNAVX512F::vDownsample(const double* a, int p1, const double* b, unsigned int p3, double* out,
                             unsigned int n) const
{
    downsample<D8>(a, p1, b, p3, out, n);
}
void DVNAVX512F::vDownsample2(const float* a, const float* b, int p2, const float* c, unsigned int p4, float* out,
                              float* out2, unsigned int n) const
{
    downsample<F16>(a, p2, c, p4, out, n);
    downsample<F16>(b, p2, c, p4, out2, n);
}
void DVNAVX512F::vDownsample2(const double* a, const double* b, int p2, const double* c, unsigned int p4,
                              double* out, double* out2, unsigned int n) const
{
    downsample<D8>(a, p2, c, p4, out, n);
    downsample<D8>(b, p2, c, p4, out2, n);
}
