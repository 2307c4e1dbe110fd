// Reductions of the baseline kernel: mean, meanSq, sumSq, dotProduct, dotProduct2.
//
// Summation order (fixed, so results are reproducible bit for bit):
//  - blocks of B elements start at element 0; A accumulator registers of L lanes
//    (L = 4 floats or 2 doubles) start at +0; accumulator k, lane j takes the
//    term of element i + k*L + j; every product is rounded before it is added;
//  - the accumulators are combined ((A0 + A1) + A2) + A3, then the lanes:
//    float (l2 + l3) + (l0 + l1), double l0 + l1, giving H;
//  - sumSq / dotProduct / dotProduct2: the tail (elements past the last full
//    block) is summed in index order from +0 into s, and the result is H + s
//    (just H when there is no tail);
//  - mean: tail elements are added to H one by one, then the sum is divided
//    by n; meanSq divides this kernel's sumSq by n.
//
//              float B, A    double B, A
//  mean          4, 1          2, 1
//  sumSq        16, 4          8, 4
//  dotProduct    8, 2          8, 4
//  dotProduct2   8, 2          8, 4   (per output)
//
// Aligned loads are used when every input starts on a 16-byte boundary; both
// paths add in the same order.
#include "vector/sse41/DVNSSE41.h"
#include "vector/sse41/SSE41Common.h"

namespace
{

using dvn_sse41_detail::aligned16;
using dvn_sse41_detail::LanesD;
using dvn_sse41_detail::LanesF;

// Combines A accumulators ((A0 + A1) + A2) + A3 and adds the lanes horizontally.
template <class K, int A>
typename K::T combine(const typename K::V (&acc)[A])
{
    typename K::V c = acc[0];
    for (int k = 1; k < A; ++k)
        c = K::add(c, acc[k]);
    return K::hsum(c);
}

// H over the full blocks of one array. Term: 0 = element, 1 = square.
template <class K, int A, bool Al, bool Square>
typename K::T blockSum(const typename K::T* x, int nb)
{
    constexpr int L = K::L, B = A * L;
    typename K::V acc[A];
    for (int k = 0; k < A; ++k)
        acc[k] = K::zero();
    for (int i = 0; i < nb; i += B)
    {
        for (int k = 0; k < A; ++k)
        {
            const typename K::V v = K::template load<Al>(x + i + k * L);
            acc[k] = K::add(acc[k], Square ? K::mul(v, v) : v);
        }
    }
    return combine<K, A>(acc);
}

template <class K, int A, bool Al>
typename K::T blockDot(const typename K::T* a, const typename K::T* b, int nb)
{
    constexpr int L = K::L, B = A * L;
    typename K::V acc[A];
    for (int k = 0; k < A; ++k)
        acc[k] = K::zero();
    for (int i = 0; i < nb; i += B)
    {
        for (int k = 0; k < A; ++k)
        {
            const typename K::V va = K::template load<Al>(a + i + k * L);
            const typename K::V vb = K::template load<Al>(b + i + k * L);
            acc[k] = K::add(acc[k], K::mul(va, vb));
        }
    }
    return combine<K, A>(acc);
}

template <class K, int A, bool Al>
void blockDot2(const typename K::T* a, const typename K::T* b, const typename K::T* c, int nb,
               typename K::T& h1, typename K::T& h2)
{
    constexpr int L = K::L, B = A * L;
    typename K::V acc1[A], acc2[A];
    for (int k = 0; k < A; ++k)
        acc1[k] = acc2[k] = K::zero();
    for (int i = 0; i < nb; i += B)
    {
        for (int k = 0; k < A; ++k)
        {
            const typename K::V vc = K::template load<Al>(c + i + k * L);
            acc1[k] = K::add(acc1[k], K::mul(K::template load<Al>(a + i + k * L), vc));
            acc2[k] = K::add(acc2[k], K::mul(K::template load<Al>(b + i + k * L), vc));
        }
    }
    h1 = combine<K, A>(acc1);
    h2 = combine<K, A>(acc2);
}

template <class K>
void meanImpl(const typename K::T* x, typename K::T* out, unsigned int n)
{
    using T = typename K::T;
    constexpr int B = K::L; // one accumulator
    const int count = static_cast<int>(n);
    const int nb = (count / B) * B;
    T sum = aligned16(x) ? blockSum<K, 1, true, false>(x, nb) : blockSum<K, 1, false, false>(x, nb);
    for (int i = nb; i < count; ++i)
        sum = sum + x[i];
    out[0] = sum / static_cast<T>(n);
}

template <class K>
void sumSqImpl(const typename K::T* x, typename K::T* out, unsigned int n)
{
    using T = typename K::T;
    constexpr int A = 4, B = A * K::L;
    const int count = static_cast<int>(n);
    const int nb = (count / B) * B;
    const T h = aligned16(x) ? blockSum<K, A, true, true>(x, nb) : blockSum<K, A, false, true>(x, nb);
    if (nb == count)
    {
        out[0] = h;
        return;
    }
    T s = T(0);
    for (int i = nb; i < count; ++i)
        s = s + x[i] * x[i];
    out[0] = h + s;
}

template <class K, int A>
void dotImpl(const typename K::T* a, const typename K::T* b, typename K::T* out, unsigned int n)
{
    using T = typename K::T;
    constexpr int B = A * K::L;
    const int count = static_cast<int>(n);
    const int nb = (count / B) * B;
    const T h = (aligned16(a) && aligned16(b)) ? blockDot<K, A, true>(a, b, nb) : blockDot<K, A, false>(a, b, nb);
    if (nb == count)
    {
        out[0] = h;
        return;
    }
    T s = T(0);
    for (int i = nb; i < count; ++i)
        s = s + a[i] * b[i];
    out[0] = h + s;
}

template <class K, int A>
void dot2Impl(const typename K::T* a, const typename K::T* b, const typename K::T* c, typename K::T* out1,
              typename K::T* out2, unsigned int n)
{
    using T = typename K::T;
    constexpr int B = A * K::L;
    const int count = static_cast<int>(n);
    const int nb = (count / B) * B;
    T h1, h2;
    if (aligned16(a) && aligned16(b) && aligned16(c))
        blockDot2<K, A, true>(a, b, c, nb, h1, h2);
    else
        blockDot2<K, A, false>(a, b, c, nb, h1, h2);
    if (nb == count)
    {
        out1[0] = h1;
        out2[0] = h2;
        return;
    }
    T s1 = T(0), s2 = T(0);
    for (int i = nb; i < count; ++i)
    {
        s1 = s1 + a[i] * c[i];
        s2 = s2 + b[i] * c[i];
    }
    out1[0] = h1 + s1;
    out2[0] = h2 + s2;
}

} // namespace

