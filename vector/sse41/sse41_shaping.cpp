// Shaping kernels of the baseline class: clipping, thresholds, triangle waves,
// sign split, mid/side and crossfade.
//
// Every operation runs full blocks of R registers (R*4 floats or R*2 doubles)
// from element 0 and then the remainder one element at a time. Aligned loads and
// stores are used only when every array of the call starts on a 16-byte
// boundary; both paths compute identical values. Each element's inputs are read
// before its output is written, so an output may be the very array of an input.
//
// Where the remainder uses a different formula from the blocks it is noted at
// the operation; vCrossfade is the only one whose two forms can round
// differently:  block ((a*g) + b) - (b*g),  remainder ((a*g) - (b*g)) + b.
#include "vector/sse41/DVNSSE41.h"
#include "vector/sse41/SSE41Common.h"

#include <cmath>

namespace
{

using dvn_sse41_detail::allAligned;
using dvn_sse41_detail::LanesD;
using dvn_sse41_detail::LanesF;
using dvn_sse41_detail::runBlocks;

// Rounds half away from zero, exactly (no library call): the fraction past the
// truncated value is exact, and adding one to an integral value below 2^24
// (float) or 2^53 (double) is exact.
template <class K>
typename K::T roundHalfAway(typename K::T t)
{
    using T = typename K::T;
    T r = K::truncScalar(t);
    const T d = t - r;
    if (std::fabs(d) >= T(0.5))
        r = r + std::copysign(T(1), t);
    return r;
}

// Runs blocks of R registers from element 0, then the remainder element by
// element. block(Bool<aligned>, i) handles the register at elements i .. i+L-1.
template <class K, int R, class Block, class Tail>
void run(unsigned int n, bool aligned, Block&& block, Tail&& tail)
{
    runBlocks(
        n, R * K::L, aligned,
        [&](auto al, int i) {
            for (int r = 0; r < R; ++r)
                block(al, i + r * K::L);
        },
        tail);
}

template <class K>
void clipImpl(const typename K::T* x, typename K::T lo, typename K::T hi, typename K::T* out, unsigned int n)
{
    using T = typename K::T;
    using V = typename K::V;
    const V vlo = K::set1(lo), vhi = K::set1(hi);
    run<K, 4>(
        n, allAligned(x, out),
        [&](auto al, int i) {
            const V t = K::max(K::template load<decltype(al)::value>(x + i), vlo);
            K::template store<decltype(al)::value>(out + i, K::min(t, vhi));
        },
        [&](int i) {
            const T v = x[i];
            const T t = v > lo ? v : lo;
            out[i] = t < hi ? t : hi;
        });
}

template <class K>
void thresholdImpl(const typename K::T* x, typename K::T thr, typename K::T* out, unsigned int n)
{
    using T = typename K::T;
    using V = typename K::V;
    const V vthr = K::set1(thr);
    run<K, 1>(
        n, allAligned(x, out),
        [&](auto al, int i) {
            const V v = K::template load<decltype(al)::value>(x + i);
            K::template store<decltype(al)::value>(out + i, K::blend(vthr, v, K::cmple(vthr, v)));
        },
        [&](int i) {
            const T v = x[i];
            out[i] = thr <= v ? v : thr;
        });
}

template <class K>
void threshSignedConstImpl(const typename K::T* x, typename K::T thr, typename K::T c, typename K::T* out,
                           unsigned int n)
{
    using T = typename K::T;
    using V = typename K::V;
    const V vthr = K::set1(thr), vpos = K::set1(c);
    const V vneg = K::xor_(vpos, K::signMask());
    const T negc = -c;
    run<K, 4>(
        n, allAligned(x, out),
        [&](auto al, int i) {
            const V v = K::template load<decltype(al)::value>(x + i);
            K::template store<decltype(al)::value>(out + i, K::blend(vneg, vpos, K::cmple(vthr, v)));
        },
        [&](int i) { out[i] = thr <= x[i] ? c : negc; });
}

// Block: sign of x xor'ed onto max(|x|, thr). Remainder: |m| with the sign of
// x, m = thr for a NaN magnitude, else the larger of thr and |x|.
template <class K>
void signedThresholdImpl(const typename K::T* x, typename K::T thr, typename K::T* out, unsigned int n)
{
    using T = typename K::T;
    using V = typename K::V;
    const V vthr = K::set1(thr), sign = K::signMask();
    run<K, 1>(
        n, allAligned(x, out),
        [&](auto al, int i) {
            const V v = K::template load<decltype(al)::value>(x + i);
            const V s = K::and_(v, sign);
            const V m = K::max(K::andnot(sign, v), vthr);
            K::template store<decltype(al)::value>(out + i, K::xor_(m, s));
        },
        [&](int i) {
            const T v = x[i];
            const T ax = std::fabs(v);
            const T m = std::isnan(ax) ? thr : (ax > thr ? ax : thr);
            out[i] = std::copysign(std::fabs(m), v);
        });
}

// (a + a) * |r - b*x|, r the integer nearest to b*x. Blocks round ties to even,
// the remainder half away from zero; the distance, and so the result, is the same.
template <class K>
void triImpl(const typename K::T* x, typename K::T a, typename K::T b, typename K::T* out, unsigned int n)
{
    using T = typename K::T;
    using V = typename K::V;
    const T aa = a + a;
    const V vaa = K::set1(aa), vb = K::set1(b), sign = K::signMask();
    run<K, 1>(
        n, allAligned(x, out),
        [&](auto al, int i) {
            const V t = K::mul(K::template load<decltype(al)::value>(x + i), vb);
            const V r = K::roundNearest(t);
            K::template store<decltype(al)::value>(out + i, K::mul(K::andnot(sign, K::sub(r, t)), vaa));
        },
        [&](int i) {
            const T t = x[i] * b;
            const T r = roundHalfAway<K>(t);
            out[i] = std::fabs(r - t) * aa;
        });
}

template <class K>
void triNormImpl(const typename K::T* x, typename K::T* out, unsigned int n)
{
    using T = typename K::T;
    using V = typename K::V;
    const V sign = K::signMask();
    run<K, 1>(
        n, allAligned(x, out),
        [&](auto al, int i) {
            const V v = K::template load<decltype(al)::value>(x + i);
            const V d = K::sub(v, K::roundNearest(v));
            K::template store<decltype(al)::value>(out + i, K::andnot(sign, K::add(d, d)));
        },
        [&](int i) {
            const T v = x[i];
            const T r = roundHalfAway<K>(v);
            out[i] = std::fabs((r - v) + (r - v));
        });
}

// pos = x where 0 <= x, else +0; neg = +0 where 0 <= x, else x (or -x).
// A NaN fails the comparison: +0 in pos, the NaN in neg. neg may be x itself.
template <class K>
void signSplitImpl(const typename K::T* x, typename K::T* pos, typename K::T* neg, unsigned int n, bool negate)
{
    using T = typename K::T;
    using V = typename K::V;
    const V zero = K::zero();
    const V flip = negate ? K::signMask() : K::zero();
    run<K, 4>(
        n, allAligned(x, pos, neg),
        [&](auto al, int i) {
            const V v = K::template load<decltype(al)::value>(x + i);
            const V mask = K::cmple(zero, v);
            K::template store<decltype(al)::value>(pos + i, K::and_(mask, v));
            K::template store<decltype(al)::value>(neg + i, K::andnot(mask, K::xor_(v, flip)));
        },
        [&](int i) {
            const T v = x[i];
            if (T(0) <= v)
            {
                pos[i] = v;
                neg[i] = T(0);
            }
            else
            {
                pos[i] = T(0);
                neg[i] = negate ? -v : v;
            }
        });
}

template <class K>
void midSideImpl(const typename K::T* a, const typename K::T* b, typename K::T* sum, typename K::T* diff,
                 unsigned int n, bool halve)
{
    using T = typename K::T;
    using V = typename K::V;
    constexpr int R = 2, L = K::L;
    const V half = K::set1(T(0.5));
    // Blocks: every input of a block is loaded before its first output is
    // stored, so sum/diff may be a/b in either assignment.
    auto block = [&](auto al, int i) {
        V va[R], vb[R];
        for (int r = 0; r < R; ++r)
        {
            va[r] = K::template load<decltype(al)::value>(a + i + r * L);
            vb[r] = K::template load<decltype(al)::value>(b + i + r * L);
        }
        for (int r = 0; r < R; ++r)
        {
            V s = K::add(va[r], vb[r]);
            V d = K::sub(va[r], vb[r]);
            if (halve)
            {
                s = K::mul(s, half);
                d = K::mul(d, half);
            }
            K::template store<decltype(al)::value>(sum + i + r * L, s);
            K::template store<decltype(al)::value>(diff + i + r * L, d);
        }
    };
    auto tail = [&](int i) {
        const T x = a[i], y = b[i];
        T s = x + y, d = x - y;
        if (halve)
        {
            s = s * T(0.5);
            d = d * T(0.5);
        }
        sum[i] = s;
        diff[i] = d;
    };
    runBlocks(n, R * L, allAligned(a, b, sum, diff), block, tail);
}

template <class K>
void crossfadeImpl(const typename K::T* a, const typename K::T* b, const typename K::T* g, typename K::T* out,
                   unsigned int n)
{
    using T = typename K::T;
    using V = typename K::V;
    run<K, 2>(
        n, allAligned(a, b, g, out),
        [&](auto al, int i) {
            const V va = K::template load<decltype(al)::value>(a + i);
            const V vb = K::template load<decltype(al)::value>(b + i);
            const V vg = K::template load<decltype(al)::value>(g + i);
            K::template store<decltype(al)::value>(out + i, K::sub(K::add(K::mul(va, vg), vb), K::mul(vb, vg)));
        },
        [&](int i) {
            const T x = a[i], y = b[i], w = g[i];
            out[i] = ((x * w) - (y * w)) + y;
        });
}

} // namespace

