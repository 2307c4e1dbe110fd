// vDSP reductions: sums, means, RMS, extremes and extreme searches.

#include "platform/accelerate/AccelerateDetail.h"

#include <cmath>
#include <limits>

using namespace dvn_accelerate_detail;

namespace
{

// Sum of f(a[i]) with four interleaved partial sums (element i goes to partial
// i mod 4), combined as (p0 + p1) + (p2 + p3): one fixed order for every
// stride, so the result does not depend on the memory layout.
template <typename T, typename F>
T sumOf(const T* a, vDSP_Stride sa, vDSP_Length n, F f)
{
    const Index count = Index(n);
    // The partial sums have type T, so float input is accumulated in float.
    T p0 = 0, p1 = 0, p2 = 0, p3 = 0;
    Index i = 0;
    for (; i + 4 <= count; i += 4)
    {
        p0 += f(a[i * sa]);
        p1 += f(a[(i + 1) * sa]);
        p2 += f(a[(i + 2) * sa]);
        p3 += f(a[(i + 3) * sa]);
    }
    // Here i is a multiple of 4 and at most three elements remain, so they continue the i mod 4
    // rule: with six elements, a[4] goes to p0 and a[5] to p1.
    if (i < count) p0 += f(a[i * sa]);
    if (i + 1 < count) p1 += f(a[(i + 1) * sa]);
    if (i + 2 < count) p2 += f(a[(i + 2) * sa]);
    // The grouping is part of the result: floating-point addition is not associative, so
    // regrouping can change the last bits.
    return (p0 + p1) + (p2 + p3);
}

// An empty input gives 0, since the partial sums start there.
template <typename T>
void sve(const T* a, vDSP_Stride sa, T* out, vDSP_Length n)
{
    *out = sumOf(a, sa, n, [](T x) { return x; });
}

// The test on n avoids 0 / 0, which would give NaN for an empty input.
template <typename T>
void meanv(const T* a, vDSP_Stride sa, T* out, vDSP_Length n)
{
    *out = n ? sumOf(a, sa, n, [](T x) { return x; }) / T(n) : T(0);
}

// The squares are averaged before the root is taken: 3 and 4 give sqrt(25 / 2), about 3.54. An
// empty input gives 0.
template <typename T>
void rmsqv(const T* a, vDSP_Stride sa, T* out, vDSP_Length n)
{
    *out = n ? std::sqrt(sumOf(a, sa, n, [](T x) { return x * x; }) / T(n)) : T(0);
}

// The first element that beats every earlier one (strictly, so NaN never
// wins after the first element); reports its position as count * stride.
template <typename T, typename Key, typename Better>
void search(const T* a, vDSP_Stride sa, T* value, vDSP_Length* index, vDSP_Length n, T empty, Key key, Better better)
{
    // Must come before a[0] is read. The caller chooses the value reported for an empty input, and
    // either output pointer may be null.
    if (n == 0)
    {
        if (value) *value = empty;
        if (index) *index = 0;
        return;
    }
    // The first element is taken without a comparison, so a NaN there stays the result with index
    // 0: each later comparison against it is false.
    T best = key(a[0]);
    Index bestAt = 0;
    const Index count = Index(n);
    for (Index i = 1; i < count; ++i)
    {
        const T v = key(a[i * sa]);
        // Ties keep the earlier element because the comparisons passed in are strict: 2, 5, 5
        // reports position 1.
        if (better(v, best))
        {
            best = v;
            bestAt = i;
        }
    }
    // This is the key, not the raw element, so a magnitude search returns a value without its
    // sign.
    if (value) *value = best;
    // The index counts scalars from a, not elements: with a stride of 2, the element at position 3
    // is reported as 6, so a[index] finds it directly.
    if (index) *index = vDSP_Length(bestAt * Index(sa));
}

template <typename T>
void maxvi(const T* a, vDSP_Stride sa, T* value, vDSP_Length* index, vDSP_Length n)
{
    // Negative infinity is the neutral start for a maximum, so the result of an empty block never
    // beats real data when blocks are combined.
    search(a, sa, value, index, n, -std::numeric_limits<T>::infinity(), [](T x) { return x; }, [](T v, T b) { return v > b; });
}

template <typename T>
void minvi(const T* a, vDSP_Stride sa, T* value, vDSP_Length* index, vDSP_Length n)
{
    // The mirror case: an empty input reports positive infinity, and the smallest element wins.
    search(a, sa, value, index, n, std::numeric_limits<T>::infinity(), [](T x) { return x; }, [](T v, T b) { return v < b; });
}

template <typename T>
void maxmgvi(const T* a, vDSP_Stride sa, T* value, vDSP_Length* index, vDSP_Length n)
{
    // Comparing by absolute value makes -7 beat 3 and reports 7. Zero fits an empty input, as no
    // magnitude is smaller.
    search(a, sa, value, index, n, T(0), [](T x) { return std::fabs(x); }, [](T v, T b) { return v > b; });
}

} // namespace

