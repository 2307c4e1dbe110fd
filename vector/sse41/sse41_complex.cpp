// Placeholder bodies: replaced by the real kernels of this family.
#include "vector/sse41/DVNSSE41.h"

#include <cstdlib>

void DVNSSE41::vComplexToReal(const float* a, float* out, float* out2, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vComplexToReal(const double* a, double* out, double* out2, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vComplexToReal(const DVNComplex<float>* a, float* out, float* out2, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::vComplexToReal(const DVNComplex<double>* a, double* out, double* out2, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::zvAdd(const float* a, const float* b, const float* c, const float* d, float* out, float* out2, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::zvAdd(const double* a, const double* b, const double* c, const double* d, double* out, double* out2, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::zvMul(const DVNComplex<float>* a, const DVNComplex<float>* b, DVNComplex<float>* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::zvMul(const DVNComplex<double>* a, const DVNComplex<double>* b, DVNComplex<double>* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::zvMul(const DVNSplitComplex<float>* a, const DVNSplitComplex<float>* b, const DVNSplitComplex<float>* c, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::zvMul(const DVNSplitComplex<double>* a, const DVNSplitComplex<double>* b, const DVNSplitComplex<double>* c, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::zvMul(DVNSplitComplex<float>* out, const DVNSplitComplex<float>* a, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::zvMul(DVNSplitComplex<double>* out, const DVNSplitComplex<double>* a, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::zvMulAdd(const DVNComplex<float>* a, const DVNComplex<float>* b, DVNComplex<float>* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::zvMulAdd(const DVNComplex<double>* a, const DVNComplex<double>* b, DVNComplex<double>* out, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::zvMulAdd(const float* a, const float* b, const float* c, const float* d, float* out, float* out2, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::zvMulAdd(const double* a, const double* b, const double* c, const double* d, double* out, double* out2, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::zvMulAdd2(const float* a, const float* b, const float* c, const float* d, const float* e, const float* f, float* out, float* out2, float* out3, float* out4, unsigned int n) const
{
    std::abort();
}

void DVNSSE41::zvMulAdd2(const double* a, const double* b, const double* c, const double* d, const double* e, const double* f, double* out, double* out2, double* out3, double* out4, unsigned int n) const
{
    std::abort();
}

