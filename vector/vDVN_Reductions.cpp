// vDVN_ free functions: reductions, extremum search, whole-array tests, sorting.

#include "vector/vDVN_Reductions.h"

#include "platform/accelerate/Accelerate.h"
#include "vector/DVNDispatch.h"

namespace
{
inline vDSP_Length len(unsigned int n) { return static_cast<vDSP_Length>(n); }

// Extremum search with a location: the first occurrence is a forward scan; the
// last occurrence is one backward scan (stride -1 from the last element), whose
// first hit is the last in index order. The routine reports the position as a
// multiple of the stride (0, -1, -2, ...), so the index is (n-1) plus it.
template <typename T, typename Search>
inline void indexSearch(Search search, const T* a, T* outValue, int* outIndex, vDVN_Index_Location location,
                        unsigned int n)
{
    // The position is unsigned even though a backward scan reports zero or negative multiples of
    // the stride; those arrive as wrapped values and are undone below.
    vDSP_Length pos = 0;
    // With no elements there is no last element to start from: scan forward,
    // which the platform handles without reading anything.
    if (location == 0 || n == 0)
    {
        // With stride 1 the reported multiple of the stride is already the element index, so it
        // needs no correction.
        search(a, 1, outValue, &pos, len(n));
        *outIndex = static_cast<int>(static_cast<unsigned int>(pos));
        return;
    }
    // n is not 0 here, because the branch above has returned, so this subtraction cannot wrap.
    const unsigned int s = n - 1;
    // For {3, 7, 7, 1} the scan starts at index 3 and meets its first 7 one step back, so pos
    // holds -1 as an unsigned value. Cut to 32 bits that is 4294967295, and adding s = 3 wraps
    // round to 2, the index of the last 7. The sum must stay in unsigned arithmetic, where
    // wrapping is defined.
    search(a + s, -1, outValue, &pos, len(n));
    *outIndex = static_cast<int>(s + static_cast<unsigned int>(pos));
}

template <typename T>
inline bool isZeroLoop(const T* a, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        if (!(a[i] == T(0))) // unordered (NaN) fails too
            return false;
    return true;
}

// Compares by value, not by bits: +0 equals -0, and an array holding a NaN is unequal even to
// itself. A memcmp would therefore answer differently in both cases.
template <typename T>
inline bool equalsLoop(const T* a, const T* b, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

template <typename T>
inline bool containsNaNLoop(const T* a, unsigned int n)
{
    // NaN is the one value that differs from itself. Compiler options that assume there are no
    // NaNs would allow this test to be removed, so this code must be built without them.
    for (unsigned int i = 0; i < n; ++i)
        if (a[i] != a[i])
            return true;
    return false;
}
} // namespace

// ---- Reductions ----------------------------------------------------------------

void vDVN_sum(const float* a, float* out, unsigned int n) { vDSP_sve(a, 1, out, len(n)); }
void vDVN_sum(const double* a, double* out, unsigned int n) { vDSP_sveD(a, 1, out, len(n)); }
void vDVN_mean(const float* a, float* out, unsigned int n) { vDSP_meanv(a, 1, out, len(n)); }
void vDVN_mean(const double* a, double* out, unsigned int n) { vDSP_meanvD(a, 1, out, len(n)); }
// The functions that go through vDVN_simd use the pointer without testing it, so it has to be set
// before the first call. The sums, means and extremes that call vDSP directly do not depend on it.
void vDVN_sumSq(const float* a, float* out, unsigned int n) { vDVN_simd->sumSq(a, out, n); }
void vDVN_sumSq(const double* a, double* out, unsigned int n) { vDVN_simd->sumSq(a, out, n); }
void vDVN_meanSq(const float* a, float* out, unsigned int n) { vDVN_simd->meanSq(a, out, n); }
void vDVN_meanSq(const double* a, double* out, unsigned int n) { vDVN_simd->meanSq(a, out, n); }
// The square root of the mean of the squares: {3, 4} gives sqrt(25 / 2) = 3.535534.
void vDVN_rms(const float* a, float* out, unsigned int n) { vDSP_rmsqv(a, 1, out, len(n)); }
void vDVN_rms(const double* a, double* out, unsigned int n) { vDSP_rmsqvD(a, 1, out, len(n)); }
void vDVN_dotProduct(const float* a, const float* b, float* out, unsigned int n) { vDVN_simd->dotProduct(a, b, out, n); }
void vDVN_dotProduct(const double* a, const double* b, double* out, unsigned int n) { vDVN_simd->dotProduct(a, b, out, n); }
// Two products against one shared array c. With a = {1, 2}, b = {3, 4} and c = {5, 6}, out1 is 5 +
// 12 = 17 and out2 is 15 + 24 = 39.
void vDVN_dotProduct2(const float* a, const float* b, const float* c, float* out1, float* out2, unsigned int n)
{
    vDVN_simd->dotProduct2(a, b, c, out1, out2, n);
}
void vDVN_dotProduct2(const double* a, const double* b, const double* c, double* out1, double* out2, unsigned int n)
{
    vDVN_simd->dotProduct2(a, b, c, out1, out2, n);
}

// ---- Extremes ------------------------------------------------------------------

void vDVN_max(const float* a, float* out, unsigned int n) { vDSP_maxv(a, 1, out, len(n)); }
void vDVN_max(const double* a, double* out, unsigned int n) { vDSP_maxvD(a, 1, out, len(n)); }
void vDVN_min(const float* a, float* out, unsigned int n) { vDSP_minv(a, 1, out, len(n)); }
void vDVN_min(const double* a, double* out, unsigned int n) { vDSP_minvD(a, 1, out, len(n)); }
// The result is the magnitude, not the element itself: {-5, 3} gives 5, while vDVN_max gives 3.
void vDVN_maxMag(const float* a, float* out, unsigned int n) { vDSP_maxmgv(a, 1, out, len(n)); }
void vDVN_maxMag(const double* a, double* out, unsigned int n) { vDSP_maxmgvD(a, 1, out, len(n)); }

void vDVN_maxIndex(const float* a, float* outValue, int* outIndex, vDVN_Index_Location location, unsigned int n)
{
    // The platform routine is passed as a function, and its element type has to match that of a:
    // the names ending in D take double.
    indexSearch(vDSP_maxvi, a, outValue, outIndex, location, n);
}
void vDVN_maxIndex(const double* a, double* outValue, int* outIndex, vDVN_Index_Location location, unsigned int n)
{
    indexSearch(vDSP_maxviD, a, outValue, outIndex, location, n);
}
// outValue receives the magnitude without its sign. For {2, -9, 4} it is 9 with index 1, so a
// caller that needs the sign must read a[outIndex].
void vDVN_maxMagIndex(const float* a, float* outValue, int* outIndex, vDVN_Index_Location location, unsigned int n)
{
    indexSearch(vDSP_maxmgvi, a, outValue, outIndex, location, n);
}
void vDVN_maxMagIndex(const double* a, double* outValue, int* outIndex, vDVN_Index_Location location, unsigned int n)
{
    indexSearch(vDSP_maxmgviD, a, outValue, outIndex, location, n);
}
// There is no location argument, as the search runs forward only: {4, 1, 1} gives the value 1 at
// index 1. The stride of 1 makes the reported position the index itself.
void vDVN_minIndex(const float* a, float* outValue, int* outIndex, unsigned int n)
{
    vDSP_Length pos = 0;
    vDSP_minvi(a, 1, outValue, &pos, len(n));
    *outIndex = static_cast<int>(static_cast<unsigned int>(pos));
}
void vDVN_minIndex(const double* a, double* outValue, int* outIndex, unsigned int n)
{
    vDSP_Length pos = 0;
    vDSP_minviD(a, 1, outValue, &pos, len(n));
    *outIndex = static_cast<int>(static_cast<unsigned int>(pos));
}

// ---- Whole-array tests ---------------------------------------------------------

bool vDVN_isZero(const float* a, unsigned int n) { return isZeroLoop(a, n); }
bool vDVN_isZero(const double* a, unsigned int n) { return isZeroLoop(a, n); }
bool vDVN_equals(const float* a, const float* b, unsigned int n) { return equalsLoop(a, b, n); }
bool vDVN_equals(const double* a, const double* b, unsigned int n) { return equalsLoop(a, b, n); }
bool vDVN_containsNaN(const float* a, unsigned int n) { return containsNaNLoop(a, n); }
bool vDVN_containsNaN(const double* a, unsigned int n) { return containsNaNLoop(a, n); }

// ---- Sorting -------------------------------------------------------------------

void vDVN_vSortIndex(const float* a, int* indices, unsigned int n, vDVN_vSortIndex_Type type)
{
    // The sort takes a flag for ascending order, so type 0 becomes true and every other value
    // false. For {30, 10, 20} the indices are 1, 2, 0 ascending and 0, 2, 1 descending.
    vDVN_simd->vSortIndex(a, indices, n, type == 0);
}
void vDVN_vSortIndex(const double* a, int* indices, unsigned int n, vDVN_vSortIndex_Type type)
{
    vDVN_simd->vSortIndex(a, indices, n, type == 0);
}
