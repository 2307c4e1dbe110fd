// vDVN_ free functions: copying, conversion, filling, ramps, range mapping,
// table lookup and running operations.

#include "vector/vDVN_Copying.h"

#include "platform/accelerate/Accelerate.h"
#include "vector/DVNDispatch.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <strings.h>

namespace
{
// Widening from unsigned int to vDSP_Length loses nothing, so counts reach vDSP unchanged.
inline vDSP_Length len(unsigned int n) { return static_cast<vDSP_Length>(n); }
// vDSP strides are signed. The cast keeps the sign, and the unit is elements, not bytes.
inline vDSP_Stride str(int s) { return static_cast<vDSP_Stride>(s); }

// Shared body of the contiguous same-type vDVN_vCopy overloads. It uses memcpy, so source and
// destination must not overlap; vDVN_vMove is the form for that.
template <typename T>
inline void copyBytes(const T* src, T* dst, unsigned int n)
{
    // memcpy requires valid pointers even for a size of zero, so the test lets an empty call pass
    // null. The byte count is formed in size_t, not in unsigned int.
    if (n != 0)
        std::memcpy(dst, src, static_cast<std::size_t>(n) * sizeof(T));
}

// Zeroing the bytes works for the integer types and for IEEE float and double alike, where all
// bits clear means +0.0.
template <typename T>
inline void clearBytes(T* io, unsigned int n)
{
    if (n != 0)
        bzero(io, static_cast<std::size_t>(n) * sizeof(T));
}

// A 16-bit value fits the 24-bit significand of a float, so no input is rounded. Nothing is
// normalised either: -32768 becomes -32768.0, not -1.0.
template <typename R>
inline void shortToReal(const short* src, R* dst, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        dst[i] = static_cast<R>(src[i]);
}

// Single-pass running maximum, forward or backward, over the values or their
// magnitudes. The comparison is strict and false when unordered, so a NaN
// after the first element handled is passed over. A count of 0 writes nothing.
template <typename T, bool Magnitude>
inline void runningMax(const T* a, T* out, unsigned int n, bool reverse)
{
    // Besides skipping empty input, this protects the reverse branch, where n - 1 would wrap to
    // 4294967295 and index far outside the arrays.
    if (n == 0)
        return;
    // Magnitude is a template constant, so the choice is fixed per instantiation. For a = {1, -3,
    // 2} the forward results are {1, 1, 2} by value and {1, 3, 3} by magnitude; backward by
    // magnitude gives {3, 3, 2}.
    auto value = [a](unsigned int i) { return Magnitude ? std::fabs(a[i]) : a[i]; };
    if (!reverse)
    {
        // The first element seeds the maximum. If it is NaN, each later comparison with it is
        // false, so the NaN is carried through the whole output.
        out[0] = value(0);
        for (unsigned int i = 1; i < n; ++i)
        {
            // a[i] is read before out[i] is written, and the running maximum comes from out[i -
            // 1], which is already final. That order is what allows out to be the same array as a.
            const T v = value(i);
            out[i] = (v > out[i - 1]) ? v : out[i - 1];
        }
    }
    else
    {
        out[n - 1] = value(n - 1);
        // The test looks at i before decrementing it, so the body runs from n - 2 down to 0
        // without an unsigned i >= 0 condition, which would never end. With n = 1 the body does
        // not run.
        for (unsigned int i = n - 1; i-- > 0;)
        {
            const T v = value(i);
            out[i] = (v > out[i + 1]) ? v : out[i + 1];
        }
    }
}

// Rotates toward higher indices with two block copies. For src = {a, b, c, d, e} and shift = 2,
// head is 3: a, b, c go to dst[2..4], then d, e go to dst[0..1], giving {d, e, a, b, c}.
template <typename T>
inline void circShift(const T* src, unsigned int shift, T* dst, unsigned int n)
{
    // Copying in place would overwrite elements the second copy still has to read. Only equal
    // start pointers are detected, so the caller must rule out partial overlap. The test precedes
    // the size check and therefore throws even when n is 0.
    if (src == dst)
        throw std::runtime_error("Overlapping arrays in vDVN_vCircShift");
    // The shift is not reduced modulo n: a shift of n or more leaves dst as it was. This also
    // keeps n - shift from wrapping below.
    if (n <= shift)
        return;
    const unsigned int head = n - shift;
    copyBytes(src, dst + shift, head);
    // With shift = 0 the first copy has already moved all n elements and this one does nothing.
    copyBytes(src + head, dst, shift);
}
} // namespace

// ---- Copying and conversion --------------------------------------------------------

