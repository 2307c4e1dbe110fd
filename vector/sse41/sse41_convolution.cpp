// Sliding dot products (vConv, vDownsample, vDownsample2) and vSortIndex of the
// baseline kernel.
//
// Accumulation order of the filter operations (L = 4 floats or 2 doubles):
//  - outputs are computed in groups of L; each output of a group has its own
//    accumulator register, starting at +0;
//  - taps are taken in blocks of L: lane j of output m's accumulator adds
//    x(m, p + j) * f(p + j), product rounded first, blocks in tap order;
//  - each accumulator is added horizontally (float (l2 + l3) + (l0 + l1),
//    double l0 + l1), then the taps past the last full tap block are added one
//    by one in tap order;
//  - outputs past the last full group are plain sums from +0 in tap order.
// All loads are unaligned; there is no alignment test.
#include "vector/sse41/DVNSSE41.h"
#include "vector/sse41/SSE41Common.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{

// The shared lanes plus strided tap reads.
struct LanesF : dvn_sse41_detail::LanesF
{
    static V gather(const T* f, std::ptrdiff_t stride, std::ptrdiff_t q)
    {
        return _mm_setr_ps(f[q * stride], f[(q + 1) * stride], f[(q + 2) * stride], f[(q + 3) * stride]);
    }
};

struct LanesD : dvn_sse41_detail::LanesD
{
    static V gather(const T* f, std::ptrdiff_t stride, std::ptrdiff_t q)
    {
        return _mm_setr_pd(f[q * stride], f[(q + 1) * stride]);
    }
};

// Filter taps f(q) = F[q * stride]. Stride 1 reads forwards (correlation),
// stride -1 reads backwards from F (convolution, F at the last tap).
template <class K>
struct Taps
{
    using T = typename K::T;
    const T* f;
    std::ptrdiff_t stride;

    T at(std::ptrdiff_t q) const { return f[q * stride]; }

    // Lane j holds f(q + j).
    typename K::V block(std::ptrdiff_t q) const
    {
        if (stride == 1)
            return K::loadu(f + q);
        if (stride == -1)
            return K::reverse(K::loadu(f - q - (K::L - 1)));
        return K::gather(f, stride, q);
    }
};

// NS signals filtered with one set of taps: y_s[m] = sum_q x_s[m * step + q] * f(q).
template <class K, int NS>
void filterBank(const typename K::T* const (&x)[NS], std::ptrdiff_t step, const Taps<K>& taps,
                typename K::T* const (&y)[NS], unsigned int numOut, unsigned int numTaps)
{
    using T = typename K::T;
    using V = typename K::V;
    constexpr int G = K::L, L = K::L;
    const int N = static_cast<int>(numOut);
    const int P = static_cast<int>(numTaps);
    const int NG = (N / G) * G;
    const int PL = (P / L) * L;

    for (int n0 = 0; n0 < NG; n0 += G)
    {
        V acc[NS][G];
        for (int s = 0; s < NS; ++s)
            for (int g = 0; g < G; ++g)
                acc[s][g] = K::zero();
        for (int p = 0; p < PL; p += L)
        {
            const V f = taps.block(p);
            for (int s = 0; s < NS; ++s)
                for (int g = 0; g < G; ++g)
                    acc[s][g] = K::add(acc[s][g], K::mul(K::loadu(x[s] + (n0 + g) * step + p), f));
        }
        for (int s = 0; s < NS; ++s)
        {
            for (int g = 0; g < G; ++g)
            {
                const T* row = x[s] + (n0 + g) * step;
                T sum = K::hsum(acc[s][g]);
                for (int q = PL; q < P; ++q)
                    sum = sum + row[q] * taps.at(q);
                y[s][n0 + g] = sum;
            }
        }
    }
    for (int m = NG; m < N; ++m)
    {
        for (int s = 0; s < NS; ++s)
        {
            const T* row = x[s] + m * step;
            T sum = T(0);
            for (int q = 0; q < P; ++q)
                sum = sum + row[q] * taps.at(q);
            y[s][m] = sum;
        }
    }
}

