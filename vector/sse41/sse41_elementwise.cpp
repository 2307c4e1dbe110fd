// Placeholder bodies: replaced by the real kernels of this family.
#include "vector/sse41/DVNSSE41.h"

#include <cstdlib>

void DVNSSE41::svDiv(float s, const float* a, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::svDiv(double s, const double* a, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vAbs(const float* a, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vAbs(const double* a, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vAdd(const float* a, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vAdd(const double* a, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vAdd(const float* a, const float* b, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vAdd(const double* a, const double* b, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vAddMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vAddMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vCopySign(const float* a, const float* b, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vCopySign(const double* a, const double* b, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vDiv(const float* a, const float* b, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vDiv(const double* a, const double* b, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vClr(float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vClr(double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vFill(float* out, float s, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vFill(double* out, double s, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vFloor(const float* a, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vFloor(const double* a, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vFrac(const float* a, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vFrac(const double* a, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMax(const float* a, const float* b, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMax(const double* a, const double* b, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMaxMag(const float* a, const float* b, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMaxMag(const double* a, const double* b, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMul(const float* a, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMul(const double* a, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMul(const float* a, const float* b, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMul(const double* a, const double* b, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMul(const int* a, const float* b, int* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMul(const int* a, const double* b, int* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMulAdd(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMulAdd(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMulMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMulMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMulMulAdd(const float* a, const float* b, const float* c, const float* d, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMulMulAdd(const double* a, const double* b, const double* c, const double* d, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMulMulSub(const float* a, const float* b, const float* c, const float* d, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMulMulSub(const double* a, const double* b, const double* c, const double* d, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMulSub(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vMulSub(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vNeg(const float* a, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vNeg(const double* a, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vRec(const float* a, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vRec(const double* a, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vsDiv(const float* a, float s, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vsDiv(const double* a, double s, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vSub(const float* a, const float* b, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vSub(const double* a, const double* b, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vsAdd(const float* a, float s, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vsAdd(const double* a, double s, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vsAdd(const int* a, int p1, int* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vsMul(const float* a, float s, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vsMul(const double* a, double s, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vsMul(const int* a, int p1, int* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vsMulAdd(const float* a, float s, const float* b, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vsMulAdd(const double* a, double s, const double* b, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vsMulsAdd(const float* a, float s, float s2, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vsMulsAdd(const double* a, double s, double s2, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vsMulsMulAdd(const float* a, float s, const float* b, float s2, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vsMulsMulAdd(const double* a, double s, const double* b, double s2, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vSubMul(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vSubMul(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vSubsMul(const float* a, const float* b, float s, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vSubsMul(const double* a, const double* b, double s, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vSq(float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vSq(double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vSq(const float* a, float* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vSq(const double* a, double* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vSwap(float* out, float* out2, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vSwap(double* out, double* out2, unsigned int n) const
{
    std::abort();
}

