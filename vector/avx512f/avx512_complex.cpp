// Complex members of DVNAVX512F on 512-bit registers: zvAdd, the in-place
// split zvMul, the split zvMulAdd (stepping by 16 elements in both types) and
// zvMulAdd2. Formulas in vector/wide/WideComplex.inc; the interleaved forms
// and the three-pair zvMul are DVNAVX2FMA's.
#include "vector/avx512f/AVX512Lanes.h"
#include "vector/avx512f/DVNAVX512F.h"

namespace dvn_avx512f_detail
{
#include "vector/wide/WideComplex.inc"
} // namespace dvn_avx512f_detail

using namespace dvn_avx512f_detail;

// The register count is 1 for both types, so a step covers 16 elements here and 8 in the double
// overload.
void DVNAVX512F::zvAdd(const float* a, const float* b, const float* c, const float* d, float* out, float* out2,
                       unsigned int n) const
{
    complexAdd<F16, 1>(a, b, c, d, out, out2, n);
}
void DVNAVX512F::zvAdd(const double* a, const double* b, const double* c, const double* d, double* out,
                       double* out2, unsigned int n) const
{
    complexAdd<D8, 1>(a, b, c, d, out, out2, n);
}
void DVNAVX512F::zvMul(DVNSplitComplex<float>* out, const DVNSplitComplex<float>* a, unsigned int n) const
{
    // Copying the structs copies pointers, not samples. x.realp and x.imagp are passed twice, as
    // first factor and as destination, so the product replaces the contents of *out; both parts of
    // an element must be read before either is overwritten.
    const DVNSplitComplex<float> x = *out, y = *a;
    // Testing four pointers is enough for six array arguments, because the two destinations are
    // x's own arrays.
    splitProduct<F16, 1>(x.realp, x.imagp, y.realp, y.imagp, x.realp, x.imagp, n,
                         allAligned<F16>(x.realp, x.imagp, y.realp, y.imagp));
}
void DVNAVX512F::zvMul(DVNSplitComplex<double>* out, const DVNSplitComplex<double>* a, unsigned int n) const
{
    const DVNSplitComplex<double> x = *out, y = *a;
    splitProduct<D8, 1>(x.realp, x.imagp, y.realp, y.imagp, x.realp, x.imagp, n,
                        allAligned<D8>(x.realp, x.imagp, y.realp, y.imagp));
}
void DVNAVX512F::zvMulAdd(const float* a, const float* b, const float* c, const float* d, float* out, float* out2,
                          unsigned int n) const
{
    splitMulAdd<F16, 1>(a, b, c, d, out, out2, n);
}
void DVNAVX512F::zvMulAdd(const double* a, const double* b, const double* c, const double* d, double* out,
                          double* out2, unsigned int n) const
{
    // Two registers of 8 doubles make the same 16-element step as one register of 16 floats. With
    // n = 40, both types have 32 elements in full steps and 8 left over; a count of 1 would move
    // those 8 doubles into full steps.
    splitMulAdd<D8, 2>(a, b, c, d, out, out2, n);
}
void DVNAVX512F::zvMulAdd2(const float* a, const float* b, const float* c, const float* d, const float* e,
                           const float* f, float* out, float* out2, float* out3, float* out4, unsigned int n) const
{
    // The lane type is the sole template argument, so the step is not chosen here as it is for the
    // other kernels.
    pairedMulAdd<F16>(a, b, c, d, e, f, out, out2, out3, out4, n);
}
void DVNAVX512F::zvMulAdd2(const double* a, const double* b, const double* c, const double* d, const double* e,
                           const double* f, double* out, double* out2, double* out3, double* out4,
                           unsigned int n) const
{
    pairedMulAdd<D8>(a, b, c, d, e, f, out, out2, out3, out4, n);
}
