// Complex arithmetic of the baseline kernel: vComplexToReal, zvAdd, zvMul,
// zvMulAdd, zvMulAdd2. No form conjugates an operand.
//
// Product (every form, every path): re = ar*br - ai*bi, im = ar*bi + ai*br,
// both products rounded before the sum.
//
// Multiply-accumulate rounds in an order that depends on the form and the path:
//   separate arrays / zvMulAdd2, blocks:   ar*br + (cr - ai*bi),  ar*bi + (ai*br + ci)
//   separate arrays / zvMulAdd2, remainder: (ar*br + cr) - ai*bi, (ar*bi + ai*br) + ci
//   interleaved, blocks:                    cr + (ar*br - ai*bi), ci + (ar*bi + ai*br)
//   interleaved, remainder:                 (ar*br + cr) - ai*bi, (ar*bi + ai*br) + ci
//
// Blocks start at element 0 (4 complex floats, 2 complex doubles; 4 for the
// double separate-array zvMulAdd); the remainder runs element by element. The
// aligned path is taken when every streamed array starts on a 16-byte boundary;
// both paths give the same bits. Every element's inputs are read before its
// outputs are written, so an output may be the very array of an input.
#include "vector/sse41/DVNSSE41.h"
#include "vector/sse41/SSE41Common.h"

namespace
{

// The shared lanes plus the interleaved complex product.
struct LanesF : dvn_sse41_detail::LanesF
{
    // Interleaved product of (ar, ai) pairs: b * (ar, ar) -/+ swap(b) * (ai, ai).
    static V cmul(V a, V b)
    {
        // Each complex number fills two neighbouring lanes, real part first. Traced for one pair,
        // a = (1, 2) and b = (3, 4): re = (1, 1), im = (2, 2), bs = (4, 3), the products are (3,
        // 4) and (8, 6), and the result is (3 - 8, 4 + 6) = (-5, 10).
        const V re = _mm_moveldup_ps(a);
        const V im = _mm_movehdup_ps(a);
        // Swaps the two lanes inside each pair, not across pairs: (b0, b1, b2, b3) becomes (b1,
        // b0, b3, b2).
        const V bs = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1));
        // addsub subtracts in even lanes and adds in odd ones, which are the signs of the real and
        // the imaginary part, so no sign mask is needed.
        return _mm_addsub_ps(_mm_mul_ps(b, re), _mm_mul_ps(bs, im));
    }
};

// A double register holds a single complex number, so the steps of the float cmul act on one pair
// here.
struct LanesD : dvn_sse41_detail::LanesD
{
    static V cmul(V a, V b)
    {
        const V re = _mm_movedup_pd(a);
        const V im = _mm_unpackhi_pd(a, a);
        const V bs = _mm_shuffle_pd(b, b, 1);
        return _mm_addsub_pd(_mm_mul_pd(b, re), _mm_mul_pd(bs, im));
    }
};

using dvn_sse41_detail::allAligned;
using dvn_sse41_detail::runBlocks;

// Plain element loop with no alignment need. Either output may be the input array itself: step k
// writes slot k, and the reads still to come are at higher slots.
template <class T>
void complexToRealImpl(const T* in, T* re, T* im, unsigned int n)
{
    for (unsigned int k = 0; k < n; ++k)
    {
        re[k] = in[2 * k];
        im[k] = in[2 * k + 1];
    }
}

