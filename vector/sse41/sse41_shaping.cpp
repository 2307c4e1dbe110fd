// Placeholder bodies: replaced by the real kernels of this family.
#include "vector/sse41/DVNSSE41.h"

#include <cstdlib>

void DVNSSE41::vCrossfade(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vCrossfade(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vClip(const float* a, float s, float s2, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vClip(const double* a, double s, double s2, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMidSide(const float* a, const float* b, float* out, float* out2, unsigned int p4, bool mode) const
{
    std::abort();
}

void DVNSSE41::vMidSide(const double* a, const double* b, double* out, double* out2, unsigned int p4, bool mode) const
{
    std::abort();
}

void DVNSSE41::vSignSplit(const float* a, float* out, float* out2, unsigned int p3, bool mode) const
{
    std::abort();
}

void DVNSSE41::vSignSplit(const double* a, double* out, double* out2, unsigned int p3, bool mode) const
{
    std::abort();
}

void DVNSSE41::vThreshold(const float* a, float s, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vThreshold(const double* a, double s, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vThreshSignedConst(const float* a, float s, float s2, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vThreshSignedConst(const double* a, double s, double s2, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vSignedThreshold(const float* a, float s, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vSignedThreshold(const double* a, double s, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vTri(const float* a, float s, float s2, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vTri(const double* a, double s, double s2, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vTriNorm(const float* a, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vTriNorm(const double* a, double* out, unsigned int n) const
{
    std::abort();
}