void vDVN_vCopy(const float* src, float* dst, unsigned int n) { copyBytes(src, dst, n); }
void vDVN_vCopy(const double* src, double* dst, unsigned int n) { copyBytes(src, dst, n); }
void vDVN_vCopy(const int* src, int* dst, unsigned int n) { copyBytes(src, dst, n); }
void vDVN_vCopy(const unsigned int* src, unsigned int* dst, unsigned int n) { copyBytes(src, dst, n); }
void vDVN_vCopy(const unsigned long* src, unsigned long* dst, unsigned int n) { copyBytes(src, dst, n); }
void vDVN_vCopy(const short* src, short* dst, unsigned int n) { copyBytes(src, dst, n); }
void vDVN_vCopy(const char* src, char* dst, unsigned int n) { copyBytes(src, dst, n); }
void vDVN_vCopy(const bool* src, bool* dst, unsigned int n) { copyBytes(src, dst, n); }

// BLAS takes the increments as they are.
void vDVN_vCopy(const float* src, unsigned int srcStride, float* dst, unsigned int dstStride, unsigned int n)
{
    // CBLAS takes int arguments, so the count and both increments must fit in a signed int. With
    // srcStride = 2 and dstStride = 1, n = 3 reads elements 0, 2, 4 and writes 0, 1, 2.
    cblas_scopy(static_cast<int>(n), src, static_cast<int>(srcStride), dst, static_cast<int>(dstStride));
}
void vDVN_vCopy(const double* src, unsigned int srcStride, double* dst, unsigned int dstStride, unsigned int n)
{
    cblas_dcopy(static_cast<int>(n), src, static_cast<int>(srcStride), dst, static_cast<int>(dstStride));
}

// A float holds integers exactly only up to 2^24 in magnitude; larger ones may be rounded, for
// example 16777217 to 16777216. The double overloads represent any 32-bit int exactly.
void vDVN_vCopy(const int* src, float* dst, unsigned int n) { vDSP_vflt32(src, 1, dst, 1, len(n)); }
void vDVN_vCopy(const int* src, double* dst, unsigned int n) { vDSP_vflt32D(src, 1, dst, 1, len(n)); }
void vDVN_vCopy(const int* src, int srcStride, float* dst, int dstStride, unsigned int n)
{
    vDSP_vflt32(src, str(srcStride), dst, str(dstStride), len(n));
}
void vDVN_vCopy(const int* src, int srcStride, double* dst, int dstStride, unsigned int n)
{
    vDSP_vflt32D(src, str(srcStride), dst, str(dstStride), len(n));
}

void vDVN_vCopy(const short* src, float* dst, unsigned int n) { shortToReal(src, dst, n); }
void vDVN_vCopy(const short* src, double* dst, unsigned int n) { shortToReal(src, dst, n); }

// Mode 0 turns 2.7 into 2 and -2.7 into -2; any other mode gives 3 and -3. No range limit is
// applied before the call, so the caller keeps the values within the target integer type.
void vDVN_vCopy(const float* src, int* dst, unsigned int n, vDVN_RoundingMode mode)
{
    if (mode == 0)
        vDSP_vfix32(src, 1, dst, 1, len(n));
    else
        vDSP_vfixr32(src, 1, dst, 1, len(n));
}
void vDVN_vCopy(const double* src, int* dst, unsigned int n, vDVN_RoundingMode mode)
{
    if (mode == 0)
        vDSP_vfix32D(src, 1, dst, 1, len(n));
    else
        vDSP_vfixr32D(src, 1, dst, 1, len(n));
}
// Same mode rule as the int versions, but the values have to fit the much narrower range of short,
// -32768 to 32767.
void vDVN_vCopy(const float* src, short* dst, unsigned int n, vDVN_RoundingMode mode)
{
    if (mode == 0)
        vDSP_vfix16(src, 1, dst, 1, len(n));
    else
        vDSP_vfixr16(src, 1, dst, 1, len(n));
}
void vDVN_vCopy(const double* src, short* dst, unsigned int n, vDVN_RoundingMode mode)
{
    if (mode == 0)
        vDSP_vfix16D(src, 1, dst, 1, len(n));
    else
        vDSP_vfixr16D(src, 1, dst, 1, len(n));
}
void vDVN_vCopy(const float* src, int srcStride, int* dst, int dstStride, unsigned int n)
{
    vDSP_vfix32(src, str(srcStride), dst, str(dstStride), len(n));
}
void vDVN_vCopy(const double* src, int srcStride, int* dst, int dstStride, unsigned int n)
{
    vDSP_vfix32D(src, str(srcStride), dst, str(dstStride), len(n));
}