// The four sources come as (real, imaginary) of the first operand, then of the second; like parts
// are added.
template <class K>
void zvAddImpl(const typename K::T* ar, const typename K::T* ai, const typename K::T* br, const typename K::T* bi,
               typename K::T* cr, typename K::T* ci, unsigned int n)
{
    using T = typename K::T;
    using V = typename K::V;
    // One misaligned array among the six sends the whole call down the unaligned path. With floats
    // and n = 10, blocks start at 0 and 4 and the tail handles elements 8 and 9.
    runBlocks(
        n, K::L, allAligned(ar, ai, br, bi, cr, ci),
        [&](auto al, int i) {
            // The flag is carried in the type of al, not in its value, so it is a compile-time
            // constant and can select the load and store variants.
            constexpr bool Al = decltype(al)::value;
            // Both sums are finished before the first store. Storing re earlier would spoil the
            // imaginary sum when cr is the same array as ai or bi.
            const V re = K::add(K::template load<Al>(ar + i), K::template load<Al>(br + i));
            const V im = K::add(K::template load<Al>(ai + i), K::template load<Al>(bi + i));
            K::template store<Al>(cr + i, re);
            K::template store<Al>(ci + i, im);
        },
        [&](int i) {
            // The locals keep the same rule for the tail: both sums are taken before either output
            // changes.
            const T re = ar[i] + br[i];
            const T im = ai[i] + bi[i];
            cr[i] = re;
            ci[i] = im;
        });
}

// Interleaved zvMul / zvMulAdd; a block is two registers per operand.
template <class K, bool Accumulate>
void zvMulInterleavedImpl(const DVNComplex<typename K::T>* a, const DVNComplex<typename K::T>* b,
                          DVNComplex<typename K::T>* c, unsigned int n)
{
    using T = typename K::T;
    using V = typename K::V;
    // L counts values of T, not complex numbers. A block of L complex numbers holds 2 * L values
    // and so fills two registers: 8 floats or 4 doubles.
    constexpr int L = K::L;
    // The interleaved values, without a member access: a, b and c may be
    // null when n is 0.
    const T* pa = reinterpret_cast<const T*>(a);
    // The register path relies on DVNComplex being exactly two T, real then imag, with no padding;
    // the tail goes through the members instead.
    const T* pb = reinterpret_cast<const T*>(b);
    T* pc = reinterpret_cast<T*>(c);
    // Testing the start addresses is enough, because a block advances 32 bytes and its second
    // register lies 16 bytes after the first.
    runBlocks(
        n, L, allAligned(a, b, c),
        [&](auto al, int i) {
            constexpr bool Al = decltype(al)::value;
            // For floats, block i = 4 starts at value 8 and its registers cover values 8 to 11 and
            // 12 to 15.
            const int e = 2 * i; // first T of the block
            const V a0 = K::template load<Al>(pa + e), a1 = K::template load<Al>(pa + e + L);
            const V b0 = K::template load<Al>(pb + e), b1 = K::template load<Al>(pb + e + L);
            // Both registers of a and b are loaded before c is stored, which lets c be a or b.
            V p0 = K::cmul(a0, b0), p1 = K::cmul(a1, b1);
            // Accumulate is a template constant. Without it the old contents of c are not read, so
            // c may start uninitialised.
            if (Accumulate)
            {
                // cmul has already joined the two products, so c can only be added last. The tail
                // adds cr between them, so the last bits can depend on n: with floats, element 0
                // is a tail element for n = 3 but a block element for n = 4.
                p0 = K::add(K::template load<Al>(pc + e), p0);
                p1 = K::add(K::template load<Al>(pc + e + L), p1);
            }
            K::template store<Al>(pc + e, p0);
            K::template store<Al>(pc + e + L, p1);
        },
        [&](int i) {
            // Copies are taken first because c may be a or b; writing c[i].real would otherwise
            // change an operand of the imaginary part.
            const T ar = a[i].real, ai = a[i].imag, br = b[i].real, bi = b[i].imag;
            if (Accumulate)
            {
                const T cr = c[i].real, ci = c[i].imag;
                c[i].real = (ar * br + cr) - ai * bi;
                c[i].imag = (ar * bi + ai * br) + ci;
            }
            else
            {
                c[i].real = ar * br - ai * bi;
                c[i].imag = ar * bi + ai * br;
            }
        });
}

