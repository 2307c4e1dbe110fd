// Placeholder bodies: replaced by the real kernels of this family.
#include "vector/sse41/DVNSSE41.h"

#include <cstdlib>

void DVNSSE41::vInterpQuad(const float* a, const float* b, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vInterpQuad(const double* a, const double* b, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vPoly(const float* a, const float* b, unsigned int p2, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vPoly(const double* a, const double* b, unsigned int p2, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vTabi(const float* a, float s, float s2, const float* b, unsigned int p4, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vTabi(const double* a, double s, double s2, const double* b, unsigned int p4, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vTabiExtrp(const float* a, float s, float s2, const float* b, unsigned int p4, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vTabiExtrp(const double* a, double s, double s2, const double* b, unsigned int p4, double* out, unsigned int n) const
{
    std::abort();
}