template <class K>
void convImpl(const typename K::T* a, const typename K::T* f, int filterStride, typename K::T* y,
              unsigned int numOut, unsigned int numTaps)
{
    const typename K::T* const x[1] = {a};
    typename K::T* const out[1] = {y};
    filterBank<K, 1>(x, 1, Taps<K>{f, filterStride}, out, numOut, numTaps);
}

template <class K>
void downsampleImpl(const typename K::T* a, int factor, const typename K::T* f, unsigned int numTaps,
                    typename K::T* y, unsigned int numOut)
{
    const typename K::T* const x[1] = {a};
    typename K::T* const out[1] = {y};
    filterBank<K, 1>(x, factor, Taps<K>{f, 1}, out, numOut, numTaps);
}

template <class K>
void downsample2Impl(const typename K::T* a1, const typename K::T* a2, int factor, const typename K::T* f,
                     unsigned int numTaps, typename K::T* y1, typename K::T* y2, unsigned int numOut)
{
    const typename K::T* const x[2] = {a1, a2};
    typename K::T* const out[2] = {y1, y2};
    filterBank<K, 2>(x, factor, Taps<K>{f, 1}, out, numOut, numTaps);
}

// The comparison puts NaN after every number (ascending or descending) and
// treats all NaNs as equal, so it stays a strict weak order and the sort never
// walks past the ends of the index array.
template <class T>
void sortIndexImpl(const T* values, int* idx, unsigned int n, bool ascending)
{
    const int count = static_cast<int>(n);
    for (int i = 0; i < count; ++i)
        idx[i] = i;
    if (ascending)
    {
        std::sort(idx, idx + count, [values](int a, int b) {
            const T va = values[a], vb = values[b];
            return !std::isnan(va) && (std::isnan(vb) || va < vb);
        });
    }
    else
    {
        std::sort(idx, idx + count, [values](int a, int b) {
            const T va = values[a], vb = values[b];
            return !std::isnan(va) && (std::isnan(vb) || va > vb);
        });
    }
}

} // namespace

void DVNSSE41::vConv(const float* a, int strideA, const float* f, int strideF, float* y, int strideY,
                     unsigned int numOut, unsigned int numTaps) const
{
    convImpl<LanesF>(a, f, strideF, y, numOut, numTaps);
}

void DVNSSE41::vConv(const double* a, int strideA, const double* f, int strideF, double* y, int strideY,
                     unsigned int numOut, unsigned int numTaps) const
{
    convImpl<LanesD>(a, f, strideF, y, numOut, numTaps);
}

void DVNSSE41::vDownsample(const float* a, int factor, const float* f, unsigned int numTaps, float* y,
                           unsigned int numOut) const
{
    downsampleImpl<LanesF>(a, factor, f, numTaps, y, numOut);
}

void DVNSSE41::vDownsample(const double* a, int factor, const double* f, unsigned int numTaps, double* y,
                           unsigned int numOut) const
{
    downsampleImpl<LanesD>(a, factor, f, numTaps, y, numOut);
}

void DVNSSE41::vDownsample2(const float* a1, const float* a2, int factor, const float* f, unsigned int numTaps,
                            float* y1, float* y2, unsigned int numOut) const
{
    downsample2Impl<LanesF>(a1, a2, factor, f, numTaps, y1, y2, numOut);
}

void DVNSSE41::vDownsample2(const double* a1, const double* a2, int factor, const double* f,
                            unsigned int numTaps, double* y1, double* y2, unsigned int numOut) const
{
    downsample2Impl<LanesD>(a1, a2, factor, f, numTaps, y1, y2, numOut);
}

void DVNSSE41::vSortIndex(const float* a, int* out, unsigned int n, bool ascending) const
{
    sortIndexImpl(a, out, n, ascending);
}

void DVNSSE41::vSortIndex(const double* a, int* out, unsigned int n, bool ascending) const
{
    sortIndexImpl(a, out, n, ascending);
}