// Split / separate-array product c = a * b, one register per array.
template <class K>
void zvMulSplitImpl(const typename K::T* ar, const typename K::T* ai, const typename K::T* br,
                    const typename K::T* bi, typename K::T* cr, typename K::T* ci, bool aligned, unsigned int n)
{
    using T = typename K::T;
    using V = typename K::V;
    // The caller supplies the alignment result, and it must cover all six pointers, since an
    // aligned load or store faults on a misaligned address. The in-place zvMul passes the same
    // arrays as a and c, so only four distinct ones need testing there.
    runBlocks(
        n, K::L, aligned,
        [&](auto al, int i) {
            constexpr bool Al = decltype(al)::value;
            const V var = K::template load<Al>(ar + i), vai = K::template load<Al>(ai + i);
            const V vbr = K::template load<Al>(br + i), vbi = K::template load<Al>(bi + i);
            // re and im are both complete before the stores, which the in-place form depends on:
            // cr is then ar, and ci is ai.
            const V re = K::sub(K::mul(var, vbr), K::mul(vai, vbi));
            const V im = K::add(K::mul(var, vbi), K::mul(vai, vbr));
            K::template store<Al>(cr + i, re);
            K::template store<Al>(ci + i, im);
        },
        [&](int i) {
            // Copying the operands matters when cr is ar, because ci still needs the old real part
            // after cr[i] is written.
            const T xr = ar[i], xi = ai[i], yr = br[i], yi = bi[i];
            cr[i] = xr * yr - xi * yi;
            ci[i] = xr * yi + xi * yr;
        });
}

// One register of the separate-array multiply-accumulate, block order.
template <class K>
void macBlock(typename K::V ar, typename K::V ai, typename K::V br, typename K::V bi, typename K::V& cr,
              typename K::V& ci)
{
    // cr and ci enter as the old sums and leave as the new ones. With a = (1, 2), b = (3, 4) and c
    // = (10, 20): cr = 3 + (10 - 8) = 5 and ci = 4 + (6 + 20) = 30.
    cr = K::add(K::mul(ar, br), K::sub(cr, K::mul(ai, bi)));
    ci = K::add(K::mul(ar, bi), K::add(K::mul(ai, br), ci));
}

// The tail's counterpart of macBlock, grouped differently, so the two are not interchangeable. In
// float, with ar = br = 1, ai = bi = 4096 and cr = 16777216, macBlock gives 1 + 0 = 1, while here
// 1 + 16777216 rounds back to 16777216 and the result is 0.
template <class T>
void macScalar(T ar, T ai, T br, T bi, T& cr, T& ci)
{
    const T r = (ar * br + cr) - ai * bi;
    const T m = (ar * bi + ai * br) + ci;
    cr = r;
    ci = m;
}

// Separate-array zvMulAdd, R registers per array per block.
template <class K, int R>
void zvMulAddSplitImpl(const typename K::T* ar, const typename K::T* ai, const typename K::T* br,
                       const typename K::T* bi, typename K::T* cr, typename K::T* ci, unsigned int n)
{
    using T = typename K::T;
    using V = typename K::V;
    constexpr int L = K::L;
    // R also decides which elements get the block rounding. For doubles with R = 2 and n = 7,
    // elements 0 to 3 form a block and 4 to 6 are the tail; with R = 1, elements 4 and 5 would
    // move into a block and their last bits could change.
    runBlocks(
        n, R * L, allAligned(ar, ai, br, bi, cr, ci),
        [&](auto al, int i) {
            constexpr bool Al = decltype(al)::value;
            for (int r = 0; r < R; ++r)
            {
                const int e = i + r * L;
                // macBlock updates its last two arguments in place, so the old sums are loaded
                // into locals and written back afterwards.
                V vcr = K::template load<Al>(cr + e), vci = K::template load<Al>(ci + e);
                macBlock<K>(K::template load<Al>(ar + e), K::template load<Al>(ai + e), K::template load<Al>(br + e),
                            K::template load<Al>(bi + e), vcr, vci);
                K::template store<Al>(cr + e, vcr);
                K::template store<Al>(ci + e, vci);
            }
        },
        [&](int i) {
            // Working on copies delays both writes until macScalar has read every operand.
            T xr = cr[i], xi = ci[i];
            macScalar<T>(ar[i], ai[i], br[i], bi[i], xr, xi);
            cr[i] = xr;
            ci[i] = xi;
        });
}

