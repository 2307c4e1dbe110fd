// vDVN_ free functions on complex vectors.

#include "vector/vDVN_Complex.h"

#include "platform/accelerate/Accelerate.h"
#include "vector/DVNDispatch.h"

namespace
{
// Kept local to this file by the unnamed namespace, so it does not clash with the helper of the
// same name in the real-valued source.
inline vDSP_Length len(unsigned int n) { return static_cast<vDSP_Length>(n); }

// Platform split records over the caller's arrays (the platform never writes
// through a record's input arrays).
inline DSPSplitComplex split(const float* re, const float* im)
{
    // The record's members are non-const pointers, hence the casts. Only the two pointers are
    // copied, so the record is valid for as long as the caller's arrays are. The helper also wraps
    // output arrays, which is sound because those were writable to begin with.
    return DSPSplitComplex{const_cast<float*>(re), const_cast<float*>(im)};
}
inline DSPDoubleSplitComplex split(const double* re, const double* im)
{
    return DSPDoubleSplitComplex{const_cast<double*>(re), const_cast<double*>(im)};
}

// These four wrappers give the float and double routines one name each, so that expComplex can be
// a template. Taking n by value provides an object whose address vForce can read.
inline void vexp(const float* a, float* out, int n) { vvexpf(out, a, &n); }
inline void vexp(const double* a, double* out, int n) { vvexp(out, a, &n); }
// The sine array comes before the cosine array, the opposite of the usual real-then-imaginary
// order.
inline void vsincos(const float* a, float* s, float* c, int n) { vvsincosf(s, c, a, &n); }
inline void vsincos(const double* a, double* s, double* c, int n) { vvsincos(s, c, a, &n); }

// The platform's plain (non-conjugating) split product, all strides 1.
constexpr int kPlainProduct = 1;

// Multiply-accumulate with the packed real-FFT layout: element 0 holds the DC
// value (real part) and the Nyquist value (imaginary part), which accumulate
// as two real products. The corrections are taken before the kernel writes,
// so an accumulator may be the same array as an operand. Element 0 is only
// touched when there is one.
template <typename T>
inline void zvMulAddPacked(const T* ar, const T* ai, const T* br, const T* bi, T* cr, T* ci, unsigned int n, bool packed)
{
    // The n != 0 test keeps an empty call from reading or writing element 0 of arrays that may
    // have no elements.
    const bool correct = packed && n != 0;
    T p = T(0), q = T(0);
    if (correct)
    {
        p = ai[0] * bi[0];
        // The Nyquist result has to be computed from the old ci[0], because the kernel call below
        // adds the cross terms to that element.
        q = ci[0] + p;
    }
    // Runs over all n elements, including element 0, which it treats as an ordinary complex
    // number. Patching one element afterwards avoids calling the kernel on shifted pointers.
    vDVN_simd->zvMulAdd(ar, ai, br, bi, cr, ci, n);
    if (correct)
    {
        // Traced with a = (2, 3), b = (5, 7) and c = (1, 1) at element 0: p = 21 and q = 22. The
        // kernel leaves (1 + 10 - 21, 1 + 14 + 15) = (-10, 30). The two lines here turn that into
        // (11, 22), which is 1 + 2*5 and 1 + 3*7.
        cr[0] = cr[0] + p; // adds back the ai*bi the complex product subtracted
        ci[0] = q;         // Nyquist part gains ai*bi instead of the cross terms
    }
}

// Accumulates two products that share the operand b, c1 += a1*b and c2 += a2*b, in one kernel
// pass. The packed correction is the one used in zvMulAddPacked, done once for each accumulator.
template <typename T>
inline void zvMulAdd2Packed(const T* a1r, const T* a1i, const T* a2r, const T* a2i, const T* br, const T* bi, T* c1r, T* c1i,
                            T* c2r, T* c2i, unsigned int n, bool packed)
{
    const bool correct = packed && n != 0;
    T p1 = T(0), p2 = T(0), q1 = T(0), q2 = T(0);
    if (correct)
    {
        // All four values are saved before the kernel runs, since either accumulator could share
        // storage with an operand and bi[0] might then no longer hold its input value.
        p1 = a1i[0] * bi[0];
        p2 = a2i[0] * bi[0];
        q1 = c1i[0] + p1;
        q2 = c2i[0] + p2;
    }
    vDVN_simd->zvMulAdd2(a1r, a1i, a2r, a2i, br, bi, c1r, c1i, c2r, c2i, n);
    if (correct)
    {
        // The real parts are corrected from what the kernel stored, while the imaginary parts are
        // replaced outright by the saved values.
        c1r[0] = c1r[0] + p1;
        c1i[0] = q1;
        c2r[0] = c2r[0] + p2;
        c2i[0] = q2;
    }
}

// Computes e^(re + i*im) as e^re * (cos im + i*sin im). The magnitude e^re remains in mag as a
// result of its own, so the caller must supply that array even if only the complex value is
// wanted.
template <typename T>
inline void expComplex(const T* re, const T* im, T* mag, T* outRe, T* outIm, unsigned int n)
{
    // This writes mag before im has been read, so mag must not be the same array as im.
    vexp(re, mag, static_cast<int>(n));
    // outIm is passed first because it receives the sine and outRe the cosine; swapping them would
    // exchange the real and imaginary parts.
    vsincos(im, outIm, outRe, static_cast<int>(n));
    // Scales the unit-circle values in place. mag is only an input to both calls, so the second
    // one still sees the full magnitude.
    vDVN_simd->vMul(mag, outRe, n);
    vDVN_simd->vMul(mag, outIm, n);
}
} // namespace