// Narrowing to float rounds and can overflow to infinity for large doubles; the widening overload
// below is exact.
void vDVN_vCopy(const double* src, float* dst, unsigned int n) { vDSP_vdpsp(src, 1, dst, 1, len(n)); }
void vDVN_vCopy(const float* src, double* dst, unsigned int n) { vDSP_vspdp(src, 1, dst, 1, len(n)); }

// memmove behaves as if it went through a temporary, so shifting data within one array, such as
// dst = src + 1, gives the right result where the memcpy-based vDVN_vCopy may not.
void vDVN_vMove(const float* src, float* dst, unsigned int n)
{
    if (n != 0)
        std::memmove(dst, src, static_cast<std::size_t>(n) * sizeof(float));
}
void vDVN_vMove(const double* src, double* dst, unsigned int n)
{
    if (n != 0)
        std::memmove(dst, src, static_cast<std::size_t>(n) * sizeof(double));
}

// ---- Clearing, filling, swapping, reversing, rotating ------------------------------

void vDVN_vClr(float* io, unsigned int n) { clearBytes(io, n); }
void vDVN_vClr(double* io, unsigned int n) { clearBytes(io, n); }
void vDVN_vClr(int* io, unsigned int n) { clearBytes(io, n); }
void vDVN_vClr(unsigned int* io, unsigned int n) { clearBytes(io, n); }
void vDVN_vClr(short* io, unsigned int n) { clearBytes(io, n); }
void vDVN_vClr(char* io, unsigned int n) { clearBytes(io, n); }
// Only the n elements at multiples of the stride are zeroed; those in between keep their values,
// which is why a block clear cannot be used.
void vDVN_vClr(float* io, int stride, unsigned int n) { vDSP_vclr(io, str(stride), len(n)); }
void vDVN_vClr(double* io, int stride, unsigned int n) { vDSP_vclrD(io, str(stride), len(n)); }

// The real-valued fills and the swaps go through vDVN_simd, so it has to be set up before any of
// them is called.
void vDVN_vFill(float* io, float value, unsigned int n) { vDVN_simd->vFill(io, value, n); }
void vDVN_vFill(double* io, double value, unsigned int n) { vDVN_simd->vFill(io, value, n); }
// vDSP takes the fill value by address. The by-value parameter provides storage that lasts for the
// call.
void vDVN_vFill(int* io, int value, unsigned int n) { vDSP_vfilli(&value, io, 1, len(n)); }
void vDVN_vFill(char* io, char value, unsigned int n)
{
    if (n != 0)
        std::memset(io, static_cast<unsigned char>(value), n);
}
// memset repeats a single byte and cannot produce an arbitrary multi-byte value such as
// 0x01020304, hence the element loop here and for short.
void vDVN_vFill(unsigned int* io, unsigned int value, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        io[i] = value;
}
void vDVN_vFill(short* io, short value, unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
        io[i] = value;
}

void vDVN_vSwap(float* a, float* b, unsigned int n) { vDVN_simd->vSwap(a, b, n); }
void vDVN_vSwap(double* a, double* b, unsigned int n) { vDVN_simd->vSwap(a, b, n); }
void vDVN_vReverse(float* io, unsigned int n) { vDSP_vrvrs(io, 1, len(n)); }
void vDVN_vReverse(double* io, unsigned int n) { vDSP_vrvrsD(io, 1, len(n)); }

template <typename T>
void vDVN_vCircShift(const T* src, unsigned int shift, T* dst, unsigned int n)
{
    circShift(src, shift, dst, n);
}
// The header only declares the template, so other translation units depend on these
// instantiations. Using another element type compiles there but fails at link time until a line is
// added here.
template void vDVN_vCircShift<float>(const float*, unsigned int, float*, unsigned int);
template void vDVN_vCircShift<double>(const double*, unsigned int, double*, unsigned int);

// ---- Ramps and range mapping ---------------------------------------------------------

void vDVN_vRamp(float start, float step, float* out, unsigned int n) { vDSP_vramp(&start, &step, out, 1, len(n)); }
void vDVN_vRamp(double start, double step, double* out, unsigned int n) { vDSP_vrampD(&start, &step, out, 1, len(n)); }

