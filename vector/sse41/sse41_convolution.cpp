// Placeholder bodies: replaced by the real kernels of this family.
#include "vector/sse41/DVNSSE41.h"

#include <cstdlib>

void DVNSSE41::vConv(const float* a, int p1, const float* b, int p3, float* out, int p5, unsigned int p6, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vConv(const double* a, int p1, const double* b, int p3, double* out, int p5, unsigned int p6, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vDownsample(const float* a, int p1, const float* b, unsigned int p3, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vDownsample(const double* a, int p1, const double* b, unsigned int p3, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vDownsample2(const float* a, const float* b, int p2, const float* c, unsigned int p4, float* out, float* out2, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vDownsample2(const double* a, const double* b, int p2, const double* c, unsigned int p4, double* out, double* out2, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vSortIndex(const float* a, int* out, unsigned int p2, bool mode) const
{
    std::abort();
}

void DVNSSE41::vSortIndex(const double* a, int* out, unsigned int p2, bool mode) const
{
    std::abort();
}