// ---- Conversions and magnitudes ----------------------------------------------------

void vDVN_vComplexToReal(const float* src, float* re, float* im, unsigned int n) { vDVN_simd->vComplexToReal(src, re, im, n); }
void vDVN_vComplexToReal(const double* src, double* re, double* im, unsigned int n) { vDVN_simd->vComplexToReal(src, re, im, n); }
void vDVN_vComplexToReal(const DVNComplex<float>* src, float* re, float* im, unsigned int n) { vDVN_simd->vComplexToReal(src, re, im, n); }
void vDVN_vComplexToReal(const DVNComplex<double>* src, double* re, double* im, unsigned int n) { vDVN_simd->vComplexToReal(src, re, im, n); }
void vDVN_vComplexToReal(const DVNComplex<float>* src, DVNSplitComplex<float>* dst, unsigned int n)
{
    // The destination record only supplies the two array pointers; they must already point to
    // storage for n elements.
    vDVN_simd->vComplexToReal(src, dst->realp, dst->imagp, n);
}
void vDVN_vComplexToReal(const DVNComplex<double>* src, DVNSplitComplex<double>* dst, unsigned int n)
{
    vDVN_simd->vComplexToReal(src, dst->realp, dst->imagp, n);
}

void vDVN_vRealToComplex(const float* re, const float* im, DVNComplex<float>* out, unsigned int n)
{
    const DSPSplitComplex s = split(re, im);
    // The stride on the interleaved side counts scalars, so 2 means adjacent pairs, while the
    // split side uses 1. With re = {1, 2} and im = {3, 4} the output is 1, 3, 2, 4. The cast
    // relies on DVNComplex being laid out as a real part followed directly by an imaginary part.
    vDSP_ztoc(&s, 1, reinterpret_cast<DSPComplex*>(out), 2, len(n));
}
void vDVN_vRealToComplex(const double* re, const double* im, DVNComplex<double>* out, unsigned int n)
{
    const DSPDoubleSplitComplex s = split(re, im);
    vDSP_ztocD(&s, 1, reinterpret_cast<DSPDoubleComplex*>(out), 2, len(n));
}

void vDVN_zvAbs(const float* re, const float* im, float* out, unsigned int n)
{
    const DSPSplitComplex s = split(re, im);
    // Gives sqrt(re^2 + im^2) for each element, so (3, 4) yields 5.
    vDSP_zvabs(&s, 1, out, 1, len(n));
}
void vDVN_zvAbs(const double* re, const double* im, double* out, unsigned int n)
{
    const DSPDoubleSplitComplex s = split(re, im);
    vDSP_zvabsD(&s, 1, out, 1, len(n));
}

void vDVN_vExpComplex(const float* re, const float* im, float* mag, float* outRe, float* outIm, unsigned int n)
{
    expComplex(re, im, mag, outRe, outIm, n);
}
void vDVN_vExpComplex(const double* re, const double* im, double* mag, double* outRe, double* outIm, unsigned int n)
{
    expComplex(re, im, mag, outRe, outIm, n);
}

// ---- Addition and multiplication -----------------------------------------------------

void vDVN_zvAdd(const float* ar, const float* ai, const float* br, const float* bi, float* cr, float* ci, unsigned int n)
{
    vDVN_simd->zvAdd(ar, ai, br, bi, cr, ci, n);
}
void vDVN_zvAdd(const double* ar, const double* ai, const double* br, const double* bi, double* cr, double* ci, unsigned int n)
{
    vDVN_simd->zvAdd(ar, ai, br, bi, cr, ci, n);
}

void vDVN_zvMul(const DVNComplex<float>* a, const DVNComplex<float>* b, DVNComplex<float>* c, unsigned int n) { vDVN_simd->zvMul(a, b, c, n); }
void vDVN_zvMul(const DVNComplex<double>* a, const DVNComplex<double>* b, DVNComplex<double>* c, unsigned int n) { vDVN_simd->zvMul(a, b, c, n); }