void DVNSSE41::mean(const float* a, float* out, unsigned int n) const { meanImpl<LanesF>(a, out, n); }

void DVNSSE41::mean(const double* a, double* out, unsigned int n) const { meanImpl<LanesD>(a, out, n); }

void DVNSSE41::meanSq(const float* a, float* out, unsigned int n) const
{
    float sum;
    sumSq(a, &sum, n);
    out[0] = sum / static_cast<float>(n);
}

void DVNSSE41::meanSq(const double* a, double* out, unsigned int n) const
{
    double sum;
    sumSq(a, &sum, n);
    out[0] = sum / static_cast<double>(n);
}

void DVNSSE41::sumSq(const float* a, float* out, unsigned int n) const { sumSqImpl<LanesF>(a, out, n); }

void DVNSSE41::sumSq(const double* a, double* out, unsigned int n) const { sumSqImpl<LanesD>(a, out, n); }

void DVNSSE41::dotProduct(const float* a, const float* b, float* out, unsigned int n) const
{
    dotImpl<LanesF, 2>(a, b, out, n);
}

void DVNSSE41::dotProduct(const double* a, const double* b, double* out, unsigned int n) const
{
    dotImpl<LanesD, 4>(a, b, out, n);
}

void DVNSSE41::dotProduct2(const float* a, const float* b, const float* c, float* out, float* out2,
                           unsigned int n) const
{
    dot2Impl<LanesF, 2>(a, b, c, out, out2, n);
}

void DVNSSE41::dotProduct2(const double* a, const double* b, const double* c, double* out, double* out2,
                           unsigned int n) const
{
    dot2Impl<LanesD, 4>(a, b, c, out, out2, n);
}