// Two multiply-accumulates that share the factor b: c1 += a1 * b and c2 += a2 * b.
template <class K>
void zvMulAdd2Impl(const typename K::T* a1r, const typename K::T* a1i, const typename K::T* a2r,
                   const typename K::T* a2i, const typename K::T* br, const typename K::T* bi, typename K::T* c1r,
                   typename K::T* c1i, typename K::T* c2r, typename K::T* c2i, unsigned int n)
{
    using T = typename K::T;
    using V = typename K::V;
    runBlocks(
        n, K::L, allAligned(a1r, a1i, a2r, a2i, br, bi, c1r, c1i, c2r, c2i),
        [&](auto al, int i) {
            constexpr bool Al = decltype(al)::value;
            const V vbr = K::template load<Al>(br + i), vbi = K::template load<Al>(bi + i);
            // Old sums and operands are all loaded before the first store, so an output may also
            // be the a or b array of either product. The two results need separate arrays: if c1r
            // and c2r were the same, the second store would replace the first sum, not add to it.
            V r1 = K::template load<Al>(c1r + i), i1 = K::template load<Al>(c1i + i);
            V r2 = K::template load<Al>(c2r + i), i2 = K::template load<Al>(c2i + i);
            macBlock<K>(K::template load<Al>(a1r + i), K::template load<Al>(a1i + i), vbr, vbi, r1, i1);
            macBlock<K>(K::template load<Al>(a2r + i), K::template load<Al>(a2i + i), vbr, vbi, r2, i2);
            K::template store<Al>(c1r + i, r1);
            K::template store<Al>(c1i + i, i1);
            K::template store<Al>(c2r + i, r2);
            K::template store<Al>(c2i + i, i2);
        },
        [&](int i) {
            // b is read once for both products, ahead of the writes, so an output that is br or bi
            // does not disturb the second product.
            const T yr = br[i], yi = bi[i];
            T r1 = c1r[i], i1 = c1i[i], r2 = c2r[i], i2 = c2i[i];
            macScalar<T>(a1r[i], a1i[i], yr, yi, r1, i1);
            macScalar<T>(a2r[i], a2i[i], yr, yi, r2, i2);
            c1r[i] = r1;
            c1i[i] = i1;
            c2r[i] = r2;
            c2i[i] = i2;
        });
}

} // namespace

// a holds n interleaved pairs, 2 * n values; out receives the real parts and out2 the imaginary
// parts.
void DVNSSE41::vComplexToReal(const float* a, float* out, float* out2, unsigned int n) const
{
    complexToRealImpl(a, out, out2, n);
}

void DVNSSE41::vComplexToReal(const double* a, double* out, double* out2, unsigned int n) const
{
    complexToRealImpl(a, out, out2, n);
}

void DVNSSE41::vComplexToReal(const DVNComplex<float>* a, float* out, float* out2, unsigned int n) const
{
    // No member access: a may be null when n is 0.
    complexToRealImpl(reinterpret_cast<const float*>(a), out, out2, n);
}

void DVNSSE41::vComplexToReal(const DVNComplex<double>* a, double* out, double* out2, unsigned int n) const
{
    complexToRealImpl(reinterpret_cast<const double*>(a), out, out2, n);
}

// (a, b) and (c, d) are the real and imaginary arrays of the two operands: out = a + c, out2 = b +
// d.
void DVNSSE41::zvAdd(const float* a, const float* b, const float* c, const float* d, float* out, float* out2,
                     unsigned int n) const
{
    zvAddImpl<LanesF>(a, b, c, d, out, out2, n);
}

void DVNSSE41::zvAdd(const double* a, const double* b, const double* c, const double* d, double* out, double* out2,
                     unsigned int n) const
{
    zvAddImpl<LanesD>(a, b, c, d, out, out2, n);
}

void DVNSSE41::zvMul(const DVNComplex<float>* a, const DVNComplex<float>* b, DVNComplex<float>* out,
                     unsigned int n) const
{
    zvMulInterleavedImpl<LanesF, false>(a, b, out, n);
}

void DVNSSE41::zvMul(const DVNComplex<double>* a, const DVNComplex<double>* b, DVNComplex<double>* out,
                     unsigned int n) const
{
    zvMulInterleavedImpl<LanesD, false>(a, b, out, n);
}