// The record for c is const, yet its arrays are the output: constness covers the pointers and not
// what they point to. This float form runs on the platform, whereas the double form below runs on
// the kernel.
void vDVN_zvMul(const DVNSplitComplex<float>* a, const DVNSplitComplex<float>* b, const DVNSplitComplex<float>* c, unsigned int n)
{
    const DSPSplitComplex sa = split(a->realp, a->imagp);
    const DSPSplitComplex sb = split(b->realp, b->imagp);
    const DSPSplitComplex sc = split(c->realp, c->imagp);
    // Plain product without conjugation: (1 + 2i)(3 + 4i) gives -5 + 10i.
    vDSP_zvmul(&sa, 1, &sb, 1, &sc, 1, len(n), kPlainProduct);
}
void vDVN_zvMul(const DVNSplitComplex<double>* a, const DVNSplitComplex<double>* b, const DVNSplitComplex<double>* c, unsigned int n)
{
    vDVN_simd->zvMul(a, b, c, n);
}
// io is both the first factor and the destination, so its previous contents are replaced.
void vDVN_zvMul(DVNSplitComplex<float>* io, const DVNSplitComplex<float>* b, unsigned int n) { vDVN_simd->zvMul(io, b, n); }
void vDVN_zvMul(DVNSplitComplex<double>* io, const DVNSplitComplex<double>* b, unsigned int n) { vDVN_simd->zvMul(io, b, n); }

void vDVN_zvMul(const float* ar, const float* ai, const float* br, const float* bi, float* cr, float* ci, unsigned int n)
{
    const DSPSplitComplex sa = split(ar, ai);
    const DSPSplitComplex sb = split(br, bi);
    const DSPSplitComplex sc = split(cr, ci);
    vDSP_zvmul(&sa, 1, &sb, 1, &sc, 1, len(n), kPlainProduct);
}
void vDVN_zvMul(const double* ar, const double* ai, const double* br, const double* bi, double* cr, double* ci, unsigned int n)
{
    // Wraps the loose arrays in records so that this overload reaches the same kernel routine as
    // the record form for doubles. The records live on the stack and no samples are copied.
    const DVNSplitComplex<double> a{const_cast<double*>(ar), const_cast<double*>(ai)};
    const DVNSplitComplex<double> b{const_cast<double*>(br), const_cast<double*>(bi)};
    const DVNSplitComplex<double> c{cr, ci};
    vDVN_simd->zvMul(&a, &b, &c, n);
}

// ---- Multiply-accumulate -----------------------------------------------------------------

void vDVN_zvMulAdd(const DVNComplex<float>* a, const DVNComplex<float>* b, DVNComplex<float>* c, unsigned int n) { vDVN_simd->zvMulAdd(a, b, c, n); }
// The interleaved forms have no packed option, so element 0 is always accumulated as an ordinary
// complex value.
void vDVN_zvMulAdd(const DVNComplex<double>* a, const DVNComplex<double>* b, DVNComplex<double>* c, unsigned int n) { vDVN_simd->zvMulAdd(a, b, c, n); }

void vDVN_zvMulAdd(const float* ar, const float* ai, const float* br, const float* bi, float* cr, float* ci, unsigned int n, bool packed)
{
    // With packed false this is just the kernel call. Passing true for data without the packed
    // real-FFT layout would give a wrong element 0 and leave the others unaffected.
    zvMulAddPacked(ar, ai, br, bi, cr, ci, n, packed);
}
void vDVN_zvMulAdd(const double* ar, const double* ai, const double* br, const double* bi, double* cr, double* ci, unsigned int n,
                   bool packed)
{
    zvMulAddPacked(ar, ai, br, bi, cr, ci, n, packed);
}
void vDVN_zvMulAdd(const DVNSplitComplex<float>* a, const DVNSplitComplex<float>* b, DVNSplitComplex<float>* c, unsigned int n, bool packed)
{
    // Unpacks the records and shares the helper with the array form, so both apply the same
    // element 0 correction.
    zvMulAddPacked<float>(a->realp, a->imagp, b->realp, b->imagp, c->realp, c->imagp, n, packed);
}
void vDVN_zvMulAdd(const DVNSplitComplex<double>* a, const DVNSplitComplex<double>* b, DVNSplitComplex<double>* c, unsigned int n,
                   bool packed)
{
    zvMulAddPacked<double>(a->realp, a->imagp, b->realp, b->imagp, c->realp, c->imagp, n, packed);
}

void vDVN_zvMulAdd2(const float* a1r, const float* a1i, const float* a2r, const float* a2i, const float* br, const float* bi,
                    float* c1r, float* c1i, float* c2r, float* c2i, unsigned int n, bool packed)
{
    // The accumulators are added to and not cleared, so the caller must initialise all four output
    // arrays before the first call.
    zvMulAdd2Packed(a1r, a1i, a2r, a2i, br, bi, c1r, c1i, c2r, c2i, n, packed);
}
void vDVN_zvMulAdd2(const double* a1r, const double* a1i, const double* a2r, const double* a2i, const double* br, const double* bi,
                    double* c1r, double* c1i, double* c2r, double* c2i, unsigned int n, bool packed)
{
    zvMulAdd2Packed(a1r, a1i, a2r, a2i, br, bi, c1r, c1i, c2r, c2i, n, packed);
}