extern "C" {

void vDSP_sve(const float* a, vDSP_Stride sa, float* out, vDSP_Length n) { sve(a, sa, out, n); }
void vDSP_sveD(const double* a, vDSP_Stride sa, double* out, vDSP_Length n) { sve(a, sa, out, n); }
void vDSP_meanv(const float* a, vDSP_Stride sa, float* out, vDSP_Length n) { meanv(a, sa, out, n); }
void vDSP_meanvD(const double* a, vDSP_Stride sa, double* out, vDSP_Length n) { meanv(a, sa, out, n); }
void vDSP_rmsqv(const float* a, vDSP_Stride sa, float* out, vDSP_Length n) { rmsqv(a, sa, out, n); }
void vDSP_rmsqvD(const double* a, vDSP_Stride sa, double* out, vDSP_Length n) { rmsqv(a, sa, out, n); }
// The forms without a position pass a null index, which search skips, so they return the same
// value as the matching indexed forms.
void vDSP_maxv(const float* a, vDSP_Stride sa, float* out, vDSP_Length n) { maxvi(a, sa, out, static_cast<vDSP_Length*>(nullptr), n); }
void vDSP_maxvD(const double* a, vDSP_Stride sa, double* out, vDSP_Length n) { maxvi(a, sa, out, static_cast<vDSP_Length*>(nullptr), n); }
void vDSP_minv(const float* a, vDSP_Stride sa, float* out, vDSP_Length n) { minvi(a, sa, out, static_cast<vDSP_Length*>(nullptr), n); }
void vDSP_minvD(const double* a, vDSP_Stride sa, double* out, vDSP_Length n) { minvi(a, sa, out, static_cast<vDSP_Length*>(nullptr), n); }
void vDSP_maxmgv(const float* a, vDSP_Stride sa, float* out, vDSP_Length n) { maxmgvi(a, sa, out, static_cast<vDSP_Length*>(nullptr), n); }
void vDSP_maxmgvD(const double* a, vDSP_Stride sa, double* out, vDSP_Length n) { maxmgvi(a, sa, out, static_cast<vDSP_Length*>(nullptr), n); }
void vDSP_maxvi(const float* a, vDSP_Stride sa, float* out, vDSP_Length* index, vDSP_Length n) { maxvi(a, sa, out, index, n); }
void vDSP_maxviD(const double* a, vDSP_Stride sa, double* out, vDSP_Length* index, vDSP_Length n) { maxvi(a, sa, out, index, n); }
void vDSP_minvi(const float* a, vDSP_Stride sa, float* out, vDSP_Length* index, vDSP_Length n) { minvi(a, sa, out, index, n); }
void vDSP_minviD(const double* a, vDSP_Stride sa, double* out, vDSP_Length* index, vDSP_Length n) { minvi(a, sa, out, index, n); }
void vDSP_maxmgvi(const float* a, vDSP_Stride sa, float* out, vDSP_Length* index, vDSP_Length n) { maxmgvi(a, sa, out, index, n); }
void vDSP_maxmgviD(const double* a, vDSP_Stride sa, double* out, vDSP_Length* index, vDSP_Length n) { maxmgvi(a, sa, out, index, n); }

} // extern "C"