// step = (end - start) / (n - 1); with one element the step is undefined and
// the single value is the start of the range.
void vDVN_vLinSpace(float* out, DVNRange<float> range, unsigned int n)
{
    if (n == 1)
    {
        out[0] = range.start;
        return;
    }
    // For the range 0 to 1 and n = 5 the step is 0.25, giving 0, 0.25, 0.5, 0.75, 1. The last
    // value is reached through the step, so rounding can leave it slightly off range.end. With n =
    // 0 the divisor wraps to a large number, but the ramp has length 0 and writes nothing.
    const float step = (range.end - range.start) / static_cast<float>(n - 1u);
    vDSP_vramp(&range.start, &step, out, 1, len(n));
}
void vDVN_vLinSpace(double* out, DVNRange<double> range, unsigned int n)
{
    if (n == 1)
    {
        out[0] = range.start;
        return;
    }
    const double step = (range.end - range.start) / static_cast<double>(n - 1u);
    vDSP_vrampD(&range.start, &step, out, 1, len(n));
}

// Works in two passes with out holding the intermediate: shift by -inRange.start, then multiply by
// the slope and add outRange.start. Mapping 0..10 onto 20..40 has slope 2, so 5 becomes 30. Inputs
// outside inRange are not clamped: 12 becomes 44.
void vDVN_vScale(const float* a, DVNRange<float> inRange, float* out, DVNRange<float> outRange, unsigned int n)
{
    vDVN_simd->vsAdd(a, -inRange.start, out, n);
    // inRange.start and inRange.end must differ, otherwise this divides by zero and the slope is
    // infinite or NaN.
    const float slope = (outRange.end - outRange.start) / (inRange.end - inRange.start);
    vDSP_vsmsa(out, 1, &slope, &outRange.start, out, 1, len(n));
}
void vDVN_vScale(const double* a, DVNRange<double> inRange, double* out, DVNRange<double> outRange, unsigned int n)
{
    vDVN_simd->vsAdd(a, -inRange.start, out, n);
    const double slope = (outRange.end - outRange.start) / (inRange.end - inRange.start);
    vDSP_vsmsaD(out, 1, &slope, &outRange.start, out, 1, len(n));
}

// ---- Table lookup and interpolation ----------------------------------------------------

void vDVN_vIndex(const float* table, const float* positions, float* out, unsigned int n)
{
    vDSP_vindex(table, positions, 1, out, 1, len(n));
}
void vDVN_vIndex(const double* table, const double* positions, double* out, unsigned int n)
{
    vDSP_vindexD(table, positions, 1, out, 1, len(n));
}

// The table length handed to the platform does not limit any position: the
// caller keeps the positions inside the table.
static constexpr vDSP_Length kUnlimitedTable = 2147483647u;

// For the table {0, 1, 4, 9} and position 1.5, linear blends entries 1 and 2 to 2.5, while
// quadratic fits entries 0, 1 and 2 and gives 2.25. That extra entry before the position is why
// quadratic positions start at 1. An unsupported type throws before anything is written, even for
// n = 0.
void vDVN_vInterp(const float* table, const float* positions, float* out, unsigned int n, int type)
{
    if (type == 1)
        vDSP_vqint(table, positions, 1, out, 1, len(n), kUnlimitedTable);
    else if (type == 0)
        vDSP_vlint(table, positions, 1, out, 1, len(n), kUnlimitedTable);
    else
        throw std::runtime_error("vDVN_vInterp: Unsupported Type");
}
void vDVN_vInterp(const double* table, const double* positions, double* out, unsigned int n, int type)
{
    if (type == 1)
        vDSP_vqintD(table, positions, 1, out, 1, len(n), kUnlimitedTable);
    else if (type == 0)
        vDSP_vlintD(table, positions, 1, out, 1, len(n), kUnlimitedTable);
    else
        throw std::runtime_error("vDVN_vInterp: Unsupported Type");
}

void vDVN_vTabi(const float* a, float scale, float offset, const float* table, unsigned int tableLength, float* out, unsigned int n)
{
    vDSP_vtabi(a, 1, &scale, &offset, table, len(tableLength), out, 1, len(n));
}
void vDVN_vTabi(const double* a, double scale, double offset, const double* table, unsigned int tableLength, double* out, unsigned int n)
{
    vDVN_simd->vTabi(a, scale, offset, table, tableLength, out, n);
}

