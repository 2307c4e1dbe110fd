// Convolution, decimation and the biquad block of DVNAVX (order of
// accumulation in vector/wide/WideFilters.inc, every product rounded before
// it is added): blocks of 8 float or 4 double outputs on 256-bit registers.
#include "vector/avx/AVXLanes.h"
#include "vector/avx/DVNAVX.h"

#include <cstddef>

namespace dvn_avx_detail
{
#include "vector/wide/WideReductions.inc"
#include "vector/wide/WideFilters.inc"
} // namespace dvn_avx_detail

using namespace dvn_avx_detail;

void DVNAVX::vConv(const float* a, int, const float* b, int p3, float* out, int, unsigned int p6,
                       unsigned int n) const
{
    convolve<F8>(a, b, p3, out, p6, n);
}
void DVNAVX::vConv(const double* a, int, const double* b, int p3, double* out, int, unsigned int p6,
                       unsigned int n) const
{
    convolve<D4>(a, b, p3, out, p6, n);
}
void DVNAVX::vDownsample(const float* a, int p1, const float* b, unsigned int p3, float* out,
                             unsigned int n) const
{
    downsample<F8>(a, p1, b, p3, out, n);
}
void DVNAVX::vDownsample(const double* a, int p1, const double* b, unsigned int p3, double* out,
                             unsigned int n) const
{
    downsample<D4>(a, p1, b, p3, out, n);
}
void DVNAVX::vDownsample2(const float* a, const float* b, int p2, const float* c, unsigned int p4, float* out,
                              float* out2, unsigned int n) const
{
    downsample<F8>(a, p2, c, p4, out, n);
    downsample<F8>(b, p2, c, p4, out2, n);
}
void DVNAVX::vDownsample2(const double* a, const double* b, int p2, const double* c, unsigned int p4,
                              double* out, double* out2, unsigned int n) const
{
    downsample<D4>(a, p2, c, p4, out, n);
    downsample<D4>(b, p2, c, p4, out2, n);
}
void DVNAVX::vBiquadProcess(double* data, unsigned int numSamples, const double* coefficients, double* delays,
                                unsigned int numSections) const
{
    biquadBlock(data, numSamples, coefficients, delays, numSections);
}
void DVNAVX::vBiquadProcess(float* data, unsigned int numSamples, const float* coefficients, float* delays,
                                unsigned int numSections) const
{
    biquadBlock(data, numSamples, coefficients, delays, numSections);
}