void DVNSSE41::vCrossfade(const float* a, const float* b, const float* c, float* out, unsigned int n) const
{
    crossfadeImpl<LanesF>(a, b, c, out, n);
}

void DVNSSE41::vCrossfade(const double* a, const double* b, const double* c, double* out, unsigned int n) const
{
    crossfadeImpl<LanesD>(a, b, c, out, n);
}

void DVNSSE41::vClip(const float* a, float s, float s2, float* out, unsigned int n) const
{
    clipImpl<LanesF>(a, s, s2, out, n);
}

void DVNSSE41::vClip(const double* a, double s, double s2, double* out, unsigned int n) const
{
    clipImpl<LanesD>(a, s, s2, out, n);
}

void DVNSSE41::vMidSide(const float* a, const float* b, float* out, float* out2, unsigned int n, bool halve) const
{
    midSideImpl<LanesF>(a, b, out, out2, n, halve);
}

void DVNSSE41::vMidSide(const double* a, const double* b, double* out, double* out2, unsigned int n,
                        bool halve) const
{
    midSideImpl<LanesD>(a, b, out, out2, n, halve);
}

void DVNSSE41::vSignSplit(const float* a, float* out, float* out2, unsigned int n, bool negate) const
{
    signSplitImpl<LanesF>(a, out, out2, n, negate);
}

