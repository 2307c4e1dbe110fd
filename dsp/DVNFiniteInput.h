#pragma once
// Non-finite input samples (NaN, +Inf, -Inf), as one faulty upstream plug-in
// can send, would stay in every recursive state they reach (filters,
// equalisers, converters) and make the output non-finite until the next
// prepare. Audio entering a processing chain passes through
// DVNClearNonFinite first: such samples become silence (0), every finite
// sample is kept bit for bit.
//
// The check runs on every sample on the audio thread, so it is one branch-free
// pass over the exponent bits (the compiler vectorises it with integer
// operations); only a block that holds a non-finite value is passed over a
// second time. Allocates nothing, locks nothing.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace dvn_detail
{
// Adding one exponent step to the exponent field carries into the sign bit
// exactly when the field is all ones (infinity or NaN).
template <typename T, typename Bits, Bits Exponent, Bits Step, Bits Sign>
inline bool anyNonFinite(const T* x, unsigned int n)
{
    Bits any = 0;
    for (unsigned int i = 0; i < n; ++i)
    {
        Bits b;
        std::memcpy(&b, x + i, sizeof b);
        any |= (b & Exponent) + Step;
    }
    return (any & Sign) != 0;
}
} // namespace dvn_detail

inline bool DVNHasNonFinite(const float* x, unsigned int n)
{
    return dvn_detail::anyNonFinite<float, std::uint32_t, 0x7f800000u, 0x00800000u, 0x80000000u>(x, n);
}

inline bool DVNHasNonFinite(const double* x, unsigned int n)
{
    return dvn_detail::anyNonFinite<double, std::uint64_t, 0x7ff0000000000000ull, 0x0010000000000000ull,
                                    0x8000000000000000ull>(x, n);
}

// Replaces every NaN and infinity among x[0 .. n) by 0. Returns whether any
// was replaced.
template <typename T>
inline bool DVNClearNonFinite(T* x, unsigned int n)
{
    if (!DVNHasNonFinite(x, n))
        return false;
    for (unsigned int i = 0; i < n; ++i)
        if (!std::isfinite(x[i]))
            x[i] = T(0);
    return true;
}
