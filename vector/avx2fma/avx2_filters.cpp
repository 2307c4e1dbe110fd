// Convolution, decimation and the biquad block of DVNAVX2FMA (order of
// accumulation in vector/wide/WideFilters.inc): blocks of 8 float or 4 double
// outputs on 256-bit registers.
#include "vector/avx2fma/AVX2Lanes.h"
#include "vector/avx2fma/DVNAVX2FMA.h"

#include <cstddef>

namespace dvn_avx2fma_detail
{
#include "vector/wide/WideReductions.inc"
#include "vector/wide/WideFilters.inc"
} // namespace dvn_avx2fma_detail

using namespace dvn_avx2fma_detail;

void DVNAVX2FMA::vConv(const float* a, int, const float* b, int p3, float* out, int, unsigned int p6,
                       unsigned int n) const
{
    convolve<F8>(a, b, p3, out, p6, n);
}
void DVNAVX2FMA::vConv(const double* a, int, const double* b, int p3, double* out, int, unsigned int p6,
                       unsigned int n) const
{
    convolve<D4>(a, b, p3, out, p6, n);
}
void DVNAVX2FMA::vDownsample(const float* a, int p1, const float* b, unsigned int p3, float* out,
                             unsigned int n) const
{
    downsample<F8>(a, p1, b, p3, out, n);
}
void DVNAVX2FMA::vDownsample(const double* a, int p1, const double* b, unsigned int p3, double* out,
                             unsigned int n) const
{
    downsample<D4>(a, p1, b, p3, out, n);
}
void DVNAVX2FMA::vDownsample2(const float* a, const float* b, int p2, const float* c, unsigned int p4, float* out,
                              float* out2, unsigned int n) const
{
    downsample<F8>(a, p2, c, p4, out, n);
    downsample<F8>(b, p2, c, p4, out2, n);
}
void DVNAVX2FMA::vDownsample2(const double* a, const double* b, int p2, const double* c, unsigned int p4,
                              double* out, double* out2, unsigned int n) const
{
    downsample<D4>(a, p2, c, p4, out, n);
    downsample<D4>(b, p2, c, p4, out2, n);
}
void DVNAVX2FMA::vBiquadProcess(double* data, unsigned int numSamples, const double* coefficients, double* delays,
                                unsigned int numSections) const
{
    biquadBlock(data, numSamples, coefficients, delays, numSections);
}
void DVNAVX2FMA::vBiquadProcess(float* data, unsigned int numSamples, const float* coefficients, float* delays,
                                unsigned int numSections) const
{
    biquadBlock(data, numSamples, coefficients, delays, numSections);
}