// Position of a[i] = scale*a[i] + offset maps inRange.start to tableRange.start
// and inRange.end to tableRange.end; offset is formed with one rounding.
void vDVN_vTabi(const float* a, DVNRange<float> inRange, DVNRange<float> tableRange, const float* table, unsigned int tableLength,
                float* out, unsigned int n)
{
    // The input range must have nonzero width. For inRange -1..1 and tableRange 0..4, scale is 2
    // and offset is 0 - (-1)*2 = 2, so an input of 0.5 looks up position 3.
    const float scale = (tableRange.end - tableRange.start) / (inRange.end - inRange.start);
    const float offset = std::fmaf(inRange.start, -scale, tableRange.start);
    vDSP_vtabi(a, 1, &scale, &offset, table, len(tableLength), out, 1, len(n));
}
void vDVN_vTabi(const double* a, DVNRange<double> inRange, DVNRange<double> tableRange, const double* table, unsigned int tableLength,
                double* out, unsigned int n)
{
    const double scale = (tableRange.end - tableRange.start) / (inRange.end - inRange.start);
    const double offset = std::fma(inRange.start, -scale, tableRange.start);
    vDVN_simd->vTabi(a, scale, offset, table, tableLength, out, n);
}
// Uses the same scale and offset derivation as the range form of vDVN_vTabi and differs only
// beyond the ends: for the table {10, 20, 40}, position 3 gives 60 and position -1 gives 0.
void vDVN_vTabiExtrp(const float* a, DVNRange<float> inRange, DVNRange<float> tableRange, const float* table, unsigned int tableLength,
                     float* out, unsigned int n)
{
    const float scale = (tableRange.end - tableRange.start) / (inRange.end - inRange.start);
    const float offset = std::fmaf(inRange.start, -scale, tableRange.start);
    vDVN_simd->vTabiExtrp(a, scale, offset, table, tableLength, out, n);
}
void vDVN_vTabiExtrp(const double* a, DVNRange<double> inRange, DVNRange<double> tableRange, const double* table, unsigned int tableLength,
                     double* out, unsigned int n)
{
    const double scale = (tableRange.end - tableRange.start) / (inRange.end - inRange.start);
    const double offset = std::fma(inRange.start, -scale, tableRange.start);
    vDVN_simd->vTabiExtrp(a, scale, offset, table, tableLength, out, n);
}

// ---- Running operations ------------------------------------------------------------------

void vDVN_vRunningSum(const float* a, float weight, float* out, unsigned int n) { vDSP_vrsum(a, 1, &weight, out, 1, len(n)); }
// For a = {5, 1, 2} and weight 0.5 the output is {0, 0.5, 1.5}; the 5 has no effect. Use
// vDVN_vrsumMod when the first element must count.
void vDVN_vRunningSum(const double* a, double weight, double* out, unsigned int n) { vDSP_vrsumD(a, 1, &weight, out, 1, len(n)); }

// The platform's running sum starts at 0 and skips the first input: fold
// io[0] into io[1] first, run it in place, then put io[0] back. Fewer than two
// elements are already their own inclusive running sum.
void vDVN_vrsumMod(float* io, unsigned int n)
{
    if (n < 2)
        return;
    const float x0 = io[0];
    // Traced for {1, 2, 3}: folding gives {1, 3, 3}, the platform sum gives {0, 3, 6}, and
    // restoring the saved first element gives {1, 3, 6}. x0 has to be saved before the sum, which
    // overwrites io[0] with 0.
    io[1] = io[1] + io[0];
    const float one = 1.0f;
    vDSP_vrsum(io, 1, &one, io, 1, len(n));
    io[0] = x0;
}
void vDVN_vrsumMod(double* io, unsigned int n)
{
    if (n < 2)
        return;
    const double x0 = io[0];
    io[1] = io[1] + io[0];
    const double one = 1.0;
    vDSP_vrsumD(io, 1, &one, io, 1, len(n));
    io[0] = x0;
}

void vDVN_vRunningMax(const float* a, float* out, unsigned int n, bool reverse) { runningMax<float, false>(a, out, n, reverse); }
void vDVN_vRunningMax(const double* a, double* out, unsigned int n, bool reverse) { runningMax<double, false>(a, out, n, reverse); }
void vDVN_vRunningMaxMag(const float* a, float* out, unsigned int n, bool reverse) { runningMax<float, true>(a, out, n, reverse); }
void vDVN_vRunningMaxMag(const double* a, double* out, unsigned int n, bool reverse) { runningMax<double, true>(a, out, n, reverse); }

// n counts the sums written, not the inputs read: {1, 2, 3, 4} with window = 2 has n = 3 and gives
// {3, 5, 7}.
void vDVN_vSlideWinSum(const float* a, float* out, unsigned int n, unsigned int window)
{
    vDSP_vswsum(a, 1, out, 1, len(n), len(window));
}
void vDVN_vSlideWinSum(const double* a, double* out, unsigned int n, unsigned int window)
{
    vDSP_vswsumD(a, 1, out, 1, len(n), len(window));
}
