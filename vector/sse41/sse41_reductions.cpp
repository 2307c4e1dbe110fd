// Placeholder bodies: replaced by the real kernels of this family.
#include "vector/sse41/DVNSSE41.h"

#include <cstdlib>

void DVNSSE41::mean(const float* a, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::mean(const double* a, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::meanSq(const float* a, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::meanSq(const double* a, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::sumSq(const float* a, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::sumSq(const double* a, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::dotProduct(const float* a, const float* b, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::dotProduct(const double* a, const double* b, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::dotProduct2(const float* a, const float* b, const float* c, float* out, float* out2, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::dotProduct2(const double* a, const double* b, const double* c, double* out, double* out2, unsigned int n) const
{
    std::abort();
}

