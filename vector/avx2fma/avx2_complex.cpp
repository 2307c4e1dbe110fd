// Complex addition, products and multiply-accumulates of DVNAVX2FMA
// (formulas in vector/wide/WideComplex.inc).
#include "vector/avx2fma/AVX2Lanes.h"
#include "vector/avx2fma/DVNAVX2FMA.h"

namespace dvn_avx2fma_detail
{
#include "vector/wide/WideComplex.inc"
} // namespace dvn_avx2fma_detail

using namespace dvn_avx2fma_detail;

void DVNAVX2FMA::zvAdd(const float* a, const float* b, const float* c, const float* d, float* out, float* out2,
                       unsigned int n) const
{
    complexAdd<F8, 1>(a, b, c, d, out, out2, n);
}
void DVNAVX2FMA::zvAdd(const double* a, const double* b, const double* c, const double* d, double* out,
                       double* out2, unsigned int n) const
{
    complexAdd<D4, 1>(a, b, c, d, out, out2, n);
}
void DVNAVX2FMA::zvMul(const DVNComplex<float>* a, const DVNComplex<float>* b, DVNComplex<float>* out,
                       unsigned int n) const
{
    interleavedProduct<F8>(reinterpret_cast<const float*>(a), reinterpret_cast<const float*>(b), reinterpret_cast<float*>(out), n);
}
void DVNAVX2FMA::zvMul(const DVNComplex<double>* a, const DVNComplex<double>* b, DVNComplex<double>* out,
                       unsigned int n) const
{
    interleavedProduct<D4>(reinterpret_cast<const double*>(a), reinterpret_cast<const double*>(b), reinterpret_cast<double*>(out), n);
}
void DVNAVX2FMA::zvMul(const DVNSplitComplex<float>* a, const DVNSplitComplex<float>* b,
                       const DVNSplitComplex<float>* c, unsigned int n) const
{
    const DVNSplitComplex<float> x = *a, y = *b, z = *c;
    splitProduct<F8, 1>(x.realp, x.imagp, y.realp, y.imagp, z.realp, z.imagp, n,
                        allAligned<F8>(x.realp, x.imagp, y.realp, y.imagp, z.realp, z.imagp));
}
void DVNAVX2FMA::zvMul(const DVNSplitComplex<double>* a, const DVNSplitComplex<double>* b,
                       const DVNSplitComplex<double>* c, unsigned int n) const
{
    const DVNSplitComplex<double> x = *a, y = *b, z = *c;
    splitProduct<D4, 1>(x.realp, x.imagp, y.realp, y.imagp, z.realp, z.imagp, n,
                        allAligned<D4>(x.realp, x.imagp, y.realp, y.imagp, z.realp, z.imagp));
}
void DVNAVX2FMA::zvMul(DVNSplitComplex<float>* out, const DVNSplitComplex<float>* a, unsigned int n) const
{
    const DVNSplitComplex<float> x = *out, y = *a;
    splitProduct<F8, 1>(x.realp, x.imagp, y.realp, y.imagp, x.realp, x.imagp, n,
                        allAligned<F8>(x.realp, x.imagp, y.realp, y.imagp));
}
void DVNAVX2FMA::zvMul(DVNSplitComplex<double>* out, const DVNSplitComplex<double>* a, unsigned int n) const
{
    const DVNSplitComplex<double> x = *out, y = *a;
    splitProduct<D4, 1>(x.realp, x.imagp, y.realp, y.imagp, x.realp, x.imagp, n,
                        allAligned<D4>(x.realp, x.imagp, y.realp, y.imagp));
}
void DVNAVX2FMA::zvMulAdd(const DVNComplex<float>* a, const DVNComplex<float>* b, DVNComplex<float>* out,
                          unsigned int n) const
{
    interleavedMulAdd<F8>(reinterpret_cast<const float*>(a), reinterpret_cast<const float*>(b), reinterpret_cast<float*>(out), n);
}
void DVNAVX2FMA::zvMulAdd(const DVNComplex<double>* a, const DVNComplex<double>* b, DVNComplex<double>* out,
                          unsigned int n) const
{
    interleavedMulAdd<D4>(reinterpret_cast<const double*>(a), reinterpret_cast<const double*>(b), reinterpret_cast<double*>(out), n);
}
// The split form steps by the float lane count in both types.
void DVNAVX2FMA::zvMulAdd(const float* a, const float* b, const float* c, const float* d, float* out, float* out2,
                          unsigned int n) const
{
    splitMulAdd<F8, 1>(a, b, c, d, out, out2, n);
}
void DVNAVX2FMA::zvMulAdd(const double* a, const double* b, const double* c, const double* d, double* out,
                          double* out2, unsigned int n) const
{
    splitMulAdd<D4, 2>(a, b, c, d, out, out2, n);
}
void DVNAVX2FMA::zvMulAdd2(const float* a, const float* b, const float* c, const float* d, const float* e,
                           const float* f, float* out, float* out2, float* out3, float* out4, unsigned int n) const
{
    pairedMulAdd<F8>(a, b, c, d, e, f, out, out2, out3, out4, n);
}
void DVNAVX2FMA::zvMulAdd2(const double* a, const double* b, const double* c, const double* d, const double* e,
                           const double* f, double* out, double* out2, double* out3, double* out4,
                           unsigned int n) const
{
    pairedMulAdd<D4>(a, b, c, d, e, f, out, out2, out3, out4, n);
}