// The three descriptors are read before the loop, so they must be valid even when n is 0. The
// const on c covers only the descriptor; the arrays it points to are written.
void DVNSSE41::zvMul(const DVNSplitComplex<float>* a, const DVNSplitComplex<float>* b,
                     const DVNSplitComplex<float>* c, unsigned int n) const
{
    zvMulSplitImpl<LanesF>(a->realp, a->imagp, b->realp, b->imagp, c->realp, c->imagp,
                           allAligned(a->realp, a->imagp, b->realp, b->imagp, c->realp, c->imagp), n);
}

void DVNSSE41::zvMul(const DVNSplitComplex<double>* a, const DVNSplitComplex<double>* b,
                     const DVNSplitComplex<double>* c, unsigned int n) const
{
    zvMulSplitImpl<LanesD>(a->realp, a->imagp, b->realp, b->imagp, c->realp, c->imagp,
                           allAligned(a->realp, a->imagp, b->realp, b->imagp, c->realp, c->imagp), n);
}

// In-place product, out = out * a: out's arrays serve as first operand and as result.
void DVNSSE41::zvMul(DVNSplitComplex<float>* out, const DVNSplitComplex<float>* a, unsigned int n) const
{
    zvMulSplitImpl<LanesF>(out->realp, out->imagp, a->realp, a->imagp, out->realp, out->imagp,
                           allAligned(out->realp, out->imagp, a->realp, a->imagp), n);
}

void DVNSSE41::zvMul(DVNSplitComplex<double>* out, const DVNSplitComplex<double>* a, unsigned int n) const
{
    zvMulSplitImpl<LanesD>(out->realp, out->imagp, a->realp, a->imagp, out->realp, out->imagp,
                           allAligned(out->realp, out->imagp, a->realp, a->imagp), n);
}

// out is read as well as written, so it must hold the starting sums.
void DVNSSE41::zvMulAdd(const DVNComplex<float>* a, const DVNComplex<float>* b, DVNComplex<float>* out,
                        unsigned int n) const
{
    zvMulInterleavedImpl<LanesF, true>(a, b, out, n);
}

void DVNSSE41::zvMulAdd(const DVNComplex<double>* a, const DVNComplex<double>* b, DVNComplex<double>* out,
                        unsigned int n) const
{
    zvMulInterleavedImpl<LanesD, true>(a, b, out, n);
}

void DVNSSE41::zvMulAdd(const float* a, const float* b, const float* c, const float* d, float* out, float* out2,
                        unsigned int n) const
{
    zvMulAddSplitImpl<LanesF, 1>(a, b, c, d, out, out2, n);
}

// Two registers per array make the block 4 elements long, the same as in the float form.
void DVNSSE41::zvMulAdd(const double* a, const double* b, const double* c, const double* d, double* out,
                        double* out2, unsigned int n) const
{
    zvMulAddSplitImpl<LanesD, 2>(a, b, c, d, out, out2, n);
}

// (a, b) and (c, d) are the two multiplicands and (e, f) is the shared factor: (out, out2) gains
// (a, b) * (e, f), and (out3, out4) gains (c, d) * (e, f).
void DVNSSE41::zvMulAdd2(const float* a, const float* b, const float* c, const float* d, const float* e,
                         const float* f, float* out, float* out2, float* out3, float* out4, unsigned int n) const
{
    zvMulAdd2Impl<LanesF>(a, b, c, d, e, f, out, out2, out3, out4, n);
}

// Blocks here are 2 elements, against 4 in the double zvMulAdd. For n = 6, elements 4 and 5 are
// block elements here but tail elements there, so two zvMulAdd calls may differ from this in the
// last bits.
void DVNSSE41::zvMulAdd2(const double* a, const double* b, const double* c, const double* d, const double* e,
                         const double* f, double* out, double* out2, double* out3, double* out4,
                         unsigned int n) const
{
    zvMulAdd2Impl<LanesD>(a, b, c, d, e, f, out, out2, out3, out4, n);
}