void DVNSSE41::vSignSplit(const double* a, double* out, double* out2, unsigned int n, bool negate) const
{
    signSplitImpl<LanesD>(a, out, out2, n, negate);
}

void DVNSSE41::vThreshold(const float* a, float s, float* out, unsigned int n) const
{
    thresholdImpl<LanesF>(a, s, out, n);
}

void DVNSSE41::vThreshold(const double* a, double s, double* out, unsigned int n) const
{
    thresholdImpl<LanesD>(a, s, out, n);
}

void DVNSSE41::vThreshSignedConst(const float* a, float s, float s2, float* out, unsigned int n) const
{
    threshSignedConstImpl<LanesF>(a, s, s2, out, n);
}

void DVNSSE41::vThreshSignedConst(const double* a, double s, double s2, double* out, unsigned int n) const
{
    threshSignedConstImpl<LanesD>(a, s, s2, out, n);
}

void DVNSSE41::vSignedThreshold(const float* a, float s, float* out, unsigned int n) const
{
    signedThresholdImpl<LanesF>(a, s, out, n);
}

void DVNSSE41::vSignedThreshold(const double* a, double s, double* out, unsigned int n) const
{
    signedThresholdImpl<LanesD>(a, s, out, n);
}

void DVNSSE41::vTri(const float* a, float s, float s2, float* out, unsigned int n) const
{
    triImpl<LanesF>(a, s, s2, out, n);
}

void DVNSSE41::vTri(const double* a, double s, double s2, double* out, unsigned int n) const
{
    triImpl<LanesD>(a, s, s2, out, n);
}

void DVNSSE41::vTriNorm(const float* a, float* out, unsigned int n) const { triNormImpl<LanesF>(a, out, n); }

void DVNSSE41::vTriNorm(const double* a, double* out, unsigned int n) const { triNormImpl<LanesD>(a, out, n); }
